#include "TEVModelFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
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
  } catch (const TEVMathStreamError& error) {
    oError = std::string("cannot save: ") + error.what();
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

// Reads a count and refuses it when the bytes left cannot hold that many items of iMinBytes each.
std::uint32_t ReadCount(TEVMathStream& ioIn, std::size_t iMinBytes, const char* iWhat) {
  const std::size_t offset = ioIn.ReadOffset();
  std::uint32_t count = 0;
  ioIn.ReadULong(count, "");
  if (count > ioIn.Remaining() / iMinBytes)
    throw Refusal{std::string(iWhat) + " count " + std::to_string(count) + " exceeds what the remaining " +
                  std::to_string(ioIn.Remaining()) + " bytes can hold" + At(offset)};
  return count;
}

// One attribute of the file's table, as the load rebuilt it (or could not).
struct LoadedAttribute {
  std::string identifier;
  TEVNUVStreamAttribute* attribute = nullptr;  // the loader's reference, or null when dropped
  std::size_t failOffset = 0;
  std::string reason;
  bool referenced = false;
};

// Releases the loader's references on every rebuilt attribute, however the load ends.
struct LoadedTable {
  std::vector<LoadedAttribute> entries;
  LoadedTable() = default;
  LoadedTable(const LoadedTable&) = delete;
  LoadedTable& operator=(const LoadedTable&) = delete;
  ~LoadedTable() {
    for (LoadedAttribute& entry : entries)
      if (entry.attribute) entry.attribute->Release();
  }
};

void Rebuild(LoadedAttribute& ioEntry, const std::vector<unsigned char>& iRecord, std::size_t iRecordOffset) {
  ioEntry.failOffset = iRecordOffset;
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find(ioEntry.identifier.c_str());
  if (!definition || !definition->GetCreator()) {
    ioEntry.reason = "no attribute class is registered under this identifier";
    return;
  }
  TEVNUVAttribute* made = definition->CreateAttribute();
  if (!made) {
    ioEntry.reason = "the attribute's creator gave no attribute";
    return;
  }
  auto* attribute = dynamic_cast<TEVNUVStreamAttribute*>(made);
  if (!attribute || made->GetAttributeId() != definition->GetIdentifier()) {
    made->Release();
    ioEntry.reason = "the creator made an attribute of another kind";
    return;
  }
  TEVMathStream record(iRecord);
  try {
    attribute->UnStream(record);
  } catch (const TEVMathStreamError& error) {
    attribute->Release();
    ioEntry.failOffset = iRecordOffset + error.Offset();
    ioEntry.reason = std::string("the record cannot be read: ") + error.what() + " of the record";
    return;
  }
  if (record.Remaining() != 0) {
    attribute->Release();
    ioEntry.failOffset = iRecordOffset + record.ReadOffset();
    ioEntry.reason = std::to_string(record.Remaining()) + " bytes of the record were left unread";
    return;
  }
  attribute->SetDirty(0);
  ioEntry.attribute = attribute;
}

void ReadBodies(TEVMathStream& ioIn, LoadedTable& ioTable, TEVModel& oModel, TEVModelLoadReport& oReport) {
  const std::uint32_t bodyCount = ReadCount(ioIn, kMinBodyBytes, "body");
  for (std::uint32_t b = 1; b <= bodyCount; ++b) {
    TEVBody_var body = TEVBody::Create();
    if (!body) throw Refusal{"no memory for body " + std::to_string(b)};
    const std::uint32_t cellCount = ReadCount(ioIn, kMinCellBytes, "cell");
    for (std::uint32_t c = 1; c <= cellCount; ++c) {
      const std::size_t cellOffset = ioIn.ReadOffset();
      std::uint32_t dimension = 0;
      ioIn.ReadULong(dimension, "");
      if (dimension > 3)
        throw Refusal{"cell dimension " + std::to_string(dimension) + " is not 0 to 3" + At(cellOffset)};
      TEVCell* cell = body->CreateCell(static_cast<int>(dimension));
      if (!cell) throw Refusal{"no memory for cell " + std::to_string(c) + " of body " + std::to_string(b)};
      const std::uint32_t refCount = ReadCount(ioIn, kMinIndexBytes, "cell attribute");
      std::set<std::string> identifiers;
      for (std::uint32_t r = 0; r < refCount; ++r) {
        const std::size_t refOffset = ioIn.ReadOffset();
        std::uint32_t index = 0;
        ioIn.ReadULong(index, "");
        if (index < 1 || index > ioTable.entries.size())
          throw Refusal{"attribute index " + std::to_string(index) + " is not 1 to " +
                        std::to_string(ioTable.entries.size()) + At(refOffset)};
        LoadedAttribute& entry = ioTable.entries[index - 1];
        if (!identifiers.insert(entry.identifier).second)
          throw Refusal{"a cell lists two attributes of identifier \"" + entry.identifier + "\"" +
                        At(refOffset)};
        entry.referenced = true;
        if (entry.attribute) {
          cell->PutAttribute(entry.attribute);
        } else {
          oReport.dropped.push_back(
              {static_cast<int>(b), static_cast<int>(c), entry.identifier, entry.failOffset, entry.reason});
        }
      }
    }
    const std::uint32_t expectedCount = ReadCount(ioIn, kMinIndexBytes, "expected cell");
    TEVListPtrTEVCell expected;
    for (std::uint32_t e = 0; e < expectedCount; ++e) {
      const std::size_t entryOffset = ioIn.ReadOffset();
      std::uint32_t position = 0;
      ioIn.ReadULong(position, "");
      if (position > cellCount)
        throw Refusal{"expected cell " + std::to_string(position) + " is not 0 to " +
                      std::to_string(cellCount) + At(entryOffset)};
      expected.Append(position == 0 ? nullptr : body->GetCell(static_cast<int>(position)));
    }
    body->SetExpectedCells(expected);
    oModel.AddBody(body);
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

}  // namespace

HRESULT TEVModelFile::SaveToBytes(const TEVModel& iModel, std::vector<unsigned char>& oBytes,
                                  std::string& oError) {
  return Write(iModel, oBytes, oError, nullptr);
}

HRESULT TEVModelFile::Save(const TEVModel& iModel, const std::string& iPath, std::string& oError) {
  std::vector<unsigned char> bytes;
  std::vector<TEVNUVStreamAttribute*> saved;
  if (FAILED(Write(iModel, bytes, oError, &saved))) return E_FAIL;

  const std::string temporary = iPath + ".tmp." + std::to_string(::getpid());
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) {
    oError = "cannot create " + temporary + ": " + std::strerror(errno);
    return E_FAIL;
  }
  const tev_test::ModelSaveFault fault = tev_test::GetModelSaveFault();
  const std::size_t toWrite =
      fault == tev_test::ModelSaveFault::kDuringWrite ? bytes.size() / 2 : bytes.size();
  std::string failure;
  if (!WriteAll(file, bytes.data(), toWrite)) {
    failure = "cannot write " + temporary + ": " + std::strerror(errno);
  } else if (fault == tev_test::ModelSaveFault::kDuringWrite) {
    failure = "cannot write " + temporary + ": write interrupted (test fault)";
  } else if (::fsync(file) != 0) {
    failure = "cannot flush " + temporary + ": " + std::strerror(errno);
  }
  if (::close(file) != 0 && failure.empty())
    failure = "cannot close " + temporary + ": " + std::strerror(errno);
  if (failure.empty() && fault == tev_test::ModelSaveFault::kBeforeRename)
    failure = "cannot rename " + temporary + " to " + iPath + ": interrupted before the rename (test fault)";
  if (failure.empty() && ::rename(temporary.c_str(), iPath.c_str()) != 0)
    failure = "cannot rename " + temporary + " to " + iPath + ": " + std::strerror(errno);
  if (!failure.empty()) {
    ::unlink(temporary.c_str());
    oError = failure;
    return E_FAIL;
  }
  // Make the rename itself durable; the new file is complete whether or not this succeeds.
  const int directory = ::open(DirectoryOf(iPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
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

  TEVMathStream in(std::vector<unsigned char>(iBytes, iBytes + (iSize - kChecksumBytes)));
  std::vector<unsigned char> magic;
  std::uint32_t version = 0;
  in.ReadBytes(sizeof kMagic, magic, "the magic");
  in.ReadULong(version, "");
  if (version != kFormatVersion)
    return Refuse(oModel, oReport,
                  "unsupported format version " + std::to_string(version) + " (this modeler reads " +
                      std::to_string(kFormatVersion) + ")" + At(sizeof kMagic));

  std::uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
    stored |= static_cast<std::uint32_t>(iBytes[iSize - kChecksumBytes + static_cast<std::size_t>(i)])
              << (8 * i);
  const std::uint32_t computed = Crc32(iBytes, iSize - kChecksumBytes);
  if (stored != computed)
    return Refuse(oModel, oReport,
                  "checksum mismatch: stored " + Hex(stored) + ", computed " + Hex(computed) +
                      At(iSize - kChecksumBytes));

  LoadedTable table;
  TEVModel model;
  try {
    const std::uint32_t attributeCount = ReadCount(in, kMinAttributeBytes, "attribute");
    for (std::uint32_t a = 0; a < attributeCount; ++a) {
      const std::size_t nameOffset = in.ReadOffset();
      char* name = nullptr;
      in.ReadString(name, "");
      LoadedAttribute entry;
      entry.identifier = name;
      ::operator delete(name);
      if (entry.identifier.empty()) throw Refusal{"empty attribute identifier" + At(nameOffset)};
      std::uint32_t length = 0;
      in.ReadULong(length, "");
      const std::size_t recordOffset = in.ReadOffset();
      std::vector<unsigned char> record;
      in.ReadBytes(length, record, "an attribute record");
      table.entries.push_back(std::move(entry));
      Rebuild(table.entries.back(), record, recordOffset);
    }
    ReadBodies(in, table, model, oReport);
    if (in.Remaining() != 0)
      throw Refusal{std::to_string(in.Remaining()) + " unexpected bytes after the last body" +
                    At(in.ReadOffset())};
  } catch (const Refusal& refusal) {
    return Refuse(oModel, oReport, "bad structure: " + refusal.message);
  } catch (const TEVMathStreamError& error) {
    return Refuse(oModel, oReport, std::string("bad structure: ") + error.what());
  }
  for (const LoadedAttribute& entry : table.entries) {
    if (!entry.attribute && !entry.referenced)
      oReport.dropped.push_back({0, 0, entry.identifier, entry.failOffset, entry.reason});
  }
  oModel = std::move(model);
  return S_OK;
}

HRESULT TEVModelFile::Load(const std::string& iPath, TEVModel& oModel, TEVModelLoadReport& oReport) {
  oModel.RemoveAll();
  oReport = TEVModelLoadReport();
  std::ifstream file(iPath, std::ios::binary);
  if (!file) return Refuse(oModel, oReport, "cannot open " + iPath + ": " + std::strerror(errno));
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  if (file.bad()) return Refuse(oModel, oReport, "cannot read " + iPath);
  return LoadFromBytes(bytes.data(), bytes.size(), oModel, oReport);
}
