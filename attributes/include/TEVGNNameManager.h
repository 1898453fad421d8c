// The name manager: puts names on the cells of a body, reads them back, passes a cell's name on to
// another cell and reads the names of every cell of a body that must be named. Equal names put through
// one manager share one attribute, and so one name object, on every cell that carries them.
//
// Threads and lifetime (see TEVGNName.h): a manager, and the cells and names it touches, are used by one
// thread at a time; managers that share no cell or name may run at once. None outlives the module.
//
// A manager is counted: it is handed out holding one reference, and its holder ends its use with
// Release (there is no public destructor to call). Names read from cells are lent: they stay valid
// while the cell carries its name, and a caller that keeps one adds its own reference.
#pragma once

#include "TEVGNModelExport.h"
#include "TEVListValTEVUnicodeString.h"
#include "TEVSysTypes.h"

class TEVBody_var;
class TEVCell_var;
class TEVGNName;
class TEVListPtrNUVVoidP;
class TEVListPtrTEVCell;
class TEVListPtrTEVGNName;

class TEVGN_API TEVGNNameManager {
 public:
  virtual ULONG AddRef() = 0;
  // Destroys the manager when the count reaches 0; returns the new count. The names and attributes
  // already put on cells stay there.
  virtual ULONG Release() = 0;
  // Puts the name (required) on the cell: the cell receives the attribute that this manager gave to an
  // equal name before, or a new one that holds this name.
  [[nodiscard]] virtual HRESULT AddNameToCell(const TEVCell_var& iCell, TEVGNName* iName) = 0;
  // Lends the cell's name (no reference added); oName is null on failure.
  [[nodiscard]] virtual HRESULT GetNameOfCell(const TEVCell_var& iCell, TEVGNName*& oName) = 0;
  // Puts the source cell's name attribute on the target as well: both then carry one name object.
  [[nodiscard]] virtual HRESULT TransferName(const TEVCell_var& iSourceCell,
                                             const TEVCell_var& iTargetCell) = 0;
  // Fills ioCells with the cells of the body that must carry a name and, when ioNames is given,
  // appends their names to it in the same order, lent as by GetNameOfCell. On a failure the names of
  // the cells before the failing one stay appended.
  [[nodiscard]] virtual HRESULT BatchGet(const TEVBody_var& iBody, TEVListPtrTEVCell& ioCells,
                                         TEVListPtrTEVGNName* ioNames) = 0;
  // Appends to ioList a new copy of the cell list (a TEVListPtrTEVCell*), which belongs to the owner of
  // ioList and is deleted through the list's virtual destructor.
  [[nodiscard]] virtual HRESULT CopyCellList(const TEVListPtrTEVCell& iCells, TEVListPtrNUVVoidP& ioList) = 0;
  // As TEVGNName::BuildFromContent.
  [[nodiscard]] virtual HRESULT BuildFromContent(TEVListValTEVUnicodeString& ioContent,
                                                 TEVGNName*& oName) = 0;

  // The interface holds no data: these make the object a TEVGNNameManager and copy nothing.
  TEVGNNameManager();
  TEVGNNameManager(const TEVGNNameManager& iOther);
  TEVGNNameManager(TEVGNNameManager&& iOther) noexcept;
  TEVGNNameManager& operator=(const TEVGNNameManager& iOther);
  TEVGNNameManager& operator=(TEVGNNameManager&& iOther) noexcept;

 protected:
  // Not virtual: a holder ends its use with Release, never by deleting through the interface.
  ~TEVGNNameManager() = default;
};
