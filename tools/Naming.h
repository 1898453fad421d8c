// What the tool asks of the library, through its exported interface only: naming a result body from
// its journal, checking a body's naming, reading the names of cells, and the failure traces that the
// library reports on the way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TEVBody.h"
#include "TEVGNRefPtr.h"
#include "TEVNUVJournalList.h"
#include "TEVSysBftier.h"
#include "TEVUuid.h"

class TEVGNName;
class TEVGNNameManager;
class TEVNUVAttribute;
class TEVNUVAttrId;

namespace tevgn {

// Collects the failure traces reported while it lives (the platform's sink), and echoes each one to
// the echo function as it happens when one is given. Captures nest: the innermost one receives the
// traces, and its destruction gives them back to the one around it (or to the platform's own record).
class TraceCapture {
 public:
  explicit TraceCapture(std::function<void(const TEVSysTrace&)> iEcho = {});
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  const std::vector<TEVSysTrace>& Traces() const { return _traces; }
  void Clear() { _traces.clear(); }

 private:
  static void Sink(int iCode, const char* iName, void* iContext);
  std::function<void(const TEVSysTrace&)> _echo;
  TraceCapture* _outer;
  std::vector<TEVSysTrace> _traces;
};

// Whether the environment asked for the library's traces ("ACTIVATE_GN_TRACES", read once).
bool TracesRequestedByEnvironment();

// Names the body's cells from the journal for the operation of the UUID; the journal is brought to its
// final form.
HRESULT NameBody(const TEVBody_var& iBody, TEVNUVJournalList& ioJournal, const TEVUuid& iOperation);
// S_OK when every cell of the body that must carry a name carries one.
HRESULT CheckBody(const TEVBody_var& iBody);

// The name that the library gives, for the operation of the UUID, to every expected cell that no
// journal item named: the library names a body of one expected cell from an empty journal, and the
// name is read back. Cells that carry it cannot be told apart from one another. Null on a failure.
TEVGNRefPtr<TEVGNName> IdentifierOnlyName(const TEVUuid& iOperation);
// What `run` and `check` say of such cells, given their labels: "N expected cells carry only ...: A B"
// (the first 20 labels, then how many more).
std::string DescribeIdentifierOnlyCells(const std::vector<std::string>& iLabels);

// Reads the names of cells through one name manager of the library.
class NameReader {
 public:
  NameReader();
  ~NameReader();
  NameReader(const NameReader&) = delete;
  NameReader& operator=(const NameReader&) = delete;

  // The cell's name, lent (valid while the cell carries its name attribute), or null when it has none.
  TEVGNName* NameOf(TEVCell* iCell) const;
  // The name attribute the cell carries, or null: cells with the same attribute share one name object.
  const TEVNUVAttribute* AttributeOf(const TEVCell* iCell) const;

 private:
  TEVGNNameManager* _manager = nullptr;
  const TEVNUVAttrId* _attributeId = nullptr;
};

}  // namespace tevgn
