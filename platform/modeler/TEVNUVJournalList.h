// The journal of a modeling operation: an ordered list of entries, each holding an item or nothing.
// An item records, with an integer type of the operation's choosing, which input objects became which
// output objects (cells or other geometry), and may carry a text (TEVNUVJournalInfo).
//
// Journals are written with the builder operations (AppendItem, AppendEntry, AddFirstObj, AddLastObj,
// SetAssociatedInfo) and read after Tass, which brings the journal to its final form: from then on it
// no longer changes (the builder operations refuse). Items hold a reference on each of their objects,
// so a journal may outlive the bodies whose cells it names.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TEVGeometry.h"
#include "TEVListPtrTEVGeometry.h"
#include "TEVString.h"

class TEVNUVJournalList;

// The item types that persistent naming reads; an operation gives every other type a meaning of its own,
// and naming leaves those items alone. Named once here, for the operations that write journals, the
// naming library that reads them and every tool and test between.
enum TEVNUVItemType : int {
  // Each output cell receives one new name, made from the input cells' names and the item's text.
  kTEVNUVItemCreate = 21,
  // The output cells carry on the name of the item's single input cell (an unchanged cell).
  kTEVNUVItemKeep = 23,
  // The same for a modified cell.
  kTEVNUVItemModify = 24,
  // The output cells receive the composition of the input cells' names (several cells become one).
  kTEVNUVItemMerge = 25,
};

// The text that an operation attached to a journal item.
class TEVSYS_API TEVNUVJournalInfo {
 public:
  explicit TEVNUVJournalInfo(const char* iText) : _text(iText ? iText : "") {}
  // Writes the item's text into the string.
  void GetText(TEVString& oText) const { oText = _text.c_str(); }
  // The same text read in place, valid while the info lives.
  std::string_view TextView() const { return _text; }

 private:
  std::string _text;
};

class TEVSYS_API TEVNUVJournalItem {
 public:
  // The item's type, any integer.
  int GetType() const { return _type; }
  // Replace the list's content with the input objects (first objects) / output objects (last objects),
  // in the order they were added.
  void GetFirstObjs(TEVListPtrTEVGeometry& oObjects) const;
  void GetLastObjs(TEVListPtrTEVGeometry& oObjects) const;
  // The same objects read in place, without a copy: valid while the journal lives (a final journal
  // no longer changes).
  std::span<const TEVGeometry_var> FirstObjs() const { return _first; }
  std::span<const TEVGeometry_var> LastObjs() const { return _last; }
  // The item's text, or null when it has none; lent, valid while the journal lives.
  TEVNUVJournalInfo* GetAssociatedInfo() const { return _info.get(); }

  // Builder: add an input or output object (may be null, which stands for a missing object), set the
  // text. Refused (E_FAIL, no change) once the journal is final.
  [[nodiscard]] HRESULT AddFirstObj(TEVGeometry* iObject);
  [[nodiscard]] HRESULT AddLastObj(TEVGeometry* iObject);
  [[nodiscard]] HRESULT SetAssociatedInfo(const char* iText);

 private:
  friend class TEVNUVJournalList;
  TEVNUVJournalItem(const TEVNUVJournalList* iJournal, int iType) : _journal(iJournal), _type(iType) {}

  const TEVNUVJournalList* _journal;
  int _type;
  std::vector<TEVGeometry_var> _first;
  std::vector<TEVGeometry_var> _last;
  std::unique_ptr<TEVNUVJournalInfo> _info;
};

// An entry of the journal.
class TEVSYS_API TEVNUVJournal {
 public:
  // The entry's item, or null for an entry without item; lent, valid while the journal lives.
  TEVNUVJournalItem* GetItem() const { return _item.get(); }

 private:
  friend class TEVNUVJournalList;
  TEVNUVJournal(const TEVNUVJournalList* iJournal, int iIndex) : _journal(iJournal), _index(iIndex) {}

  const TEVNUVJournalList* _journal;
  int _index;  // 0-based position in the journal
  std::unique_ptr<TEVNUVJournalItem> _item;
};

class TEVSYS_API TEVNUVJournalList {
 public:
  TEVNUVJournalList() = default;
  TEVNUVJournalList(const TEVNUVJournalList&) = delete;
  TEVNUVJournalList& operator=(const TEVNUVJournalList&) = delete;
  ~TEVNUVJournalList();

  // Brings the journal to its final form; it can be read before, but not written after. Counted.
  void Tass();
  int IsFinal() const { return _final ? 1 : 0; }
  int GetTassCount() const { return _tassCount; }

  // The entry after iEntry; the first entry for null; null after the last entry or for an entry of
  // another journal.
  TEVNUVJournal* Next(const TEVNUVJournal* iEntry) const {
    std::size_t next = 0;
    if (iEntry) {
      if (iEntry->_journal != this) return nullptr;
      next = static_cast<std::size_t>(iEntry->_index) + 1;
    }
    return next < _entries.size() ? _entries[next].get() : nullptr;
  }
  int GetEntryCount() const { return static_cast<int>(_entries.size()); }

  // Builder: a new last entry holding a new item of the type, or a new last entry without item.
  // Null once the journal is final.
  TEVNUVJournalItem* AppendItem(int iType);
  TEVNUVJournal* AppendEntry();

 private:
  friend class TEVNUVJournalItem;
  std::vector<std::unique_ptr<TEVNUVJournal>> _entries;
  bool _final = false;
  int _tassCount = 0;
};
