// What the session suites share: a body with cells and a journal being written, names put on cells as
// an earlier operation would have put them, and what a cell carries afterwards.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "NameHelpers.h"
#include "QuietTraces.h"
#include "TEVBody.h"
#include "TEVNUVJournalList.h"
#include "TraceFixture.h"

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
