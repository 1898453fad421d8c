#include "SessionTestSupport.h"

#include "TEVCell.h"
#include "TEVGeometry.h"
#include "TEVListPtrTEVCell.h"
#include "TEVSysBftier.h"
#include "TEVUuid.h"
#include "attributes/TEVGNAttributeManager.h"
#include "attributes/TEVGNNameAttribute.h"
#include "attributes/TEVGNNameAttributeExt.h"

namespace {

// This process links the subsystems, not the module: it runs the module's start-up itself, in the
// module's order, once before the first test.
class ModuleStartUp : public ::testing::Environment {
 public:
  void SetUp() override {
    TEVGNNameAttributeExt::FillDictionary();
    TEVGNNameAttribute::BuildAttributeId();
    TEVGNNameAttribute::RegisterAttributeId();
  }
};

[[maybe_unused]] ::testing::Environment* const gStartUp =
    ::testing::AddGlobalTestEnvironment(new ModuleStartUp());

}  // namespace

TEVGNRefPtr<TEVGNOperationId> MakeOperationId(const char* iUuid) {
  TEVUuid uuid;
  EXPECT_TRUE(TEVUuid::Parse(iUuid, uuid));
  return TEVGNRefPtr<TEVGNOperationId>(new TEVGNOperationId(uuid));
}

NamePtr MakeName(std::initializer_list<const char*> iStrings) {
  TEVListValTEVUnicodeString content;
  for (const char* s : iStrings) content.Append(TEVUnicodeString(s));
  NamePtr name;
  EXPECT_EQ(TEVGNName::BuildFromContent(content, name.Out()), S_OK);
  return name;
}

std::vector<std::string> Texts(const TEVGNName& iName) {
  TEVListValTEVUnicodeString content;
  iName.GetContent(content);
  std::vector<std::string> out;
  for (int i = 1; i <= content.Size(); ++i) out.emplace_back(content[i].CastToCharPtr());
  return out;
}

QuietTraces::QuietTraces() {
  TEVSysBftierSetSink(Sink, this);
}

QuietTraces::~QuietTraces() {
  TEVSysBftierSetSink(nullptr, nullptr);
}

void QuietTraces::Sink(int iCode, const char* iName, void* iSelf) {
  auto* self = static_cast<QuietTraces*>(iSelf);
  if (self->_count < 16) self->_entries[self->_count] = Entry{iCode, iName};
  ++self->_count;
}

std::vector<Trace> QuietTraces::All() const {
  std::vector<Trace> all;
  for (int i = 0; i < _count && i < 16; ++i) all.push_back(Trace{_entries[i].code, _entries[i].name});
  return all;
}

void SessionFixture::Restart() {
  body = TEVBody::Create();
  journal = std::make_unique<TEVNUVJournalList>();
}

TEVCell* SessionFixture::NewCell(int iDimension) {
  TEVCell* cell = body->CreateCell(iDimension);
  EXPECT_NE(cell, nullptr);
  return cell;
}

TEVNUVJournalItem* SessionFixture::AddItem(int iType, std::initializer_list<TEVGeometry*> iInputs,
                                           std::initializer_list<TEVGeometry*> iOutputs, const char* iText) {
  TEVNUVJournalItem* item = journal->AppendItem(iType);
  EXPECT_NE(item, nullptr);
  for (TEVGeometry* object : iInputs) EXPECT_EQ(item->AddFirstObj(object), S_OK);
  for (TEVGeometry* object : iOutputs) EXPECT_EQ(item->AddLastObj(object), S_OK);
  if (iText) {
    EXPECT_EQ(item->SetAssociatedInfo(iText), S_OK);
  }
  return item;
}

void SessionFixture::Expect(std::initializer_list<TEVBaseUnknown*> iObjects) {
  TEVListPtrTEVCell cells;
  for (TEVBaseUnknown* object : iObjects) cells.AppendObject(object);
  EXPECT_EQ(body->SetExpectedCells(cells), S_OK);
}

void SessionFixture::GiveName(TEVCell* iCell, std::initializer_list<const char*> iStrings) {
  NamePtr name = MakeName(iStrings);
  TEVGNRefPtr<TEVGNAttributeManager> earlier(new TEVGNAttributeManager());
  EXPECT_EQ(earlier->AddNameToCell(TEVCell_var(iCell), name.Get()), S_OK);
}

TEVNUVAttribute* SessionFixture::AttributeOf(TEVCell* iCell) {
  return iCell->GetAttributeCount() == 0 ? nullptr : iCell->GetAttributeAt(1);
}

TEVGNName* SessionFixture::NameOf(TEVCell* iCell) {
  TEVNUVAttribute* attribute = AttributeOf(iCell);
  if (!attribute) return nullptr;
  TEVGNName* name = nullptr;
  EXPECT_EQ(static_cast<TEVGNNameAttribute*>(attribute)->GetName(name), S_OK);
  return name;
}

std::vector<std::string> SessionFixture::StringsOf(TEVCell* iCell) {
  const TEVGNName* name = NameOf(iCell);
  return name ? Texts(*name) : std::vector<std::string>{};
}
