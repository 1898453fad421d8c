#include "TEVGNNameRoot.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "TEVGNFail.h"
#include "TEVGNNameComposed.h"
#include "TEVGNNameFactory.h"
#include "TEVGNNameSimple.h"
#include "TEVMathStream.h"
#include "TEVSmallBlocks.h"

namespace {

// The strings of one or two contents, entered one by one into an open-addressing table keyed on the
// strings' hash keys; each entry tells whether an equal string was already there. Linear in the number
// of strings, and on the stack for up to 32 of them.
class StringSet {
 public:
  explicit StringSet(std::size_t iCount) {
    std::size_t capacity = 16;
    while (capacity < 2 * iCount) capacity *= 2;
    if (capacity > kInline) {
      _heap = std::make_unique<Slot[]>(capacity);  // value-initialised: every slot empty
      _slots = _heap.get();
    } else {
      std::fill_n(_local, capacity, Slot{});
    }
    _mask = capacity - 1;
  }
  StringSet(const StringSet&) = delete;
  StringSet& operator=(const StringSet&) = delete;

  // True when no equal string was in the set yet.
  bool Insert(const TEVUnicodeString& iString) {
    const std::string_view text = iString.View();
    const std::uint32_t key = iString.ComputeHashKey();
    for (std::size_t i = key & _mask;; i = (i + 1) & _mask) {
      Slot& slot = _slots[i];
      if (!slot.data) {
        slot = Slot{text.data(), text.size(), key};
        return true;
      }
      if (slot.key == key && std::string_view(slot.data, slot.size) == text) return false;
    }
  }

 private:
  struct Slot {
    const char* data;  // null: empty (a string's bytes are never null)
    std::size_t size;
    std::uint32_t key;
  };
  static constexpr std::size_t kInline = 64;

  Slot _local[kInline];
  std::unique_ptr<Slot[]> _heap;
  Slot* _slots = _local;
  std::size_t _mask = 0;
};

// The size that A followed by B has once its duplicates are removed: what IsEqual and Match compare.
// Very short contents are scanned; longer ones go through a StringSet. With iStopAbove, the count stops
// as soon as it passes that value (IsEqual needs no more).
std::size_t DistinctCount(std::span<const TEVUnicodeString> iA, std::span<const TEVUnicodeString> iB,
                          std::size_t iStopAbove = SIZE_MAX) {
  const std::size_t n = iA.size() + iB.size();
  auto at = [&](std::size_t i) -> const TEVUnicodeString& {
    return i < iA.size() ? iA[i] : iB[i - iA.size()];
  };
  constexpr std::size_t kScanLimit = 4;
  std::size_t distinct = 0;
  if (n <= kScanLimit) {
    for (std::size_t i = 0; i < n; ++i) {
      bool seen = false;
      for (std::size_t j = 0; j < i && !seen; ++j) seen = at(j) == at(i);
      if (!seen) ++distinct;
    }
    return distinct;
  }
  StringSet set(n);
  for (std::size_t i = 0; i < n && distinct <= iStopAbove; ++i) distinct += set.Insert(at(i)) ? 1 : 0;
  return distinct;
}

// Whether A followed by B holds two equal strings: what Match decides, stopping at the first pair.
bool HoldsEqualStrings(std::span<const TEVUnicodeString> iA, std::span<const TEVUnicodeString> iB) {
  const std::size_t n = iA.size() + iB.size();
  if (n <= 4) return DistinctCount(iA, iB) < n;
  StringSet set(n);
  for (const TEVUnicodeString& s : iA) {
    if (!set.Insert(s)) return true;
  }
  for (const TEVUnicodeString& s : iB) {
    if (!set.Insert(s)) return true;
  }
  return false;
}

// Reads the other name's content: in place for the library's own kinds, through its GetContent for
// any other implementation of TEVGNName. Fails only when that GetContent fails.
struct OtherContent {
  TEVListValTEVUnicodeString copy;
  std::span<const TEVUnicodeString> view;

  HRESULT Read(const TEVGNName& iOther) {
    if (const TEVGNNameRoot* own = TEVGNNameRoot::OwnKind(iOther)) {
      view = own->ContentView();
      return S_OK;
    }
    const HRESULT hr = iOther.GetContent(copy);
    view = copy.View();
    return hr;
  }
};

}  // namespace

HRESULT TEVGNName::BuildFromContent(TEVListValTEVUnicodeString& ioContent, TEVGNName*& oName) {
  return TEVGNNameRoot::BuildFromContent(ioContent, oName);
}

const TEVGNNameRoot* TEVGNNameRoot::OwnKind(const TEVGNName& iName) {
  const std::type_info& type = typeid(iName);
  // The type objects of this library are met first by address, which costs no comparison of their
  // names; equality of type objects then serves a copy of them that another module may hold.
  if (&type == &typeid(TEVGNNameSimple)) return static_cast<const TEVGNNameSimple*>(&iName);
  if (&type == &typeid(TEVGNNameComposed)) return static_cast<const TEVGNNameComposed*>(&iName);
  if (type == typeid(TEVGNNameSimple)) return static_cast<const TEVGNNameSimple*>(&iName);
  if (type == typeid(TEVGNNameComposed)) return static_cast<const TEVGNNameComposed*>(&iName);
  return nullptr;
}

void* TEVGNNameRoot::operator new(std::size_t iBytes) {
  void* memory = tev_detail::SmallBlocks::Allocate(iBytes);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void TEVGNNameRoot::operator delete(void* iName, std::size_t iBytes) noexcept {
  tev_detail::SmallBlocks::Free(iName, iBytes);
}

ULONG TEVGNNameRoot::AddRef() {
  return static_cast<ULONG>(++_count);
}

ULONG TEVGNNameRoot::Release() {
  const int count = --_count;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT TEVGNNameRoot::Stream(TEVMathStream& ioStream) {
  ioStream.WriteBoolean(IsSimple(), "");
  return S_OK;
}

// This name's own content is read in place and cannot fail, so code 100 of IsEqual and Match is never
// traced; a null or unreadable other name is code 200.
HRESULT TEVGNNameRoot::IsEqual(const TEVGNName* iOther, bool& oEqual) const {
  oEqual = false;
  const std::span<const TEVUnicodeString> a = ContentView();
  OtherContent b;
  if (!iOther || FAILED(b.Read(*iOther))) return TEVGNFail(200, "TEVGNNameRoot::IsEqual");
  if (a.size() != b.view.size()) return S_OK;
  if (a.size() == 1) {
    oEqual = a[0] == b.view[0];
  } else {
    oEqual = DistinctCount(a, b.view, a.size()) == a.size();
  }
  return S_OK;
}

HRESULT TEVGNNameRoot::Match(const TEVGNName* iOther, bool& oMatch) const {
  oMatch = false;
  const std::span<const TEVUnicodeString> a = ContentView();
  OtherContent b;
  if (!iOther || FAILED(b.Read(*iOther))) return TEVGNFail(200, "TEVGNNameRoot::Match");
  // The distinct count is smaller than the sizes' sum exactly when two strings are equal. (Compared as
  // signed 32-bit values, as the list sizes are, the sum stays positive: a content fits an int.)
  oMatch = HoldsEqualStrings(a, b.view);
  return S_OK;
}

HRESULT TEVGNNameRoot::BuildFromContent(TEVListValTEVUnicodeString& ioContent, TEVGNName*& oName) {
  const int n = ioContent.Size();
  // The one out-argument left unwritten on failure: callers may rely on their own value surviving.
  if (n == 0) return TEVGNFail(100, "TEVGNNameRoot::BuildFromContent");
  if (n == 1) {
    const TEVUnicodeString text(ioContent[1]);
    if (FAILED(TEVGNNameSimple::CreateSimpleName(text, oName)))
      return TEVGNFail(200, "TEVGNNameRoot::BuildFromContent");
    return S_OK;
  }
  return TEVGNNameFactory::CreateComposedName2(ioContent, oName);
}

HRESULT TEVGNNameRoot::Unstream(TEVMathStream& ioStream, TEVGNName*& oName) {
  oName = nullptr;
  bool simple = false;
  ioStream.ReadBoolean(simple, "");
  if (simple) {
    if (FAILED(TEVGNNameSimple::Unstream(ioStream, oName))) return TEVGNFail(100, "TEVGNNameRoot::Unstream");
    return S_OK;
  }
  if (FAILED(TEVGNNameComposed::Unstream(ioStream, oName))) return TEVGNFail(200, "TEVGNNameRoot::Unstream");
  return S_OK;
}
