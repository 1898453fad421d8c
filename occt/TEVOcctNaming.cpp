#include "TEVOcctNaming.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNOperationId.h"
#include "TEVGNSession.h"
#include "TEVListPtrTEVCell.h"
#include "TEVListValTEVUnicodeString.h"

namespace tevocct {

namespace {

int DimensionOf(TopAbs_ShapeEnum iType) {
  switch (iType) {
    case TopAbs_SOLID:
      return 3;
    case TopAbs_FACE:
      return 2;
    case TopAbs_EDGE:
      return 1;
    default:
      return 0;
  }
}

const char* KindWord(int iDimension) {
  static const char* const kWords[] = {"vertex", "edge", "face", "solid"};
  return kWords[iDimension];
}

// A cell of an input shape or of the result (shape null), and the text it sorts by.
struct Source {
  const NamedShape* shape;
  int cell;
  std::string key;
  int input;  // the input's position in the step, -1 for the result
  bool operator<(const Source& iOther) const {
    if (key != iOther.key) return key < iOther.key;
    // Equal names (an ambiguous input): the input's position, then the cell's.
    if (input != iOther.input) return input < iOther.input;
    return cell < iOther.cell;
  }
};

// The sources' keys joined by ";", appended to ioText.
void AppendJoined(const std::vector<Source>& iSources, std::string& ioText) {
  for (std::size_t s = 0; s < iSources.size(); ++s) {
    if (s > 0) ioText += ';';
    ioText += iSources[s].key;
  }
}

}  // namespace

NamedShape::NamedShape() = default;

NamedShape::~NamedShape() {
  if (_manager) _manager->Release();
}

int NamedShape::Dimension(int iCell) const {
  return DimensionOf(CellShape(iCell).ShapeType());
}

TEVGNName* NamedShape::NameOfCell(int iCell) const {
  if (!_manager || !_body || iCell < 0 || iCell >= CellCount()) return nullptr;
  TEVGNName* name = nullptr;
  if (FAILED(_manager->GetNameOfCell(TEVCell_var(Cell(iCell)), name))) return nullptr;
  return name;
}

TEVGNName* NamedShape::NameOf(const TopoDS_Shape& iShape) const {
  const int cell = CellIndex(iShape);
  return cell < 0 ? nullptr : NameOfCell(cell);
}

std::vector<TopoDS_Shape> NamedShape::ShapesNamed(const TEVGNName* iName) const {
  std::vector<TopoDS_Shape> shapes;
  if (!iName) return shapes;
  for (int c = 0; c < CellCount(); ++c) {
    TEVGNName* name = NameOfCell(c);
    bool equal = false;
    if (name && SUCCEEDED(name->IsEqual(iName, equal)) && equal) shapes.push_back(CellShape(c));
  }
  return shapes;
}

std::string RoleByNormal(const TopoDS_Shape& iFace) {
  if (iFace.ShapeType() != TopAbs_FACE) return "lateral";
  const BRepAdaptor_Surface surface(TopoDS::Face(iFace));
  if (surface.GetType() != GeomAbs_Plane) return "lateral";
  gp_Dir normal = surface.Plane().Axis().Direction();
  if (iFace.Orientation() == TopAbs_REVERSED) normal.Reverse();
  struct Axis {
    gp_Dir direction;
    const char* role;
  };
  static const Axis kAxes[] = {{gp_Dir(0, 0, -1), "bottom"}, {gp_Dir(0, 0, 1), "top"},
                               {gp_Dir(0, -1, 0), "front"},  {gp_Dir(0, 1, 0), "back"},
                               {gp_Dir(-1, 0, 0), "left"},   {gp_Dir(1, 0, 0), "right"}};
  for (const Axis& axis : kAxes)
    if (normal.IsEqual(axis.direction, 1e-9)) return axis.role;
  return "plane";
}

namespace {

// What the stages iFirst to iEnd (excluded) make of the shapes: each modified into its images, dropped
// when removed, itself otherwise.
TopTools_ListOfShape Through(const std::vector<BRepTools_History>& iStages, std::size_t iFirst,
                             std::size_t iEnd, const TopTools_ListOfShape& iShapes) {
  TopTools_ListOfShape shapes = iShapes;
  for (std::size_t s = iFirst; s < iEnd; ++s) {
    TopTools_ListOfShape next;
    for (TopTools_ListIteratorOfListOfShape it(shapes); it.More(); it.Next()) {
      const TopTools_ListOfShape& modified = iStages[s].Modified(it.Value());
      if (!modified.IsEmpty()) {
        for (TopTools_ListIteratorOfListOfShape m(modified); m.More(); m.Next()) next.Append(m.Value());
      } else if (!iStages[s].IsRemoved(it.Value())) {
        next.Append(it.Value());
      }
    }
    shapes = next;
  }
  return shapes;
}

}  // namespace

BRepTools_History ComposeHistories(const std::vector<BRepTools_History>& iStages,
                                   const std::vector<const NamedShape*>& iInputs) {
  BRepTools_History composed;
  for (const NamedShape* input : iInputs) {
    for (int i = 0; i < input->CellCount(); ++i) {
      const TopoDS_Shape& shape = input->CellShape(i);
      TopTools_ListOfShape start;
      start.Append(shape);
      const TopTools_ListOfShape last = Through(iStages, 0, iStages.size(), start);
      if (last.IsEmpty()) composed.Remove(shape);
      for (TopTools_ListIteratorOfListOfShape it(last); it.More(); it.Next())
        if (!it.Value().IsSame(shape)) composed.AddModified(shape, it.Value());
      // Generated at some stage from the shape or from what it had become by then.
      TopTools_ListOfShape current = start;
      for (std::size_t s = 0; s < iStages.size(); ++s) {
        for (TopTools_ListIteratorOfListOfShape it(current); it.More(); it.Next()) {
          const TopTools_ListOfShape later =
              Through(iStages, s + 1, iStages.size(), iStages[s].Generated(it.Value()));
          for (TopTools_ListIteratorOfListOfShape g(later); g.More(); g.Next())
            composed.AddGenerated(shape, g.Value());
        }
        current = Through(iStages, s, s + 1, current);
      }
    }
  }
  return composed;
}

TEVUuid OperationFromText(const std::string& iText) {
  // Two 64-bit FNV-1a digests of the text with different seeds: stable across processes and machines.
  TEVUuid::Bytes bytes{};
  for (int half = 0; half < 2; ++half) {
    std::uint64_t hash = 14695981039346656037ull ^ static_cast<std::uint64_t>(half + 1);
    for (const char c : iText) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
    for (int b = 0; b < 8; ++b) bytes[static_cast<std::size_t>(half * 8 + b)] = (hash >> (8 * b)) & 0xff;
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x50);  // a name-based UUID
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  return TEVUuid(bytes);
}

// Builds the body of a result, writes its journal and has the library name it.
class StepNamer {
 public:
  StepNamer(const TopoDS_Shape& iResult, const std::vector<const NamedShape*>& iInputs, std::string iKind,
            NamedShape& oNamed)
      : _inputs(iInputs), _kind(std::move(iKind)), _named(oNamed) {
    _named._shape = iResult;
    for (const TopAbs_ShapeEnum type : {TopAbs_SOLID, TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX})
      TopExp::MapShapes(iResult, type, _named._cells);
    const std::size_t count = static_cast<std::size_t>(_named.CellCount());
    _keys.assign(count, std::string());
    TopExp::MapShapesAndUniqueAncestors(iResult, TopAbs_EDGE, TopAbs_FACE, _edgeFaces);
    _neighbours.assign(count, std::vector<int>());
    _neighboursFound.assign(count, false);
    // A vertex's faces are those of its edges (the order within a list never matters: every list is
    // sorted by names before use); a vertex without edges (inside a face) asks OCCT's map, made then.
    for (int c = 0; c < _named.CellCount(); ++c) {
      if (_named.Dimension(c) != 1) continue;
      TopoDS_Vertex first;
      TopoDS_Vertex last;
      TopExp::Vertices(TopoDS::Edge(_named.CellShape(c)), first, last);
      for (const TopoDS_Vertex& vertex : {first, last}) {
        const int cell = vertex.IsNull() ? -1 : _named.CellIndex(vertex);
        if (cell < 0) continue;
        std::vector<int>& faces = _neighbours[static_cast<std::size_t>(cell)];
        for (const int face : Neighbours(c))
          if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
      }
    }
    bool lone = false;
    for (int c = 0; c < _named.CellCount(); ++c)
      if (_named.Dimension(c) == 0) {
        _neighboursFound[static_cast<std::size_t>(c)] = !_neighbours[static_cast<std::size_t>(c)].empty();
        lone = lone || _neighbours[static_cast<std::size_t>(c)].empty();
      }
    if (lone) TopExp::MapShapesAndUniqueAncestors(iResult, TopAbs_VERTEX, TopAbs_FACE, _vertexFaces);
    _named._facesAround.assign(count, std::vector<int>());
    for (int c = 0; c < _named.CellCount(); ++c)
      if (_named.Dimension(c) < 2) _named._facesAround[static_cast<std::size_t>(c)] = Neighbours(c);
  }

  HRESULT BuildBody() {
    _named._body = TEVBody::Create();
    if (!_named._body) return E_FAIL;
    for (int c = 0; c < _named.CellCount(); ++c)
      if (!_named._body->CreateCell(_named.Dimension(c))) return E_FAIL;
    for (int c = 0; c < _named.CellCount(); ++c) {
      const TopoDS_Shape& shape = _named.CellShape(c);
      TEVCell* cell = _named.Cell(c);
      HRESULT hr = S_OK;
      switch (shape.ShapeType()) {
        case TopAbs_SOLID:
          hr = _named._body->SetVolumeShells(cell, Shells(shape));
          break;
        case TopAbs_FACE: {
          const std::vector<std::vector<TEVCell*>> loops = Loops(shape);
          if (!loops.empty()) hr = _named._body->SetFaceLoops(cell, loops);
          break;
        }
        case TopAbs_EDGE:
          hr = _named._body->SetEdgeVertices(cell, EdgeVertices(shape));
          break;
        default:
          break;
      }
      if (FAILED(hr)) return hr;
    }
    TEVListPtrTEVCell expected(_named.CellCount());
    _named._body->GetCells(expected);
    return _named._body->SetExpectedCells(expected);
  }

  // The faces of a primitive by their roles.
  void NameFacesByRole(const std::vector<FaceRole>& iRoles) {
    for (int c = 0; c < _named.CellCount(); ++c) {
      const TopoDS_Shape& shape = _named.CellShape(c);
      if (shape.ShapeType() != TopAbs_FACE) continue;
      std::string role;
      for (const FaceRole& given : iRoles)
        if (given.face.IsSame(shape)) role = given.role;
      if (role.empty()) role = RoleByNormal(shape);
      Record(kTEVNUVItemCreate, {}, c, role);
    }
  }

  // What the history says of every cell of every input.
  void TransferHistory(const BRepTools_History& iHistory) {
    for (std::size_t n = 0; n < _inputs.size(); ++n) {
      const NamedShape* input = _inputs[n];
      for (int i = 0; i < input->CellCount(); ++i) {
        const int dimension = input->Dimension(i);
        if (dimension > 1) continue;
        std::vector<Source> faces;
        for (const int face : input->_facesAround[static_cast<std::size_t>(i)])
          faces.push_back({input, face, input->NameText(face), static_cast<int>(n)});
        Unique(faces);
        if (!faces.empty())
          _signatures[Signature(dimension, faces)].push_back(
              {input, i, input->NameText(i), static_cast<int>(n)});
      }
    }
    std::vector<std::vector<Source>> modified(_keys.size());
    std::vector<bool> unchanged(_keys.size(), false);
    std::vector<std::vector<Source>> generated(_keys.size());
    for (std::size_t n = 0; n < _inputs.size(); ++n) {
      const NamedShape* input = _inputs[n];
      for (int i = 0; i < input->CellCount(); ++i) {
        const TopoDS_Shape& shape = input->CellShape(i);
        const Source source{input, i, input->NameText(i), static_cast<int>(n)};
        const TopTools_ListOfShape& modifiedInto = iHistory.Modified(shape);
        for (TopTools_ListIteratorOfListOfShape it(modifiedInto); it.More(); it.Next()) {
          const int cell = _named.CellIndex(it.Value());
          if (cell >= 0 && _named.Dimension(cell) == input->Dimension(i))
            modified[static_cast<std::size_t>(cell)].push_back(source);
        }
        if (modifiedInto.IsEmpty() && !iHistory.IsRemoved(shape)) {
          const int cell = _named.CellIndex(shape);
          if (cell >= 0) {
            modified[static_cast<std::size_t>(cell)].push_back(source);
            unchanged[static_cast<std::size_t>(cell)] = true;
          }
        }
        const TopTools_ListOfShape& generatedFrom = iHistory.Generated(shape);
        for (TopTools_ListIteratorOfListOfShape it(generatedFrom); it.More(); it.Next()) {
          const int cell = _named.CellIndex(it.Value());
          if (cell >= 0) generated[static_cast<std::size_t>(cell)].push_back(source);
        }
      }
    }
    // Faces first, then edges, vertices and solids: the order of the journal follows the cells'
    // kinds, never OCCT's enumeration within a kind (each item depends only on input names).
    for (const int dimension : {2, 1, 0, 3}) {
      for (int c = 0; c < _named.CellCount(); ++c) {
        if (_named.Dimension(c) != dimension) continue;
        std::vector<Source>& from = modified[static_cast<std::size_t>(c)];
        Unique(from);
        if (from.size() == 1) {
          Record(unchanged[static_cast<std::size_t>(c)] &&
                         from[0].shape->CellShape(from[0].cell).IsSame(_named.CellShape(c))
                     ? kTEVNUVItemKeep
                     : kTEVNUVItemModify,
                 from, c);
        } else if (from.size() > 1) {
          Record(kTEVNUVItemMerge, from, c);
        } else if (!generated[static_cast<std::size_t>(c)].empty()) {
          std::vector<Source>& generators = generated[static_cast<std::size_t>(c)];
          Unique(generators);
          std::string text = _kind + ":" + KindWord(dimension) + "-from";
          std::set<int> kinds;
          for (const Source& source : generators) kinds.insert(source.shape->Dimension(source.cell));
          for (const int kind : kinds) text += std::string("-") + KindWord(kind);
          Record(kTEVNUVItemCreate, generators, c, text);
        }
      }
    }
  }

  // Cells that no history named: from the named faces that meet them. Rounds name, at once, every
  // cell whose neighbours all had names at the round's start; when no cell qualifies, those with at
  // least one named neighbour. The outcome depends on the topology and the names only.
  void NameFromNeighbours() {
    while (true) {
      std::vector<std::pair<int, std::vector<Source>>> ready;
      for (const bool complete : {true, false}) {
        for (int c = 0; c < _named.CellCount(); ++c) {
          if (!_keys[static_cast<std::size_t>(c)].empty() || _named.Dimension(c) == 3) continue;
          const std::vector<int>& around = Neighbours(c);
          // Counted first: most cells wait for a later round, and copying keys for them is wasted.
          const auto count = std::count_if(around.begin(), around.end(), [&](int iNeighbour) {
            return !_keys[static_cast<std::size_t>(iNeighbour)].empty();
          });
          if (count == 0 || (complete && static_cast<std::size_t>(count) != around.size())) continue;
          std::vector<Source> named;
          named.reserve(static_cast<std::size_t>(count));
          for (const int neighbour : around)
            if (!_keys[static_cast<std::size_t>(neighbour)].empty())
              named.push_back({nullptr, neighbour, _keys[static_cast<std::size_t>(neighbour)], -1});
          ready.emplace_back(c, std::move(named));
        }
        if (!ready.empty()) break;
      }
      if (ready.empty()) break;
      for (auto& [cell, neighbours] : ready) {
        Unique(neighbours);
        // An edge or vertex that an algorithm rebuilt without saying so (a fillet remakes the edges of
        // the faces it trims): the input cell between faces of the very same names is the one it was.
        const auto match = _signatures.find(Signature(_named.Dimension(cell), neighbours));
        if (match != _signatures.end() && match->second.size() == 1 &&
            neighbours.size() == Neighbours(cell).size()) {
          Record(kTEVNUVItemModify, match->second, cell);
          continue;
        }
        Record(kTEVNUVItemCreate, neighbours, cell,
               (_kind.empty() ? "" : _kind + ":") + KindWord(_named.Dimension(cell)) + "-between-faces");
      }
    }
    // Solids without history: from the input solids, else by their kind alone.
    std::vector<Source> solids;
    for (std::size_t n = 0; n < _inputs.size(); ++n)
      for (int i = 0; i < _inputs[n]->CellCount(); ++i)
        if (_inputs[n]->Dimension(i) == 3)
          solids.push_back({_inputs[n], i, _inputs[n]->NameText(i), static_cast<int>(n)});
    Unique(solids);
    for (int c = 0; c < _named.CellCount(); ++c)
      if (_keys[static_cast<std::size_t>(c)].empty() && _named.Dimension(c) == 3)
        Record(kTEVNUVItemCreate, solids, c, (_kind.empty() ? "" : _kind + ":") + "solid");
  }

  HRESULT Name(const TEVUuid& iOperation) {
    _named._operation = iOperation;
    TEVNUVJournalList journal;
    for (const RecordedItem& recorded : _named._journal) {
      TEVNUVJournalItem* item = journal.AppendItem(recorded.type);
      if (!item) return E_FAIL;
      for (const auto& [shape, cell] : recorded.inputs)
        if (FAILED(item->AddFirstObj(shape ? shape->Cell(cell) : _named.Cell(cell)))) return E_FAIL;
      for (const int cell : recorded.outputs)
        if (FAILED(item->AddLastObj(_named.Cell(cell)))) return E_FAIL;
      if (!recorded.text.empty() && FAILED(item->SetAssociatedInfo(recorded.text.c_str()))) return E_FAIL;
    }
    TEVUuid uuid = iOperation;
    TEVGNRefPtr<TEVGNOperationId> operation(new TEVGNOperationId(uuid));
    TEVGNSession session;
    if (HRESULT hr = session.CreateNaming(_named._body, journal, *operation); FAILED(hr)) return hr;
    if (HRESULT hr = session.CheckNaming(_named._body); FAILED(hr)) return hr;
    if (HRESULT hr = session.CreateNameManager(_named._manager); FAILED(hr)) return hr;
    _named._nameTexts.assign(_keys.size(), std::string());
    for (int c = 0; c < _named.CellCount(); ++c) {
      TEVGNName* name = _named.NameOfCell(c);
      TEVListValTEVUnicodeString content;
      if (!name || FAILED(name->GetContent(content))) return E_FAIL;
      std::string& text = _named._nameTexts[static_cast<std::size_t>(c)];
      for (int s = 1; s <= content.Size(); ++s) {
        if (s > 1) text += ',';
        text += content[s].View();
      }
    }
    return S_OK;
  }

 private:
  static void Unique(std::vector<Source>& ioSources) {
    std::sort(ioSources.begin(), ioSources.end());
    ioSources.erase(
        std::unique(ioSources.begin(), ioSources.end(),
                    [](const Source& a, const Source& b) { return a.shape == b.shape && a.cell == b.cell; }),
        ioSources.end());
  }

  // Records an item for one output cell and the text its name will be sorted by: the input's name for
  // a transfer, else the item's text and its inputs' (the name is a digest of exactly these).
  void Record(int iType, const std::vector<Source>& iInputs, int iCell, const std::string& iText = {}) {
    RecordedItem item;
    item.type = iType;
    for (const Source& source : iInputs) item.inputs.emplace_back(source.shape, source.cell);
    item.outputs.push_back(iCell);
    item.text = iText;
    _named._journal.push_back(std::move(item));
    std::string& key = _keys[static_cast<std::size_t>(iCell)];
    if (iType == kTEVNUVItemKeep || iType == kTEVNUVItemModify) {
      key = iInputs.front().key;
    } else if (iType == kTEVNUVItemMerge) {
      key = "merge(";
      AppendJoined(iInputs, key);
      key += ')';
    } else {
      key = "create(";
      key += iText;
      key += '|';
      AppendJoined(iInputs, key);
      key += ')';
    }
  }

  static std::string Signature(int iDimension, const std::vector<Source>& iFaces) {
    std::string signature = KindWord(iDimension);
    signature += ':';
    AppendJoined(iFaces, signature);
    return signature;
  }

  // The faces next to a face (across its edges) or meeting at an edge or a vertex, as cells; found once
  // per cell, as the rounds of NameFromNeighbours ask again for the cells they leave unnamed.
  const std::vector<int>& Neighbours(int iCell) {
    if (!_neighboursFound[static_cast<std::size_t>(iCell)]) {
      _neighbours[static_cast<std::size_t>(iCell)] = FindNeighbours(iCell);
      _neighboursFound[static_cast<std::size_t>(iCell)] = true;
    }
    return _neighbours[static_cast<std::size_t>(iCell)];
  }

  std::vector<int> FindNeighbours(int iCell) const {
    std::vector<int> cells;
    const TopoDS_Shape& shape = _named.CellShape(iCell);
    auto addFaces = [&](const TopTools_IndexedDataMapOfShapeListOfShape& iMap, const TopoDS_Shape& iKey) {
      const int index = iMap.FindIndex(iKey);
      if (index == 0) return;
      for (TopTools_ListIteratorOfListOfShape it(iMap(index)); it.More(); it.Next()) {
        const int face = _named.CellIndex(it.Value());
        if (face >= 0 && face != iCell && std::find(cells.begin(), cells.end(), face) == cells.end())
          cells.push_back(face);
      }
    };
    if (shape.ShapeType() == TopAbs_FACE) {
      for (TopExp_Explorer edge(shape, TopAbs_EDGE); edge.More(); edge.Next())
        addFaces(_edgeFaces, edge.Current());
    } else if (shape.ShapeType() == TopAbs_EDGE) {
      addFaces(_edgeFaces, shape);
    } else if (shape.ShapeType() == TopAbs_VERTEX) {
      addFaces(_vertexFaces, shape);
    }
    return cells;
  }

  std::vector<std::vector<TEVCell*>> Shells(const TopoDS_Shape& iSolid) const {
    std::vector<std::vector<TEVCell*>> shells;
    for (TopoDS_Iterator it(iSolid); it.More(); it.Next()) {
      if (it.Value().ShapeType() != TopAbs_SHELL) continue;
      std::vector<TEVCell*> faces;
      for (TopExp_Explorer face(it.Value(), TopAbs_FACE); face.More(); face.Next()) {
        TEVCell* cell = _named.Cell(_named.CellIndex(face.Current()));
        if (std::find(faces.begin(), faces.end(), cell) == faces.end()) faces.push_back(cell);
      }
      if (!faces.empty()) shells.push_back(std::move(faces));
    }
    return shells;
  }

  // The face's wires, the outer one first, each edge in order around its wire (a seam twice).
  std::vector<std::vector<TEVCell*>> Loops(const TopoDS_Shape& iFace) const {
    const TopoDS_Face& face = TopoDS::Face(iFace);
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    std::vector<TopoDS_Shape> wires;
    if (!outer.IsNull()) wires.push_back(outer);
    for (TopoDS_Iterator it(face); it.More(); it.Next())
      if (it.Value().ShapeType() == TopAbs_WIRE && !it.Value().IsSame(outer)) wires.push_back(it.Value());
    std::vector<std::vector<TEVCell*>> loops;
    for (const TopoDS_Shape& wire : wires) {
      std::vector<TEVCell*> edges = StoredChain(wire);
      if (!edges.empty()) {
        loops.push_back(std::move(edges));
        continue;
      }
      std::size_t count = 0;
      for (TopoDS_Iterator edge(wire); edge.More(); edge.Next()) ++count;
      for (BRepTools_WireExplorer edge(TopoDS::Wire(wire), face); edge.More(); edge.Next())
        edges.push_back(_named.Cell(_named.CellIndex(edge.Current())));
      if (edges.size() != count) {  // a wire the explorer cannot walk: its edges as stored
        edges.clear();
        for (TopExp_Explorer edge(wire, TopAbs_EDGE); edge.More(); edge.Next())
          edges.push_back(_named.Cell(_named.CellIndex(edge.Current())));
      }
      if (!edges.empty()) loops.push_back(std::move(edges));
    }
    return loops;
  }

  // The wire's edges in order around it, walked from its first stored edge: each next edge is the one
  // unused edge that starts (as oriented in the wire) where the last one ended, and the walk closes at
  // the first edge's start. This is the wire explorer's order at a fraction of its cost (it builds a
  // map of the wire's vertices each time); empty, for the explorer to order, when a step has no single
  // next edge, an edge is degenerate or lacks a vertex, or the wire is long (the walk is quadratic).
  std::vector<TEVCell*> StoredChain(const TopoDS_Shape& iWire) const {
    struct Link {
      TopoDS_Vertex first;
      TopoDS_Vertex last;
      int cell;
    };
    constexpr std::size_t kLongest = 64;
    std::vector<Link> links;
    for (TopoDS_Iterator it(iWire); it.More(); it.Next()) {
      if (it.Value().ShapeType() != TopAbs_EDGE || links.size() == kLongest) return {};
      const TopoDS_Edge& edge = TopoDS::Edge(it.Value());
      if (BRep_Tool::Degenerated(edge)) return {};
      Link link;
      TopExp::Vertices(edge, link.first, link.last, Standard_True);
      link.cell = _named.CellIndex(edge);
      if (link.first.IsNull() || link.last.IsNull() || link.cell < 0) return {};
      links.push_back(std::move(link));
    }
    if (links.empty()) return {};
    std::vector<bool> used(links.size(), false);
    std::vector<TEVCell*> edges;
    std::size_t at = 0;
    used[0] = true;
    edges.push_back(_named.Cell(links[0].cell));
    while (edges.size() < links.size()) {
      std::size_t next = links.size();
      for (std::size_t l = 0; l < links.size(); ++l) {
        if (used[l] || !links[l].first.IsSame(links[at].last)) continue;
        if (next != links.size()) return {};  // two ways on
        next = l;
      }
      if (next == links.size()) return {};
      used[next] = true;
      edges.push_back(_named.Cell(links[next].cell));
      at = next;
    }
    if (!links[at].last.IsSame(links[0].first)) return {};
    return edges;
  }

  std::vector<TEVCell*> EdgeVertices(const TopoDS_Shape& iEdge) const {
    TopoDS_Vertex first;
    TopoDS_Vertex last;
    TopExp::Vertices(TopoDS::Edge(iEdge), first, last, Standard_True);
    std::vector<TEVCell*> vertices;
    if (!first.IsNull()) vertices.push_back(_named.Cell(_named.CellIndex(first)));
    if (!last.IsNull() && (first.IsNull() || !last.IsSame(first)))
      vertices.push_back(_named.Cell(_named.CellIndex(last)));
    return vertices;
  }

  const std::vector<const NamedShape*>& _inputs;
  std::string _kind;
  NamedShape& _named;
  std::vector<std::string> _keys;
  TopTools_IndexedDataMapOfShapeListOfShape _edgeFaces;
  TopTools_IndexedDataMapOfShapeListOfShape _vertexFaces;
  std::vector<std::vector<int>> _neighbours;
  std::vector<bool> _neighboursFound;
  // The inputs' edges and vertices by the names of the faces that meet there.
  std::map<std::string, std::vector<Source>> _signatures;
};

HRESULT NamePrimitive(const TopoDS_Shape& iResult, const std::vector<FaceRole>& iRoles,
                      const TEVUuid& iOperation, NamedShape& oNamed) {
  const std::vector<const NamedShape*> none;
  StepNamer namer(iResult, none, "", oNamed);
  if (HRESULT hr = namer.BuildBody(); FAILED(hr)) return hr;
  namer.NameFacesByRole(iRoles);
  namer.NameFromNeighbours();
  return namer.Name(iOperation);
}

HRESULT NameStep(const TopoDS_Shape& iResult, const BRepTools_History& iHistory,
                 const std::vector<const NamedShape*>& iInputs, const std::string& iKind,
                 const TEVUuid& iOperation, NamedShape& oNamed) {
  StepNamer namer(iResult, iInputs, iKind, oNamed);
  if (HRESULT hr = namer.BuildBody(); FAILED(hr)) return hr;
  namer.TransferHistory(iHistory);
  namer.NameFromNeighbours();
  return namer.Name(iOperation);
}

}  // namespace tevocct
