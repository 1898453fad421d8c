// Reading the environment.
#pragma once

#include "TEVSysTypes.h"

// The variable's value, or null when it is unset. A variable set to an empty value counts as set.
TEVSYS_API const char* TEVGetEnv(const char* iName);
