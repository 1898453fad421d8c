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

  // Makes the Nth allocation through the global allocation functions from now on throw
  // std::bad_alloc (1: the next one) and turns the switch off again; 0 turns it off at once. Works
  // only where CanFailAllocations() is true: the sanitizers' allocators cannot be told to fail.
  static void FailAllocationAt(long iNth);
  static bool CanFailAllocations();
  // Whether the switch is still armed (the Nth allocation has not come yet).
  static bool FailureArmed();

 private:
  std::size_t _start;
};
