// Counts what the process holds on the heap, so that a test can check that a sequence of library calls
// gives back everything it took, on early returns too, and how many bytes a call held at its peak. A
// plain build counts live blocks and bytes through the one replacement of the global allocation
// functions of the tests; under AddressSanitizer or ThreadSanitizer the sanitizer's own figure of
// allocated bytes is read instead (a replacement would hide its checks), and peaks are not measured.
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

  // Where MeasuresBytes() holds (the plain build, the test's own allocation functions in use): heap
  // bytes allocated through operator new and not yet freed (usable sizes, as malloc reports them), the
  // highest of them since the last ResetPeak(), and a ceiling of live bytes beyond which an allocation
  // fails as out-of-memory does (0: none), so that a runaway call fails instead of exhausting the
  // machine. Elsewhere they read 0 and the ceiling is not kept.
  static bool MeasuresBytes();
  static std::size_t LiveBytes();
  static std::size_t PeakBytes();
  static void ResetPeak();
  static void SetCeiling(std::size_t iBytes);

 private:
  std::size_t _start;
};
