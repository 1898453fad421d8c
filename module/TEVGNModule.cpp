// The module's own export, a marker by which a loader recognises it, and its start-up.
#include "TEVGNModelExport.h"
#include "attributes/TEVGNStartUp.h"

extern "C" TEVGN_API int HALVARD_PLX2_INTERNAL_TEVGNModel() {
  return 1;
}

namespace {

// Run by the object's dynamic initialisation when the module is loaded; the registrations it makes
// last until the module is unloaded.
struct StartUp {
  StartUp() { TEVGNStartUp::Run(); }
};

const StartUp gStartUp;

}  // namespace
