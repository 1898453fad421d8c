// A name holding one string.
#pragma once

#include <string_view>
#include <utility>

#include "TEVGNNameRoot.h"

class TEVGNNameSimple final : public TEVGNNameRoot {
 public:
  // Copies the text; checks nothing (CreateSimpleName does).
  explicit TEVGNNameSimple(const TEVUnicodeString& iText) : _text(iText) { KeepKey(); }
  explicit TEVGNNameSimple(TEVUnicodeString&& iText) : _text(std::move(iText)) { KeepKey(); }
  // Builds the text in place from its bytes.
  explicit TEVGNNameSimple(std::string_view iText) : _text(iText) { KeepKey(); }

  HRESULT Stream(TEVMathStream& ioStream) override;
  bool IsSimple() const override { return true; }
  HRESULT GetContent(TEVListValTEVUnicodeString& ioContent) const override;
  HRESULT GetContentNames(TEVListPtrTEVGNName& oNames) const override;
  HRESULT ComputeHashKey(unsigned int& oKey) const override;
  HRESULT Dump(std::ostream& ioStream) const override;
  std::span<const TEVUnicodeString> ContentView() const override { return {&_text, 1}; }

  // Refuses an empty text (trace 100) and one with a NUL inside (200), which a record cannot hold.
  [[nodiscard]] static HRESULT CreateSimpleName(const TEVUnicodeString& iText, TEVGNName*& oName);
  // The same, taking over a string that the caller no longer needs.
  [[nodiscard]] static HRESULT CreateSimpleName(TEVUnicodeString&& iText, TEVGNName*& oName);
  // Reads the rest of a simple record, after its kind flag.
  [[nodiscard]] static HRESULT Unstream(TEVMathStream& ioStream, TEVGNName*& oName);

 protected:
  ~TEVGNNameSimple() override = default;

 private:
  // A text without any character has no key.
  void KeepKey() {
    const bool hasKey = _text.GetLengthInChar() != 0;
    KeepHashKey(hasKey, hasKey ? _text.ComputeHashKey() : 0);
  }

  TEVUnicodeString _text;
};
