#include "TEVModelFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "TEVMathStream.h"
#include "TEVModelerTestSwitches.h"
#include "TEVNUVAttrId.h"
#include "TEVNUVStreamAttribute.h"

namespace {

constexpr unsigned char kMagic[8] = {'T', 'E', 'V', 'M', 'O', 'D', 'E', 'L'};
constexpr std::size_t kHeaderBytes = sizeof kMagic + 4;
constexpr std::size_t kChecksumBytes = 4;

// Fewest bytes that one item of each counted kind takes in a file: a count beyond what the remaining
// bytes could hold is refused before anything is read or allocated for it.
constexpr std::size_t kMinAttributeBytes = 4 + 1 + 4;  // identifier length, one byte of name, record length
constexpr std::size_t kMinBodyBytes = 4 + 4;           // cell count, expected count
constexpr std::size_t kMinCellBytes = 4 + 4;           // dimension, attribute count
constexpr std::size_t kMinIndexBytes = 4;
constexpr std::size_t kMinBoundaryBytes = 4 + 4;  // position, group count
constexpr std::size_t kMinGroupBytes = 4;         // size

// Opens the boundary section; bytes an older file never holds after its last body.
constexpr unsigned char kBoundaryTag[4] = {'B', 'N', 'D', 'S'};

std::uint32_t Crc32(const unsigned char* iBytes, std::size_t iSize) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most a uInt at a time.
  while (iSize > 0) {
    const uInt chunk = iSize > 0x40000000u ? 0x40000000u : static_cast<uInt>(iSize);
    crc = crc32(crc, iBytes, chunk);
    iBytes += chunk;
    iSize -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string Hex(std::uint32_t iValue) {
  static const char* digits = "0123456789abcdef";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(iValue >> shift) & 0xf];
  return text;
}

std::string At(std::size_t iOffset) {
  return " at byte offset " + std::to_string(iOffset);
}

// The streamable attributes of a model in the order the file lists them, each once.
struct AttributeTable {
  std::vector<TEVNUVStreamAttribute*> attributes;
  std::unordered_map<const TEVNUVAttribute*, std::uint32_t> indexOf;  // 1-based
};

TEVNUVStreamAttribute* Saved(TEVNUVAttribute* iAttribute) {
  auto* streamable = dynamic_cast<TEVNUVStreamAttribute*>(iAttribute);
  return streamable && streamable->IsStreamable() ? streamable : nullptr;
}

bool HasBoundaries(const TEVModel& iModel) {
  for (int b = 1; b <= iModel.GetBodyCount(); ++b)
    if (iModel.GetBody(b)->HasBoundaries()) return true;
  return false;
}

// The boundary section, only when some body has a boundary: a model without any is saved as before.
void WriteBoundaries(const TEVModel& iModel, TEVMathStream& ioOut) {
  if (!HasBoundaries(iModel)) return;
  ioOut.WriteBytes(kBoundaryTag, sizeof kBoundaryTag);
  for (int b = 1; b <= iModel.GetBodyCount(); ++b) {
    const TEVBody_var& body = iModel.GetBody(b);
    std::uint32_t recorded = 0;
    for (int c = 1; c <= body->GetCellCount(); ++c) recorded += body->HasBoundary(c) ? 1 : 0;
    ioOut.WriteULong(recorded, "");
    for (int c = 1; c <= body->GetCellCount(); ++c) {
      if (!body->HasBoundary(c)) continue;
      const int groups = body->GetBoundaryGroupCount(c);
      ioOut.WriteULong(static_cast<std::uint32_t>(c), "");
      ioOut.WriteULong(static_cast<std::uint32_t>(groups), "");
      for (int g = 1; g <= groups; ++g) {
        const std::span<const std::uint32_t> group = body->GetBoundaryGroup(c, g);
        ioOut.WriteULong(static_cast<std::uint32_t>(group.size()), "");
        for (const std::uint32_t position : group) ioOut.WriteULong(position, "");
      }
    }
  }
}

HRESULT Write(const TEVModel& iModel, std::vector<unsigned char>& oBytes, std::string& oError,
              std::vector<TEVNUVStreamAttribute*>* oSaved) {
  oBytes.clear();
  oError.clear();
  AttributeTable table;
  for (int b = 1; b <= iModel.GetBodyCount(); ++b) {
    const TEVBody_var& body = iModel.GetBody(b);
    for (int c = 1; c <= body->GetCellCount(); ++c) {
      const TEVCell* cell = body->GetCell(c);
      for (int a = 1; a <= cell->GetAttributeCount(); ++a) {
        TEVNUVStreamAttribute* attribute = Saved(cell->GetAttributeAt(a));
        if (!attribute || table.indexOf.count(attribute)) continue;
        const TEVNUVAttrId* id = attribute->GetAttributeId();
        const char* name = id ? id->GetName() : nullptr;
        if (!name || TEVNUVAttributeDef::Find(name) != id->GetDefinition()) {
          oError = "cannot save body " + std::to_string(b) + " cell " + std::to_string(c) +
                   ": it carries a streamable attribute whose identifier is not registered";
          return E_FAIL;
        }
        table.attributes.push_back(attribute);
        table.indexOf.emplace(attribute, static_cast<std::uint32_t>(table.attributes.size()));
      }
    }
  }

  TEVMathStream out;
  try {
    out.WriteBytes(kMagic, sizeof kMagic);
    out.WriteULong(TEVModelFile::kFormatVersion, "");
    out.WriteULong(static_cast<std::uint32_t>(table.attributes.size()), "");
    for (TEVNUVStreamAttribute* attribute : table.attributes) {
      TEVMathStream record;
      attribute->Stream(record);
      if (record.Data().size() > UINT32_MAX) throw TEVMathStreamError("attribute record too long", 0);
      out.WriteString(attribute->GetAttributeId()->GetName(), "");
      out.WriteULong(static_cast<std::uint32_t>(record.Data().size()), "");
      out.WriteBytes(record.Data().data(), record.Data().size());
    }
    out.WriteULong(static_cast<std::uint32_t>(iModel.GetBodyCount()), "");
    for (int b = 1; b <= iModel.GetBodyCount(); ++b) {
      const TEVBody_var& body = iModel.GetBody(b);
      out.WriteULong(static_cast<std::uint32_t>(body->GetCellCount()), "");
      for (int c = 1; c <= body->GetCellCount(); ++c) {
        const TEVCell* cell = body->GetCell(c);
        std::vector<std::uint32_t> indexes;
        for (int a = 1; a <= cell->GetAttributeCount(); ++a) {
          const auto it = table.indexOf.find(cell->GetAttributeAt(a));
          if (it != table.indexOf.end()) indexes.push_back(it->second);
        }
        out.WriteULong(static_cast<std::uint32_t>(cell->GetDimension()), "");
        out.WriteULong(static_cast<std::uint32_t>(indexes.size()), "");
        for (const std::uint32_t index : indexes) out.WriteULong(index, "");
      }
      TEVListPtrTEVCell expected;
      body->GetExpectedCells(expected);
      out.WriteULong(static_cast<std::uint32_t>(expected.Size()), "");
      for (int e = 1; e <= expected.Size(); ++e) {
        const TEVCell* cell = expected[e];
        out.WriteULong(cell ? static_cast<std::uint32_t>(cell->GetTag()) : 0u, "");
      }
    }
    WriteBoundaries(iModel, out);
  } catch (const TEVMathStreamError& error) {
    oError = std::string("cannot save: ") + error.what();
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    oError = std::string("cannot save: an attribute's Stream threw: ") + error.what();
    return E_FAIL;
  } catch (...) {
    oError = "cannot save: an attribute's Stream threw an exception that is not a standard exception";
    return E_FAIL;
  }
  out.WriteULong(Crc32(out.Data().data(), out.Data().size()), "");
  oBytes = out.Data();
  if (oSaved) *oSaved = std::move(table.attributes);
  return S_OK;
}

// A file refused for its structure: what is wrong, and where.
struct Refusal {
  std::string message;
};

// Reads the file's structure in place: texts and records are views into the file's bytes.
class Reader {
 public:
  Reader(const unsigned char* iBytes, std::size_t iSize) : _bytes(iBytes), _size(iSize) {}

  std::size_t Offset() const { return _at; }
  std::size_t Remaining() const { return _size - _at; }

  std::uint32_t U32() {
    Need(4, "an unsigned 32-bit value", _at);
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
      value |= static_cast<std::uint32_t>(_bytes[_at + static_cast<std::size_t>(i)]) << (8 * i);
    _at += 4;
    return value;
  }
  // A length, then that many bytes.
  std::string_view Text() {
    const std::size_t start = _at;
    const std::uint32_t length = U32();
    Need(length, "a text", start);
    const std::string_view text(reinterpret_cast<const char*>(_bytes + _at), length);
    _at += length;
    return text;
  }
  // Whether the next bytes are these, without reading them.
  bool Next(const unsigned char* iExpected, std::size_t iCount) const {
    return Remaining() >= iCount && std::memcmp(_bytes + _at, iExpected, iCount) == 0;
  }
  const unsigned char* Bytes(std::size_t iCount, const char* iWhat) {
    Need(iCount, iWhat, _at);
    const unsigned char* bytes = _bytes + _at;
    _at += iCount;
    return bytes;
  }

 private:
  void Need(std::size_t iCount, const char* iWhat, std::size_t iStart) const {
    if (iCount > Remaining())
      throw Refusal{std::string("cannot read ") + iWhat + ": " + std::to_string(iCount) + " bytes needed, " +
                    std::to_string(Remaining()) + " left" + At(iStart)};
  }

  const unsigned char* _bytes;
  std::size_t _size;
  std::size_t _at = 0;
};

// Reads a count and refuses it when the bytes left cannot hold that many items of iMinBytes each.
std::uint32_t ReadCount(Reader& ioIn, std::size_t iMinBytes, const char* iWhat) {
  const std::size_t offset = ioIn.Offset();
  const std::uint32_t count = ioIn.U32();
  if (count > ioIn.Remaining() / iMinBytes)
    throw Refusal{std::string(iWhat) + " count " + std::to_string(count) + " exceeds what the remaining " +
                  std::to_string(ioIn.Remaining()) + " bytes can hold" + At(offset)};
  return count;
}

struct ReleaseAttribute {
  void operator()(TEVNUVAttribute* iAttribute) const { iAttribute->Release(); }
};
using AttributeHolder = std::unique_ptr<TEVNUVAttribute, ReleaseAttribute>;

// One attribute of the file's table, as the load rebuilt it (or could not). Kept small: a file may
// list an attribute in nine bytes.
struct Entry {
  TEVNUVStreamAttribute* attribute = nullptr;  // the loader's reference, or null when dropped
  std::uint32_t dropped = 0;                   // 1-based position in the report when dropped
  std::uint32_t kind = 0;                      // the index of the first entry of the same identifier
  std::uint32_t lastCell = 0;  // on the first entry of each identifier: the last cell listing one
};

// The loader's attribute table and the report's dropped attributes, in file order. Releases the
// loader's references on every rebuilt attribute, however the load ends.
struct Table {
  std::vector<Entry> entries;
  std::vector<TEVModelDroppedAttribute>& dropped;
  explicit Table(std::vector<TEVModelDroppedAttribute>& ioDropped) : dropped(ioDropped) {}
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table() {
    for (Entry& entry : entries)
      if (entry.attribute) entry.attribute->Release();
  }
  // An entry's identifier: the registered name of a rebuilt attribute, the reported one of a dropped
  // attribute (both are the file's bytes), so that the table keeps no copy and no view of its own.
  std::string_view Identifier(std::size_t iIndex) const {
    const Entry& entry = entries[iIndex];
    if (entry.attribute) return entry.attribute->GetAttributeId()->GetName();
    return dropped[entry.dropped - 1].identifier;
  }
};

// Rebuilds one attribute from its record (read in place). Null, with oDrop saying why and where, when
// it cannot be; every exception but out-of-memory counts as a record that cannot be rebuilt.
TEVNUVStreamAttribute* Rebuild(std::string_view iIdentifier, const unsigned char* iRecord,
                               std::size_t iLength, std::size_t iRecordOffset,
                               TEVModelDroppedAttribute& oDrop) {
  oDrop.offset = iRecordOffset;
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find(iIdentifier);
  if (!definition || !definition->GetCreator()) {
    oDrop.reason = TEVModelDropReason::kNotRegistered;
    return nullptr;
  }
  try {
    AttributeHolder made(definition->CreateAttribute());
    if (!made) {
      oDrop.reason = TEVModelDropReason::kNoAttribute;
      return nullptr;
    }
    auto* attribute = dynamic_cast<TEVNUVStreamAttribute*>(made.get());
    if (!attribute || made->GetAttributeId() != definition->GetIdentifier()) {
      oDrop.reason = TEVModelDropReason::kOtherKind;
      return nullptr;
    }
    TEVMathStream record(iRecord, iLength);
    attribute->UnStream(record);
    if (record.Remaining() != 0) {
      oDrop.reason = TEVModelDropReason::kNotReadToEnd;
      oDrop.offset = iRecordOffset + record.ReadOffset();
      oDrop.detail = std::to_string(record.Remaining()) + " bytes";
      return nullptr;
    }
    attribute->SetDirty(0);
    (void)made.release();
    return attribute;
  } catch (const TEVMathStreamError& error) {
    oDrop.reason = TEVModelDropReason::kUnreadable;
    oDrop.offset = iRecordOffset + error.Offset();
    oDrop.detail = std::string(error.what()) + " of the record";
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    oDrop.reason = TEVModelDropReason::kThrew;
    oDrop.detail = error.what();
  } catch (...) {
    oDrop.reason = TEVModelDropReason::kThrew;
    oDrop.detail = "an exception that is not a standard exception";
  }
  return nullptr;
}

void ReadAttributes(Reader& ioIn, Table& ioTable) {
  const std::uint32_t count = ReadCount(ioIn, kMinAttributeBytes, "attribute");
  // Bounded by the bytes left, as the count is. The report is reserved for the worst case so that it
  // never grows by copying; what is left over is given back at the end.
  ioTable.entries.reserve(count);
  ioTable.dropped.reserve(count);
  for (std::uint32_t a = 0; a < count; ++a) {
    const std::size_t nameOffset = ioIn.Offset();
    const std::string_view identifier = ioIn.Text();
    if (identifier.empty()) throw Refusal{"empty attribute identifier" + At(nameOffset)};
    if (identifier.find('\0') != std::string_view::npos)
      throw Refusal{"NUL byte in attribute identifier" + At(nameOffset)};
    const std::uint32_t length = ioIn.U32();
    const std::size_t recordOffset = ioIn.Offset();
    const unsigned char* record = ioIn.Bytes(length, "an attribute record");
    TEVModelDroppedAttribute drop{{}, 0, TEVModelDropReason::kNotRegistered, {}, {}};
    Entry entry;
    entry.attribute = Rebuild(identifier, record, length, recordOffset, drop);
    if (!entry.attribute) {
      drop.identifier = identifier;
      ioTable.dropped.push_back(std::move(drop));
      entry.dropped = static_cast<std::uint32_t>(ioTable.dropped.size());
    }
    ioTable.entries.push_back(entry);
  }

  // Entries of one identifier get one kind, that of the first: sorting compares each identifier's
  // bytes a logarithmic number of times, where comparing every cell's identifiers would take time in
  // the product of cells and identifier lengths.
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t a = 0; a < count; ++a) order[a] = a;
  std::sort(order.begin(), order.end(), [&ioTable](std::uint32_t iFirst, std::uint32_t iSecond) {
    const int c = ioTable.Identifier(iFirst).compare(ioTable.Identifier(iSecond));
    return c < 0 || (c == 0 && iFirst < iSecond);
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool sameAsPrevious = i > 0 && ioTable.Identifier(order[i]) == ioTable.Identifier(order[i - 1]);
    ioTable.entries[order[i]].kind = sameAsPrevious ? ioTable.entries[order[i - 1]].kind : order[i];
  }
}

void ReadBodies(Reader& ioIn, Table& ioTable, TEVModel& oModel) {
  std::uint32_t cellSerial = 0;  // counts the cells of the file, from 1
  const std::uint32_t bodyCount = ReadCount(ioIn, kMinBodyBytes, "body");
  for (std::uint32_t b = 1; b <= bodyCount; ++b) {
    TEVBody_var body = TEVBody::Create();
    if (!body) throw Refusal{"no memory for body " + std::to_string(b)};
    const std::uint32_t cellCount = ReadCount(ioIn, kMinCellBytes, "cell");
    for (std::uint32_t c = 1; c <= cellCount; ++c) {
      const std::size_t cellOffset = ioIn.Offset();
      const std::uint32_t dimension = ioIn.U32();
      if (dimension > 3)
        throw Refusal{"cell dimension " + std::to_string(dimension) + " is not 0 to 3" + At(cellOffset)};
      TEVCell* cell = body->CreateCell(static_cast<int>(dimension));
      if (!cell) throw Refusal{"no memory for cell " + std::to_string(c) + " of body " + std::to_string(b)};
      if (++cellSerial == 0) {
        // Past 2^32 cells: the marks start again.
        for (Entry& entry : ioTable.entries) entry.lastCell = 0;
        cellSerial = 1;
      }
      const std::uint32_t refCount = ReadCount(ioIn, kMinIndexBytes, "cell attribute");
      for (std::uint32_t r = 0; r < refCount; ++r) {
        const std::size_t refOffset = ioIn.Offset();
        const std::uint32_t index = ioIn.U32();
        if (index < 1 || index > ioTable.entries.size())
          throw Refusal{"attribute index " + std::to_string(index) + " is not 1 to " +
                        std::to_string(ioTable.entries.size()) + At(refOffset)};
        const Entry& entry = ioTable.entries[index - 1];
        Entry& first = ioTable.entries[entry.kind];
        if (first.lastCell == cellSerial)
          throw Refusal{"a cell lists two attributes of identifier \"" +
                        std::string(ioTable.Identifier(index - 1)) + "\"" + At(refOffset)};
        first.lastCell = cellSerial;
        if (entry.attribute) {
          if (FAILED(cell->PutAttribute(entry.attribute)))
            throw Refusal{"a cell refuses its attribute" + At(refOffset)};
        } else {
          ioTable.dropped[entry.dropped - 1].cells.push_back({static_cast<int>(b), static_cast<int>(c)});
        }
      }
    }
    const std::uint32_t expectedCount = ReadCount(ioIn, kMinIndexBytes, "expected cell");
    TEVListPtrTEVCell expected(static_cast<int>(expectedCount));
    for (std::uint32_t e = 0; e < expectedCount; ++e) {
      const std::size_t entryOffset = ioIn.Offset();
      const std::uint32_t position = ioIn.U32();
      if (position > cellCount)
        throw Refusal{"expected cell " + std::to_string(position) + " is not 0 to " +
                      std::to_string(cellCount) + At(entryOffset)};
      expected.Append(position == 0 ? nullptr : body->GetCell(static_cast<int>(position)));
    }
    if (FAILED(body->SetExpectedCells(expected))) throw Refusal{"the expected cells are not the body's own"};
    oModel.AddBody(body);
  }
}

// How many bytes a file whose checksum does not hold would need for its structure (the header, the
// attribute table, the bodies and the checksum), walking the counts and lengths it holds without reading
// any record: more than the file's size when the structure runs past its end, as in a truncated file.
// When it runs past, the count is a lower bound: what lies beyond the end is not known.
std::uint64_t BytesTheStructureNeeds(const unsigned char* iBytes, std::size_t iSize) {
  std::uint64_t at = sizeof kMagic + 4;
  bool past = false;  // a read ran past the end: the walk stops there
  const auto u32 = [&]() -> std::uint64_t {
    if (past || at + 4 > iSize) {
      if (!past) at += 4;  // the count itself is missing
      past = true;
      return 0;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
      value |= static_cast<std::uint32_t>(iBytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    at += 4;
    return value;
  };
  const auto skip = [&](std::uint64_t iCount) {
    if (!past) at += iCount;
    past = past || at > iSize;
  };
  const std::uint64_t attributes = u32();
  for (std::uint64_t a = 0; a < attributes && !past; ++a) {
    skip(u32());  // the identifier
    skip(u32());  // the record
  }
  const std::uint64_t bodies = u32();
  for (std::uint64_t b = 0; b < bodies && !past; ++b) {
    const std::uint64_t cells = u32();
    for (std::uint64_t c = 0; c < cells && !past; ++c) {
      skip(4);          // the dimension
      skip(4 * u32());  // the attribute indexes
    }
    skip(4 * u32());  // the expected cells
  }
  // The boundary section, when its tag follows: per body, per cell with a boundary its position and
  // its groups, each a count and that many positions.
  if (!past && at + sizeof kBoundaryTag <= iSize &&
      std::memcmp(iBytes + at, kBoundaryTag, sizeof kBoundaryTag) == 0) {
    at += sizeof kBoundaryTag;
    for (std::uint64_t b = 0; b < bodies && !past; ++b) {
      const std::uint64_t recorded = u32();
      for (std::uint64_t c = 0; c < recorded && !past; ++c) {
        skip(4);  // the cell's position
        const std::uint64_t groups = u32();
        for (std::uint64_t g = 0; g < groups && !past; ++g) skip(4 * u32());
      }
    }
  }
  return at + kChecksumBytes;
}

// The boundary section: per body of the model, its cells with a boundary in increasing position.
// Every reference is checked against the body before it is recorded: a file that is refused leaves
// nothing, as the model it was read into is dropped whole.
void ReadBoundaries(Reader& ioIn, TEVModel& ioModel) {
  (void)ioIn.Bytes(sizeof kBoundaryTag, "the boundary tag");
  std::vector<std::uint32_t> sizes, positions;  // one cell's, reused
  for (int b = 1; b <= ioModel.GetBodyCount(); ++b) {
    TEVBody* body = ioModel.GetBody(b).GetPointer();
    const auto cellCount = static_cast<std::uint32_t>(body->GetCellCount());
    const std::string inBody = "body " + std::to_string(b);
    const std::uint32_t count = ReadCount(ioIn, kMinBoundaryBytes, "boundary");
    std::uint32_t previous = 0;
    for (std::uint32_t e = 0; e < count; ++e) {
      const std::size_t cellOffset = ioIn.Offset();
      const std::uint32_t position = ioIn.U32();
      if (position <= previous || position > cellCount)
        throw Refusal{inBody + ": boundary of cell " + std::to_string(position) + ": not a cell after " +
                      std::to_string(previous) + " and up to " + std::to_string(cellCount) + At(cellOffset)};
      previous = position;
      const std::string where = inBody + " cell " + std::to_string(position);
      const int dimension = body->GetCell(static_cast<int>(position))->GetDimension();
      static const char* const kKinds[] = {"a vertex", "an edge", "a face", "a volume"};
      static const char* const kListed[] = {"vertices", "edges", "faces"};
      static const char* const kGroups[] = {"", "vertex list", "loop", "shell"};
      if (dimension == 0) throw Refusal{where + ": a vertex has no boundary" + At(cellOffset)};
      const std::size_t groupsOffset = ioIn.Offset();
      const std::uint32_t groups = ReadCount(ioIn, kMinGroupBytes, "boundary group");
      if (dimension == 1 && groups != 1)
        throw Refusal{where + ": an edge has one vertex list, not " + std::to_string(groups) +
                      At(groupsOffset)};
      sizes.clear();
      positions.clear();
      for (std::uint32_t g = 1; g <= groups; ++g) {
        const std::size_t sizeOffset = ioIn.Offset();
        const std::uint32_t size = ReadCount(ioIn, kMinIndexBytes, "boundary reference");
        if (dimension == 1 && size > 2)
          throw Refusal{where + ": an edge has at most two vertices, not " + std::to_string(size) +
                        At(sizeOffset)};
        if (dimension != 1 && size == 0)
          throw Refusal{where + ": " + kGroups[dimension] + " " + std::to_string(g) + " is empty" +
                        At(sizeOffset)};
        sizes.push_back(size);
        for (std::uint32_t r = 0; r < size; ++r) {
          const std::size_t refOffset = ioIn.Offset();
          const std::uint32_t listed = ioIn.U32();
          if (listed < 1 || listed > cellCount)
            throw Refusal{where + ": boundary reference " + std::to_string(listed) + " is not 1 to " +
                          std::to_string(cellCount) + At(refOffset)};
          const int listedDimension = body->GetCell(static_cast<int>(listed))->GetDimension();
          if (listedDimension != dimension - 1)
            throw Refusal{where + ": " + kKinds[dimension] + " is bounded by " + kListed[dimension - 1] +
                          ", not by cell " + std::to_string(listed) + ", " + kKinds[listedDimension] +
                          At(refOffset)};
          if (dimension == 1 && r == 1 && listed == positions[0])
            throw Refusal{where + ": an edge lists its one vertex " + std::to_string(listed) + " twice" +
                          At(refOffset)};
          positions.push_back(listed);
        }
      }
      if (FAILED(body->SetBoundary(static_cast<int>(position), sizes, positions)))
        throw Refusal{where + ": the body refuses its boundary" + At(cellOffset)};
    }
  }
}

HRESULT Refuse(TEVModel& oModel, TEVModelLoadReport& oReport, std::string iMessage) {
  oModel.RemoveAll();
  oReport.dropped.clear();
  oReport.error = std::move(iMessage);
  return E_FAIL;
}

bool WriteAll(int iFile, const unsigned char* iBytes, std::size_t iSize) {
  while (iSize > 0) {
    const ssize_t written = ::write(iFile, iBytes, iSize);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    iBytes += written;
    iSize -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string DirectoryOf(const std::string& iPath) {
  const std::size_t slash = iPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : iPath.substr(0, slash);
}

std::string BaseOf(const std::string& iPath) {
  const std::size_t slash = iPath.find_last_of('/');
  return slash == std::string::npos ? iPath : iPath.substr(slash + 1);
}

struct FileCloser {
  int file;
  explicit FileCloser(int iFile) : file(iFile) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() {
    if (file >= 0) ::close(file);
  }
};

// A name that no other save picks, whatever process or thread it runs in: random bytes from the
// kernel, else the clock, the process and a counter.
std::string UniqueSuffix() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    value = (static_cast<std::uint64_t>(now.tv_sec) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
            (static_cast<std::uint64_t>(::getpid()) << 20) ^
            (counter.fetch_add(1, std::memory_order_relaxed) * 0x9e3779b97f4a7c15ull);
  }
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (int shift = 60; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xf];
  return text;
}

// The name a temporary file takes in the target's folder: 25 bytes whatever the target's name, so a
// target name of any length the folder allows can be saved.
std::string TemporaryName() {
  return ".tev-" + UniqueSuffix() + ".tmp";
}

// Where a save writes: the target when it is a regular file or absent; the regular file that a link
// names, when the target is a link (the link stays and names the new file). Anything else (a folder, a
// device, a FIFO, a socket, a link to one of those or to nothing) is refused: a save replaces only
// regular files.
struct SaveTarget {
  std::string path;  // the file that is written
  bool replacing;    // it exists
  ::mode_t mode;     // its permission bits when it exists
};

bool ResolveTarget(const std::string& iPath, SaveTarget& oTarget, std::string& oError) {
  oTarget = SaveTarget{iPath, false, 0};
  struct stat status {};
  if (::lstat(iPath.c_str(), &status) != 0) {
    if (errno == ENOENT) return true;
    oError = "cannot read the status of " + iPath + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISLNK(status.st_mode)) {
    if (::stat(iPath.c_str(), &status) != 0) {
      oError = "cannot save to " + iPath + ": it is a link to nothing usable (" + std::strerror(errno) + ")";
      return false;
    }
    if (S_ISREG(status.st_mode)) {
      std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(iPath.c_str(), nullptr), &std::free);
      if (!resolved) {
        oError = "cannot resolve the link " + iPath + ": " + std::strerror(errno);
        return false;
      }
      oTarget.path = resolved.get();
    }
  }
  if (!S_ISREG(status.st_mode)) {
    oError = "cannot save to " + iPath +
             ": it is not a regular file (a folder, device, FIFO or socket) and is not replaced";
    return false;
  }
  oTarget.replacing = true;
  oTarget.mode = status.st_mode & 07777;
  return true;
}

// The temporary file of one save, in the target's folder. Unnamed where the file system allows it
// (O_TMPFILE): a save that is killed, or that fails, leaves nothing behind, and the file takes a short
// name only once it is complete and flushed, just before it is renamed over the target. Elsewhere it is
// made under a short name, exclusively and never through a link. Either way the name is removed on
// every path unless it was renamed over the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(int iFolder) : _folder(iFolder) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    Close();
    if (!_name.empty() && !_renamed) ::unlinkat(_folder, _name.c_str(), 0);
  }

  // False, with errno set, when the folder offers no unnamed file.
  bool CreateUnnamed(::mode_t iMode) {
    _file = ::openat(_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, iMode);
    return _file >= 0;
  }
  // False, with errno set, when no file could be made.
  bool CreateNamed(::mode_t iMode) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name = TemporaryName();
      const int file =
          ::openat(_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, iMode);
      if (file >= 0) {
        _file = file;
        _name = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  // Gives an unnamed file its short name (a named one has it already). False, with errno set, when it
  // cannot be linked into the folder: through /proc (any user), else by its descriptor (which needs a
  // privilege).
  bool Link() {
    if (!_name.empty()) return true;
    const std::string proc = "/proc/self/fd/" + std::to_string(_file);
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name = TemporaryName();
      int linked = ::linkat(AT_FDCWD, proc.c_str(), _folder, name.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno != EEXIST) linked = ::linkat(_file, "", _folder, name.c_str(), AT_EMPTY_PATH);
      if (linked == 0) {
        _name = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  int File() const { return _file; }
  bool Unnamed() const { return _name.empty(); }
  const std::string& Name() const { return _name; }
  bool Close() {
    if (_file < 0) return true;
    const int result = ::close(_file);
    _file = -1;
    return result == 0;
  }
  bool RenameTo(const std::string& iBase) {
    _renamed = ::renameat(_folder, _name.c_str(), _folder, iBase.c_str()) == 0;
    return _renamed;
  }

 private:
  int _folder;
  int _file = -1;
  std::string _name;  // empty while the file is unnamed
  bool _renamed = false;
};

// One attempt at writing the bytes to a temporary file and renaming it over the target. An empty
// result is success; oUnavailable tells that no unnamed file could be made or named, which the caller
// meets by trying again with a named one.
std::string SaveThrough(int iFolder, bool iUnnamed, const SaveTarget& iTarget,
                        const std::vector<unsigned char>& iBytes, tev_test::ModelSaveFault iFault,
                        bool& oUnavailable) {
  oUnavailable = false;
  const std::string& target = iTarget.path;
  TemporaryFile temporary(iFolder);
  // The temporary file is private until it takes the replaced file's mode.
  const ::mode_t mode = iTarget.replacing ? 0600 : 0666;
  if (iUnnamed) {
    if (!temporary.CreateUnnamed(mode)) {
      oUnavailable = true;
      return "cannot create an unnamed temporary file beside " + target + ": " + std::strerror(errno);
    }
  } else if (!temporary.CreateNamed(mode)) {
    return "cannot create a temporary file beside " + target + ": " + std::strerror(errno);
  }
  const std::string name =
      temporary.Unnamed() ? "the temporary file of " + target : DirectoryOf(target) + "/" + temporary.Name();
  const std::size_t toWrite =
      iFault == tev_test::ModelSaveFault::kDuringWrite ? iBytes.size() / 2 : iBytes.size();
  std::string failure;
  // A write beyond the process's file size limit (ulimit -f) fails with EFBIG where SIGXFSZ is ignored;
  // where it is not, the signal ends the process, and only an unnamed file then leaves nothing behind.
  if (iTarget.replacing && ::fchmod(temporary.File(), iTarget.mode) != 0) {
    failure = "cannot set the mode of " + name + ": " + std::strerror(errno);
  } else if (!WriteAll(temporary.File(), iBytes.data(), toWrite)) {
    failure = "cannot write " + name + ": " + std::strerror(errno);
  } else if (iFault == tev_test::ModelSaveFault::kDuringWrite) {
    failure = "cannot write " + name + ": write interrupted (test fault)";
  } else if (::fsync(temporary.File()) != 0) {
    failure = "cannot flush " + name + ": " + std::strerror(errno);
  } else if (!temporary.Link()) {
    oUnavailable = true;
    failure = "cannot give " + name + " a name: " + std::strerror(errno);
  }
  if (!temporary.Close() && failure.empty()) failure = "cannot close " + name + ": " + std::strerror(errno);
  if (!failure.empty()) return failure;
  const std::string named = DirectoryOf(target) + "/" + temporary.Name();
  if (iFault == tev_test::ModelSaveFault::kBeforeRename)
    return "cannot rename " + named + " to " + target + ": interrupted before the rename (test fault)";
  if (!temporary.RenameTo(BaseOf(target)))
    return "cannot rename " + named + " to " + target + ": " + std::strerror(errno);
  return std::string();
}

}  // namespace

HRESULT TEVModelFile::SaveToBytes(const TEVModel& iModel, std::vector<unsigned char>& oBytes,
                                  std::string& oError) {
  return Write(iModel, oBytes, oError, nullptr);
}

HRESULT TEVModelFile::Save(const TEVModel& iModel, const std::string& iPath, std::string& oError) {
  std::vector<unsigned char> bytes;
  std::vector<TEVNUVStreamAttribute*> saved;
  if (FAILED(Write(iModel, bytes, oError, &saved))) return E_FAIL;

  SaveTarget target;
  if (!ResolveTarget(iPath, target, oError)) return E_FAIL;
  // The folder is opened first: the temporary file is made in it and the rename flushed through it.
  const FileCloser folder{::open(DirectoryOf(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.file < 0) {
    oError = "cannot open the folder of " + target.path + ": " + std::strerror(errno);
    return E_FAIL;
  }
  const tev_test::ModelSaveFault fault = tev_test::GetModelSaveFault();
  bool unavailable = false;
  std::string failure;
  if (fault != tev_test::ModelSaveFault::kNoUnnamedFile)
    failure = SaveThrough(folder.file, true, target, bytes, fault, unavailable);
  if (fault == tev_test::ModelSaveFault::kNoUnnamedFile || unavailable)
    failure = SaveThrough(folder.file, false, target, bytes, fault, unavailable);
  if (!failure.empty()) {
    oError = failure;
    return E_FAIL;  // the temporary file is gone, the target as it was
  }
  // Without this the rename itself may be lost in a power cut, leaving the previous file.
  if (::fsync(folder.file) != 0) {
    oError = target.path + " holds the new model, but its folder cannot be flushed (" + std::strerror(errno) +
             "): the rename may not survive a power cut";
    return E_FAIL;
  }
  for (TEVNUVStreamAttribute* attribute : saved) attribute->SetDirty(0);
  return S_OK;
}

HRESULT TEVModelFile::LoadFromBytes(const unsigned char* iBytes, std::size_t iSize, TEVModel& oModel,
                                    TEVModelLoadReport& oReport) {
  oModel.RemoveAll();
  oReport = TEVModelLoadReport();
  if (!iBytes && iSize > 0) return Refuse(oModel, oReport, "no data");
  if (iSize < kHeaderBytes + kChecksumBytes)
    return Refuse(oModel, oReport,
                  "file too short: " + std::to_string(iSize) + " bytes, a model file has at least " +
                      std::to_string(kHeaderBytes + kChecksumBytes));
  if (std::memcmp(iBytes, kMagic, sizeof kMagic) != 0)
    return Refuse(oModel, oReport, "not a model file: bad magic" + At(0));

  Reader in(iBytes, iSize - kChecksumBytes);
  (void)in.Bytes(sizeof kMagic, "the magic");
  const std::uint32_t version = in.U32();
  if (version != kFormatVersion)
    return Refuse(oModel, oReport,
                  "unsupported format version " + std::to_string(version) + " (this modeler reads " +
                      std::to_string(kFormatVersion) + ")" + At(sizeof kMagic));

  std::uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
    stored |= static_cast<std::uint32_t>(iBytes[iSize - kChecksumBytes + static_cast<std::size_t>(i)])
              << (8 * i);
  const std::uint32_t computed = Crc32(iBytes, iSize - kChecksumBytes);
  // A file cut short fails its checksum too: its structure, walked over all its bytes, runs past the end.
  if (stored != computed) {
    const std::uint64_t needed = BytesTheStructureNeeds(iBytes, iSize);
    if (needed > iSize)
      return Refuse(oModel, oReport,
                    "file truncated: " + std::to_string(iSize) + " bytes found, at least " +
                        std::to_string(needed) + " expected (its structure runs past the end; checksum " +
                        Hex(stored) + " at the end, " + Hex(computed) + " computed)");
  }
  if (stored != computed)
    return Refuse(oModel, oReport,
                  "checksum mismatch: stored " + Hex(stored) + ", computed " + Hex(computed) +
                      At(iSize - kChecksumBytes));

  TEVModel model;
  std::vector<TEVModelDroppedAttribute> dropped;
  try {
    Table table(dropped);
    ReadAttributes(in, table);
    ReadBodies(in, table, model);
    const bool boundaries = in.Next(kBoundaryTag, sizeof kBoundaryTag);
    if (boundaries) ReadBoundaries(in, model);
    if (in.Remaining() != 0)
      throw Refusal{std::to_string(in.Remaining()) + " unexpected bytes after the last body" +
                    (boundaries ? "'s boundaries" : "") + At(in.Offset())};
  } catch (const Refusal& refusal) {
    return Refuse(oModel, oReport, "bad structure: " + refusal.message);
  }
  dropped.shrink_to_fit();
  oModel = std::move(model);
  oReport.dropped = std::move(dropped);
  return S_OK;
}

HRESULT TEVModelFile::Load(const std::string& iPath, TEVModel& oModel, TEVModelLoadReport& oReport) {
  oModel.RemoveAll();
  oReport = TEVModelLoadReport();
  // Non-blocking, so that a pipe without a writer is refused rather than waited on.
  const FileCloser file{::open(iPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.file < 0) return Refuse(oModel, oReport, "cannot open " + iPath + ": " + std::strerror(errno));
  struct stat status {};
  if (::fstat(file.file, &status) != 0)
    return Refuse(oModel, oReport, "cannot read " + iPath + ": " + std::strerror(errno));
  if (!S_ISREG(status.st_mode))
    return Refuse(oModel, oReport, "cannot load " + iPath + ": not a regular file");

  // The bytes are read once, into a buffer of the file's size.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.file, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Refuse(oModel, oReport, "cannot read " + iPath + ": " + std::strerror(errno));
    }
    if (n == 0) break;  // the file shrank since it was measured
    got += static_cast<std::size_t>(n);
  }
  return LoadFromBytes(bytes.data(), got, oModel, oReport);
}

std::string TEVModelDroppedAttribute::Describe() const {
  std::string text;
  switch (reason) {
    case TEVModelDropReason::kNotRegistered:
      text = "no attribute class is registered under this identifier";
      break;
    case TEVModelDropReason::kNoAttribute:
      text = "the attribute's creator gave no attribute";
      break;
    case TEVModelDropReason::kOtherKind:
      text = "the creator made an attribute of another kind";
      break;
    case TEVModelDropReason::kUnreadable:
      text = "the record cannot be read";
      break;
    case TEVModelDropReason::kNotReadToEnd:
      text = "the record was not read to its end";
      break;
    case TEVModelDropReason::kThrew:
      text = "rebuilding the attribute threw";
      break;
  }
  if (!detail.empty()) text += ": " + detail;
  return text;
}
