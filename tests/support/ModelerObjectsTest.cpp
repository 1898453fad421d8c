/*
 * Takes a baseline of live objects and attributes once the switches are reset, then requires equal
 * counts after the test, so a leak (higher) and a double free (lower) both fail.
 */
#include "ModelerObjectsTest.h"

#include "TEVModelerTestSwitches.h"

void ModelerObjectsTest::SetUp() {
  TraceFixture::SetUp();
  tev_test::ResetModelerSwitches();
  _liveObjects = tev_test::LiveBaseUnknownObjects();
  _liveAttributes = tev_test::LiveNUVVirtualObjects();
}

void ModelerObjectsTest::TearDown() {
  tev_test::ResetModelerSwitches();
  EXPECT_EQ(tev_test::LiveBaseUnknownObjects(), _liveObjects)
      << "object-modeler objects left alive or freed twice";
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), _liveAttributes) << "attributes left alive or freed twice";
  TraceFixture::TearDown();
}
