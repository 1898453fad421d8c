// The failure point of the library: trace the code under the function's qualified name and fail.
#pragma once

#include "TEVSysBftier.h"
#include "TEVSysTypes.h"

[[nodiscard]] inline HRESULT TEVGNFail(int iCode, const char* iName) {
  TEVSysBftier(iCode, iName, 0);
  return E_FAIL;
}
