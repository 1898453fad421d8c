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

  // Where Counting() holds: the allocation that comes after the next iSucceeding ones fails, once (a
  // plain one raises std::bad_alloc, a nothrow one gives null); StopFailing() calls it off and tells
  // whether it failed. Elsewhere nothing fails.
  static void FailAfter(long iSucceeding);
  static bool StopFailing();

 private:
  std::size_t _start;
};
