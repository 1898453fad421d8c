// The module's own export, a marker by which a loader recognises it, and its start-up.
#include "TEVGNModelExport.h"
#include "attributes/TEVGNNameAttribute.h"
#include "attributes/TEVGNNameAttributeExt.h"

extern "C" TEVGN_API int HALVARD_PLX2_INTERNAL_TEVGNModel() {
  return 1;
}

namespace {

// One start-up step, run by the object's dynamic initialisation when the module is loaded.
struct StartUpStep {
  explicit StartUpStep(void (*iStep)()) { iStep(); }
};

// The three steps, in this order: the objects of one translation unit are initialised in the order of
// their definitions. Registering the identifier needs it built.
const StartUpStep gDictionaryEntry(&TEVGNNameAttributeExt::FillDictionary);
const StartUpStep gAttributeIdentifier(&TEVGNNameAttribute::BuildAttributeId);
const StartUpStep gAttributeRegistration(&TEVGNNameAttribute::RegisterAttributeId);

}  // namespace
