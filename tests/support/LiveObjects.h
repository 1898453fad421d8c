// Counts what the process holds on the heap, so that a test can check that a sequence of library calls
// gives back everything it took, on early returns too. A plain build counts live blocks through a
// replacement of the global allocation functions; under AddressSanitizer or ThreadSanitizer the
// sanitizer's own figure of allocated bytes is read instead (a replacement would hide its checks).
#pragma once

#include <cstddef>

class LiveObjects {
 public:
  LiveObjects() : _start(Now()) {}
  // What is held now beyond what was held when this counter was made (0 when everything was freed).
  long Delta() const { return static_cast<long>(Now()) - static_cast<long>(_start); }

  static std::size_t Now();
  // False when something else owns the allocation functions (valgrind replaces them in every object of
  // the process): Delta() then stays 0, and the tool's own leak report takes over.
  static bool Counting();

  // Where CanFailAllocations() holds: the allocation that comes after the next iSucceeding ones fails,
  // once (a plain one raises std::bad_alloc, a nothrow one gives null); StopFailing() calls it off and
  // tells whether it failed. Elsewhere nothing fails: the sanitizers' allocators and valgrind's cannot
  // be told to fail.
  static void FailAfter(long iSucceeding);
  static bool StopFailing();
  // The same switch counted from 1: the Nth allocation from now fails (1: the next one); 0 turns it off.
  static void FailAllocationAt(long iNth);
  static bool CanFailAllocations();
  // Whether the switch is still armed (the allocation that is to fail has not come yet).
  static bool FailureArmed();

 private:
  std::size_t _start;
};
