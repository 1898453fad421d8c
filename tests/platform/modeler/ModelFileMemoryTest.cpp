// The model loader's peak heap, as a factor of the file's size, on generated worst cases of a few
// megabytes: the shapes that make one file byte cost the most memory. The whole process allocates
// through the tests' counting allocator (LiveObjects.h), so the peak counts everything the load holds
// at once: the file's bytes, the loader's tables, the model and the report it hands back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LiveObjects.h"
#include "ModelFileBuilder.h"
#include "ModelerFixture.h"
#include "TEVModelFile.h"

namespace {

constexpr std::size_t kTarget = std::size_t{4} << 20;  // bytes of each generated file, roughly
// The largest peak allowed, per byte of file. The worst case is an attribute that a file lists in
// nine bytes and the load drops: its entry in the report takes about a hundred. The model's own
// objects come next: an empty body takes eight bytes of file.
constexpr double kBound = 16.0;

std::vector<unsigned char> TagRecord(std::uint32_t iTextLength) {
  TEVMathStream record;
  record.WriteString(std::string(iTextLength, 't').c_str(), "");
  record.WriteULong(1, "");
  return record.Data();
}

// Four letters for each number below 26^4: distinct identifiers without a NUL.
std::string Letters(std::uint32_t iNumber) {
  std::string text(4, 'A');
  for (char& c : text) {
    c = static_cast<char>('A' + iNumber % 26);
    iNumber /= 26;
  }
  return text;
}

struct Shape {
  const char* what;
  std::function<void(FileBuilder&)> build;  // everything after the magic and version
  std::size_t dropped;                      // attributes the load reports as dropped
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"one long unregistered identifier on every cell",
       [](FileBuilder& f) {
         const std::uint32_t cells = static_cast<std::uint32_t>((kTarget - (1u << 20)) / 12);
         f.U(1).Attribute(std::string(1u << 20, 'L'), {}).U(1).U(cells);
         for (std::uint32_t c = 0; c < cells; ++c) f.U(0).U(1).U(1);
         f.U(0);
       },
       1},
      {"unregistered records, no cell",
       [](FileBuilder& f) {
         const std::uint32_t count = static_cast<std::uint32_t>(kTarget / 9);
         f.U(count);
         for (std::uint32_t a = 0; a < count; ++a) f.Attribute("U", {});
         f.U(0);
       },
       kTarget / 9},
      {"an unregistered record on each cell",
       [](FileBuilder& f) {
         const std::uint32_t count = static_cast<std::uint32_t>(kTarget / 21);
         f.U(count);
         for (std::uint32_t a = 0; a < count; ++a) f.Attribute("U", {});
         f.U(1).U(count);
         for (std::uint32_t c = 1; c <= count; ++c) f.U(0).U(1).U(c);
         f.U(0);
       },
       kTarget / 21},
      {"distinct unregistered identifiers on one cell",
       [](FileBuilder& f) {
         const std::uint32_t count = static_cast<std::uint32_t>(kTarget / 16);
         f.U(count);
         for (std::uint32_t a = 0; a < count; ++a) f.Attribute(Letters(a), {});
         f.U(1).U(1).U(0).U(count);
         for (std::uint32_t a = 1; a <= count; ++a) f.U(a);
         f.U(0);
       },
       kTarget / 16},
      {"a small registered record on each cell",
       [](FileBuilder& f) {
         const std::vector<unsigned char> record = TagRecord(0);
         const std::uint32_t count = static_cast<std::uint32_t>(kTarget / 44);
         f.U(count);
         for (std::uint32_t a = 0; a < count; ++a) f.Attribute("TestTagAttribute", record);
         f.U(1).U(count);
         for (std::uint32_t c = 1; c <= count; ++c) f.U(0).U(1).U(c);
         f.U(0);
       },
       0},
      {"one registered record on every cell",
       [](FileBuilder& f) {
         const std::uint32_t cells = static_cast<std::uint32_t>(kTarget / 12);
         f.U(1).Attribute("TestTagAttribute", TagRecord(1)).U(1).U(cells);
         for (std::uint32_t c = 0; c < cells; ++c) f.U(0).U(1).U(1);
         f.U(0);
       },
       0},
      {"empty bodies",
       [](FileBuilder& f) {
         const std::uint32_t bodies = static_cast<std::uint32_t>(kTarget / 8);
         f.U(0).U(bodies);
         for (std::uint32_t b = 0; b < bodies; ++b) f.U(0).U(0);
       },
       0},
      {"empty cells",
       [](FileBuilder& f) {
         const std::uint32_t cells = static_cast<std::uint32_t>(kTarget / 8);
         f.U(0).U(1).U(cells);
         for (std::uint32_t c = 0; c < cells; ++c) f.U(0).U(0);
         f.U(0);
       },
       0},
      {"a long expected-cell list",
       [](FileBuilder& f) {
         const std::uint32_t entries = static_cast<std::uint32_t>(kTarget / 4);
         f.U(0).U(1).U(1).U(0).U(0).U(entries);
         for (std::uint32_t e = 0; e < entries; ++e) f.U(1);
       },
       0},
      {"edges without vertex, each with its boundary",
       [](FileBuilder& f) {
         const std::uint32_t cells = static_cast<std::uint32_t>(kTarget / 20);
         f.U(0).U(1).U(cells);
         for (std::uint32_t c = 0; c < cells; ++c) f.U(1).U(0);
         f.U(0).U(0x53444e42u).U(cells);
         for (std::uint32_t c = 1; c <= cells; ++c) f.U(c).U(1).U(0);
       },
       0},
      {"a face of one-edge loops",
       [](FileBuilder& f) {
         const std::uint32_t loops = static_cast<std::uint32_t>(kTarget / 8);
         f.U(0).U(1).U(2).U(1).U(0).U(2).U(0).U(0).U(0x53444e42u).U(1).U(2).U(loops);
         for (std::uint32_t l = 0; l < loops; ++l) f.U(1).U(1);
       },
       0},
      {"a face of one long loop",
       [](FileBuilder& f) {
         const std::uint32_t edges = static_cast<std::uint32_t>(kTarget / 4);
         f.U(0).U(1).U(2).U(1).U(0).U(2).U(0).U(0).U(0x53444e42u).U(1).U(2).U(1).U(edges);
         for (std::uint32_t e = 0; e < edges; ++e) f.U(1);
       },
       0},
      {"one long record",
       [](FileBuilder& f) {
         f.U(1).Attribute("TestTagAttribute", TagRecord(static_cast<std::uint32_t>(kTarget))).U(1).U(1);
         f.U(0).U(1).U(1).U(0);
       },
       0},
  };
  return shapes;
}

class ModelFileMemoryTest : public ModelerTest {
 protected:
  void SetUp() override {
    ModelerTest::SetUp();
    path = std::filesystem::temp_directory_path() / ("tev-memory-" + std::to_string(::getpid()) + ".tev");
  }
  void TearDown() override {
    std::filesystem::remove(path);
    ModelerTest::TearDown();
  }
  std::filesystem::path path;
};

}  // namespace

TEST_F(ModelFileMemoryTest, PeakIsLinearInTheFileSize) {
  if (!LiveObjects::MeasuresBytes()) GTEST_SKIP() << "the allocation functions are a tool's, not the test's";
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.what);
    std::size_t size = 0;
    {
      FileBuilder file;
      file.Magic().U(1);
      shape.build(file);
      const std::vector<unsigned char> bytes = file.Done();
      size = bytes.size();
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string where = path.string();
    HRESULT hr = E_FAIL;
    std::size_t peak = 0;
    {
      TEVModel model;
      TEVModelLoadReport report;
      const std::size_t before = LiveObjects::LiveBytes();
      // A runaway load fails as out of memory long before it could exhaust the machine.
      LiveObjects::SetCeiling(before + 64 * size);
      LiveObjects::ResetPeak();
      try {
        hr = TEVModelFile::Load(where, model, report);
      } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "the load ran out of its " << 64 * size << " bytes";
      }
      peak = LiveObjects::PeakBytes() - before;
      LiveObjects::SetCeiling(0);
      EXPECT_EQ(hr, S_OK) << report.error;
      EXPECT_EQ(report.dropped.size(), shape.dropped);
    }
    const double factor = static_cast<double>(peak) / static_cast<double>(size);
    std::printf("%-48s %9zu file bytes, peak %10zu bytes: %5.2f x\n", shape.what, size, peak, factor);
    EXPECT_LE(factor, kBound);
  }
}
