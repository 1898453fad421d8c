/*
 * Makes names and attributes for the suites and reads a name back from an attribute. What the
 * makers return owns its object, while NameOf lends a pointer that the caller must not release.
 */
#include "AttributeTestSupport.h"

#include <gtest/gtest.h>

#include "names/TEVGNNameComposed.h"

NamePtr MakeComposed(std::initializer_list<const char*> iStrings) {
  return NamePtr(new TEVGNNameComposed(Content(iStrings)));
}

AttributePtr MakeEmptyAttribute() {
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
  EXPECT_NE(definition, nullptr);
  if (!definition) return AttributePtr();
  TEVNUVAttribute* made = definition->CreateAttribute();
  auto* attribute = dynamic_cast<TEVGNNameAttribute*>(made);
  EXPECT_NE(attribute, nullptr) << "the creator made no name attribute";
  // An object of another class would have no owner once the cast gives null, so its reference is
  // given back here.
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
