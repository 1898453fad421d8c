/*
 * Hashes and compares couples by name alone, ignoring the attribute; a failure is traced and gives
 * 0.
 */
#include "TEVGNNameToNameAttribute.h"

#include "TEVGNName.h"
#include "names/TEVGNFail.h"

unsigned int TEVGNNameToNameAttribute::Hash(void* iCouple) {
  if (!iCouple) {
    TEVGNTrace(100, "TEVGNNameToNameAttribute::Hash");
    return 0;
  }
  unsigned int key = 0;
  if (FAILED(static_cast<TEVGNNameToNameAttribute*>(iCouple)->name->ComputeHashKey(key))) {
    TEVGNTrace(300, "TEVGNNameToNameAttribute::Hash");
    // The manager then files the couple in key 0's chain, beside any names that really hash to 0.
    return 0;  // whatever a failing name left in the key
  }
  return key;
}

int TEVGNNameToNameAttribute::Compare(void* iFirst, void* iSecond) {
  if (!iFirst || !iSecond) {
    TEVGNTrace(100, "TEVGNNameToNameAttribute::Compare");
    return 0;
  }
  bool equal = false;
  if (FAILED(static_cast<TEVGNNameToNameAttribute*>(iFirst)->name->IsEqual(
          static_cast<TEVGNNameToNameAttribute*>(iSecond)->name, equal))) {
    TEVGNTrace(200, "TEVGNNameToNameAttribute::Compare");
    // Unequal names give 0 too, so only the trace tells a failure apart.
    return 0;
  }
  return equal ? 1 : 0;
}
