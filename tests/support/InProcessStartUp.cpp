// For test programs that link the subsystems rather than load the module: the module's start-up, run
// once before the first test. A program that loads the module must not link this.
#include <gtest/gtest.h>

#include "attributes/TEVGNStartUp.h"

namespace {

class ModuleStartUp : public ::testing::Environment {
 public:
  void SetUp() override { TEVGNStartUp::Run(); }
};

[[maybe_unused]] ::testing::Environment* const gStartUp =
    ::testing::AddGlobalTestEnvironment(new ModuleStartUp());

}  // namespace
