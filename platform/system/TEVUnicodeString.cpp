#include "TEVUnicodeString.h"

#include "TEVSysHashing.h"

TEVUnicodeString& TEVUnicodeString::operator=(const char* iNarrow) {
  if (iNarrow) {
    _text.assign(iNarrow);
  } else {
    _text.clear();
  }
  return *this;
}

TEVUnicodeString& TEVUnicodeString::operator+=(const TEVUnicodeString& iOther) {
  _text += iOther._text;
  return *this;
}

int TEVUnicodeString::GetLengthInChar() const {
  int count = 0;
  for (const char c : _text) {
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
  }
  return count;
}

unsigned int TEVUnicodeString::ComputeHashKey() const {
  return tev_detail::Fnv1a32(_text);
}
