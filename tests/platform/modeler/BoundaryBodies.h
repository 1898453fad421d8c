// Bodies with recorded boundaries, for the boundary and model-file suites: a cube, and a body of the
// shapes that are not a polyhedron's (a face with a hole, a seam, closed edges).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "TEVBody.h"

// A unit cube: vertices 1-8 (vertex i - 1 has its x, y and z in bits 0, 1 and 2), then the 12 edges,
// then the 6 faces (axis 0 low side, axis 0 high side, axis 1 low, ...), then the volume with its one
// shell of the six faces. Each face's loop goes around its four corners in order.
struct Cube {
  TEVBody_var body = TEVBody::Create();
  std::vector<TEVCell*> vertices, edges, faces;
  TEVCell* volume = nullptr;

  Cube() {
    for (int v = 0; v < 8; ++v) vertices.push_back(body->CreateCell(0));
    std::map<std::pair<int, int>, TEVCell*> edgeOf;
    for (int v = 0; v < 8; ++v)
      for (int bit = 1; bit < 8; bit <<= 1)
        if (!(v & bit)) {
          TEVCell* edge = body->CreateCell(1);
          EXPECT_EQ(body->SetEdgeVertices(edge, {vertices[v], vertices[v | bit]}), S_OK);
          edges.push_back(edge);
          edgeOf[{v, v | bit}] = edgeOf[{v | bit, v}] = edge;
        }
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        const int b = 1 << ((axis + 1) % 3), c = 1 << ((axis + 2) % 3), base = side << axis;
        const int corners[4] = {base, base | b, base | b | c, base | c};
        std::vector<TEVCell*> loop;
        for (int k = 0; k < 4; ++k) loop.push_back(edgeOf.at({corners[k], corners[(k + 1) % 4]}));
        TEVCell* face = body->CreateCell(2);
        EXPECT_EQ(body->SetFaceLoops(face, {loop}), S_OK);
        faces.push_back(face);
      }
    volume = body->CreateCell(3);
    EXPECT_EQ(body->SetVolumeShells(volume, {faces}), S_OK);
  }
};

// A square face with a round hole, and the cylinder through the hole:
//   square: vertices q1-q4, edges s1-s4 between them, face "plate" with loops (s1 s2 s3 s4) and (rim);
//   rim: a closed edge with one vertex r, shared by the plate and the cylinder's side;
//   side: one loop (rim, seam, top, seam), the seam an edge from r to t twice, top a closed edge at t;
//   cap: a face bounded by a closed edge without vertex (ring), alone.
struct Shapes {
  TEVBody_var body = TEVBody::Create();
  TEVCell *q[4], *s[4], *r, *t, *rim, *seam, *top, *ring, *plate, *side, *cap;

  Shapes() {
    for (TEVCell*& v : q) v = body->CreateCell(0);
    r = body->CreateCell(0);
    t = body->CreateCell(0);
    for (int k = 0; k < 4; ++k) {
      s[k] = body->CreateCell(1);
      EXPECT_EQ(body->SetEdgeVertices(s[k], {q[k], q[(k + 1) % 4]}), S_OK);
    }
    rim = body->CreateCell(1);
    seam = body->CreateCell(1);
    top = body->CreateCell(1);
    ring = body->CreateCell(1);
    EXPECT_EQ(body->SetEdgeVertices(rim, {r}), S_OK);
    EXPECT_EQ(body->SetEdgeVertices(seam, {r, t}), S_OK);
    EXPECT_EQ(body->SetEdgeVertices(top, {t}), S_OK);
    EXPECT_EQ(body->SetEdgeVertices(ring, {}), S_OK);
    plate = body->CreateCell(2);
    side = body->CreateCell(2);
    cap = body->CreateCell(2);
    EXPECT_EQ(body->SetFaceLoops(plate, {{s[0], s[1], s[2], s[3]}, {rim}}), S_OK);
    EXPECT_EQ(body->SetFaceLoops(side, {{rim, seam, top, seam}}), S_OK);
    EXPECT_EQ(body->SetFaceLoops(cap, {{ring}}), S_OK);
  }
};

// Positions of cells, for comparing with what the body answers.
inline std::vector<std::uint32_t> Tags(const std::vector<TEVCell*>& iCells) {
  std::vector<std::uint32_t> tags;
  for (const TEVCell* cell : iCells) tags.push_back(static_cast<std::uint32_t>(cell->GetTag()));
  return tags;
}

inline std::vector<std::uint32_t> Values(std::span<const std::uint32_t> iSpan) {
  return std::vector<std::uint32_t>(iSpan.begin(), iSpan.end());
}
