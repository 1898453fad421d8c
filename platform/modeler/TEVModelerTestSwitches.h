// Switches by which tests make the stand-in modeler fail on purpose, and counters that let them see
// what it allocated. They are process-wide and off by default; nothing outside tests sets them.
#pragma once

#include "TEVSysTypes.h"

namespace tev_test {

// The operator new of TEVBaseUnknown (object-modeler objects: bodies, cells, geometry, extensions)
// gives null while this is on.
TEVSYS_API void SetBaseUnknownAllocationFails(bool iFails);
TEVSYS_API bool BaseUnknownAllocationFails();

// The operator new of TEVNUVVirtual (attributes) gives null while this is on.
TEVSYS_API void SetNUVVirtualAllocationFails(bool iFails);
TEVSYS_API bool NUVVirtualAllocationFails();

// Objects allocated through the two operators above and not yet freed: a test compares the count
// before and after to catch a leak or a double free.
TEVSYS_API long LiveBaseUnknownObjects();
TEVSYS_API long LiveNUVVirtualObjects();

// Where a model save is made to fail. The temporary file is removed and the target left as it was.
enum class ModelSaveFault {
  kNone,
  kDuringWrite,   // the write stops after half of the bytes
  kBeforeRename,  // the temporary file is complete and flushed, the rename is not done
};
TEVSYS_API void SetModelSaveFault(ModelSaveFault iFault);
TEVSYS_API ModelSaveFault GetModelSaveFault();

// Puts every switch of the modeler back to its default.
TEVSYS_API void ResetModelerSwitches();

}  // namespace tev_test
