// Naming the shapes of an OCCT modeling step. A step's result shape becomes a modeler body: each of its
// solids, faces, edges and vertices once (TopTools_IndexedMapOfShape), with its boundary (a solid's
// shells, a face's wires with the outer wire first, an edge's vertices). The step's history (Modified,
// Generated, IsDeleted of its algorithm, composed over several algorithms when a step runs more than
// one) becomes the body's journal: a sub-shape that an input passes on unchanged keeps its name, a
// modified one carries the name on, several inputs modified into one cell compose their names, a
// generated one gets a new name from the cells that generated it. An edge or vertex that the algorithm
// rebuilt without reporting it (a fillet remakes the edges of every face it trims) carries on the name
// of the input cell between faces of the same names; any other cell without history (a fillet's new
// vertices) is named from the already-named faces that meet it.
// Every list of inputs is sorted by the names of its cells, so the journal, and with it every name,
// does not depend on the order in which OCCT enumerates shapes: a recompute with other dimensions
// gives the same names.
#pragma once

#include <BRepTools_History.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <string>
#include <utility>
#include <vector>

#include "TEVBody.h"
#include "TEVGNRefPtr.h"
#include "TEVNUVJournalList.h"
#include "TEVSysTypes.h"
#include "TEVUuid.h"

class TEVGNName;
class TEVGNNameManager;

namespace tevocct {

// A journal item as the bridge wrote it, by cell position: inputs are (shape, 0-based cell) pairs of an
// input shape or of the result itself (shape null), outputs are cells of the result.
struct RecordedItem {
  int type = 0;
  std::vector<std::pair<const class NamedShape*, int>> inputs;
  std::vector<int> outputs;
  std::string text;  // empty: no text
};

// A shape with its body and the names of its cells. Cells are made solids first, then faces, edges,
// vertices, each kind in the order of TopExp::MapShapes.
class NamedShape {
 public:
  NamedShape();
  ~NamedShape();
  NamedShape(const NamedShape&) = delete;
  NamedShape& operator=(const NamedShape&) = delete;

  const TopoDS_Shape& Shape() const { return _shape; }
  const TEVBody_var& Body() const { return _body; }
  const TEVUuid& Operation() const { return _operation; }
  int CellCount() const { return _cells.Extent(); }
  // The sub-shape of a cell (0-based, the body's position less one) and the reverse: -1 for a shape that
  // is not one of the cells (a wire, a shell, or a shape of another result).
  const TopoDS_Shape& CellShape(int iCell) const { return _cells(iCell + 1); }
  int CellIndex(const TopoDS_Shape& iShape) const { return _cells.FindIndex(iShape) - 1; }
  int Dimension(int iCell) const;
  TEVCell* Cell(int iCell) const { return _body->GetCell(iCell + 1); }

  // The name of the sub-shape, lent (valid while this object lives), or null when it is no cell.
  TEVGNName* NameOf(const TopoDS_Shape& iShape) const;
  TEVGNName* NameOfCell(int iCell) const;
  // The name's strings joined by ",": what the bridge sorts by.
  const std::string& NameText(int iCell) const { return _nameTexts[static_cast<std::size_t>(iCell)]; }
  // Every sub-shape whose name equals iName, in cell order (several when the name is ambiguous).
  std::vector<TopoDS_Shape> ShapesNamed(const TEVGNName* iName) const;

  // The name manager that named the cells, lent (valid while this object lives); null before naming.
  TEVGNNameManager* Manager() const { return _manager; }

  // The journal the cells were named from, in order.
  const std::vector<RecordedItem>& Journal() const { return _journal; }

 private:
  friend class StepNamer;
  TopoDS_Shape _shape;
  TEVBody_var _body;
  TEVUuid _operation;
  TopTools_IndexedMapOfShape _cells;
  std::vector<std::string> _nameTexts;
  std::vector<RecordedItem> _journal;
  // The faces that meet at each edge and vertex, as cells, each once (empty for solids and faces): what
  // a later step that takes this shape as its input asks of every cell, kept from the naming.
  std::vector<std::vector<int>> _facesAround;
  TEVGNNameManager* _manager = nullptr;
};

// A face of a primitive and its role ("bottom", "top", "side-3", ...).
struct FaceRole {
  TopoDS_Shape face;
  std::string role;
};

// The role of a face of a primitive from its outward normal: bottom, top, front, back, left or right for
// a plane facing -Z, +Z, -Y, +Y, -X, +X; "plane" for any other plane; "lateral" for a curved face.
std::string RoleByNormal(const TopoDS_Shape& iFace);

// Names a first step, a primitive without input: every face by its role (iRoles: the roles of some
// faces; the others by RoleByNormal), every edge and vertex from the faces that meet there, the solids
// by "solid". S_OK when the library named and checked every cell.
[[nodiscard]] HRESULT NamePrimitive(const TopoDS_Shape& iResult, const std::vector<FaceRole>& iRoles,
                                    const TEVUuid& iOperation, NamedShape& oNamed);

// Names the result of a step from its history over the input shapes (each already named). iKind says
// what the step is ("cut", "fillet"): it is part of the text of every new name. S_OK when the library
// named and checked every cell.
[[nodiscard]] HRESULT NameStep(const TopoDS_Shape& iResult, const BRepTools_History& iHistory,
                               const std::vector<const NamedShape*>& iInputs, const std::string& iKind,
                               const TEVUuid& iOperation, NamedShape& oNamed);

// The history of an algorithm over the input shapes (every sub-shape of the inputs is asked), for
// NameStep. Algorithms are BRepBuilderAPI_MakeShape and the like.
template <class Algo>
BRepTools_History HistoryOf(Algo& ioAlgo, const std::vector<const NamedShape*>& iInputs) {
  TopTools_ListOfShape arguments;
  for (const NamedShape* input : iInputs) arguments.Append(input->Shape());
  return BRepTools_History(arguments, ioAlgo);
}

// The history of a step that runs several algorithms one after the other (a fuse, then the merging of
// faces that lie on one surface): what each input sub-shape became at the end, each stage's Modified
// applied to what the stages before made of it, and what was generated on the way, carried through the
// later stages.
BRepTools_History ComposeHistories(const std::vector<BRepTools_History>& iStages,
                                   const std::vector<const NamedShape*>& iInputs);

// A deterministic operation identifier from a text (a recipe's step): the same text, the same UUID.
TEVUuid OperationFromText(const std::string& iText);

}  // namespace tevocct
