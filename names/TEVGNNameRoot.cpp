#include "TEVGNNameRoot.h"

#include <algorithm>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "TEVGNFail.h"
#include "TEVGNNameComposed.h"
#include "TEVGNNameFactory.h"
#include "TEVGNNameSimple.h"
#include "TEVMathStream.h"

namespace {

// The size that A followed by B has once its duplicates are removed: what IsEqual and Match compare.
// Very short contents are scanned; longer ones are counted on sorted views of the strings, kept on the
// stack for the usual sizes.
std::size_t DistinctCount(std::span<const TEVUnicodeString> iA, std::span<const TEVUnicodeString> iB) {
  const std::size_t n = iA.size() + iB.size();
  auto at = [&](std::size_t i) -> std::string_view {
    return i < iA.size() ? iA[i].View() : iB[i - iA.size()].View();
  };
  constexpr std::size_t kScanLimit = 4;
  if (n <= kScanLimit) {
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < n; ++i) {
      bool seen = false;
      for (std::size_t j = 0; j < i && !seen; ++j) seen = at(j) == at(i);
      if (!seen) ++distinct;
    }
    return distinct;
  }
  std::byte arena[64 * sizeof(std::string_view)];
  std::pmr::monotonic_buffer_resource pool(arena, sizeof arena);
  std::pmr::vector<std::string_view> views(&pool);
  views.reserve(n);
  for (std::size_t i = 0; i < n; ++i) views.push_back(at(i));
  std::sort(views.begin(), views.end());
  return static_cast<std::size_t>(std::unique(views.begin(), views.end()) - views.begin());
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
  if (type == typeid(TEVGNNameSimple)) return static_cast<const TEVGNNameSimple*>(&iName);
  if (type == typeid(TEVGNNameComposed)) return static_cast<const TEVGNNameComposed*>(&iName);
  return nullptr;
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
    oEqual = DistinctCount(a, b.view) == a.size();
  }
  return S_OK;
}

HRESULT TEVGNNameRoot::Match(const TEVGNName* iOther, bool& oMatch) const {
  oMatch = false;
  const std::span<const TEVUnicodeString> a = ContentView();
  OtherContent b;
  if (!iOther || FAILED(b.Read(*iOther))) return TEVGNFail(200, "TEVGNNameRoot::Match");
  // The sizes are compared as signed 32-bit values, as the list sizes are.
  oMatch = static_cast<int>(DistinctCount(a, b.view)) < static_cast<int>(a.size() + b.view.size());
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
  return TEVGNNameComposed::Unstream(ioStream, oName);
}
