#include "TEVGNNameFactory.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TEVGNFail.h"
#include "TEVGNNameComposed.h"
#include "TEVGNNameRoot.h"
#include "TEVGNNameSimple.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVGNStreamText.h"
#include "VORSysHash.h"

HRESULT TEVGNNameFactory::CreateComposedName2(TEVListValTEVUnicodeString& ioStrings, TEVGNName*& oName) {
  oName = nullptr;
  // The size is tested before duplicates go, so "a","a" gives a composed name of the one string "a".
  if (ioStrings.Size() < 2) return TEVGNFail(100, "TEVGNNameFactory::CreateComposedName2");
  for (const TEVUnicodeString& s : ioStrings.View())
    if (TEVGNHoldsNul(s)) return TEVGNFail(200, "TEVGNNameFactory::CreateComposedName2");
  ioStrings.RemoveDuplicates();
  oName = new TEVGNNameComposed(ioStrings);
  return S_OK;
}

HRESULT TEVGNNameFactory::CreateComposedName(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName) {
  oName = nullptr;
  const int n = iNames.Size();
  if (n < 2) return TEVGNFail(100, "TEVGNNameFactory::CreateComposedName");
  // The strings are gathered, duplicates included, before they go: one large name listed many times
  // would gather its strings that many times. The library's own names are counted first, so such a
  // list is refused before anything is gathered; any other implementation's strings are counted as
  // they come.
  long long gathered = 0;
  for (int k = 1; k <= n; ++k) {
    if (const TEVGNName* name = iNames[k]) {
      if (const TEVGNNameRoot* own = TEVGNNameRoot::OwnKind(*name))
        gathered += static_cast<long long>(own->ContentView().size());
    }
  }
  if (gathered > kTEVGNMaxNameStrings) return TEVGNFail(400, "TEVGNNameFactory::CreateComposedName");
  TEVListValTEVUnicodeString strings;
  for (int k = 1; k <= n; ++k) {
    const TEVGNName* name = iNames[k];
    if (!name) return TEVGNFail(200, "TEVGNNameFactory::CreateComposedName");
    if (FAILED(name->GetContent(strings))) return TEVGNFail(300, "TEVGNNameFactory::CreateComposedName");
    if (strings.Size() > kTEVGNMaxNameStrings) return TEVGNFail(400, "TEVGNNameFactory::CreateComposedName");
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

// "%02x" of every byte, in order: 32 lowercase hexadecimal digits. Formatting functions cost more than
// the digest; with SSE2 the 16 bytes are rendered at once.
void RenderHex(const unsigned char* iBytes, char* oText) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iBytes));
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
  const __m128i low = _mm_and_si128(bytes, low4);
  // A nibble n becomes '0' + n, plus 'a' - '0' - 10 when n > 9.
  auto digits = [](__m128i n) {
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8('a' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letters);
  };
  const __m128i h = digits(high), l = digits(low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(oText), _mm_unpacklo_epi8(h, l));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(oText + 16), _mm_unpackhi_epi8(h, l));
#else
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < kDigestBytes; ++i) {
    oText[2 * i] = kHex[iBytes[i] >> 4];
    oText[2 * i + 1] = kHex[iBytes[i] & 0x0F];
  }
#endif
}

// Copies the short pieces of a message (identifier texts, item texts, digest strings) without a call:
// two overlapping moves of the largest size that fits.
void CopyBytes(char* oTo, const char* iFrom, std::size_t iCount) {
  auto overlapping = [&](auto width) {
    constexpr std::size_t w = decltype(width)::value;
    char head[w], tail[w];
    std::memcpy(head, iFrom, w);
    std::memcpy(tail, iFrom + iCount - w, w);
    std::memcpy(oTo, head, w);
    std::memcpy(oTo + iCount - w, tail, w);
  };
  if (iCount > 32) {
    std::memcpy(oTo, iFrom, iCount);
  } else if (iCount >= 16) {
    overlapping(std::integral_constant<std::size_t, 16>{});
  } else if (iCount >= 8) {
    overlapping(std::integral_constant<std::size_t, 8>{});
  } else if (iCount >= 4) {
    overlapping(std::integral_constant<std::size_t, 4>{});
  } else {
    for (std::size_t i = 0; i < iCount; ++i) oTo[i] = iFrom[i];
  }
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
    if (iBytes.size() > _capacity - _size) std::abort();
    CopyBytes(_data + _size, iBytes.data(), iBytes.size());
    _size += iBytes.size();
  }
  void Truncate(std::size_t iSize) { _size = iSize; }
  std::string_view View() const { return std::string_view(_data, _size); }

 private:
  char _local[512];
  std::vector<char> _heap;
  std::size_t _capacity;
  char* _data = _local;
  std::size_t _size = 0;
};

// A few bytes of a string, read in place.
struct Piece {
  const char* data;
  std::size_t size;
};

// Unsigned byte order of two strings, eight bytes at a time: below 0, 0 or above 0 as A comes before,
// equals or comes after B. The strings of a combination are sorted by it, and digest strings share no
// structure that a shorter test could use.
int CompareBytes(const Piece& iA, const Piece& iB) {
  const std::size_t n = std::min(iA.size, iB.size);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, iA.data + i, sizeof a);
    std::memcpy(&b, iB.data + i, sizeof b);
    if (a == b) continue;
    if constexpr (std::endian::native == std::endian::little) {
      a = __builtin_bswap64(a);
      b = __builtin_bswap64(b);
    }
    return a < b ? -1 : 1;
  }
  for (; i < n; ++i) {
    const unsigned char a = static_cast<unsigned char>(iA.data[i]),
                        b = static_cast<unsigned char>(iB.data[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return iA.size < iB.size ? -1 : iA.size == iB.size ? 0 : 1;
}

bool LessBytes(const Piece& iA, const Piece& iB) {
  return CompareBytes(iA, iB) < 0;
}

// A list of trivial values, sized once: room for N inline, on the heap beyond.
template <class T, std::size_t N>
class FixedList {
  static_assert(std::is_trivial_v<T>);

 public:
  FixedList() = default;
  FixedList(const FixedList&) = delete;
  FixedList& operator=(const FixedList&) = delete;

  // Room for iCapacity values; called before the first Push, which never goes past it.
  void Reserve(std::size_t iCapacity) {
    if (iCapacity <= N) return;
    _heap = std::make_unique<T[]>(iCapacity);
    _data = _heap.get();
  }
  void Push(const T& iValue) { _data[_size++] = iValue; }
  void Clear() { _size = 0; }
  void Shrink(std::size_t iSize) { _size = iSize; }
  std::size_t Size() const { return _size; }
  T* begin() { return _data; }
  T* end() { return _data + _size; }
  const T* begin() const { return _data; }
  const T* end() const { return _data + _size; }
  T& operator[](std::size_t i) { return _data[i]; }

 private:
  T _local[N];
  std::unique_ptr<T[]> _heap;
  T* _data = _local;
  std::size_t _size = 0;
};

// Sorts the iCount pieces at ioPieces in byte order and drops the repeated ones; gives how many are
// left, at the front.
std::size_t SortDistinct(Piece* ioPieces, std::size_t iCount) {
  if (iCount <= 1) return iCount;
  if (iCount == 2) {
    // The usual item: two inputs, one comparison.
    const int order = CompareBytes(ioPieces[0], ioPieces[1]);
    if (order > 0) std::swap(ioPieces[0], ioPieces[1]);
    return order == 0 ? 1 : 2;
  }
  if (iCount <= 16) {
    // Insertion into the sorted front, a piece equal to one there left out: there are as many strings
    // as input names, usually a few, so one comparison per step both sorts and finds the repeats. The
    // piece moves down by swaps, which the compiler keeps inline (a moving loop becomes a call).
    std::size_t kept = 1;
    for (std::size_t i = 1; i < iCount; ++i) {
      std::size_t j = kept;
      ioPieces[j] = ioPieces[i];
      int order = -1;
      while (j > 0 && (order = CompareBytes(ioPieces[j], ioPieces[j - 1])) < 0) {
        std::swap(ioPieces[j], ioPieces[j - 1]);
        --j;
      }
      if (j > 0 && order == 0) {
        // A repeat: taken out again, the pieces above it moved back down.
        for (std::size_t k = j; k < kept; ++k) ioPieces[k] = ioPieces[k + 1];
        continue;
      }
      ++kept;
    }
    return kept;
  }
  std::sort(ioPieces, ioPieces + iCount, LessBytes);
  // Sorted, so b after a is not less than a: they are equal when b is not greater either.
  Piece* last = std::unique(ioPieces, ioPieces + iCount,
                            [](const Piece& a, const Piece& b) { return !LessBytes(a, b); });
  return static_cast<std::size_t>(last - ioPieces);
}

template <std::size_t N>
void SortDistinct(FixedList<Piece, N>& ioPieces) {
  ioPieces.Shrink(SortDistinct(ioPieces.begin(), ioPieces.Size()));
}

// The input names of a derived name, from a list (positions 1 to Size()) or a span, read from 0.
struct ListOfNames {
  const TEVListPtrTEVGNName& list;
  std::size_t Size() const { return static_cast<std::size_t>(list.Size()); }
  const TEVGNName* At(std::size_t iIndex) const { return list[static_cast<int>(iIndex) + 1]; }
};
struct SpanOfNames {
  std::span<TEVGNName* const> names;
  std::size_t Size() const { return names.size(); }
  const TEVGNName* At(std::size_t iIndex) const { return names[iIndex]; }
};

// The combinations of the input names' contents, walked in order without building a list.
//
// Combination j (1 to S) takes from every non-empty content C_k the entry ((j - 1) / d_k) mod s_k + 1,
// where d_k divides S by the sizes of the contents up to k and never drops below 1. Every position is
// in bounds for any sizes, every string reaches some combination, and where the plain mixed-radix
// formula (d_k = S / s_1 / ... / s_k, position (j - 1) / d_k + 1) stays in bounds, both agree.
//
// The walk goes from run to run: a run is the combinations that take the same entries (n names of one
// string each make one run of n), found from the positions without joining any string, so each run is
// sorted and joined once. The contents of the library's own names are read in place; removing
// duplicates and then sorting gives the sorted distinct strings, which are joined.
class CombinationWalk {
 public:
  struct Source {
    const TEVUnicodeString* strings;
    std::size_t size;
    long long divisor;
    long long rest;        // (j - 1) mod divisor
    std::size_t position;  // ((j - 1) / divisor) mod size
  };

  CombinationWalk() = default;
  CombinationWalk(const CombinationWalk&) = delete;
  CombinationWalk& operator=(const CombinationWalk&) = delete;

  // Reads the input names' contents. This is the first step of FlattenSortAndStringify, whose trace
  // names it writes on failure.
  template <class Names>
  HRESULT Read(const Names& iNames) {
    const std::size_t n = iNames.Size();
    _sources.Reserve(n);
    _pieces.Reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      const TEVGNName* name = iNames.At(k);
      if (!name) return TEVGNFail(200, "TEVGNNameFactory::FlattenSortAndStringify");
      std::span<const TEVUnicodeString> content;
      if (const TEVGNNameRoot* own = TEVGNNameRoot::OwnKind(*name)) {
        content = own->ContentView();
      } else {
        auto& copy = _copies.emplace_back(std::make_unique<TEVListValTEVUnicodeString>());
        if (FAILED(name->GetContent(*copy)))
          return TEVGNFail(300, "TEVGNNameFactory::FlattenSortAndStringify");
        content = copy->View();
      }
      _total += static_cast<long long>(content.size());
      if (content.empty()) continue;
      std::size_t longest = 0;
      for (const TEVUnicodeString& s : content) longest = std::max(longest, s.View().size());
      _longest += longest;
      _sources.Push(Source{content.data(), content.size(), 0, 0, 0});
      if (content.size() > 1) _moving = true;
    }
    long long d = _total;
    for (Source& source : _sources) {
      d = std::max<long long>(1, d / static_cast<long long>(source.size));
      source.divisor = d;
    }
    return S_OK;
  }

  // S, the number of combinations: the number of strings of all contents.
  long long Count() const { return _total; }
  // No combination is longer than this.
  std::size_t LongestJoined() const { return _longest; }
  // The non-empty contents; a single one gives its strings alone as the combinations.
  std::span<const Source> Sources() const { return {_sources.begin(), _sources.end()}; }

  // Moves to the next run, the first one on the first call; false after the last. Only contents of two
  // strings or more move, and each move of one gives other entries.
  bool NextRun() {
    if (_next > _total) return false;
    const long long moved = _run;  // the combinations of the run before, none on the first call
    _run = _total - _next + 1;
    if (_moving) {
      for (Source& source : _sources) {
        if (source.size == 1) continue;
        if (moved > 0) {
          source.rest += moved;
          if (source.rest == source.divisor) {
            source.rest = 0;
            if (++source.position == source.size) source.position = 0;
          }
        }
        _run = std::min(_run, source.divisor - source.rest);
      }
    }
    _next += _run;
    return true;
  }
  // The number of combinations in the current run.
  long long RunLength() const { return _run; }

  // Appends the combination of the current run: its sorted, distinct strings, concatenated.
  void Join(MessageBuffer& ioOut) {
    _pieces.Clear();
    for (const Source& source : _sources) {
      const std::string_view text = source.strings[source.position].View();
      _pieces.Push(Piece{text.data(), text.size()});
    }
    SortDistinct(_pieces);
    for (const Piece& piece : _pieces) ioOut.Append(std::string_view(piece.data, piece.size));
  }

  // At most this many runs: the product of the contents' sizes, and never more than S.
  long long RunBound() const {
    long long bound = 1;
    for (const Source& source : _sources) {
      if (bound > _total) break;
      bound *= static_cast<long long>(source.size);
    }
    return std::min(bound, _total);
  }

 private:
  // The usual input (a few names) needs no heap.
  FixedList<Source, 8> _sources;
  FixedList<Piece, 8> _pieces;
  std::vector<std::unique_ptr<TEVListValTEVUnicodeString>> _copies;  // contents of other implementations
  long long _total = 0;
  std::size_t _longest = 0;
  bool _moving = false;  // some content holds two strings or more
  long long _next = 1;   // the first combination of the next run
  long long _run = 0;    // the length of the current run
};

}  // namespace

int TEVGNNameFactory::CompareStrings(const TEVUnicodeString* iFirst, const TEVUnicodeString* iSecond) {
  if (!iFirst || !iSecond || *iFirst == *iSecond) return 0;
  return *iFirst < *iSecond ? -1 : 1;
}

HRESULT TEVGNNameFactory::FlattenSortAndStringify(const TEVListPtrTEVGNName& iNames,
                                                  TEVListValTEVUnicodeString& oCombinations) {
  oCombinations.RemoveAll(TEVCollec::ReleaseAllocatedMemory);
  if (iNames.Size() == 0) return TEVGNFail(100, "TEVGNNameFactory::FlattenSortAndStringify");
  CombinationWalk walk;
  if (FAILED(walk.Read(ListOfNames{iNames}))) return E_FAIL;
  // As many combinations as strings: refused, as CreateGNName refuses them, before any is made.
  if (walk.Count() > kTEVGNMaxNameStrings) return TEVGNFail(400, "TEVGNNameFactory::FlattenSortAndStringify");

  oCombinations.Reserve(static_cast<int>(std::min<long long>(walk.Count(), 1 << 20)));
  if (walk.Sources().size() == 1) {
    // One non-empty content: its divisor is 1, so combination j is its j-th string alone.
    const CombinationWalk::Source& only = walk.Sources().front();
    for (std::size_t i = 0; i < only.size; ++i) oCombinations.Append(only.strings[i]);
    return S_OK;
  }
  MessageBuffer joined(walk.LongestJoined());
  while (walk.NextRun()) {
    joined.Truncate(0);
    walk.Join(joined);
    for (long long j = 0; j < walk.RunLength(); ++j) oCombinations.Append(TEVUnicodeString(joined.View()));
  }
  return S_OK;
}

// The message of a digest is the prefix (the identifier's text and the given text) followed by one
// combination, built in one buffer. The combinations of a run are equal, so each run is digested once;
// a composed result drops its equal digests as CreateComposedName2 would. The names are built directly:
// a digest string is never empty, so neither building step can fail.
HRESULT TEVGNNameFactory::CreateGNName(TEVGNOperationId& iOperationId, const TEVListPtrTEVGNName& iNames,
                                       const TEVUnicodeString& iText, TEVGNName*& oName) {
  return CreateGNNameWithText(iOperationId, iNames, iText.View(), oName);
}

namespace {

// The usual input: a few names of the library's own kinds, each of one string.
constexpr std::size_t kSingleStringInputs = 8;

// Whether every input name (at most kSingleStringInputs) is one of the library's own kinds holding
// one string; if so, their strings in order at oPieces, and their bytes in all. False, for any other
// input, as soon as a name is not of that form.
template <class Names>
bool SingleStrings(const Names& iNames, Piece* oPieces, std::size_t& oBytes) {
  const std::size_t n = iNames.Size();
  for (std::size_t k = 0; k < n; ++k) {
    const TEVGNName* name = iNames.At(k);
    if (!name) return false;
    // The two kinds are final: met by their type objects' addresses, their contents are read without
    // a virtual call; any other object (another module's copy of a type object included) asks OwnKind.
    const std::type_info& type = typeid(*name);
    std::span<const TEVUnicodeString> content;
    if (&type == &typeid(TEVGNNameSimple)) {
      content = static_cast<const TEVGNNameSimple*>(name)->TEVGNNameSimple::ContentView();
    } else if (&type == &typeid(TEVGNNameComposed)) {
      content = static_cast<const TEVGNNameComposed*>(name)->TEVGNNameComposed::ContentView();
    } else if (const TEVGNNameRoot* own = TEVGNNameRoot::OwnKind(*name)) {
      content = own->ContentView();
    } else {
      return false;
    }
    if (content.size() != 1) return false;
    const std::string_view text = content.front().View();
    oPieces[k] = Piece{text.data(), text.size()};
    oBytes += text.size();
  }
  return true;
}

// The digest of a message, in lowercase hexadecimal; false when the digest fails.
bool DigestText(std::string_view iMessage, char* oText) {
  unsigned char digest[kDigestBytes];
  int length = 0;
  // The byte length of the narrow text: a count of characters would cut non-ASCII messages short.
  const int rc = VORSysHash_DigestTo(0, iMessage.data(), static_cast<int>(iMessage.size()), digest,
                                     kDigestBytes, length);
  if (rc < 0 || length != kDigestBytes) return false;
  RenderHex(digest, oText);
  return true;
}

// The derived name of inputs of one string each (what SingleStrings found): there is one combination,
// their sorted distinct strings, which every one of the n combinations repeats; one digest of the
// prefix and that combination gives the name, simple for no input or one, otherwise composed of that
// one digest. The general walk gives the same name, the same traces and the same failures. The
// message is written in one pass into a buffer of its exact size, on the stack for the usual items.
HRESULT DeriveFromSingleStrings(std::string_view iIdentifier, Piece* ioPieces, std::size_t iInputs,
                                std::size_t iBytes, std::string_view iText, TEVGNName*& oName) {
  const std::size_t length = iIdentifier.size() + iText.size() + iBytes;
  if (length > static_cast<std::size_t>(INT_MAX)) return TEVGNFail(300, "TEVGNNameFactory::CreateGNName");
  const std::size_t distinct = SortDistinct(ioPieces, iInputs);
  char local[512];
  std::unique_ptr<char[]> heap;
  char* message = local;
  if (length > sizeof local) {
    heap = std::make_unique_for_overwrite<char[]>(length);
    message = heap.get();
  }
  char* end = message;
  auto put = [&end](const char* iFrom, std::size_t iCount) {
    CopyBytes(end, iFrom, iCount);
    end += iCount;
  };
  put(iIdentifier.data(), iIdentifier.size());
  put(iText.data(), iText.size());
  for (std::size_t i = 0; i < distinct; ++i) put(ioPieces[i].data, ioPieces[i].size);
  char text[kDigestChars];
  if (!DigestText(std::string_view(message, static_cast<std::size_t>(end - message)), text))
    return TEVGNFail(300, "TEVGNNameFactory::CreateGNName");
  const std::string_view digest(text, kDigestChars);
  oName = iInputs <= 1 ? static_cast<TEVGNName*>(new TEVGNNameSimple(digest))
                       : static_cast<TEVGNName*>(new TEVGNNameComposed(digest));
  return S_OK;
}

template <class Names>
HRESULT DeriveName(std::string_view identifier, const Names& iNames, std::string_view iText,
                   TEVGNName*& oName) {
  oName = nullptr;
  if (iNames.Size() <= kSingleStringInputs) {
    Piece pieces[kSingleStringInputs];
    std::size_t bytes = 0;
    if (SingleStrings(iNames, pieces, bytes))
      return DeriveFromSingleStrings(identifier, pieces, iNames.Size(), bytes, iText, oName);
  }

  CombinationWalk walk;
  if (iNames.Size() >= 1 && FAILED(walk.Read(iNames)))
    return TEVGNFail(200, "TEVGNNameFactory::CreateGNName");
  const long long m = walk.Count();
  // A derived name has at most as many strings as its inputs hold together (one per run of
  // combinations), so an item that takes a large name several times, or a chain of items each taking
  // the one before twice, doubles them. The count is a sum of list sizes (no overflow in 64 bits),
  // known before anything is allocated for the combinations or their digests.
  if (m > kTEVGNMaxNameStrings) return TEVGNFail(400, "TEVGNNameFactory::CreateGNName");

  // The digest counts bytes in an int: a message it cannot take whole is refused as a digest failure
  // before anything is copied, where a wrapped count would digest a part and give a wrong name.
  const std::size_t longestMessage = identifier.size() + iText.size() + walk.LongestJoined();
  if (longestMessage > static_cast<std::size_t>(INT_MAX))
    return TEVGNFail(300, "TEVGNNameFactory::CreateGNName");
  MessageBuffer message(longestMessage);
  message.Append(identifier);
  message.Append(iText);
  const std::size_t prefixLength = message.View().size();

  char text[kDigestChars];
  // The digests of a composed result; the first run's stays in firstText until a second run comes, so
  // a result of one run (the usual one) needs no list.
  char firstText[kDigestChars];
  long long runs = 0;
  TEVListValTEVUnicodeString digests;
  // With no combination, the prefix alone is digested once.
  for (bool first = true; m == 0 ? first : walk.NextRun(); first = false) {
    if (m != 0) {
      message.Truncate(prefixLength);
      walk.Join(message);
    }
    if (!DigestText(message.View(), text)) return TEVGNFail(300, "TEVGNNameFactory::CreateGNName");
    if (m > 1) {
      if (runs == 0) {
        std::memcpy(firstText, text, kDigestChars);
      } else {
        if (runs == 1) {
          digests.Reserve(static_cast<int>(std::min<long long>(walk.RunBound(), 1 << 20)));
          digests.Append(TEVUnicodeString(std::string_view(firstText, kDigestChars)));
        }
        digests.Append(TEVUnicodeString(std::string_view(text, kDigestChars)));
      }
    }
    ++runs;
  }

  TEVGNRefPtr<TEVGNName> name;
  if (m <= 1) {
    name.Reset(new TEVGNNameSimple(std::string_view(text, kDigestChars)));
  } else if (runs == 1) {
    name.Reset(new TEVGNNameComposed(std::string_view(firstText, kDigestChars)));
  } else {
    if (digests.Size() > 1) digests.RemoveDuplicates();
    name.Reset(new TEVGNNameComposed(std::move(digests)));
  }
  oName = name.Detach();
  return S_OK;
}

}  // namespace

HRESULT TEVGNNameFactory::CreateGNNameWithText(TEVGNOperationId& iOperationId,
                                               const TEVListPtrTEVGNName& iNames, std::string_view iText,
                                               TEVGNName*& oName) {
  // The identifier's text as GetContent gives it, read in place.
  return DeriveName(iOperationId._text.View(), ListOfNames{iNames}, iText, oName);
}

HRESULT TEVGNNameFactory::CreateGNNameOfNames(TEVGNOperationId& iOperationId,
                                              std::span<TEVGNName* const> iNames, std::string_view iText,
                                              TEVGNName*& oName) {
  return DeriveName(iOperationId._text.View(), SpanOfNames{iNames}, iText, oName);
}
