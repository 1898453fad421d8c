// The name attribute: the reference it holds on its name, its record and its registration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "AttributeTestSupport.h"
#include "CountedContract.h"
#include "TEVBody.h"
#include "TEVMathStream.h"
#include "TEVModelerTestSwitches.h"
#include "TEVNUVAttrId.h"
#include "TEVRegistrationLog.h"
#include "attributes/TEVGNStartUp.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Reads and writes one attribute through an in-memory stream, so that a test can compare the exact
// bytes of a record.
class NameAttributeTest : public AttributeTest {
 protected:
  // Returns the bytes that Stream appended to a fresh stream. An attribute without a name gives an
  // empty vector.
  static std::vector<unsigned char> Written(TEVGNNameAttribute& iAttribute) {
    TEVMathStream stream;
    iAttribute.Stream(stream);
    return stream.Data();
  }
  // Reads the record into the attribute; the whole record must be read.
  static void Read(TEVGNNameAttribute& iAttribute, std::vector<unsigned char> iRecord) {
    TEVMathStream stream(std::move(iRecord));
    iAttribute.UnStream(stream);
    // A record read short or long would put a reader at the wrong byte for whatever follows it, so
    // leftovers count as a failure here.
    EXPECT_EQ(stream.Remaining(), 0u);
  }
};

}  // namespace

TEST_F(NameAttributeTest, HoldsOneReferenceToItsNameAndLendsIt) {
  NamePtr name = MakeName({"abc"});
  ASSERT_TRUE(name);
  // The baseline: name is the sole owner, so the second reference seen below must be the
  // attribute's.
  EXPECT_EQ(RefCount(name.Get()), 1u);
  {
    // The inner scope destroys the attribute before the last count is checked, which shows that
    // its destructor gives the name's reference back.
    AttributePtr attribute(new TEVGNNameAttribute(name.Get()));
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->GetRefCount(), 1u) << "the creator's reference";
    EXPECT_EQ(RefCount(name.Get()), 2u);
    // The caller gets a plain pointer without a reference, so it must not release it.
    TEVGNName* lent = nullptr;
    EXPECT_EQ(attribute->GetName(lent), S_OK);
    EXPECT_EQ(lent, name.Get());
    EXPECT_EQ(RefCount(name.Get()), 2u) << "GetName lends the name";
  }
  EXPECT_EQ(RefCount(name.Get()), 1u);
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(NameAttributeTest, CellsShareTheAttributeThroughItsCount) {
  NamePtr name = MakeName({"abc"});
  TEVBody_var body = TEVBody::Create();
  ASSERT_TRUE(body);
  TEVCell* first = body->CreateCell(1);
  TEVCell* second = body->CreateCell(2);
  AttributePtr attribute(new TEVGNNameAttribute(name.Get()));
  ASSERT_EQ(first->PutAttribute(attribute.Get()), S_OK);
  ASSERT_EQ(second->PutAttribute(attribute.Get()), S_OK);
  // One reference is the creator's and each of the two cells added its own, which makes three.
  EXPECT_EQ(attribute->GetRefCount(), 3u);
  EXPECT_EQ(first->FindAttribute(attribute->GetAttributeId()), attribute.Get());
  // Reset clears the smart pointer, so a raw pointer is kept to look at the attribute afterwards.
  // It stays valid because two cells still hold references.
  TEVNUVAttribute* onCell = attribute.Get();
  attribute.Reset();  // the creator lets go; the cells keep it alive
  EXPECT_EQ(onCell->GetRefCount(), 2u);
  EXPECT_EQ(NameOf(second->FindAttribute(onCell->GetAttributeId())), name.Get());
  // One reference is the test's and one the attribute's. Sharing the attribute between cells adds
  // none to the name.
  EXPECT_EQ(RefCount(name.Get()), 2u);
}

TEST_F(NameAttributeTest, WithoutANameNothingIsWritten) {
  AttributePtr fromNull(new TEVGNNameAttribute(nullptr));
  AttributePtr empty = MakeEmptyAttribute();
  // A null name given to the constructor and an attribute made empty must behave alike.
  for (TEVGNNameAttribute* attribute : {fromNull.Get(), empty.Get()}) {
    ASSERT_NE(attribute, nullptr);
    traces.Clear();
    const NamePtr other = MakeName({"other"});
    TEVGNName* name = other.Get();  // GetName must overwrite it
    EXPECT_EQ(attribute->GetName(name), S_OK);
    EXPECT_EQ(name, nullptr);
    // Not even the leading kind byte is written, so a nameless attribute takes no room in the
    // stream. The trace below is the sole sign of it.
    EXPECT_THAT(Written(*attribute), IsEmpty());
    EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameAttribute::Stream"}));
    EXPECT_EQ(attribute->GetRefCount(), 1u);
  }
}

// The attribute's record is its name's record: these bytes are the file format.
TEST_F(NameAttributeTest, RecordsRoundTripIntoAnAttributeFromTheCreator) {
  struct Case {
    const char* label;
    NamePtr name;
    std::vector<unsigned char> record;
  };
  std::vector<Case> cases;
  // The leading 1 marks a simple name. The text's length follows in four bytes, lowest first, then
  // the characters: 3, 0, 0, 0 and abc.
  cases.push_back({"simple abc", MakeName({"abc"}), {1, 3, 0, 0, 0, 'a', 'b', 'c'}});
  // The leading 0 marks a composed name. Next comes the number of strings, here 2, and each string
  // then carries its own four-byte length.
  cases.push_back({"composed a b", MakeName({"a", "b"}), {0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b'}});
  // A composed name of one string keeps its kind: it is written as 0 with a count of 1, not as the
  // shorter simple record.
  cases.push_back({"composed of one", MakeComposed({"q"}), {0, 1, 0, 0, 0, 1, 0, 0, 0, 'q'}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    AttributePtr written(new TEVGNNameAttribute(c.name.Get()));
    EXPECT_THAT(Written(*written), ElementsAreArray(c.record));

    AttributePtr read = MakeEmptyAttribute();
    ASSERT_TRUE(read);
    Read(*read, c.record);
    TEVGNName* back = NameOf(read.Get());
    ASSERT_NE(back, nullptr);
    // Reading builds a new name object, so the checks that follow compare kind, texts and content
    // instead of addresses.
    EXPECT_NE(back, c.name.Get());
    EXPECT_EQ(back->IsSimple(), c.name->IsSimple());
    EXPECT_EQ(Texts(*back), Texts(*c.name));
    bool equal = false;
    ASSERT_EQ(back->IsEqual(c.name.Get(), equal), S_OK);
    EXPECT_TRUE(equal);
    EXPECT_EQ(RefCount(back), 1u) << "the read name's one reference belongs to the attribute";
    // Writing what was read must give the same bytes again, so loading and saving a name does not
    // change its record.
    EXPECT_THAT(Written(*read), ElementsAreArray(c.record));
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(NameAttributeTest, SimpleRecordWithAnEmptyTextLeavesNoName) {
  AttributePtr attribute = MakeEmptyAttribute();
  ASSERT_TRUE(attribute);
  // Kind 1 with length 0. Read also checks that all five bytes are consumed, although no name
  // comes out of them.
  Read(*attribute, {1, 0, 0, 0, 0});
  EXPECT_EQ(NameOf(attribute.Get()), nullptr);
  // The innermost function reports first and each caller adds its own trace on the way out, so the
  // order shows where the refusal began.
  EXPECT_THAT(
      traces.All(),
      ElementsAre(Trace{100, "TEVGNNameSimple::CreateSimpleName"}, Trace{100, "TEVGNNameSimple::Unstream"},
                  Trace{100, "TEVGNNameRoot::Unstream"}, Trace{100, "TEVGNNameAttribute::UnStream"}));
}

TEST_F(NameAttributeTest, ComposedRecordOfZeroStringsIsReadAndWrittenWhole) {
  AttributePtr attribute = MakeEmptyAttribute();
  ASSERT_TRUE(attribute);
  // Kind 0 with a count of 0. Unlike the simple record with an empty text, this gives a real name
  // that just has no strings.
  Read(*attribute, {0, 0, 0, 0, 0});
  TEVGNName* name = NameOf(attribute.Get());
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(name->IsSimple());
  EXPECT_THAT(Texts(*name), IsEmpty());
  EXPECT_THAT(traces.All(), IsEmpty());

  // Written again it is refused, but its record is complete, so the record after it still reads.
  AttributePtr next(new TEVGNNameAttribute(MakeName({"next"}).Get()));
  // Both records go into one stream: 5 bytes for the empty composed name, then 1 + 4 + 4 = 9 bytes
  // for next.
  TEVMathStream stream;
  attribute->Stream(stream);
  next->Stream(stream);
  // Code 200 reports that the name's own writing failed, while 100 stands for an attribute without
  // a name. The second attribute adds no trace.
  EXPECT_THAT(traces.All(),
              ElementsAre(Trace{200, "TEVGNNameComposed::Stream"}, Trace{200, "TEVGNNameAttribute::Stream"}));
  TEVMathStream in(stream.Data());
  AttributePtr first = MakeEmptyAttribute(), second = MakeEmptyAttribute();
  // The stream has a single read position, so the attributes must be read in the order they were
  // written.
  first->UnStream(in);
  second->UnStream(in);
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_NE(NameOf(first.Get()), nullptr);
  EXPECT_THAT(Texts(*NameOf(first.Get())), IsEmpty());
  ASSERT_NE(NameOf(second.Get()), nullptr);
  EXPECT_THAT(Texts(*NameOf(second.Get())), ElementsAre("next"));
}

// UnStream on an attribute that already holds a name gives that name's reference back first.
TEST_F(NameAttributeTest, UnStreamReleasesTheNameItHeld) {
  struct Case {
    const char* label;
    std::vector<unsigned char> record;
    bool throws;
    std::vector<std::string> texts;  // of the name read; empty for no name
    std::vector<Trace> traces;
  };
  // The damaged record announces five strings but holds one, so the stream runs out and throws.
  // The refused record is complete, so it ends in traces and no exception.
  const std::vector<Case> cases = {
      {"a readable record", {1, 3, 0, 0, 0, 'n', 'e', 'w'}, false, {"new"}, {}},
      {"a refused record",
       {1, 0, 0, 0, 0},
       false,
       {},
       {{100, "TEVGNNameSimple::CreateSimpleName"},
        {100, "TEVGNNameSimple::Unstream"},
        {100, "TEVGNNameRoot::Unstream"},
        {100, "TEVGNNameAttribute::UnStream"}}},
      {"a damaged record", {0, 5, 0, 0, 0, 1, 0, 0, 0, 'a'}, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    traces.Clear();
    // Each case gets its own old name, because the exact counts below would be upset by references
    // left from another case.
    NamePtr old = MakeName({"old"});
    {
      AttributePtr attribute(new TEVGNNameAttribute(old.Get()));
      EXPECT_EQ(RefCount(old.Get()), 2u);
      TEVMathStream stream(c.record);
      if (c.throws) {
        EXPECT_THROW(attribute->UnStream(stream), TEVMathStreamError);
      } else {
        attribute->UnStream(stream);
      }
      // This must hold after the exception too: the old name is let go even when the new record
      // cannot be read.
      EXPECT_EQ(RefCount(old.Get()), 1u) << "the held name was not released";
      TEVGNName* now = NameOf(attribute.Get());
      if (c.texts.empty()) {
        EXPECT_EQ(now, nullptr);
      } else {
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(Texts(*now), c.texts);
        EXPECT_EQ(RefCount(now), 1u);
      }
      EXPECT_EQ(traces.All(), c.traces);
    }
    // The attribute is gone by now. A second release of the old name would show here as a count
    // below 1.
    EXPECT_EQ(RefCount(old.Get()), 1u);
  }
}

TEST_F(NameAttributeTest, NoMemoryGivesNoAttributeAndLeavesTheNameAlone) {
  NamePtr name = MakeName({"abc"});
  tev_test::SetNUVVirtualAllocationFails(true);
  EXPECT_EQ(TEVGNNameAttribute::CreateEmpty(), nullptr);
  // The allocation gives null instead of throwing, and the constructor then does not run, so the
  // name's count stays at 1.
  TEVGNNameAttribute* attribute = new TEVGNNameAttribute(name.Get());
  tev_test::SetNUVVirtualAllocationFails(false);
  EXPECT_EQ(attribute, nullptr);
  EXPECT_EQ(RefCount(name.Get()), 1u);
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(NameAttributeTest, EveryAttributeGivesTheRegisteredIdentifierAndDefinition) {
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
  ASSERT_NE(definition, nullptr);
  EXPECT_STREQ(definition->GetClassName(), "TEVGNNameAttribute");
  EXPECT_EQ(definition->GetParentIdentifier(), &TEVNUVStreamAttribute::_UAID);
  EXPECT_EQ(definition->GetVersion(), 1);
  EXPECT_EQ(definition->GetFlags(), 0);
  EXPECT_EQ(definition->GetCreator(), &TEVGNNameAttribute::CreateEmpty);

  // The temporary NamePtr ends with this statement; the attribute's own reference keeps the name
  // alive after it.
  AttributePtr named(new TEVGNNameAttribute(MakeName({"abc"}).Get()));
  AttributePtr empty = MakeEmptyAttribute();
  for (TEVGNNameAttribute* attribute : {named.Get(), empty.Get()}) {
    ASSERT_NE(attribute, nullptr);
    // Identifiers are compared by address, so an attribute must return the registered object
    // itself and not an equal copy.
    EXPECT_EQ(attribute->GetAttributeId(), definition->GetIdentifier());
    EXPECT_EQ(attribute->GetAttributeDefinition(), definition);
    EXPECT_EQ(attribute->IsStreamable(), 1);
    EXPECT_EQ(attribute->GetAttributeId()->IsAKindOf(&TEVNUVStreamAttribute::_UAID), 1);
  }
  std::ostringstream dump;
  named->Dump(dump);
  EXPECT_EQ(dump.str(), "TEVGNNameAttribute attribute, count 1\n");

  // Start-up again registers nothing more: every step says it was done.
  const std::size_t mark = TEVRegistrationLogMark();
  // The mark was taken just before this call, so the log since then shows what this second run
  // alone registered.
  TEVGNStartUp::Run();
  EXPECT_TRUE(TEVRegistrationLogSince(mark).empty());
  EXPECT_EQ(named->GetAttributeId(), definition->GetIdentifier());
}

namespace {

// The shared counting tests run on attributes from three origins: built on a name, created empty,
// and filled from a record. Each Make returns a raw pointer and leaves the reference to its
// caller.
struct AttributeOnANameTraits {
  using Type = TEVGNNameAttribute;
  static Type* Make() { return new TEVGNNameAttribute(MakeName({"a", "b"}).Get()); }
};

struct EmptyAttributeTraits {
  using Type = TEVGNNameAttribute;
  // Detach gives the pointer up without releasing it. Otherwise the temporary would drop the sole
  // reference before the caller saw the attribute.
  static Type* Make() { return MakeEmptyAttribute().Detach(); }
};

struct ReadAttributeTraits {
  using Type = TEVGNNameAttribute;
  static Type* Make() {
    AttributePtr attribute = MakeEmptyAttribute();
    TEVMathStream record({1, 1, 0, 0, 0, 'x'});
    // Without an attribute there is nothing to read into, and Make then returns null.
    if (attribute) attribute->UnStream(record);
    return attribute.Detach();
  }
};

using CountedAttributes = ::testing::Types<AttributeOnANameTraits, EmptyAttributeTraits, ReadAttributeTraits>;
INSTANTIATE_TYPED_TEST_SUITE_P(NameAttributes, CountedContract, CountedAttributes);

}  // namespace
