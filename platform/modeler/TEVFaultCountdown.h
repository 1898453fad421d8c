// The state of one test failure switch of the modeler (internal to the modeler library): off, on for
// every call ("always"), or on for exactly one call, the Nth from when it was set. Each guarded call
// asks Fire() once; the countdown is atomic, so calls from several threads each count once.
#pragma once

#include <atomic>

namespace tev_detail {

class FaultCountdown {
 public:
  constexpr FaultCountdown() = default;
  FaultCountdown(const FaultCountdown&) = delete;
  FaultCountdown& operator=(const FaultCountdown&) = delete;

  void SetAlways(bool iOn) { _state.store(iOn ? kAlways : kOff, std::memory_order_relaxed); }
  // Only the Nth call from now fails (1: the next one); the switch is off again once it fired. An N
  // below 1 turns the switch off.
  void SetAt(int iNth) { _state.store(iNth > 0 ? iNth : kOff, std::memory_order_relaxed); }

  // Counts one guarded call; true when this call is to fail.
  bool Fire() {
    int state = _state.load(std::memory_order_relaxed);
    while (state > 0) {
      if (_state.compare_exchange_weak(state, state - 1, std::memory_order_relaxed)) return state == 1;
    }
    return state == kAlways;
  }
  // Whether the next call would fail, without counting it.
  bool NextFails() const {
    const int state = _state.load(std::memory_order_relaxed);
    return state == kAlways || state == 1;
  }
  // Whether an Nth-call failure is set and has not happened yet.
  bool Pending() const { return _state.load(std::memory_order_relaxed) > 0; }

 private:
  static constexpr int kOff = 0;
  static constexpr int kAlways = -1;
  std::atomic<int> _state{kOff};  // kOff, kAlways, or the calls left until the failing one
};

}  // namespace tev_detail
