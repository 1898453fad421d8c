// Operation-derived names: the combination strings of the input names and their digests.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "TEVGNFail.h"
#include "TEVGNNameFactory.h"
#include "TEVGNNameSimple.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "VORSysHash.h"

namespace {

constexpr int kDigestBytes = 16;
constexpr int kDigestChars = 2 * kDigestBytes;

struct OperatorDelete {
  void operator()(unsigned char* p) const { ::operator delete(p); }
};
using DigestBuffer = std::unique_ptr<unsigned char, OperatorDelete>;

// "%02x" of every byte, in order, through a table: formatting functions cost more than the digest.
std::string_view RenderHex(const unsigned char* iBytes, int iLength, char (&oText)[kDigestChars + 1]) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t out = 0;
  for (int i = 0; i < iLength && out + 2 <= kDigestChars; ++i) {
    oText[out++] = kHex[iBytes[i] >> 4];
    oText[out++] = kHex[iBytes[i] & 0x0F];
  }
  oText[out] = '\0';
  return std::string_view(oText, out);
}

}  // namespace

int TEVGNNameFactory::CompareStrings(const TEVUnicodeString* iFirst, const TEVUnicodeString* iSecond) {
  if (!iFirst || !iSecond || *iFirst == *iSecond) return 0;
  return *iFirst < *iSecond ? -1 : 1;
}

// Combination j (1 to S) takes from every non-empty content C_k the entry ((j - 1) / d_k) mod s_k + 1,
// where d_k divides S by the sizes of the contents up to k and never drops below 1. Every position is
// in bounds for any sizes, every string reaches some combination, and where the plain mixed-radix
// formula (d_k = S / s_1 / ... / s_k, position (j - 1) / d_k + 1) stays in bounds, both agree.
HRESULT TEVGNNameFactory::FlattenSortAndStringify(const TEVListPtrTEVGNName& iNames,
                                                  TEVListValTEVUnicodeString& oCombinations) {
  oCombinations.RemoveAll(TEVCollec::ReleaseAllocatedMemory);
  const int n = iNames.Size();
  if (n == 0) return TEVGNFail(100, "TEVGNNameFactory::FlattenSortAndStringify");

  std::vector<TEVListValTEVUnicodeString> contents(static_cast<std::size_t>(n));
  long long total = 0;
  for (int k = 1; k <= n; ++k) {
    const TEVGNName* name = iNames[k];
    if (!name) return TEVGNFail(200, "TEVGNNameFactory::FlattenSortAndStringify");
    TEVListValTEVUnicodeString& content = contents[static_cast<std::size_t>(k - 1)];
    if (FAILED(name->GetContent(content))) {
      return TEVGNFail(300, "TEVGNNameFactory::FlattenSortAndStringify");
    }
    total += content.Size();
  }

  struct Source {
    const TEVListValTEVUnicodeString* content;
    long long size;
    long long divisor;
  };
  std::vector<Source> sources;
  long long d = total;
  for (const TEVListValTEVUnicodeString& content : contents) {
    if (content.Size() == 0) continue;
    d = std::max<long long>(1, d / content.Size());
    sources.push_back(Source{&content, content.Size(), d});
  }

  oCombinations.Reserve(static_cast<int>(std::min<long long>(total, 1 << 20)));
  TEVListValTEVUnicodeString combination;
  for (long long j = 1; j <= total; ++j) {
    combination.RemoveAll(TEVCollec::KeepAllocatedMemory);
    for (const Source& source : sources) {
      const long long position = ((j - 1) / source.divisor) % source.size + 1;
      combination.Append((*source.content)[static_cast<int>(position)]);
    }
    combination.RemoveDuplicates();
    combination.QuickSort(CompareStrings);
    TEVUnicodeString joined;
    for (const TEVUnicodeString& s : combination.View()) joined += s;
    oCombinations.Append(joined);
  }
  return S_OK;
}

HRESULT TEVGNNameFactory::CreateGNName(TEVGNOperationId& iOperationId, const TEVListPtrTEVGNName& iNames,
                                       const TEVUnicodeString& iText, TEVGNName*& oName) {
  oName = nullptr;
  TEVUnicodeString prefix;
  iOperationId.GetContent(prefix);
  prefix += iText;

  TEVListValTEVUnicodeString combinations;
  if (iNames.Size() >= 1 && FAILED(FlattenSortAndStringify(iNames, combinations))) {
    return TEVGNFail(200, "TEVGNNameFactory::CreateGNName");
  }

  const int m = combinations.Size();
  TEVListValTEVUnicodeString digests;
  digests.Reserve(m > 0 ? m : 1);
  TEVUnicodeString message;
  for (int i = 1; i <= m || (m == 0 && i == 1); ++i) {
    message = prefix;
    if (m != 0) message += combinations[i];
    unsigned char* raw = nullptr;
    int length = 0;
    // The byte length of the narrow text: a count of characters would cut non-ASCII messages short.
    const int rc = VORSysHash_Digest(0, message.CastToCharPtr(), message.GetLengthInByte(), raw, length);
    const DigestBuffer digest(raw);
    if (rc < 0 || length != kDigestBytes) return TEVGNFail(300, "TEVGNNameFactory::CreateGNName");
    char text[kDigestChars + 1];
    const std::string_view hex = RenderHex(digest.get(), length, text);
    if (hex.size() != kDigestChars) return TEVGNFail(400, "TEVGNNameFactory::CreateGNName");
    digests.Append(TEVUnicodeString(hex));
  }

  TEVGNRefPtr<TEVGNName> name;
  if (digests.Size() == 1) {
    if (FAILED(TEVGNNameSimple::CreateSimpleName(digests[1], name.Out())) || !name) {
      return TEVGNFail(500, "TEVGNNameFactory::CreateGNName");
    }
  } else if (FAILED(CreateComposedName2(digests, name.Out())) || !name) {
    return TEVGNFail(600, "TEVGNNameFactory::CreateGNName");
  }
  oName = name.Detach();
  return S_OK;
}
