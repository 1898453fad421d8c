/*
 * Turns a qualified reference (a cell's kind, name and strength, and its neighbours' names grouped
 * by role) into a self-checking byte record and back. Write first applies the rules that Read
 * enforces on kinds, roles and strings, then lays the fields down through Writer and closes them
 * with a checksum. Read checks size, magic, version and checksum in that order, then walks the
 * fields with Reader, whose cursor supplies the byte named in a refusal. It fills a local
 * reference and hands it over when the whole record is accepted; a refusal leaves the output
 * blank.
 */
#include "TEVGNQualifiedReference.h"

#include <cstring>
#include <string_view>

#include "names/TEVGNFail.h"

namespace {

// The record: the magic, then little-endian fields; a checksum (32-bit FNV-1a of every byte before it)
// closes it, so that a flipped byte inside a string is refused rather than read as another name.
constexpr char kMagic[8] = {'T', 'E', 'V', 'G', 'N', 'Q', 'R', '\0'};
// Comes to 12 bytes, which puts the kind at byte 10 and the strength at byte 11; the smallest
// record is then 12 + 4 + 4 + 4 = 24 bytes.
constexpr std::size_t kHeaderSize = sizeof kMagic + 2 + 1 + 1;  // magic, version, kind, strength
constexpr std::size_t kChecksumSize = 4;
// The smallest record: a header, two counts (name strings, groups) and the checksum.
constexpr std::size_t kMinimumSize = kHeaderSize + 4 + 4 + kChecksumSize;

// The product wraps modulo 2^32, as FNV-1a intends. Write and Read must hash the same span: all
// bytes but the last four.
std::uint32_t Checksum(std::span<const std::uint8_t> iBytes) {
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t byte : iBytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

// Takes the raw byte so that Read can test it before casting it to Role. The two bounds are the
// first and last roles, so a role added outside them must move a bound.
bool ValidRole(std::uint8_t iRole) {
  return iRole >= static_cast<std::uint8_t>(TEVGNQualifiedReference::Role::kOuterLoop) &&
         iRole <= static_cast<std::uint8_t>(TEVGNQualifiedReference::Role::kShell);
}

// Shared by Write and Read, so a string refused on reading is refused on writing too.
bool ValidString(const std::string& iText) {
  return !iText.empty() && iText.find('\0') == std::string::npos;
}

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& ioBytes) : _bytes(ioBytes) {}
  void U8(std::uint8_t iValue) { _bytes.push_back(iValue); }
  // Low byte first: 0x0102 goes out as 02 01.
  void U16(std::uint16_t iValue) {
    U8(static_cast<std::uint8_t>(iValue));
    U8(static_cast<std::uint8_t>(iValue >> 8));
  }
  void U32(std::uint32_t iValue) {
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<std::uint8_t>(iValue >> shift));
  }
  // The count, then each string as its length and bytes without a terminator: {"ab"} becomes 01 00
  // 00 00, 02 00 00 00, 61 62.
  void Strings(const std::vector<std::string>& iStrings) {
    U32(static_cast<std::uint32_t>(iStrings.size()));
    for (const std::string& text : iStrings) {
      U32(static_cast<std::uint32_t>(text.size()));
      _bytes.insert(_bytes.end(), text.begin(), text.end());
    }
  }

 private:
  std::vector<std::uint8_t>& _bytes;
};

// Reads the fields in order; every failure names its byte. A count is checked against the bytes left
// (each counted item takes at least iLeast bytes) before anything is reserved for it.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> iBytes) : _bytes(iBytes) {}
  std::size_t Offset() const { return _at; }
  // Cannot wrap below zero, since each read tests Left before it moves _at.
  std::size_t Left() const { return _bytes.size() - _at; }
  bool U8(std::uint8_t& oValue) {
    if (Left() < 1) return false;
    oValue = _bytes[_at++];
    return true;
  }
  bool U16(std::uint16_t& oValue) {
    if (Left() < 2) return false;
    oValue = static_cast<std::uint16_t>(_bytes[_at] | (_bytes[_at + 1] << 8));
    _at += 2;
    return true;
  }
  // Builds the value from the highest byte down: 01 02 00 00 gives 0x0201, or 513. A failed read
  // leaves the cursor where it was.
  bool U32(std::uint32_t& oValue) {
    if (Left() < 4) return false;
    oValue = 0;
    for (int k = 3; k >= 0; --k) oValue = (oValue << 8) | _bytes[_at + static_cast<std::size_t>(k)];
    _at += 4;
    return true;
  }
  // A count of items that each take at least iLeast bytes.
  bool Count(std::uint32_t& oCount, std::size_t iLeast) { return U32(oCount) && oCount <= Left() / iLeast; }
  // When the length runs past the end, the cursor already stands after the length field; callers
  // therefore note the offset before the call.
  bool Text(std::string& oText) {
    std::uint32_t size = 0;
    if (!U32(size) || size > Left()) return false;
    oText.assign(reinterpret_cast<const char*>(_bytes.data() + _at), size);
    _at += size;
    return true;
  }

 private:
  std::span<const std::uint8_t> _bytes;
  std::size_t _at = 0;
};

// The failure point of each check of Read, written out so that each code has its trace.
HRESULT ReadRefusal(int iCode) {
  // A code without a case of its own falls to 900, so a new check in Read needs a new case here.
  switch (iCode) {
    case 100:
      return TEVGNFail(100, "TEVGNQualifiedReference::Read");
    case 200:
      return TEVGNFail(200, "TEVGNQualifiedReference::Read");
    case 300:
      return TEVGNFail(300, "TEVGNQualifiedReference::Read");
    case 400:
      return TEVGNFail(400, "TEVGNQualifiedReference::Read");
    case 500:
      return TEVGNFail(500, "TEVGNQualifiedReference::Read");
    case 600:
      return TEVGNFail(600, "TEVGNQualifiedReference::Read");
    case 700:
      return TEVGNFail(700, "TEVGNQualifiedReference::Read");
    case 800:
      return TEVGNFail(800, "TEVGNQualifiedReference::Read");
    default:
      return TEVGNFail(900, "TEVGNQualifiedReference::Read");
  }
}

}  // namespace

HRESULT TEVGNQualifiedReference::Write(std::vector<std::uint8_t>& oRecord) const {
  oRecord.clear();
  // A neighbour may have an empty list of strings, and a group may have no neighbours; the cell
  // itself must have a name. On refusal oRecord stays empty.
  bool valid = kind >= 0 && kind <= 3 && !name.empty();
  for (const std::string& text : name) valid = valid && ValidString(text);
  for (const Group& group : neighbourhood) {
    valid = valid && ValidRole(static_cast<std::uint8_t>(group.role));
    for (const std::vector<std::string>& neighbour : group.names)
      for (const std::string& text : neighbour) valid = valid && ValidString(text);
  }
  if (!valid) return TEVGNFail(100, "TEVGNQualifiedReference::Write");

  Writer out(oRecord);
  oRecord.insert(oRecord.end(), std::begin(kMagic), std::end(kMagic));
  out.U16(kRecordVersion);
  out.U8(static_cast<std::uint8_t>(kind));
  out.U8(strong ? 1 : 0);
  out.Strings(name);
  out.U32(static_cast<std::uint32_t>(neighbourhood.size()));
  for (const Group& group : neighbourhood) {
    out.U8(static_cast<std::uint8_t>(group.role));
    out.U32(static_cast<std::uint32_t>(group.names.size()));
    for (const std::vector<std::string>& neighbour : group.names) out.Strings(neighbour);
  }
  // The argument is computed before U32 appends anything, so the checksum does not cover itself.
  out.U32(Checksum(oRecord));
  return S_OK;
}

HRESULT TEVGNQualifiedReference::Read(std::span<const std::uint8_t> iRecord,
                                      TEVGNQualifiedReference& oReference, std::string& oError) {
  oReference = TEVGNQualifiedReference();
  oError.clear();
  // Failures inside Read go through here, so the output is blank and the message ends in its byte
  // whichever check refused.
  auto refuse = [&](int iCode, std::size_t iOffset, std::string_view iWhat) {
    oReference = TEVGNQualifiedReference();
    oError = std::string(iWhat) + " at byte " + std::to_string(iOffset);
    return ReadRefusal(iCode);
  };
  if (iRecord.size() < kMinimumSize)
    return refuse(100, iRecord.size(),
                  "reference record truncated: " + std::to_string(iRecord.size()) + " bytes, at least " +
                      std::to_string(kMinimumSize) + " needed");
  if (std::memcmp(iRecord.data(), kMagic, sizeof kMagic) != 0)
    return refuse(200, 0, "not a reference record (bad magic)");
  // The checksum is cut off, so no field can run into it and Left() reaches 0 exactly where the
  // content ends. The size check above makes the header reads below succeed.
  Reader in(iRecord.first(iRecord.size() - kChecksumSize));
  std::uint8_t skip = 0;
  for (std::size_t k = 0; k < sizeof kMagic; ++k) (void)in.U8(skip);
  std::uint16_t version = 0;
  (void)in.U16(version);
  // Tested before the checksum, so a record of another version is reported as that and not as
  // damage.
  if (version != kRecordVersion)
    return refuse(300, sizeof kMagic, "unknown reference record version " + std::to_string(version));
  std::uint32_t stored = 0;
  Reader tail(iRecord.last(kChecksumSize));
  (void)tail.U32(stored);
  if (stored != Checksum(iRecord.first(iRecord.size() - kChecksumSize)))
    return refuse(400, iRecord.size() - kChecksumSize, "reference record damaged (checksum mismatch)");

  std::uint8_t kind = 0;
  std::uint8_t strong = 0;
  (void)in.U8(kind);
  (void)in.U8(strong);
  // Both bytes have been read by now and the cursor is at 12, hence 12 - 2 = 10 for the kind and
  // 12 - 1 = 11 for the strength.
  if (kind > 3) return refuse(500, in.Offset() - 2, "cell kind " + std::to_string(kind) + " is not 0 to 3");
  if (strong > 1)
    return refuse(500, in.Offset() - 1, "strength " + std::to_string(strong) + " is not 0 or 1");

  TEVGNQualifiedReference reference;
  reference.kind = kind;
  reference.strong = strong == 1;
  // One list of strings; a count that the bytes left cannot hold, or a string cut short, is truncation.
  auto strings = [&](std::vector<std::string>& oStrings, bool iNamed) -> HRESULT {
    std::uint32_t count = 0;
    const std::size_t at = in.Offset();
    // Each string takes at least its 4-byte length: with 10 bytes left, a count of 3 is refused
    // before the resize.
    if (!in.Count(count, 4)) return refuse(600, at, "string count beyond the end of the record");
    if (iNamed && count == 0) return refuse(700, at, "the cell's name has no string");
    oStrings.resize(count);
    for (std::string& text : oStrings) {
      const std::size_t start = in.Offset();
      if (!in.Text(text)) return refuse(600, start, "string beyond the end of the record");
      if (!ValidString(text)) return refuse(700, start, "empty string or string with a NUL");
    }
    return S_OK;
  };
  // The lambda has already set oError and left the trace, so the code returned here is a plain
  // E_FAIL.
  if (FAILED(strings(reference.name, true))) return E_FAIL;
  std::uint32_t groups = 0;
  std::size_t at = in.Offset();
  // A group takes at least 5 bytes: its role and its 4-byte neighbour count.
  if (!in.Count(groups, 5)) return refuse(600, at, "group count beyond the end of the record");
  reference.neighbourhood.resize(groups);
  for (Group& group : reference.neighbourhood) {
    std::uint8_t role = 0;
    at = in.Offset();
    if (!in.U8(role)) return refuse(600, at, "group beyond the end of the record");
    if (!ValidRole(role)) return refuse(800, at, "unknown neighbour role " + std::to_string(role));
    group.role = static_cast<Role>(role);
    std::uint32_t count = 0;
    at = in.Offset();
    // A neighbour takes at least the 4 bytes of its string count.
    if (!in.Count(count, 4)) return refuse(600, at, "neighbour count beyond the end of the record");
    group.names.resize(count);
    for (std::vector<std::string>& neighbour : group.names)
      if (FAILED(strings(neighbour, false))) return E_FAIL;
  }
  // A matching checksum does not prove that the counts use up the record, so leftover bytes are
  // refused here.
  if (in.Left() != 0) return refuse(900, in.Offset(), "bytes after the end of the reference");
  oReference = std::move(reference);
  return S_OK;
}
