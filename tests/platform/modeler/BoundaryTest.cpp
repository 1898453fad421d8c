/*
 * Tests how a body records which cells bound which, and how it answers that downwards (boundary
 * groups and cells), upwards (the cells a cell bounds) and sideways (adjacent faces). Cells are
 * addressed by tag, their position in creation order counted from 1, and groups are counted from 1
 * as well. The cube and the Shapes body supply cells whose relations are known in advance. The
 * later tests cover refused boundaries, changes made after the topology index was built, and
 * reading that index from several threads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "BoundaryBodies.h"
#include "ModelerFixture.h"
#include "TEVBody.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace {

using BoundaryTest = ModelerTest;

// Copies the answer into a vector, which the matchers can compare and which no longer depends on
// the body's storage. The tests expect the neighbouring faces for a face, the surrounding faces
// for a vertex, and nothing for an edge or a volume.
std::vector<std::uint32_t> Neighbours(const TEVBody_var& iBody, const TEVCell* iCell) {
  return Values(iBody->GetAdjacentFaces(iCell->GetTag()));
}
// One step up in dimension: a vertex gives its edges, an edge its faces, a face its volumes.
std::vector<std::uint32_t> BoundedBy(const TEVBody_var& iBody, const TEVCell* iCell) {
  return Values(iBody->GetCellsBoundedBy(iCell->GetTag()));
}

}  // namespace

TEST_F(BoundaryTest, ACubeAnswersEveryRelationBothWays) {
  Cube cube;
  const TEVBody_var& body = cube.body;
  // 8 vertices, 12 edges, 6 faces and 1 volume, so the tags are 1-8, 9-20, 21-26 and 27.
  ASSERT_EQ(body->GetCellCount(), 27);
  EXPECT_TRUE(body->HasBoundaries());

  ASSERT_EQ(body->GetBoundaryGroupCount(cube.volume->GetTag()), 1);
  EXPECT_THAT(Values(body->GetBoundaryGroup(cube.volume->GetTag(), 1)), ElementsAreArray(Tags(cube.faces)));
  EXPECT_THAT(BoundedBy(body, cube.volume), IsEmpty());
  EXPECT_THAT(Neighbours(body, cube.volume), IsEmpty());

  for (std::size_t f = 0; f < cube.faces.size(); ++f) {
    SCOPED_TRACE("face " + std::to_string(f));
    const TEVCell* face = cube.faces[f];
    EXPECT_EQ(body->GetBoundaryGroupCount(face->GetTag()), 1);
    EXPECT_EQ(body->GetBoundaryCells(face->GetTag()).size(), 4u);
    EXPECT_THAT(BoundedBy(body, face), ElementsAre(cube.volume->GetTag()));
    // Every face but itself and the opposite one (faces come in pairs of one axis).
    std::vector<std::uint32_t> expected;
    // Dividing by two gives the axis: for f = 2, faces 2 and 3 both give 1 and are left out, so
    // faces 0, 1, 4 and 5 are expected.
    for (std::size_t g = 0; g < cube.faces.size(); ++g)
      if (g / 2 != f / 2) expected.push_back(static_cast<std::uint32_t>(cube.faces[g]->GetTag()));
    EXPECT_THAT(Neighbours(body, face), UnorderedElementsAreArray(expected));
    // Each loop edge lists this face among its two.
    for (const std::uint32_t edge : body->GetBoundaryCells(face->GetTag()))
      EXPECT_THAT(Values(body->GetCellsBoundedBy(static_cast<int>(edge))),
                  ::testing::Contains(face->GetTag()));
  }
  // An edge has two ends and lies between two faces. Those faces are found through the cells it
  // bounds; the adjacency query gives nothing for an edge.
  for (const TEVCell* edge : cube.edges) {
    EXPECT_EQ(body->GetBoundaryCells(edge->GetTag()).size(), 2u);
    EXPECT_EQ(BoundedBy(body, edge).size(), 2u);
    EXPECT_THAT(Neighbours(body, edge), IsEmpty());
  }
  // Vertices are the lowest dimension and have no boundary of their own; at each corner of a cube
  // three edges and three faces meet.
  for (const TEVCell* vertex : cube.vertices) {
    EXPECT_FALSE(body->HasBoundary(vertex->GetTag()));
    EXPECT_EQ(BoundedBy(body, vertex).size(), 3u);
    EXPECT_EQ(Neighbours(body, vertex).size(), 3u);
  }
  // The corner at the origin: the three edges along the axes, the three low faces.
  EXPECT_THAT(BoundedBy(body, cube.vertices[0]), ElementsAre(9, 10, 11));
  // Even indices are the low sides of the three axes, so these are tags 21, 23 and 25.
  EXPECT_THAT(
      Neighbours(body, cube.vertices[0]),
      UnorderedElementsAre(cube.faces[0]->GetTag(), cube.faces[2]->GetTag(), cube.faces[4]->GetTag()));
  // An edge's vertices are its start and end, in order.
  EXPECT_THAT(Values(body->GetBoundaryCells(cube.edges[0]->GetTag())), ElementsAre(1, 2));
}

TEST_F(BoundaryTest, HolesSeamsAndClosedEdges) {
  Shapes shapes;
  const TEVBody_var& body = shapes.body;
  // The hole: two loops, the outer first.
  ASSERT_EQ(body->GetBoundaryGroupCount(shapes.plate->GetTag()), 2);
  EXPECT_THAT(Values(body->GetBoundaryGroup(shapes.plate->GetTag(), 1)),
              ElementsAreArray(Tags({shapes.s[0], shapes.s[1], shapes.s[2], shapes.s[3]})));
  EXPECT_THAT(Values(body->GetBoundaryGroup(shapes.plate->GetTag(), 2)), ElementsAre(shapes.rim->GetTag()));
  // The rim is the edge the two faces share. The square's own edges bound the plate alone and add
  // no neighbour.
  EXPECT_THAT(Neighbours(body, shapes.plate), ElementsAre(shapes.side->GetTag()));

  // The seam: twice in its loop, its face listed once, and no face its own neighbour.
  EXPECT_THAT(Values(body->GetBoundaryGroup(shapes.side->GetTag(), 1)),
              ElementsAreArray(Tags({shapes.rim, shapes.seam, shapes.top, shapes.seam})));
  EXPECT_THAT(BoundedBy(body, shapes.seam), ElementsAre(shapes.side->GetTag()));
  EXPECT_THAT(Neighbours(body, shapes.side), ElementsAre(shapes.plate->GetTag()));

  // Closed edges: one vertex at both ends, listed once under it; none at all.
  EXPECT_THAT(Values(body->GetBoundaryCells(shapes.rim->GetTag())), ElementsAre(shapes.r->GetTag()));
  // The vertex r has tag 5, the rim 11 and the seam 12; the edges are expected in that order.
  EXPECT_THAT(BoundedBy(body, shapes.r), ElementsAre(shapes.rim->GetTag(), shapes.seam->GetTag()));
  EXPECT_THAT(Neighbours(body, shapes.r),
              UnorderedElementsAre(shapes.plate->GetTag(), shapes.side->GetTag()));
  // A boundary recorded without vertices is still a boundary: one group with nothing in it. An
  // edge whose boundary was never set has no group at all, as the next test shows.
  EXPECT_TRUE(body->HasBoundary(shapes.ring->GetTag()));
  EXPECT_EQ(body->GetBoundaryGroupCount(shapes.ring->GetTag()), 1);
  EXPECT_THAT(Values(body->GetBoundaryCells(shapes.ring->GetTag())), IsEmpty());
  EXPECT_THAT(BoundedBy(body, shapes.ring), ElementsAre(shapes.cap->GetTag()));
  EXPECT_THAT(Neighbours(body, shapes.cap), IsEmpty());
}

TEST_F(BoundaryTest, ABodyWithoutBoundariesAnswersNothing) {
  TEVBody_var body = TEVBody::Create();
  const TEVCell* edge = body->CreateCell(1);
  body->CreateCell(0);
  EXPECT_FALSE(body->HasBoundaries());
  EXPECT_FALSE(body->HasBoundary(edge->GetTag()));
  EXPECT_EQ(body->GetBoundaryGroupCount(edge->GetTag()), 0);
  EXPECT_THAT(Values(body->GetBoundaryCells(edge->GetTag())), IsEmpty());
  EXPECT_THAT(BoundedBy(body, edge), IsEmpty());
  // Tag 2 is the vertex created just above.
  EXPECT_THAT(Values(body->GetAdjacentFaces(2)), IsEmpty());
}

// What the setters refuse, each leaving the body as it was: the boundaries recorded before stay.
TEST_F(BoundaryTest, WrongBoundariesAreRefusedWithoutChange) {
  Cube cube;
  TEVBody_var other = TEVBody::Create();
  TEVCell* foreign = other->CreateCell(0);
  // The 28th cell. It belongs to this body but bounds nothing, and it must still bound nothing
  // after the refused calls. With 28 cells, position 99 is out of range.
  TEVCell* extraVertex = cube.body->CreateCell(0);
  TEVCell* const* v = cube.vertices.data();
  TEVCell* const* e = cube.edges.data();
  TEVCell* face = cube.faces[0];
  TEVCell* edge = cube.edges[0];
  // SetBoundary takes the group sizes and one flat list of references. {1} is one group of one
  // cell, {3} claims three cells where vertex1 supplies one, and {} is no group.
  const std::vector<std::uint32_t> one = {1}, three = {3}, none = {};
  const std::vector<std::uint32_t> vertex1 = {1};
  struct Case {
    const char* what;
    HRESULT hr;
  };
  // The setters run here, one after the other on the same cube, while the list is being built. The
  // loop below only compares their results, so the checks after it see the body after all the
  // attempts.
  const std::vector<Case> cases = {
      {"edge with three vertices", cube.body->SetEdgeVertices(edge, {v[0], v[1], v[2]})},
      {"edge with one vertex twice", cube.body->SetEdgeVertices(edge, {v[0], v[0]})},
      {"edge with a face", cube.body->SetEdgeVertices(edge, {v[0], face})},
      {"edge with a null vertex", cube.body->SetEdgeVertices(edge, {v[0], nullptr})},
      {"edge with another body's vertex", cube.body->SetEdgeVertices(edge, {v[0], foreign})},
      {"edges as an edge's boundary", cube.body->SetFaceLoops(edge, {{e[1], e[2]}})},
      {"face bounded by a vertex", cube.body->SetFaceLoops(face, {{e[0], v[3]}})},
      {"face with an empty loop", cube.body->SetFaceLoops(face, {{e[0]}, {}})},
      {"volume bounded by an edge", cube.body->SetVolumeShells(cube.volume, {{face, e[0]}})},
      {"volume with an empty shell", cube.body->SetVolumeShells(cube.volume, {{}})},
      {"loops given to a volume", cube.body->SetFaceLoops(cube.volume, {{e[0]}})},
      {"a vertex bounded", cube.body->SetEdgeVertices(v[0], {})},
      {"another body's edge", cube.body->SetEdgeVertices(foreign, {})},
      {"null cell", cube.body->SetEdgeVertices(nullptr, {})},
      {"vertex by position", cube.body->SetBoundary(1, one, vertex1)},
      {"edge with two lists",
       cube.body->SetBoundary(edge->GetTag(), std::vector<std::uint32_t>{1, 0}, vertex1)},
      {"sizes not adding up", cube.body->SetBoundary(edge->GetTag(), three, vertex1)},
      {"reference out of range", cube.body->SetBoundary(edge->GetTag(), one, std::vector<std::uint32_t>{99})},
      {"reference zero", cube.body->SetBoundary(edge->GetTag(), one, std::vector<std::uint32_t>{0})},
      {"position out of range", cube.body->SetBoundary(99, none, none)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.hr, E_FAIL);
  }
  // Edge 0 joins the vertices with tags 1 and 2, as the cube's constructor recorded it.
  EXPECT_THAT(Values(cube.body->GetBoundaryCells(edge->GetTag())), ElementsAre(1, 2));
  EXPECT_EQ(cube.body->GetBoundaryCells(face->GetTag()).size(), 4u);
  EXPECT_EQ(cube.body->GetBoundaryCells(cube.volume->GetTag()).size(), 6u);
  EXPECT_THAT(BoundedBy(cube.body, extraVertex), IsEmpty());
}

// The index follows every change: a boundary recorded again, a cell made after the index was built.
TEST_F(BoundaryTest, TheIndexFollowsChanges) {
  Cube cube;
  TEVCell* edge = cube.edges[0];
  // Built now, so that the changes below meet an index that already exists instead of a first
  // build.
  cube.body->BuildTopologyIndex();
  ASSERT_THAT(BoundedBy(cube.body, cube.vertices[0]), ElementsAre(9, 10, 11));
  // Gets tag 28, past the 27 cells the index was built for; the query must answer with nothing,
  // not fail.
  TEVCell* extra = cube.body->CreateCell(0);
  EXPECT_THAT(BoundedBy(cube.body, extra), IsEmpty());
  // Moves the start of the edge with tag 9 from vertex 1 to vertex 28. Vertex 1 must lose that
  // edge and keep 10 and 11.
  ASSERT_EQ(cube.body->SetEdgeVertices(edge, {extra, cube.vertices[1]}), S_OK);
  EXPECT_THAT(Values(cube.body->GetBoundaryCells(edge->GetTag())), ElementsAre(extra->GetTag(), 2));
  EXPECT_THAT(BoundedBy(cube.body, extra), ElementsAre(edge->GetTag()));
  EXPECT_THAT(BoundedBy(cube.body, cube.vertices[0]), ElementsAre(10, 11));
  // The replaced entries are gone after compaction; the other cells keep theirs.
  EXPECT_THAT(Values(cube.body->GetBoundaryCells(cube.edges[1]->GetTag())), ElementsAre(1, 3));
  EXPECT_EQ(cube.body->GetBoundaryCells(cube.volume->GetTag()).size(), 6u);
  // An empty list of loops is accepted and counts as a recorded boundary with zero groups, so
  // HasBoundary stays true while the group count is 0.
  ASSERT_EQ(cube.body->SetFaceLoops(cube.faces[0], {}), S_OK);
  EXPECT_EQ(cube.body->GetBoundaryGroupCount(cube.faces[0]->GetTag()), 0);
  EXPECT_TRUE(cube.body->HasBoundary(cube.faces[0]->GetTag()));
  EXPECT_THAT(Neighbours(cube.body, cube.faces[0]), IsEmpty());
  // Face 2 touched faces 0, 1, 4 and 5; without its loops face 0 no longer meets it, which leaves
  // three.
  EXPECT_EQ(Neighbours(cube.body, cube.faces[2]).size(), 3u);
}

// Once built, the index is read from several threads at once (the thread sanitizer runs this suite).
TEST_F(BoundaryTest, ABuiltIndexIsReadFromSeveralThreads) {
  Cube cube;
  // Must come before the threads start, so that they only read and none of them has to build the
  // index.
  cube.body->BuildTopologyIndex();
  // The threads only count mismatches; the expectation itself is checked once, on the test's own
  // thread.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round)
        for (int p = 1; p <= cube.body->GetCellCount(); ++p) {
          const int dimension = cube.body->GetCell(p)->GetDimension();
          const std::size_t up = cube.body->GetCellsBoundedBy(p).size();
          // In a cube a vertex bounds 3 edges, an edge 2 faces, a face 1 volume, and the volume
          // nothing.
          const std::size_t expected = dimension == 0 ? 3 : dimension == 1 ? 2 : dimension == 2 ? 1 : 0;
          if (up != expected) ++wrong;
        }
    });
  // The threads use the cube and the counter by reference, so all must have ended before the
  // counter is read and before either is destroyed.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
