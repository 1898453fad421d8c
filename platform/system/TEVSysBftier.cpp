#include "TEVSysBftier.h"

#include <mutex>

namespace {

struct TraceState {
  std::mutex mutex;
  std::vector<TEVSysTrace> record;
  TEVSysBftierSink sink = nullptr;
  void* context = nullptr;
};

// Allocated once and never freed: static objects of other libraries trace from their destructors,
// after every static object of this one may be gone.
TraceState& State() {
  static TraceState* const state = new TraceState();
  return *state;
}

}  // namespace

int TEVSysBftier(int iCode, const char* iName, int /*iReserved*/) {
  TraceState& state = State();
  const char* name = iName ? iName : "";
  TEVSysBftierSink sink = nullptr;
  void* context = nullptr;
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    sink = state.sink;
    context = state.context;
    if (!sink) state.record.push_back(TEVSysTrace{iCode, name});
  }
  // Outside the lock: the sink may trace again or replace itself.
  if (sink) sink(iCode, name, context);
  return 0;
}

std::vector<TEVSysTrace> TEVSysBftierRecord() {
  TraceState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  return state.record;
}

void TEVSysBftierClear() {
  TraceState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.record.clear();
}

void TEVSysBftierSetSink(TEVSysBftierSink iSink, void* iContext) {
  TraceState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  state.sink = iSink;
  state.context = iContext;
}
