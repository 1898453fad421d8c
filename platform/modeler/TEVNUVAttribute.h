// The base of the attributes that cells carry. An attribute is counted: the count starts at 1 for its
// creator, AddRef adds one, Release removes one and destroys the attribute (through its virtual
// destructor and the operator delete of TEVNUVVirtual) when it reaches 0. A cell that carries an
// attribute holds one reference on it.
//
// The virtual operations are declared in the order that attributes of the library rely on. Every one
// but GetAttributeId and GetAttributeDefinition has a plain default, given with each.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "TEVListPtrNUVVoidP.h"
#include "TEVNUVVirtual.h"

class TEVBaseUnknown;
class TEVNUVAttrId;
class TEVNUVAttributeDef;

class TEVSYS_API TEVNUVAttribute : public TEVNUVVirtual {
 public:
  ~TEVNUVAttribute() override = default;

  // Whether the attribute survives a modeling operation on its cell: 0.
  virtual int IsPersistent() const;
  // The identifier under which cells keep the attribute. An override may return a non-const pointer.
  virtual const TEVNUVAttrId* GetAttributeId() const = 0;

 protected:
  // Three-way comparison with another attribute: 0 when it is this very object, 1 otherwise.
  virtual int Compare(const TEVNUVAttribute* iOther) const;

 public:
  // Whether the attribute is copied when its cell is copied: 0.
  virtual int IsClonableAttribute() const;
  // Appends to the list the attributes to copy with this one: none.
  virtual void ReportClonableAttributes(TEVListPtrNUVVoidP& ioAttributes) const;
  // Writes one line describing the attribute: its identifier's name and its count.
  virtual void Dump(std::ostream& ioOut) const;
  // Whether the attribute changed since it was saved or loaded: 0 (streamable attributes track it).
  virtual int IsDirty() const;
  // The definition its identifier was registered with. An override may return a non-const pointer.
  virtual const TEVNUVAttributeDef* GetAttributeDefinition() const = 0;
  // The new count.
  virtual ULONG AddRef();
  // The new count; 0 when the attribute was destroyed.
  virtual ULONG Release();
  // Told by a cell each time the cell attaches the attribute: nothing is kept by default.
  virtual void PutObject(TEVBaseUnknown* iObject);
  // Told when the topology of its cell changed: nothing to invalidate by default.
  virtual void InvalidateExtendedCachesOnTopology();

  // The current count (for tests and diagnostics).
  ULONG GetRefCount() const { return _refCount; }

 protected:
  TEVNUVAttribute() = default;
  TEVNUVAttribute(const TEVNUVAttribute&) = delete;
  TEVNUVAttribute& operator=(const TEVNUVAttribute&) = delete;

 private:
  ULONG _refCount = 1;
};
