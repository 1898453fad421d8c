/*
 * Exercises the translator that walks a modelling journal and gives the cells of a result body
 * their names. A test builds cells and journal items through the fixture, runs the conversion once
 * and compares names, attribute identity, reference counts and the chain of error traces.
 * Conversion has two phases that the tests keep apart: the walk treats the journal's items in
 * order, then a completion phase names the expected cells that no item treated. A failure in the
 * walk means the second phase does not run. The translator works on the fixture's operation, body
 * and journal, so a test that restarts the fixture also makes a new translator.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LiveObjects.h"
#include "SessionTestSupport.h"
#include "TEVCell.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVListPtrTEVGeometry.h"
#include "TEVModelerTestSwitches.h"
#include "TEVNUVAttribute.h"
#include "TEVSysTestSwitches.h"
#include "names/TEVGNNameFactory.h"
#include "session/TEVGNJournalTranslator.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Adds a translator, an unrelated earlier body and name-building helpers to the session fixture.
// Expected names are mostly built through the name factory rather than spelled out, so the
// comparisons are about which inputs and text went into a name.
class JournalTranslatorTest : public SessionFixture {
 public:
  void SetUp() override {
    // The base set-up comes first because creating the translator dereferences the operation.
    SessionFixture::SetUp();
    NewTranslator();
  }

  // Replaces the current translator. The factory hands back a raw pointer that this fixture then
  // owns. ASSERT_EQ leaves only this function, so after a failed creation the previous translator
  // stays in place and the calling test carries on.
  void NewTranslator() {
    TEVGNJournalTranslator* created = nullptr;
    ASSERT_EQ(TEVGNJournalTranslator::CreateTEVGNJournalTranslator(*op, created), S_OK);
    translator.reset(created);
  }

  // Returns the raw result, unchecked, because the failure tests need E_FAIL as much as the others
  // need S_OK. It reads the body and journal at the moment of the call, so a test may swap either
  // beforehand.
  HRESULT Convert() { return translator->ConvertJournalToNaming(body, *journal); }

  // The name CreateGNName gives for these inputs and text under the fixture's identifier.
  NamePtr Derived(std::initializer_list<TEVGNName*> iInputs, const char* iText) {
    TEVListPtrTEVGNName inputs;
    for (TEVGNName* name : iInputs) inputs.Append(name);
    NamePtr name;
    EXPECT_EQ(TEVGNNameFactory::CreateGNName(*op, inputs, TEVUnicodeString(iText), name.Out()), S_OK);
    return name;
  }

  // A null name or a comparison that itself fails counts as unequal. A true result therefore also
  // proves that both names exist.
  static bool Equal(const TEVGNName* iFirst, const TEVGNName* iSecond) {
    bool equal = false;
    return iFirst && iSecond && SUCCEEDED(iFirst->IsEqual(iSecond, equal)) && equal;
  }

  // A cell of an earlier operation's result body, named by that operation.
  TEVCell* EarlierCell(const char* iName) {
    TEVCell* cell = earlier->CreateCell(2);
    GiveName(cell, {iName});
    return cell;
  }

  // Tests drop this early to see which references the translator's attribute manager was holding.
  std::unique_ptr<TEVGNJournalTranslator> translator;
  // Owns the cells that EarlierCell returns, so those raw pointers stay usable when a test
  // restarts the fixture between cases.
  TEVBody_var earlier = TEVBody::Create();
};

}  // namespace

TEST_F(JournalTranslatorTest, EmptyJournalNamesEveryExpectedCellFromTheIdentifierAlone) {
  TEVCell* a = NewCell();
  TEVCell* b = NewCell(1);
  TEVCell* c = NewCell(0);
  TEVCell* notExpected = NewCell();
  // Four entries but three distinct cells, which is why the attribute's count further down is 3
  // and not 4.
  Expect({a, b, a, c});  // a cell reported twice is named once

  ASSERT_EQ(Convert(), S_OK);
  EXPECT_THAT(traces.All(), IsEmpty());
  EXPECT_EQ(journal->GetTassCount(), 1);
  for (TEVCell* cell : {a, b, c}) {
    EXPECT_THAT(StringsOf(cell), ElementsAre(kIdentifierOnly));
    EXPECT_TRUE(NameOf(cell)->IsSimple());
    // One attribute object, so one name object, for all of them.
    EXPECT_EQ(AttributeOf(cell), AttributeOf(a));
  }
  // Being in the body is not enough: a cell missing from the expected list and from the journal
  // stays without an attribute.
  EXPECT_EQ(AttributeOf(notExpected), nullptr);
  TEVGNName* name = NameOf(a);
  EXPECT_EQ(RefCount(name), 2u) << "the attribute's and the manager's couple's";

  // Destroying the translator gives up the manager's reference, taking the name from 2 to 1. The
  // raw pointer stays valid because the attribute on the cells still holds it.
  translator.reset();
  EXPECT_EQ(RefCount(name), 1u) << "the attribute holds the name alone after the call";
  EXPECT_EQ(AttributeOf(a)->GetRefCount(), 3u) << "one per cell";
  // Only the fixture's own reference to the operation is left once the translator is gone.
  EXPECT_EQ(RefCount(op.Get()), 1u);
}

TEST_F(JournalTranslatorTest, CreationGivesItsOutputsOneNameFromTheInputsAndTheText) {
  TEVCell* x = NewCell();
  TEVCell* y = NewCell();
  GiveName(x, {"x"});
  GiveName(y, {"y"});
  TEVCell* out1 = NewCell(1);
  TEVCell* out2 = NewCell(1);
  TEVCell* out3 = NewCell(1);
  TEVCell* untreated = NewCell(0);
  // One item with two inputs and three outputs: the outputs share a single name and a single
  // attribute object, with nothing in the name to tell one output from another.
  AddItem(kTEVNUVItemCreate, {x, y}, {out1, out2, out3}, "Pad.1");
  Expect({out1, out2, out3, untreated});

  ASSERT_EQ(Convert(), S_OK);
  // Built after the conversion from the inputs' current names, which is valid because a creation
  // reads its inputs and leaves their names alone, as the last check confirms.
  const NamePtr expected = Derived({NameOf(x), NameOf(y)}, "Pad.1");
  for (TEVCell* cell : {out1, out2, out3}) {
    EXPECT_TRUE(Equal(NameOf(cell), expected.Get()));
    EXPECT_EQ(AttributeOf(cell), AttributeOf(out1));
  }
  // Treated cells are not named again in the completion phase; the untreated one is.
  EXPECT_THAT(StringsOf(untreated), ElementsAre(kIdentifierOnly));
  EXPECT_NE(AttributeOf(untreated), AttributeOf(out1));
  EXPECT_THAT(StringsOf(x), ElementsAre("x"));
}

TEST_F(JournalTranslatorTest, CreationWithoutInputsDigestsTheIdentifierAndTheText) {
  TEVCell* face = NewCell();
  TEVCell* plain = NewCell();
  TEVCell* untreated = NewCell();
  AddItem(kTEVNUVItemCreate, {}, {face}, "Block.1");
  AddItem(kTEVNUVItemCreate, {}, {plain});  // no text: the identifier-only name
  Expect({face, plain, untreated});

  ASSERT_EQ(Convert(), S_OK);
  // A literal digest instead of Derived: the factory makes both the translator's name and
  // Derived's, so a change in what gets hashed would go unnoticed if only those two were compared.
  EXPECT_THAT(StringsOf(face), ElementsAre("3ed73a1bf9bb8ffe40a4d2bd155fec0c"));  // md5 of text + "Block.1"
  EXPECT_TRUE(NameOf(face)->IsSimple());
  // Equal names through one manager share one attribute, whichever phase made them.
  EXPECT_THAT(StringsOf(plain), ElementsAre(kIdentifierOnly));
  // The journal walk named one of these cells and the completion phase the other, yet both asked
  // the same manager for the same name.
  EXPECT_EQ(AttributeOf(untreated), AttributeOf(plain));
}

// Items of more inputs than the translator holds in itself, then fewer again: each item's name is
// made from its own inputs alone, in the order the names give.
TEST_F(JournalTranslatorTest, ItemsOfManyInputsAndThenOfFewGiveTheNamesOfTheirOwnInputs) {
  std::vector<TEVCell*> in;
  for (const char* text : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}) {
    in.push_back(NewCell());
    GiveName(in.back(), {text});
  }
  TEVCell* many = NewCell();
  TEVCell* merged = NewCell();
  TEVCell* few = NewCell();
  TEVCell* after = NewCell();
  // The input counts run 12, 10, 2, 1, so names left over from a longer item would show up in a
  // shorter one. The last letter is listed first to make the input order differ from the
  // alphabetical one.
  AddItem(kTEVNUVItemCreate,
          {in[11], in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], in[9], in[10]}, {many},
          "t");
  AddItem(kTEVNUVItemMerge, {in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8], in[9]}, {merged});
  // Listed as c, b while the expected name below is built from b, c: the order of the inputs does
  // not influence the derived name.
  AddItem(kTEVNUVItemCreate, {in[2], in[1]}, {few}, "t");
  AddItem(kTEVNUVItemCreate, {in[3]}, {after}, "t");
  ASSERT_EQ(Convert(), S_OK);
  EXPECT_THAT(traces.All(), IsEmpty());
  TEVListPtrTEVGNName all;
  // Rebuilds the item's own order: i = 0 gives 11, i = 1 gives 0, and i = 11 gives 22 % 12 = 10.
  for (std::size_t i = 0; i < 12; ++i) all.Append(NameOf(in[(i + 11) % 12]));
  NamePtr expected;
  ASSERT_EQ(TEVGNNameFactory::CreateGNName(*op, all, TEVUnicodeString("t"), expected.Out()), S_OK);
  EXPECT_TRUE(Equal(NameOf(many), expected.Get()));
  EXPECT_TRUE(Equal(NameOf(merged), MakeName({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}).Get()));
  EXPECT_TRUE(Equal(NameOf(few), Derived({NameOf(in[1]), NameOf(in[2])}, "t").Get()));
  EXPECT_TRUE(Equal(NameOf(after), Derived({NameOf(in[3])}, "t").Get()));
  EXPECT_FALSE(Equal(NameOf(few), NameOf(many)));
}

TEST_F(JournalTranslatorTest, TransfersPassTheInputsAttributeOn) {
  // Both types go into one journal and are converted together, since either one passes the input's
  // attribute on unchanged.
  for (const int type : {kTEVNUVItemKeep, kTEVNUVItemModify}) {
    SCOPED_TRACE(type);
    TEVCell* input = NewCell();
    GiveName(input, {"kept"});
    TEVCell* first = NewCell();
    TEVCell* second = NewCell();
    AddItem(type, {input}, {first, second});
  }
  ASSERT_EQ(Convert(), S_OK);
  EXPECT_THAT(traces.All(), IsEmpty());
  for (int group = 0; group < 2; ++group) {
    // Cells are numbered from 1 in creation order, three to a group: group 0 has input 1 and
    // outputs 2 and 3, group 1 has input 4 and outputs 5 and 6. Creating another cell in the loop
    // above would break this arithmetic.
    TEVCell* input = body->GetCell(3 * group + 1);
    for (int k = 2; k <= 3; ++k) EXPECT_EQ(AttributeOf(body->GetCell(3 * group + k)), AttributeOf(input));
    // One reference for the input and one for each of two outputs. The translator is still alive
    // here, so the count also shows that it keeps no reference to an attribute it only passes on.
    EXPECT_EQ(AttributeOf(input)->GetRefCount(), 3u);
  }
}

TEST_F(JournalTranslatorTest, TransferOfAnUnnamedInputWithoutOutputsSucceeds) {
  TEVCell* input = NewCell();
  // The missing name matters only when there is an output to pass it to. The same item with one
  // output fails, as the first case of FailingItemsStopTheWalk shows.
  AddItem(kTEVNUVItemKeep, {input}, {});
  ASSERT_EQ(Convert(), S_OK);
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(JournalTranslatorTest, CompositionOfTwoNamedInputs) {
  TEVCell* p = NewCell();
  TEVCell* q = NewCell();
  GiveName(p, {"p"});
  GiveName(q, {"q", "r"});
  TEVCell* out = NewCell(3);
  AddItem(kTEVNUVItemMerge, {p, q}, {out});
  ASSERT_EQ(Convert(), S_OK);
  EXPECT_FALSE(NameOf(out)->IsSimple());
  // The composed name is flat: p together with q and r gives three parts, not a pair holding a
  // pair. The parts are listed in reverse here because their order does not affect equality.
  EXPECT_TRUE(Equal(NameOf(out), MakeName({"r", "q", "p"}).Get()));
}

TEST_F(JournalTranslatorTest, EntriesWithoutItemAndOtherTypesAreSkipped) {
  TEVCell* input = NewCell();
  GiveName(input, {"in"});
  TEVCell* skipped22 = NewCell();
  TEVCell* skipped26 = NewCell();
  TEVCell* skippedNegative = NewCell();
  TEVCell* last = NewCell();
  journal->AppendEntry();
  AddItem(22, {input}, {skipped22});
  AddItem(26, {input}, {skipped26});
  // A negated creation type is an unknown type like 22 and 26; the sign is not dropped before the
  // type is looked at.
  AddItem(-kTEVNUVItemCreate, {input}, {skippedNegative});
  journal->AppendEntry();
  // A valid item placed after the empty and unknown entries, to prove that the walk passes over
  // them instead of ending there.
  AddItem(kTEVNUVItemKeep, {input}, {last});
  Expect({skipped22, skipped26, skippedNegative, last});

  ASSERT_EQ(Convert(), S_OK);
  EXPECT_THAT(traces.All(), IsEmpty());
  EXPECT_EQ(AttributeOf(last), AttributeOf(input));
  // The skipped items' outputs were not treated, so the completion phase names them.
  for (TEVCell* cell : {skipped22, skipped26, skippedNegative}) {
    EXPECT_THAT(StringsOf(cell), ElementsAre(kIdentifierOnly));
  }
}

// A failing item stops the walk: the entries after it are not read and the completion phase does not
// run. Each case writes one failing item into a journal whose next item would name `later` and whose
// body expects `expected`.
TEST_F(JournalTranslatorTest, FailingItemsStopTheWalk) {
  // One failing item and the traces it must leave. The chain is listed innermost call first, so
  // its last element is the trace of the journal walk itself.
  struct Case {
    const char* label;
    std::function<void(JournalTranslatorTest&)> write;
    std::vector<Trace> chain;
  };
  const Trace walk{100, "TEVGNJournalTranslator::ConvertJournalToNaming"};
  // The code tells which step of the item failed: for instance 700 for a transfer that does not
  // have exactly one input, 800 for a transfer input that is not a cell, and 1100 for an output of
  // another body.
  auto item = [](int iCode) { return Trace{iCode, "TEVGNJournalTranslator::ConvertItemToNaming"}; };
  const std::vector<Case> cases = {
      {"transfer of an unnamed input",
       [](JournalTranslatorTest& t) { t.AddItem(kTEVNUVItemKeep, {t.NewCell()}, {t.NewCell()}); },
       {{300, "TEVGNAttributeManager::TransferName"}, item(1000), walk}},
      {"transfer without input",
       [](JournalTranslatorTest& t) { t.AddItem(kTEVNUVItemModify, {}, {t.NewCell()}); },
       {item(700), walk}},
      {"transfer of two inputs",
       [](JournalTranslatorTest& t) {
         TEVCell* a = t.NewCell();
         TEVCell* b = t.NewCell();
         t.GiveName(a, {"a"});
         t.GiveName(b, {"b"});
         t.AddItem(kTEVNUVItemModify, {a, b}, {t.NewCell()});
       },
       {item(700), walk}},
      {"transfer from an object that is not a cell",
       [](JournalTranslatorTest& t) { t.AddItem(kTEVNUVItemKeep, {t.geometry.GetPointer()}, {t.NewCell()}); },
       {item(800), walk}},
      {"transfer to an object that is not a cell",
       [](JournalTranslatorTest& t) {
         TEVCell* a = t.NewCell();
         t.GiveName(a, {"a"});
         // The bad object follows a good cell, so the check has to reach beyond the first output.
         t.AddItem(kTEVNUVItemKeep, {a}, {t.NewCell(), t.geometry.GetPointer()});
       },
       {item(900), walk}},
      {"creation from an unnamed input",
       [](JournalTranslatorTest& t) { t.AddItem(kTEVNUVItemCreate, {t.NewCell()}, {t.NewCell()}); },
       {{200, "TEVGNAttributeManager::GetNameOfCell"},
        {200, "TEVGNJournalTranslator::GetNamesOf"},
        item(100),
        walk}},
      {"creation from an object that is not a cell",
       [](JournalTranslatorTest& t) {
         t.AddItem(kTEVNUVItemCreate, {t.geometry.GetPointer()}, {t.NewCell()});
       },
       {{200, "TEVGNJournalTranslator::GetNamesOf"}, item(100), walk}},
      {"creation to an object that is not a cell",
       [](JournalTranslatorTest& t) {
         t.AddItem(kTEVNUVItemCreate, {}, {t.NewCell(), t.geometry.GetPointer()});
       },
       {item(500), walk}},
      {"creation whose digest fails",
       [](JournalTranslatorTest& t) {
         // Without inputs or text the name still has to be digested, so the fault below hits the
         // naming and not the reading of inputs.
         t.AddItem(kTEVNUVItemCreate, {}, {t.NewCell()});
         tev_test::SetDigestFault(tev_test::DigestFault::kFail);
       },
       {{300, "TEVGNNameFactory::CreateGNName"}, item(300), walk}},
      {"creation without memory for its attribute",
       [](JournalTranslatorTest& t) {
         t.AddItem(kTEVNUVItemCreate, {}, {t.NewCell()});
         tev_test::SetNUVVirtualAllocationFails(true);
       },
       {{200, "TEVGNAttributeManager::GetOrCreateAttributeFromName"},
        {200, "TEVGNAttributeManager::AddNameToCell"},
        item(600),
        walk}},
      {"composition of one input",
       [](JournalTranslatorTest& t) {
         TEVCell* a = t.NewCell();
         t.GiveName(a, {"a"});
         // A composition needs at least two inputs. One is refused by the name factory just as
         // none is, so the single name is not simply handed on to the output.
         t.AddItem(kTEVNUVItemMerge, {a}, {t.NewCell()});
       },
       {{100, "TEVGNNameFactory::CreateComposedName"},
        {100, "TEVGNNameFactory::ComposeGNNames"},
        item(200),
        walk}},
      {"composition of no input",
       [](JournalTranslatorTest& t) { t.AddItem(kTEVNUVItemMerge, {}, {t.NewCell()}); },
       {{100, "TEVGNNameFactory::CreateComposedName"},
        {100, "TEVGNNameFactory::ComposeGNNames"},
        item(200),
        walk}},
      {"creation to a cell of another body",
       [](JournalTranslatorTest& t) {
         // The first output belongs to the converted body and only the second does not; one
         // foreign cell is enough to refuse the item.
         t.AddItem(21, {}, {t.NewCell(), t.EarlierCell("earlier")});
       },
       {item(1100), walk}},
      {"composition to a cell of another body",
       [](JournalTranslatorTest& t) {
         TEVCell* a = t.NewCell();
         TEVCell* b = t.NewCell();
         t.GiveName(a, {"a"});
         t.GiveName(b, {"b"});
         t.AddItem(25, {a, b}, {t.EarlierCell("earlier")});
       },
       {item(1100), walk}},
      {"transfer to a cell of another body",
       [](JournalTranslatorTest& t) {
         TEVCell* a = t.NewCell();
         t.GiveName(a, {"a"});
         t.AddItem(23, {a}, {t.NewCell(), t.EarlierCell("earlier")});
       },
       {item(1100), walk}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Restart();
    // Needed after each restart, so that the translator belongs to the operation now in use and
    // its manager holds no attributes from the previous case.
    NewTranslator();
    c.write(*this);
    TEVCell* later = NewCell();
    TEVCell* expected = NewCell();
    // Appended after the failing item. This item is valid by itself, so a missing name on its
    // output can only mean that the walk stopped earlier.
    AddItem(kTEVNUVItemCreate, {}, {later}, "later");
    Expect({later, expected});
    // Drops whatever the arrangement traced, leaving the conversion's own chain for the exact
    // comparison.
    traces.Clear();

    EXPECT_EQ(Convert(), E_FAIL);
    EXPECT_THAT(traces.All(), ElementsAreArray(c.chain));
    // The faults are lifted before the remaining checks and before the next case, which would
    // otherwise run under them.
    tev_test::ResetModelerSwitches();
    tev_test::SetDigestFault(tev_test::DigestFault::kNone);
    EXPECT_EQ(AttributeOf(later), nullptr) << "an entry after the failing one was read";
    EXPECT_EQ(AttributeOf(expected), nullptr) << "the completion phase ran";
  }
}

TEST_F(JournalTranslatorTest, OutputsNamedBeforeAFailureKeepTheirNames) {
  TEVCell* first = NewCell();
  // An output that is not a cell is noticed only when its turn comes, after the cell before it was
  // named, and that name is not rolled back. Outputs of another body behave differently: they are
  // refused before the item names anything.
  AddItem(kTEVNUVItemCreate, {}, {first, geometry.GetPointer()}, "Pad.1");
  EXPECT_EQ(Convert(), E_FAIL);
  const NamePtr expected = Derived({}, "Pad.1");
  EXPECT_TRUE(Equal(NameOf(first), expected.Get()));
}

// Cells of an earlier body may be an item's inputs, never its outputs: an item that lists one among
// its outputs is refused before it names anything, so the earlier body keeps its names and the item's
// own outputs stay unnamed; the items before it keep what they gave.
TEST_F(JournalTranslatorTest, OutputsOfAnotherBodyAreRefusedAndNothingOfTheItemIsNamed) {
  // Made once, outside the loop, and used by all four types. A name changed in one round would
  // still be there in the next.
  TEVCell* operand = EarlierCell("operand");
  TEVCell* theirs = EarlierCell("theirs");
  for (const int type : {21, 23, 24, 25}) {
    SCOPED_TRACE(type);
    Restart();
    NewTranslator();
    TEVCell* before = NewCell();
    TEVCell* mine = NewCell();
    // Takes the earlier body's cell as an input, which is allowed, and succeeds before the refused
    // item is reached.
    AddItem(21, {operand}, {before}, "Pad.1");
    AddItem(type,
            type == 25 ? std::initializer_list<TEVGeometry*>{operand, before}
                       : std::initializer_list<TEVGeometry*>{operand},
            {mine, theirs});
    Expect({before, mine});
    traces.Clear();
    EXPECT_EQ(Convert(), E_FAIL);
    EXPECT_THAT(traces.All(), ElementsAre(Trace{1100, "TEVGNJournalTranslator::ConvertItemToNaming"},
                                          Trace{100, "TEVGNJournalTranslator::ConvertJournalToNaming"}));
    EXPECT_THAT(StringsOf(theirs), ElementsAre("theirs"));
    EXPECT_EQ(AttributeOf(mine), nullptr);
    EXPECT_TRUE(Equal(NameOf(before), Derived({NameOf(operand)}, "Pad.1").Get()));
  }
}

TEST_F(JournalTranslatorTest, FailuresOfTheCompletionPhase) {
  // As in the walk's failure test, but the journal stays empty, so the failure arises while the
  // expected cells are being named.
  struct Case {
    const char* label;
    std::function<void(JournalTranslatorTest&)> arrange;
    std::vector<Trace> chain;
  };
  auto walk = [](int iCode) { return Trace{iCode, "TEVGNJournalTranslator::ConvertJournalToNaming"}; };
  const std::vector<Case> cases = {
      {"an expected object that is not a cell",
       [](JournalTranslatorTest& t) {
         // The object in the middle splits the list: the cell before it gets its name, the cell
         // after it is never reached.
         t.Expect({t.NewCell(), t.geometry.GetPointer(), t.NewCell()});
       },
       {walk(300)}},
      {"the digest fails",
       [](JournalTranslatorTest& t) {
         t.Expect({t.NewCell(), t.NewCell()});
         tev_test::SetDigestFault(tev_test::DigestFault::kFail);
       },
       {{300, "TEVGNNameFactory::CreateGNName"}, walk(400)}},
      {"no memory for the attribute",
       [](JournalTranslatorTest& t) {
         t.Expect({t.NewCell(), t.NewCell()});
         tev_test::SetNUVVirtualAllocationFails(true);
       },
       {{200, "TEVGNAttributeManager::GetOrCreateAttributeFromName"},
        {200, "TEVGNAttributeManager::AddNameToCell"},
        walk(600)}},
      {"the manager's table refuses the name",
       [](JournalTranslatorTest& t) {
         t.Expect({t.NewCell(), t.NewCell()});
         tev_test::SetHashTableInsertFails(true);
       },
       {{400, "TEVGNAttributeManager::GetOrCreateAttributeFromName"},
        {200, "TEVGNAttributeManager::AddNameToCell"},
        walk(600)}},
      {"no body",
       [](JournalTranslatorTest& t) { t.body = TEVBody_var(); },
       {{100, "TEVGNAttributeManager::BatchGet"}, walk(200)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Restart();
    NewTranslator();
    c.arrange(*this);
    traces.Clear();
    // Counted after the arrangement and just before the call, so a difference afterwards comes
    // from the conversion alone.
    const long attributes = tev_test::LiveNUVVirtualObjects();
    EXPECT_EQ(Convert(), E_FAIL);
    EXPECT_THAT(traces.All(), ElementsAreArray(c.chain));
    tev_test::ResetModelerSwitches();
    tev_test::SetDigestFault(tev_test::DigestFault::kNone);
    tev_test::SetHashTableInsertFails(false);
    // The case without a body has no cells to look at.
    if (!body) continue;
    // The first expected cell was named only when the failure came after it.
    const bool firstNamed = c.chain.front().code == 300 && c.chain.size() == 1;
    EXPECT_EQ(AttributeOf(body->GetCell(1)) != nullptr, firstNamed);
    EXPECT_EQ(AttributeOf(body->GetCell(body->GetCellCount())), nullptr);
    // A failed conversion may leave one new attribute, the one carried by the first cell, and
    // otherwise none.
    EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), attributes + (firstNamed ? 1 : 0))
        << "an attribute that no cell carries was left alive";
  }
}

TEST_F(JournalTranslatorTest, TwoTranslatorsOfOneOperationGiveEqualNamesButAttributesOfTheirOwn) {
  TEVCell* mine = NewCell();
  Expect({mine});
  ASSERT_EQ(Convert(), S_OK);

  TEVBody_var other = TEVBody::Create();
  TEVCell* theirs = other->CreateCell(2);
  TEVListPtrTEVCell expected;
  expected.Append(theirs);
  ASSERT_EQ(other->SetExpectedCells(expected), S_OK);
  // Left empty, so the second cell is named by the completion phase just as the first one was.
  TEVNUVJournalList otherJournal;
  TEVGNJournalTranslator* second = nullptr;
  ASSERT_EQ(TEVGNJournalTranslator::CreateTEVGNJournalTranslator(*op, second), S_OK);
  const std::unique_ptr<TEVGNJournalTranslator> owner(second);
  ASSERT_EQ(second->ConvertJournalToNaming(other, otherJournal), S_OK);

  // The names agree in value because both translators use the same operation, but sharing objects
  // stops at the translator: each has a manager that knows only the attributes it made.
  EXPECT_TRUE(Equal(NameOf(mine), NameOf(theirs)));
  EXPECT_NE(AttributeOf(mine), AttributeOf(theirs));
  EXPECT_NE(NameOf(mine), NameOf(theirs));
}

TEST_F(JournalTranslatorTest, GetNamesOfLendsTheNamesInInputOrder) {
  TEVCell* b = NewCell();
  TEVCell* a = NewCell();
  GiveName(b, {"b"});
  GiveName(a, {"a"});
  TEVListPtrTEVGeometry objects;
  objects.Append(b);
  objects.Append(a);
  // Listed twice on purpose: repeated objects yield repeated names, so positions in the two lists
  // correspond.
  objects.Append(b);
  TEVListPtrTEVGNName names;
  names.Append(NameOf(a));  // replaced, not appended to

  ASSERT_EQ(translator->GetNamesOf(objects, names), S_OK);
  ASSERT_EQ(names.Size(), 3);
  EXPECT_EQ(names[1], NameOf(b));
  EXPECT_EQ(names[2], NameOf(a));
  EXPECT_EQ(names[3], NameOf(b));
  // Still only the attribute's reference. The list borrows the names and is usable only while the
  // cells keep their attributes.
  EXPECT_EQ(RefCount(NameOf(a)), 1u);

  TEVListPtrTEVGeometry none;
  // An empty input is a success that empties the list, so no names from the previous call remain
  // in it.
  EXPECT_EQ(translator->GetNamesOf(none, names), S_OK);
  EXPECT_EQ(names.Size(), 0);
}

TEST_F(JournalTranslatorTest, CheckNaming) {
  EXPECT_EQ(TEVGNJournalTranslator::CheckNaming(body), S_OK) << "no expected cells";
  TEVCell* named = NewCell();
  TEVCell* unnamed = NewCell();
  GiveName(named, {"n"});
  Expect({named});
  EXPECT_EQ(TEVGNJournalTranslator::CheckNaming(body), S_OK);

  Expect({named, unnamed});
  traces.Clear();
  // Only checks, and creates no name for the unnamed cell. The first trace comes from the lookup
  // on that cell and the callers add theirs on the way out.
  EXPECT_EQ(TEVGNJournalTranslator::CheckNaming(body), E_FAIL);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNAttributeManager::GetNameOfCell"},
                                        Trace{300, "TEVGNAttributeManager::BatchGet"},
                                        Trace{100, "TEVGNJournalTranslator::CheckNaming"}));

  traces.Clear();
  EXPECT_EQ(TEVGNJournalTranslator::CheckNaming(TEVBody_var()), E_FAIL);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNAttributeManager::BatchGet"},
                                        Trace{100, "TEVGNJournalTranslator::CheckNaming"}));
}

// Every path gives back what it took: after the translator, the journal and the body are gone, nothing
// of the call is left on the heap.
TEST_F(JournalTranslatorTest, NothingOutlivesTheBodyOnSuccessOrFailure) {
  // The fixture's own objects go first, so the counts taken below concern only what each run
  // creates.
  translator.reset();
  body = TEVBody_var();
  journal.reset();
  QuietTraces quiet;
  // Builds, converts and discards a complete body. The first objects of an item are its inputs and
  // the last ones its outputs: the creation names x and y, the composition joins its two inputs
  // into z, and w is left for the completion phase.
  const auto run = [this](bool iFail) {
    TEVBody_var named = TEVBody::Create();
    TEVCell* x = named->CreateCell(2);
    TEVCell* y = named->CreateCell(2);
    TEVCell* z = named->CreateCell(1);
    TEVCell* w = named->CreateCell(0);
    TEVNUVJournalList steps;
    TEVNUVJournalItem* creation = steps.AppendItem(kTEVNUVItemCreate);
    EXPECT_EQ(creation->AddLastObj(x), S_OK);
    EXPECT_EQ(creation->AddLastObj(y), S_OK);
    EXPECT_EQ(creation->SetAssociatedInfo("Pad.1"), S_OK);
    TEVNUVJournalItem* composition = steps.AppendItem(kTEVNUVItemMerge);
    EXPECT_EQ(composition->AddFirstObj(x), S_OK);
    // In the failing run w is read as an input before the completion phase could name it, so the
    // item fails after x and y already have attributes. Those must be released along with the
    // body.
    EXPECT_EQ(composition->AddFirstObj(iFail ? w : y), S_OK);  // w carries no name
    EXPECT_EQ(composition->AddLastObj(z), S_OK);
    TEVListPtrTEVCell expected;
    for (TEVCell* cell : {x, y, z, w}) expected.Append(cell);
    EXPECT_EQ(named->SetExpectedCells(expected), S_OK);
    TEVGNJournalTranslator* created = nullptr;
    EXPECT_EQ(TEVGNJournalTranslator::CreateTEVGNJournalTranslator(*op, created), S_OK);
    // Declared last and so destroyed first, before the journal and the body that it worked on.
    const std::unique_ptr<TEVGNJournalTranslator> owner(created);
    EXPECT_EQ(owner->ConvertJournalToNaming(named, steps), iFail ? E_FAIL : S_OK);
  };
  // Once first, for what the platform keeps from its first use.
  run(false);
  run(true);
  // Discards the chain of the failing warm-up run, which would otherwise double the count checked
  // at the end.
  quiet.Clear();
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "succeeding");
    // The baselines are taken outside the run and compared after it returns, when its locals have
    // been destroyed.
    const LiveObjects live;
    const long attributes = tev_test::LiveNUVVirtualObjects();
    const long objects = tev_test::LiveBaseUnknownObjects();
    run(fail);
    EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), attributes);
    EXPECT_EQ(tev_test::LiveBaseUnknownObjects(), objects);
    EXPECT_EQ(live.Delta(), 0);
  }
  // Four traces come from the one failing run: the cell's name lookup, GetNamesOf, the item and
  // the journal walk. The succeeding run adds none.
  EXPECT_EQ(quiet.All().size(), 4u) << "the failing composition's chain";
}
