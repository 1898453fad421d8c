/*
 * Looks up an environment variable, answering null for a null name.
 */
#include "TEVGetEnv.h"

#include <cstdlib>

const char* TEVGetEnv(const char* iName) {
  return iName ? std::getenv(iName) : nullptr;
}
