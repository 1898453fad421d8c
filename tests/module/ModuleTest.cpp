/*
 * Checks the module that the test program links, from two sides: which symbols a caller can bind
 * to, and whether names, a caller's own name manager and operation identifiers work through them.
 * ExportedSymbols reads the symbol table from the file and IsExternalInterface judges each entry,
 * so an export nobody expected fails as well. Other tests look up chosen mangled names with dlsym,
 * through a Module handle to the copy already in the process. The rest call the exported classes
 * directly.
 */
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrTEVGNName.h"
#include "TraceFixture.h"

using ::testing::ElementsAre;

namespace {

class ModuleTest : public TraceFixture {};

// Holds one extra reference on the loaded module while a test looks up symbols, and gives it back
// at the end. The handle is null if the module is not in the process under this path, so tests
// check it first.
struct Module {
  Module() : handle(dlopen(TEVGN_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD)) {}
  ~Module() {
    if (handle) dlclose(handle);
  }
  void* handle;
};

// The symbols (demangled) that the module defines in its dynamic symbol table with default visibility:
// what a caller can bind to. Read from the file itself, so that nothing the module exports goes unseen.
std::vector<std::string> ExportedSymbols(const char* iPath) {
  std::ifstream in(iPath, std::ios::binary);
  // The braces keep this from being read as a function declaration. A file that cannot be opened
  // gives an empty buffer, and so an empty result, which the calling test treats as a failure.
  const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> symbols;
  if (file.size() < sizeof(Elf64_Ehdr)) return symbols;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  // Copies one section header out of the buffer; memcpy is used because the offset need not be
  // aligned for the structure. The step comes from the file's header: with 64-byte entries,
  // section 2 starts at e_shoff + 128. It expects a well-formed 64-bit ELF file in the machine's
  // own byte order.
  auto section = [&](std::size_t iIndex) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + iIndex * header.e_shentsize, sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynsym = section(i);
    // Only the dynamic table counts for binding; the ordinary symbol table may also list internal
    // functions that no caller can reach.
    if (dynsym.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section that holds its names.
    const Elf64_Shdr strtab = section(dynsym.sh_link);
    // Entry 0 is reserved and empty, so the walk starts at 1. With 24-byte entries, a section of
    // 240 bytes holds 10 entries and k runs from 1 to 9.
    for (std::size_t k = 1; k < dynsym.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, file.data() + dynsym.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
      const unsigned bind = ELF64_ST_BIND(sym.st_info);
      // Undefined entries are what the module imports from elsewhere, not what it offers.
      if (sym.st_shndx == SHN_UNDEF || ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
      // Unique symbols are a GNU binding, used for such things as static data of templates;
      // leaving them out would let those exports go unnoticed.
      if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
      const char* mangled = file.data() + strtab.sh_offset + sym.st_name;
      int status = 0;
      // The demangler allocates its result with malloc, hence free as the deleter. It fails for
      // names that are not C++ ones, such as those of extern "C" functions, and the name is then
      // kept as it stands.
      std::unique_ptr<char, decltype(&std::free)> demangled(
          abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
      symbols.emplace_back(status == 0 ? demangled.get() : mangled);
    }
  }
  return symbols;
}

// Whether a symbol belongs to the module's external interface: the exported classes (their members,
// virtual tables and type information) and the two exported functions.
bool IsExternalInterface(const std::string& iSymbol) {
  // Compared as whole names: C functions appear in the table without a parameter list.
  static const char* const kFunctions[] = {"CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt",
                                           "HALVARD_PLX2_INTERNAL_TEVGNModel"};
  static const char* const kClasses[] = {
      "TEVGNName",      "TEVListPtrTEVGNName",     "TEVGNNameManager", "TEVGNOperationId",    "TEVGNSession",
      "TEVGNVariables", "TEVGNQualifiedReference", "TEVGNResolver",    "TEVGNStabilityReport"};
  for (const char* function : kFunctions)
    if (iSymbol == function) return true;
  for (const char* cls : kClasses) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The added "::" matters: "TEVGNNameFactory::X" begins with "TEVGNName" but not with
    // "TEVGNName::", so it stays internal.
    if (iSymbol.rfind(std::string(cls) + "::", 0) == 0) return true;
    // Only these three tables pass, and only for the class itself; a thunk or any other generated
    // symbol counts as internal.
    for (const char* table : {"vtable for ", "typeinfo for ", "typeinfo name for "})
      if (iSymbol == std::string(table) + cls) return true;
  }
  return false;
}

}  // namespace

TEST_F(ModuleTest, ExportsOnlyTheExternalInterface) {
  const std::vector<std::string> symbols = ExportedSymbols(TEVGN_MODULE_PATH);
  // Without this check an unreadable file would pass the loop below, which would have nothing to
  // look at.
  ASSERT_FALSE(symbols.empty()) << "no dynamic symbols read from " << TEVGN_MODULE_PATH;
  // Different symbols can demangle to the same text, as the variants of one constructor do. The
  // set folds them, so count gives 0 or 1.
  std::set<std::string> names;
  for (const std::string& symbol : symbols) {
    names.insert(symbol);
    // EXPECT and not ASSERT, so that one run lists all unwanted exports.
    EXPECT_TRUE(IsExternalInterface(symbol)) << "the module exports " << symbol;
  }
  // The opposite direction: the loop above would also pass if a needed symbol had disappeared. The
  // text must match the demangler's output exactly, parameter types included.
  for (const char* expected :
       {"CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt", "HALVARD_PLX2_INTERNAL_TEVGNModel",
        "TEVGNName::BuildFromContent(TEVListValTEVUnicodeString&, TEVGNName*&)"})
    EXPECT_EQ(names.count(expected), 1u) << expected << " is not exported";
}

TEST_F(ModuleTest, ExportsTheMarkerAndHidesTheInternals) {
  Module module;  // already loaded by the link: RTLD_NOLOAD finds it without loading a second copy
  ASSERT_NE(module.handle, nullptr) << dlerror();
  using Marker = int (*)();
  auto marker = reinterpret_cast<Marker>(dlsym(module.handle, "HALVARD_PLX2_INTERNAL_TEVGNModel"));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), 1);

  // The exported interface, a symbol of each exported class and function.
  for (const char* exported : {
           "_ZN9TEVGNName16BuildFromContentER26TEVListValTEVUnicodeStringRPS_",
           "_ZN19TEVListPtrTEVGNName6AppendEP9TEVGNName",
           "_ZTV16TEVGNNameManager",
           "_ZN16TEVGNOperationId10GetContentER16TEVUnicodeString",
           "_ZN12TEVGNSession12CreateNamingERK11TEVBody_varR17TEVNUVJournalListR16TEVGNOperationId",
           "_ZN12TEVGNSession11CheckNamingERK11TEVBody_var",
           "_ZN12TEVGNSession17CreateNameManagerERP16TEVGNNameManager",
           "_ZN12TEVGNSessionaSERKS_",
           "_ZN12TEVGNSessionaSEOS_",
           "_ZN14TEVGNVariables17ActiveTEVGNTracesEv",
           "_ZN14TEVGNVariablesaSERKS_",
           "_ZN14TEVGNVariablesaSEOS_",
           "CreateBOATEVINUVDomainBinderTEVGNNameAttributeExt",
       }) {
    // dlsym takes the mangled name, so a changed signature shows up here as a missing symbol.
    EXPECT_NE(dlsym(module.handle, exported), nullptr) << exported;
  }
  // Internal classes' operations stay inside the module.
  for (const char* internal : {
           "_ZN16TEVGNNameFactory19CreateComposedName2ER26TEVListValTEVUnicodeStringRP9TEVGNName",
           "_ZN22TEVGNJournalTranslator22ConvertJournalToNamingERK11TEVBody_varR17TEVNUVJournalList",
           "_ZN22TEVGNJournalTranslator28CreateTEVGNJournalTranslatorER16TEVGNOperationIdRPS_",
           "_ZN21TEVGNAttributeManager13AddNameToCellERK11TEVCell_varP9TEVGNName",
           "_ZN18TEVGNNameAttribute11CreateEmptyEv",
       }) {
    // A lookup through a handle also searches the libraries that the module depends on, so null
    // means that none of them offers the symbol either.
    EXPECT_EQ(dlsym(module.handle, internal), nullptr) << internal;
  }
}

// The name manager's interface is exported with its constructors, assignments and table of virtual
// operations, so that a caller can implement it; the library's implementation stays inside.
TEST_F(ModuleTest, ExportsTheNameManagerInterfaceOnly) {
  Module module;
  ASSERT_NE(module.handle, nullptr) << dlerror();
  // The C2 constructors are the ones that a derived class calls for its base part, which is what
  // an implementing caller needs.
  for (const char* symbol :
       {"_ZN16TEVGNNameManagerC2Ev", "_ZN16TEVGNNameManagerC2ERKS_", "_ZN16TEVGNNameManagerC2EOS_",
        "_ZN16TEVGNNameManageraSERKS_", "_ZN16TEVGNNameManageraSEOS_", "_ZTV16TEVGNNameManager"}) {
    EXPECT_NE(dlsym(module.handle, symbol), nullptr) << symbol;
  }
  for (const char* symbol : {"_ZTV21TEVGNAttributeManager", "_ZN21TEVGNAttributeManagerC1Ev",
                             "_ZN24TEVGNNameToNameAttribute4HashEPv", "_ZTV17TEVGNCellListCopy"}) {
    EXPECT_EQ(dlsym(module.handle, symbol), nullptr) << symbol;
  }

  // A caller's own manager, built, copied and assigned through the exported operations.
  struct CallerManager final : TEVGNNameManager {
    // The managers below live on the stack, so the counting does nothing and Release must never
    // delete.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // The operations that this test does not use simply fail; they are here because the class must
    // be complete to be created.
    HRESULT AddNameToCell(const TEVCell_var&, TEVGNName*) override { return E_FAIL; }
    HRESULT GetNameOfCell(const TEVCell_var&, TEVGNName*&) override { return E_FAIL; }
    HRESULT TransferName(const TEVCell_var&, const TEVCell_var&) override { return E_FAIL; }
    HRESULT BatchGet(const TEVBody_var&, TEVListPtrTEVCell&, TEVListPtrTEVGNName*) override { return E_FAIL; }
    HRESULT CopyCellList(const TEVListPtrTEVCell&, TEVListPtrNUVVoidP&) override { return E_FAIL; }
    HRESULT BuildFromContent(TEVListValTEVUnicodeString& ioContent, TEVGNName*& oName) override {
      return TEVGNName::BuildFromContent(ioContent, oName);
    }
  };
  // These five lines use the default, copy and move constructors and then the copy and move
  // assignments of the exported base, in that order.
  CallerManager first;
  CallerManager second(first);
  CallerManager third(std::move(second));
  third = first;
  third = std::move(first);
  // Called through the interface, so the call goes through the virtual table and not straight to
  // CallerManager.
  TEVGNNameManager& manager = third;
  TEVListValTEVUnicodeString content;
  content.Append(TEVUnicodeString("a"));
  TEVGNRefPtr<TEVGNName> name;
  ASSERT_EQ(manager.BuildFromContent(content, name.Out()), S_OK);
  EXPECT_TRUE(name->IsSimple());
}

TEST_F(ModuleTest, NamesThroughTheExportedInterface) {
  TEVListValTEVUnicodeString first, second;
  first.Append(TEVUnicodeString("b"));
  first.Append(TEVUnicodeString("a"));
  second.Append(TEVUnicodeString("a"));
  second.Append(TEVUnicodeString("b"));
  TEVGNRefPtr<TEVGNName> a, b;
  ASSERT_EQ(TEVGNName::BuildFromContent(first, a.Out()), S_OK);
  ASSERT_EQ(TEVGNName::BuildFromContent(second, b.Out()), S_OK);
  bool equal = false;
  // The same parts in another order make an equal name, while the dump below still shows them in
  // the order given: b, then a.
  EXPECT_EQ(a->IsEqual(b.Get(), equal), S_OK);
  EXPECT_TRUE(equal);
  std::ostringstream dump;
  EXPECT_EQ(a->Dump(dump), S_OK);
  EXPECT_EQ(dump.str(), "Composed name : b,a\n");

  TEVListValTEVUnicodeString empty;
  // A plain copy of the pointer without a reference of its own; it serves only to show that a
  // failed build leaves the output argument alone.
  TEVGNName* untouched = a.Get();
  EXPECT_EQ(TEVGNName::BuildFromContent(empty, untouched), E_FAIL);
  EXPECT_EQ(untouched, a.Get());
  // Exactly one trace, from the empty content; the two successful builds before it wrote none.
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNNameRoot::BuildFromContent"}));

  TEVListPtrTEVGNName list;
  list.Append(a.Get());
  list.Append(b.Get());
  // The two names are equal by content, yet the list keeps both.
  EXPECT_EQ(list.Size(), 2);
}

TEST_F(ModuleTest, OperationIdentifier) {
  TEVUuid uuid;
  ASSERT_TRUE(TEVUuid::Parse("00112233-4455-6677-8899-aabbccddeeff", uuid));
  TEVGNRefPtr<TEVGNOperationId> id(new TEVGNOperationId(uuid));
  TEVUnicodeString text;
  EXPECT_EQ(id->GetContent(text), S_OK);
  // A fixed identifier gives a fixed text, so any change in how it is converted shows here.
  EXPECT_STREQ(text.CastToCharPtr(), "aaisem2ekvthpcezvk54zxpo74");
  // The holder's own reference is the first, so this makes 2, and the Release below returns to 1
  // and leaves the last one to the holder.
  EXPECT_EQ(id->AddRef(), 2u);
  EXPECT_EQ(id->Release(), 1u);
}
