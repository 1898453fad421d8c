// The system layer's narrow string, filled by the modeler (journal texts) and read as narrow text.
#pragma once

#include <string>

#include "TEVSysTypes.h"

class TEVSYS_API TEVString {
 public:
  TEVString() = default;
  TEVString(const char* iText) : _text(iText ? iText : "") {}  // NOLINT: implicit on purpose
  TEVString& operator=(const char* iText) {
    _text = iText ? iText : "";
    return *this;
  }
  const char* CastToCharPtr() const { return _text.c_str(); }
  int GetLengthInByte() const { return static_cast<int>(_text.size()); }
  bool operator==(const TEVString& iOther) const { return _text == iOther._text; }

 private:
  std::string _text;
};
