// A persistent name of a topological cell: a small reference-counted value holding one string (a
// simple name) or a list of strings (a composed name). Names are compared as sets of strings.
//
// Threads: the library takes no lock and reference counts are plain integers, so a name, and what holds
// it (attributes, cells, bodies, managers), is used by one thread at a time. Threads may work at once
// only on objects that share nothing: two threads naming bodies that share a parent's cells race on the
// shared names' counts. Lifetime: no object of the module (name, identifier, manager, attribute) may
// outlive the module's unloading. Strings: no string of a name holds a NUL; at most kTEVGNMaxNameStrings
// strings gathered for one derived name (below).
#pragma once

#include <ostream>

#include "TEVGNModelExport.h"
#include "TEVListValTEVUnicodeString.h"
#include "TEVSysTypes.h"

class TEVMathStream;
class TEVListPtrTEVGNName;

// The most strings that the input names of one derived name (an operation's new name, a composition)
// may hold together, duplicates included: 1,048,576, far beyond the few strings to few thousands of a
// modeling history's names. A name the library derives never has more strings than its inputs hold, so
// none has more than this; beyond it the name is refused (trace 400 of
// "TEVGNNameFactory::CreateGNName" or "TEVGNNameFactory::CreateComposedName") before anything is
// allocated for it. Without the limit, items that each take the name before them twice double it.
inline constexpr int kTEVGNMaxNameStrings = 1 << 20;

class TEVGN_API TEVGNName {
 public:
  virtual ULONG AddRef() = 0;
  // Destroys the name when the count reaches 0; returns the new count.
  virtual ULONG Release() = 0;
  // Writes the name's record to a model stream.
  [[nodiscard]] virtual HRESULT Stream(TEVMathStream& ioStream) = 0;
  virtual bool IsSimple() const = 0;
  // True when both names hold the same strings, in any order, whatever their kinds.
  [[nodiscard]] virtual HRESULT IsEqual(const TEVGNName* iOther, bool& oEqual) const = 0;
  // True when the names share at least one string.
  [[nodiscard]] virtual HRESULT Match(const TEVGNName* iOther, bool& oMatch) const = 0;
  // Appends the name's strings to the list (never clears it).
  [[nodiscard]] virtual HRESULT GetContent(TEVListValTEVUnicodeString& ioContent) const = 0;
  // A composed name fills the list with one new simple name per string; each entry's reference
  // belongs to the caller. A simple name fails without a trace.
  [[nodiscard]] virtual HRESULT GetContentNames(TEVListPtrTEVGNName& oNames) const = 0;
  // Equal names (without duplicate strings) have equal keys.
  [[nodiscard]] virtual HRESULT ComputeHashKey(unsigned int& oKey) const = 0;
  // Writes one line describing the name.
  [[nodiscard]] virtual HRESULT Dump(std::ostream& ioStream) const = 0;

  // Builds a simple name from one string, a composed name from two or more (the list loses its
  // duplicates). An empty list fails and leaves oName as it was.
  [[nodiscard]] static HRESULT BuildFromContent(TEVListValTEVUnicodeString& ioContent, TEVGNName*& oName);

 protected:
  TEVGNName() = default;
  TEVGNName(const TEVGNName&) = default;
  TEVGNName& operator=(const TEVGNName&) = default;
  virtual ~TEVGNName() = default;
};
