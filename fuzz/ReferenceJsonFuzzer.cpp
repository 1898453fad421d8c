// Fuzzes the library's reader of a reference's JSON form, with the members the tool puts before it
// allowed. Input is either refused with a message and a byte inside the text, leaving nothing read, or
// gives a reference (and members) whose JSON form, written again, reads back into the same, is written
// the same once more, and whose record reads back into the same reference.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "TEVGNQualifiedReference.h"
#include "TEVSysBftier.h"

namespace {

using JsonMember = TEVGNQualifiedReference::JsonMember;

constexpr std::string_view kOwnKeys[] = {"format", "model", "body", "cell"};

[[noreturn]] void Fail(const char* iWhat) {
  std::fprintf(stderr, "reference JSON fuzzer: %s\n", iWhat);
  std::abort();
}

bool SameMembers(const std::vector<JsonMember>& iLeft, const std::vector<JsonMember>& iRight) {
  if (iLeft.size() != iRight.size()) return false;
  for (std::size_t k = 0; k < iLeft.size(); ++k)
    if (iLeft[k].key != iRight[k].key || iLeft[k].isNumber != iRight[k].isNumber ||
        iLeft[k].text != iRight[k].text || iLeft[k].number != iRight[k].number)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* iData, std::size_t iSize) {
  TEVSysBftierSetSink([](int, const char*, void*) {}, nullptr);  // refusals trace, as they should
  const std::string_view text(reinterpret_cast<const char*>(iData), iSize);
  TEVGNQualifiedReference reference;
  std::vector<JsonMember> own;
  std::string error;
  std::size_t at = 0;
  if (FAILED(TEVGNQualifiedReference::ReadJson(text, kOwnKeys, reference, own, error, at))) {
    if (error.empty()) Fail("a refusal without a message");
    if (at > iSize) Fail("a refusal at a byte beyond the text");
    if (!(reference == TEVGNQualifiedReference()) || !own.empty()) Fail("a refusal that left something read");
    return 0;
  }
  std::string written;
  if (FAILED(reference.WriteJson(written, own))) Fail("a reference that was read cannot be written as JSON");
  TEVGNQualifiedReference again;
  std::vector<JsonMember> ownAgain;
  if (FAILED(TEVGNQualifiedReference::ReadJson(written, kOwnKeys, again, ownAgain, error, at)))
    Fail("a written JSON form cannot be read");
  if (!(again == reference) || !SameMembers(own, ownAgain)) Fail("a JSON form read back differs");
  std::string rewritten;
  if (FAILED(again.WriteJson(rewritten, ownAgain)) || rewritten != written)
    Fail("one reference gives two JSON texts");
  std::vector<std::uint8_t> record;
  if (FAILED(reference.Write(record))) Fail("a reference that was read cannot be written as a record");
  if (FAILED(TEVGNQualifiedReference::Read(record, again, error)) || !(again == reference))
    Fail("a record read back differs from the reference written");
  return 0;
}
