#include "AttributeTestSupport.h"

#include <gtest/gtest.h>

#include "TEVModelerTestSwitches.h"
#include "attributes/TEVGNNameAttributeExt.h"
#include "names/TEVGNNameComposed.h"

namespace {

// What the module does at load, in the same order.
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

TEVListValTEVUnicodeString Content(std::initializer_list<const char*> iStrings) {
  TEVListValTEVUnicodeString list;
  for (const char* s : iStrings) list.Append(TEVUnicodeString(s));
  return list;
}

}  // namespace

NamePtr MakeName(std::initializer_list<const char*> iStrings) {
  TEVListValTEVUnicodeString content = Content(iStrings);
  NamePtr name;
  EXPECT_TRUE(SUCCEEDED(TEVGNName::BuildFromContent(content, name.Out())));
  return name;
}

NamePtr MakeComposed(std::initializer_list<const char*> iStrings) {
  return NamePtr(new TEVGNNameComposed(Content(iStrings)));
}

std::vector<std::string> Texts(const TEVGNName& iName) {
  TEVListValTEVUnicodeString content;
  iName.GetContent(content);
  std::vector<std::string> out;
  for (int i = 1; i <= content.Size(); ++i) out.emplace_back(content[i].CastToCharPtr());
  return out;
}

ULONG RefCount(TEVGNName* iName) {
  const ULONG count = iName->AddRef() - 1;
  iName->Release();
  return count;
}

AttributePtr MakeEmptyAttribute() {
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
  EXPECT_NE(definition, nullptr);
  if (!definition) return AttributePtr();
  TEVNUVAttribute* made = definition->CreateAttribute();
  auto* attribute = dynamic_cast<TEVGNNameAttribute*>(made);
  EXPECT_NE(attribute, nullptr) << "the creator made no name attribute";
  if (!attribute && made) made->Release();
  return AttributePtr(attribute);
}

TEVGNName* NameOf(const TEVNUVAttribute* iAttribute) {
  const auto* attribute = dynamic_cast<const TEVGNNameAttribute*>(iAttribute);
  EXPECT_NE(attribute, nullptr);
  TEVGNName* name = nullptr;
  if (attribute) {
    EXPECT_EQ(attribute->GetName(name), S_OK);
  }
  return name;
}

void AttributeTest::SetUp() {
  TraceFixture::SetUp();
  _liveAttributes = tev_test::LiveNUVVirtualObjects();
  _liveObjects = tev_test::LiveBaseUnknownObjects();
}

void AttributeTest::TearDown() {
  EXPECT_EQ(tev_test::LiveNUVVirtualObjects(), _liveAttributes) << "attributes left alive";
  EXPECT_EQ(tev_test::LiveBaseUnknownObjects(), _liveObjects) << "object-modeler objects left alive";
  TraceFixture::TearDown();
}
