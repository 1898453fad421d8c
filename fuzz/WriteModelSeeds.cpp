// Writes the seed corpus of the model-loading fuzzers into the directory given: the files that the
// saver writes for the seed models, and hand-made files of the shapes that cost the loader the most
// per byte (small enough for the fuzzers' input limit), one per file.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "FuzzModelAttribute.h"
#include "TEVModelFile.h"

namespace {

// Model file bytes by hand, with the checksum at the end.
class Bytes {
 public:
  Bytes() {
    for (const char c : std::string("TEVMODEL")) _bytes.push_back(static_cast<unsigned char>(c));
    U(TEVModelFile::kFormatVersion);
  }
  Bytes& U(std::uint32_t iValue) {
    for (int shift = 0; shift < 32; shift += 8) _bytes.push_back(static_cast<unsigned char>(iValue >> shift));
    return *this;
  }
  Bytes& Text(const std::string& iText) {
    U(static_cast<std::uint32_t>(iText.size()));
    for (const char c : iText) _bytes.push_back(static_cast<unsigned char>(c));
    return *this;
  }
  // An attribute whose record holds a flag and a count of values, as FuzzModelAttribute reads it.
  Bytes& FuzzAttribute(std::uint32_t iValues) {
    Text("FuzzModelAttribute").U(1 + 4 + 4 * iValues);
    _bytes.push_back(0);
    U(iValues);
    for (std::uint32_t v = 0; v < iValues; ++v) U(v);
    return *this;
  }
  std::vector<unsigned char> Done() const {
    std::vector<unsigned char> bytes = _bytes;
    const std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(crc >> shift));
    return bytes;
  }

 private:
  std::vector<unsigned char> _bytes;
};

std::vector<std::pair<std::string, std::vector<unsigned char>>> WorstShapes() {
  std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
  {
    Bytes f;  // one long unregistered identifier on every cell
    f.U(1).Text(std::string(200, 'L')).U(0).U(1).U(200);
    for (int c = 0; c < 200; ++c) f.U(0).U(1).U(1);
    files.emplace_back("long-identifier-on-every-cell", f.U(0).Done());
  }
  {
    Bytes f;  // unregistered records that no cell carries
    f.U(300);
    for (int a = 0; a < 300; ++a) f.Text("U").U(0);
    files.emplace_back("unregistered-records", f.U(0).Done());
  }
  {
    Bytes f;  // distinct unregistered identifiers on one cell
    f.U(150);
    for (int a = 0; a < 150; ++a)
      f.Text(std::string{static_cast<char>('A' + a % 26), static_cast<char>('a' + a / 26)}).U(0);
    f.U(1).U(1).U(0).U(150);
    for (std::uint32_t a = 1; a <= 150; ++a) f.U(a);
    files.emplace_back("distinct-identifiers-on-one-cell", f.U(0).Done());
  }
  {
    Bytes f;  // one registered attribute on every cell
    f.U(1).FuzzAttribute(2).U(1).U(250);
    for (int c = 0; c < 250; ++c) f.U(static_cast<std::uint32_t>(c % 4)).U(1).U(1);
    files.emplace_back("shared-attribute-on-every-cell", f.U(0).Done());
  }
  {
    Bytes f;  // one record of many values
    f.U(1).FuzzAttribute(900).U(1).U(1).U(2).U(1).U(1).U(1).U(1);
    files.emplace_back("long-record", f.Done());
  }
  {
    Bytes f;  // empty bodies
    f.U(0).U(450);
    for (int b = 0; b < 450; ++b) f.U(0).U(0);
    files.emplace_back("empty-bodies", f.Done());
  }
  {
    Bytes f;  // empty cells
    f.U(0).U(1).U(450);
    for (int c = 0; c < 450; ++c) f.U(static_cast<std::uint32_t>(c % 4)).U(0);
    files.emplace_back("empty-cells", f.U(0).Done());
  }
  {
    Bytes f;  // a long expected-cell list
    f.U(0).U(1).U(2).U(0).U(0).U(1).U(0).U(900);
    for (std::uint32_t e = 0; e < 900; ++e) f.U(e % 3);
    files.emplace_back("long-expected-list", f.Done());
  }
  {
    Bytes f;  // boundaries: a square face of four edges and four vertices, then an edge of one vertex
    f.U(0).U(1).U(10);
    for (std::uint32_t d : {0, 0, 0, 0, 1, 1, 1, 1, 2, 1}) f.U(d).U(0);
    f.U(0).U(0x53444e42u).U(6);  // "BNDS", six boundaries
    for (std::uint32_t e = 0; e < 4; ++e) f.U(5 + e).U(1).U(2).U(1 + e).U(1 + (e + 1) % 4);
    f.U(9).U(2).U(4).U(5).U(6).U(7).U(8).U(1).U(10);  // the outer loop, the closed edge as a hole
    f.U(10).U(1).U(1).U(1);
    files.emplace_back("square-face-with-hole", f.Done());
  }
  {
    Bytes f;  // many boundary references: a face of one long loop of one edge, a seam many times over
    f.U(0).U(1).U(2).U(1).U(0).U(2).U(0).U(0).U(0x53444e42u).U(1).U(2).U(1).U(800);
    for (int r = 0; r < 800; ++r) f.U(1);
    files.emplace_back("long-loop", f.Done());
  }
  return files;
}

// A seed model the saver writes with boundaries: a cube's vertices, edges, faces and volume.
TEVModel CubeModel() {
  TEVModel model;
  TEVBody_var body = TEVBody::Create();
  std::vector<TEVCell*> vertices, faces;
  for (int v = 0; v < 8; ++v) vertices.push_back(body->CreateCell(0));
  TEVCell* edgeOf[8][8] = {};
  for (int v = 0; v < 8; ++v)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(v & bit)) {
        TEVCell* edge = body->CreateCell(1);
        if (FAILED(body->SetEdgeVertices(edge, {vertices[v], vertices[v | bit]}))) std::abort();
        edgeOf[v][v | bit] = edgeOf[v | bit][v] = edge;
      }
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const int b = 1 << ((axis + 1) % 3), c = 1 << ((axis + 2) % 3), base = side << axis;
      const int corners[4] = {base, base | b, base | b | c, base | c};
      std::vector<TEVCell*> loop;
      for (int k = 0; k < 4; ++k) loop.push_back(edgeOf[corners[k]][corners[(k + 1) % 4]]);
      faces.push_back(body->CreateCell(2));
      if (FAILED(body->SetFaceLoops(faces.back(), {loop}))) std::abort();
    }
  if (FAILED(body->SetVolumeShells(body->CreateCell(3), {faces}))) std::abort();
  model.AddBody(body);
  return model;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed-directory>\n", argv[0]);
    return 2;
  }
  int index = 0;
  std::vector<TEVModel> models = FuzzSeedModels(true);
  models.push_back(CubeModel());
  for (const TEVModel& model : models) {
    const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(++index) + ".tev";
    std::string error;
    if (TEVModelFile::Save(model, path, error) < 0) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  for (const auto& [name, bytes] : WorstShapes()) {
    const std::string path = std::string(argv[1]) + "/" + name + ".tev";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    ++index;
  }
  std::printf("wrote %d seed models\n", index);
  return 0;
}
