// A name holding a list of strings, in the list's order.
#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include "TEVGNNameRoot.h"

class TEVGNNameComposed final : public TEVGNNameRoot {
 public:
  // Copies the list as it is: any size, duplicates and empty strings included.
  explicit TEVGNNameComposed(const TEVListValTEVUnicodeString& iStrings)
      : _content(iStrings.Size() == 1 ? Content(std::in_place_index<0>, iStrings[1])
                                      : Content(std::in_place_index<1>, iStrings)) {
    KeepKey();
  }
  // Takes over the list of a caller that no longer needs it.
  explicit TEVGNNameComposed(TEVListValTEVUnicodeString&& iStrings)
      : _content(iStrings.Size() == 1 ? Content(std::in_place_index<0>, std::move(iStrings[1]))
                                      : Content(std::in_place_index<1>, std::move(iStrings))) {
    KeepKey();
  }
  // The composed name of one string, built in place from its bytes.
  // Its key is that string's (the key of a list divides each string's key by the count, here 1).
  explicit TEVGNNameComposed(std::string_view iOnly) : _content(std::in_place_index<0>, iOnly) {
    KeepHashKey(true, std::get_if<0>(&_content)->ComputeHashKey());
  }

  HRESULT Stream(TEVMathStream& ioStream) override;
  bool IsSimple() const override { return false; }
  HRESULT GetContent(TEVListValTEVUnicodeString& ioContent) const override;
  HRESULT GetContentNames(TEVListPtrTEVGNName& oNames) const override;
  HRESULT ComputeHashKey(unsigned int& oKey) const override;
  HRESULT Dump(std::ostream& ioStream) const override;
  std::span<const TEVUnicodeString> ContentView() const override {
    if (const TEVUnicodeString* only = std::get_if<0>(&_content)) return {only, 1};
    return std::get_if<1>(&_content)->View();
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
  // itself, without a list: one block per name, as the interface hands it out, and only the room of
  // the one kind of content it holds.
  using Content = std::variant<TEVUnicodeString, TEVListValTEVUnicodeString>;
  Content _content;
};
