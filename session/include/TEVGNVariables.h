// What the environment asked of the library when it was first consulted.
#pragma once

#include <cstdint>

#include "TEVGNModelExport.h"

class TEVGN_API TEVGNVariables {
 public:
  TEVGNVariables() = default;
  TEVGNVariables(const TEVGNVariables&) = default;
  TEVGNVariables(TEVGNVariables&&) = default;
  // Both do nothing but return the object.
  TEVGNVariables& operator=(const TEVGNVariables& iOther);
  TEVGNVariables& operator=(TEVGNVariables&& iOther);

  // 1 when the environment variable ACTIVATE_GN_TRACES was set at the first call in this process, else
  // 0. The environment is read once, whichever thread calls first; later changes to it are not seen.
  static std::uint8_t ActiveTEVGNTraces();
};
