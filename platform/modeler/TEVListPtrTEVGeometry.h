// Geometric objects, cells or not, as journal items give their input and output objects.
#pragma once

#include "TEVGeometry.h"
#include "TEVListPtr.h"

class TEVSYS_API TEVListPtrTEVGeometry : public TEVListPtr<TEVGeometry> {
 public:
  using TEVListPtr<TEVGeometry>::TEVListPtr;
  TEVListPtrTEVGeometry() = default;
  TEVListPtrTEVGeometry(const TEVListPtrTEVGeometry& iOther) = default;
  TEVListPtrTEVGeometry& operator=(const TEVListPtrTEVGeometry& iOther) = default;
  ~TEVListPtrTEVGeometry() override = default;
};
