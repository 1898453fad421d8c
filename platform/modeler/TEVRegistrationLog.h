// One ordered log of the registration calls that the modeler receives, with their arguments, so that
// a test can check what a module did when it was loaded, and in which order. Arguments are kept by
// kind, each list in argument order: texts (a null text is kept as "(null)"), integers, object
// pointers (null included) and function pointers (null included, cast to void (*)()).
#pragma once

#include <string>
#include <vector>

#include "TEVSysTypes.h"

enum class TEVRegistrationKind {
  kRetrieveMetaObject,  // fct_RetrieveMetaObject: texts class, late type, component; numbers kind,
                        // flags; objects the interface meta-class, then the meta-class given back
  kFillDictionary,      // TEVFillDictionary built: objects extension meta, interface meta, the null
                        // argument; functions the creator; numbers the int
  kAttrIdConstruct,     // TEVNUVAttrId constructed: objects the identifier
  kAttrIdSecureInit,    // TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit: numbers the marker returned
  kSecureInit,          // TEVNUVAttrId::SecureInit: texts the two names; objects the identifier, the
                        // parent identifier; numbers the int, the short, the result; functions the
                        // creator
  kAttrIdDestroy,       // TEVNUVAttrId destroyed: objects the identifier
};

struct TEVSYS_API TEVRegistrationCall {
  TEVRegistrationKind kind;
  std::vector<std::string> texts;
  std::vector<long> numbers;
  std::vector<const void*> objects;
  std::vector<void (*)()> functions;
};

// The calls received so far, oldest first, and the log's reset.
TEVSYS_API std::vector<TEVRegistrationCall> TEVRegistrationLog();
TEVSYS_API void TEVRegistrationLogClear();

// Enters one call (used by the modeler itself).
TEVSYS_API void TEVRegistrationLogAdd(TEVRegistrationCall iCall);

// A readable name of the kind, for test messages.
TEVSYS_API const char* TEVRegistrationKindName(TEVRegistrationKind iKind);
