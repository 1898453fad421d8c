// What the benchmarks share: realistic name strings (32 hexadecimal characters), and the start-up that
// a program linking the subsystems instead of loading the module runs itself.
#pragma once

#include <cstdio>
#include <string>

#include "TEVListValTEVUnicodeString.h"
#include "attributes/TEVGNNameAttribute.h"

inline TEVListValTEVUnicodeString HexStrings(int iCount, int iSeed) {
  TEVListValTEVUnicodeString list;
  for (int i = 0; i < iCount; ++i) {
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", iSeed, i, iSeed * 31 + i, 0x5eed);
    list.Append(TEVUnicodeString(text));
  }
  return list;
}

// Builds and registers the attribute identifier that cells keep names under, as the module's start-up
// does, once for the whole program.
inline void StartUpInProcess() {
  static const bool done = [] {
    TEVGNNameAttribute::BuildAttributeId();
    TEVGNNameAttribute::RegisterAttributeId();
    return true;
  }();
  (void)done;
}
