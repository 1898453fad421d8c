// The OCCT bridge on real shapes: every cell of a result named once, names unique where the topology
// tells cells apart, and the same names after a recompute with other dimensions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TEVGNName.h"
#include "TEVListValTEVUnicodeString.h"
#include "TEVOcctNaming.h"

namespace {

using tevocct::NamedShape;

std::unique_ptr<NamedShape> Box(double iX, double iY, double iZ, double iDx, double iDy, double iDz,
                                const std::string& iStep) {
  BRepPrimAPI_MakeBox box(gp_Pnt(iX, iY, iZ), iDx, iDy, iDz);
  auto named = std::make_unique<NamedShape>();
  EXPECT_TRUE(SUCCEEDED(tevocct::NamePrimitive(box.Shape(), {}, tevocct::OperationFromText(iStep), *named)));
  return named;
}

// The name texts of the cells of one kind, in cell order.
std::vector<std::string> Names(const NamedShape& iNamed, int iDimension) {
  std::vector<std::string> names;
  for (int c = 0; c < iNamed.CellCount(); ++c)
    if (iNamed.Dimension(c) == iDimension) names.push_back(iNamed.NameText(c));
  return names;
}

std::multiset<std::string> AllNames(const NamedShape& iNamed) {
  std::multiset<std::string> names;
  for (int c = 0; c < iNamed.CellCount(); ++c) names.insert(iNamed.NameText(c));
  return names;
}

// The cell of the named shape whose name is the text; -1 when none or several carry it.
int CellNamed(const NamedShape& iNamed, const std::string& iText) {
  int found = -1;
  for (int c = 0; c < iNamed.CellCount(); ++c)
    if (iNamed.NameText(c) == iText) {
      if (found >= 0) return -1;
      found = c;
    }
  return found;
}

// The face of a primitive with the role, found through its name's position in the box's journal.
int FaceWithRole(const NamedShape& iNamed, const std::string& iRole) {
  for (const tevocct::RecordedItem& item : iNamed.Journal())
    if (item.text == iRole) return item.outputs.front();
  return -1;
}

// The edge where two faces of the same named shape meet.
TopoDS_Shape EdgeBetween(const NamedShape& iNamed, int iFaceA, int iFaceB) {
  for (int c = 0; c < iNamed.CellCount(); ++c) {
    if (iNamed.Dimension(c) != 1) continue;
    int touching = 0;
    for (const int face : {iFaceA, iFaceB})
      for (TopExp_Explorer e(iNamed.CellShape(face), TopAbs_EDGE); e.More(); e.Next())
        if (e.Current().IsSame(iNamed.CellShape(c))) {
          ++touching;
          break;
        }
    if (touching == 2) return iNamed.CellShape(c);
  }
  return {};
}

TEST(OcctNamingTest, BoxCellsAreAllNamedOnceEachWithUniqueNamesAndMapBack) {
  const auto box = Box(0, 0, 0, 100, 60, 40, "box");
  EXPECT_EQ(Names(*box, 3).size(), 1u);
  EXPECT_EQ(Names(*box, 2).size(), 6u);
  EXPECT_EQ(Names(*box, 1).size(), 12u);
  EXPECT_EQ(Names(*box, 0).size(), 8u);
  const std::multiset<std::string> names = AllNames(*box);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const char* role : {"bottom", "top", "front", "back", "left", "right"})
    EXPECT_GE(FaceWithRole(*box, role), 0) << role;
  // The body carries the boundaries: a face has one loop of four edges, an edge two vertices.
  const TEVBody_var& body = box->Body();
  for (int c = 0; c < box->CellCount(); ++c) {
    SCOPED_TRACE(c);
    if (box->Dimension(c) == 2) {
      ASSERT_EQ(body->GetBoundaryGroupCount(c + 1), 1);
      EXPECT_EQ(body->GetBoundaryGroup(c + 1, 1).size(), 4u);
    } else if (box->Dimension(c) == 1) {
      EXPECT_EQ(body->GetBoundaryCells(c + 1).size(), 2u);
    } else if (box->Dimension(c) == 3) {
      EXPECT_EQ(body->GetBoundaryCells(c + 1).size(), 6u);
    }
    // Shape -> name -> shapes comes back to the one shape.
    const std::vector<TopoDS_Shape> shapes = box->ShapesNamed(box->NameOf(box->CellShape(c)));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_TRUE(shapes[0].IsSame(box->CellShape(c)));
  }
  EXPECT_EQ(box->NameOf(BRepPrimAPI_MakeBox(1, 1, 1).Shape()), nullptr);
}

// A vertex inside a face, on no edge: the bridge finds most vertices' faces through their edges, and
// this one through OCCT's own map; it is named from the one face it lies in, like no other vertex.
TEST(OcctNamingTest, AVertexInsideAFaceIsNamedFromThatFace) {
  TopoDS_Shape box = BRepPrimAPI_MakeBox(100, 60, 40).Shape();
  TopExp_Explorer first(box, TopAbs_FACE);
  TopoDS_Face face = TopoDS::Face(first.Current());
  TopoDS_Vertex inside;
  BRep_Builder builder;
  builder.MakeVertex(inside, gp_Pnt(0, 30, 20), 1e-7);
  face.Free(Standard_True);
  builder.Add(face, inside.Oriented(TopAbs_INTERNAL));
  NamedShape named;
  ASSERT_TRUE(SUCCEEDED(tevocct::NamePrimitive(box, {}, tevocct::OperationFromText("box"), named)));
  const int cell = named.CellIndex(inside);
  ASSERT_GE(cell, 0);
  const int faceCell = named.CellIndex(face);
  bool found = false;
  for (const tevocct::RecordedItem& item : named.Journal()) {
    if (item.outputs != std::vector<int>{cell}) continue;
    found = true;
    ASSERT_EQ(item.inputs.size(), 1u);
    EXPECT_EQ(item.inputs[0].second, faceCell);
  }
  EXPECT_TRUE(found);
  const std::vector<std::string> vertices = Names(named, 0);
  EXPECT_EQ(std::set<std::string>(vertices.begin(), vertices.end()).size(), 9u);  // nine vertices, nine names
}

// The same box with its faces in the reverse order: OCCT enumerates every face, edge and vertex in
// another order, and every cell gets the name it had.
TEST(OcctNamingTest, NamesDoNotDependOnTheOrderOcctEnumeratesShapes) {
  const auto box = Box(0, 0, 0, 100, 60, 40, "box");
  std::vector<TopoDS_Shape> faces;
  for (TopExp_Explorer face(box->Shape(), TopAbs_FACE); face.More(); face.Next())
    faces.push_back(face.Current());
  BRep_Builder builder;
  TopoDS_Shell shell;
  builder.MakeShell(shell);
  for (auto face = faces.rbegin(); face != faces.rend(); ++face) builder.Add(shell, *face);
  TopoDS_Solid solid;
  builder.MakeSolid(solid);
  builder.Add(solid, shell);
  NamedShape reordered;
  ASSERT_TRUE(SUCCEEDED(tevocct::NamePrimitive(solid, {}, tevocct::OperationFromText("box"), reordered)));
  ASSERT_FALSE(reordered.CellShape(1).IsSame(box->CellShape(1)));  // the order did change
  for (int c = 0; c < box->CellCount(); ++c) {
    if (box->Dimension(c) == 3) continue;  // another solid
    const int same = reordered.CellIndex(box->CellShape(c));
    ASSERT_GE(same, 0);
    EXPECT_EQ(reordered.NameText(same), box->NameText(c)) << c;
  }
}

TEST(OcctNamingTest, ACylinderIsNamedByRolesWithUniqueNames) {
  BRepPrimAPI_MakeCylinder cylinder(10, 30);
  NamedShape named;
  ASSERT_TRUE(
      SUCCEEDED(tevocct::NamePrimitive(cylinder.Shape(), {}, tevocct::OperationFromText("cyl"), named)));
  EXPECT_EQ(Names(named, 2).size(), 3u);
  const std::multiset<std::string> names = AllNames(named);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const char* role : {"bottom", "top", "lateral"}) EXPECT_GE(FaceWithRole(named, role), 0) << role;
}

// A box with a slot across its top, the slot's depth given.
struct Slotted {
  std::unique_ptr<NamedShape> box;
  std::unique_ptr<NamedShape> slot;
  NamedShape cut;
};

void CutSlot(double iDepth, Slotted& oSlotted) {
  oSlotted.box = Box(0, 0, 0, 100, 60, 40, "box");
  oSlotted.slot = Box(40, -10, 40 - iDepth, 20, 80, iDepth + 10, "slot");
  BRepAlgoAPI_Cut cut(oSlotted.box->Shape(), oSlotted.slot->Shape());
  ASSERT_TRUE(cut.IsDone());
  const std::vector<const NamedShape*> inputs{oSlotted.box.get(), oSlotted.slot.get()};
  ASSERT_TRUE(SUCCEEDED(tevocct::NameStep(cut.Shape(), tevocct::HistoryOf(cut, inputs), inputs, "cut",
                                          tevocct::OperationFromText("cut"), oSlotted.cut)));
}

TEST(OcctNamingTest, ASlotCutRecomputedWithAnotherDepthKeepsEveryName) {
  Slotted shallow;
  Slotted deep;
  CutSlot(10, shallow);
  CutSlot(25, deep);
  // The top is cut in two: both halves carry the top's name, which the recompute keeps.
  EXPECT_EQ(Names(shallow.cut, 2).size(), 10u);
  EXPECT_EQ(AllNames(shallow.cut), AllNames(deep.cut));
  // The bottom is untouched: it keeps the box's bottom name.
  const int bottom = FaceWithRole(*shallow.box, "bottom");
  EXPECT_GE(CellNamed(shallow.cut, shallow.box->NameText(bottom)), 0);
  // The slot's floor is the slot box's bottom, modified.
  const int floor = FaceWithRole(*shallow.slot, "bottom");
  EXPECT_GE(CellNamed(shallow.cut, shallow.slot->NameText(floor)), 0);
}

void Fillet(double iRadius, std::unique_ptr<NamedShape>& oBox, NamedShape& oFillet) {
  oBox = Box(0, 0, 0, 100, 60, 40, "box");
  // The edge is chosen by name: the one between the top and the front.
  const TopoDS_Shape edge = EdgeBetween(*oBox, FaceWithRole(*oBox, "top"), FaceWithRole(*oBox, "front"));
  ASSERT_FALSE(edge.IsNull());
  const TopoDS_Shape chosen = oBox->ShapesNamed(oBox->NameOf(edge)).at(0);
  BRepFilletAPI_MakeFillet fillet(oBox->Shape());
  fillet.Add(iRadius, TopoDS::Edge(chosen));
  fillet.Build();
  ASSERT_TRUE(fillet.IsDone());
  const std::vector<const NamedShape*> inputs{oBox.get()};
  ASSERT_TRUE(SUCCEEDED(tevocct::NameStep(fillet.Shape(), tevocct::HistoryOf(fillet, inputs), inputs,
                                          "fillet", tevocct::OperationFromText("fillet"), oFillet)));
}

TEST(OcctNamingTest, AFilletsNewFacesAndEdgesKeepTheirNamesInARecompute) {
  std::unique_ptr<NamedShape> box5;
  std::unique_ptr<NamedShape> box8;
  NamedShape fillet5;
  NamedShape fillet8;
  Fillet(5, box5, fillet5);
  Fillet(8, box8, fillet8);
  EXPECT_EQ(Names(fillet5, 2).size(), 7u);
  EXPECT_EQ(Names(fillet5, 1).size(), 15u);
  EXPECT_EQ(Names(fillet5, 0).size(), 10u);
  // Every cell's name is its own, and the recompute gives the same names.
  const std::multiset<std::string> names = AllNames(fillet5);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names, AllNames(fillet8));
  // The new face and edges are new names: no cell of the box carried them.
  const std::multiset<std::string> before = AllNames(*box5);
  int fresh = 0;
  for (const std::string& name : names) fresh += before.count(name) == 0;
  EXPECT_GE(fresh, 1 + 2);  // the fillet face and its two long edges at least
}

TEST(OcctNamingTest, AFuseThatMergesCoplanarFacesComposesTheirNames) {
  const auto left = Box(0, 0, 0, 10, 10, 10, "left");
  const auto right = Box(10, 0, 0, 10, 10, 10, "right");
  BRepAlgoAPI_Fuse fuse(left->Shape(), right->Shape());
  ASSERT_TRUE(fuse.IsDone());
  ShapeUpgrade_UnifySameDomain unify(fuse.Shape(), Standard_True, Standard_True, Standard_False);
  unify.Build();
  const std::vector<const NamedShape*> inputs{left.get(), right.get()};
  const BRepTools_History history =
      tevocct::ComposeHistories({tevocct::HistoryOf(fuse, inputs), *unify.History()}, inputs);
  NamedShape fused;
  ASSERT_TRUE(SUCCEEDED(
      tevocct::NameStep(unify.Shape(), history, inputs, "fuse", tevocct::OperationFromText("fuse"), fused)));
  EXPECT_EQ(Names(fused, 2).size(), 6u);
  // The top: the composition of both boxes' top names.
  const std::string expected =
      left->NameText(FaceWithRole(*left, "top")) + "," + right->NameText(FaceWithRole(*right, "top"));
  const std::string reversed =
      right->NameText(FaceWithRole(*right, "top")) + "," + left->NameText(FaceWithRole(*left, "top"));
  const int top = std::max(CellNamed(fused, expected), CellNamed(fused, reversed));
  ASSERT_GE(top, 0);
  TEVListValTEVUnicodeString content;
  ASSERT_TRUE(SUCCEEDED(fused.NameOfCell(top)->GetContent(content)));
  EXPECT_EQ(content.Size(), 2);
}

}  // namespace
