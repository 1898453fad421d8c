// The failure trace. Every failure point of the library reports (code, qualified function name) here.
// By default each trace is appended to a process-wide ordered record that tests read and clear; a host
// installs its own sink instead (the record then stays untouched). Nothing is written to a file or to
// the console.
//
// The trace works from any thread and for the whole life of the process, static destruction
// included. The sink is called outside the trace's lock, so it may trace again or replace the sink;
// a trace that began before a replacement may still reach the old sink after SetSink returns.
#pragma once

#include <string>
#include <vector>

#include "TEVSysTypes.h"

struct TEVSYS_API TEVSysTrace {
  int code;
  std::string name;
  bool operator==(const TEVSysTrace& iOther) const { return code == iOther.code && name == iOther.name; }
};

// The failure trace itself. The third argument is reserved (callers pass 0). Returns 0.
TEVSYS_API int TEVSysBftier(int iCode, const char* iName, int iReserved);

// The record of traces, oldest first, and its reset.
TEVSYS_API std::vector<TEVSysTrace> TEVSysBftierRecord();
TEVSYS_API void TEVSysBftierClear();

// A host's sink receives every trace in place of the record; null restores the record.
using TEVSysBftierSink = void (*)(int iCode, const char* iName, void* iContext);
TEVSYS_API void TEVSysBftierSetSink(TEVSysBftierSink iSink, void* iContext);
