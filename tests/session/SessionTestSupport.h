// What the session suites share: a body with cells and a journal being written, names put on cells as
// an earlier operation would have put them, and what a cell carries afterwards.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TEVBody.h"
#include "TEVGNName.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVNUVJournalList.h"
#include "TraceFixture.h"

using NamePtr = TEVGNRefPtr<TEVGNName>;

// The text of this UUID is "aaisem2ekvthpcezvk54zxpo74".
inline constexpr const char* kUuid = "00112233-4455-6677-8899-aabbccddeeff";
// The name of that identifier alone: md5 of its text.
inline constexpr const char* kIdentifierOnly = "960bad0701656d08ea1fb90734d3e2cd";

TEVGNRefPtr<TEVGNOperationId> MakeOperationId(const char* iUuid = kUuid);

// The current reference count of a counted object, read without changing it.
template <class T>
ULONG RefCount(T* iObject) {
  const ULONG count = iObject->AddRef() - 1;
  iObject->Release();
  return count;
}

// A name from its strings: one string gives a simple name, more a composed one.
NamePtr MakeName(std::initializer_list<const char*> iStrings);
std::vector<std::string> Texts(const TEVGNName& iName);

// While it lives, failure traces go to a fixed array instead of the record, so that a test counting
// heap blocks does not count the record's own. The trace names are the library's literals.
class QuietTraces {
 public:
  QuietTraces();
  ~QuietTraces();
  QuietTraces(const QuietTraces&) = delete;
  QuietTraces& operator=(const QuietTraces&) = delete;
  std::vector<Trace> All() const;
  void Clear() { _count = 0; }

 private:
  static void Sink(int iCode, const char* iName, void* iSelf);
  struct Entry {
    int code;
    const char* name;
  };
  Entry _entries[16] = {};
  int _count = 0;
};

class SessionFixture : public TraceFixture {
 public:
  TEVCell* NewCell(int iDimension = 2);
  // A journal item with its input and output objects, and its text when one is given.
  TEVNUVJournalItem* AddItem(int iType, std::initializer_list<TEVGeometry*> iInputs,
                             std::initializer_list<TEVGeometry*> iOutputs, const char* iText = nullptr);
  // The body's expected cells, in order; any object may stand among them.
  void Expect(std::initializer_list<TEVBaseUnknown*> iObjects);
  // Puts a name of those strings on the cell through a manager of its own, as an earlier operation
  // would have; the name is held by the cell's attribute alone afterwards.
  void GiveName(TEVCell* iCell, std::initializer_list<const char*> iStrings);

  // The name attribute the cell carries (cells here carry no other attribute), or null.
  static TEVNUVAttribute* AttributeOf(TEVCell* iCell);
  // The name the cell carries (lent), or null; reads without tracing.
  static TEVGNName* NameOf(TEVCell* iCell);
  // The strings of the cell's name; empty when it carries none.
  static std::vector<std::string> StringsOf(TEVCell* iCell);

  // A new empty body and journal in place of the fixture's.
  void Restart();

  TEVGNRefPtr<TEVGNOperationId> op = MakeOperationId();
  TEVBody_var body = TEVBody::Create();
  std::unique_ptr<TEVNUVJournalList> journal = std::make_unique<TEVNUVJournalList>();
  TEVGeometry_var geometry = TEVGeometry::Create();  // an object that is not a cell
};
