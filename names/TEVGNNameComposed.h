// A name holding a list of strings, in the list's order.
#pragma once

#include <string_view>
#include <utility>

#include "TEVGNNameRoot.h"

class TEVGNNameComposed final : public TEVGNNameRoot {
 public:
  // Copies the list as it is: any size, duplicates and empty strings included.
  explicit TEVGNNameComposed(const TEVListValTEVUnicodeString& iStrings) {
    if (iStrings.Size() == 1) {
      _single = iStrings[1];
      _isSingle = true;
    } else {
      _strings = iStrings;
    }
    KeepKey();
  }
  // Takes over the list of a caller that no longer needs it.
  explicit TEVGNNameComposed(TEVListValTEVUnicodeString&& iStrings) {
    if (iStrings.Size() == 1) {
      _single = std::move(iStrings[1]);
      _isSingle = true;
    } else {
      _strings = std::move(iStrings);
    }
    KeepKey();
  }
  // The composed name of one string, built in place from its bytes.
  explicit TEVGNNameComposed(std::string_view iOnly) : _single(iOnly), _isSingle(true) { KeepKey(); }

  HRESULT Stream(TEVMathStream& ioStream) override;
  bool IsSimple() const override { return false; }
  HRESULT GetContent(TEVListValTEVUnicodeString& ioContent) const override;
  HRESULT GetContentNames(TEVListPtrTEVGNName& oNames) const override;
  HRESULT ComputeHashKey(unsigned int& oKey) const override;
  HRESULT Dump(std::ostream& ioStream) const override;
  std::span<const TEVUnicodeString> ContentView() const override {
    return _isSingle ? std::span<const TEVUnicodeString>(&_single, 1) : _strings.View();
  }

  // Reads the rest of a composed record, after its kind flag. Fails (trace 100) only for a string with
  // a NUL inside, after reading the whole record.
  [[nodiscard]] static HRESULT Unstream(TEVMathStream& ioStream, TEVGNName*& oName);

 protected:
  ~TEVGNNameComposed() override = default;

 private:
  // An empty list has no key.
  void KeepKey();

  // A name of one string (what an item of several single-string inputs derives) keeps it in the name
  // itself, without a list: one block per name, as the interface hands it out.
  TEVListValTEVUnicodeString _strings;  // empty when _single holds the one string
  TEVUnicodeString _single;
  bool _isSingle = false;
};
