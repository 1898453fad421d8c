#include "TEVGNNameComposed.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "TEVGNFail.h"
#include "TEVGNNameSimple.h"
#include "TEVGNRefPtr.h"
#include "TEVGNStreamText.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVMathStream.h"

HRESULT TEVGNNameComposed::Stream(TEVMathStream& ioStream) {
  TEVGNNameRoot::Stream(ioStream);
  const std::span<const TEVUnicodeString> strings = ContentView();
  ioStream.WriteULong(static_cast<std::uint32_t>(strings.size()), "");
  // A composed name without strings is refused, but only after its count: the record in the stream
  // stays complete (it reads back as the same name), so the next record's bytes are not taken as a count.
  if (strings.empty()) return TEVGNFail(200, "TEVGNNameComposed::Stream");
  for (const TEVUnicodeString& s : strings) ioStream.WriteString(s.CastToCharPtr(), "");
  return S_OK;
}

// The count is taken as written: each string read consumes bytes of the stream, so a hostile count
// ends with the stream's error at the end of the data, never with an allocation of that size. Each
// string takes at least its four length bytes, so room for the strings is reserved once, never for more
// than the stream still holds, and the list is handed to the name, not copied: a record of many empty
// strings costs the list alone. A string with a NUL inside is refused once the whole record is read.
HRESULT TEVGNNameComposed::Unstream(TEVMathStream& ioStream, TEVGNName*& oName) {
  oName = nullptr;
  std::uint32_t count = 0;
  ioStream.ReadULong(count, "");
  TEVListValTEVUnicodeString strings;
  strings.Reserve(static_cast<int>(
      std::min<std::uint64_t>({count, ioStream.Remaining() / 4, static_cast<std::uint64_t>(INT_MAX)})));
  bool nul = false;
  for (std::uint32_t i = 1; i <= count && i != 0; ++i) {
    TEVUnicodeString text = TEVGNReadStreamText(ioStream);
    nul = nul || TEVGNHoldsNul(text);
    strings.Append(std::move(text));
  }
  if (nul) return TEVGNFail(100, "TEVGNNameComposed::Unstream");
  oName = new TEVGNNameComposed(std::move(strings));
  return S_OK;
}

HRESULT TEVGNNameComposed::GetContent(TEVListValTEVUnicodeString& ioContent) const {
  if (const TEVUnicodeString* only = std::get_if<0>(&_content)) {
    ioContent.Append(*only);
  } else {
    ioContent.Append(*std::get_if<1>(&_content));
  }
  return S_OK;
}

HRESULT TEVGNNameComposed::GetContentNames(TEVListPtrTEVGNName& oNames) const {
  oNames.RemoveAll(TEVCollec::ReleaseAllocatedMemory);
  // Built aside first: a failure part-way releases what was built and leaves the list empty.
  std::vector<TEVGNRefPtr<TEVGNName>> built;
  const std::span<const TEVUnicodeString> strings = ContentView();
  built.reserve(strings.size());
  for (const TEVUnicodeString& s : strings) {
    TEVGNRefPtr<TEVGNName> name;
    if (FAILED(TEVGNNameSimple::CreateSimpleName(s, name.Out())))
      return TEVGNFail(100, "TEVGNNameComposed::GetContentNames");
    built.push_back(std::move(name));
  }
  // The list's room is taken before any reference is handed over: running out of memory there leaves
  // the list empty and every name with its holder here, never one in neither.
  oNames.Size(static_cast<int>(built.size()));
  for (int i = 1; i <= oNames.Size(); ++i) oNames[i] = built[static_cast<std::size_t>(i - 1)].Detach();
  return S_OK;
}

void TEVGNNameComposed::KeepKey() {
  const std::span<const TEVUnicodeString> strings = ContentView();
  const unsigned int n = static_cast<unsigned int>(strings.size());
  // Each key is divided before adding, so the key does not depend on the order of the strings and a
  // single string gives the key of the simple name of that string.
  unsigned int key = 0;
  for (const TEVUnicodeString& s : strings) key += s.ComputeHashKey() / n;
  KeepHashKey(n != 0, key);
}

HRESULT TEVGNNameComposed::ComputeHashKey(unsigned int& oKey) const {
  oKey = 0;
  if (!HasHashKey()) return TEVGNFail(100, "TEVGNNameComposed::ComputeHashKey");
  oKey = HashKey();
  return S_OK;
}

HRESULT TEVGNNameComposed::Dump(std::ostream& ioStream) const {
  ioStream << "Composed name : ";
  bool first = true;
  for (const TEVUnicodeString& s : ContentView()) {
    if (!first) ioStream << ",";
    ioStream << s.CastToCharPtr();
    first = false;
  }
  ioStream << std::endl;
  return S_OK;
}
