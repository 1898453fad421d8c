// A name holding a list of strings, in the list's order.
#pragma once

#include <utility>

#include "TEVGNNameRoot.h"

class TEVGNNameComposed final : public TEVGNNameRoot {
 public:
  // Copies the list as it is: any size, duplicates and empty strings included.
  explicit TEVGNNameComposed(const TEVListValTEVUnicodeString& iStrings) : _strings(iStrings) {}
  // Takes over the list of a caller that no longer needs it.
  explicit TEVGNNameComposed(TEVListValTEVUnicodeString&& iStrings) : _strings(std::move(iStrings)) {}

  HRESULT Stream(TEVMathStream& ioStream) override;
  bool IsSimple() const override { return false; }
  HRESULT GetContent(TEVListValTEVUnicodeString& ioContent) const override;
  HRESULT GetContentNames(TEVListPtrTEVGNName& oNames) const override;
  HRESULT ComputeHashKey(unsigned int& oKey) const override;
  HRESULT Dump(std::ostream& ioStream) const override;
  std::span<const TEVUnicodeString> ContentView() const override { return _strings.View(); }

  // Reads the rest of a composed record, after its kind flag. Fails (trace 100) only for a string with
  // a NUL inside, after reading the whole record.
  [[nodiscard]] static HRESULT Unstream(TEVMathStream& ioStream, TEVGNName*& oName);

 protected:
  ~TEVGNNameComposed() override = default;

 private:
  TEVListValTEVUnicodeString _strings;
};
