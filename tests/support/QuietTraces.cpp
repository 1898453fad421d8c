/*
 * Passes the object's own address to the trace sink, so it must stay in place while it lives;
 * destruction sets a null sink, not an earlier one.
 */
#include "QuietTraces.h"

QuietTraces::QuietTraces() {
  TEVSysBftierSetSink(Sink, this);
}

QuietTraces::~QuietTraces() {
  TEVSysBftierSetSink(nullptr, nullptr);
}

void QuietTraces::Sink(int iCode, const char* iName, void* iSelf) {
  auto* self = static_cast<QuietTraces*>(iSelf);
  if (self->_count < kKept) self->_entries[self->_count] = Entry{iCode, iName};
  // Counts beyond kKept too, so readers must bound their loops by both.
  ++self->_count;
}

std::vector<TEVSysTrace> QuietTraces::All() const {
  std::vector<TEVSysTrace> all;
  for (std::size_t i = 0; i < _count && i < kKept; ++i)
    all.push_back(TEVSysTrace{_entries[i].code, _entries[i].name});
  return all;
}

std::vector<int> QuietTraces::Codes() const {
  std::vector<int> codes;
  for (std::size_t i = 0; i < _count && i < kKept; ++i) codes.push_back(_entries[i].code);
  return codes;
}
