// The fixture of suites that make object-modeler objects and attributes: the trace fixture, with the
// modeler's switches reset before each test, and a test failed that leaves any of them alive (or frees
// one twice).
#pragma once

#include "TraceFixture.h"

class ModelerObjectsTest : public TraceFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  long _liveObjects = 0;
  long _liveAttributes = 0;
};
