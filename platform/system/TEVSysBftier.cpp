#include "TEVSysBftier.h"

#include <mutex>

namespace {

struct TraceState {
  std::mutex mutex;
  std::vector<TEVSysTrace> record;
  TEVSysBftierSink sink = nullptr;
  void* context = nullptr;
};

TraceState& State() {
  static TraceState state;
  return state;
}

}  // namespace

int TEVSysBftier(int iCode, const char* iName, int /*iReserved*/) {
  TraceState& state = State();
  const char* name = iName ? iName : "";
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.sink) {
    state.sink(iCode, name, state.context);
  } else {
    state.record.push_back(TEVSysTrace{iCode, name});
  }
  return 0;
}

std::vector<TEVSysTrace> TEVSysBftierRecord() {
  TraceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.record;
}

void TEVSysBftierClear() {
  TraceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.record.clear();
}

void TEVSysBftierSetSink(TEVSysBftierSink iSink, void* iContext) {
  TraceState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.sink = iSink;
  state.context = iContext;
}
