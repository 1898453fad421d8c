// Naming an operation's result from end to end, as a modeler does it: through the module's exported
// interface and the platform only. Every case names a body from a journal, checks the naming, saves the
// body in a model, loads it back and checks the loaded body again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LiveObjects.h"
#include "NameHelpers.h"
#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "TEVListPtrTEVCell.h"
#include "TEVModel.h"
#include "TEVModelFile.h"
#include "TEVModelerTestSwitches.h"
#include "TEVNUVAttribute.h"
#include "TEVNUVJournalList.h"
#include "TraceFixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

TEVGNRefPtr<TEVGNNameManager> Manager() {
  TEVGNNameManager* manager = nullptr;
  EXPECT_EQ(TEVGNSession().CreateNameManager(manager), S_OK);
  return TEVGNRefPtr<TEVGNNameManager>(manager);
}

// A body being built with its journal, as a modeling operation would.
struct Scene {
  TEVCell* Cell(int iDimension = 2) {
    TEVCell* cell = body->CreateCell(iDimension);
    EXPECT_NE(cell, nullptr);
    return cell;
  }
  void Item(int iType, std::initializer_list<TEVGeometry*> iInputs,
            std::initializer_list<TEVGeometry*> iOutputs, const char* iText = nullptr) {
    TEVNUVJournalItem* item = journal.AppendItem(iType);
    for (TEVGeometry* input : iInputs) EXPECT_EQ(item->AddFirstObj(input), S_OK);
    for (TEVGeometry* output : iOutputs) EXPECT_EQ(item->AddLastObj(output), S_OK);
    if (iText) {
      EXPECT_EQ(item->SetAssociatedInfo(iText), S_OK);
    }
  }
  // A name that an earlier operation gave the cell; the body does not expect it to be named again.
  void Named(TEVCell* iCell, std::initializer_list<const char*> iStrings) {
    inputs.push_back(iCell);
    TEVListValTEVUnicodeString content = Content(iStrings);
    TEVGNRefPtr<TEVGNNameManager> earlier = Manager();
    TEVGNRefPtr<TEVGNName> name;
    ASSERT_EQ(earlier->BuildFromContent(content, name.Out()), S_OK);
    ASSERT_EQ(earlier->AddNameToCell(TEVCell_var(iCell), name.Get()), S_OK);
  }
  // Every cell made so far must carry a name, but for those an earlier operation named.
  void ExpectAll() {
    TEVListPtrTEVCell cells;
    for (int i = 1; i <= body->GetCellCount(); ++i) {
      TEVCell* cell = body->GetCell(i);
      if (std::find(inputs.begin(), inputs.end(), cell) == inputs.end()) cells.Append(cell);
    }
    ASSERT_EQ(body->SetExpectedCells(cells), S_OK);
  }

  TEVBody_var body = TEVBody::Create();
  TEVNUVJournalList journal;
  TEVGeometry_var curve = TEVGeometry::Create();  // journals may list geometry that is not a cell
  std::vector<TEVCell*> inputs;
};

// The strings of the cell's name (empty when it carries none) and whether it is simple; reads without
// tracing.
struct Naming {
  bool named = false;
  bool simple = false;
  std::vector<std::string> strings;
  bool operator==(const Naming&) const = default;
};

Naming NamingOf(TEVGNNameManager& iManager, TEVCell* iCell) {
  Naming naming;
  if (iCell->GetAttributeCount() == 0) return naming;
  TEVGNName* name = nullptr;
  EXPECT_EQ(iManager.GetNameOfCell(TEVCell_var(iCell), name), S_OK);
  if (!name) return naming;
  naming.named = true;
  naming.simple = name->IsSimple();
  naming.strings = Texts(*name);
  return naming;
}

std::vector<Naming> NamingsOf(const TEVBody_var& iBody) {
  TEVGNRefPtr<TEVGNNameManager> manager = Manager();
  std::vector<Naming> all;
  for (int i = 1; i <= iBody->GetCellCount(); ++i) all.push_back(NamingOf(*manager, iBody->GetCell(i)));
  return all;
}

// Which cells carry one and the same attribute object: for each cell, the position of the first cell
// that carries its attribute (0 for a cell without).
std::vector<int> SharingOf(const TEVBody_var& iBody) {
  std::vector<int> sharing;
  for (int i = 1; i <= iBody->GetCellCount(); ++i) {
    TEVCell* cell = iBody->GetCell(i);
    int first = 0;
    for (int j = 1; j <= i && cell->GetAttributeCount() > 0; ++j) {
      TEVCell* other = iBody->GetCell(j);
      if (other->GetAttributeCount() > 0 && other->GetAttributeAt(1) == cell->GetAttributeAt(1)) {
        first = j;
        break;
      }
    }
    sharing.push_back(first);
  }
  return sharing;
}

// Saves the body as a model and loads it back; the loaded body keeps the cells' order.
TEVBody_var Reload(const TEVBody_var& iBody) {
  TEVModel model;
  model.AddBody(iBody);
  std::vector<unsigned char> bytes;
  std::string error;
  EXPECT_EQ(TEVModelFile::SaveToBytes(model, bytes, error), S_OK) << error;
  TEVModel loaded;
  TEVModelLoadReport report;
  EXPECT_EQ(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), loaded, report), S_OK) << report.error;
  EXPECT_THAT(report.dropped, IsEmpty());
  return loaded.GetBodyCount() == 1 ? loaded.GetBody(1) : TEVBody_var();
}

class NamingTest : public TraceFixture {};

// What a case expects: the traces of CreateNaming (empty when it succeeds) and, per cell in creation
// order, the strings of its name (empty for none) and the position of the first cell sharing its
// attribute.
struct Case {
  const char* label;
  std::function<void(Scene&)> build;
  std::vector<Trace> chain;
  std::vector<std::vector<std::string>> strings;
  std::vector<int> sharing;
};

Trace Item(int iCode) {
  return Trace{iCode, "TEVGNJournalTranslator::ConvertItemToNaming"};
}
const Trace kWalk{100, "TEVGNJournalTranslator::ConvertJournalToNaming"};
const Trace kSession{300, "TEVGNSession::CreateNaming"};

}  // namespace

TEST_F(NamingTest, CreateCheckSaveLoadCheck) {
  // The digests of the identifier's text with "Pad.1", and with "xy" (two inputs "x" and "y").
  const char* kPad = "d6593e2a9b6d03255a329a82d477c649";
  const char* kFromXY = "2a3f42f452bf0d63985d23b88f99e5ab";
  const std::vector<Case> cases = {
      {"an empty journal",
       [](Scene& s) {
         s.Cell(3), s.Cell(2), s.Cell(0);
         s.ExpectAll();
       },
       {},
       {{kIdentifierOnly}, {kIdentifierOnly}, {kIdentifierOnly}},
       {1, 1, 1}},
      {"a creation from two named inputs with three outputs",
       [](Scene& s) {
         TEVCell* x = s.Cell();
         TEVCell* y = s.Cell();
         s.Named(x, {"x"});
         s.Named(y, {"y"});
         s.Item(kTEVNUVItemCreate, {x, y}, {s.Cell(1), s.Cell(1), s.Cell(1)});
         s.ExpectAll();
       },
       {},
       {{"x"}, {"y"}, {kFromXY}, {kFromXY}, {kFromXY}},
       {1, 2, 3, 3, 3}},
      {"a creation without inputs",
       [](Scene& s) {
         s.Item(kTEVNUVItemCreate, {}, {s.Cell(), s.Cell()}, "Pad.1");
         s.Cell();
         s.ExpectAll();
       },
       {},
       {{kPad}, {kPad}, {kIdentifierOnly}},
       {1, 1, 3}},
      {"transfers of both kinds",
       [](Scene& s) {
         TEVCell* kept = s.Cell();
         TEVCell* modified = s.Cell();
         s.Named(kept, {"k"});
         s.Named(modified, {"m"});
         s.Item(kTEVNUVItemKeep, {kept}, {s.Cell(), s.Cell()});
         s.Item(kTEVNUVItemModify, {modified}, {s.Cell()});
         s.ExpectAll();
       },
       {},
       {{"k"}, {"m"}, {"k"}, {"k"}, {"m"}},
       {1, 2, 1, 1, 2}},
      {"a transfer of an unnamed input",
       [](Scene& s) {
         TEVCell* input = s.Cell();
         s.Item(kTEVNUVItemKeep, {input}, {s.Cell()});
         s.ExpectAll();
       },
       {{300, "TEVGNAttributeManager::TransferName"}, Item(1000), kWalk, kSession},
       {{}, {}},
       {0, 0}},
      {"a transfer without input",
       [](Scene& s) {
         s.Item(kTEVNUVItemModify, {}, {s.Cell()});
         s.ExpectAll();
       },
       {Item(700), kWalk, kSession},
       {{}},
       {0}},
      {"a transfer of two inputs",
       [](Scene& s) {
         TEVCell* a = s.Cell();
         TEVCell* b = s.Cell();
         s.Named(a, {"a"});
         s.Named(b, {"b"});
         s.Item(kTEVNUVItemModify, {a, b}, {s.Cell()});
         s.ExpectAll();
       },
       {Item(700), kWalk, kSession},
       {{"a"}, {"b"}, {}},
       {1, 2, 0}},
      {"a transfer from a curve",
       [](Scene& s) {
         s.Item(kTEVNUVItemKeep, {s.curve.GetPointer()}, {s.Cell()});
         s.ExpectAll();
       },
       {Item(800), kWalk, kSession},
       {{}},
       {0}},
      {"a transfer to a curve after a cell",
       [](Scene& s) {
         TEVCell* a = s.Cell();
         s.Named(a, {"a"});
         s.Item(kTEVNUVItemKeep, {a}, {s.Cell(), s.curve.GetPointer()});
         s.ExpectAll();
       },
       {Item(900), kWalk, kSession},
       {{"a"}, {"a"}},
       {1, 1}},
      {"a composition of one input",
       [](Scene& s) {
         TEVCell* a = s.Cell();
         s.Named(a, {"a"});
         s.Item(kTEVNUVItemMerge, {a}, {s.Cell(3)});
         s.ExpectAll();
       },
       {{100, "TEVGNNameFactory::CreateComposedName"},
        {100, "TEVGNNameFactory::ComposeGNNames"},
        Item(200),
        kWalk,
        kSession},
       {{"a"}, {}},
       {1, 0}},
      {"a composition of two inputs",
       [](Scene& s) {
         TEVCell* p = s.Cell();
         TEVCell* q = s.Cell();
         s.Named(p, {"p"});
         s.Named(q, {"q"});
         s.Item(kTEVNUVItemMerge, {p, q}, {s.Cell(3)});
         s.ExpectAll();
       },
       {},
       {{"p"}, {"q"}, {"p", "q"}},
       {1, 2, 3}},
      {"entries without item and items of other types",
       [](Scene& s) {
         TEVCell* a = s.Cell();
         s.Named(a, {"a"});
         s.journal.AppendEntry();
         s.Item(22, {a}, {s.Cell()});
         s.Item(26, {a}, {s.Cell()});
         s.journal.AppendEntry();
         s.Item(kTEVNUVItemKeep, {a}, {s.Cell()});
         s.ExpectAll();
       },
       {},
       {{"a"}, {kIdentifierOnly}, {kIdentifierOnly}, {"a"}},
       {1, 2, 2, 1}},
      {"a creation from an unnamed input, after a named cell",
       [](Scene& s) {
         s.Item(kTEVNUVItemCreate, {}, {s.Cell()}, "Pad.1");
         TEVCell* unnamed = s.Cell();
         s.Item(kTEVNUVItemCreate, {unnamed}, {s.Cell()});
         s.ExpectAll();
       },
       {{200, "TEVGNAttributeManager::GetNameOfCell"},
        {200, "TEVGNJournalTranslator::GetNamesOf"},
        Item(100),
        kWalk,
        kSession},
       {{kPad}, {}, {}},
       {1, 0, 0}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    c.build(scene);
    TEVGNRefPtr<TEVGNOperationId> op = MakeOperationId();
    traces.Clear();
    TEVGNSession session;
    const HRESULT named = session.CreateNaming(scene.body, scene.journal, *op);
    EXPECT_EQ(named, c.chain.empty() ? S_OK : E_FAIL);
    EXPECT_THAT(traces.All(), ElementsAreArray(c.chain));
    EXPECT_EQ(op->AddRef(), 2u);
    EXPECT_EQ(op->Release(), 1u);

    const std::vector<Naming> namings = NamingsOf(scene.body);
    ASSERT_EQ(namings.size(), c.strings.size());
    for (std::size_t i = 0; i < namings.size(); ++i) {
      EXPECT_THAT(namings[i].strings, ElementsAreArray(c.strings[i])) << "cell " << i + 1;
    }
    EXPECT_THAT(SharingOf(scene.body), ElementsAreArray(c.sharing));

    traces.Clear();
    // The check succeeds exactly when every cell carries a name.
    bool allNamed = true;
    for (const auto& strings : c.strings) allNamed = allNamed && !strings.empty();
    const HRESULT checked = session.CheckNaming(scene.body);
    EXPECT_EQ(checked, allNamed ? S_OK : E_FAIL);
    TEVBody_var loaded = Reload(scene.body);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(session.CheckNaming(loaded), checked);
    EXPECT_EQ(NamingsOf(loaded), namings);
    EXPECT_EQ(SharingOf(loaded), SharingOf(scene.body));
  }
}

TEST_F(NamingTest, CheckingABodyThatWasNeverNamed) {
  Scene scene;
  scene.Cell();
  scene.ExpectAll();
  EXPECT_EQ(TEVGNSession().CheckNaming(scene.body), E_FAIL);
  EXPECT_THAT(traces.All(), ElementsAre(Trace{200, "TEVGNAttributeManager::GetNameOfCell"},
                                        Trace{300, "TEVGNAttributeManager::BatchGet"},
                                        Trace{100, "TEVGNJournalTranslator::CheckNaming"},
                                        Trace{200, "TEVGNSession::CheckNaming"}));
}

TEST_F(NamingTest, NullBodies) {
  TEVNUVJournalList journal;
  TEVGNRefPtr<TEVGNOperationId> op = MakeOperationId();
  TEVGNSession session;
  EXPECT_EQ(session.CreateNaming(TEVBody_var(), journal, *op), E_FAIL);
  EXPECT_EQ(session.CheckNaming(TEVBody_var()), E_FAIL);
  EXPECT_THAT(traces.All(),
              ElementsAre(Trace{100, "TEVGNSession::CreateNaming"}, Trace{100, "TEVGNSession::CheckNaming"}));
  EXPECT_EQ(journal.GetTassCount(), 0);
  EXPECT_EQ(op->AddRef(), 2u);
  EXPECT_EQ(op->Release(), 1u);
}

// Each call has a manager of its own: the names are equal, the attributes are not shared.
TEST_F(NamingTest, TwoCallsWithOneIdentifierOnTwoBodies) {
  Scene first, second;
  for (Scene* scene : {&first, &second}) {
    scene->Item(kTEVNUVItemCreate, {}, {scene->Cell()}, "Pad.1");
    scene->Cell();
    scene->ExpectAll();
  }
  TEVGNRefPtr<TEVGNOperationId> op = MakeOperationId();
  TEVGNSession session;
  ASSERT_EQ(session.CreateNaming(first.body, first.journal, *op), S_OK);
  ASSERT_EQ(session.CreateNaming(second.body, second.journal, *op), S_OK);
  EXPECT_EQ(NamingsOf(first.body), NamingsOf(second.body));
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NE(first.body->GetCell(i)->GetAttributeAt(1), second.body->GetCell(i)->GetAttributeAt(1));
  }
}

// A full cycle gives back everything it took once the bodies, journals and models are gone.
TEST_F(NamingTest, ACycleLeavesNothingBehind) {
  const auto cycle = [] {
    Scene scene;
    TEVCell* a = scene.Cell();
    scene.Named(a, {"a"});
    scene.Item(kTEVNUVItemKeep, {a}, {scene.Cell()});
    scene.Item(kTEVNUVItemCreate, {a}, {scene.Cell(), scene.Cell(1)}, "Pad.1");
    scene.Item(kTEVNUVItemMerge, {a, scene.body->GetCell(2)}, {scene.Cell(3)});
    scene.Cell(0);
    scene.ExpectAll();
    TEVGNRefPtr<TEVGNOperationId> op = MakeOperationId();
    TEVGNSession session;
    EXPECT_EQ(session.CreateNaming(scene.body, scene.journal, *op), S_OK);
    EXPECT_EQ(session.CheckNaming(scene.body), S_OK);
    TEVBody_var loaded = Reload(scene.body);
    EXPECT_EQ(session.CheckNaming(loaded), S_OK);
  };
  cycle();  // what the platform keeps from its first use
  const LiveObjects live;
  const long objects = tev_test::LiveBaseUnknownObjects();
  const long attributes = tev_test::LiveNUVVirtualObjects();
  cycle();
  EXPECT_THAT(traces.All(), IsEmpty());
  EXPECT_EQ(tev_test::LiveBaseUnknownObjects(), objects);
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), attributes);
  EXPECT_EQ(live.Delta(), 0);
}
