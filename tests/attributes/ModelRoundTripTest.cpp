// Names saved with the model: every cell loads with a name equal to the one it had, and cells that
// shared an attribute share one again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AttributeTestSupport.h"
#include "TEVMathStream.h"
#include "TEVModelFile.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Models go through a real file in a directory made for each test. Put and AttributeOf work on the
// cells directly, with no name manager between, so a test decides itself which cells share an
// attribute.
class ModelRoundTripTest : public AttributeTest {
 protected:
  void SetUp() override {
    AttributeTest::SetUp();
    // The process id and the test's name keep tests running at the same time in separate processes
    // out of each other's files.
    _dir = std::filesystem::temp_directory_path() /
           ("tev-names-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left behind under the same name would otherwise bring its old files into this
    // test.
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(_dir);
    AttributeTest::TearDown();
  }

  // Saves the model to a file and loads it back.
  TEVModel SavedAndLoaded(const TEVModel& iModel, TEVModelLoadReport& oReport) {
    const std::string path = (_dir / "model.tev").string();
    std::string error;
    EXPECT_EQ(TEVModelFile::Save(iModel, path, error), S_OK) << error;
    TEVModel loaded;
    // A failed save or load is recorded but does not end the test, so the caller gets a model
    // either way.
    EXPECT_EQ(TEVModelFile::Load(path, loaded, oReport), S_OK) << oReport.error;
    return loaded;
  }

  static TEVNUVAttribute* AttributeOf(const TEVCell* iCell) {
    // The lookup goes through the registered definition, so it needs the module's start-up to have
    // run. A cell without the attribute gives null.
    return iCell->FindAttribute(TEVNUVAttributeDef::Find("TEVGNNameAttribute")->GetIdentifier());
  }

  // Attaches a new attribute on the name to the cells; the cells then hold it alone.
  static void Put(TEVGNName* iName, const std::vector<TEVCell*>& iCells) {
    // The pointer owns the reference the attribute was created with, and each cell adds its own.
    // Once the pointer is gone, an attribute put on three cells has a count of 3.
    AttributePtr attribute(new TEVGNNameAttribute(iName));
    ASSERT_TRUE(attribute);
    for (TEVCell* cell : iCells) ASSERT_EQ(cell->PutAttribute(attribute.Get()), S_OK);
  }

  static std::vector<unsigned char> Bytes(const TEVModel& iModel) {
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_EQ(TEVModelFile::SaveToBytes(iModel, bytes, error), S_OK) << error;
    return bytes;
  }

 private:
  std::filesystem::path _dir;
};

}  // namespace

TEST_F(ModelRoundTripTest, EveryCellGetsAnEqualNameAndSharedAttributesShareAgain) {
  TEVModel model;
  TEVBody_var first = TEVBody::Create();
  TEVBody_var second = TEVBody::Create();
  ASSERT_TRUE(first && second);
  std::vector<TEVCell*> cells;
  // The body counts its cells from 1 in the order of their creation: cells[0] is GetCell(1), so
  // the attribute shared by cells[0], cells[2] and cells[4] is looked up at 1, 3 and 5 after
  // loading.
  for (int dimension : {0, 1, 1, 2, 3, 2}) cells.push_back(first->CreateCell(dimension));
  TEVCell* lone = second->CreateCell(2);
  NamePtr shared = MakeName({"0123456789abcdef0123456789abcdef"});
  NamePtr composed = MakeName({"a", "b", "c"});
  // One string could as well make a simple name; the IsSimple comparison below tells whether the
  // kind survives along with the text.
  NamePtr ofOne = MakeComposed({"q"});
  NamePtr other = MakeName({"other body"});
  Put(shared.Get(), {cells[0], cells[2], cells[4]});
  Put(composed.Get(), {cells[1]});
  Put(ofOne.Get(), {cells[3]});  // cells[5] carries no name
  Put(other.Get(), {lone});
  model.AddBody(first);
  model.AddBody(second);

  TEVModelLoadReport report;
  const TEVModel loaded = SavedAndLoaded(model, report);
  EXPECT_THAT(report.dropped, IsEmpty());
  ASSERT_EQ(loaded.GetBodyCount(), 2);
  for (int b = 1; b <= 2; ++b) {
    const TEVBody_var& before = model.GetBody(b);
    const TEVBody_var& after = loaded.GetBody(b);
    // The loop indexes both bodies with the same number, so a difference in count has to end the
    // test here.
    ASSERT_EQ(after->GetCellCount(), before->GetCellCount());
    for (int c = 1; c <= before->GetCellCount(); ++c) {
      SCOPED_TRACE("body " + std::to_string(b) + " cell " + std::to_string(c));
      TEVNUVAttribute* had = AttributeOf(before->GetCell(c));
      TEVNUVAttribute* has = AttributeOf(after->GetCell(c));
      // This holds in both directions: the sixth cell of the first body had no attribute and must
      // not gain one.
      ASSERT_EQ(has == nullptr, had == nullptr);
      if (!had) continue;
      // The loaded cell must carry an object of its own; finding the saved model's attribute would
      // mean that nothing was rebuilt from the file.
      EXPECT_NE(has, had);
      TEVGNName* was = NameOf(had);
      TEVGNName* is = NameOf(has);
      ASSERT_NE(is, nullptr);
      EXPECT_EQ(is->IsSimple(), was->IsSimple());
      EXPECT_EQ(Texts(*is), Texts(*was));
      bool equal = false;
      EXPECT_EQ(is->IsEqual(was, equal), S_OK);
      EXPECT_TRUE(equal);
      // NameOf takes no reference, so the count shows the owners alone. A reference kept by the
      // loader would make it 2.
      EXPECT_EQ(RefCount(is), 1u) << "held by its attribute alone";
    }
  }
  const TEVBody_var& body = loaded.GetBody(1);
  TEVNUVAttribute* sharedAgain = AttributeOf(body->GetCell(1));
  EXPECT_EQ(AttributeOf(body->GetCell(3)), sharedAgain);
  EXPECT_EQ(AttributeOf(body->GetCell(5)), sharedAgain);
  // Sharing must come back only where it was: the second cell's attribute was separate and has to
  // stay so.
  EXPECT_NE(AttributeOf(body->GetCell(2)), sharedAgain);
  EXPECT_EQ(sharedAgain->GetRefCount(), 3u) << "held by its three cells: the loader let go of its own";
  EXPECT_EQ(AttributeOf(body->GetCell(2))->GetRefCount(), 1u);

  EXPECT_EQ(Bytes(loaded), Bytes(model));  // saved again, the same file
  EXPECT_THAT(traces.All(), IsEmpty());
}

// A composed name without strings (which only a record can give) is saved as a complete record, so it
// survives the round trip, traced at each save.
TEST_F(ModelRoundTripTest, ComposedNameWithoutStringsSurvives) {
  TEVModel model;
  TEVBody_var body = TEVBody::Create();
  TEVCell* cell = body->CreateCell(1);
  AttributePtr attribute = MakeEmptyAttribute();
  TEVMathStream record({0, 0, 0, 0, 0});
  attribute->UnStream(record);
  // What UnStream achieved shows only in the name it left; without one, this would be the case of
  // an attribute that has no name.
  ASSERT_NE(NameOf(attribute.Get()), nullptr);
  ASSERT_EQ(cell->PutAttribute(attribute.Get()), S_OK);
  model.AddBody(body);

  TEVModelLoadReport report;
  const TEVModel loaded = SavedAndLoaded(model, report);
  EXPECT_THAT(report.dropped, IsEmpty());
  TEVGNName* name = NameOf(AttributeOf(loaded.GetBody(1)->GetCell(1)));
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(name->IsSimple());
  EXPECT_THAT(Texts(*name), IsEmpty());
  // The single save gives both traces, the name's before its attribute's. Loading the record and
  // reading the name add none.
  EXPECT_THAT(traces.All(),
              ElementsAre(Trace{200, "TEVGNNameComposed::Stream"}, Trace{200, "TEVGNNameAttribute::Stream"}));
}

// An attribute without a name has no record to write: the loader cannot read the empty record back and
// the cell loads without the attribute, the other cells unharmed.
TEST_F(ModelRoundTripTest, AttributeWithoutANameIsDroppedOnLoad) {
  TEVModel model;
  TEVBody_var body = TEVBody::Create();
  TEVCell* empty = body->CreateCell(1);
  TEVCell* named = body->CreateCell(1);
  AttributePtr attribute = MakeEmptyAttribute();
  // This cell does carry an attribute, only one with no name in it, so the loader has something to
  // drop; a cell without an attribute would leave the report empty.
  ASSERT_EQ(empty->PutAttribute(attribute.Get()), S_OK);
  NamePtr name = MakeName({"kept"});
  Put(name.Get(), {named});
  model.AddBody(body);

  TEVModelLoadReport report;
  const TEVModel loaded = SavedAndLoaded(model, report);
  // The one trace comes from the save. The loader tells of the loss through its report.
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameAttribute::Stream"}));
  ASSERT_EQ(report.dropped.size(), 1u);
  EXPECT_EQ(report.dropped[0].identifier, "TEVGNNameAttribute");
  // Positions count from 1, so this is the first cell of the first body, the one that was given
  // the nameless attribute.
  EXPECT_THAT(report.dropped[0].cells, ElementsAre(TEVModelCellPosition{1, 1}));
  EXPECT_EQ(AttributeOf(loaded.GetBody(1)->GetCell(1)), nullptr);
  TEVGNName* kept = NameOf(AttributeOf(loaded.GetBody(1)->GetCell(2)));
  ASSERT_NE(kept, nullptr);
  EXPECT_THAT(Texts(*kept), ElementsAre("kept"));
}
