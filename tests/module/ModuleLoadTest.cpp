// The module loaded with dlopen, as the modeler loads it: what start-up registers, with which
// arguments and in which order, what the registrations give, and that unloading takes them away.
// This process does not link the module, so nothing of it runs before the test loads it.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TEVBody.h"
#include "TEVINUVDomainBinder.h"
#include "TEVMathStream.h"
#include "TEVMetaClass.h"
#include "TEVModelFile.h"
#include "TEVModelerTestSwitches.h"
#include "TEVNUVAttrId.h"
#include "TEVNUVStreamAttribute.h"
#include "TEVObjectModeler.h"
#include "TEVRegistrationLog.h"
#include "TraceFixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using Creator = IUnknown* (*)(TEVBaseUnknown*, TEVBaseUnknown*);

// RTLD_NOLOAD gives a handle only when the module is already in the process, and it never loads
// it. A successful call still adds a reference, so the handle is closed at once; without that
// dlclose, a later Unload could not bring the count to zero. After closing, the pointer is only
// compared with null.
bool IsLoaded() {
  void* handle = dlopen(TEVGN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// One load of the module, unloaded when the object goes (or earlier, by Unload).
class LoadedModule {
 public:
  // RTLD_NOW resolves the module's function references during the load, so a missing one fails
  // here and not at a later call. RTLD_LOCAL keeps its symbols out of the global scope, so the
  // tests reach them through the handle. A failed load leaves a null handle, which each test
  // checks before going on.
  LoadedModule() : _handle(dlopen(TEVGN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedModule() { Unload(); }
  // The object owns one reference on the module; a copy would close the same handle a second time.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  void* Handle() const { return _handle; }
  // The creator is looked up by its plain C name. The result points into the module's code, so it
  // must not be called after Unload, and it is null if the symbol is not exported. Check Handle()
  // first, because a null handle would not restrict the search to this module.
  Creator ExtensionCreator() const {
    return reinterpret_cast<Creator>(dlsym(_handle, "CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt"));
  }
  void Unload() {
    // Clearing the handle makes a second call do nothing, so the destructor can follow an explicit
    // Unload.
    if (_handle) dlclose(_handle);
    _handle = nullptr;
  }

 private:
  void* _handle;
};

class ModuleLoadTest : public TraceFixture {
 protected:
  void SetUp() override {
    TraceFixture::SetUp();
    // A module left behind by an earlier test would have registered already, and the new load
    // would log nothing. A failed ASSERT in SetUp also keeps the test body from running.
    ASSERT_FALSE(IsLoaded()) << "the module must not be loaded before the test loads it";
    // The mark and the counter reset come before the load, so that what the test reads afterwards
    // belongs to its own load and not to an earlier test in the same process.
    loadMark = TEVRegistrationLogMark();
    tev_test::ResetRetrieveMetaObjectCalls();
  }

  std::size_t loadMark = 0;  // the registration log before the test loads the module
};

std::vector<TEVRegistrationKind> Kinds(const std::vector<TEVRegistrationCall>& iCalls) {
  std::vector<TEVRegistrationKind> kinds;
  for (const TEVRegistrationCall& call : iCalls) kinds.push_back(call.kind);
  return kinds;
}

// Goes down from IUnknown by way of TEVBaseUnknown. Neither cast is checked at run time, so pass
// only pointers that the binder query or the extension's creator gave.
TEVINUVDomainBinder* AsBinder(IUnknown* iInterface) {
  return static_cast<TEVINUVDomainBinder*>(static_cast<TEVBaseUnknown*>(iInterface));
}

// A name attribute made by the registered creator, holding the name that the record gives.
TEVNUVStreamAttribute* AttributeFromRecord(const std::vector<unsigned char>& iRecord) {
  // The definition exists only while the module is loaded, so this returns null before the load
  // and after Unload. On success the caller holds the attribute's single reference and must
  // release it.
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
  if (!definition) return nullptr;
  auto* attribute = dynamic_cast<TEVNUVStreamAttribute*>(definition->CreateAttribute());
  if (!attribute) return nullptr;
  TEVMathStream record(iRecord);
  attribute->UnStream(record);
  return attribute;
}

// Writes the attribute back to bytes, the reverse of AttributeFromRecord, so that a test can
// compare contents without knowing the attribute's class.
std::vector<unsigned char> RecordOf(TEVNUVStreamAttribute* iAttribute) {
  TEVMathStream stream;
  iAttribute->Stream(stream);
  return stream.Data();
}

}  // namespace

TEST_F(ModuleLoadTest, LoadRunsTheThreeStartUpStepsInOrderWithTheirArguments) {
  LoadedModule module;
  ASSERT_NE(module.Handle(), nullptr) << dlerror();
  // The log is copied before the test makes any calls of its own, so it holds just what the load
  // did.
  const std::vector<TEVRegistrationCall> log = TEVRegistrationLogSince(loadMark);
  // An ASSERT, because the checks below index log[0] to log[4]; with fewer entries they would read
  // past the end.
  ASSERT_THAT(Kinds(log),
              ElementsAre(TEVRegistrationKind::kRetrieveMetaObject, TEVRegistrationKind::kFillDictionary,
                          TEVRegistrationKind::kAttrIdConstruct, TEVRegistrationKind::kAttrIdSecureInit,
                          TEVRegistrationKind::kSecureInit));
  const TEVMetaClass* interfaceMeta = TEVINUVDomainBinder::MetaObject();

  // 1. The extension's meta-class, then its dictionary entry.
  const TEVRegistrationCall& retrieve = log[0];
  EXPECT_THAT(retrieve.texts, ElementsAre("TEVGNNameAttributeExt", "TEVGNNameAttribute", "TEVGNLabelModel"));
  EXPECT_THAT(retrieve.numbers, ElementsAre(4, 32));
  ASSERT_EQ(retrieve.objects.size(), 2u);
  EXPECT_EQ(retrieve.objects[0], interfaceMeta);
  // The address recorded by the first step is the reference for the second: the dictionary entry
  // must name this same meta-class, not an equal one.
  const void* extensionMeta = retrieve.objects[1];
  ASSERT_NE(extensionMeta, nullptr);
  const TEVRegistrationCall& fill = log[1];
  EXPECT_THAT(fill.objects, ElementsAre(extensionMeta, interfaceMeta, nullptr));
  ASSERT_NE(module.ExtensionCreator(), nullptr);
  // The log keeps functions as plain void pointers-to-function, so the creator is cast to that
  // type for comparison. It is never called through it.
  EXPECT_THAT(fill.functions, ElementsAre(reinterpret_cast<void (*)()>(module.ExtensionCreator())));
  EXPECT_THAT(fill.numbers, ElementsAre(1));

  // 2. The identifier, 3. its registration with the attribute's creator.
  ASSERT_EQ(log[2].objects.size(), 1u);
  // The constructed identifier's address is followed through the later steps: the secure
  // registration must pass it, and the definition found by name must return it.
  const void* identifier = log[2].objects[0];
  EXPECT_THAT(log[3].numbers, ElementsAre(1));
  const TEVRegistrationCall& secure = log[4];
  EXPECT_THAT(secure.texts, ElementsAre("TEVGNNameAttribute", "TEVGNNameAttribute"));
  EXPECT_THAT(secure.objects, ElementsAre(identifier, &TEVNUVStreamAttribute::_UAID));
  EXPECT_THAT(secure.numbers, ElementsAre(1, 0, S_OK));
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->GetIdentifier(), identifier);
  ASSERT_NE(definition->GetCreator(), nullptr);
  EXPECT_THAT(secure.functions, ElementsAre(reinterpret_cast<void (*)()>(definition->GetCreator())));

  EXPECT_EQ(tev_test::RetrieveMetaObjectCalls(), 1);
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(ModuleLoadTest, ObjectModelerGivesTheDomainBinderAndIsAskedForItsMetaClassOnce) {
  LoadedModule module;
  ASSERT_NE(module.Handle(), nullptr) << dlerror();
  const std::vector<TEVRegistrationCall> log = TEVRegistrationLogSince(loadMark);
  ASSERT_FALSE(log.empty());
  const void* extensionMeta = log[0].objects.at(1);
  // Counted after the load, so that objects which start-up itself may keep alive are not taken for
  // leaks of the loop.
  const long liveBefore = tev_test::LiveBaseUnknownObjects();
  // Several rounds show that a repeated query gives the same answers and does not ask for the
  // meta-class again.
  for (int i = 0; i < 4; ++i) {
    IUnknown* found = nullptr;
    ASSERT_EQ(TEVQueryLateTypeInterface("TEVGNNameAttribute", IID_TEVINUVDomainBinder, found), S_OK);
    TEVINUVDomainBinder* binder = AsBinder(found);
    EXPECT_STREQ(binder->GetDomainName(), "TEVGNNameAttribute");
    EXPECT_EQ(binder->GetClassMeta(), extensionMeta);
    EXPECT_STREQ(binder->GetClassTypeName(), "TEVGNNameAttributeExt");
    EXPECT_EQ(binder->IsKindOfClass("TEVINUVDomainBinder"), 1);
    // A count of zero means that the query handed over the only reference, so no cache holds on to
    // the binder.
    EXPECT_EQ(binder->Release(), 0u);

    // Calls the exported creator directly, with neither argument set, to show that the binder does
    // not depend on the modeler's query.
    IUnknown* made = module.ExtensionCreator()(nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(AsBinder(made)->GetDomainName(), "TEVGNNameAttribute");
    made->Release();
  }
  // Each round releases one binder from the query and one from the creator, eight releases in all,
  // and the count must be back at its start.
  EXPECT_EQ(tev_test::LiveBaseUnknownObjects(), liveBefore);
  EXPECT_EQ(tev_test::RetrieveMetaObjectCalls(), 1) << "asked again after load";
}

TEST_F(ModuleLoadTest, LoaderRebuildsNameAttributesThroughTheRegisteredCreator) {
  LoadedModule module;
  ASSERT_NE(module.Handle(), nullptr) << dlerror();
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
  ASSERT_NE(definition, nullptr);
  const std::vector<unsigned char> simple = {1, 3, 0, 0, 0, 'a', 'b', 'c'};
  const std::vector<unsigned char> composed = {0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b'};
  {
    // The inner block destroys both models and their attributes before the traces are checked, so
    // a trace written during destruction is seen too. It also ends while the module that made the
    // attributes is still loaded.
    TEVModel model;
    TEVBody_var body = TEVBody::Create();
    TEVCell* cells[3] = {body->CreateCell(0), body->CreateCell(1), body->CreateCell(2)};
    TEVNUVStreamAttribute* shared = AttributeFromRecord(simple);
    TEVNUVStreamAttribute* single = AttributeFromRecord(composed);
    ASSERT_TRUE(shared && single);
    EXPECT_EQ(shared->GetAttributeId(), definition->GetIdentifier());
    EXPECT_EQ(shared->GetAttributeDefinition(), definition);
    EXPECT_EQ(shared->GetRefCount(), 1u);
    EXPECT_THAT(RecordOf(shared), ElementsAreArray(simple));
    // One attribute goes on two cells and another on the cell between them, so the file must
    // record sharing as well as contents.
    EXPECT_EQ(cells[0]->PutAttribute(shared), S_OK);
    EXPECT_EQ(cells[2]->PutAttribute(shared), S_OK);
    EXPECT_EQ(cells[1]->PutAttribute(single), S_OK);
    // Gives up the creator's references before saving; from here on the attributes live through
    // their cells alone.
    shared->Release();
    single->Release();
    model.AddBody(body);

    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_EQ(TEVModelFile::SaveToBytes(model, bytes, error), S_OK) << error;
    TEVModel loaded;
    TEVModelLoadReport report;
    ASSERT_EQ(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), loaded, report), S_OK) << report.error;
    // Loading can succeed and still report dropped items, so the return code alone would not prove
    // that the attributes were rebuilt.
    EXPECT_THAT(report.dropped, IsEmpty());
    // Bodies and cells are counted from 1 here, while the array above starts at 0: GetCell(1) is
    // cells[0] and GetCell(3) is cells[2].
    const TEVBody_var& back = loaded.GetBody(1);
    auto* sharedBack =
        dynamic_cast<TEVNUVStreamAttribute*>(back->GetCell(1)->FindAttribute(definition->GetIdentifier()));
    auto* singleBack =
        dynamic_cast<TEVNUVStreamAttribute*>(back->GetCell(2)->FindAttribute(definition->GetIdentifier()));
    ASSERT_TRUE(sharedBack && singleBack);
    // The same pointer, not merely an equal attribute: sharing survives the file.
    EXPECT_EQ(back->GetCell(3)->FindAttribute(definition->GetIdentifier()), sharedBack);
    // One reference for each of the two cells that share it; a third would mean that the loader
    // kept its own.
    EXPECT_EQ(sharedBack->GetRefCount(), 2u);
    EXPECT_THAT(RecordOf(sharedBack), ElementsAreArray(simple));
    EXPECT_THAT(RecordOf(singleBack), ElementsAreArray(composed));
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}

TEST_F(ModuleLoadTest, UnloadDestroysTheIdentifierAndItsRegistration) {
  LoadedModule module;
  ASSERT_NE(module.Handle(), nullptr) << dlerror();
  const std::vector<TEVRegistrationCall> atLoad = TEVRegistrationLogSince(loadMark);
  ASSERT_EQ(atLoad.size(), 5u);
  // These addresses are noted for comparison only. The identifier is destroyed by the unload and
  // must not be dereferenced afterwards.
  const void* identifier = atLoad[2].objects.at(0);
  const void* extensionMeta = atLoad[0].objects.at(1);

  const std::size_t unloadMark = TEVRegistrationLogMark();
  module.Unload();
  // dlclose only drops a reference. If anything still held the module, its destructors would not
  // have run and the checks below would mean nothing.
  EXPECT_FALSE(IsLoaded()) << "the module stayed in memory after dlclose";
  const std::vector<TEVRegistrationCall> atUnload = TEVRegistrationLogSince(unloadMark);
  ASSERT_THAT(Kinds(atUnload), ElementsAre(TEVRegistrationKind::kAttrIdDestroy));
  EXPECT_THAT(atUnload[0].objects, ElementsAre(identifier));
  EXPECT_EQ(TEVNUVAttributeDef::Find("TEVGNNameAttribute"), nullptr);
  // Nor is the extension's creator left in the dictionary, where it would point into unmapped code.
  IUnknown* found = nullptr;
  EXPECT_EQ(TEVQueryLateTypeInterface("TEVGNNameAttribute", IID_TEVINUVDomainBinder, found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);

  // Loaded again, it registers again; the object modeler keeps the meta-class it declared first.
  const std::size_t reloadMark = TEVRegistrationLogMark();
  // The first object's handle is already null, so at the end of the test only this one closes the
  // module.
  LoadedModule again;
  ASSERT_NE(again.Handle(), nullptr) << dlerror();
  const std::vector<TEVRegistrationCall> reload = TEVRegistrationLogSince(reloadMark);
  ASSERT_EQ(reload.size(), 5u);
  // The same address as in the first load, although the module was unmapped in between.
  EXPECT_EQ(reload[0].objects.at(1), extensionMeta);
  EXPECT_NE(TEVNUVAttributeDef::Find("TEVGNNameAttribute"), nullptr);
  ASSERT_EQ(TEVQueryLateTypeInterface("TEVGNNameAttribute", IID_TEVINUVDomainBinder, found), S_OK);
  // Released before the end of the test, where the destructor of again unloads the module that
  // supplies the creator.
  found->Release();
  // The counter was reset in SetUp and not at the unload, so it adds up both loads: 1 + 1 = 2.
  EXPECT_EQ(tev_test::RetrieveMetaObjectCalls(), 2) << "once per load";
}
