// Cells of a body, as the modeler reports them (for instance the cells that must carry a name); an
// entry may also be an object that is not a cell, which reads as a null cell (TEVListPtr.h). The
// destructor is virtual: the library derives copies from it and deletes them through this class.
#pragma once

#include "TEVCell.h"
#include "TEVListPtr.h"

class TEVSYS_API TEVListPtrTEVCell : public TEVListPtr<TEVCell> {
 public:
  using TEVListPtr<TEVCell>::TEVListPtr;
  TEVListPtrTEVCell() = default;
  TEVListPtrTEVCell(const TEVListPtrTEVCell& iOther) = default;
  TEVListPtrTEVCell& operator=(const TEVListPtrTEVCell& iOther) = default;
  ~TEVListPtrTEVCell() override = default;
};
