// Running out of memory inside the name functions: the standard exception leaves the call, and
// everything the call took is given back on the way out (no name is left without an owner).
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "LiveObjects.h"
#include "NameTestSupport.h"
#include "TEVGNOperationId.h"
#include "TEVMathStream.h"
#include "TraceFixture.h"
#include "names/TEVGNNameComposed.h"
#include "names/TEVGNNameFactory.h"
#include "names/TEVGNNameRoot.h"

namespace {

// Releases the references that a call handed out, whether it completed or not.
void ReleaseEntries(TEVListPtrTEVGNName& ioNames) {
  for (int i = 1; i <= ioNames.Size(); ++i) {
    if (TEVGNName* name = ioNames[i]) name->Release();
  }
  ioNames.RemoveAll();
}

class OutOfMemoryTest : public TraceFixture {
 protected:
  // Makes each allocation of the call fail in turn, from the first until the call needs no more.
  // After each failure (the call's own cleanup, then the test's of what the call handed out), the
  // heap holds what it held before.
  static void EveryAllocationFails(const char* iLabel, const std::function<void()>& iCall) {
    SCOPED_TRACE(iLabel);
    bool completed = false;  // a call that needs fewer allocations than the sweep's bound
    for (long nth = 1; nth <= 100000 && !completed; ++nth) {
      const LiveObjects live;
      bool threw = false;
      LiveObjects::FailAllocationAt(nth);
      try {
        iCall();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      const bool reached = !LiveObjects::FailureArmed();
      LiveObjects::FailAllocationAt(0);
      EXPECT_EQ(live.Delta(), 0) << "allocation " << nth;
      EXPECT_EQ(threw, reached) << "allocation " << nth;
      completed = !reached;
    }
    EXPECT_TRUE(completed);
  }
};

}  // namespace

TEST_F(OutOfMemoryTest, NothingLeaksWhenAnAllocationFails) {
  if (!LiveObjects::CanFailAllocations()) GTEST_SKIP() << "the allocator cannot be told to fail here";
  const NamePtr composed(new TEVGNNameComposed(Content({"p", "q", "r", "s", "t"})));
  const NamePtr a = MakeName({"a"}), b = MakeName({"b"}), cd = MakeName({"c", "d"});
  ForeignName foreign(Content({"x", "y", "z", "p", "q", "r"}), true);
  TEVUuid uuid;
  ASSERT_TRUE(TEVUuid::Parse("00112233-4455-6677-8899-aabbccddeeff", uuid));
  const TEVGNRefPtr<TEVGNOperationId> op(new TEVGNOperationId(uuid));

  EveryAllocationFails("GetContentNames", [&] {
    TEVListPtrTEVGNName parts;
    struct Cleanup {
      TEVListPtrTEVGNName& list;
      ~Cleanup() { ReleaseEntries(list); }
    } const cleanup{parts};
    (void)composed->GetContentNames(parts);
  });
  EveryAllocationFails("BuildFromContent", [] {
    for (TEVListValTEVUnicodeString content : {Content({"a"}), Content({"a", "b", "a"})}) {
      NamePtr name;
      (void)TEVGNName::BuildFromContent(content, name.Out());
    }
  });
  EveryAllocationFails("ComposeGNNames", [&] {
    TEVListPtrTEVGNName inputs;
    inputs.Append(a.Get());
    inputs.Append(cd.Get());
    NamePtr name;
    (void)TEVGNNameFactory::ComposeGNNames(inputs, name.Out());
  });
  EveryAllocationFails("CreateGNName", [&] {
    for (const std::vector<TEVGNName*>& names : std::vector<std::vector<TEVGNName*>>{
             {}, {a.Get()}, {a.Get(), b.Get(), cd.Get()}, {composed.Get()}, {&foreign, a.Get()}}) {
      TEVListPtrTEVGNName inputs;
      for (TEVGNName* name : names) inputs.Append(name);
      NamePtr name;
      (void)TEVGNNameFactory::CreateGNName(*op, inputs, TEVUnicodeString("Pad.1"), name.Out());
    }
  });
  EveryAllocationFails("IsEqual and Match", [&] {
    bool result = false;
    (void)composed->IsEqual(&foreign, result);
    (void)composed->Match(&foreign, result);
  });
  EveryAllocationFails("Unstream", [&] {
    for (TEVGNName* written : {a.Get(), composed.Get()}) {
      TEVMathStream out;
      (void)written->Stream(out);
      TEVMathStream in(out.Data());
      NamePtr name;
      (void)TEVGNNameRoot::Unstream(in, name.Out());
    }
  });
}
