/*
 * Passes on a body's expected cells, first refusing a null body or non-zero options with an
 * emptied list.
 */
#include "TEVPGMCXTools.h"

HRESULT TEVPGMCXTools::GetExpectedCellsForReporting(const TEVBody_var& iBody, TEVListPtrTEVCell& oCells,
                                                    int iFilter, int iOptions) {
  if (!iBody || iFilter != 0 || iOptions != 0) {
    oCells.RemoveAll(TEVCollec::KeepAllocatedMemory);
    return E_FAIL;
  }
  iBody->GetExpectedCells(oCells);
  return S_OK;
}
