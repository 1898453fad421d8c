// Writes the model file of the Python tests' boundary case: one body "Square" (labelled as the tool
// labels bodies) of a face bounded by a loop of four edges, each edge by its two vertices. Unnamed by
// default; "named" names every cell by its id; "sides" names the face "f1" and every edge "side", and
// leaves the vertices unnamed, so that the four edges cannot be told apart (a symmetric split).
#include <iostream>
#include <string>
#include <vector>

#include "BodyLabels.h"
#include "TEVBody.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "TEVModel.h"
#include "TEVModelFile.h"

namespace {

bool Name(TEVGNNameManager& ioManager, TEVCell* iCell, const std::string& iText) {
  TEVListValTEVUnicodeString content;
  content.Append(TEVUnicodeString(std::string_view(iText)));
  TEVGNRefPtr<TEVGNName> name;
  return SUCCEEDED(TEVGNName::BuildFromContent(content, name.Out())) &&
         SUCCEEDED(ioManager.AddNameToCell(TEVCell_var(iCell), name.Get()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[2] : "";
  if ((argc != 2 && argc != 3) || (argc == 3 && mode != "named" && mode != "sides")) return 2;
  if (!tevgn::BodyLabels::Register()) return 1;
  const TEVBody_var body = TEVBody::Create();
  TEVCell* face = body->CreateCell(2);
  std::vector<TEVCell*> edges;
  std::vector<TEVCell*> vertices;
  for (int e = 0; e < 4; ++e) edges.push_back(body->CreateCell(1));
  for (int v = 0; v < 4; ++v) vertices.push_back(body->CreateCell(0));
  const std::vector<std::string> ids = {"f1", "e1", "e2", "e3", "e4", "v1", "v2", "v3", "v4"};
  if (!tevgn::BodyLabels::Attach(*body, "Square", ids) || FAILED(body->SetFaceLoops(face, {edges}))) return 1;
  for (std::size_t e = 0; e < edges.size(); ++e)
    if (FAILED(body->SetEdgeVertices(edges[e], {vertices[e], vertices[(e + 1) % vertices.size()]}))) return 1;
  if (!mode.empty()) {
    TEVGNSession session;
    TEVGNRefPtr<TEVGNNameManager> manager;
    if (FAILED(session.CreateNameManager(manager.Out()))) return 1;
    for (int position = 1; position <= body->GetCellCount(); ++position) {
      const std::string& id = ids[static_cast<std::size_t>(position - 1)];
      const std::string text = mode == "named" ? id : id[0] == 'e' ? "side" : id[0] == 'f' ? id : "";
      if (!text.empty() && !Name(*manager, body->GetCell(position), text)) return 1;
    }
  }
  TEVModel model;
  model.AddBody(body);
  std::string error;
  if (FAILED(TEVModelFile::Save(model, argv[1], error))) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
