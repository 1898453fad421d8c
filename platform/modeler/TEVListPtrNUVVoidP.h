// Untyped pointers handed between the modeler and its callers (for instance copies of cell lists).
#pragma once

#include "TEVListPtr.h"

class TEVSYS_API TEVListPtrNUVVoidP : public TEVListPtr<void> {
 public:
  using TEVListPtr<void>::TEVListPtr;
  TEVListPtrNUVVoidP() = default;
  TEVListPtrNUVVoidP(const TEVListPtrNUVVoidP& iOther) = default;
  TEVListPtrNUVVoidP& operator=(const TEVListPtrNUVVoidP& iOther) = default;
  ~TEVListPtrNUVVoidP() override = default;
};
