// A body: the cells it owns and the ordered list of those that must carry a name. Cells are made by
// the body (CreateCell) and live at least as long as it: the body holds one reference on each. The
// expected-cell list is set by whoever builds the body (a modeling operation, a test, the loader) and
// reported by TEVPGMCXTools::GetExpectedCellsForReporting. Besides the body's own cells it may hold
// null entries and any other modeler object that is not a cell (a modeler may report such; add one to
// the list with AppendObject), but no cell of another body and not the body itself. The body holds a
// reference on each object of the list for as long as it lists it.
#pragma once

#include <vector>

#include "TEVCell.h"
#include "TEVListPtrTEVCell.h"

class TEVBody_var;

class TEVSYS_API TEVBody : public TEVBaseUnknown {
 public:
  // The implementation meta-class "TEVBody", based on TEVBaseUnknown.
  static const TEVMetaClass* MetaObject();
  const TEVMetaClass* GetClassMeta() const override;

  // A new body without cells, held by the handle; a null handle when memory is short.
  static TEVBody_var Create();

  // A new cell of the dimension (0 to 3), lent: the body keeps it. Null, and no change, for another
  // dimension or when memory is short.
  TEVCell* CreateCell(int iDimension);
  // The cells in the order they were made: positions 1 to GetCellCount(); any other position aborts.
  int GetCellCount() const { return static_cast<int>(_cells.size()); }
  TEVCell* GetCell(int iPosition) const;
  // Replaces the list's content with every cell of the body, in order.
  void GetCells(TEVListPtrTEVCell& oCells) const;

  // Sets the cells that must carry a name, in order. E_FAIL, and no change, when an entry is a cell of
  // another body (or of none) or the body itself.
  [[nodiscard]] HRESULT SetExpectedCells(const TEVListPtrTEVCell& iCells);
  // Replaces the list's content with the expected cells, in order.
  void GetExpectedCells(TEVListPtrTEVCell& oCells) const;
  int GetExpectedCellCount() const { return static_cast<int>(_expected.size()); }

 protected:
  TEVBody() = default;
  ~TEVBody() override;

 private:
  std::vector<TEVCell*> _cells;               // one counted reference each
  std::vector<TEVBaseUnknown_var> _expected;  // cells of _cells, other objects or null
};

TEV_DECLARE_VAR(TEVBody_var, TEVBody);
