// Two modeling operations named through the session of the installed TEVGNModel package: each builds its
// result body with the modeler's cells and writes its journal, the library names the cells, then the
// model is saved, loaded back and checked.
#include <initializer_list>
#include <iomanip>
#include <iostream>
#include <string>

#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "TEVListPtrTEVCell.h"
#include "TEVModel.h"
#include "TEVModelFile.h"
#include "TEVNUVJournalList.h"
#include "TEVUuid.h"

namespace {

// One journal item: which input cells became which output cells, with an optional text.
bool Record(TEVNUVJournalList& ioJournal, int iType, std::initializer_list<TEVCell*> iInputs,
            std::initializer_list<TEVCell*> iOutputs, const char* iText = nullptr) {
  TEVNUVJournalItem* item = ioJournal.AppendItem(iType);
  if (!item) return false;
  for (TEVCell* input : iInputs)
    if (FAILED(item->AddFirstObj(input))) return false;
  for (TEVCell* output : iOutputs)
    if (FAILED(item->AddLastObj(output))) return false;
  return !iText || SUCCEEDED(item->SetAssociatedInfo(iText));
}

// Names the cells of an operation's result from its journal; every cell of the body must carry a name.
bool Name(const TEVBody_var& iBody, TEVNUVJournalList& ioJournal, const char* iUuid) {
  TEVListPtrTEVCell cells;
  iBody->GetCells(cells);
  TEVUuid uuid;
  if (FAILED(iBody->SetExpectedCells(cells)) || !TEVUuid::Parse(iUuid, uuid)) return false;
  TEVGNRefPtr<TEVGNOperationId> operation(new TEVGNOperationId(uuid));
  TEVGNSession session;
  return SUCCEEDED(session.CreateNaming(iBody, ioJournal, *operation)) &&
         SUCCEEDED(session.CheckNaming(iBody));
}

int Fail(const char* iWhat) {
  std::cerr << "session-consumer: " << iWhat << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "session-consumer.model";

  // A block's corner: three faces named by their roles, and the edges where two of them meet named from
  // those two faces.
  TEVBody_var block = TEVBody::Create();
  if (!block) return Fail("out of memory");
  TEVCell* top = block->CreateCell(2);
  TEVCell* front = block->CreateCell(2);
  TEVCell* side = block->CreateCell(2);
  TEVCell* topFront = block->CreateCell(1);
  TEVCell* topSide = block->CreateCell(1);
  TEVNUVJournalList blockJournal;
  if (!top || !front || !side || !topFront || !topSide ||
      !Record(blockJournal, kTEVNUVItemCreate, {}, {top}, "top") ||
      !Record(blockJournal, kTEVNUVItemCreate, {}, {front}, "front") ||
      !Record(blockJournal, kTEVNUVItemCreate, {}, {side}, "side") ||
      !Record(blockJournal, kTEVNUVItemCreate, {top, front}, {topFront}) ||
      !Record(blockJournal, kTEVNUVItemCreate, {top, side}, {topSide}) ||
      !Name(block, blockJournal, "3f5b1c2e-8d4a-4c1e-9a7b-1e2d3c4b5a60"))
    return Fail("the block could not be built or named");

  // A pad on the top face, flush with the front: the top face is modified, the side face kept; the pad's
  // cap and front side are new, and its front side merges with the block's front face.
  TEVBody_var pad = TEVBody::Create();
  if (!pad) return Fail("out of memory");
  TEVCell* padTop = pad->CreateCell(2);
  TEVCell* padSide = pad->CreateCell(2);
  TEVCell* cap = pad->CreateCell(2);
  TEVCell* padFront = pad->CreateCell(2);
  TEVCell* capFront = pad->CreateCell(1);
  TEVNUVJournalList padJournal;
  if (!padTop || !padSide || !cap || !padFront || !capFront ||
      !Record(padJournal, kTEVNUVItemModify, {top}, {padTop}) ||
      !Record(padJournal, kTEVNUVItemKeep, {side}, {padSide}) ||
      !Record(padJournal, kTEVNUVItemCreate, {top}, {cap}, "pad-cap") ||
      !Record(padJournal, kTEVNUVItemCreate, {top}, {padFront}, "pad-front") ||
      !Record(padJournal, kTEVNUVItemMerge, {front, padFront}, {padFront}) ||
      !Record(padJournal, kTEVNUVItemCreate, {cap, padFront}, {capFront}) ||
      !Name(pad, padJournal, "7c2e9d41-5b3a-4f6e-8c1d-2a3b4c5d6e7f"))
    return Fail("the pad could not be built or named");

  // The names, read through a name manager (lent: valid while the cells carry them).
  TEVGNRefPtr<TEVGNNameManager> manager;
  if (FAILED(TEVGNSession().CreateNameManager(manager.Out()))) return Fail("no name manager");
  const char* padLabels[] = {"top", "side", "cap", "front", "cap-front"};
  std::cout << "Pad, named through the session:\n";
  for (int i = 1; i <= pad->GetCellCount(); ++i) {
    TEVGNName* name = nullptr;
    if (FAILED(manager->GetNameOfCell(TEVCell_var(pad->GetCell(i)), name))) return Fail("a cell has no name");
    std::cout << "  " << std::left << std::setw(10) << padLabels[i - 1];
    if (FAILED(name->Dump(std::cout))) return Fail("a name could not be printed");
  }

  // The pad's side face is the block's, unchanged: it carries on the same name.
  TEVGNName* blockSideName = nullptr;
  TEVGNName* padSideName = nullptr;
  bool kept = false;
  if (FAILED(manager->GetNameOfCell(TEVCell_var(side), blockSideName)) ||
      FAILED(manager->GetNameOfCell(TEVCell_var(padSide), padSideName)) ||
      FAILED(padSideName->IsEqual(blockSideName, kept)) || !kept)
    return Fail("the pad's side lost the name of the block's side");
  std::cout << "the pad's side carries the name of the block's side\n";

  // Saved with the model, the names load back with it: every loaded cell carries a name equal to the
  // one it was saved with.
  TEVModel model;
  model.AddBody(block);
  model.AddBody(pad);
  std::string error;
  if (FAILED(TEVModelFile::Save(model, path, error))) return Fail(("save: " + error).c_str());
  TEVModel loaded;
  TEVModelLoadReport report;
  if (FAILED(TEVModelFile::Load(path, loaded, report))) return Fail(("load: " + report.error).c_str());
  if (!report.dropped.empty()) return Fail(("load: " + report.dropped.front().Describe()).c_str());
  if (loaded.GetBodyCount() != model.GetBodyCount()) return Fail("load: bodies missing");
  int equal = 0;
  int cells = 0;
  for (int b = 1; b <= model.GetBodyCount(); ++b) {
    const TEVBody_var& saved = model.GetBody(b);
    const TEVBody_var& back = loaded.GetBody(b);
    if (back->GetCellCount() != saved->GetCellCount()) return Fail("load: cells missing");
    if (FAILED(TEVGNSession().CheckNaming(back)))
      return Fail("a loaded cell that must carry a name has none");
    for (int c = 1; c <= saved->GetCellCount(); ++c, ++cells) {
      TEVGNName* before = nullptr;
      TEVGNName* after = nullptr;
      bool same = false;
      if (SUCCEEDED(manager->GetNameOfCell(TEVCell_var(saved->GetCell(c)), before)) &&
          SUCCEEDED(manager->GetNameOfCell(TEVCell_var(back->GetCell(c)), after)) &&
          SUCCEEDED(before->IsEqual(after, same)) && same)
        ++equal;
    }
  }
  std::cout << "saved and loaded " << path << ": " << loaded.GetBodyCount() << " bodies checked, " << equal
            << " of " << cells << " names equal to those saved\n";
  return equal == cells ? 0 : 1;
}
