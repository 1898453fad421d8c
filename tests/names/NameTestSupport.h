// What only the name suites need beyond the shared name helpers (NameHelpers.h): a name of another
// implementation.
#pragma once

#include <ostream>
#include <utility>

#include "NameHelpers.h"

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
