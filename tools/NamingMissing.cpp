// Temporary: the library's session entry points and name manager are not in this tree yet, so this
// build of the tool cannot name or read names. Every naming call fails with a trace saying so.
#include "Naming.h"

#include "TEVGetEnv.h"

namespace tevgn {

TraceCapture::TraceCapture(std::function<void(const TEVSysTrace&)> iEcho) : _echo(std::move(iEcho)) {
  TEVSysBftierSetSink(&Sink, this);
}

TraceCapture::~TraceCapture() {
  TEVSysBftierSetSink(nullptr, nullptr);
}

void TraceCapture::Sink(int iCode, const char* iName, void* iContext) {
  auto* capture = static_cast<TraceCapture*>(iContext);
  capture->_traces.push_back({iCode, iName ? iName : ""});
  if (capture->_echo) capture->_echo(capture->_traces.back());
}

bool TracesRequestedByEnvironment() {
  return TEVGetEnv("ACTIVATE_GN_TRACES") != nullptr;
}

HRESULT NameBody(const TEVBody_var&, TEVNUVJournalList&, const TEVUuid&) {
  TEVSysBftier(100, "tevgn: this build has no naming entry points", 0);
  return E_FAIL;
}

HRESULT CheckBody(const TEVBody_var&) {
  TEVSysBftier(100, "tevgn: this build has no naming entry points", 0);
  return E_FAIL;
}

NameReader::NameReader() = default;
NameReader::~NameReader() = default;

TEVGNName* NameReader::NameOf(TEVCell*) const {
  return nullptr;
}

const TEVNUVAttribute* NameReader::AttributeOf(const TEVCell*) const {
  return nullptr;
}

}  // namespace tevgn
