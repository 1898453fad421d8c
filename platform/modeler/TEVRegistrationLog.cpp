/*
 * Records registration calls in one list shared by the whole process, with a mutex around each
 * access. Readers receive copies, so later additions or clears do not affect what they hold. Marks
 * count from the process start and not from the front of the list; the cleared count converts
 * between the two.
 */
#include "TEVRegistrationLog.h"

#include <mutex>

namespace {

struct Log {
  std::mutex lock;
  std::vector<TEVRegistrationCall> calls;
  std::size_t cleared = 0;  // calls entered before calls[0]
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
  // Must precede the clear, which loses the size: with 3 cleared earlier and 4 held, the count
  // becomes 7, and a mark taken next is still 7.
  log.cleared += log.calls.size();
  log.calls.clear();
}

std::size_t TEVRegistrationLogMark() {
  Log& log = TheLog();
  const std::lock_guard<std::mutex> guard(log.lock);
  return log.cleared + log.calls.size();
}

std::vector<TEVRegistrationCall> TEVRegistrationLogSince(std::size_t iMark) {
  Log& log = TheLog();
  const std::lock_guard<std::mutex> guard(log.lock);
  // With 7 cleared and 5 held, mark 9 gives index 2 and returns the last three calls. Mark 4
  // predates the clear and gives 0, where the unsigned subtraction would wrap.
  const std::size_t first = iMark > log.cleared ? iMark - log.cleared : 0;
  if (first >= log.calls.size()) return {};
  return {log.calls.begin() + static_cast<std::ptrdiff_t>(first), log.calls.end()};
}

void TEVRegistrationLogAdd(TEVRegistrationCall iCall) {
  Log& log = TheLog();
  const std::lock_guard<std::mutex> guard(log.lock);
  log.calls.push_back(std::move(iCall));
}

std::string TEVRegistrationLogText(const char* iText) {
  return iText ? std::string(iText) : std::string("(null)");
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
  // Reached only by a value outside the enumerators.
  return "?";
}
