// Reading the texts of name records. The model stream hands out each text in a buffer that it
// allocated with ::operator new; the reader copies it and frees it with the global single-object delete
// on every path, a failed copy included.
#pragma once

#include "TEVMathStream.h"
#include "TEVUnicodeString.h"

// Takes over a text that the stream handed out: copies it into a string (a null text gives the empty
// string: nothing is read through a null pointer), frees it unless it is null and sets the pointer
// back to null.
inline TEVUnicodeString TEVGNTakeStreamText(char*& ioText) {
  struct Free {
    char*& text;
    ~Free() {
      if (text) ::operator delete(text);
      text = nullptr;
    }
  } const release{ioText};
  return ioText ? TEVUnicodeString(ioText) : TEVUnicodeString();
}

// Reads one text of a record; the pointer is null before the call, as the stream expects.
inline TEVUnicodeString TEVGNReadStreamText(TEVMathStream& ioStream) {
  char* text = nullptr;
  ioStream.ReadString(text, "");
  return TEVGNTakeStreamText(text);
}
