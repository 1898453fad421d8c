// The JSON form of a reference: round trips (the record, escapes, a caller's own members), the layout
// pinned, the form read without its record, and damaged forms refused with the byte at fault and the
// trace of the check that refused them.
#include <gmock/gmock.h>

#include "ResolveFixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Role = TEVGNQualifiedReference::Role;
using JsonMember = TEVGNQualifiedReference::JsonMember;

namespace {

// The tests share one rich reference, Sample, and Json, which writes it as text. They compare that
// text with pinned pieces, or edit it and hand it to ReadJson. The recorded traces then tell which
// check refused an input, not just that it was refused.
class ReferenceJsonTest : public ResolveFixture {
 protected:
  // A face with an outer loop, a hole with an unnamed edge, neighbours with composed names, and strings
  // that JSON escapes or holds as UTF-8.
  static TEVGNQualifiedReference Sample() {
    TEVGNQualifiedReference reference;
    reference.kind = 2;
    // The quote, backslash, newline, tab and byte 0x01 must be escaped in JSON; the slash need not
    // be, and the layout test pins that it is written as it stands.
    reference.name = {"f1", "q\"b\\s/\n\t\x01"};
    reference.strong = true;
    // The outer loop names e1 twice and the hole's first edge has an empty name list, so a writer
    // or reader that merged duplicates or dropped unnamed edges would fail the round trip. The
    // hole's other name holds UTF-8 sequences of two, three and four bytes.
    reference.neighbourhood = {{Role::kOuterLoop, {{"e1"}, {"e2", "e3"}, {"e1"}}},
                               {Role::kInnerLoop, {{}, {"h\xC3\xA9\xE2\x9C\x93\xF0\x9D\x84\x9E"}}},
                               {Role::kAdjacentFaces, {{"g"}}}};
    return reference;
  }

  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void. A
  // failed write is reported here and the caller goes on with whatever text was left.
  static std::string Json(const TEVGNQualifiedReference& iReference, std::span<const JsonMember> iOwn = {}) {
    std::string text;
    EXPECT_EQ(iReference.WriteJson(text, iOwn), S_OK);
    return text;
  }
};

TEST_F(ReferenceJsonTest, ReadsBackWhatWasWrittenInThePinnedLayout) {
  for (const TEVGNQualifiedReference& reference :
       {Sample(), ReferenceTo(MakeStrip({{"F", "F"}, {"T1", ""}, {"B1", "B2"}, {"L", "C", "R"}}).body,
                              MakeStrip({{"F", "F"}, {"T1", ""}, {"B1", "B2"}, {"L", "C", "R"}}).faces[1])}) {
    const std::string text = Json(reference);
    TEVGNQualifiedReference back;
    // Starts non-empty so that the check below proves a successful read clears the message instead
    // of leaving it alone.
    std::string error = "stale";
    ASSERT_EQ(TEVGNQualifiedReference::ReadJson(text, back, error), S_OK) << error << "\n" << text;
    EXPECT_EQ(back, reference);
    EXPECT_TRUE(error.empty());
    // Writing the reference just read must give the same bytes, so saved texts can be compared
    // directly: member order, spacing and escapes depend on the reference alone.
    EXPECT_EQ(Json(back), text);  // one reference, one text
  }
  // A successful write or read leaves no trace, so any trace in the other tests comes from a
  // refusal.
  EXPECT_TRUE(traces.All().empty());

  // The smallest reference: the same record as the record's own pinned one, the layout fixed.
  TEVGNQualifiedReference vertex;
  // Just the name is set. The pinned text therefore also fixes the defaults: kind 0, written as
  // vertex, not strong, and a neighbourhood written as an empty array on one line.
  vertex.name = {"v"};
  EXPECT_EQ(Json(vertex),
            "{\n"
            "  \"version\": 1,\n"
            "  \"kind\": \"vertex\",\n"
            "  \"name\": [\n"
            "    \"v\"\n"
            "  ],\n"
            "  \"strong\": false,\n"
            "  \"neighbourhood\": [],\n"
            "  \"record\": \"544556474e515200010000000100000001000000760000000063190fd3\"\n"
            "}\n");
  // How the sample's strings are written.
  const std::string sample = Json(Sample());
  EXPECT_THAT(sample, HasSubstr("\"q\\\"b\\\\s/\\n\\t\\u0001\""));
  EXPECT_THAT(sample, HasSubstr("\"h\xC3\xA9\xE2\x9C\x93\xF0\x9D\x84\x9E\""));
  // The unnamed edge stays in the list as an empty array, which keeps the edges after it at their
  // positions in the loop.
  EXPECT_THAT(sample, HasSubstr("\"names\": [\n        [],\n"));
}

// The form says the whole reference: without its record, written by hand in another order and with
// escapes the writer does not use, it reads as the reference it describes.
TEST_F(ReferenceJsonTest, TheMembersAloneAreTheReference) {
  const std::string text =
      R"( {"neighbourhood": [{"names": [[], ["\u0065\u0031", "\/x"]], "role": "faces"}],)"
      R"( "strong": false, "name": ["\u00e9\ud834\udd1e", "a"], "kind": "edge", "version": 1} )";
  TEVGNQualifiedReference expected;
  expected.kind = 1;
  expected.name = {"\xC3\xA9\xF0\x9D\x84\x9E", "a"};
  expected.neighbourhood = {{Role::kFaces, {{}, {"e1", "/x"}}}};
  TEVGNQualifiedReference back;
  std::string error;
  ASSERT_EQ(TEVGNQualifiedReference::ReadJson(text, back, error), S_OK) << error;
  EXPECT_EQ(back, expected);

  // Every role and kind by its name.
  for (int kind = 0; kind <= 3; ++kind) {
    // One reference per kind, holding a group for each role from 1 to 7, covers both name tables
    // in four round trips. A name that is written one way and read another fails here. The checks
    // after the loop cover values just outside the tables, kind 4 and role 0, which have no name
    // and give null.
    TEVGNQualifiedReference reference;
    reference.kind = kind;
    reference.name = {"n"};
    for (int role = 1; role <= 7; ++role)
      reference.neighbourhood.push_back({static_cast<Role>(role), {{"x"}}});
    ASSERT_EQ(TEVGNQualifiedReference::ReadJson(Json(reference), back, error), S_OK) << error;
    EXPECT_EQ(back, reference);
  }
  EXPECT_STREQ(TEVGNQualifiedReference::KindName(3), "volume");
  EXPECT_EQ(TEVGNQualifiedReference::KindName(4), nullptr);
  EXPECT_STREQ(TEVGNQualifiedReference::RoleName(Role::kShell), "shell");
  EXPECT_EQ(TEVGNQualifiedReference::RoleName(static_cast<Role>(0)), nullptr);
}

// A caller's own members go before the reference's, and come back with where their values are; a key
// not named by the caller is refused.
TEST_F(ReferenceJsonTest, ACallersOwnMembersRoundTrip) {
  JsonMember own[3];
  own[0].key = "format";
  // The smallest 64-bit value is built by subtraction because 9223372036854775808 does not fit a
  // signed 64-bit literal, and the minus sign is applied after the literal is read. It proves that
  // numbers keep all their digits instead of passing through a double.
  own[0].number = -9223372036854775807 - 1;
  own[0].isNumber = true;
  own[1].key = "made in";
  own[1].text = "Pad \"1\"";
  own[2].key = "bad";
  // A caller's text is repaired, so this member comes back different from what was given: the byte
  // FF becomes EF BF BD. A reference's own name with such bytes is refused instead, since a
  // changed name would no longer be the same name.
  own[2].text = "a\xFFz";  // not UTF-8: written with U+FFFD
  const std::string text = Json(Sample(), own);
  // rfind with position 0 can match just at the start, so this is a test for the prefix: the
  // caller's members, in the order given, followed by the reference's version.
  EXPECT_EQ(text.rfind("{\n  \"format\": -9223372036854775808,\n  \"made in\": \"Pad \\\"1\\\"\",\n"
                       "  \"bad\": \"a\xEF\xBF\xBDz\",\n  \"version\": 1,\n",
                       0),
            0u)
      << text;

  // The last key does not occur in the text. A key listed here is permitted, not required: the
  // read succeeds and returns three members, with no entry for the absent one.
  const std::string_view keys[] = {"format", "made in", "bad", "unused"};
  TEVGNQualifiedReference back;
  std::vector<JsonMember> read;
  std::string error;
  std::size_t at = 99;
  ASSERT_EQ(TEVGNQualifiedReference::ReadJson(text, keys, back, read, error, at), S_OK) << error;
  EXPECT_EQ(back, Sample());
  ASSERT_EQ(read.size(), 3u);
  EXPECT_TRUE(read[0].isNumber);
  EXPECT_EQ(read[0].number, own[0].number);
  // The offset is that of the value, not of its key, so a caller that dislikes the value can point
  // at it.
  EXPECT_EQ(read[0].at, text.find("-9223"));
  EXPECT_EQ(read[1].text, own[1].text);
  EXPECT_FALSE(read[1].isNumber);
  EXPECT_EQ(read[2].text, "a\xEF\xBF\xBDz");

  // The reader that knows no member of a caller's refuses them.
  EXPECT_TRUE(FAILED(TEVGNQualifiedReference::ReadJson(text, back, error)));
  // For an unknown member the offset is that of the key's opening quote: a brace, a newline and
  // two spaces take bytes 0 to 3.
  EXPECT_EQ(error, "an unknown member \"format\" at byte 4");
  // The earlier read left the sample in this variable, so equality with a default reference shows
  // that a refusal resets the output.
  EXPECT_EQ(back, TEVGNQualifiedReference());
}

TEST_F(ReferenceJsonTest, ReferencesJsonCannotHoldAreNotWritten) {
  struct Case {
    const char* what;
    // A plain function pointer is enough since the lambdas capture nothing. Each one may spoil the
    // reference, the caller's members, or both.
    void (*spoil)(TEVGNQualifiedReference&, std::vector<JsonMember>&);
    std::vector<Trace> traces;
  };
  // An invalid kind is first refused by Write, and WriteJson then adds its own trace, hence two in
  // that order. Names that are not UTF-8 show no trace from Write: the binary record can hold
  // them, and just the JSON form cannot.
  const std::vector<Case> cases = {
      {"kind 4",
       [](TEVGNQualifiedReference& r, std::vector<JsonMember>&) { r.kind = 4; },
       {{100, "TEVGNQualifiedReference::Write"}, {100, "TEVGNQualifiedReference::WriteJson"}}},
      {"a name that is not UTF-8",
       [](TEVGNQualifiedReference& r, std::vector<JsonMember>&) { r.name[0] = "f\xC0\xAF"; },
       {{200, "TEVGNQualifiedReference::WriteJson"}}},
      {"a neighbour that is not UTF-8",
       [](TEVGNQualifiedReference& r, std::vector<JsonMember>&) {
         // These three bytes would encode the surrogate U+D800, which UTF-8 forbids although the
         // lead and continuation bytes look well formed.
         r.neighbourhood[2].names[0] = {"\xED\xA0\x80"};
       },
       {{200, "TEVGNQualifiedReference::WriteJson"}}},
      {"an own member with the key of the reference's",
       [](TEVGNQualifiedReference&, std::vector<JsonMember>& o) {
         // The reference writes a member with this key itself, so accepting it would put the same
         // key into the object twice.
         o.push_back({"record", "x"});
       },
       {{300, "TEVGNQualifiedReference::WriteJson"}}},
      {"an own member twice",
       [](TEVGNQualifiedReference&, std::vector<JsonMember>& o) {
         o.push_back({"body", "x"});
         o.push_back({"body", "y"});
       },
       {{300, "TEVGNQualifiedReference::WriteJson"}}},
      {"an own member without key",
       [](TEVGNQualifiedReference&, std::vector<JsonMember>& o) {
         o.push_back({"", "x"});
       },
       {{300, "TEVGNQualifiedReference::WriteJson"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Traces pile up in the fixture across the cases, so without this the second case would also
    // see those of the first.
    traces.Clear();
    TEVGNQualifiedReference reference = Sample();
    std::vector<JsonMember> own;
    c.spoil(reference, own);
    // The stale content shows that a refused write empties the text, leaving nothing that could be
    // saved by mistake.
    std::string text = "stale";
    EXPECT_TRUE(FAILED(reference.WriteJson(text, own)));
    EXPECT_TRUE(text.empty());
    EXPECT_THAT(traces.All(), ElementsAreArray(c.traces));
  }
}

TEST_F(ReferenceJsonTest, DamagedFormsAreRefusedWithTheByteAndTheCheck) {
  const std::string good = Json(Sample());
  // The good text with the first iFrom replaced by iTo.
  const auto edited = [&](const std::string& iFrom, const std::string& iTo) {
    // Works on a copy and changes the first match alone, so a search text must be distinctive
    // enough to hit the intended place. If it is not found, the expectation names it before
    // replace throws out_of_range.
    std::string text = good;
    const std::size_t at = text.find(iFrom);
    EXPECT_NE(at, std::string::npos) << iFrom;
    return text.replace(at, iFrom.size(), iTo);
  };
  const auto line = [&](const std::string& iStart) {  // the whole line that starts with iStart
    // The result includes the newline before the line but not the one after it. Replacing it with
    // nothing therefore removes the line without leaving a blank one.
    const std::size_t at = good.find("\n" + iStart);
    return good.substr(at, good.find('\n', at + 1) - at);
  };
  // The first 48 hex digits stand for 24 bytes. The flipped digit, at index 47, is the low half of
  // byte 23, which lies in the length of the name's second string, yet it is the checksum that
  // reports it.
  const std::string record = good.substr(good.find("\"record\": \"") + 11, 48);
  struct Case {
    const char* what;
    std::string text;
    int code;
    std::string message;
    // Giving the text found at the fault spares the table byte offsets, which would shift with any
    // change to the sample.
    std::string at;  // the text from the byte at fault on (its start), or "" for the end of the text
    std::vector<Trace> inner = {};  // traces from the record's reader, before the form's
  };
  // Well-formed but 100000 levels deep. The reader must refuse it by its type at the first
  // bracket; descending into it by recursion could exhaust the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Codes tell the kind of fault: 200 syntax, 300 type, 400 range, 500 repeated, 600 unknown, 700
  // missing, 800 bad value, 900 bad record, 1000 disagreement with the record. Edits leave the
  // record as it was, yet get the earlier codes because that comparison comes last: face changed
  // to prism gives 800, to edge 1000. A missing member is reported at the opening brace of the
  // object that lacks it.
  const Case cases[] = {
      {"no text", "  \n", 200, "no JSON text", ""},
      {"an array", "[]", 300, "a reference's JSON form must be an object, not an array", "[]"},
      {"not JSON", "{\"kind\" x", 200, "':' expected after a member's key", "x"},
      {"a key without quotes", "{kind: 1}", 200, "a member's key in quotes expected", "kind"},
      {"text after the object", good + "{}", 200, "text after the reference's JSON object", "{}"},
      {"a comma before the end", edited("\"\n}", "\",\n}"), 200, "a comma before '}'", "}"},
      {"a comma before an array's end", edited("\"e1\"\n", "\"e1\",\n"), 200, "a comma before ']'", "]"},
      {"a string cut short", good.substr(0, good.find("\"f1\"") + 3), 200,
       "a string without its closing quote", "\"f1"},
      {"a raw control character", edited("f1", "f\t1"), 200, "a control character in a string", "\t1"},
      {"an unknown escape", edited("f1", "f\\x1"), 200, "an unknown escape \\x", "\\x1"},
      {"a lone high surrogate", edited("f1", "\\ud800f1"), 200, "a high surrogate without its low one",
       "\\ud800"},
      {"a lone low surrogate", edited("f1", "\\udc00"), 200, "a lone low surrogate", "\\udc00"},
      {"a short \\u escape", edited("f1", "\\u00e"), 200, "without four hex digits", "\\u00e"},
      {"a byte that is not UTF-8", edited("f1", "f\xFF"), 200, "a byte that is not UTF-8", "\xFF"},
      {"an overlong UTF-8 form", edited("f1", "\xC0\xAF"), 200, "a byte that is not UTF-8", "\xC0\xAF"},
      {"a UTF-8 surrogate", edited("f1", "\xED\xA0\x80"), 200, "a byte that is not UTF-8", "\xED\xA0\x80"},
      {"a leading zero", edited("\"version\": 1", "\"version\": 01"), 200, "a number with a leading zero",
       "01"},
      {"a version as text", edited("\"version\": 1", "\"version\": \"1\""), 300,
       "\"version\" must be a number, not a string", "\"1\""},
      {"a version with a fraction", edited("\"version\": 1", "\"version\": 1.0"), 300,
       "\"version\" must be a whole number, without fraction or exponent", "1.0"},
      {"a version beyond a double", edited("\"version\": 1", "\"version\": 1e999"), 300,
       "\"version\" must be a whole number, without fraction or exponent", "1e999"},
      {"a version beyond 16 bits", edited("\"version\": 1", "\"version\": 65536"), 400,
       "\"version\" 65536 is out of range (1 to 65535)", "65536"},
      {"a version beyond 64 bits", edited("\"version\": 1", "\"version\": -99999999999999999999"), 400,
       "\"version\" -99999999999999999999 is out of range (1 to 65535)", "-999"},
      {"strength as text", edited("\"strong\": true", "\"strong\": \"yes\""), 300,
       "\"strong\" must be true or false, not a string", "\"yes\""},
      {"strength misspelt", edited("\"strong\": true", "\"strong\": tru"), 200, "neither true nor false",
       "tru"},
      {"a number in the name", edited("\"f1\"", "1"), 300,
       "a string of \"name\" must be a string, not a number", "1,"},
      {"a name nested 100000 deep", edited("\"name\": [", "\"name\": [" + deep + ","), 300,
       "a string of \"name\" must be a string, not an array", "[[["},
      {"neighbourhood as an object",
       edited(line("  \"neighbourhood\": ["), "\n  \"neighbourhood\": {}, \"x\": ["), 300,
       "\"neighbourhood\" must be an array of groups, not an object", "{}"},
      {"a member twice", edited("\"strong\"", "\"kind\": \"face\",\n  \"strong\""), 500,
       "the member \"kind\" a second time", "\"kind\": \"face\",\n  \"strong\""},
      {"a group's member twice",
       edited("\"role\": \"inner_loop\",", "\"role\": \"inner_loop\", \"role\": \"shell\","), 500,
       "the member \"role\" a second time in a group", "\"role\": \"shell\""},
      {"an unknown member", edited("\"strong\"", "\"strength\""), 600, "an unknown member \"strength\"",
       "\"strength\""},
      {"an unknown member in a group", edited("\"role\": \"inner_loop\"", "\"rol\": \"inner_loop\""), 600,
       "an unknown member \"rol\" in a group", "\"rol\""},
      {"no kind", edited(line("  \"kind\""), ""), 700, "no \"kind\"", "{\n  \"version\""},
      {"neither version nor record",
       edited("," + line("  \"record\""), "").replace(good.find("\n  \"version\""), 16, ""), 700,
       "neither \"version\" nor \"record\"", "{"},
      {"a group without names",
       edited("{\n      \"role\": \"adjacent_faces\"",
              "{\"role\": \"shell\"}, {\n      \"role\": \"adjacent_faces\""),
       700, "a group without \"names\"", "{\"role\": \"shell\"}"},
      {"version 2", edited("\"version\": 1", "\"version\": 2"), 800, "an unknown reference version 2", "2,"},
      {"an unknown kind", edited("\"face\"", "\"prism\""), 800,
       "an unknown kind \"prism\" (vertex, edge, face or volume)", "\"prism\""},
      {"an unknown role", edited("\"inner_loop\"", "\"hole\""), 800, "an unknown role \"hole\"", "\"hole\""},
      {"an empty string", edited("\"f1\"", "\"\""), 800, "an empty string in \"name\"", "\"\","},
      {"a NUL", edited("\"e3\"", "\"e\\u0000\""), 800, "a string with a NUL in a neighbour's name",
       "\"e\\u0000\""},
      {"a record that is not hex", edited("\"record\": \"", "\"record\": \"zz"), 900,
       "the \"record\" is not hex (pairs of 0-9, a-f)", "\"zz"},
      {"a record of odd length", edited("\"record\": \"", "\"record\": \"0"), 900,
       "the \"record\" is not hex (pairs of 0-9, a-f)", "\"0"},
      {"a record with a flipped digit",
       edited(record, record.substr(0, 47) + (record[47] == '0' ? "1" : "0")),
       900,
       "the \"record\" is refused: reference record damaged (checksum mismatch) at byte",
       "\"5445",
       {{400, "TEVGNQualifiedReference::Read"}}},
      {"the kind edited", edited("\"face\"", "\"edge\""), 1000, "\"kind\" does not say what the record says",
       "\"edge\""},
      {"the name edited", edited("\"f1\"", "\"f9\""), 1000, "\"name\" does not say what the record says",
       "[\n    \"f9\""},
      {"the strength edited", edited("\"strong\": true", "\"strong\": false"), 1000,
       "\"strong\" does not say what the record says", "false"},
      {"a neighbour edited", edited("\"g\"", "\"h\""), 1000,
       "\"neighbourhood\" does not say what the record says", "[\n    {"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    traces.Clear();
    TEVGNQualifiedReference back = Sample();
    // One entry to begin with, so that the check for an empty list proves a refusal clears it.
    std::vector<JsonMember> own(1);
    std::string error;
    std::size_t at = 0;
    EXPECT_TRUE(FAILED(TEVGNQualifiedReference::ReadJson(c.text, {}, back, own, error, at)));
    EXPECT_EQ(back, TEVGNQualifiedReference());
    EXPECT_TRUE(own.empty());
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_EQ(c.text.substr(at, c.at.size()), c.at) << "at byte " << at;
    std::vector<Trace> expected = c.inner;
    // The record's reader traces first and the form's reader after it, so the form's own trace is
    // the last one.
    expected.push_back({c.code, "TEVGNQualifiedReference::ReadJson"});
    EXPECT_THAT(traces.All(), ElementsAreArray(expected));
    // The short reader says the same, with the byte.
    EXPECT_TRUE(FAILED(TEVGNQualifiedReference::ReadJson(c.text, back, error)));
    EXPECT_THAT(error, HasSubstr(c.message));
    // The short reader has no offset parameter and appends it to the message instead. For a
    // damaged record the message then holds two offsets: the byte within the record, and last the
    // byte within the text.
    EXPECT_THAT(error, testing::EndsWith(" at byte " + std::to_string(at)));
  }

  // A name without a string, and a form larger than the reader reads.
  TEVGNQualifiedReference back;
  std::string error;
  traces.Clear();
  TEVGNQualifiedReference unnamed = Sample();
  std::string text = good;
  // Cuts out what lies between the brackets of the name; 9 is the length of the search text up to
  // and including the opening bracket. The name comes before the neighbourhood, so the first empty
  // array in the result is the name and not the unnamed edge.
  text.replace(text.find("\"name\": [") + 9, text.find("],\n  \"strong\"") - text.find("\"name\": [") - 9,
               "");
  EXPECT_TRUE(FAILED(TEVGNQualifiedReference::ReadJson(text, back, error)));
  EXPECT_EQ(error, "\"name\" has no string at byte " + std::to_string(text.find("[]")));
  // One byte over the limit, and all blanks: the trace code 100 instead of the 200 for a text
  // without JSON shows that the size is checked before the content is looked at.
  std::string large(TEVGNQualifiedReference::kMaxJsonSize + 1, ' ');
  EXPECT_TRUE(FAILED(TEVGNQualifiedReference::ReadJson(large, back, error)));
  EXPECT_THAT(error, HasSubstr("more than the 16777216 read at byte 16777216"));
  EXPECT_THAT(traces.All(), ElementsAre(Trace{800, "TEVGNQualifiedReference::ReadJson"},
                                        Trace{100, "TEVGNQualifiedReference::ReadJson"}));

  // Every shorter text is refused, whatever the place of the cut.
  for (std::size_t size = 0; size + 1 < good.size(); ++size) {
    EXPECT_TRUE(FAILED(TEVGNQualifiedReference::ReadJson(good.substr(0, size), back, error))) << size;
    EXPECT_EQ(back, TEVGNQualifiedReference());
  }
}

}  // namespace
