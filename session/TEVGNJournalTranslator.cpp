#include "TEVGNJournalTranslator.h"

#include <algorithm>

#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrTEVCell.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVListPtrTEVGeometry.h"
#include "TEVNUVJournalList.h"
#include "TEVString.h"
#include "TEVUnicodeString.h"
#include "attributes/TEVGNAttributeManager.h"
#include "attributes/TEVGNNameAttribute.h"
#include "names/TEVGNFail.h"
#include "names/TEVGNNameFactory.h"

HRESULT TEVGNJournalTranslator::CreateTEVGNJournalTranslator(TEVGNOperationId& iOperationId,
                                                             TEVGNJournalTranslator*& oTranslator) {
  oTranslator = nullptr;
  oTranslator = new TEVGNJournalTranslator(iOperationId);
  return S_OK;
}

TEVGNJournalTranslator::TEVGNJournalTranslator(TEVGNOperationId& iOperationId)
    : _operationId(&iOperationId), _namedMark(TEVCell::NewMark()), _manager(new TEVGNAttributeManager()) {}

TEVGNJournalTranslator::~TEVGNJournalTranslator() {
  // Deleted, not released: the translator owns the manager outright.
  delete _manager;
  _manager = nullptr;
}

HRESULT TEVGNJournalTranslator::ConvertJournalToNaming(const TEVBody_var& iBody,
                                                       TEVNUVJournalList& ioJournal) {
  TEVListPtrTEVCell expected;

  // The body whose cells the items may name, for the walk only.
  struct BodyOfTheWalk {
    const TEVBody*& body;
    ~BodyOfTheWalk() { body = nullptr; }
  } const walking{_body = iBody.GetPointer()};

  ioJournal.Tass();
  // Each item makes at most one name, and the completion one more: room for them at once, up to a
  // bound past which growing costs little beside the items themselves.
  _manager->ReserveCouples(std::min(ioJournal.GetEntryCount() + 1, 1024));
  for (TEVNUVJournal* entry = ioJournal.Next(nullptr); entry; entry = ioJournal.Next(entry)) {
    TEVNUVJournalItem* item = entry->GetItem();
    if (!item) continue;
    if (FAILED(ConvertItemToNaming(item))) {
      return TEVGNFail(100, "TEVGNJournalTranslator::ConvertJournalToNaming");
    }
  }

  // Without a list of names, BatchGet only reports the expected cells: the manager's table is not read.
  if (FAILED(_manager->BatchGet(iBody, expected, nullptr))) {
    return TEVGNFail(200, "TEVGNJournalTranslator::ConvertJournalToNaming");
  }
  // Every unnamed expected cell receives the name of the identifier alone. That name is the same for
  // all of them, so it is made once, at the first cell that needs it, and put on that cell through the
  // manager, which gives it the attribute of its couple for an equal name (made now, or by an item).
  // Each later cell would receive that same attribute from the same couple, so it is passed on to them
  // from the first cell directly: every attribute, count and result is the one that a name object per
  // cell would give.
  const TEVListPtrTEVGNName noInputs;
  const TEVUnicodeString noText;
  TEVGNRefPtr<TEVGNName> identifierName;
  TEVCell_var firstNamed;  // the first cell named here, once it carries its attribute
  const TEVListPtrTEVCell& cells = expected;
  const int count = cells.Size();
  for (int i = 1; i <= count; ++i) {
    const TEVCell_var cell(cells.GetObjectAt(i));
    if (!cell) return TEVGNFail(300, "TEVGNJournalTranslator::ConvertJournalToNaming");
    if (cell->HasMark(_namedMark)) continue;
    if (firstNamed) {
      // Cannot fail: both cells are cells and the first carries the attribute.
      if (FAILED(_manager->TransferName(firstNamed, cell))) {
        return TEVGNFail(600, "TEVGNJournalTranslator::ConvertJournalToNaming");
      }
      continue;
    }
    if (!identifierName) {
      if (FAILED(TEVGNNameFactory::CreateGNName(*_operationId, noInputs, noText, identifierName.Out()))) {
        return TEVGNFail(400, "TEVGNJournalTranslator::ConvertJournalToNaming");
      }
      if (!identifierName) return TEVGNFail(500, "TEVGNJournalTranslator::ConvertJournalToNaming");
    }
    if (FAILED(_manager->AddNameToCell(cell, identifierName.Get()))) {
      return TEVGNFail(600, "TEVGNJournalTranslator::ConvertJournalToNaming");
    }
    if (cell->FindAttribute(TEVGNNameAttribute::ModuleAttributeId())) firstNamed = cell;
  }
  return S_OK;
}

HRESULT TEVGNJournalTranslator::ConvertItemToNaming(TEVNUVJournalItem* iItem) {
  // The item's objects go into the translator's two lists, which the journal refills for every item:
  // their storage serves the whole walk. Cell handles are made from the entries' objects themselves
  // (GetObjectAt): a handle tells a cell from any other object on its own.
  const TEVListPtrTEVGeometry& in = _inputs;
  const TEVListPtrTEVGeometry& out = _outputs;
  iItem->GetFirstObjs(_inputs);
  iItem->GetLastObjs(_outputs);
  // The text is read into the translator's strings, which keep their storage from item to item.
  TEVUnicodeString& text = _text;
  text = "";
  if (const TEVNUVJournalInfo* info = iItem->GetAssociatedInfo()) {
    info->GetText(_narrowText);
    text = _narrowText.CastToCharPtr();
  }
  const int type = iItem->GetType();

  // An output cell of another body is refused before the item names anything: naming it would replace
  // the names of an earlier operation's result. Inputs may be cells of any body (the operation's
  // operands); objects that are not cells meet their own failure points below.
  if (type == kTEVNUVItemCreate || type == kTEVNUVItemMerge || type == kTEVNUVItemKeep ||
      type == kTEVNUVItemModify) {
    for (int i = 1; i <= out.Size(); ++i) {
      const TEVCell_var cell(out.GetObjectAt(i));
      if (cell && !cell->BelongsTo(_body))
        return TEVGNFail(1100, "TEVGNJournalTranslator::ConvertItemToNaming");
    }
  }

  if (type == kTEVNUVItemCreate || type == kTEVNUVItemMerge) {
    TEVListPtrTEVGNName& names = _names;
    if (FAILED(GetNamesOf(in, names))) return TEVGNFail(100, "TEVGNJournalTranslator::ConvertItemToNaming");
    // One name per item, whatever the number of outputs: they all share its attribute.
    TEVGNRefPtr<TEVGNName> name;
    if (type == kTEVNUVItemMerge) {
      if (FAILED(TEVGNNameFactory::ComposeGNNames(names, name.Out())) || !name) {
        return TEVGNFail(200, "TEVGNJournalTranslator::ConvertItemToNaming");
      }
    } else if (FAILED(TEVGNNameFactory::CreateGNName(*_operationId, names, text, name.Out())) || !name) {
      return TEVGNFail(300, "TEVGNJournalTranslator::ConvertItemToNaming");
    }
    for (int i = 1; i <= out.Size(); ++i) {
      const TEVCell_var cell(out.GetObjectAt(i));
      if (!cell) return TEVGNFail(500, "TEVGNJournalTranslator::ConvertItemToNaming");
      if (FAILED(_manager->AddNameToCell(cell, name.Get()))) {
        return TEVGNFail(600, "TEVGNJournalTranslator::ConvertItemToNaming");
      }
      cell->SetMark(_namedMark);
    }
  } else if (type == kTEVNUVItemKeep || type == kTEVNUVItemModify) {
    if (in.Size() != 1) return TEVGNFail(700, "TEVGNJournalTranslator::ConvertItemToNaming");
    const TEVCell_var source(in.GetObjectAt(1));
    if (!source) return TEVGNFail(800, "TEVGNJournalTranslator::ConvertItemToNaming");
    // The input's name is not read here: a missing attribute is found by the transfer itself.
    for (int i = 1; i <= out.Size(); ++i) {
      const TEVCell_var target(out.GetObjectAt(i));
      if (!target) return TEVGNFail(900, "TEVGNJournalTranslator::ConvertItemToNaming");
      if (FAILED(_manager->TransferName(source, target))) {
        return TEVGNFail(1000, "TEVGNJournalTranslator::ConvertItemToNaming");
      }
      target->SetMark(_namedMark);
    }
  }
  return S_OK;
}

HRESULT TEVGNJournalTranslator::GetNamesOf(const TEVListPtrTEVGeometry& iObjects,
                                           TEVListPtrTEVGNName& oNames) {
  // Emptied, but its storage kept: the caller may have sized it for the objects.
  oNames.RemoveAll(TEVCollec::KeepAllocatedMemory);
  for (int i = 1; i <= iObjects.Size(); ++i) {
    const TEVCell_var cell(iObjects.GetObjectAt(i));
    TEVGNName* name = nullptr;
    if (!cell || FAILED(_manager->GetNameOfCell(cell, name)) || !name) {
      return TEVGNFail(200, "TEVGNJournalTranslator::GetNamesOf");
    }
    oNames.Append(name);
  }
  return S_OK;
}

HRESULT TEVGNJournalTranslator::CheckNaming(const TEVBody_var& iBody) {
  TEVGNAttributeManager reader;
  TEVListPtrTEVCell cells;
  TEVListPtrTEVGNName names;
  if (FAILED(reader.BatchGet(iBody, cells, &names)))
    return TEVGNFail(100, "TEVGNJournalTranslator::CheckNaming");
  return S_OK;
}
