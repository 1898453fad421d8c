/*
 * Tests the attribute allocator and the registration of attribute classes. An identifier registers
 * a definition under a name, lookups find the definition by that name, and the definition makes
 * attributes through the creator function it was given. SecureInit ties these together and hands
 * the definition back in its last argument. Registrations are found through a static lookup, so
 * they are shared by everything that runs while the identifier lives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ModelerFixture.h"
#include "TEVNUVAttrId.h"
#include "TEVNUVStreamAttribute.h"

namespace {

class AttributeTest : public ModelerTest {};

// A creator different from TestTagAttribute::CreateEmpty, for the registration that must be
// refused because its identifier already has a name.
TEVNUVAttribute* CreateNothing() {
  return nullptr;
}

}  // namespace

TEST_F(AttributeTest, AttributeAllocatorGivesNullWhileSwitchedToFail) {
  // The switch stays on until it is set back, so it has to be cleared before the CreateEmpty call
  // that must succeed.
  tev_test::SetNUVVirtualAllocationFails(true);
  EXPECT_EQ(TestTagAttribute::Make("a", 1), nullptr);
  EXPECT_EQ(TestTagAttribute::CreateEmpty(), nullptr);
  tev_test::SetNUVVirtualAllocationFails(false);
  TEVNUVAttribute* made = TestTagAttribute::CreateEmpty();
  ASSERT_NE(made, nullptr);
  // A new attribute starts with one reference, the caller's; Release returns the count that is
  // left, here 0.
  EXPECT_EQ(made->GetRefCount(), 1u);
  EXPECT_EQ(made->Release(), 0u);
}

TEST_F(AttributeTest, BaseIdentifierIsRegisteredBySecureInitMarker) {
  EXPECT_EQ(TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit(), 1);
  // Asking a second time gives the same answer, so a repeated marker is no error.
  EXPECT_EQ(TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit(), 1);
  EXPECT_STREQ(TEVNUVStreamAttribute::_UAID.GetName(), "TEVNUVStreamAttribute");
  EXPECT_EQ(TEVNUVAttributeDef::Find("TEVNUVStreamAttribute")->GetIdentifier(),
            &TEVNUVStreamAttribute::_UAID);
}

TEST_F(AttributeTest, SecureInitRegistersTheCreatorUnderTheName) {
  auto id = std::make_unique<TEVNUVAttrId>();
  EXPECT_EQ(id->GetName(), nullptr);
  TEVNUVAttributeDef* definition = TestTagAttribute::Definition();  // set to null on entry
  // Version 3 and flags 5 differ on purpose of the check: mixing up the two arguments would show
  // in the getters below.
  ASSERT_EQ(id->SecureInit("TestRegistered", "TestRegisteredClass", &TEVNUVStreamAttribute::_UAID, 3,
                           &TestTagAttribute::CreateEmpty, 5, definition),
            S_OK);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(id->GetDefinition(), definition);
  EXPECT_STREQ(id->GetName(), "TestRegistered");
  EXPECT_STREQ(definition->GetName(), "TestRegistered");
  EXPECT_STREQ(definition->GetClassName(), "TestRegisteredClass");
  EXPECT_EQ(definition->GetIdentifier(), id.get());
  EXPECT_EQ(definition->GetParentIdentifier(), &TEVNUVStreamAttribute::_UAID);
  EXPECT_EQ(definition->GetVersion(), 3);
  EXPECT_EQ(definition->GetFlags(), 5);
  EXPECT_EQ(TEVNUVAttributeDef::Find("TestRegistered"), definition);
  // Kinship follows the parent link upwards only: the child is a kind of its parent, the parent is
  // not a kind of the child.
  EXPECT_EQ(id->IsAKindOf(&TEVNUVStreamAttribute::_UAID), 1);
  EXPECT_EQ(TEVNUVStreamAttribute::_UAID.IsAKindOf(id.get()), 0);

  TEVNUVAttribute* made = definition->CreateAttribute();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<TestTagAttribute*>(made), nullptr);
  made->Release();

  // Again with the same name: the same definition.
  TEVNUVAttributeDef* again = nullptr;
  EXPECT_EQ(id->SecureInit("TestRegistered", "TestRegisteredClass", &TEVNUVStreamAttribute::_UAID, 3,
                           &TestTagAttribute::CreateEmpty, 5, again),
            S_OK);
  EXPECT_EQ(again, definition);

  // Destroying the identifier removes its registration; the name can then be taken again.
  id.reset();
  EXPECT_EQ(TEVNUVAttributeDef::Find("TestRegistered"), nullptr);
  TEVNUVAttrId next;
  TEVNUVAttributeDef* nextDefinition = nullptr;
  // Neither a parent nor a creator is required to register.
  EXPECT_EQ(next.SecureInit("TestRegistered", "", nullptr, 1, nullptr, 0, nextDefinition), S_OK);
  EXPECT_EQ(nextDefinition->CreateAttribute(), nullptr);  // no creator
}

TEST_F(AttributeTest, SecureInitRefusesConflictingRegistrations) {
  TEVNUVAttrId unregisteredParent;
  TEVNUVAttrId holder;
  TEVNUVAttributeDef* held = nullptr;
  ASSERT_EQ(holder.SecureInit("TestTaken", "", nullptr, 1, &TestTagAttribute::CreateEmpty, 0, held), S_OK);

  struct Case {
    const char* what;
    const char* name;
    const TEVNUVAttrId* parent;
  };
  const Case cases[] = {
      {"null name", nullptr, nullptr},
      {"empty name", "", nullptr},
      {"name of another identifier", "TestTaken", nullptr},
      {"parent not registered", "TestFree", &unregisteredParent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEVNUVAttrId id;
    // Starts as a real definition, so that null afterwards proves the refused call cleared it.
    TEVNUVAttributeDef* definition = held;
    EXPECT_EQ(id.SecureInit(c.name, "", c.parent, 1, &TestTagAttribute::CreateEmpty, 0, definition), E_FAIL);
    EXPECT_EQ(definition, nullptr);
    EXPECT_EQ(id.GetName(), nullptr);
  }
  // The refused attempts neither displaced the holder's definition nor left one behind under the
  // free name.
  EXPECT_EQ(TEVNUVAttributeDef::Find("TestTaken"), held);
  EXPECT_EQ(TEVNUVAttributeDef::Find("TestFree"), nullptr);

  // An identifier keeps its first name.
  TEVNUVAttributeDef* renamed = nullptr;
  EXPECT_EQ(holder.SecureInit("TestRenamed", "", nullptr, 1, &CreateNothing, 0, renamed), E_FAIL);
  EXPECT_EQ(renamed, nullptr);
  EXPECT_STREQ(holder.GetName(), "TestTaken");
}
