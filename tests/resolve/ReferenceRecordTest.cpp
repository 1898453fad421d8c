// The reference record: a round trip of every field, the format pinned, and damaged records refused
// with the byte at fault and the trace of the check that refused them.
#include <gmock/gmock.h>

#include <cstdio>

#include "ResolveFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Role = TEVGNQualifiedReference::Role;

namespace {

// Sample and Record give the tests a good record to damage, Reseal makes damage get past the
// checksum, and Hex turns bytes into text that can be pinned.
class ReferenceRecordTest : public ResolveFixture {
 protected:
  // A face with an outer loop, a hole with an unnamed edge, and neighbours with composed names.
  static TEVGNQualifiedReference Sample() {
    TEVGNQualifiedReference reference;
    reference.kind = 2;
    // The offsets in the table of damaged records rest on these two strings of two bytes: the
    // count at 12, a length at 16, bytes at 20, a length at 22, bytes at 26, and so the group
    // count at 28. Another name here moves them.
    reference.name = {"f1", "f2"};
    reference.strong = true;
    reference.neighbourhood = {{Role::kOuterLoop, {{"e1"}, {"e2", "e3"}, {"e1"}}},
                               {Role::kInnerLoop, {{}, {"h"}}},
                               {Role::kAdjacentFaces, {{"g"}}}};
    return reference;
  }

  static std::vector<std::uint8_t> Record(const TEVGNQualifiedReference& iReference) {
    std::vector<std::uint8_t> record;
    EXPECT_EQ(iReference.Write(record), S_OK);
    return record;
  }

  // Puts back the checksum after a change, so that the checks behind it are reached.
  static void Reseal(std::vector<std::uint8_t>& ioRecord) {
    // This is 32-bit FNV-1a over the bytes before the last four, stored low byte first. The record
    // must have at least four bytes, or the index below wraps around. With exactly four the loop
    // does not run and the start value itself is stored, as c5 9d 1c 81.
    std::uint32_t hash = 2166136261u;
    for (std::size_t k = 0; k + 4 < ioRecord.size(); ++k) hash = (hash ^ ioRecord[k]) * 16777619u;
    for (int b = 0; b < 4; ++b)
      ioRecord[ioRecord.size() - 4 + static_cast<std::size_t>(b)] =
          static_cast<std::uint8_t>(hash >> (8 * b));
  }

  static std::string Hex(const std::vector<std::uint8_t>& iBytes) {
    std::string text;
    // Room for two digits and the terminating NUL that snprintf writes.
    char digits[3];
    for (const std::uint8_t byte : iBytes) {
      std::snprintf(digits, sizeof digits, "%02x", byte);
      text += digits;
    }
    return text;
  }
};

TEST_F(ReferenceRecordTest, ReadsBackWhatWasWrittenAndThePinnedFormatHasNotChanged) {
  const TEVGNQualifiedReference sample = Sample();
  const std::vector<std::uint8_t> record = Record(sample);
  TEVGNQualifiedReference back;
  std::string error;
  ASSERT_EQ(TEVGNQualifiedReference::Read(record, back, error), S_OK) << error;
  EXPECT_EQ(back, sample);
  EXPECT_TRUE(error.empty());

  // A reference made from a body reads back equal as well.
  const Strip strip = MakeStrip({{"F", "F"}, {"T1", ""}, {"B1", "B2"}, {"L", "C", "R"}});
  const TEVGNQualifiedReference made = ReferenceTo(strip.body, strip.faces[1]);
  ASSERT_EQ(TEVGNQualifiedReference::Read(Record(made), back, error), S_OK) << error;
  EXPECT_EQ(back, made);

  // A vertex reference with no neighbour at all: the smallest record with a name.
  TEVGNQualifiedReference vertex;
  vertex.name = {"v"};
  // The last eight digits, kept apart here, are the four checksum bytes. A change of layout, byte
  // order or hash breaks this comparison, and with it the reading of records already saved.
  EXPECT_EQ(Hex(Record(vertex)),
            "544556474e5152000100000001000000010000007600000000" + std::string("63190fd3"));
}

TEST_F(ReferenceRecordTest, ReferencesNoRecordCanHoldAreNotWritten) {
  struct Case {
    const char* what;
    void (*spoil)(TEVGNQualifiedReference&);
  };
  // The string with a NUL is built with its length, 3, since the literal alone would end at the
  // NUL and give a valid name. Role 8 is one past the highest valid role.
  const Case cases[] = {
      {"kind 4", [](TEVGNQualifiedReference& r) { r.kind = 4; }},
      {"no name", [](TEVGNQualifiedReference& r) { r.name.clear(); }},
      {"empty string", [](TEVGNQualifiedReference& r) { r.name.push_back(""); }},
      {"NUL in a neighbour",
       [](TEVGNQualifiedReference& r) { r.neighbourhood[0].names[0] = {std::string("a\0b", 3)}; }},
      {"unknown role", [](TEVGNQualifiedReference& r) { r.neighbourhood[0].role = static_cast<Role>(8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    traces.Clear();
    TEVGNQualifiedReference reference = Sample();
    c.spoil(reference);
    // Filled beforehand to show that a refused write leaves an empty record, not old or partial
    // bytes.
    std::vector<std::uint8_t> record{1, 2, 3};
    EXPECT_TRUE(FAILED(reference.Write(record)));
    EXPECT_TRUE(record.empty());
    EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNQualifiedReference::Write"}));
  }
}

TEST_F(ReferenceRecordTest, DamagedRecordsAreRefusedWithTheByteAndTheCheck) {
  const std::vector<std::uint8_t> good = Record(Sample());
  // Offsets in the sample's record: 12 the name's string count, 16 the first string's length, 20 its
  // first byte, 28 the group count, 32 the first group's role.
  struct Case {
    const char* what;
    void (*spoil)(std::vector<std::uint8_t>&);
    // False for damage that is to be caught by the checksum or a check before it; true where a
    // later check is meant, which a stale checksum would hide.
    bool reseal;
    int code;
    const char* message;
  };
  // The rows follow the order of the checks. Byte 15 is the high byte of the string count, so 0x7f
  // there makes it 0x7f000002, to be refused against the bytes that are left. The extra byte goes
  // in before the last four, so that the checksum stays at the end.
  const Case cases[] = {
      {"cut short", [](std::vector<std::uint8_t>& r) { r.resize(10); }, false, 100, "truncated: 10 bytes"},
      {"bad magic", [](std::vector<std::uint8_t>& r) { r[0] = 'X'; }, false, 200, "(bad magic) at byte 0"},
      {"version 2", [](std::vector<std::uint8_t>& r) { r[8] = 2; }, false, 300, "version 2 at byte 8"},
      {"a flipped byte", [](std::vector<std::uint8_t>& r) { r[20] ^= 1; }, false, 400, "checksum mismatch"},
      {"kind 9", [](std::vector<std::uint8_t>& r) { r[10] = 9; }, true, 500,
       "kind 9 is not 0 to 3 at byte 10"},
      {"strength 2", [](std::vector<std::uint8_t>& r) { r[11] = 2; }, true, 500,
       "strength 2 is not 0 or 1 at byte 11"},
      {"huge string count", [](std::vector<std::uint8_t>& r) { r[15] = 0x7f; }, true, 600,
       "string count beyond the end of the record at byte 12"},
      {"string too long", [](std::vector<std::uint8_t>& r) { r[16] = 0xff; }, true, 600,
       "string beyond the end of the record at byte 16"},
      {"huge group count", [](std::vector<std::uint8_t>& r) { r[31] = 0x40; }, true, 600,
       "group count beyond the end of the record at byte 28"},
      {"no name string", [](std::vector<std::uint8_t>& r) { r[12] = 0; }, true, 700,
       "has no string at byte 12"},
      {"NUL in the name", [](std::vector<std::uint8_t>& r) { r[20] = 0; }, true, 700,
       "empty string or string with a NUL at byte 16"},
      {"role 0", [](std::vector<std::uint8_t>& r) { r[32] = 0; }, true, 800,
       "unknown neighbour role 0 at byte 32"},
      {"bytes after the end", [](std::vector<std::uint8_t>& r) { r.insert(r.end() - 4, 0); }, true, 900,
       "bytes after the end of the reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    traces.Clear();
    std::vector<std::uint8_t> record = good;
    c.spoil(record);
    // Must follow the damage, since the checksum covers the changed bytes and its place depends on
    // the new size.
    if (c.reseal) Reseal(record);
    TEVGNQualifiedReference back = Sample();
    std::string error;
    EXPECT_TRUE(FAILED(TEVGNQualifiedReference::Read(record, back, error)));
    EXPECT_EQ(back, TEVGNQualifiedReference());
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_THAT(traces.All(), ElementsAre(Trace{c.code, "TEVGNQualifiedReference::Read"}));
  }
  // Every shorter record is refused, whatever the place of the cut.
  for (std::size_t size = 0; size < good.size(); ++size) {
    std::vector<std::uint8_t> record(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    // Below four bytes there is no room for a checksum. From there on the cut record gets a
    // matching one, so the refusal has to come from the other checks and not from a checksum
    // mismatch.
    if (size >= 4) Reseal(record);
    TEVGNQualifiedReference back;
    std::string error;
    EXPECT_TRUE(FAILED(TEVGNQualifiedReference::Read(record, back, error))) << size;
  }
}

}  // namespace
