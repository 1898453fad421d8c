// Writes the model file of the Python tests' boundary case: one body "Square" (labelled as the tool
// labels bodies) of a face bounded by a loop of four edges, each edge by its two vertices, and nothing
// named.
#include <iostream>
#include <string>
#include <vector>

#include "BodyLabels.h"
#include "TEVBody.h"
#include "TEVModel.h"
#include "TEVModelFile.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (!tevgn::BodyLabels::Register()) return 1;
  const TEVBody_var body = TEVBody::Create();
  TEVCell* face = body->CreateCell(2);
  std::vector<TEVCell*> edges;
  std::vector<TEVCell*> vertices;
  for (int e = 0; e < 4; ++e) edges.push_back(body->CreateCell(1));
  for (int v = 0; v < 4; ++v) vertices.push_back(body->CreateCell(0));
  if (!tevgn::BodyLabels::Attach(*body, "Square", {"f1", "e1", "e2", "e3", "e4", "v1", "v2", "v3", "v4"}) ||
      FAILED(body->SetFaceLoops(face, {edges})))
    return 1;
  for (std::size_t e = 0; e < edges.size(); ++e)
    if (FAILED(body->SetEdgeVertices(edges[e], {vertices[e], vertices[(e + 1) % vertices.size()]}))) return 1;
  TEVModel model;
  model.AddBody(body);
  std::string error;
  if (FAILED(TEVModelFile::Save(model, argv[1], error))) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
