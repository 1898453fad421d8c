// The failure traces of the library in words: every trace point that the library's sources hold (its
// qualified function name and code) with what it means. The tool prints these meanings beside the
// traces it reports, `tevgn traces` prints the whole table, and docs/traces.md holds the same table; a
// test holds all three against the library's sources.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "TEVSysBftier.h"

namespace tevgn {

struct TracePoint {
  const char* name;  // the trace name, "Class::Function"
  int code;
  const char* meaning;
};

// Every trace point, grouped by function in the order of the layers (names, attributes, session).
std::span<const TracePoint> TracePoints();

// What the trace means, or null for a trace point the table does not know.
const char* MeaningOfTrace(int iCode, std::string_view iName);

// "CODE NAME: meaning" (or "CODE NAME" for an unknown trace), as the tool prints a trace.
std::string DescribeTrace(const TEVSysTrace& iTrace);

}  // namespace tevgn
