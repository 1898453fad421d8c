// The domain-binder extension of the late type "TEVGNNameAttribute" and its dictionary entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AttributeTestSupport.h"
#include "TEVBody.h"
#include "TEVModelerTestSwitches.h"
#include "TEVObjectModeler.h"
#include "attributes/TEVGNNameAttributeExt.h"

namespace {

class NameAttributeExtTest : public AttributeTest {};

// The domain-binder interface that the object modeler hands out, with the caller's one reference.
TEVINUVDomainBinder* AsBinder(IUnknown* iInterface) {
  // The casts are unchecked, so the object must really be a domain binder. They add no reference,
  // and null stays null, which lets the callers test the result.
  return static_cast<TEVINUVDomainBinder*>(static_cast<TEVBaseUnknown*>(iInterface));
}

}  // namespace

TEST_F(NameAttributeExtTest, LateTypeGivesTheDomainBinderOfTheNameAttribute) {
  IUnknown* found = nullptr;
  ASSERT_EQ(TEVQueryLateTypeInterface("TEVGNNameAttribute", IID_TEVINUVDomainBinder, found), S_OK);
  // The pointer takes over the reference that the query handed out, hence the count of 1 on the
  // next line and no Release in the test.
  TEVGNRefPtr<TEVINUVDomainBinder> binder(AsBinder(found));
  EXPECT_EQ(binder->GetRefCount(), 1u) << "the caller's reference only";
  EXPECT_STREQ(binder->GetDomainName(), "TEVGNNameAttribute");

  const TEVMetaClass* meta = binder->GetClassMeta();
  ASSERT_NE(meta, nullptr);
  // The same object is expected, not merely an equal description: the binder and the static
  // accessor must share one meta class.
  EXPECT_EQ(meta, TEVGNNameAttributeExt::MetaClass());
  EXPECT_STREQ(meta->GetClassName(), "TEVGNNameAttributeExt");
  EXPECT_EQ(meta->GetTypeOfClass(), TEVCodeExtensionClass);
  EXPECT_EQ(meta->GetBaseMeta(), TEVINUVDomainBinder::MetaObject());
  EXPECT_STREQ(meta->GetLateType(), "TEVGNNameAttribute");
  EXPECT_STREQ(meta->GetComponentName(), "TEVGNLabelModel");
  EXPECT_EQ(meta->GetFlags(), 32L);

  EXPECT_STREQ(binder->GetClassTypeName(), "TEVGNNameAttributeExt");
  struct Kind {
    const char* name;
    int expected;
  };
  // The class itself and both of its bases answer 1; an unrelated class and a null name answer 0.
  for (const Kind& kind : {Kind{"TEVGNNameAttributeExt", 1}, Kind{"TEVINUVDomainBinder", 1},
                           Kind{"TEVBaseUnknown", 1}, Kind{"TEVCell", 0}, Kind{nullptr, 0}}) {
    SCOPED_TRACE(kind.name ? kind.name : "(null)");
    EXPECT_EQ(binder->IsKindOfClass(kind.name), kind.expected);
  }
}

TEST_F(NameAttributeExtTest, ExportedCreatorMakesTheExtensionOnBehalfOfItsImplementation) {
  TEVBody_var body = TEVBody::Create();
  ASSERT_TRUE(body);
  TEVGNRefPtr<TEVINUVDomainBinder> binder(
      AsBinder(CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt(body.GetPointer(), nullptr)));
  ASSERT_TRUE(binder);
  // The first argument of the creator becomes the implementation, and comparing the binder with
  // that object answers 1, although they are two objects.
  EXPECT_EQ(binder->GetImpl(), body.GetPointer());
  EXPECT_EQ(binder->IsEqual(body.GetPointer()), 1);
  EXPECT_STREQ(binder->GetDomainName(), "TEVGNNameAttribute");

  // The plain creator takes no implementation, and its result also starts with a single reference
  // that belongs to the caller.
  TEVGNRefPtr<TEVBaseUnknown> plain(CreateNameAttributeExt());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetRefCount(), 1u);
  EXPECT_EQ(plain->GetClassMeta(), TEVGNNameAttributeExt::MetaClass());
}

TEST_F(NameAttributeExtTest, ObjectModelerIsAskedForTheMetaClassOnlyOnce) {
  const TEVMetaClass* kept = TEVGNNameAttributeExt::MetaClass();  // kept since start-up
  // The count starts after the meta class has been fetched above, so only calls made within the
  // loop can show.
  tev_test::ResetRetrieveMetaObjectCalls();
  for (int i = 0; i < 3; ++i) {
    TEVGNRefPtr<TEVINUVDomainBinder> binder(
        AsBinder(CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt(nullptr, nullptr)));
    ASSERT_TRUE(binder);
    // Each of the three questions needs the meta class or what it describes. Three rounds of them
    // on new binders must still leave the count at 0.
    EXPECT_EQ(binder->GetClassMeta(), kept);
    EXPECT_STREQ(binder->GetClassTypeName(), "TEVGNNameAttributeExt");
    EXPECT_EQ(binder->IsKindOfClass("TEVINUVDomainBinder"), 1);
  }
  EXPECT_EQ(tev_test::RetrieveMetaObjectCalls(), 0);
}

TEST_F(NameAttributeExtTest, NoMemoryGivesNoExtension) {
  // Only EXPECT checks follow, so a mismatch cannot leave the test before the last line turns the
  // switch off again for the tests after it.
  tev_test::SetBaseUnknownAllocationFails(true);
  EXPECT_EQ(CreateNameAttributeExt(), nullptr);
  EXPECT_EQ(CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt(nullptr, nullptr), nullptr);
  IUnknown* found = nullptr;
  // The query must turn the creator's null into a failure and leave the output null, so that a
  // caller has nothing to release.
  EXPECT_EQ(TEVQueryLateTypeInterface("TEVGNNameAttribute", IID_TEVINUVDomainBinder, found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  tev_test::SetBaseUnknownAllocationFails(false);
}
