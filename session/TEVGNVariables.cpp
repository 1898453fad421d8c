#include "TEVGNVariables.h"

#include "TEVGetEnv.h"

TEVGNVariables& TEVGNVariables::operator=(const TEVGNVariables&) {
  return *this;
}

TEVGNVariables& TEVGNVariables::operator=(TEVGNVariables&&) {
  return *this;
}

std::uint8_t TEVGNVariables::ActiveTEVGNTraces() {
  // Read once per loaded module; the initialisation of a function-local static is thread-safe.
  static const char* const value = TEVGetEnv("ACTIVATE_GN_TRACES");
  return value ? 1 : 0;
}
