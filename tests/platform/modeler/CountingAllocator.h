// A global allocator for the memory tests: every operator new and delete of the process goes through
// it, so that a test can read how many heap bytes were live at the peak of a call, and can put a
// ceiling on them (an allocation beyond it fails as out-of-memory does) so that a runaway load fails
// the test instead of exhausting the machine.
#pragma once

#include <cstddef>

namespace tev_test_memory {

// Heap bytes allocated through operator new and not yet freed (usable sizes, as malloc reports them).
std::size_t Live();
// The highest Live() since the last ResetPeak().
std::size_t Peak();
void ResetPeak();
// Live bytes beyond which an allocation fails; 0 for no ceiling.
void SetCeiling(std::size_t iBytes);

}  // namespace tev_test_memory
