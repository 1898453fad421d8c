#include "TEVModelerTestSwitches.h"

#include <atomic>

#include "TEVModelerCounters.h"

namespace tev_test {
namespace {
std::atomic<bool> gBaseUnknownFails{false};
std::atomic<bool> gVirtualFails{false};
std::atomic<ModelSaveFault> gSaveFault{ModelSaveFault::kNone};
}  // namespace

void SetBaseUnknownAllocationFails(bool iFails) {
  gBaseUnknownFails.store(iFails, std::memory_order_relaxed);
}
bool BaseUnknownAllocationFails() {
  return gBaseUnknownFails.load(std::memory_order_relaxed);
}

void SetNUVVirtualAllocationFails(bool iFails) {
  gVirtualFails.store(iFails, std::memory_order_relaxed);
}
bool NUVVirtualAllocationFails() {
  return gVirtualFails.load(std::memory_order_relaxed);
}

long LiveBaseUnknownObjects() {
  return tev_detail::BaseUnknownLive().load(std::memory_order_relaxed);
}
long LiveNUVVirtualObjects() {
  return tev_detail::NUVVirtualLive().load(std::memory_order_relaxed);
}

void SetModelSaveFault(ModelSaveFault iFault) {
  gSaveFault.store(iFault, std::memory_order_relaxed);
}
ModelSaveFault GetModelSaveFault() {
  return gSaveFault.load(std::memory_order_relaxed);
}

void ResetModelerSwitches() {
  SetBaseUnknownAllocationFails(false);
  SetNUVVirtualAllocationFails(false);
  SetModelSaveFault(ModelSaveFault::kNone);
}

}  // namespace tev_test

namespace tev_detail {
std::atomic<long>& BaseUnknownLive() {
  static std::atomic<long> live{0};
  return live;
}
std::atomic<long>& NUVVirtualLive() {
  static std::atomic<long> live{0};
  return live;
}
}  // namespace tev_detail
