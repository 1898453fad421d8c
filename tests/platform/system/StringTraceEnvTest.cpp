#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "TEVGetEnv.h"
#include "TEVSysBftier.h"
#include "TEVUnicodeString.h"
#include "TraceFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(UnicodeString, KeepsUtf8BytesAndCountsCodePoints) {
  const char* japanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // two characters, six bytes
  TEVUnicodeString s(japanese);
  EXPECT_STREQ(s.CastToCharPtr(), japanese);
  EXPECT_EQ(s.GetLengthInChar(), 2);
  EXPECT_EQ(s.GetLengthInByte(), 6);
  EXPECT_EQ(TEVUnicodeString().GetLengthInChar(), 0);
  // Longer texts are counted eight bytes at a time: sequences that straddle the words still count once.
  const std::string mixed =
      std::string("ab") + japanese + japanese + "c" + japanese + "\xF0\x9F\x98\x80" + "xyz";
  EXPECT_EQ(TEVUnicodeString(mixed.c_str()).GetLengthInChar(), 2 + 2 + 2 + 1 + 2 + 1 + 3);
  EXPECT_EQ(TEVUnicodeString("\x80\x80\x80\x80\x80\x80\x80\x80\x80").GetLengthInChar(), 0);
  EXPECT_STREQ(TEVUnicodeString(static_cast<const char*>(nullptr)).CastToCharPtr(), "");
}

TEST(UnicodeString, StorageAcrossTheInlineLimit) {
  for (const std::size_t length : {0u, 1u, 38u, 39u, 40u, 41u, 200u}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'q');
    TEVUnicodeString s(text.c_str());
    EXPECT_EQ(s.View(), text);
    TEVUnicodeString copy(s);
    TEVUnicodeString moved(std::move(copy));
    EXPECT_EQ(moved.View(), text);
    EXPECT_EQ(copy.View(), "");  // NOLINT: a moved-from string is empty
    TEVUnicodeString assigned("short");
    assigned = moved;
    EXPECT_TRUE(assigned == s);
    assigned += assigned;  // appending itself doubles it
    EXPECT_EQ(assigned.View(), text + text);
    assigned = "x";
    EXPECT_STREQ(assigned.CastToCharPtr(), "x");
    TEVUnicodeString target("other");
    target = std::move(moved);
    EXPECT_EQ(target.View(), text);
    EXPECT_EQ(std::strlen(target.CastToCharPtr()), length);
  }
  TEVUnicodeString grown;
  for (int i = 0; i < 100; ++i) grown += TEVUnicodeString("ab");
  EXPECT_EQ(grown.GetLengthInByte(), 200);
}

TEST(UnicodeString, OrderIsUnsignedBytes) {
  // A byte above 0x7f sorts after every ASCII byte, whatever the signedness of char.
  EXPECT_TRUE(TEVUnicodeString("z") < TEVUnicodeString("\xC3\xA9"));
  EXPECT_FALSE(TEVUnicodeString("\xC3\xA9") < TEVUnicodeString("z"));
  EXPECT_TRUE(TEVUnicodeString("a") < TEVUnicodeString("ab"));
  EXPECT_FALSE(TEVUnicodeString("a") < TEVUnicodeString("a"));
}

TEST(UnicodeString, HashKeyIsFixed) {
  // FNV-1a 32: pinned, since the name manager's table and saved names depend on stable keys.
  EXPECT_EQ(TEVUnicodeString("").ComputeHashKey(), 2166136261u);
  EXPECT_EQ(TEVUnicodeString("a").ComputeHashKey(), 0xe40c292cu);
  EXPECT_EQ(TEVUnicodeString("foobar").ComputeHashKey(), 0xbf9cf968u);
  EXPECT_EQ(TEVUnicodeString("abc").ComputeHashKey(),
            TEVUnicodeString(std::string_view("abc")).ComputeHashKey());
}

TEST(UnicodeString, AssignmentAndAppend) {
  TEVUnicodeString s("old");
  s = "new";
  s += TEVUnicodeString("er");
  EXPECT_STREQ(s.CastToCharPtr(), "newer");
  s = static_cast<const char*>(nullptr);
  EXPECT_STREQ(s.CastToCharPtr(), "");
}

class FailureTrace : public TraceFixture {};

TEST_F(FailureTrace, RecordsInOrderAndClears) {
  TEVSysBftier(100, "A::F", 0);
  TEVSysBftier(200, "B::G", 0);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "A::F"}, Trace{200, "B::G"}));
  traces.Clear();
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(FailureTrace, SinkReplacesTheRecord) {
  struct Seen {
    int count = 0;
    int lastCode = 0;
  } seen;
  TEVSysBftierSetSink(
      [](int iCode, const char*, void* iContext) {
        auto* s = static_cast<Seen*>(iContext);
        ++s->count;
        s->lastCode = iCode;
      },
      &seen);
  TEVSysBftier(300, "C::H", 0);
  TEVSysBftierSetSink(nullptr, nullptr);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.lastCode, 300);
  EXPECT_THAT(traces.All(), IsEmpty());
}

// Runs the body on a thread of its own. A body that does not return within ten seconds has
// deadlocked the trace for good: the process ends there, with the failure on its error output.
void WithinTenSeconds(const std::function<void()>& iBody) {
  std::packaged_task<void()> task(iBody);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "%s: the trace deadlocked\n",
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::_Exit(1);
  }
  runner.join();
  done.get();
}

// The sink is called outside the trace's lock: it may trace again, and replace itself.
TEST_F(FailureTrace, ASinkMayTraceAgainAndReplaceItself) {
  std::vector<int> seen;
  WithinTenSeconds([&seen] {
    TEVSysBftierSetSink(
        [](int iCode, const char*, void* iContext) {
          static_cast<std::vector<int>*>(iContext)->push_back(iCode);
          if (iCode != 100) return;
          TEVSysBftier(200, "Sink::Again", 0);
          TEVSysBftierSetSink(nullptr, nullptr);
          TEVSysBftier(300, "Sink::AfterReplace", 0);
        },
        &seen);
    TEVSysBftier(100, "Caller::Fail", 0);
  });
  TEVSysBftierSetSink(nullptr, nullptr);
  EXPECT_THAT(seen, ElementsAre(100, 200));
  EXPECT_THAT(traces.All(), ElementsAre(Trace{300, "Sink::AfterReplace"}));
}

// Threads trace at once, into the record and into a sink, while another thread swaps the sink.
TEST_F(FailureTrace, ThreadsTraceAtOnce) {
  std::atomic<int> sunk{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) TEVSysBftier(100 * (t + 1), "Thread::Trace", 0);
    });
  }
  threads.emplace_back([&sunk] {
    for (int i = 0; i < 200; ++i) {
      TEVSysBftierSetSink(
          [](int, const char*, void* iContext) { ++*static_cast<std::atomic<int>*>(iContext); }, &sunk);
      TEVSysBftierSetSink(nullptr, nullptr);
    }
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(traces.All().size() + static_cast<std::size_t>(sunk.load()), 2000u);
}

TEST(GetEnv, UnsetIsNullAndEmptyCountsAsSet) {
  ::unsetenv("TEV_TEST_VARIABLE");
  EXPECT_EQ(TEVGetEnv("TEV_TEST_VARIABLE"), nullptr);
  ::setenv("TEV_TEST_VARIABLE", "", 1);
  ASSERT_NE(TEVGetEnv("TEV_TEST_VARIABLE"), nullptr);
  EXPECT_STREQ(TEVGetEnv("TEV_TEST_VARIABLE"), "");
  ::unsetenv("TEV_TEST_VARIABLE");
}
