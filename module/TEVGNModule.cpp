// The module's own export: a marker by which a loader recognises it.
#include "TEVGNModelExport.h"

extern "C" TEVGN_API int HALVARD_PLX2_INTERNAL_TEVGNModel() {
  return 1;
}
