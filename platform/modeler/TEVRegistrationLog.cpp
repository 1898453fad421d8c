#include "TEVRegistrationLog.h"

#include <mutex>

namespace {

struct Log {
  std::mutex lock;
  std::vector<TEVRegistrationCall> calls;
};

// Allocated once and never freed: registrations arrive during other libraries' static initialisation
// and destruction (an identifier destroyed at unload).
Log& TheLog() {
  static auto* log = new Log();
  return *log;
}

}  // namespace

std::vector<TEVRegistrationCall> TEVRegistrationLog() {
  Log& log = TheLog();
  const std::lock_guard<std::mutex> guard(log.lock);
  return log.calls;
}

void TEVRegistrationLogClear() {
  Log& log = TheLog();
  const std::lock_guard<std::mutex> guard(log.lock);
  log.calls.clear();
}

void TEVRegistrationLogAdd(TEVRegistrationCall iCall) {
  Log& log = TheLog();
  const std::lock_guard<std::mutex> guard(log.lock);
  log.calls.push_back(std::move(iCall));
}

const char* TEVRegistrationKindName(TEVRegistrationKind iKind) {
  switch (iKind) {
    case TEVRegistrationKind::kRetrieveMetaObject:
      return "fct_RetrieveMetaObject";
    case TEVRegistrationKind::kFillDictionary:
      return "TEVFillDictionary";
    case TEVRegistrationKind::kAttrIdConstruct:
      return "TEVNUVAttrId::TEVNUVAttrId";
    case TEVRegistrationKind::kAttrIdSecureInit:
      return "TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit";
    case TEVRegistrationKind::kSecureInit:
      return "TEVNUVAttrId::SecureInit";
    case TEVRegistrationKind::kAttrIdDestroy:
      return "TEVNUVAttrId::~TEVNUVAttrId";
  }
  return "?";
}
