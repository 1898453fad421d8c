/*
 * Checks the object modeler's reference counts, handles, meta-classes, interface queries,
 * late-type dictionary and registration log. The extension tests share one chain: BinderMeta
 * declares the class, CreateBinder makes an object, CreateBOABinder passes both to ToCreateBOA,
 * and a TEVFillDictionary entry lets TEVQueryLateTypeInterface reach that creator while the entry
 * lives. Call counts and the log carry over from earlier calls, so tests compare against a count
 * or mark taken first. A raw pointer that owns a reference has to be released by the test, because
 * the fixture fails a test that leaves objects alive.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModelerFixture.h"
#include "TEVBody.h"
#include "TEVINUVDomainBinder.h"
#include "TEVObjectModeler.h"
#include "TEVRegistrationLog.h"

using ::testing::ElementsAre;

namespace {

// A domain-binder extension declared the way a module declares one.
const TEVMetaClass* BinderMeta() {
  // The static makes the retrieval run once, on first use. Later calls return the kept pointer and
  // so add nothing to the retrieval count or to the registration log.
  static const TEVMetaClass* meta =
      fct_RetrieveMetaObject("TestBinderExt", TEVCodeExtensionClass, TEVINUVDomainBinder::MetaObject(),
                             "TestLateType", "TestComponent", 32);
  return meta;
}

// The smallest usable binder: it reports the declared meta-class, which ToCreateBOA compares with
// the one it was asked for, and a fixed domain name by which a test recognises it.
class TestBinderExt : public TEVINUVDomainBinder {
 public:
  const TEVMetaClass* GetClassMeta() const override { return BinderMeta(); }
  const char* GetDomainName() override { return "TestDomain"; }
};

// The new object carries one reference, which passes through ToCreateBOA to whoever asked for the
// extension.
TEVBaseUnknown* CreateBinder() {
  return new TestBinderExt();
}

// This is the function a dictionary entry stores. The query supplies the implementation; the
// meta-class, the interface and the maker are fixed here, so an entry needs only this one pointer.
IUnknown* CreateBOABinder(TEVBaseUnknown* iImpl, TEVBaseUnknown* iReserved) {
  return ToCreateBOA(iImpl, iReserved, BinderMeta(), IID_TEVINUVDomainBinder, &CreateBinder);
}

// An identifier that is not on the binder's interface chain, for the case where ToCreateBOA makes
// an object but must refuse the interface.
const IID kOtherIID = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

class ObjectModelerTest : public ModelerTest {};

}  // namespace

// A handle built from a raw pointer checks the class of the object itself and becomes null when it
// does not fit, so construction also serves as a checked downcast.
TEST_F(ObjectModelerTest, CellHandleIsNullForObjectsThatAreNotCells) {
  TEVBody_var body = TEVBody::Create();
  ASSERT_FALSE(!body);
  TEVCell* cell = body->CreateCell(2);
  TEVGeometry_var point = TEVGeometry::Create();
  ASSERT_NE(cell, nullptr);

  EXPECT_EQ(TEVCell_var(cell).GetPointer(), cell);
  // The static type of the pointer is only TEVGeometry here; the handle still accepts it because
  // the object behind it is a cell.
  EXPECT_EQ(TEVCell_var(static_cast<TEVGeometry*>(cell)).GetPointer(), cell);
  EXPECT_TRUE(!TEVCell_var(point.GetPointer()));
  EXPECT_TRUE(!TEVCell_var(body.GetPointer()));
  EXPECT_TRUE(!TEVCell_var(static_cast<TEVBaseUnknown*>(nullptr)));
  EXPECT_TRUE(!TEVBody_var(cell));
  EXPECT_FALSE(!TEVBaseUnknown_var(cell));
  EXPECT_FALSE(!TEVGeometry_var(TEVCell_var(cell)));  // between handle classes
}

// Follows one cell's count: 1 for the body, 2 with first, 3 with second, still 3 after the move, 2
// once first is emptied, and 1 again when the block ends.
TEST_F(ObjectModelerTest, HandlesHoldOneReferenceEach) {
  TEVBody_var body = TEVBody::Create();
  TEVCell* cell = body->CreateCell(0);
  EXPECT_EQ(body->GetRefCount(), 1u);
  EXPECT_EQ(cell->GetRefCount(), 1u);  // the body's
  {
    TEVCell_var first(cell);
    TEVCell_var second = first;
    EXPECT_EQ(cell->GetRefCount(), 3u);
    // A move hands the reference over instead of adding one, so the count stays at 3 and the
    // source has nothing left to release.
    TEVCell_var moved = std::move(second);
    EXPECT_TRUE(!second);  // NOLINT: a moved-from handle is null
    EXPECT_EQ(cell->GetRefCount(), 3u);
    first = TEVCell_var();
    EXPECT_EQ(cell->GetRefCount(), 2u);
    // Assigning through a reference to the same handle keeps compilers from warning about a plain
    // self-assignment. An assignment that dropped its pointer before reading the source would
    // leave the count at 1.
    const TEVCell_var& alias = moved;
    moved = alias;  // self-assignment keeps the reference
    EXPECT_EQ(cell->GetRefCount(), 2u);
  }
  EXPECT_EQ(cell->GetRefCount(), 1u);
}

TEST_F(ObjectModelerTest, NullHandleRaisesTheModelerError) {
  TEVCell_var none;
  EXPECT_TRUE(!none);
  EXPECT_EQ(none.GetPointer(), nullptr);
  EXPECT_THROW(none.ThrowErrorNullVar(), TEVNullVarError);
  // Member access goes through the same null check, so using an empty handle throws before any
  // member function runs.
  EXPECT_THROW((void)none->GetDimension(), TEVNullVarError);
  try {
    // The error text names the class of the handle, which tells a reader of the message which kind
    // of object was absent.
    TEVBody_var().ThrowErrorNullVar();
  } catch (const TEVNullVarError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("TEVBody"));
  }
}

// The body has to exist before the switch goes on, since its own creation would give null too.
TEST_F(ObjectModelerTest, ObjectsAreNullWhenTheAllocatorHasNoMemory) {
  TEVBody_var body = TEVBody::Create();
  tev_test::SetBaseUnknownAllocationFails(true);
  EXPECT_TRUE(!TEVBody::Create());
  EXPECT_TRUE(!TEVGeometry::Create());
  EXPECT_EQ(body->CreateCell(1), nullptr);
  // A refused cell leaves no entry behind: the body still counts none, and creation works again
  // once the switch is off.
  EXPECT_EQ(body->GetCellCount(), 0);
  tev_test::SetBaseUnknownAllocationFails(false);
  EXPECT_NE(body->CreateCell(1), nullptr);
}

TEST_F(ObjectModelerTest, MetaClassesAndInterfacesFollowTheClassChain) {
  TEVBody_var body = TEVBody::Create();
  TEVCell* cell = body->CreateCell(1);
  EXPECT_STREQ(cell->GetClassTypeName(), "TEVCell");
  EXPECT_EQ(cell->IsKindOfClass("TEVGeometry"), 1);
  EXPECT_EQ(cell->IsKindOfClass("TEVBaseUnknown"), 1);
  EXPECT_EQ(cell->IsKindOfClass("TEVBody"), 0);
  EXPECT_EQ(cell->IsKindOfClass(nullptr), 0);
  // The relation runs upward only: a cell is a kind of geometry, a geometry is not a kind of cell.
  EXPECT_EQ(TEVCell::MetaObject()->IsAKindOf(TEVGeometry::MetaObject()), 1);
  EXPECT_EQ(TEVGeometry::MetaObject()->IsAKindOf(TEVCell::MetaObject()), 0);

  void* found = nullptr;
  EXPECT_EQ(cell->QueryInterface(IID_IUnknown, &found), S_OK);
  EXPECT_EQ(found, static_cast<IUnknown*>(cell));
  // A successful query adds a reference for the caller, 1 to 2, so each success in this test is
  // paired with a Release.
  EXPECT_EQ(cell->GetRefCount(), 2u);
  static_cast<IUnknown*>(found)->Release();
  EXPECT_EQ(cell->QueryInterface("TEVBaseUnknown", &found), S_OK);
  static_cast<IUnknown*>(found)->Release();
  EXPECT_EQ(cell->QueryInterface(IID_TEVINUVDomainBinder, &found), E_NOINTERFACE);
  // The pointer still held the result of the earlier query, so null here shows that a failed query
  // overwrites it.
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(cell->QueryInterface("TEVINUVDomainBinder", &found), E_NOINTERFACE);
  EXPECT_EQ(cell->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Back to the body's single reference: the refused queries added none.
  EXPECT_EQ(cell->GetRefCount(), 1u);
}

// The query looks up the late type and interface, calls the creator stored in the entry with the
// given implementation, and hands back the new extension. The entry must stay in scope for the
// whole test.
TEST_F(ObjectModelerTest, LateTypeQueryGivesTheExtensionMadeThroughTheDictionary) {
  TEVFillDictionary entry(BinderMeta(), TEVINUVDomainBinder::MetaObject(), &CreateBOABinder, nullptr, 1);
  ASSERT_EQ(entry.IsActive(), 1);
  TEVGeometry_var impl = TEVGeometry::Create();

  IUnknown* found = nullptr;
  ASSERT_EQ(TEVQueryLateTypeInterface("TestLateType", IID_TEVINUVDomainBinder, found, impl.GetPointer()),
            S_OK);
  // The cast adds no reference, so binder and found share the one that the later Release gives up.
  auto* binder = dynamic_cast<TEVINUVDomainBinder*>(found);
  ASSERT_NE(binder, nullptr);
  EXPECT_STREQ(binder->GetDomainName(), "TestDomain");
  EXPECT_STREQ(binder->GetClassTypeName(), "TestBinderExt");
  EXPECT_EQ(binder->IsKindOfClass("TEVINUVDomainBinder"), 1);
  EXPECT_EQ(binder->GetRefCount(), 1u);  // the caller's only
  EXPECT_EQ(binder->GetImpl(), impl.GetPointer());
  EXPECT_EQ(binder->IsEqual(impl.GetPointer()), 1);
  // One reference is the test's handle and one the extension's. Releasing the extension destroys
  // it and brings this count back to 1.
  EXPECT_EQ(impl->GetRefCount(), 2u);  // the extension holds its implementation
  EXPECT_EQ(found->Release(), 0u);
  EXPECT_EQ(impl->GetRefCount(), 1u);

  // Without an implementation the extension is its own.
  ASSERT_EQ(TEVQueryLateTypeInterface("TestLateType", IID_TEVINUVDomainBinder, found), S_OK);
  auto* alone = dynamic_cast<TEVBaseUnknown*>(found);
  // This self-link cannot be a counted one: the single Release below would then leave the object
  // alive and the fixture would fail the test.
  EXPECT_EQ(alone->GetImpl(), alone);
  EXPECT_EQ(alone->IsNull(), 0);
  found->Release();

  EXPECT_EQ(TEVQueryLateTypeInterface("OtherLateType", IID_TEVINUVDomainBinder, found), E_NOINTERFACE);
  // TEVBaseUnknown is on the extension's class chain, yet the query misses, because the dictionary
  // matches only the interface the entry was declared with. A miss also sets the result to null.
  EXPECT_EQ(TEVQueryLateTypeInterface("TestLateType", IID_TEVBaseUnknown, found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
}

// Both entries use the same late type and interface. The second stays inactive while the first
// holds that place, and after the block ends neither can be found.
TEST_F(ObjectModelerTest, DictionaryEntryLastsAsLongAsItsObjectAndTheFirstStaysInForce) {
  IUnknown* found = nullptr;
  {
    TEVFillDictionary first(BinderMeta(), TEVINUVDomainBinder::MetaObject(), &CreateBOABinder, nullptr, 1);
    TEVFillDictionary second(BinderMeta(), TEVINUVDomainBinder::MetaObject(), &CreateBOABinder, nullptr, 1);
    EXPECT_EQ(first.IsActive(), 1);
    EXPECT_EQ(second.IsActive(), 0);
  }
  EXPECT_EQ(TEVQueryLateTypeInterface("TestLateType", IID_TEVINUVDomainBinder, found), E_NOINTERFACE);
  // An interface meta-class without IID, or no creator, makes no entry.
  TEVFillDictionary noInterface(BinderMeta(), TEVGeometry::MetaObject(), &CreateBOABinder, nullptr, 1);
  // The earlier entries are gone, so the place is free and only the null creator keeps this entry
  // inactive.
  TEVFillDictionary noCreator(BinderMeta(), TEVINUVDomainBinder::MetaObject(), nullptr, nullptr, 1);
  EXPECT_EQ(noInterface.IsActive(), 0);
  EXPECT_EQ(noCreator.IsActive(), 0);
}

// Each refusal happens at a different stage: no memory, no creator, the wrong meta-class, or an
// interface the object lacks. An object already made by then has to be freed, which the fixture's
// live-object check covers.
TEST_F(ObjectModelerTest, ExtensionCreationFailuresGiveNullAndLeakNothing) {
  TEVFillDictionary entry(BinderMeta(), TEVINUVDomainBinder::MetaObject(), &CreateBOABinder, nullptr, 1);
  IUnknown* found = nullptr;
  tev_test::SetBaseUnknownAllocationFails(true);
  // E_FAIL tells a creator that gave nothing apart from E_NOINTERFACE, which means that no entry
  // matched.
  EXPECT_EQ(TEVQueryLateTypeInterface("TestLateType", IID_TEVINUVDomainBinder, found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  tev_test::SetBaseUnknownAllocationFails(false);

  EXPECT_EQ(ToCreateBOA(nullptr, nullptr, BinderMeta(), IID_TEVINUVDomainBinder, nullptr), nullptr);
  // The object made does not have the declared meta-class, or lacks the interface asked.
  EXPECT_EQ(ToCreateBOA(nullptr, nullptr, TEVINUVDomainBinder::MetaObject(), IID_TEVINUVDomainBinder,
                        &CreateBinder),
            nullptr);
  EXPECT_EQ(ToCreateBOA(nullptr, nullptr, BinderMeta(), kOtherIID, &CreateBinder), nullptr);
  // Any interface on the extension's chain is given.
  for (const IID* iid : {&IID_IUnknown, &IID_TEVBaseUnknown, &IID_TEVINUVDomainBinder}) {
    // ToCreateBOA takes any interface on the chain, unlike the dictionary query, which needs the
    // declared one. The Release that returns 0 shows the caller got the only reference.
    IUnknown* made = ToCreateBOA(nullptr, nullptr, BinderMeta(), *iid, &CreateBinder);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Release(), 0u);
  }
}

// A class name identifies one meta-class. A second retrieval returns the same object and ignores
// its other arguments, so the checks below find the values of the first call.
TEST_F(ObjectModelerTest, MetaObjectRetrievalIsCountedAndKeepsTheFirstDeclaration) {
  // Other code in the process may have retrieved meta-classes already, so only differences from
  // this number are meaningful.
  const int before = tev_test::RetrieveMetaObjectCalls();
  TEVMetaClass* first = fct_RetrieveMetaObject("TestCountedExt", TEVCodeExtensionClass,
                                               TEVINUVDomainBinder::MetaObject(), "TestLate", "TestComp", 32);
  TEVMetaClass* again = fct_RetrieveMetaObject("TestCountedExt", TEVDataExtensionClass, nullptr, "x", "y", 0);
  EXPECT_EQ(tev_test::RetrieveMetaObjectCalls(), before + 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_STREQ(first->GetClassName(), "TestCountedExt");
  EXPECT_EQ(first->GetTypeOfClass(), TEVCodeExtensionClass);
  EXPECT_EQ(first->GetBaseMeta(), TEVINUVDomainBinder::MetaObject());
  EXPECT_STREQ(first->GetLateType(), "TestLate");
  EXPECT_STREQ(first->GetComponentName(), "TestComp");
  EXPECT_EQ(first->GetFlags(), 32);
  EXPECT_EQ(first->GetIID(), nullptr);
  EXPECT_EQ(first->IsAKindOf("TEVINUVDomainBinder"), 1);
  EXPECT_EQ(first->IsAKindOf("TEVCell"), 0);
  EXPECT_EQ(fct_RetrieveMetaObject(nullptr, TEVCodeExtensionClass, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(fct_RetrieveMetaObject("", TEVCodeExtensionClass, nullptr, nullptr, nullptr, 0), nullptr);
  // The two refused names count as well: two calls above and two here make before + 4.
  EXPECT_EQ(tev_test::RetrieveMetaObjectCalls(), before + 4);
}

// What a module does at load and unload, as the log shows it.
TEST_F(ObjectModelerTest, RegistrationLogKeepsEveryCallInOrderWithItsArguments) {
  // Entries logged earlier lie before this mark, so index 0 below is this test's own first call.
  const std::size_t mark = TEVRegistrationLogMark();
  TEVMetaClass* meta =
      fct_RetrieveMetaObject("TestLoggedExt", TEVCodeExtensionClass, TEVINUVDomainBinder::MetaObject(),
                             "TestLoggedLate", nullptr, 32);
  {
    // The inner block makes the identifier's destructor run before the last part of the test reads
    // the log.
    TEVFillDictionary entry(meta, TEVINUVDomainBinder::MetaObject(), &CreateBOABinder, nullptr, 1);
    TEVNUVAttrId id;
    const short marker = TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit();
    TEVNUVAttributeDef* definition = nullptr;
    EXPECT_EQ(id.SecureInit("TestLogged", "TestLoggedClass", &TEVNUVStreamAttribute::_UAID, 1,
                            &TestTagAttribute::CreateEmpty, 0, definition),
              S_OK);
    EXPECT_EQ(marker, 1);

    const std::vector<TEVRegistrationCall> log = TEVRegistrationLogSince(mark);
    // Five calls in order: the meta-class retrieval, the dictionary entry, the identifier's
    // constructor, TEVNUVAttrIdSecureInit and SecureInit.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, TEVRegistrationKind::kRetrieveMetaObject);
    // The component name passed was a null pointer; the log stores it as this text rather than
    // dropping it, so positions in the list stay fixed.
    EXPECT_THAT(log[0].texts, ElementsAre("TestLoggedExt", "TestLoggedLate", "(null)"));
    EXPECT_THAT(log[0].numbers, ElementsAre(4, 32));
    // The second object is the value returned by the retrieval, so an entry records the outcome
    // along with the arguments.
    EXPECT_THAT(log[0].objects, ElementsAre(TEVINUVDomainBinder::MetaObject(), meta));

    EXPECT_EQ(log[1].kind, TEVRegistrationKind::kFillDictionary);
    EXPECT_THAT(log[1].objects, ElementsAre(meta, TEVINUVDomainBinder::MetaObject(), nullptr));
    // Functions of different signatures are kept as one general pointer type, so the expected
    // address needs the same cast before it can be compared.
    EXPECT_THAT(log[1].functions, ElementsAre(reinterpret_cast<void (*)()>(&CreateBOABinder)));
    EXPECT_THAT(log[1].numbers, ElementsAre(1));

    EXPECT_EQ(log[2].kind, TEVRegistrationKind::kAttrIdConstruct);
    EXPECT_THAT(log[2].objects, ElementsAre(&id));

    EXPECT_EQ(log[3].kind, TEVRegistrationKind::kAttrIdSecureInit);
    EXPECT_THAT(log[3].numbers, ElementsAre(1));

    EXPECT_EQ(log[4].kind, TEVRegistrationKind::kSecureInit);
    EXPECT_THAT(log[4].texts, ElementsAre("TestLogged", "TestLoggedClass"));
    EXPECT_THAT(log[4].objects, ElementsAre(&id, &TEVNUVStreamAttribute::_UAID));
    // The two numeric arguments in call order, then the result code.
    EXPECT_THAT(log[4].numbers, ElementsAre(1, 0, S_OK));
    EXPECT_THAT(log[4].functions, ElementsAre(reinterpret_cast<void (*)()>(&TestTagAttribute::CreateEmpty)));
  }
  // Skips the five entries already checked. What remains is the identifier's destruction alone, so
  // the end of the dictionary entry in the same block is not logged.
  const std::vector<TEVRegistrationCall> log = TEVRegistrationLogSince(mark + 5);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, TEVRegistrationKind::kAttrIdDestroy);
  EXPECT_STREQ(TEVRegistrationKindName(log[0].kind), "TEVNUVAttrId::~TEVNUVAttrId");
}

// A mark is a position in the sequence of all calls ever logged, not an index into what is stored.
// With before = 10, A is at 10, B at 11 and, after the clear, C at 12.
TEST_F(ObjectModelerTest, RegistrationLogIsReadFromAMarkThatAClearDoesNotMove) {
  const auto classes = [](const std::vector<TEVRegistrationCall>& iCalls) {
    std::vector<std::string> names;
    // The first text of a retrieval is its class name. A logged call without texts would make at()
    // throw instead of passing unnoticed.
    for (const TEVRegistrationCall& call : iCalls) names.push_back(call.texts.at(0));
    return names;
  };
  const auto declare = [](const char* iName) {
    (void)fct_RetrieveMetaObject(iName, TEVCodeExtensionClass, nullptr, nullptr, nullptr, 0);
  };
  const std::size_t before = TEVRegistrationLogMark();
  declare("TestMarkA");
  const std::size_t middle = TEVRegistrationLogMark();
  EXPECT_EQ(middle, before + 1);
  declare("TestMarkB");
  EXPECT_THAT(classes(TEVRegistrationLogSince(before)), ElementsAre("TestMarkA", "TestMarkB"));
  EXPECT_THAT(classes(TEVRegistrationLogSince(middle)), ElementsAre("TestMarkB"));

  // Another caller clears the log: marks keep counting, what was cleared is gone.
  TEVRegistrationLogClear();
  EXPECT_EQ(TEVRegistrationLogMark(), before + 2);
  EXPECT_TRUE(TEVRegistrationLogSince(before).empty());
  declare("TestMarkC");
  // Asking from a position whose entries were cleared gives what is left after it, here C alone,
  // and is no error.
  EXPECT_THAT(classes(TEVRegistrationLogSince(before)), ElementsAre("TestMarkC"));
  EXPECT_THAT(classes(TEVRegistrationLogSince(before + 2)), ElementsAre("TestMarkC"));
  // C sits at before + 2, so before + 3 is the current end. A mark at or beyond the end gives an
  // empty list.
  EXPECT_TRUE(TEVRegistrationLogSince(before + 3).empty());
  EXPECT_TRUE(TEVRegistrationLogSince(before + 100).empty());
}

// The first argument is the state the caller expects, the second the new one. From state 0, (1, 2)
// is refused and changes nothing, while (0, 2) moves the state to 2.
TEST_F(ObjectModelerTest, ComponentStateMovesOnlyFromTheExpectedState) {
  TEVGeometry_var object = TEVGeometry::Create();
  EXPECT_EQ(object->GetComponentState(), 0);
  EXPECT_EQ(object->ChangeComponentState(1, 2), E_FAIL);
  EXPECT_EQ(object->GetComponentState(), 0);
  EXPECT_EQ(object->ChangeComponentState(0, 2), S_OK);
  EXPECT_EQ(object->GetComponentState(), 2);
}

// Any modeler object can be given an implementation, so a plain geometry plays the extension. It
// holds one reference, and replacing or clearing it releases the previous object at once.
TEST_F(ObjectModelerTest, ImplementationIsCountedAndMayBeCleared) {
  TEVGeometry_var impl = TEVGeometry::Create();
  TEVGeometry_var other = TEVGeometry::Create();
  TEVGeometry_var extension = TEVGeometry::Create();
  extension->SetImpl(impl.GetPointer());
  EXPECT_EQ(impl->GetRefCount(), 2u);
  EXPECT_EQ(extension->IsEqual(impl.GetPointer()), 1);
  EXPECT_EQ(extension->IsEqual(other.GetPointer()), 0);
  EXPECT_EQ(extension->IsEqual(nullptr), 0);
  extension->SetImpl(other.GetPointer());
  EXPECT_EQ(impl->GetRefCount(), 1u);
  EXPECT_EQ(other->GetRefCount(), 2u);
  extension->SetImpl(nullptr);
  EXPECT_EQ(other->GetRefCount(), 1u);
  // Clearing differs from never setting: an extension made without an implementation is its own,
  // whereas a cleared one has none and is not equal even to itself.
  EXPECT_EQ(extension->IsNull(), 1);
  EXPECT_EQ(extension->IsEqual(extension.GetPointer()), 0);
}

namespace {

// Makes one counted object of each kind, holding the creator's single reference.
template <class T>
struct Counted;
// The general template has no body, so adding a class to the typed suite without a specialisation
// here fails to compile.
template <>
struct Counted<TEVBody> {
  // Detach takes the pointer out of the temporary handle without releasing it; otherwise the
  // object would be destroyed before Make returns.
  static TEVBody* Make() { return TEVBody::Create().Detach(); }
  static long Live() { return tev_test::LiveBaseUnknownObjects(); }
};
template <>
struct Counted<TEVGeometry> {
  static TEVGeometry* Make() { return TEVGeometry::Create().Detach(); }
  static long Live() { return tev_test::LiveBaseUnknownObjects(); }
};
template <>
struct Counted<TestTagAttribute> {
  static TestTagAttribute* Make() { return TestTagAttribute::Make("x", 1); }
  // Attributes have their own allocator and their own live count, so the objects' count would not
  // move for them.
  static long Live() { return tev_test::LiveNUVVirtualObjects(); }
};

template <class T>
class CountedContractTest : public ModelerTest {};
using CountedClasses = ::testing::Types<TEVBody, TEVGeometry, TestTagAttribute>;
// The suite must be declared before its tests; each test below is then run once for each class in
// the list.
TYPED_TEST_SUITE(CountedContractTest, CountedClasses);

}  // namespace

// Runs the count through 1, 2, 3, 2, 1, 0. The live count, taken as a difference, shows that the
// object survives at 1 and is gone at 0, when the pointer may no longer be used.
TYPED_TEST(CountedContractTest, CountStartsAtOneAndTheLastReleaseDestroys) {
  const long before = Counted<TypeParam>::Live();
  TypeParam* object = Counted<TypeParam>::Make();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Counted<TypeParam>::Live(), before + 1);
  EXPECT_EQ(object->GetRefCount(), 1u);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(Counted<TypeParam>::Live(), before + 1);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(Counted<TypeParam>::Live(), before);
}
