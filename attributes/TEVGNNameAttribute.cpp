#include "TEVGNNameAttribute.h"

#include <utility>

#include "TEVGNRefPtr.h"
#include "TEVMathStream.h"
#include "TEVNUVAttrId.h"
#include "names/TEVGNFail.h"
#include "names/TEVGNNameRoot.h"

namespace {

// The module's registration state. Plain values, constant-initialised: the subsystem has no static
// initialiser, start-up fills them.
constinit TEVNUVAttributeDef* gAttributeDefinition = nullptr;
constinit short gRegistrationMarker = 0;

}  // namespace

void TEVGNNameAttribute::BuildAttributeId() {
  // A function-local static: built by this first call, destroyed when the module that holds it is
  // unloaded (or the process ends), which removes the identifier's registration.
  static TEVNUVAttrId identifier;
  sAttributeId = &identifier;
}

void TEVGNNameAttribute::RegisterAttributeId() {
  if (gRegistrationMarker != 0) return;
  gRegistrationMarker = TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit();
  (void)sAttributeId->SecureInit("TEVGNNameAttribute", "TEVGNNameAttribute", &TEVNUVStreamAttribute::_UAID, 1,
                                 &TEVGNNameAttribute::CreateEmpty, 0, gAttributeDefinition);
}

TEVGNNameAttribute::TEVGNNameAttribute() : _mark(1), _name(nullptr) {}

TEVGNNameAttribute::~TEVGNNameAttribute() {
  if (_name) std::exchange(_name, nullptr)->Release();
}

TEVNUVAttribute* TEVGNNameAttribute::CreateEmpty() {
  return new TEVGNNameAttribute();  // null, without a constructor call, when the allocator gives none
}

TEVNUVAttrId* TEVGNNameAttribute::GetAttributeId() const {
  return sAttributeId;
}

TEVNUVAttributeDef* TEVGNNameAttribute::GetAttributeDefinition() const {
  return gAttributeDefinition;
}

void TEVGNNameAttribute::Stream(TEVMathStream& ioStream) {
  if (!_name) return TEVGNTrace(100, "TEVGNNameAttribute::Stream");
  if (FAILED(_name->Stream(ioStream))) TEVGNTrace(200, "TEVGNNameAttribute::Stream");
}

void TEVGNNameAttribute::UnStream(TEVMathStream& ioStream) {
  // An attribute made by CreateEmpty holds nothing here; any other would lose its name's reference.
  if (_name) std::exchange(_name, nullptr)->Release();
  TEVGNRefPtr<TEVGNName> read;  // released if the record is refused after all
  const HRESULT hr = TEVGNNameRoot::Unstream(ioStream, read.Out());
  if (FAILED(hr) || !read) return TEVGNTrace(100, "TEVGNNameAttribute::UnStream");
  _name = read.Detach();  // the new name's one reference now belongs to the attribute
}
