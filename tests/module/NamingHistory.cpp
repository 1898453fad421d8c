#include "NamingHistory.h"

#include <array>
#include <memory>
#include <sstream>
#include <utility>

#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "TEVListPtrTEVCell.h"
#include "TEVNUVJournalList.h"
#include "TEVUuid.h"

namespace {

constexpr int kUnnamed = 22;  // an item type the library does not act on

// One operation: its result body, its journal and the cells of the result by label.
class Operation {
 public:
  Operation(const char* iUuid, std::string iName) : _name(std::move(iName)) {
    TEVUuid uuid;
    if (TEVUuid::Parse(iUuid, uuid)) _id.Reset(new TEVGNOperationId(uuid));
  }

  TEVCell* Make(const std::string& iLabel, int iDimension) {
    TEVCell* cell = _body->CreateCell(iDimension);
    _cells[iLabel] = cell;
    _labels.push_back(iLabel);
    return cell;
  }
  TEVCell* operator[](const std::string& iLabel) const {
    const auto found = _cells.find(iLabel);
    return found == _cells.end() ? nullptr : found->second;
  }

  // A new cell created from the inputs (cells of the previous result or of this one, already named).
  void Create(const std::string& iLabel, int iDimension, std::initializer_list<TEVCell*> iInputs,
              const char* iText = nullptr) {
    TEVNUVJournalItem* item = _journal.AppendItem(kTEVNUVItemCreate);
    for (TEVCell* input : iInputs) Written(item->AddFirstObj(input));
    Written(item->AddLastObj(Make(iLabel, iDimension)));
    if (iText) Written(item->SetAssociatedInfo(iText));
  }
  // A cell of the previous result that lives on, unchanged (kept) or changed (modified).
  void Carry(int iType, TEVCell* iInput, const std::string& iLabel, int iDimension) {
    TEVNUVJournalItem* item = _journal.AppendItem(iType);
    Written(item->AddFirstObj(iInput));
    Written(item->AddLastObj(Make(iLabel, iDimension)));
  }
  void Merge(const std::string& iLabel, int iDimension, std::initializer_list<TEVCell*> iInputs) {
    TEVNUVJournalItem* item = _journal.AppendItem(kTEVNUVItemMerge);
    for (TEVCell* input : iInputs) Written(item->AddFirstObj(input));
    Written(item->AddLastObj(Make(iLabel, iDimension)));
  }
  // What a modeler also writes: an entry without item, an item of a type that names nothing.
  void Noise(TEVCell* iInput, TEVCell* iOutput) {
    _journal.AppendEntry();
    TEVNUVJournalItem* item = _journal.AppendItem(kUnnamed);
    Written(item->AddFirstObj(iInput));
    Written(item->AddLastObj(iOutput));
  }
  // A cell that no item treats: the completion phase names it.
  void Leave(const std::string& iLabel, int iDimension) { Make(iLabel, iDimension); }

  // Every cell of the result must carry a name.
  HRESULT Name() {
    if (!_id || _journalFailed) return E_FAIL;
    TEVListPtrTEVCell expected;
    _body->GetCells(expected);
    if (FAILED(_body->SetExpectedCells(expected))) return E_FAIL;
    TEVGNSession session;
    if (FAILED(session.CreateNaming(_body, _journal, *_id))) return E_FAIL;
    return session.CheckNaming(_body);
  }

  NamingHistory::Step Result() const { return {_name, _body, _labels}; }
  const std::map<std::string, TEVCell*>& Cells() const { return _cells; }

 private:
  std::string _name;
  TEVGNRefPtr<TEVGNOperationId> _id;
  TEVBody_var _body = TEVBody::Create();
  TEVNUVJournalList _journal;
  std::map<std::string, TEVCell*> _cells;
  std::vector<std::string> _labels;
  bool _journalFailed = false;  // an item could not be written: the history is not the one described

  void Written(HRESULT iResult) {
    if (FAILED(iResult)) _journalFailed = true;
  }
};

const std::array<std::string, 6> kFaces = {"Bottom", "Top", "Front", "Back", "Left", "Right"};
const std::array<std::string, 4> kSides = {"Pad.Front", "Pad.Right", "Pad.Back", "Pad.Left"};

bool Opposite(std::size_t iFirst, std::size_t iSecond) {
  return iFirst / 2 == iSecond / 2;
}

std::string Pair(const std::string& iFirst, const std::string& iSecond) {
  return iFirst + "|" + iSecond;
}

// The block: six faces created from the operation alone, each with its own text; edges and vertices
// created from the faces that meet there; the volume left to the completion phase.
void Block(Operation& oBlock) {
  for (const std::string& face : kFaces) oBlock.Create(face, 2, {}, ("Block.1/" + face).c_str());
  for (std::size_t i = 0; i < kFaces.size(); ++i) {
    for (std::size_t j = i + 1; j < kFaces.size(); ++j) {
      if (!Opposite(i, j))
        oBlock.Create(Pair(kFaces[i], kFaces[j]), 1, {oBlock[kFaces[i]], oBlock[kFaces[j]]});
    }
  }
  for (std::size_t t = 0; t < 2; ++t) {
    for (std::size_t f = 2; f < 4; ++f) {
      for (std::size_t s = 4; s < 6; ++s) {
        oBlock.Create(Pair(Pair(kFaces[t], kFaces[f]), kFaces[s]), 0,
                      {oBlock[kFaces[t]], oBlock[kFaces[f]], oBlock[kFaces[s]]});
      }
    }
  }
  oBlock.Leave("Volume", 3);
}

// The pad on the block's top face: the block's cells carried over (the top face modified), four side
// faces and a cap created from the top face, their edges and vertices from the faces that meet there,
// and the volume merged from the block's volume and the cap.
void Pad(const Operation& iBlock, Operation& oPad) {
  for (const auto& [label, input] : iBlock.Cells()) {
    if (label == "Volume") continue;
    oPad.Carry(label == "Top" ? kTEVNUVItemModify : kTEVNUVItemKeep, input, label, input->GetDimension());
  }
  for (std::size_t k = 0; k < kSides.size(); ++k) {
    oPad.Create(kSides[k], 2, {iBlock["Top"]}, ("Pad.1/Side." + std::to_string(k + 1)).c_str());
  }
  oPad.Create("Pad.Cap", 2, {iBlock["Top"]}, "Pad.1/Cap");
  oPad.Noise(iBlock["Top"], oPad["Top"]);
  for (std::size_t k = 0; k < kSides.size(); ++k) {
    const std::string& side = kSides[k];
    const std::string& next = kSides[(k + 1) % kSides.size()];
    oPad.Create(Pair("Top", side), 1, {oPad["Top"], oPad[side]});
    oPad.Create(Pair(side, next), 1, {oPad[side], oPad[next]});
    oPad.Create(Pair("Pad.Cap", side), 1, {oPad["Pad.Cap"], oPad[side]});
    oPad.Create(Pair(Pair("Top", side), next), 0, {oPad["Top"], oPad[side], oPad[next]});
    oPad.Create(Pair(Pair("Pad.Cap", side), next), 0, {oPad["Pad.Cap"], oPad[side], oPad[next]});
  }
  oPad.Merge("Volume", 3, {iBlock["Volume"], oPad["Pad.Cap"]});
}

// The fillet of the pad's four top edges: each edge becomes a fillet face, the cap and the sides are
// modified, new edges run along the fillets, the corners get new vertices (the cap's corners are left
// to the completion phase) and everything else is carried over.
void Fillet(const Operation& iPad, Operation& oFillet) {
  auto isSide = [](const std::string& iLabel) {
    for (const std::string& side : kSides) {
      if (iLabel == side) return true;
    }
    return false;
  };
  for (const auto& [label, input] : iPad.Cells()) {
    if (label.rfind("Pad.Cap|", 0) == 0) continue;  // the filleted edges and the cap's vertices
    bool modified = label == "Pad.Cap" || isSide(label) || label == "Volume";
    for (std::size_t k = 0; k < kSides.size(); ++k) {
      modified = modified || label == Pair(kSides[k], kSides[(k + 1) % kSides.size()]);
    }
    oFillet.Carry(modified ? kTEVNUVItemModify : kTEVNUVItemKeep, input, label, input->GetDimension());
  }
  for (const std::string& side : kSides) {
    oFillet.Create("Fillet." + side, 2, {iPad[Pair("Pad.Cap", side)]}, "Fillet.1");
  }
  for (std::size_t k = 0; k < kSides.size(); ++k) {
    const std::string& side = kSides[k];
    const std::string& next = kSides[(k + 1) % kSides.size()];
    const std::string fillet = "Fillet." + side;
    oFillet.Create(Pair(fillet, "Pad.Cap"), 1, {oFillet[fillet], oFillet["Pad.Cap"]});
    oFillet.Create(Pair(fillet, side), 1, {oFillet[fillet], oFillet[side]});
    oFillet.Create("Corner." + Pair(side, next), 0,
                   {oFillet[Pair(side, next)], oFillet[fillet], oFillet["Fillet." + next]});
    oFillet.Leave("Cap." + Pair(side, next), 0);
  }
}

std::string Describe(TEVGNNameManager& iManager, TEVCell* iCell) {
  if (iCell->GetAttributeCount() == 0) return "none";
  TEVGNName* name = nullptr;
  if (FAILED(iManager.GetNameOfCell(TEVCell_var(iCell), name)) || !name) return "unreadable";
  TEVListValTEVUnicodeString content;
  if (FAILED(name->GetContent(content))) return "unreadable";
  std::string text = name->IsSimple() ? "simple " : "composed ";
  for (int i = 1; i <= content.Size(); ++i) {
    if (i > 1) text += ",";
    text += content[i].CastToCharPtr();
  }
  return text;
}

}  // namespace

HRESULT NamingHistory::Run() {
  _steps.clear();
  _cells.clear();
  auto block = std::make_unique<Operation>("5f0c1a7e-3b2d-4c6a-9e81-0d4f2b7a9c31", "Block");
  auto pad = std::make_unique<Operation>("a4e2b9d0-17c3-4f58-b6e1-92c0d3a5f7e4", "Pad");
  auto fillet = std::make_unique<Operation>("0b7d3f21-c8a4-4e96-8d2b-6f1e5a9c0d73", "Fillet");
  Block(*block);
  if (FAILED(block->Name())) return E_FAIL;
  Pad(*block, *pad);
  if (FAILED(pad->Name())) return E_FAIL;
  Fillet(*pad, *fillet);
  if (FAILED(fillet->Name())) return E_FAIL;
  for (const Operation* operation : {block.get(), pad.get(), fillet.get()}) {
    _steps.push_back(operation->Result());
    _cells.push_back(operation->Cells());
  }
  return S_OK;
}

TEVCell* NamingHistory::Find(int iStep, const std::string& iLabel) const {
  if (iStep < 0 || iStep >= static_cast<int>(_cells.size())) return nullptr;
  const auto found = _cells[static_cast<std::size_t>(iStep)].find(iLabel);
  return found == _cells[static_cast<std::size_t>(iStep)].end() ? nullptr : found->second;
}

std::string NamingHistory::Listing() const {
  std::vector<std::string> operations;
  std::vector<std::vector<std::string>> labels;
  std::vector<TEVBody_var> bodies;
  for (const Step& step : _steps) {
    operations.push_back(step.operation);
    labels.push_back(step.labels);
    bodies.push_back(step.body);
  }
  return Listing(operations, labels, bodies);
}

std::string NamingHistory::Listing(const std::vector<std::string>& iOperations,
                                   const std::vector<std::vector<std::string>>& iLabels,
                                   const std::vector<TEVBody_var>& iBodies) {
  TEVGNNameManager* created = nullptr;
  if (FAILED(TEVGNSession().CreateNameManager(created))) return {};
  const TEVGNRefPtr<TEVGNNameManager> manager(created);
  std::ostringstream out;
  for (std::size_t s = 0; s < iBodies.size() && s < iOperations.size() && s < iLabels.size(); ++s) {
    const TEVBody_var& body = iBodies[s];
    for (int i = 1; i <= body->GetCellCount(); ++i) {
      const std::size_t index = static_cast<std::size_t>(i - 1);
      const std::string label = index < iLabels[s].size() ? iLabels[s][index] : "?";
      out << iOperations[s] << " " << label << " " << Describe(*manager, body->GetCell(i)) << "\n";
    }
  }
  return out.str();
}
