/*
 * Chains three static set-up calls without a guard, so each must itself tolerate repeats.
 */
#include "TEVGNStartUp.h"

#include "TEVGNNameAttribute.h"
#include "TEVGNNameAttributeExt.h"

void TEVGNStartUp::Run() {
  TEVGNNameAttributeExt::FillDictionary();
  TEVGNNameAttribute::BuildAttributeId();
  TEVGNNameAttribute::RegisterAttributeId();
}
