// The string's limits, reached for real: texts of 2 to 4 GiB. The suite runs alone (it needs about
// 4.5 GiB at its peak) and skips when the machine cannot give that much.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "LargeMemory.h"
#include "TEVUnicodeString.h"

// Every length up to 2^32 - 1 bytes, the most a stream's text can state, is held and measured
// exactly; growing past 2 GiB is not refused early; one byte more than the limit is.
TEST(UnicodeStringLimits, EveryLengthAStreamCanStateIsHeld) {
  constexpr std::uint64_t kLimit = UINT32_MAX;
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 31;
  if (AvailableMemoryBytes() < (std::size_t{9} << 29))
    GTEST_SKIP() << "needs 4.5 GiB of available memory, " << (AvailableMemoryBytes() >> 20) << " MiB left";
  const ZeroBytes zeros(kLimit + 1);
  ASSERT_TRUE(zeros.Mapped());

  TEVUnicodeString text(zeros.View(kHalf + 1));
  EXPECT_EQ(static_cast<std::int64_t>(text.GetLengthInByte()), static_cast<std::int64_t>(kHalf + 1));
  EXPECT_EQ(static_cast<std::int64_t>(text.GetLengthInChar()), static_cast<std::int64_t>(kHalf + 1));

  // Doubling the capacity would pass the limit; the grown text fits, so it grows up to the limit.
  EXPECT_NO_THROW(text += zeros.View(1));
  EXPECT_EQ(static_cast<std::int64_t>(text.GetLengthInByte()), static_cast<std::int64_t>(kHalf + 2));
  EXPECT_NO_THROW(text += zeros.View(kLimit - (kHalf + 2)));
  EXPECT_EQ(static_cast<std::int64_t>(text.GetLengthInByte()), static_cast<std::int64_t>(kLimit));
  EXPECT_EQ(text.CastToCharPtr()[kLimit], '\0');

  EXPECT_THROW(text += zeros.View(1), std::length_error);
  EXPECT_EQ(static_cast<std::int64_t>(text.GetLengthInByte()), static_cast<std::int64_t>(kLimit));
  EXPECT_THROW(TEVUnicodeString(zeros.View(kLimit + 1)), std::length_error);
}
