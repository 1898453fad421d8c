#include "TraceFixture.h"

#include "TEVModelerTestSwitches.h"
#include "TEVSysTestSwitches.h"

void PrintTo(const TEVSysTrace& iTrace, std::ostream* oStream) {
  *oStream << "{" << iTrace.code << ", \"" << iTrace.name << "\"}";
}

void TraceFixture::SetUp() {
  TEVSysBftierSetSink(nullptr, nullptr);
  TEVSysBftierClear();
}

void TraceFixture::TearDown() {
  // A test that switched a fault on must not leak it into the next one.
  tev_test::SetHashTableInsertFails(false);
  tev_test::SetDigestFault(tev_test::DigestFault::kNone);
  tev_test::ResetModelerSwitches();
  TEVSysBftierClear();
}
