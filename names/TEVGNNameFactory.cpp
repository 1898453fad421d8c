#include "TEVGNNameFactory.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TEVGNFail.h"
#include "TEVGNNameComposed.h"
#include "TEVGNNameRoot.h"
#include "TEVGNNameSimple.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "VORSysHash.h"

HRESULT TEVGNNameFactory::CreateComposedName2(TEVListValTEVUnicodeString& ioStrings, TEVGNName*& oName) {
  oName = nullptr;
  // The size is tested before duplicates go, so "a","a" gives a composed name of the one string "a".
  if (ioStrings.Size() < 2) return TEVGNFail(100, "TEVGNNameFactory::CreateComposedName2");
  ioStrings.RemoveDuplicates();
  oName = new TEVGNNameComposed(ioStrings);
  return S_OK;
}

HRESULT TEVGNNameFactory::CreateComposedName(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName) {
  oName = nullptr;
  const int n = iNames.Size();
  if (n < 2) return TEVGNFail(100, "TEVGNNameFactory::CreateComposedName");
  TEVListValTEVUnicodeString strings;
  for (int k = 1; k <= n; ++k) {
    const TEVGNName* name = iNames[k];
    if (!name) return TEVGNFail(200, "TEVGNNameFactory::CreateComposedName");
    if (FAILED(name->GetContent(strings))) return TEVGNFail(300, "TEVGNNameFactory::CreateComposedName");
  }
  strings.RemoveDuplicates();
  // Built directly: even a single remaining string gives a composed name.
  oName = new TEVGNNameComposed(strings);
  return S_OK;
}

HRESULT TEVGNNameFactory::ComposeGNNames(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName) {
  oName = nullptr;
  TEVGNRefPtr<TEVGNName> composed;
  if (SUCCEEDED(CreateComposedName(iNames, composed.Out())) && composed) {
    oName = composed.Detach();
    return S_OK;
  }
  return TEVGNFail(100, "TEVGNNameFactory::ComposeGNNames");
}

// Operation-derived names: the combination strings of the input names and their digests.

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

// The bytes of one message; the usual messages (an identifier, a short text and a few digest strings)
// fit on the stack.
class MessageBuffer {
 public:
  explicit MessageBuffer(std::size_t iCapacity)
      : _capacity(iCapacity > sizeof _local ? iCapacity : sizeof _local) {
    if (iCapacity > sizeof _local) {
      _heap.resize(iCapacity);
      _data = _heap.data();
    }
  }
  MessageBuffer(const MessageBuffer&) = delete;
  MessageBuffer& operator=(const MessageBuffer&) = delete;

  // The capacity is computed from the longest message; going past it would be a fault of the caller.
  void Append(std::string_view iBytes) {
    if (iBytes.empty()) return;
    if (iBytes.size() > _capacity - _size) std::abort();
    std::memcpy(_data + _size, iBytes.data(), iBytes.size());
    _size += iBytes.size();
  }
  void Truncate(std::size_t iSize) { _size = iSize; }
  const char* Data() const { return _data; }
  std::size_t Size() const { return _size; }

 private:
  char _local[512];
  std::vector<char> _heap;
  std::size_t _capacity;
  char* _data = _local;
  std::size_t _size = 0;
};

}  // namespace

int TEVGNNameFactory::CompareStrings(const TEVUnicodeString* iFirst, const TEVUnicodeString* iSecond) {
  if (!iFirst || !iSecond || *iFirst == *iSecond) return 0;
  return *iFirst < *iSecond ? -1 : 1;
}

// Combination j (1 to S) takes from every non-empty content C_k the entry ((j - 1) / d_k) mod s_k + 1,
// where d_k divides S by the sizes of the contents up to k and never drops below 1. Every position is
// in bounds for any sizes, every string reaches some combination, and where the plain mixed-radix
// formula (d_k = S / s_1 / ... / s_k, position (j - 1) / d_k + 1) stays in bounds, both agree.
//
// The contents of the library's own names are read in place, and each combination is assembled from
// views of the strings: removing duplicates and then sorting gives the sorted distinct strings, which
// is what is concatenated.
HRESULT TEVGNNameFactory::FlattenSortAndStringify(const TEVListPtrTEVGNName& iNames,
                                                  TEVListValTEVUnicodeString& oCombinations) {
  oCombinations.RemoveAll(TEVCollec::ReleaseAllocatedMemory);
  const int n = iNames.Size();
  if (n == 0) return TEVGNFail(100, "TEVGNNameFactory::FlattenSortAndStringify");

  struct Source {
    std::span<const TEVUnicodeString> strings;
    long long divisor;
  };
  // The working lists of the usual input (a few names) live on the stack.
  std::byte arena[2048];
  std::pmr::monotonic_buffer_resource pool(arena, sizeof arena);
  std::pmr::vector<Source> sources(&pool);
  sources.reserve(static_cast<std::size_t>(n));
  std::vector<std::unique_ptr<TEVListValTEVUnicodeString>> copies;  // contents of other implementations
  long long total = 0;
  for (int k = 1; k <= n; ++k) {
    const TEVGNName* name = iNames[k];
    if (!name) return TEVGNFail(200, "TEVGNNameFactory::FlattenSortAndStringify");
    std::span<const TEVUnicodeString> content;
    if (const TEVGNNameRoot* own = TEVGNNameRoot::OwnKind(*name)) {
      content = own->ContentView();
    } else {
      auto& copy = copies.emplace_back(std::make_unique<TEVListValTEVUnicodeString>());
      if (FAILED(name->GetContent(*copy))) return TEVGNFail(300, "TEVGNNameFactory::FlattenSortAndStringify");
      content = copy->View();
    }
    total += static_cast<long long>(content.size());
    if (!content.empty()) sources.push_back(Source{content, 0});
  }
  long long d = total;
  for (Source& source : sources) {
    d = std::max<long long>(1, d / static_cast<long long>(source.strings.size()));
    source.divisor = d;
  }

  oCombinations.Reserve(static_cast<int>(std::min<long long>(total, 1 << 20)));
  if (sources.size() == 1) {
    // One non-empty content: its divisor is 1, so combination j is its j-th string alone.
    for (const TEVUnicodeString& s : sources.front().strings) oCombinations.Append(s);
    return S_OK;
  }
  std::pmr::vector<std::string_view> combination(&pool);
  combination.reserve(sources.size());
  std::pmr::string joined(&pool);
  for (long long j = 1; j <= total; ++j) {
    combination.clear();
    for (const Source& source : sources) {
      const long long size = static_cast<long long>(source.strings.size());
      combination.push_back(
          source.strings[static_cast<std::size_t>(((j - 1) / source.divisor) % size)].View());
    }
    std::sort(combination.begin(), combination.end());
    combination.erase(std::unique(combination.begin(), combination.end()), combination.end());
    joined.clear();
    for (const std::string_view s : combination) joined.append(s);
    oCombinations.Append(TEVUnicodeString(std::string_view(joined)));
  }
  return S_OK;
}

HRESULT TEVGNNameFactory::CreateGNName(TEVGNOperationId& iOperationId, const TEVListPtrTEVGNName& iNames,
                                       const TEVUnicodeString& iText, TEVGNName*& oName) {
  oName = nullptr;
  TEVUnicodeString identifier;
  iOperationId.GetContent(identifier);

  TEVListValTEVUnicodeString combinations;
  if (iNames.Size() >= 1 && FAILED(FlattenSortAndStringify(iNames, combinations))) {
    return TEVGNFail(200, "TEVGNNameFactory::CreateGNName");
  }
  const int m = combinations.Size();

  // One buffer holds every message: the prefix (identifier text and given text), then combination i.
  std::size_t longest = 0;
  for (const TEVUnicodeString& combination : combinations.View()) {
    longest = std::max(longest, combination.View().size());
  }
  // The digest counts bytes in an int: a message it cannot take whole is refused as a digest failure
  // before anything is copied, where a wrapped count would digest a part and give a wrong name.
  const std::size_t longestMessage = identifier.View().size() + iText.View().size() + longest;
  if (longestMessage > static_cast<std::size_t>(INT_MAX))
    return TEVGNFail(300, "TEVGNNameFactory::CreateGNName");
  MessageBuffer message(longestMessage);
  message.Append(identifier.View());
  message.Append(iText.View());
  const std::size_t prefixLength = message.Size();

  // A single digest becomes a simple name; several become a composed name.
  TEVUnicodeString single;
  TEVListValTEVUnicodeString digests;
  if (m > 1) digests.Reserve(m);
  for (int i = 1; i <= m || (m == 0 && i == 1); ++i) {
    // Combinations come in runs of equal strings (n simple inputs give n equal ones): an equal message
    // has the digest already computed.
    if (i > 1 && combinations[i] == combinations[i - 1]) {
      digests.Append(TEVUnicodeString(digests[digests.Size()]));
      continue;
    }
    message.Truncate(prefixLength);
    if (m != 0) message.Append(combinations[i].View());
    unsigned char* raw = nullptr;
    int length = 0;
    // The byte length of the narrow text: a count of characters would cut non-ASCII messages short.
    const int rc = VORSysHash_Digest(0, message.Data(), static_cast<int>(message.Size()), raw, length);
    const DigestBuffer digest(raw);
    if (rc < 0 || length != kDigestBytes) return TEVGNFail(300, "TEVGNNameFactory::CreateGNName");
    char text[kDigestChars + 1];
    const std::string_view hex = RenderHex(digest.get(), length, text);
    if (hex.size() != kDigestChars) return TEVGNFail(400, "TEVGNNameFactory::CreateGNName");
    if (m <= 1) {
      single = TEVUnicodeString(hex);
    } else {
      digests.Append(TEVUnicodeString(hex));
    }
  }

  TEVGNRefPtr<TEVGNName> name;
  if (m <= 1) {
    if (FAILED(TEVGNNameSimple::CreateSimpleName(std::move(single), name.Out())) || !name) {
      return TEVGNFail(500, "TEVGNNameFactory::CreateGNName");
    }
  } else if (FAILED(CreateComposedName2(digests, name.Out())) || !name) {
    return TEVGNFail(600, "TEVGNNameFactory::CreateGNName");
  }
  oName = name.Detach();
  return S_OK;
}
