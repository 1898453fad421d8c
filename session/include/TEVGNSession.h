// The library's entry points for a modeler: name the cells of an operation's result body from the
// operation's journal, check that a body's cells carry their names, and hand out a name manager. The
// class holds no state: build a TEVGNSession wherever one is needed.
//
// Threads and lifetime (see TEVGNName.h): calls on bodies, journals and identifiers that share nothing
// may run in several threads at once; bodies whose journals take cells of one parent share its names
// and are named by one thread at a time. Nothing the session made outlives the module. CreateNaming
// refuses an item whose outputs hold a cell of another body (trace 1100 of
// "TEVGNJournalTranslator::ConvertItemToNaming") or whose name would gather more than
// kTEVGNMaxNameStrings strings (trace 400 of "TEVGNNameFactory::CreateGNName" or ::CreateComposedName).
#pragma once

#include "TEVGNModelExport.h"
#include "TEVSysTypes.h"

class TEVBody_var;
class TEVGNNameManager;
class TEVGNOperationId;
class TEVNUVJournalList;

class TEVGN_API TEVGNSession {
 public:
  TEVGNSession() = default;
  TEVGNSession(const TEVGNSession&) = default;
  TEVGNSession(TEVGNSession&&) = default;
  // Both do nothing but return the object.
  TEVGNSession& operator=(const TEVGNSession& iOther);
  TEVGNSession& operator=(TEVGNSession&& iOther);

  // Gives a name to every cell of the body that the journal's items treat or that must carry one; the
  // same body, journal and operation identifier give the same names on every recompute. The journal is
  // brought to its final form. Neither the journal nor the identifier gains or loses a reference.
  [[nodiscard]] HRESULT CreateNaming(const TEVBody_var& iBody, TEVNUVJournalList& ioJournal,
                                     TEVGNOperationId& ioOperationId);
  // S_OK when every cell of the body that must carry a name carries one.
  [[nodiscard]] HRESULT CheckNaming(const TEVBody_var& iBody);
  // A new name manager whose one reference belongs to the caller (end it with Release).
  [[nodiscard]] HRESULT CreateNameManager(TEVGNNameManager*& oManager);
};
