#include "TEVNUVStreamAttribute.h"

#include "TEVRegistrationLog.h"

constinit TEVNUVAttrId TEVNUVStreamAttribute::_UAID{TEVNUVAttrId::BaseIdentifier{}};

short TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit() {
  if (!_UAID.GetDefinition()) {
    TEVNUVAttributeDef* definition = nullptr;
    // Fails only when another identifier took the name first; the base then stays unregistered and
    // every identifier derived from it fails its own SecureInit, which is where the caller sees it.
    (void)_UAID.Register("TEVNUVStreamAttribute", "TEVNUVStreamAttribute", nullptr, 1, nullptr, 0,
                         definition);
  }
  const short marker = 1;
  TEVRegistrationLogAdd({TEVRegistrationKind::kAttrIdSecureInit, {}, {marker}, {}, {}});
  return marker;
}

int TEVNUVStreamAttribute::IsDirty() const {
  return _dirty ? 1 : 0;
}

int TEVNUVStreamAttribute::IsStreamable() const {
  return 1;
}
