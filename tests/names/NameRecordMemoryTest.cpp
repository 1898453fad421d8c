// The name-record reader's peak heap, as a factor of the record's size, on the shapes that make one
// record byte cost the most: many strings of a few bytes (an empty string takes four bytes of record).
// The process allocates through the tests' counting allocator (LiveObjects.h), so the peak counts
// everything the read holds at once: the strings, the lists and the name it hands back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LiveObjects.h"
#include "NameHelpers.h"
#include "TEVMathStream.h"
#include "names/TEVGNNameRoot.h"

namespace {

constexpr std::uint32_t kStrings = 1u << 20;
// The largest peak allowed, per byte of record: the model file's loader holds every reader to it.
constexpr double kBound = 16.0;

// A composed record: kind flag, count, then each text with its length.
std::vector<unsigned char> ComposedRecord(std::uint32_t iCount, std::uint32_t iLength) {
  TEVMathStream record;
  record.WriteBoolean(false, "");
  record.WriteULong(iCount, "");
  std::string text(iLength, 't');
  for (std::uint32_t i = 0; i < iCount; ++i) {
    // Distinct texts, so that no reading shortcut could share them.
    if (iLength > 0) text[i % iLength] = static_cast<char>('a' + i % 26);
    record.WriteString(text.c_str(), "");
  }
  return record.Data();
}

}  // namespace

TEST(NameRecordMemoryTest, PeakIsWithinBoundOfTheRecordSize) {
  if (!LiveObjects::MeasuresBytes()) GTEST_SKIP() << "the allocation functions are a tool's, not the test's";
  struct Shape {
    const char* what;
    std::uint32_t count;
    std::uint32_t length;
  };
  // Up to 39 bytes a string keeps its text inline; from 40 on it takes a heap block too.
  const Shape shapes[] = {
      {"empty strings", kStrings, 0},        {"one-byte strings", kStrings, 1},
      {"eight-byte strings", kStrings, 8},   {"39-byte strings", kStrings / 8, 39},
      {"40-byte strings", kStrings / 8, 40}, {"one long string", 1, 1u << 24},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    TEVMathStream stream(ComposedRecord(shape.count, shape.length));
    const std::size_t size = stream.Remaining();
    const std::size_t before = LiveObjects::LiveBytes();
    // A runaway read fails as out of memory long before it could exhaust the machine.
    LiveObjects::SetCeiling(before + 64 * size);
    LiveObjects::ResetPeak();
    NamePtr name;
    HRESULT hr = E_FAIL;
    try {
      hr = TEVGNNameRoot::Unstream(stream, name.Out());
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "the read ran out of its " << 64 * size << " bytes";
    }
    const std::size_t peak = LiveObjects::PeakBytes() - before;
    LiveObjects::SetCeiling(0);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(Texts(*name).size(), shape.count);
    const double factor = static_cast<double>(peak) / static_cast<double>(size);
    std::printf("%-20s %9zu record bytes, peak %10zu bytes: %5.2f x\n", shape.what, size, peak, factor);
    EXPECT_LE(factor, kBound);
  }
}
