/*
 * Checks MD5 digests against known values, then refusals, forced faults and concurrent calls, and
 * lastly the text forms of UUIDs. Known messages are digested twice, once into memory that the
 * call allocates and once into the caller's buffer; two helpers turn the results into hexadecimal
 * text so that both meet the same expected string. A failed call shows as empty text. The forced
 * faults are shared state that lasts from call to call, so the test that sets them has to switch
 * them off at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TEVSysTestSwitches.h"
#include "TEVUuid.h"
#include "VORSysHash.h"

namespace {

// The digest comes back in memory that this helper must release with ::operator delete, which also
// accepts the null left by a failed call. A negative code yields empty text, which matches no
// expected digest.
std::string Md5Hex(const std::string& iMessage) {
  unsigned char* digest = nullptr;
  int length = 0;
  const int rc = VORSysHash_Digest(0, iMessage.data(), static_cast<int>(iMessage.size()), digest, length);
  std::string hex;
  if (rc >= 0) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < length; ++i) {
      // High half first: the byte 0xd4 becomes 'd', then '4'.
      hex.push_back(kHex[digest[i] >> 4]);
      hex.push_back(kHex[digest[i] & 0x0F]);
    }
  }
  ::operator delete(digest);
  return hex;
}

// The same through the caller's buffer; the bytes past the digest's length stay as they were.
std::string Md5HexTo(const std::string& iMessage) {
  // Four bytes more than MD5's 16, so that a write past the digest lands inside the array and can
  // be seen.
  unsigned char digest[20];
  std::memset(digest, 0xA5, sizeof digest);
  int length = 0;
  const int rc = VORSysHash_DigestTo(0, iMessage.data(), static_cast<int>(iMessage.size()), digest,
                                     sizeof digest, length);
  std::string hex;
  if (rc < 0) return hex;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  // With a length of 16, bytes 16 to 19 are checked. Each changed one adds a "!", which no
  // hexadecimal text contains, so the caller's comparison fails.
  for (int i = length; i < static_cast<int>(sizeof digest); ++i) {
    if (digest[i] != 0xA5) hex += "!";
  }
  return hex;
}

// EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not compile
// in a function that returns one. After a failed parse the test goes on with whatever uuid holds.
TEVUuid Uuid(const char* iText) {
  TEVUuid uuid;
  std::string error;
  EXPECT_TRUE(TEVUuid::Parse(iText, uuid, &error)) << error;
  return uuid;
}

}  // namespace

TEST(Digest, Rfc1321TestSuite) {
  // The empty message passes length 0 with a non-null pointer, and its digest is a regular result,
  // not a refusal.
  const std::vector<std::pair<std::string, std::string>> suite = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [message, expected] : suite) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Md5Hex(message), expected);
    EXPECT_EQ(Md5HexTo(message), expected);
  }
}

// Messages on either side of the block boundaries, where the padding takes one block or two: "abc..."
// of n bytes, the alphabet repeated; digests computed by an independent implementation.
TEST(Digest, LengthsAroundTheBlockBoundaries) {
  // MD5 appends one marker byte and an 8-byte length, then fills up to a multiple of 64. So 55 + 9
  // = 64 fits one block while 56 needs a second, and 119 + 9 = 128 fits two while 120 needs a
  // third.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {55, "0d7ae056b2f015cd7dc67494efd658f1"},  {56, "31fcfb5165169eb55898e7e4cf34d19a"},
      {57, "fd62afaf3aa1e2a52882cb464f5ccc4d"},  {63, "1b30c0670c15e7da3c2ba7bce77ebe99"},
      {64, "a2eaf6295c32adc403865fd96a2f182b"},  {65, "eba2cce0ca8df47e62414a736b3105a2"},
      {119, "b05187e08da41fa3ef16bd56afaafd99"}, {120, "62af9b597a9f55e16ab2b897387fc052"},
      {127, "f41f37f8b5a7782d5cfeafc43e3d3c1c"}, {128, "3e8c1ccbd71838ef3df4b72e57fb9bf6"},
      {129, "a9ca66cd8dd6b0f6d8cbb6a21bbf5206"}, {1000, "303fb697b589019cb3edba04b794e575"},
  };
  for (const auto& [length, expected] : cases) {
    SCOPED_TRACE(length);
    std::string message;
    for (std::size_t i = 0; i < length; ++i) message.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(Md5Hex(message), expected);
    EXPECT_EQ(Md5HexTo(message), expected);
  }
}

TEST(Digest, RefusesOtherSelectorsAndBadArguments) {
  unsigned char* digest = nullptr;
  int length = -1;
  EXPECT_LT(VORSysHash_Digest(1, "abc", 3, digest, length), 0);
  // A refused call leaves the pointer null, so there is nothing to release here.
  EXPECT_EQ(digest, nullptr);
  EXPECT_LT(VORSysHash_Digest(0, "abc", -1, digest, length), 0);
  EXPECT_LT(VORSysHash_Digest(0, nullptr, 3, digest, length), 0);
  EXPECT_EQ(digest, nullptr);

  unsigned char buffer[16];
  // Starts at -1 so that the 0 expected below can only have been written by the refused call.
  length = -1;
  EXPECT_LT(VORSysHash_DigestTo(1, "abc", 3, buffer, 16, length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_LT(VORSysHash_DigestTo(0, "abc", -1, buffer, 16, length), 0);
  EXPECT_LT(VORSysHash_DigestTo(0, nullptr, 3, buffer, 16, length), 0);
  EXPECT_LT(VORSysHash_DigestTo(0, "abc", 3, nullptr, 16, length), 0);
  EXPECT_LT(VORSysHash_DigestTo(0, "abc", 3, buffer, 15, length), 0);  // no room for the digest
  EXPECT_EQ(length, 0);
}

TEST(Digest, TestSwitchesFailOrShortenTheDigest) {
  unsigned char* digest = nullptr;
  int length = 0;
  tev_test::SetDigestFault(tev_test::DigestFault::kFail);
  EXPECT_LT(VORSysHash_Digest(0, "abc", 3, digest, length), 0);
  EXPECT_EQ(digest, nullptr);
  // This fault reports success but a length of 15, one short of MD5's 16, so the return code alone
  // does not tell a caller that the digest is complete.
  tev_test::SetDigestFault(tev_test::DigestFault::kWrongLength);
  EXPECT_GE(VORSysHash_Digest(0, "abc", 3, digest, length), 0);
  EXPECT_EQ(length, 15);
  ::operator delete(digest);
  unsigned char buffer[16];
  EXPECT_GE(VORSysHash_DigestTo(0, "abc", 3, buffer, 16, length), 0);
  EXPECT_EQ(length, 15);
  tev_test::SetDigestFault(tev_test::DigestFault::kFail);
  EXPECT_LT(VORSysHash_DigestTo(0, "abc", 3, buffer, 16, length), 0);
  // The length was 15 from the call before, so the failing call itself has reset it.
  EXPECT_EQ(length, 0);
  // Without this, later digest calls in the same process would go on failing.
  tev_test::SetDigestFault(tev_test::DigestFault::kNone);
}

TEST(Digest, ConcurrentCallsAgree) {
  std::vector<std::thread> threads;
  // One counter per thread, sized before the threads start, so they write to separate elements
  // without a lock; the counters are read after the joins.
  std::vector<int> wrong(8, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 500; ++i) {
        if (Md5Hex("abc") != "900150983cd24fb0d6963f7d28e17f72") ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

// The text is base 32 with the digits a-z and 2-7. The 128 bits fill 25 digits of five bits, and
// the last three bits are padded with two zeros to make the 26th. All ones therefore give 25 times
// '7' (31), then 11100 = 28, which is '4'.
TEST(Uuid, Base32TextIsPinned) {
  // Names derived from this text are saved with models: these values never change.
  const std::vector<std::pair<const char*, const char*>> golden = {
      {"00000000-0000-0000-0000-000000000000", "aaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"00112233-4455-6677-8899-aabbccddeeff", "aaisem2ekvthpcezvk54zxpo74"},
      {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "77777777777777777777777774"},
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "not3qee5vui5dafuadae7vbqza"},
  };
  for (const auto& [canonical, text] : golden) {
    SCOPED_TRACE(canonical);
    char buffer[32];
    // The filler leaves no zero byte in the buffer, so the length of 26 shows that the call writes
    // its own terminator.
    std::memset(buffer, 'x', sizeof buffer);
    Uuid(canonical).UUID_to_chaine(buffer, 0);
    EXPECT_STREQ(buffer, text);
    EXPECT_EQ(std::strlen(buffer), 26u);
  }
  // Upper case is accepted on input, and the canonical text comes out in lower case.
  EXPECT_EQ(Uuid("6BA7B810-9DAD-11D1-80B4-00C04FD430C8").ToCanonical(),
            "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
}

TEST(Uuid, ParseRefusesBadTextAndSaysWhy) {
  // The messages count characters from 1: the 'x' at index 8 is reported as character 9, the 'g'
  // at index 7 as character 8.
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"", "36 characters"},
      {"00112233-4455-6677-8899-aabbccddeef", "36 characters"},
      {"00112233x4455-6677-8899-aabbccddeeff", "'-' at character 9"},
      {"0011223g-4455-6677-8899-aabbccddeeff", "hexadecimal digit at character 8"},
  };
  for (const auto& [text, why] : bad) {
    SCOPED_TRACE(text);
    // A first byte of 1 would reveal a refused parse that cleared or partly filled its output.
    TEVUuid uuid(TEVUuid::Bytes{1});
    std::string error;
    EXPECT_FALSE(TEVUuid::Parse(text, uuid, &error));
    EXPECT_NE(error.find(why), std::string::npos) << error;
    EXPECT_EQ(uuid.GetBytes()[0], 1);  // unchanged
  }
}
