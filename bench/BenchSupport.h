// What the benchmarks share: realistic name strings (32 hexadecimal characters). A benchmark that names
// cells links the subsystems instead of loading the module, so it runs the module's start-up itself
// (TEVGNStartUp::Run, included here).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TEVListValTEVUnicodeString.h"
#include "TEVSysTypes.h"
#include "attributes/TEVGNStartUp.h"

// A benchmark times only calls that work: a failed call in its set-up or baseline ends the program with
// what failed, rather than measuring a path that does nothing.
inline void BenchRequire(HRESULT iResult, const char* iWhat) {
  if (SUCCEEDED(iResult)) return;
  std::fprintf(stderr, "benchmark: %s failed\n", iWhat);
  std::exit(1);
}

inline TEVListValTEVUnicodeString HexStrings(int iCount, int iSeed) {
  TEVListValTEVUnicodeString list;
  for (int i = 0; i < iCount; ++i) {
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", iSeed, i, iSeed * 31 + i, 0x5eed);
    list.Append(TEVUnicodeString(text));
  }
  return list;
}
