// Building names: composed names from strings, compositions of names and the names that operations
// derive from their identifier, an item text and input names.
#pragma once

#include "TEVGNName.h"
#include "TEVListPtrTEVGNName.h"

class TEVGNNameFactory {
 public:
  // A composed name from two or more strings; the caller's list loses its duplicates.
  static HRESULT CreateComposedName2(TEVListValTEVUnicodeString& ioStrings, TEVGNName*& oName);

  // The composition of two or more names: one composed name holding every string of every name once.
  static HRESULT ComposeGNNames(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName);
  static HRESULT CreateComposedName(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName);
};
