// The fixture that every suite of the library uses: it clears the failure-trace record before each
// test and lets the test assert the exact chain of traces, innermost first.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TEVSysBftier.h"

// gmock prints traces as {code, "name"}.
void PrintTo(const TEVSysTrace& iTrace, std::ostream* oStream);

using Trace = TEVSysTrace;

class TraceFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  struct Traces {
    std::vector<TEVSysTrace> All() const { return TEVSysBftierRecord(); }
    void Clear() const { TEVSysBftierClear(); }
  } traces;
};
