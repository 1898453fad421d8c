// The failure point of the library: trace the code under the function's qualified name and fail.
#pragma once

#include "TEVSysBftier.h"
#include "TEVSysTypes.h"

// For a function that returns nothing: the trace is its only report.
inline void TEVGNTrace(int iCode, const char* iName) {
  TEVSysBftier(iCode, iName, 0);
}

[[nodiscard]] inline HRESULT TEVGNFail(int iCode, const char* iName) {
  TEVGNTrace(iCode, iName);
  return E_FAIL;
}
