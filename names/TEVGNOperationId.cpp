#include "TEVGNOperationId.h"

TEVGNOperationId::TEVGNOperationId(TEVUuid& iUuid) : _uuid(iUuid), _count(1) {
  // The buffer's type fixes its size for the writer; the text is 26 characters and a NUL.
  char text[32] = {};
  _uuid.UUID_to_chaine(text, 0);
  _text = text;
}

TEVGNOperationId::~TEVGNOperationId() = default;

ULONG TEVGNOperationId::AddRef() {
  return static_cast<ULONG>(++_count);
}

ULONG TEVGNOperationId::Release() {
  const int count = --_count;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT TEVGNOperationId::GetContent(TEVUnicodeString& oText) {
  oText = _text;
  return S_OK;
}
