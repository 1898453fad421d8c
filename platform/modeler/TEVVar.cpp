/*
 * Throws the null-handle error for the handle templates, using empty text for a null name.
 */
#include "TEVVar.h"

namespace tev_detail {
void ThrowNullVar(const char* iHandleClass) {
  throw TEVNullVarError(iHandleClass ? iHandleClass : "");
}
}  // namespace tev_detail
