#include "TEVGNJournalTranslator.h"

#include <algorithm>
#include <span>
#include <string_view>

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
    : _operationId(&iOperationId), _namedMark(TEVCell::NewMark()) {}

// The manager goes with the translator, which owns it outright.
TEVGNJournalTranslator::~TEVGNJournalTranslator() = default;

HRESULT TEVGNJournalTranslator::ConvertJournalToNaming(const TEVBody_var& iBody,
                                                       TEVNUVJournalList& ioJournal) {
  // The body whose cells the items may name, for the walk only.
  struct BodyOfTheWalk {
    const TEVBody*& body;
    ~BodyOfTheWalk() { body = nullptr; }
  } const walking{_body = iBody.GetPointer()};

  ioJournal.Tass();
  // Each item makes at most one name, and the completion one more: room for them at once, up to a
  // bound past which growing costs little beside the items themselves.
  _manager.ReserveCouples(std::min(ioJournal.GetEntryCount() + 1, 1024));
  for (TEVNUVJournal* entry = ioJournal.Next(nullptr); entry; entry = ioJournal.Next(entry)) {
    TEVNUVJournalItem* item = entry->GetItem();
    if (!item) continue;
    if (FAILED(ConvertItemToNaming(item))) {
      return TEVGNFail(100, "TEVGNJournalTranslator::ConvertJournalToNaming");
    }
  }

  // A missing body is refused by the manager's BatchGet, which reports the expected cells; a body's
  // own list is read in place.
  if (!iBody) {
    TEVListPtrTEVCell none;
    (void)_manager.BatchGet(iBody, none, nullptr);
    return TEVGNFail(200, "TEVGNJournalTranslator::ConvertJournalToNaming");
  }
  // Every unnamed expected cell receives the name of the identifier alone. That name is the same for
  // all of them, so it is made once, at the first cell that needs it, and put on that cell through the
  // manager, which gives it the attribute of its couple for an equal name (made now, or by an item).
  // Each later cell would receive that same attribute from the same couple, so it is passed on to them
  // from the first cell directly: every attribute, count and result is the one that a name object per
  // cell would give. The body holds a reference on each listed object while it lists it, and naming
  // changes no list, so the cells are used without a handle each.
  const TEVListPtrTEVGNName noInputs;
  TEVGNRefPtr<TEVGNName> identifierName;
  TEVCell* firstNamed = nullptr;  // the first cell named here, once it carries its attribute
  for (const TEVBaseUnknown_var& object : iBody->ExpectedView()) {
    TEVCell* cell = TEVCell::CastFromKind(object.GetPointer());
    if (!cell) return TEVGNFail(300, "TEVGNJournalTranslator::ConvertJournalToNaming");
    if (cell->HasMark(_namedMark)) continue;
    if (firstNamed) {
      // Cannot fail: the first cell carries the attribute.
      if (FAILED(_manager.TransferName(*firstNamed, *cell))) {
        return TEVGNFail(600, "TEVGNJournalTranslator::ConvertJournalToNaming");
      }
      continue;
    }
    if (!identifierName) {
      if (FAILED(TEVGNNameFactory::CreateGNNameWithText(*_operationId, noInputs, std::string_view(),
                                                        identifierName.Out()))) {
        return TEVGNFail(400, "TEVGNJournalTranslator::ConvertJournalToNaming");
      }
      if (!identifierName) return TEVGNFail(500, "TEVGNJournalTranslator::ConvertJournalToNaming");
    }
    if (FAILED(_manager.AddNameToCell(*cell, identifierName.Get()))) {
      return TEVGNFail(600, "TEVGNJournalTranslator::ConvertJournalToNaming");
    }
    if (cell->FindAttribute(TEVGNNameAttribute::ModuleAttributeId())) firstNamed = cell;
  }
  return S_OK;
}

HRESULT TEVGNJournalTranslator::ConvertItemToNaming(TEVNUVJournalItem* iItem) {
  // The item's objects are read in place: the journal holds a reference on each of them while it
  // lives, so the cells are used as plain pointers, without a handle (and its counted reference) each.
  // A cell is told from any other object by its kind, as a cell handle tells it.
  const std::span<const TEVGeometry_var> in = iItem->FirstObjs();
  const std::span<const TEVGeometry_var> out = iItem->LastObjs();
  const int type = iItem->GetType();

  // An output cell of another body is refused before the item names anything: naming it would replace
  // the names of an earlier operation's result. Inputs may be cells of any body (the operation's
  // operands); objects that are not cells meet their own failure points below.
  if (type == kTEVNUVItemCreate || type == kTEVNUVItemMerge || type == kTEVNUVItemKeep ||
      type == kTEVNUVItemModify) {
    for (const TEVGeometry_var& object : out) {
      const TEVCell* cell = TEVCell::CastFromKind(object.GetPointer());
      if (cell && !cell->BelongsTo(_body))
        return TEVGNFail(1100, "TEVGNJournalTranslator::ConvertItemToNaming");
    }
  }

  if (type == kTEVNUVItemCreate || type == kTEVNUVItemMerge) {
    // In a function of its own: a transfer, the most frequent item, then pays nothing for what a new
    // name needs.
    return NameItem(*iItem, type, in, out);
  }
  if (type == kTEVNUVItemKeep || type == kTEVNUVItemModify) {
    if (in.size() != 1) return TEVGNFail(700, "TEVGNJournalTranslator::ConvertItemToNaming");
    const TEVCell* source = TEVCell::CastFromKind(in.front().GetPointer());
    if (!source) return TEVGNFail(800, "TEVGNJournalTranslator::ConvertItemToNaming");
    // The input's name is not read here: a missing attribute is found by the transfer itself.
    for (const TEVGeometry_var& object : out) {
      TEVCell* target = TEVCell::CastFromKind(object.GetPointer());
      if (!target) return TEVGNFail(900, "TEVGNJournalTranslator::ConvertItemToNaming");
      if (FAILED(_manager.TransferName(*source, *target))) {
        return TEVGNFail(1000, "TEVGNJournalTranslator::ConvertItemToNaming");
      }
      target->SetMark(_namedMark);
    }
  }
  return S_OK;
}

HRESULT TEVGNJournalTranslator::NameItem(const TEVNUVJournalItem& iItem, int iType,
                                         std::span<const TEVGeometry_var> iIn,
                                         std::span<const TEVGeometry_var> iOut) {
  if (FAILED(ReadNamesOf(iIn))) return TEVGNFail(100, "TEVGNJournalTranslator::ConvertItemToNaming");
  // One name per item, whatever the number of outputs: they all share its attribute.
  TEVGNRefPtr<TEVGNName> name;
  if (iType == kTEVNUVItemMerge) {
    _names.RemoveAll(TEVCollec::KeepAllocatedMemory);
    for (TEVGNName* input : _inputNames) _names.Append(input);
    if (FAILED(TEVGNNameFactory::ComposeGNNames(_names, name.Out())) || !name) {
      return TEVGNFail(200, "TEVGNJournalTranslator::ConvertItemToNaming");
    }
  } else {
    // Only a new name reads the item's text, in place.
    const TEVNUVJournalInfo* info = iItem.GetAssociatedInfo();
    const std::string_view text = info ? info->TextView() : std::string_view();
    if (FAILED(TEVGNNameFactory::CreateGNNameOfNames(*_operationId, _inputNames, text, name.Out())) || !name)
      return TEVGNFail(300, "TEVGNJournalTranslator::ConvertItemToNaming");
  }
  for (const TEVGeometry_var& object : iOut) {
    TEVCell* cell = TEVCell::CastFromKind(object.GetPointer());
    if (!cell) return TEVGNFail(500, "TEVGNJournalTranslator::ConvertItemToNaming");
    if (FAILED(_manager.AddNameToCell(*cell, name.Get()))) {
      return TEVGNFail(600, "TEVGNJournalTranslator::ConvertItemToNaming");
    }
    cell->SetMark(_namedMark);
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
    if (!cell || FAILED(_manager.GetNameOfCell(cell, name)) || !name) {
      return TEVGNFail(200, "TEVGNJournalTranslator::GetNamesOf");
    }
    oNames.Append(name);
  }
  return S_OK;
}

HRESULT TEVGNJournalTranslator::ReadNamesOf(std::span<const TEVGeometry_var> iObjects) {
  // GetNamesOf's work on objects read in place, into the translator's array (its storage kept).
  // A cell's name is read from its attribute in place; a cell without one goes through the manager,
  // which traces why.
  _inputNames = {};
  TEVGNName** names = _inlineInputs;
  if (iObjects.size() > kInlineInputs) {
    _heapInputs.resize(iObjects.size());
    names = _heapInputs.data();
  }
  std::size_t count = 0;
  for (const TEVGeometry_var& object : iObjects) {
    const TEVCell* cell = TEVCell::CastFromKind(object.GetPointer());
    if (!cell) return TEVGNFail(200, "TEVGNJournalTranslator::GetNamesOf");
    const TEVGNNameAttribute* attribute = TEVGNNameAttribute::OfCell(*cell);
    TEVGNName* name = nullptr;
    if (attribute) (void)attribute->GetName(name);
    if (!name && (FAILED(_manager.GetNameOfCell(*cell, name)) || !name)) {
      return TEVGNFail(200, "TEVGNJournalTranslator::GetNamesOf");
    }
    names[count++] = name;
  }
  _inputNames = std::span<TEVGNName* const>(names, count);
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
