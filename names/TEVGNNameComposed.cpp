#include "TEVGNNameComposed.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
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
  ioStream.WriteULong(static_cast<std::uint32_t>(_strings.Size()), "");
  // A composed name without strings is refused, but only after its count: the record in the stream
  // stays complete (it reads back as the same name), so the next record's bytes are not taken as a count.
  if (_strings.Size() == 0) return TEVGNFail(200, "TEVGNNameComposed::Stream");
  for (int i = 1; i <= _strings.Size(); ++i) ioStream.WriteString(_strings[i].CastToCharPtr(), "");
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
  ioContent.Append(_strings);
  return S_OK;
}

HRESULT TEVGNNameComposed::GetContentNames(TEVListPtrTEVGNName& oNames) const {
  oNames.RemoveAll(TEVCollec::ReleaseAllocatedMemory);
  // Built aside first: a failure part-way releases what was built and leaves the list empty.
  std::vector<TEVGNRefPtr<TEVGNName>> built;
  built.reserve(static_cast<std::size_t>(_strings.Size()));
  for (int i = 1; i <= _strings.Size(); ++i) {
    TEVGNRefPtr<TEVGNName> name;
    if (FAILED(TEVGNNameSimple::CreateSimpleName(_strings[i], name.Out())))
      return TEVGNFail(100, "TEVGNNameComposed::GetContentNames");
    built.push_back(std::move(name));
  }
  // The list's room is taken before any reference is handed over: running out of memory there leaves
  // the list empty and every name with its holder here, never one in neither.
  oNames.Size(static_cast<int>(built.size()));
  for (int i = 1; i <= oNames.Size(); ++i) oNames[i] = built[static_cast<std::size_t>(i - 1)].Detach();
  return S_OK;
}

HRESULT TEVGNNameComposed::ComputeHashKey(unsigned int& oKey) const {
  oKey = 0;
  const int n = _strings.Size();
  if (n == 0) return TEVGNFail(100, "TEVGNNameComposed::ComputeHashKey");
  // Each key is divided before adding, so the key does not depend on the order of the strings and a
  // single string gives the key of the simple name of that string.
  unsigned int key = 0;
  for (const TEVUnicodeString& s : _strings.View()) key += s.ComputeHashKey() / static_cast<unsigned int>(n);
  oKey = key;
  return S_OK;
}

HRESULT TEVGNNameComposed::Dump(std::ostream& ioStream) const {
  ioStream << "Composed name : ";
  for (int i = 1; i <= _strings.Size(); ++i) {
    if (i > 1) ioStream << ",";
    ioStream << _strings[i].CastToCharPtr();
  }
  ioStream << std::endl;
  return S_OK;
}
