// The failure point of the library: trace the code under the function's qualified name and fail.
#pragma once

#include "TEVSysBftier.h"
#include "TEVSysTypes.h"

inline HRESULT TEVGNFail(int iCode, const char* iName) {
  TEVSysBftier(iCode, iName, 0);
  return E_FAIL;
}

// A failure point whose function goes on (or returns something other than a result code).
inline void TEVGNTrace(int iCode, const char* iName) {
  TEVSysBftier(iCode, iName, 0);
}
