// While it lives, failure traces go to a fixed array instead of the trace record, so that a test counting
// heap blocks does not count the record's own. The trace names are the library's literals.
#pragma once

#include <cstddef>
#include <vector>

#include "TEVSysBftier.h"

class QuietTraces {
 public:
  QuietTraces();
  ~QuietTraces();
  QuietTraces(const QuietTraces&) = delete;
  QuietTraces& operator=(const QuietTraces&) = delete;

  // How many traces came, kept or not.
  std::size_t Count() const { return _count; }
  // The first kKept of them, in order; their codes alone.
  std::vector<TEVSysTrace> All() const;
  std::vector<int> Codes() const;
  void Clear() { _count = 0; }

  static constexpr std::size_t kKept = 32;

 private:
  static void Sink(int iCode, const char* iName, void* iSelf);
  struct Entry {
    int code;
    const char* name;
  };
  Entry _entries[kKept] = {};
  std::size_t _count = 0;
};
