// Reading the texts of name records. The model stream hands out each text in a buffer that it
// allocated with ::operator new; the reader copies it and frees it with the global single-object delete
// on every path, a failed copy included.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "TEVMathStream.h"
#include "TEVUnicodeString.h"

// Takes over a text of iLength bytes that the stream handed out: copies it into a string, NUL bytes
// inside included (a null text gives the empty string: nothing is read through a null pointer), frees
// it unless it is null and sets the pointer back to null.
inline TEVUnicodeString TEVGNTakeStreamText(char*& ioText, std::size_t iLength) {
  struct Free {
    char*& text;
    ~Free() {
      if (text) ::operator delete(text);
      text = nullptr;
    }
  } const release{ioText};
  return ioText ? TEVUnicodeString(std::string_view(ioText, iLength)) : TEVUnicodeString();
}

// The same for a text whose length is not known: up to its first NUL.
inline TEVUnicodeString TEVGNTakeStreamText(char*& ioText) {
  return TEVGNTakeStreamText(ioText, ioText ? std::strlen(ioText) : 0);
}

// Reads one text of a record whole; the pointer is null before the call, as the stream expects. The
// stream hands out NUL-terminated text, so its length is taken from what the stream consumed (the
// length's four bytes and the text's): a NUL inside stays in the string for the caller to refuse,
// never cuts it short.
inline TEVUnicodeString TEVGNReadStreamText(TEVMathStream& ioStream) {
  char* text = nullptr;
  const std::size_t start = ioStream.ReadOffset();
  ioStream.ReadString(text, "");
  return TEVGNTakeStreamText(text, ioStream.ReadOffset() - start - 4);
}

// Whether a name text holds a NUL byte: a name's strings are written as NUL-terminated text, so such a
// string would come back cut short. Names refuse them.
inline bool TEVGNHoldsNul(const TEVUnicodeString& iText) {
  return iText.View().find('\0') != std::string_view::npos;
}
