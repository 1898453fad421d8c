// For test programs that link the subsystems rather than load the module: the module's start-up, run in
// the module's order once before the first test. A program that loads the module must not link this.
#include <gtest/gtest.h>

#include "attributes/TEVGNNameAttribute.h"
#include "attributes/TEVGNNameAttributeExt.h"

namespace {

class ModuleStartUp : public ::testing::Environment {
 public:
  void SetUp() override {
    TEVGNNameAttributeExt::FillDictionary();
    TEVGNNameAttribute::BuildAttributeId();
    TEVGNNameAttribute::RegisterAttributeId();
  }
};

[[maybe_unused]] ::testing::Environment* const gStartUp =
    ::testing::AddGlobalTestEnvironment(new ModuleStartUp());

}  // namespace
