// A copy of a cell list, handed out by the name manager's CopyCellList into an untyped list. Whoever
// owns that list owns the copy and deletes it as a TEVListPtrTEVCell.
#pragma once

#include "TEVListPtrTEVCell.h"

class TEVGNCellListCopy final : public TEVListPtrTEVCell {
 public:
  // The same entries, in the same order, as the list at the time of the call.
  explicit TEVGNCellListCopy(const TEVListPtrTEVCell& iCells) : TEVListPtrTEVCell(iCells) {}
  ~TEVGNCellListCopy() override;
};
