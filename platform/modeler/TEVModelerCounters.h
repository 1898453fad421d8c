// Live-object counters of the modeler's two allocators (internal to the modeler library).
#pragma once

#include <atomic>

namespace tev_detail {
std::atomic<long>& BaseUnknownLive();
std::atomic<long>& NUVVirtualLive();
}  // namespace tev_detail
