// Switches by which tests make the stand-in modeler fail on purpose, and counters that let them see
// what it allocated. They are process-wide and off by default; nothing outside tests sets them.
//
// Every switch has two forms. "Always": on until it is set off (or ResetModelerSwitches). "The Nth
// call from now" (the ...At functions): the N-1 guarded calls after it succeed, the Nth fails, and the
// switch is off again, so a test can fail only the next call (N = 1) or only the second allocation of
// a sequence (N = 2). Setting either form replaces the other; an N below 1 sets the switch off. The
// ...Pending queries tell whether an Nth-call failure is set and has not happened yet, so a test can
// check that its failure was reached.
#pragma once

#include "TEVSysTypes.h"

namespace tev_test {

// The operator new of TEVBaseUnknown (object-modeler objects: bodies, cells, geometry, extensions).
// BaseUnknownAllocationFails tells whether the next allocation gives null, without counting a call.
TEVSYS_API void SetBaseUnknownAllocationFails(bool iFails);
TEVSYS_API void SetBaseUnknownAllocationFailsAt(int iNth);
TEVSYS_API bool BaseUnknownAllocationFails();
TEVSYS_API bool BaseUnknownAllocationFailurePending();

// The operator new of TEVNUVVirtual (attributes), as above.
TEVSYS_API void SetNUVVirtualAllocationFails(bool iFails);
TEVSYS_API void SetNUVVirtualAllocationFailsAt(int iNth);
TEVSYS_API bool NUVVirtualAllocationFails();
TEVSYS_API bool NUVVirtualAllocationFailurePending();

// Objects allocated through the two operators above and not yet freed: a test compares the count
// before and after to catch a leak or a double free.
TEVSYS_API long LiveBaseUnknownObjects();
TEVSYS_API long LiveNUVVirtualObjects();

// Where a model save is made to fail. The temporary file is removed and the target left as it was.
enum class ModelSaveFault {
  kNone,
  kDuringWrite,    // the write stops after half of the bytes
  kBeforeRename,   // the temporary file is complete and flushed, the rename is not done
  kNoUnnamedFile,  // not a failure: the folder offers no unnamed file, the save uses a named temporary
};
TEVSYS_API void SetModelSaveFault(ModelSaveFault iFault);
// Only the Nth save from now meets the fault (kNone sets the switch off).
TEVSYS_API void SetModelSaveFaultAt(ModelSaveFault iFault, int iNth);
TEVSYS_API bool ModelSaveFaultPending();
// The fault of the save in progress: the model file asks once per save, and each ask counts as one
// call of the Nth-call form.
TEVSYS_API ModelSaveFault GetModelSaveFault();

// Puts every switch of the modeler back to its default.
TEVSYS_API void ResetModelerSwitches();

}  // namespace tev_test
