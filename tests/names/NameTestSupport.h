// Small helpers of the name suites: building contents and names, reading counts and contents.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TEVGNName.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVListValTEVUnicodeString.h"

using NamePtr = TEVGNRefPtr<TEVGNName>;

// GoogleTest prints a name-list entry as the name pointer it holds, not as the proxy's bytes.
inline void PrintTo(const TEVListPtrTEVGNName::Slot& iSlot, std::ostream* oStream) {
  *oStream << static_cast<const void*>(static_cast<TEVGNName*>(iSlot));
}

inline TEVListValTEVUnicodeString Content(std::initializer_list<const char*> iStrings) {
  TEVListValTEVUnicodeString list;
  for (const char* s : iStrings) list.Append(TEVUnicodeString(s));
  return list;
}

inline TEVListValTEVUnicodeString Content(const std::vector<std::string>& iStrings) {
  TEVListValTEVUnicodeString list;
  for (const std::string& s : iStrings) list.Append(TEVUnicodeString(s.c_str()));
  return list;
}

inline std::vector<std::string> Texts(const TEVListValTEVUnicodeString& iList) {
  std::vector<std::string> out;
  for (int i = 1; i <= iList.Size(); ++i) out.emplace_back(iList[i].CastToCharPtr());
  return out;
}

inline std::vector<std::string> Texts(const TEVGNName& iName) {
  TEVListValTEVUnicodeString content;
  iName.GetContent(content);
  return Texts(content);
}

// The current reference count, read without changing it.
inline ULONG RefCount(TEVGNName* iName) {
  const ULONG count = iName->AddRef() - 1;
  iName->Release();
  return count;
}

// A name of another implementation: the library sees it only through the exported interface, so
// equality and matching take their general path (temporary lists) for it.
class ForeignName : public TEVGNName {
 public:
  ForeignName(TEVListValTEVUnicodeString iContent, bool iReadable)
      : _content(std::move(iContent)), _readable(iReadable) {}
  ~ForeignName() override = default;
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Stream(TEVMathStream&) override { return E_FAIL; }
  bool IsSimple() const override { return _content.Size() == 1; }
  HRESULT IsEqual(const TEVGNName*, bool&) const override { return E_FAIL; }
  HRESULT Match(const TEVGNName*, bool&) const override { return E_FAIL; }
  HRESULT GetContent(TEVListValTEVUnicodeString& ioContent) const override {
    if (!_readable) return E_FAIL;
    ioContent.Append(_content);
    return S_OK;
  }
  HRESULT GetContentNames(TEVListPtrTEVGNName&) const override { return E_FAIL; }
  HRESULT ComputeHashKey(unsigned int&) const override { return E_FAIL; }
  HRESULT Dump(std::ostream&) const override { return S_OK; }

 private:
  TEVListValTEVUnicodeString _content;
  bool _readable;
};

// A name from strings through the exported builder (fails the test when it cannot be built).
NamePtr MakeName(std::initializer_list<const char*> iStrings);
