// One ordered log of the registration calls that the modeler receives, with their arguments, so that
// a test can check what a module did when it was loaded, and in which order. Arguments are kept by
// kind, each list in argument order: texts (a null text is kept as "(null)"), integers, object
// pointers (null included) and function pointers (null included, cast to void (*)()).
//
// A test reads what it caused from a mark: it takes TEVRegistrationLogMark() before, and
// TEVRegistrationLogSince(mark) after, so it neither clears the log for others nor sees their calls.
#pragma once

#include <cstddef>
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

// The number of calls entered since the process started; a clear does not lower it.
TEVSYS_API std::size_t TEVRegistrationLogMark();
// The calls entered since the mark was taken, oldest first (those cleared since are gone).
TEVSYS_API std::vector<TEVRegistrationCall> TEVRegistrationLogSince(std::size_t iMark);

// Enters one call (used by the modeler itself).
TEVSYS_API void TEVRegistrationLogAdd(TEVRegistrationCall iCall);
// A text argument as the log keeps it: the text, or "(null)" for a null text.
TEVSYS_API std::string TEVRegistrationLogText(const char* iText);

// A readable name of the kind, for test messages.
TEVSYS_API const char* TEVRegistrationKindName(TEVRegistrationKind iKind);
