// Queries of the modeler about bodies for reporting tools.
#pragma once

#include "TEVBody.h"
#include "TEVListPtrTEVCell.h"

class TEVSYS_API TEVPGMCXTools {
 public:
  // Replaces the list's content with the cells of the body that must carry a name, in the body's
  // order (TEVBody::SetExpectedCells); entries that are not cells are reported as they were set. The two
  // integers select options of the modeler's report; only 0, 0 (the expected cells) is offered, any other
  // value gives E_FAIL and an empty list. A null body handle also gives E_FAIL and an empty list.
  [[nodiscard]] static HRESULT GetExpectedCellsForReporting(const TEVBody_var& iBody,
                                                            TEVListPtrTEVCell& oCells, int iFilter,
                                                            int iOptions);
};
