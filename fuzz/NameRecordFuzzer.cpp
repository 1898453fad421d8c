// Fuzzes the reading of name records. A record either raises the stream's error, is refused with a
// null name, or gives a name whose record, written again, reads back into a name of the same kind and
// the same strings.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TEVGNRefPtr.h"
#include "TEVMathStream.h"
#include "TEVSysBftier.h"
#include "names/TEVGNNameRoot.h"

namespace {

[[noreturn]] void Fail(const char* iWhat) {
  std::fprintf(stderr, "name record fuzzer: %s\n", iWhat);
  std::abort();
}

std::vector<std::string_view> Strings(const TEVGNName& iName, TEVListValTEVUnicodeString& oContent) {
  if (FAILED(iName.GetContent(oContent))) Fail("a name that was read cannot list its strings");
  std::vector<std::string_view> views;
  for (const TEVUnicodeString& s : oContent.View()) views.push_back(s.View());
  return views;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* iData, std::size_t iSize) {
  TEVSysBftierSetSink([](int, const char*, void*) {}, nullptr);  // traces are expected here
  TEVMathStream stream(std::vector<unsigned char>(iData, iData + iSize));
  TEVGNRefPtr<TEVGNName> name;
  try {
    const HRESULT hr = TEVGNNameRoot::Unstream(stream, name.Out());
    if (FAILED(hr) != !name) Fail("the result and the name disagree");
  } catch (const TEVMathStreamError&) {
    if (name) Fail("a name was handed out by a failed read");
    return 0;
  }
  if (!name) return 0;

  TEVMathStream rewritten;
  if (FAILED(name->Stream(rewritten))) {
    TEVListValTEVUnicodeString content;
    if (!Strings(*name, content).empty()) Fail("a name with strings could not be written");
    return 0;
  }
  TEVMathStream again(rewritten.Data());
  TEVGNRefPtr<TEVGNName> back;
  if (FAILED(TEVGNNameRoot::Unstream(again, back.Out())) || !back) Fail("a written record could not be read");
  if (again.Remaining() != 0) Fail("a written record was not read to its end");
  TEVListValTEVUnicodeString first, second;
  if (back->IsSimple() != name->IsSimple() || Strings(*back, first) != Strings(*name, second))
    Fail("a record read back differs from the name written");
  return 0;
}
