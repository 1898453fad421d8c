// Identifies one modeling operation for naming. Every name the operation creates derives from the
// identifier's text, so the same UUID always yields the same names. Create it with new and end it
// with Release.
#pragma once

#include "TEVGNModelExport.h"
#include "TEVSysTypes.h"
#include "TEVUnicodeString.h"
#include "TEVUuid.h"

class TEVGN_API TEVGNOperationId {
 public:
  // Copies the UUID (only read); the count starts at 1.
  explicit TEVGNOperationId(TEVUuid& iUuid);
  TEVGNOperationId(const TEVGNOperationId&) = delete;
  TEVGNOperationId& operator=(const TEVGNOperationId&) = delete;

  ULONG AddRef();
  // Destroys the identifier when the count reaches 0; returns the new count.
  ULONG Release();
  // Replaces the string with the identifier's text (26 characters). Never fails.
  [[nodiscard]] HRESULT GetContent(TEVUnicodeString& oText);

 private:
  friend class TEVGNNameFactory;  // reads the text in place for every name of the operation

  virtual ~TEVGNOperationId();

  TEVUuid _uuid;
  int _count;
  TEVUnicodeString _text;  // the identifier's text, computed once: every name of the operation reads it
};
