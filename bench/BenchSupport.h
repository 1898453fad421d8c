// Inputs shared by the benchmarks: realistic name strings (32 hexadecimal characters).
#pragma once

#include <cstdio>
#include <string>

#include "TEVListValTEVUnicodeString.h"

inline TEVListValTEVUnicodeString HexStrings(int iCount, int iSeed) {
  TEVListValTEVUnicodeString list;
  for (int i = 0; i < iCount; ++i) {
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", iSeed, i, iSeed * 31 + i, 0x5eed);
    list.Append(TEVUnicodeString(text));
  }
  return list;
}
