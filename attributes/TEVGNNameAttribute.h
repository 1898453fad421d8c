// The attribute that carries a name on a cell and saves it with the model as one name record. It
// holds one counted reference to its name, or none. Its own count is the attribute base's: 1 for
// whoever created it (the name manager keeps that reference; the model loader releases its own once
// the cells hold theirs).
//
// The attribute identifier "TEVGNNameAttribute" belongs to the module: start-up builds it and registers
// it with CreateEmpty as the creator (BuildAttributeId, then RegisterAttributeId); unloading the module
// destroys it, which removes the registration.
#pragma once

#include <cstdint>

#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVNUVStreamAttribute.h"

class TEVGNNameAttribute final : public TEVNUVStreamAttribute {
 public:
  // Holds a reference of its own to the name (may be null). The storage comes from the attribute
  // allocator, so `new TEVGNNameAttribute(name)` is null when memory is short, and the name is then
  // untouched.
  explicit TEVGNNameAttribute(TEVGNName* iName) : _mark(1), _name(iName) {
    if (_name) _name->AddRef();
  }

  // The creator registered with the identifier: a new attribute without a name, for UnStream to fill;
  // null, without a trace, when the allocator gives no memory.
  static TEVNUVAttribute* CreateEmpty();

  // Lends the held name (null included): no reference is added; it is valid while the attribute lives.
  [[nodiscard]] HRESULT GetName(TEVGNName*& oName) const {
    oName = _name;
    return S_OK;
  }

  // The module's identifier and the definition that its registration filled (null before start-up).
  TEVNUVAttrId* GetAttributeId() const override;
  TEVNUVAttributeDef* GetAttributeDefinition() const override;

  // Writes the name's record. Without a name: trace 100 and nothing written; a name that fails to
  // write: trace 200 after the name's own trace.
  void Stream(TEVMathStream& ioStream) override;
  // Reads one name record into the attribute. A name already held is released first. When the record
  // gives no name: trace 100 after the record's own traces, and the attribute holds no name. A damaged
  // record raises the stream's error, with the attribute left without a name.
  void UnStream(TEVMathStream& ioStream) override;

  // The module's identifier, under which cells keep name attributes (null before start-up). The name
  // manager looks cells up with it.
  static TEVNUVAttrId* ModuleAttributeId() { return sAttributeId; }
  // The name attribute that the cell carries under the module's identifier, or null; no reference
  // added. Only name attributes are kept under that identifier.
  static TEVGNNameAttribute* OfCell(const TEVCell& iCell) {
    return static_cast<TEVGNNameAttribute*>(iCell.FindAttribute(sAttributeId));
  }

  // Start-up step 2: builds the module's identifier; its destruction runs when the module is unloaded.
  static void BuildAttributeId();
  // Start-up step 3: registers the identifier under "TEVGNNameAttribute", derived from the streamable
  // attribute, with CreateEmpty as its creator, once.
  static void RegisterAttributeId();

 protected:
  // Releases the held name. Attributes are destroyed by their last Release.
  ~TEVGNNameAttribute() override;

 private:
  TEVGNNameAttribute();

  // Filled by BuildAttributeId. Constant-initialised: the subsystem has no static initialiser.
  static constinit inline TEVNUVAttrId* sAttributeId = nullptr;

  // Set to 1 by both constructors; the modeler's attribute base gives it its meaning.
  [[maybe_unused]] std::int16_t _mark;
  TEVGNName* _name;
};
