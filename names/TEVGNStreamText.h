// Reads one text from a model stream into a string; the stream's buffer is freed on every path.
#pragma once

#include <memory>

#include "TEVMathStream.h"
#include "TEVUnicodeString.h"

inline TEVUnicodeString TEVGNReadStreamText(TEVMathStream& ioStream) {
  struct OperatorDelete {
    void operator()(char* p) const { ::operator delete(p); }
  };
  char* raw = nullptr;
  ioStream.ReadString(raw, "");
  const std::unique_ptr<char, OperatorDelete> text(raw);
  return TEVUnicodeString(text.get());
}
