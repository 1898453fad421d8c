/*
 * Lets tests arm failures in the modeler's two allocators and in model saves, and read how many
 * objects each allocator holds live. The allocation functions forward to the fault countdown
 * inside the matching allocator, while the save fault is kept here as a countdown, which decides
 * when, paired with a kind, which decides what.
 */
#include "TEVModelerTestSwitches.h"

#include <atomic>

#include "TEVCountedAllocator.h"
#include "TEVFaultCountdown.h"

namespace tev_test {
namespace {
constinit tev_detail::FaultCountdown gSaveCountdown;
std::atomic<ModelSaveFault> gSaveFault{ModelSaveFault::kNone};  // what the countdown's failing save meets
}  // namespace

void SetBaseUnknownAllocationFails(bool iFails) {
  tev_detail::BaseUnknownAllocator().Fault().SetAlways(iFails);
}
void SetBaseUnknownAllocationFailsAt(int iNth) {
  tev_detail::BaseUnknownAllocator().Fault().SetAt(iNth);
}
bool BaseUnknownAllocationFails() {
  return tev_detail::BaseUnknownAllocator().Fault().NextFails();
}
bool BaseUnknownAllocationFailurePending() {
  return tev_detail::BaseUnknownAllocator().Fault().Pending();
}

void SetNUVVirtualAllocationFails(bool iFails) {
  tev_detail::NUVVirtualAllocator().Fault().SetAlways(iFails);
}
void SetNUVVirtualAllocationFailsAt(int iNth) {
  tev_detail::NUVVirtualAllocator().Fault().SetAt(iNth);
}
bool NUVVirtualAllocationFails() {
  return tev_detail::NUVVirtualAllocator().Fault().NextFails();
}
bool NUVVirtualAllocationFailurePending() {
  return tev_detail::NUVVirtualAllocator().Fault().Pending();
}

long LiveBaseUnknownObjects() {
  return tev_detail::BaseUnknownAllocator().Live();
}
long LiveNUVVirtualObjects() {
  return tev_detail::NUVVirtualAllocator().Live();
}

// Stores the kind before arming the countdown, because GetModelSaveFault reads the kind once the
// countdown fires.
void SetModelSaveFault(ModelSaveFault iFault) {
  gSaveFault.store(iFault, std::memory_order_relaxed);
  gSaveCountdown.SetAlways(iFault != ModelSaveFault::kNone);
}
void SetModelSaveFaultAt(ModelSaveFault iFault, int iNth) {
  gSaveFault.store(iFault, std::memory_order_relaxed);
  // With kNone the count passed is 0, which arms nothing whatever iNth is.
  gSaveCountdown.SetAt(iFault != ModelSaveFault::kNone ? iNth : 0);
}
bool ModelSaveFaultPending() {
  return gSaveCountdown.Pending();
}
ModelSaveFault GetModelSaveFault() {
  // Asking uses up a call: after SetModelSaveFaultAt(kDuringWrite, 2) the first ask gives kNone,
  // the second kDuringWrite and the third kNone.
  return gSaveCountdown.Fire() ? gSaveFault.load(std::memory_order_relaxed) : ModelSaveFault::kNone;
}

void ResetModelerSwitches() {
  SetBaseUnknownAllocationFails(false);
  SetNUVVirtualAllocationFails(false);
  SetModelSaveFault(ModelSaveFault::kNone);
}

}  // namespace tev_test
