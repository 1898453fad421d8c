// A process that traces while its static objects are destroyed, as a static object whose destructor
// fails does: the exit handler is registered before the trace's state first exists, so it runs after
// that state would have been destroyed. The trace must still work: exit status 0 when the record
// holds both traces, 1 otherwise.
#include <cstdio>
#include <cstdlib>

#include "TEVSysBftier.h"

namespace {

void TraceAtExit() {
  TEVSysBftier(200, "AtExit::Destroy", 0);
  const std::vector<TEVSysTrace> record = TEVSysBftierRecord();
  const bool whole = record.size() == 2 && record[0] == TEVSysTrace{100, "Main::Run"} &&
                     record[1] == TEVSysTrace{200, "AtExit::Destroy"};
  if (!whole) {
    std::fprintf(stderr, "the trace record was lost during static destruction (%zu entries)\n",
                 record.size());
    std::_Exit(1);
  }
}

}  // namespace

int main() {
  std::atexit(TraceAtExit);
  TEVSysBftier(100, "Main::Run", 0);
  return 0;
}
