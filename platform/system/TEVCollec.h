// Shared pieces of the system layer's collections.
#pragma once

#include "TEVSysTypes.h"

class TEVSYS_API TEVCollec {
 public:
  // How RemoveAll treats the collection's storage: 0 keeps the capacity, 1 gives it back.
  enum MemoryHandling { KeepAllocatedMemory = 0, ReleaseAllocatedMemory = 1 };

  // A position outside a collection is a programming error: report the collection, the position and
  // the size, then abort, so that a test or a fuzzer stops at the faulty call.
  [[noreturn]] static void AbortOutOfRange(const char* iCollection, long long iPosition, long long iSize);
};
