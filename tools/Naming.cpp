/*
 * Wraps the library's session calls: naming a body and checking one each open a session of their
 * own and return its HRESULT unchanged. IdentifierOnlyName chains the rest, building a body of one
 * cell, naming it through NameBody and reading the result back through a NameReader. Trace
 * captures form a stack through gCurrentCapture and each capture's _outer, so they must end in the
 * reverse order of their creation. The stack is a plain global without a lock.
 */
#include "Naming.h"

#include <new>

#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "TEVGNVariables.h"
#include "TEVNUVAttrId.h"
#include "TEVNUVAttribute.h"

namespace tevgn {

namespace {

// The identifier under which the library keeps names on cells, as saved in model files.
constexpr const char* kNameAttribute = "TEVGNNameAttribute";

}  // namespace

namespace {
// The innermost capture alive: the one the platform's sink reports to.
TraceCapture* gCurrentCapture = nullptr;
}  // namespace

TraceCapture::TraceCapture(std::function<void(const TEVSysTrace&)> iEcho)
    : _echo(std::move(iEcho)), _outer(gCurrentCapture) {
  gCurrentCapture = this;
  TEVSysBftierSetSink(&Sink, this);
}

TraceCapture::~TraceCapture() {
  // With no outer capture both sink arguments become null; otherwise the outer capture is
  // registered again as the context that Sink receives.
  gCurrentCapture = _outer;
  TEVSysBftierSetSink(_outer ? &Sink : nullptr, _outer);
}

void TraceCapture::Sink(int iCode, const char* iName, void* iContext) {
  auto* capture = static_cast<TraceCapture*>(iContext);
  capture->_traces.push_back({iCode, iName ? iName : ""});
  // The echo gets a reference into _traces, which the next trace or a Clear() invalidates; an echo
  // that keeps the trace must copy it.
  if (capture->_echo) capture->_echo(capture->_traces.back());
}

bool TracesRequestedByEnvironment() {
  return TEVGNVariables::ActiveTEVGNTraces() != 0;
}

HRESULT NameBody(const TEVBody_var& iBody, TEVNUVJournalList& ioJournal, const TEVUuid& iOperation) {
  TEVUuid uuid = iOperation;
  TEVGNRefPtr<TEVGNOperationId> operation(new TEVGNOperationId(uuid));
  TEVGNSession session;
  return session.CreateNaming(iBody, ioJournal, *operation);
}

HRESULT CheckBody(const TEVBody_var& iBody) {
  TEVGNSession session;
  return session.CheckNaming(iBody);
}

TEVGNRefPtr<TEVGNName> IdentifierOnlyName(const TEVUuid& iOperation) {
  TEVBody_var body = TEVBody::Create();
  if (!body) throw std::bad_alloc();
  TEVCell* cell = body->CreateCell(2);
  if (!cell) throw std::bad_alloc();
  TEVListPtrTEVCell expected(1);
  expected.Append(cell);
  (void)body->SetExpectedCells(expected);  // a cell of this body: cannot be refused
  TEVNUVJournalList journal;
  if (FAILED(NameBody(body, journal, iOperation))) return {};
  const NameReader reader;
  TEVGNName* name = reader.NameOf(cell);
  // The name is only lent by the cell, and the body is local: the shared pointer lets the name
  // outlive both.
  return name ? TEVGNRefPtr<TEVGNName>::Share(name) : TEVGNRefPtr<TEVGNName>();
}

std::string DescribeIdentifierOnlyCells(const std::vector<std::string>& iLabels) {
  std::string text = std::to_string(iLabels.size()) +
                     " expected cells carry only the operation's identifier-only name (no journal item named "
                     "them), so they cannot be told apart:";
  // A journal that forgot most cells of a large body would fill screens: the first ones tell where.
  constexpr std::size_t kShown = 20;
  // With 23 labels the first 20 are listed and the text ends in "and 3 more"; with exactly 20
  // nothing is added.
  for (std::size_t l = 0; l < iLabels.size() && l < kShown; ++l) text += " " + iLabels[l];
  if (iLabels.size() > kShown) text += " and " + std::to_string(iLabels.size() - kShown) + " more";
  return text;
}

NameReader::NameReader() {
  TEVGNSession session;
  if (FAILED(session.CreateNameManager(_manager))) _manager = nullptr;  // every read then finds no name
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find(kNameAttribute);
  // An unknown definition leaves the identifier null: AttributeOf then returns null, and through
  // it NameOf too.
  _attributeId = definition ? definition->GetIdentifier() : nullptr;
}

NameReader::~NameReader() {
  if (_manager) _manager->Release();
}

TEVGNName* NameReader::NameOf(TEVCell* iCell) const {
  // A cell without the attribute is answered here, before the manager is asked.
  if (!_manager || !AttributeOf(iCell)) return nullptr;
  TEVGNName* name = nullptr;
  if (FAILED(_manager->GetNameOfCell(TEVCell_var(iCell), name))) return nullptr;
  return name;
}

const TEVNUVAttribute* NameReader::AttributeOf(const TEVCell* iCell) const {
  // The cell is dereferenced without a test once the identifier is known, so callers must pass a
  // real one.
  return _attributeId ? iCell->FindAttribute(_attributeId) : nullptr;
}

}  // namespace tevgn
