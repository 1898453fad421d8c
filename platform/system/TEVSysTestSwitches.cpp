/*
 * Keeps the two process-wide test switches in relaxed atomics: threads may set and read them
 * without a data race, but they order no other memory.
 */
#include "TEVSysTestSwitches.h"

#include <atomic>

namespace tev_test {
namespace {
std::atomic<bool> gInsertFails{false};
std::atomic<DigestFault> gDigestFault{DigestFault::kNone};
}  // namespace

void SetHashTableInsertFails(bool iFails) {
  gInsertFails.store(iFails, std::memory_order_relaxed);
}
bool HashTableInsertFails() {
  return gInsertFails.load(std::memory_order_relaxed);
}

void SetDigestFault(DigestFault iFault) {
  gDigestFault.store(iFault, std::memory_order_relaxed);
}
DigestFault GetDigestFault() {
  return gDigestFault.load(std::memory_order_relaxed);
}

}  // namespace tev_test
