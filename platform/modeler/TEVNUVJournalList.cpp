/*
 * Keeps a modeling operation's journal, built by appending entries and closed by Tass. The list
 * owns its entries and each entry owns its item. Items point back to the list, so the one flag
 * that Tass sets stops writing at both levels.
 */
#include "TEVNUVJournalList.h"

namespace {
void Fill(const std::vector<TEVGeometry_var>& iObjects, TEVListPtrTEVGeometry& oObjects) {
  oObjects.RemoveAll(TEVCollec::KeepAllocatedMemory);
  for (const TEVGeometry_var& object : iObjects) oObjects.Append(object.GetPointer());
}
}  // namespace

void TEVNUVJournalItem::GetFirstObjs(TEVListPtrTEVGeometry& oObjects) const {
  Fill(_first, oObjects);
}

void TEVNUVJournalItem::GetLastObjs(TEVListPtrTEVGeometry& oObjects) const {
  Fill(_last, oObjects);
}

HRESULT TEVNUVJournalItem::AddFirstObj(TEVGeometry* iObject) {
  if (_journal->IsFinal()) return E_FAIL;
  _first.emplace_back(iObject);
  return S_OK;
}

HRESULT TEVNUVJournalItem::AddLastObj(TEVGeometry* iObject) {
  if (_journal->IsFinal()) return E_FAIL;
  _last.emplace_back(iObject);
  return S_OK;
}

HRESULT TEVNUVJournalItem::SetAssociatedInfo(const char* iText) {
  if (_journal->IsFinal()) return E_FAIL;
  _info = std::make_unique<TEVNUVJournalInfo>(iText);
  return S_OK;
}

TEVNUVJournalList::~TEVNUVJournalList() = default;

void TEVNUVJournalList::Tass() {
  _final = true;
  ++_tassCount;
}

TEVNUVJournalItem* TEVNUVJournalList::AppendItem(int iType) {
  TEVNUVJournal* entry = AppendEntry();
  if (!entry) return nullptr;
  // Plain new, because the item's constructor is private and only this friend class can call it.
  entry->_item.reset(new TEVNUVJournalItem(this, iType));
  return entry->_item.get();
}

TEVNUVJournal* TEVNUVJournalList::AppendEntry() {
  if (_final) return nullptr;
  // The count is read before the push, so the index equals the entry's position: the third entry
  // gets 2, and Next on it looks at 3.
  _entries.push_back(std::unique_ptr<TEVNUVJournal>(new TEVNUVJournal(this, GetEntryCount())));
  return _entries.back().get();
}
