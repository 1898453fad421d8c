#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BoundaryBodies.h"
#include "ModelFileBuilder.h"
#include "ModelerFixture.h"
#include "TEVModelFile.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

std::vector<unsigned char> TagRecord(const std::string& iText, std::uint32_t iValue) {
  TEVMathStream record;
  record.WriteString(iText.c_str(), "");
  record.WriteULong(iValue, "");
  return record.Data();
}

std::vector<unsigned char> Number(std::uint32_t iValue) {
  TEVMathStream record;
  record.WriteULong(iValue, "");
  return record.Data();
}

// A streamable attribute whose identifier is never registered.
class UnregisteredAttribute : public TEVNUVStreamAttribute {
 public:
  const TEVNUVAttrId* GetAttributeId() const override {
    static TEVNUVAttrId id;
    return &id;
  }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return nullptr; }
  void Stream(TEVMathStream&) override {}
  void UnStream(TEVMathStream&) override {}
};

// An attribute whose UnStream throws what the number in its record says: 1 the string class's length
// error, 2 a runtime error, 3 an int, 4 out-of-memory. Its creator throws instead when
// it is registered under "TestThrowingCreator".
class ThrowingAttribute : public TEVNUVStreamAttribute {
 public:
  static TEVNUVAttrId& Id() {
    static TEVNUVAttrId id;
    return id;
  }
  static TEVNUVAttrId& CreatorId() {
    static TEVNUVAttrId id;
    return id;
  }
  static void Register() {
    TEVNUVAttributeDef* definition = nullptr;
    EXPECT_EQ(Id().SecureInit(
                  "TestThrowingAttribute", "ThrowingAttribute", &TEVNUVStreamAttribute::_UAID, 1,
                  [] { return static_cast<TEVNUVAttribute*>(new ThrowingAttribute()); }, 0, definition),
              S_OK);
    EXPECT_EQ(CreatorId().SecureInit(
                  "TestThrowingCreator", "ThrowingAttribute", &TEVNUVStreamAttribute::_UAID, 1,
                  []() -> TEVNUVAttribute* { throw std::runtime_error("creator failed"); }, 0, definition),
              S_OK);
  }
  const TEVNUVAttrId* GetAttributeId() const override { return &Id(); }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return Id().GetDefinition(); }
  void Stream(TEVMathStream&) override {}
  void UnStream(TEVMathStream& ioStream) override {
    std::uint32_t what = 0;
    ioStream.ReadULong(what, "");
    switch (what) {
      case 1:
        throw std::length_error("text too long");
      case 2:
        throw std::runtime_error("record refused");
      case 3:
        throw 7;
      case 4:
        throw std::bad_alloc();
    }
  }
};

class ModelFileTest : public ModelerTest {
 protected:
  void SetUp() override {
    ModelerTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("tev-model-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ModelerTest::TearDown();
  }

  // Body 1: three cells; one attribute shared by cells 1 and 3, another on cell 2 beside a transient
  // one; expected cells 3, none, 1. Body 2: one cell, nothing else.
  TEVModel SampleModel() {
    TEVModel model;
    TEVBody_var first = TEVBody::Create();
    TEVCell* c1 = first->CreateCell(0);
    TEVCell* c2 = first->CreateCell(1);
    TEVCell* c3 = first->CreateCell(2);
    TestTagAttribute* shared = TestTagAttribute::Make("shared", 7);
    TestTagAttribute* single = TestTagAttribute::Make("single", 8);
    auto* transient = new TestTransientAttribute();
    EXPECT_EQ(c1->PutAttribute(shared), S_OK);
    EXPECT_EQ(c3->PutAttribute(shared), S_OK);
    EXPECT_EQ(c2->PutAttribute(transient), S_OK);
    EXPECT_EQ(c2->PutAttribute(single), S_OK);
    shared->Release();
    single->Release();
    transient->Release();
    TEVListPtrTEVCell expected;
    expected.Append(c3);
    expected.Append(nullptr);
    expected.Append(c1);
    EXPECT_EQ(first->SetExpectedCells(expected), S_OK);
    model.AddBody(first);
    TEVBody_var second = TEVBody::Create();
    second->CreateCell(3);
    model.AddBody(second);
    return model;
  }

  std::vector<unsigned char> Bytes(const TEVModel& iModel) {
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_EQ(TEVModelFile::SaveToBytes(iModel, bytes, error), S_OK) << error;
    return bytes;
  }

  static std::vector<unsigned char> ReadFile(const std::filesystem::path& iPath) {
    std::ifstream in(iPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static TestTagAttribute* Tag(const TEVCell* iCell) {
    return dynamic_cast<TestTagAttribute*>(iCell->FindAttribute(&TestTagAttribute::Id()));
  }

  // Loads bytes that must be refused; checks that nothing is left in the model.
  static std::string Refused(const std::vector<unsigned char>& iBytes) {
    TEVModel model;
    model.AddBody(TEVBody::Create());
    TEVModelLoadReport report;
    EXPECT_EQ(TEVModelFile::LoadFromBytes(iBytes.data(), iBytes.size(), model, report), E_FAIL);
    EXPECT_EQ(model.GetBodyCount(), 0);
    EXPECT_THAT(report.dropped, IsEmpty());
    EXPECT_FALSE(report.error.empty());
    return report.error;
  }

  std::filesystem::path dir;
};

}  // namespace

// The format is what saved models hold: a small model is pinned byte for byte, checksum included
// (computed independently).
TEST_F(ModelFileTest, FormatIsPinned) {
  TEVModel model;
  TEVBody_var body = TEVBody::Create();
  TEVCell* cell = body->CreateCell(2);
  TestTagAttribute* tag = TestTagAttribute::Make("n", 7);
  EXPECT_EQ(cell->PutAttribute(tag), S_OK);
  tag->Release();
  TEVListPtrTEVCell expected;
  expected.Append(cell);
  EXPECT_EQ(body->SetExpectedCells(expected), S_OK);
  model.AddBody(body);

  const std::vector<unsigned char> golden = {
      'T',  'E',  'V',  'M', 'O', 'D', 'E', 'L', 1,   0,   0,   0,  // magic, version
      1,    0,    0,    0,                                          // attributes
      16,   0,    0,    0,   'T', 'e', 's', 't', 'T', 'a', 'g', 'A', 't', 't', 'r', 'i', 'b',
      'u',  't',  'e',  9,   0,   0,   0,   1,   0,   0,   0,   'n', 7,   0,   0,   0,  // record
      1,    0,    0,    0,                                                              // bodies
      1,    0,    0,    0,   2,   0,   0,   0,   1,   0,   0,   0,   1,   0,   0,   0,  // cells
      1,    0,    0,    0,   1,   0,   0,   0,                                          // expected
      0xc9, 0x2e, 0x76, 0xb9};                                                          // crc32
  EXPECT_EQ(Bytes(model), golden);

  // A file of before boundaries loads with none, and saves as it was.
  TEVModel loaded;
  TEVModelLoadReport report;
  ASSERT_EQ(TEVModelFile::LoadFromBytes(golden.data(), golden.size(), loaded, report), S_OK) << report.error;
  ASSERT_EQ(loaded.GetBodyCount(), 1);
  EXPECT_FALSE(loaded.GetBody(1)->HasBoundaries());
  EXPECT_FALSE(loaded.GetBody(1)->HasBoundary(1));
  EXPECT_EQ(Bytes(loaded), golden);
}

// The boundary section after the bodies, pinned on an edge between two vertices.
TEST_F(ModelFileTest, BoundaryFormatIsPinned) {
  TEVModel model;
  TEVBody_var body = TEVBody::Create();
  TEVCell* start = body->CreateCell(0);
  TEVCell* end = body->CreateCell(0);
  EXPECT_EQ(body->SetEdgeVertices(body->CreateCell(1), {start, end}), S_OK);
  model.AddBody(body);
  FileBuilder golden;
  golden.Magic().U(1).U(0).U(1).U(3).U(0).U(0).U(0).U(0).U(1).U(0).U(0);  // as before: 3 cells, none expected
  golden.U(0x53444e42u);                                                  // "BNDS"
  golden.U(1).U(3).U(1).U(2).U(1).U(2);  // one boundary: cell 3, one group of 2: cells 1 and 2
  EXPECT_EQ(Bytes(model), golden.Done());
}

// Every relation of every cell, both ways, compared between two models.
static void ExpectSameBoundaries(const TEVModel& iExpected, const TEVModel& iActual) {
  ASSERT_EQ(iActual.GetBodyCount(), iExpected.GetBodyCount());
  for (int b = 1; b <= iExpected.GetBodyCount(); ++b) {
    const TEVBody_var& expected = iExpected.GetBody(b);
    const TEVBody_var& actual = iActual.GetBody(b);
    ASSERT_EQ(actual->GetCellCount(), expected->GetCellCount());
    EXPECT_EQ(actual->HasBoundaries(), expected->HasBoundaries());
    for (int p = 1; p <= expected->GetCellCount(); ++p) {
      SCOPED_TRACE("body " + std::to_string(b) + " cell " + std::to_string(p));
      EXPECT_EQ(actual->HasBoundary(p), expected->HasBoundary(p));
      ASSERT_EQ(actual->GetBoundaryGroupCount(p), expected->GetBoundaryGroupCount(p));
      for (int g = 1; g <= expected->GetBoundaryGroupCount(p); ++g)
        EXPECT_EQ(Values(actual->GetBoundaryGroup(p, g)), Values(expected->GetBoundaryGroup(p, g)));
      EXPECT_EQ(Values(actual->GetCellsBoundedBy(p)), Values(expected->GetCellsBoundedBy(p)));
      EXPECT_EQ(Values(actual->GetAdjacentFaces(p)), Values(expected->GetAdjacentFaces(p)));
    }
  }
}

TEST_F(ModelFileTest, SaveAndLoadKeepBoundariesExactly) {
  TEVModel model = SampleModel();  // bodies without boundaries among them
  Cube cube;
  Shapes shapes;
  model.AddBody(cube.body);
  model.AddBody(shapes.body);
  // A recording replaced before the save: only the last one is saved.
  ASSERT_EQ(shapes.body->SetFaceLoops(shapes.cap, {{shapes.ring}, {shapes.ring}}), S_OK);
  const std::vector<unsigned char> bytes = Bytes(model);
  TEVModel loaded;
  TEVModelLoadReport report;
  ASSERT_EQ(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), loaded, report), S_OK) << report.error;
  ExpectSameBoundaries(model, loaded);
  EXPECT_EQ(loaded.GetBody(4)->GetBoundaryGroupCount(shapes.cap->GetTag()), 2);
  EXPECT_EQ(Bytes(loaded), bytes);
  // Cut short inside the boundary section (its last reference and the checksum gone), the file is
  // reported as truncated, not only as failing its checksum.
  const std::string cut = Refused(std::vector<unsigned char>(bytes.begin(), bytes.end() - 8));
  EXPECT_EQ(cut.rfind("file truncated: " + std::to_string(bytes.size() - 8) + " bytes found, at least " +
                          std::to_string(bytes.size()) + " expected",
                      0),
            0u)
      << cut;
}

// Boundaries that the body would refuse: the file is refused whole, saying which body and cell and
// at which byte.
TEST_F(ModelFileTest, InconsistentBoundariesAreRefusedWithWhere) {
  // One body of six cells: vertices 1-3, edge 4, face 5, volume 6; the section's tag at byte 76, its
  // first boundary at 84.
  const auto cells = [](FileBuilder& f, std::uint32_t iBodies) -> FileBuilder& {
    f.Magic().U(1).U(0).U(iBodies);
    for (std::uint32_t b = 0; b < iBodies; ++b)
      f.U(6).U(0).U(0).U(0).U(0).U(0).U(0).U(1).U(0).U(2).U(0).U(3).U(0).U(0);
    return f.U(0x53444e42u);
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::string message;
  };
  FileBuilder f[16];
  const std::vector<Case> cases = {
      {"reference out of range", cells(f[0], 1).U(1).U(4).U(1).U(1).U(7).Done(),
       "body 1 cell 4: boundary reference 7 is not 1 to 6 at byte offset 96"},
      {"reference zero", cells(f[1], 1).U(1).U(4).U(1).U(1).U(0).Done(),
       "body 1 cell 4: boundary reference 0 is not 1 to 6 at byte offset 96"},
      {"face bounded by a vertex", cells(f[2], 1).U(1).U(5).U(1).U(2).U(4).U(1).Done(),
       "body 1 cell 5: a face is bounded by edges, not by cell 1, a vertex at byte offset 100"},
      {"edge with three vertices", cells(f[3], 1).U(1).U(4).U(1).U(3).U(1).U(2).U(3).Done(),
       "body 1 cell 4: an edge has at most two vertices, not 3 at byte offset 92"},
      {"volume bounded by an edge", cells(f[4], 1).U(1).U(6).U(1).U(1).U(4).Done(),
       "body 1 cell 6: a volume is bounded by faces, not by cell 4, an edge at byte offset 96"},
      {"edge bounded by a face", cells(f[5], 1).U(1).U(4).U(1).U(1).U(5).Done(),
       "body 1 cell 4: an edge is bounded by vertices, not by cell 5, a face at byte offset 96"},
      {"edge with two vertex lists", cells(f[6], 1).U(1).U(4).U(2).U(0).U(0).Done(),
       "body 1 cell 4: an edge has one vertex list, not 2 at byte offset 88"},
      {"vertex with a boundary", cells(f[7], 1).U(1).U(1).U(0).Done(),
       "body 1 cell 1: a vertex has no boundary at byte offset 84"},
      {"one vertex twice", cells(f[8], 1).U(1).U(4).U(1).U(2).U(2).U(2).Done(),
       "body 1 cell 4: an edge lists its one vertex 2 twice at byte offset 100"},
      {"empty loop", cells(f[9], 1).U(1).U(5).U(2).U(1).U(4).U(0).Done(),
       "body 1 cell 5: loop 2 is empty at byte offset 100"},
      {"cell given twice", cells(f[10], 1).U(2).U(4).U(1).U(0).U(4).U(1).U(0).Done(),
       "body 1: boundary of cell 4: not a cell after 4 and up to 6 at byte offset 96"},
      {"cell out of range", cells(f[11], 1).U(1).U(7).U(0).Done(),
       "body 1: boundary of cell 7: not a cell after 0 and up to 6 at byte offset 84"},
      {"boundary count", cells(f[12], 1).U(0xffffffffu).Done(), "boundary count 4294967295 exceeds"},
      {"group count", cells(f[13], 1).U(1).U(5).U(0x40000000u).Done(),
       "boundary group count 1073741824 exceeds"},
      {"after the boundaries", cells(f[14], 1).U(1).U(4).U(1).U(0).U(9).Done(),
       "4 unexpected bytes after the last body's boundaries at byte offset 96"},
      // The second body at byte 76, the tag at 132, the second body's first boundary at 144.
      {"in the second body", cells(f[15], 2).U(0).U(1).U(5).U(1).U(1).U(3).Done(),
       "body 2 cell 5: a face is bounded by edges, not by cell 3, a vertex at byte offset 156"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Refused(c.bytes), HasSubstr(c.message));
  }
  // The same file without the fault loads.
  FileBuilder good;
  const std::vector<unsigned char> bytes =
      cells(good, 1).U(2).U(4).U(1).U(2).U(1).U(3).U(5).U(1).U(1).U(4).Done();
  TEVModel model;
  TEVModelLoadReport report;
  ASSERT_EQ(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), model, report), S_OK) << report.error;
  EXPECT_THAT(Values(model.GetBody(1)->GetCellsBoundedBy(4)), ElementsAre(5));
}

TEST_F(ModelFileTest, RoundTripRestoresCellsExpectedListsAndSharedAttributes) {
  const std::vector<unsigned char> bytes = Bytes(SampleModel());
  TEVModel loaded;
  TEVModelLoadReport report;
  ASSERT_EQ(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), loaded, report), S_OK) << report.error;
  EXPECT_THAT(report.dropped, IsEmpty());
  EXPECT_EQ(report.error, "");

  ASSERT_EQ(loaded.GetBodyCount(), 2);
  const TEVBody_var& first = loaded.GetBody(1);
  ASSERT_EQ(first->GetCellCount(), 3);
  ASSERT_EQ(loaded.GetBody(2)->GetCellCount(), 1);
  EXPECT_EQ(loaded.GetBody(2)->GetCell(1)->GetDimension(), 3);
  EXPECT_EQ(loaded.GetBody(2)->GetCell(1)->GetAttributeCount(), 0);
  EXPECT_EQ(loaded.GetBody(2)->GetExpectedCellCount(), 0);
  TEVCell* c1 = first->GetCell(1);
  TEVCell* c2 = first->GetCell(2);
  TEVCell* c3 = first->GetCell(3);
  EXPECT_EQ(c2->GetDimension(), 1);

  TestTagAttribute* shared = Tag(c1);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(Tag(c3), shared);            // one object again
  EXPECT_EQ(shared->GetRefCount(), 2u);  // held by the two cells only
  EXPECT_EQ(shared->text, "shared");
  EXPECT_EQ(shared->value, 7u);
  EXPECT_EQ(shared->IsDirty(), 0);
  ASSERT_NE(Tag(c2), nullptr);
  EXPECT_EQ(Tag(c2)->text, "single");
  EXPECT_EQ(Tag(c2)->GetRefCount(), 1u);
  EXPECT_EQ(c2->GetAttributeCount(), 1);  // the transient attribute is not saved

  TEVListPtrTEVCell expected;
  first->GetExpectedCells(expected);
  ASSERT_EQ(expected.Size(), 3);
  EXPECT_EQ(expected[1], c3);
  EXPECT_EQ(expected[2], nullptr);
  EXPECT_EQ(expected[3], c1);

  EXPECT_EQ(Bytes(loaded), bytes);  // saving again gives the same file
}

TEST_F(ModelFileTest, SaveAndLoadThroughAFile) {
  const std::filesystem::path path = dir / "model.tev";
  TEVModel model = SampleModel();
  std::string error;
  ASSERT_EQ(TEVModelFile::Save(model, path.string(), error), S_OK) << error;
  EXPECT_EQ(Tag(model.GetBody(1)->GetCell(1))->IsDirty(), 0);
  EXPECT_EQ(ReadFile(path), Bytes(model));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);

  TEVModel loaded;
  TEVModelLoadReport report;
  ASSERT_EQ(TEVModelFile::Load(path.string(), loaded, report), S_OK) << report.error;
  EXPECT_EQ(loaded.GetBodyCount(), 2);

  EXPECT_EQ(TEVModelFile::Load((dir / "missing.tev").string(), loaded, report), E_FAIL);
  EXPECT_THAT(report.error, HasSubstr("cannot open"));
  EXPECT_EQ(loaded.GetBodyCount(), 0);
}

TEST_F(ModelFileTest, FailedSaveLeavesThePreviousFileIntact) {
  const std::filesystem::path path = dir / "model.tev";
  TEVModel old;
  old.AddBody(TEVBody::Create());
  std::string error;
  ASSERT_EQ(TEVModelFile::Save(old, path.string(), error), S_OK) << error;
  const std::vector<unsigned char> before = ReadFile(path);

  for (const auto fault : {tev_test::ModelSaveFault::kBeforeRename, tev_test::ModelSaveFault::kDuringWrite}) {
    SCOPED_TRACE(static_cast<int>(fault));
    tev_test::SetModelSaveFault(fault);
    TEVModel model = SampleModel();
    EXPECT_EQ(TEVModelFile::Save(model, path.string(), error), E_FAIL);
    EXPECT_THAT(error, HasSubstr("test fault"));
    EXPECT_EQ(ReadFile(path), before);
    // No temporary file is left beside it, and the attributes were not saved.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(Tag(model.GetBody(1)->GetCell(1))->IsDirty(), 1);
  }
  tev_test::SetModelSaveFault(tev_test::ModelSaveFault::kNone);

  // A directory that does not exist: the save fails before anything is written.
  TEVModel model = SampleModel();
  EXPECT_EQ(TEVModelFile::Save(model, (dir / "absent" / "model.tev").string(), error), E_FAIL);
  EXPECT_THAT(error, HasSubstr("cannot open the folder of"));
}

// Two saves of one path at once (threads of one process, like processes that share a pid in two
// containers) each write a temporary file of their own: both succeed, and a reader sees either
// model whole at every moment.
TEST_F(ModelFileTest, ConcurrentSavesOfOnePathNeverTear) {
  const std::filesystem::path path = dir / "model.tev";
  TEVModel first = SampleModel();
  TEVModel second;
  second.AddBody(TEVBody::Create());
  std::string error;
  ASSERT_EQ(TEVModelFile::Save(second, path.string(), error), S_OK) << error;
  const std::vector<unsigned char> firstBytes = Bytes(first);
  const std::vector<unsigned char> secondBytes = Bytes(second);

  constexpr int kRounds = 300;
  std::atomic<int> failedSaves{0};
  std::atomic<int> badReads{0};
  const auto saver = [&](TEVModel& iModel) {
    std::string message;
    for (int i = 0; i < kRounds; ++i)
      if (FAILED(TEVModelFile::Save(iModel, path.string(), message))) ++failedSaves;
  };
  std::thread a(saver, std::ref(first));
  std::thread b(saver, std::ref(second));
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      const std::vector<unsigned char> bytes = ReadFile(path);
      if (bytes != firstBytes && bytes != secondBytes) ++badReads;
    }
  });
  a.join();
  b.join();
  reader.join();
  EXPECT_EQ(failedSaves.load(), 0);
  EXPECT_EQ(badReads.load(), 0);
  const std::vector<unsigned char> last = ReadFile(path);
  EXPECT_TRUE(last == firstBytes || last == secondBytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
            1);
}

// Loads look definitions up while another thread registers and unregisters identifiers: the
// registry serves both (ThreadSanitizer checks the lane that runs this), and every load rebuilds its
// attributes.
TEST_F(ModelFileTest, LoadsRunWhileIdentifiersRegister) {
  const std::vector<unsigned char> bytes = Bytes(SampleModel());
  std::atomic<int> badLoads{0};
  std::thread registrar([] {
    for (int i = 0; i < 2000; ++i) {
      auto id = std::make_unique<TEVNUVAttrId>();
      TEVNUVAttributeDef* definition = nullptr;
      const std::string name = "TestPassingAttribute" + std::to_string(i);
      EXPECT_EQ(id->SecureInit(name.c_str(), "Passing", &TEVNUVStreamAttribute::_UAID, 1,
                               &TestTagAttribute::CreateEmpty, 0, definition),
                S_OK);
    }  // each identifier unregisters as it is destroyed
  });
  std::vector<std::thread> loaders;
  for (int t = 0; t < 3; ++t) {
    loaders.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        TEVModel model;
        TEVModelLoadReport report;
        if (FAILED(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), model, report)) ||
            !report.dropped.empty())
          ++badLoads;
      }
    });
  }
  for (std::thread& loader : loaders) loader.join();
  registrar.join();
  EXPECT_EQ(badLoads.load(), 0);
}

// A link planted where a temporary file might be made is left alone: the save neither writes
// through it nor renames it over the target.
TEST_F(ModelFileTest, ALinkAtATemporaryNameIsNotFollowed) {
  const std::filesystem::path path = dir / "model.tev";
  const std::filesystem::path victim = dir / "victim";
  std::ofstream(victim) << "not a model";
  const std::filesystem::path planted = path.string() + ".tmp." + std::to_string(::getpid());
  std::filesystem::create_symlink(victim, planted);

  TEVModel model = SampleModel();
  std::string error;
  ASSERT_EQ(TEVModelFile::Save(model, path.string(), error), S_OK) << error;
  const std::vector<unsigned char> text = ReadFile(victim);
  EXPECT_EQ(std::string(text.begin(), text.end()), "not a model");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFile(path), Bytes(model));
}

// Only regular files are replaced: a FIFO or a device node at the target (a FIFO and a null-device
// node made in the test's own folder), a folder, or a link to one of those or to nothing is refused with
// the node left as it was and nothing beside it. A link to a regular file stays a link, and the file it
// names receives the model.
TEST_F(ModelFileTest, SaveReplacesOnlyRegularFiles) {
  const TEVModel model = SampleModel();
  std::string error;
  struct Case {
    const char* what;
    std::filesystem::path path;
    std::filesystem::file_type type;  // what must stay at the path
  };
  std::vector<Case> cases;
  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({"a FIFO", fifo, std::filesystem::file_type::fifo});
  const std::filesystem::path device = dir / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)  // needs root; the FIFO stands in
    cases.push_back({"a character device", device, std::filesystem::file_type::character});
  std::filesystem::create_directory(dir / "folder");
  cases.push_back({"a folder", dir / "folder", std::filesystem::file_type::directory});
  std::filesystem::create_symlink(fifo, dir / "to-fifo");
  cases.push_back({"a link to a FIFO", dir / "to-fifo", std::filesystem::file_type::symlink});
  std::filesystem::create_symlink(dir / "nothing", dir / "dangling");
  cases.push_back({"a link to nothing", dir / "dangling", std::filesystem::file_type::symlink});
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
  };
  const auto count = entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TEVModelFile::Save(model, c.path.string(), error), E_FAIL);
    EXPECT_THAT(error, HasSubstr(c.path.string()));
    EXPECT_THAT(error,
                HasSubstr(c.type == std::filesystem::file_type::symlink && c.path.filename() == "dangling"
                              ? "link to nothing"
                              : "not a regular file"));
    EXPECT_EQ(std::filesystem::symlink_status(c.path).type(), c.type);
    EXPECT_EQ(entries(), count) << "something was left beside the target";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "nothing"));

  const std::filesystem::path real = dir / "real.tev";
  std::ofstream(real) << "old";
  std::filesystem::create_symlink("real.tev", dir / "link.tev");
  ASSERT_EQ(TEVModelFile::Save(model, (dir / "link.tev").string(), error), S_OK) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.tev"));
  EXPECT_EQ(ReadFile(real), Bytes(model));
  EXPECT_EQ(entries(), count + 2);
}

// The temporary file's name does not grow with the target's: a target name of the longest length a
// folder allows saves, through an unnamed temporary file and through a named one, and nothing is left
// beside it.
TEST_F(ModelFileTest, TargetNameOfTheLongestLengthSaves) {
  const std::filesystem::path path = dir / std::string(255, 'n');
  const TEVModel model = SampleModel();
  for (const auto fault : {tev_test::ModelSaveFault::kNone, tev_test::ModelSaveFault::kNoUnnamedFile}) {
    SCOPED_TRACE(static_cast<int>(fault));
    tev_test::SetModelSaveFault(fault);
    std::string error;
    ASSERT_EQ(TEVModelFile::Save(model, path.string(), error), S_OK) << error;
    EXPECT_EQ(ReadFile(path), Bytes(model));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1);
  }
  tev_test::SetModelSaveFault(tev_test::ModelSaveFault::kNone);
}

// A save that runs into the process's file size limit (ulimit -f), in a child process: with SIGXFSZ
// ignored the write fails with EFBIG and the save reports it; with the signal's default the child is
// killed in the write. Either way the previous file is as it was and no temporary file is left
// (the killed case only for the unnamed temporary file: nothing can remove a named one after a kill).
TEST_F(ModelFileTest, SaveCutShortByTheFileSizeLimitLeavesNothingBehind) {
  const std::filesystem::path path = dir / "model.tev";
  TEVModel old;
  old.AddBody(TEVBody::Create());
  std::string error;
  ASSERT_EQ(TEVModelFile::Save(old, path.string(), error), S_OK) << error;
  const std::vector<unsigned char> before = ReadFile(path);
  const TEVModel model = SampleModel();
  ASSERT_GT(Bytes(model).size(), 64u);

  struct Case {
    const char* what;
    tev_test::ModelSaveFault fault;
    bool ignore;  // SIGXFSZ
  };
  const Case cases[] = {
      {"unnamed, signal ignored", tev_test::ModelSaveFault::kNone, true},
      {"named, signal ignored", tev_test::ModelSaveFault::kNoUnnamedFile, true},
      {"unnamed, killed by the signal", tev_test::ModelSaveFault::kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      tev_test::SetModelSaveFault(c.fault);
      ::signal(SIGXFSZ, c.ignore ? SIG_IGN : SIG_DFL);
      const rlimit limit{64, 64};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
      std::string message;
      const HRESULT hr = TEVModelFile::Save(model, path.string(), message);
      ::_exit(FAILED(hr) && message.find(std::strerror(EFBIG)) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.ignore) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              1);
  }
}

// The new file takes the mode of the file it replaces; a new target gets the usual mode (0666 less
// the process's mask).
TEST_F(ModelFileTest, SaveKeepsTheModeOfTheFileItReplaces) {
  const std::filesystem::path path = dir / "model.tev";
  TEVModel model = SampleModel();
  std::string error;
  const ::mode_t mask = ::umask(027);
  const HRESULT created = TEVModelFile::Save(model, path.string(), error);
  ::umask(mask);
  ASSERT_EQ(created, S_OK) << error;
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  for (const ::mode_t mode : {0600u, 0604u, 0664u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(TEVModelFile::Save(model, path.string(), error), S_OK) << error;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
  }
}

TEST_F(ModelFileTest, SaveRefusesAStreamableAttributeOfAnUnregisteredIdentifier) {
  TEVModel model = SampleModel();
  auto* attribute = new UnregisteredAttribute();
  EXPECT_EQ(model.GetBody(2)->GetCell(1)->PutAttribute(attribute), S_OK);
  attribute->Release();
  std::vector<unsigned char> bytes = {1};
  std::string error;
  EXPECT_EQ(TEVModelFile::SaveToBytes(model, bytes, error), E_FAIL);
  EXPECT_THAT(error, HasSubstr("body 2 cell 1"));
  EXPECT_THAT(bytes, IsEmpty());
}

TEST_F(ModelFileTest, EveryTruncationIsRefused) {
  const std::vector<unsigned char> bytes = Bytes(SampleModel());
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    SCOPED_TRACE(size);
    (void)Refused(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
  }
}

TEST_F(ModelFileTest, EveryBitFlipIsRefused) {
  const std::vector<unsigned char> bytes = Bytes(SampleModel());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE(::testing::Message() << "byte " << i << " bit " << bit);
      std::vector<unsigned char> flipped = bytes;
      flipped[i] ^= static_cast<unsigned char>(1u << bit);
      (void)Refused(flipped);
    }
  }
}

TEST_F(ModelFileTest, HeaderAndChecksumFaultsAreNamedWithTheirOffset) {
  const std::vector<unsigned char> good = Bytes(SampleModel());
  std::vector<unsigned char> crc = good;
  crc.back() ^= 0x10;
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "file too short: 0 bytes"},
      {"bad magic", FileBuilder().Magic("TEVMODEX").U(1).U(0).U(0).Done(), "bad magic at byte offset 0"},
      {"version 2", FileBuilder().Magic().U(2).U(0).U(0).Done(), "unsupported format version 2"},
      {"version 0", FileBuilder().Magic().U(0).U(0).U(0).Done(), "at byte offset 8"},
      {"checksum", crc, "checksum mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Refused(c.bytes), HasSubstr(c.message));
  }
  EXPECT_THAT(Refused(crc), HasSubstr("at byte offset " + std::to_string(crc.size() - 4)));
}

// Files with a valid checksum whose counts, lengths or references are hostile or wrong.
TEST_F(ModelFileTest, StructureFaultsAreRefusedWithoutTrustingCounts) {
  const std::vector<unsigned char> record = TagRecord("x", 1);
  // A valid prefix: one attribute, one body with one cell that carries it.
  const auto body = [&](FileBuilder& f) -> FileBuilder& {
    return f.Magic().U(1).U(1).Attribute("TestTagAttribute", record).U(1).U(1).U(0);
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
  };
  FileBuilder f[16];
  const std::vector<Case> cases = {
      {"attribute count", f[0].Magic().U(1).U(0xffffffffu).Done(), "attribute count 4294967295 exceeds"},
      {"identifier length", f[1].Magic().U(1).U(1).U(0xfffffff0u).U(0).U(0).Done(), "a text"},
      {"empty identifier", f[2].Magic().U(1).U(1).Attribute("", {}).U(0).Done(),
       "empty attribute identifier"},
      {"record length", f[3].Magic().U(1).U(1).Text("TestTagAttribute").U(0x7fffffffu).U(0).Done(),
       "an attribute record"},
      {"body count", f[4].Magic().U(1).U(0).U(0x10000000u).U(0).U(0).Done(), "body count 268435456 exceeds"},
      {"cell count", f[5].Magic().U(1).U(0).U(1).U(0xffffffffu).U(0).Done(), "cell count"},
      {"cell attribute count", f[6].Magic().U(1).U(0).U(1).U(1).U(0).U(0xffffffffu).U(0).Done(),
       "cell attribute count"},
      {"expected count", f[7].Magic().U(1).U(0).U(1).U(0).U(0xffffffffu).Done(), "expected cell count"},
      {"dimension", f[8].Magic().U(1).U(0).U(1).U(1).U(4).U(0).U(0).Done(), "cell dimension 4 is not 0 to 3"},
      {"attribute index 0", body(f[9]).U(1).U(0).U(0).Done(), "attribute index 0 is not 1 to 1"},
      {"attribute index beyond", body(f[10]).U(1).U(2).U(0).Done(), "attribute index 2 is not 1 to 1"},
      {"same identifier twice", body(f[11]).U(2).U(1).U(1).U(0).Done(), "two attributes of identifier"},
      {"expected cell beyond", body(f[12]).U(0).U(1).U(2).Done(), "expected cell 2 is not 0 to 1"},
      {"trailing bytes", body(f[13]).U(0).U(0).U(99).Done(), "4 unexpected bytes after the last body"},
      {"body cut short", f[14].Magic().U(1).U(0).U(1).U(1).U(0).Done(), "bad structure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Refused(c.bytes), HasSubstr(c.message));
  }
  // The offset named is that of the faulty item.
  EXPECT_THAT(Refused(f[8].Done()), HasSubstr("at byte offset 24"));
  EXPECT_THAT(Refused(f[0].Done()), HasSubstr("at byte offset 12"));
}

// A record that cannot be rebuilt is dropped from its cells and reported; the rest loads.
TEST_F(ModelFileTest, UnreadableRecordsAreDroppedAndReported) {
  struct Case {
    const char* what;
    std::string identifier;
    std::vector<unsigned char> record;
    std::size_t failAt;  // offset within the record
    TEVModelDropReason reason;
    const char* described;
  };
  std::vector<unsigned char> extra = TagRecord("x", 1);
  extra.push_back(0);
  const std::vector<unsigned char> cut = {1, 0, 0, 0, 'x'};  // the number is missing
  const std::vector<Case> cases = {
      {"unknown identifier", "NoSuchAttribute", TagRecord("x", 1), 0, TEVModelDropReason::kNotRegistered,
       "no attribute class is registered under this identifier"},
      {"record cut short", "TestTagAttribute", cut, 5, TEVModelDropReason::kUnreadable,
       "the record cannot be read: cannot read an unsigned 32-bit value: 4 bytes needed, 0 left at byte "
       "offset 5 of the record"},
      {"hostile text length",
       "TestTagAttribute",
       {0xff, 0xff, 0xff, 0x7f, 0},
       0,
       TEVModelDropReason::kUnreadable,
       "cannot read a text"},
      {"bytes left unread", "TestTagAttribute", extra, 9, TEVModelDropReason::kNotReadToEnd,
       "the record was not read to its end: 1 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileBuilder file;
    file.Magic().U(1).U(2).Attribute("TestTagAttribute", TagRecord("good", 5));
    const std::size_t recordOffset = file.Offset() + 4 + c.identifier.size() + 4;
    file.Attribute(c.identifier, c.record);
    // One body: cell 1 carries the good attribute, cells 2 and 3 the bad one.
    file.U(1).U(3).U(0).U(1).U(1).U(1).U(1).U(2).U(2).U(1).U(2).U(1).U(2);
    const std::vector<unsigned char> bytes = file.Done();

    TEVModel model;
    TEVModelLoadReport report;
    HRESULT hr = S_OK;
    hr = TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), model, report);
    ASSERT_EQ(hr, S_OK) << report.error;
    // Reported once, with both cells.
    ASSERT_EQ(report.dropped.size(), 1u);
    const TEVModelDroppedAttribute& d = report.dropped[0];
    EXPECT_THAT(d.cells, ElementsAre(TEVModelCellPosition{1, 2}, TEVModelCellPosition{1, 3}));
    EXPECT_EQ(d.identifier, c.identifier);
    EXPECT_EQ(d.offset, recordOffset + c.failAt);
    EXPECT_EQ(d.reason, c.reason);
    EXPECT_THAT(d.Describe(), HasSubstr(c.described));
    const TEVBody_var& body = model.GetBody(1);
    ASSERT_NE(Tag(body->GetCell(1)), nullptr);
    EXPECT_EQ(Tag(body->GetCell(1))->text, "good");
    EXPECT_EQ(body->GetCell(2)->GetAttributeCount(), 0);
    EXPECT_EQ(body->GetCell(3)->GetAttributeCount(), 0);
  }
}

TEST_F(ModelFileTest, AnUnreferencedUnreadableRecordIsReportedWithoutCell) {
  const std::vector<unsigned char> bytes =
      FileBuilder().Magic().U(1).U(1).Attribute("NoSuchAttribute", {1, 2}).U(0).Done();
  TEVModel model;
  TEVModelLoadReport report;
  ASSERT_EQ(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), model, report), S_OK) << report.error;
  ASSERT_EQ(report.dropped.size(), 1u);
  EXPECT_THAT(report.dropped[0].cells, IsEmpty());
  EXPECT_EQ(report.dropped[0].identifier, "NoSuchAttribute");
  EXPECT_EQ(report.dropped[0].offset, 12u + 4 + 4 + 15 + 4);
}

TEST_F(ModelFileTest, AttributesWithoutMemoryAreDroppedButTheCellsLoad) {
  const std::vector<unsigned char> bytes = Bytes(SampleModel());
  TEVModel model;
  TEVModelLoadReport report;
  tev_test::SetNUVVirtualAllocationFails(true);
  const HRESULT hr = TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), model, report);
  tev_test::SetNUVVirtualAllocationFails(false);
  ASSERT_EQ(hr, S_OK) << report.error;
  ASSERT_EQ(report.dropped.size(), 2u);  // cells 1 and 3 share one record, cell 2 has the other
  EXPECT_THAT(report.dropped[0].cells, ElementsAre(TEVModelCellPosition{1, 1}, TEVModelCellPosition{1, 3}));
  EXPECT_THAT(report.dropped[1].cells, ElementsAre(TEVModelCellPosition{1, 2}));
  for (const TEVModelDroppedAttribute& d : report.dropped) {
    EXPECT_EQ(d.identifier, "TestTagAttribute");
    EXPECT_EQ(d.reason, TEVModelDropReason::kNoAttribute);
    EXPECT_EQ(d.Describe(), "the attribute's creator gave no attribute");
  }
  EXPECT_EQ(model.GetBody(1)->GetCellCount(), 3);
  EXPECT_EQ(model.GetBody(1)->GetCell(1)->GetAttributeCount(), 0);
}

TEST_F(ModelFileTest, ObjectsWithoutMemoryRefuseTheFile) {
  const std::vector<unsigned char> bytes = Bytes(SampleModel());
  tev_test::SetBaseUnknownAllocationFails(true);
  EXPECT_THAT(Refused(bytes), HasSubstr("no memory for body 1"));
}

// A record that makes UnStream (or the creator) throw anything but out-of-memory is dropped like an
// unreadable one: the attribute made for it is released, the rest of the model loads.
TEST_F(ModelFileTest, AnAttributeThatThrowsIsDroppedAndReleased) {
  ThrowingAttribute::Register();
  struct Case {
    const char* identifier;
    std::uint32_t what;
    const char* reason;
  };
  const Case cases[] = {
      {"TestThrowingAttribute", 1, "text too long"},
      {"TestThrowingAttribute", 2, "record refused"},
      {"TestThrowingAttribute", 3, "not a standard exception"},
      {"TestThrowingCreator", 0, "creator failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + " " + std::to_string(c.what));
    const std::vector<unsigned char> bytes = FileBuilder()
                                                 .Magic()
                                                 .U(1)
                                                 .U(2)
                                                 .Attribute(c.identifier, Number(c.what))
                                                 .Attribute("TestTagAttribute", TagRecord("kept", 3))
                                                 .U(1)
                                                 .U(2)
                                                 .U(0)
                                                 .U(1)
                                                 .U(1)
                                                 .U(0)
                                                 .U(1)
                                                 .U(2)
                                                 .U(0)
                                                 .Done();
    TEVModel model;
    TEVModelLoadReport report;
    ASSERT_EQ(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), model, report), S_OK) << report.error;
    ASSERT_EQ(report.dropped.size(), 1u);
    EXPECT_EQ(report.dropped[0].identifier, c.identifier);
    EXPECT_EQ(report.dropped[0].reason, TEVModelDropReason::kThrew);
    EXPECT_THAT(report.dropped[0].Describe(), HasSubstr(c.reason));
    EXPECT_THAT(report.dropped[0].cells, ElementsAre(TEVModelCellPosition{1, 1}));
    EXPECT_EQ(report.dropped[0].offset, 12u + 4 + 4 + std::strlen(c.identifier) + 4);
    EXPECT_EQ(model.GetBody(1)->GetCell(1)->GetAttributeCount(), 0);
    ASSERT_NE(Tag(model.GetBody(1)->GetCell(2)), nullptr);
    EXPECT_EQ(Tag(model.GetBody(1)->GetCell(2))->text, "kept");
  }
}

// Out-of-memory is not the record's fault: it leaves the load, with nothing held and nothing loaded.
TEST_F(ModelFileTest, OutOfMemoryInAnAttributeLeavesTheLoadWithoutLeaks) {
  ThrowingAttribute::Register();
  const std::vector<unsigned char> bytes = FileBuilder()
                                               .Magic()
                                               .U(1)
                                               .U(2)
                                               .Attribute("TestTagAttribute", TagRecord("first", 3))
                                               .Attribute("TestThrowingAttribute", Number(4))
                                               .U(1)
                                               .U(1)
                                               .U(0)
                                               .U(1)
                                               .U(1)
                                               .U(0)
                                               .Done();
  TEVModel model;
  model.AddBody(TEVBody::Create());
  TEVModelLoadReport report;
  EXPECT_THROW((void)TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), model, report), std::bad_alloc);
  EXPECT_EQ(model.GetBodyCount(), 0);
  // The fixture checks that the attribute rebuilt before the failure and the one being read are freed.
}

// Only regular files are read: a folder or a pipe fails the load with a message (a pipe without a
// writer does not block it).
TEST_F(ModelFileTest, LoadRefusesWhatIsNotARegularFile) {
  const std::filesystem::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& path : {dir, fifo}) {
    SCOPED_TRACE(path.string());
    TEVModel model;
    model.AddBody(TEVBody::Create());
    TEVModelLoadReport report;
    EXPECT_EQ(TEVModelFile::Load(path.string(), model, report), E_FAIL);
    EXPECT_THAT(report.error, HasSubstr("not a regular file"));
    EXPECT_EQ(model.GetBodyCount(), 0);
  }
}

// Identifiers are the whole of their bytes: one with a NUL inside is not the registered identifier
// it begins with, and no saver writes one, so the file is refused.
TEST_F(ModelFileTest, AnIdentifierWithANulInsideIsRefused) {
  const std::string identifier("TestTagAttribute\0junk", 21);
  EXPECT_EQ(TEVNUVAttributeDef::Find(std::string_view(identifier)), nullptr);
  EXPECT_NE(TEVNUVAttributeDef::Find(std::string_view(identifier).substr(0, 16)), nullptr);
  const std::vector<unsigned char> bytes = FileBuilder()
                                               .Magic()
                                               .U(1)
                                               .U(1)
                                               .Attribute(identifier, TagRecord("x", 1))
                                               .U(1)
                                               .U(1)
                                               .U(0)
                                               .U(1)
                                               .U(1)
                                               .U(0)
                                               .Done();
  EXPECT_THAT(Refused(bytes), HasSubstr("NUL byte in attribute identifier at byte offset 16"));
}
