/*
 * Prints the collection's name, the position and the size to stderr, then aborts the process.
 */
#include "TEVCollec.h"

#include <cstdio>
#include <cstdlib>

void TEVCollec::AbortOutOfRange(const char* iCollection, long long iPosition, long long iSize) {
  std::fprintf(stderr, "%s: position %lld is out of range (size %lld)\n", iCollection, iPosition, iSize);
  std::fflush(stderr);
  std::abort();
}
