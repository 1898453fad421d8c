// What the benchmarks share: realistic name strings (32 hexadecimal characters). A benchmark that names
// cells links the subsystems instead of loading the module, so it runs the module's start-up itself
// (TEVGNStartUp::Run, included here).
#pragma once

#include <cstdio>
#include <string>

#include "TEVListValTEVUnicodeString.h"
#include "attributes/TEVGNStartUp.h"

inline TEVListValTEVUnicodeString HexStrings(int iCount, int iSeed) {
  TEVListValTEVUnicodeString list;
  for (int i = 0; i < iCount; ++i) {
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", iSeed, i, iSeed * 31 + i, 0x5eed);
    list.Append(TEVUnicodeString(text));
  }
  return list;
}
