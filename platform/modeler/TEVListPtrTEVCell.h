// Cells of a body, as the modeler reports them (for instance the cells that must carry a name). The
// destructor is virtual: the library derives copies from it and deletes them through this class.
#pragma once

#include "TEVListPtr.h"

class TEVCell;

class TEVSYS_API TEVListPtrTEVCell : public TEVListPtr<TEVCell> {
 public:
  using TEVListPtr<TEVCell>::TEVListPtr;
  TEVListPtrTEVCell() = default;
  TEVListPtrTEVCell(const TEVListPtrTEVCell& iOther) = default;
  TEVListPtrTEVCell& operator=(const TEVListPtrTEVCell& iOther) = default;
  ~TEVListPtrTEVCell() override = default;
};
