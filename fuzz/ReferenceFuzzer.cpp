// Fuzzes the reading of qualified references as the tool reads them: a record, its hex or the JSON
// form. Input is either refused with a message that starts with the file's name, or gives a reference
// whose record, written again, reads back into the same reference, as does its JSON form (when JSON can
// hold its strings).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "References.h"
#include "TEVGNQualifiedReference.h"
#include "TEVSysBftier.h"

namespace {

[[noreturn]] void Fail(const char* iWhat) {
  std::fprintf(stderr, "reference fuzzer: %s\n", iWhat);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* iData, std::size_t iSize) {
  TEVSysBftierSetSink([](int, const char*, void*) {}, nullptr);  // refusals trace, as they should
  const std::string bytes(reinterpret_cast<const char*>(iData), iSize);
  TEVGNQualifiedReference reference;
  std::string body;
  std::string error;
  if (!tevgn::ReadReference(bytes, "fuzz.ref", reference, body, error)) {
    if (error.rfind("fuzz.ref", 0) != 0) Fail("a refusal that does not name its file");
    return 0;
  }
  std::vector<std::uint8_t> record;
  if (FAILED(reference.Write(record))) Fail("a reference that was read cannot be written");
  TEVGNQualifiedReference again;
  std::string why;
  if (FAILED(TEVGNQualifiedReference::Read(record, again, why))) Fail("a written record cannot be read");
  if (!(again == reference)) Fail("a record read back differs from the reference written");
  std::string text;
  if (SUCCEEDED(reference.WriteJson(text))) {
    if (FAILED(TEVGNQualifiedReference::ReadJson(text, again, why)))
      Fail("a written JSON form cannot be read");
    if (!(again == reference)) Fail("a JSON form read back differs from the reference written");
  }
  return 0;
}
