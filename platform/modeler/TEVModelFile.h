// Model files: a model's bodies, their cells, the expected-cell lists and each cell's streamable
// attributes.
//
// Format (version 1). Integers are unsigned 32-bit little-endian and texts a length then bytes, as
// TEVMathStream writes them:
//   magic      8 bytes "TEVMODEL"
//   version    1
//   attributes count, then per attribute: identifier name (text), record length, record bytes
//              (what the attribute's Stream wrote). An attribute carried by several cells is saved once.
//   bodies     count, then per body:
//                cells: count, then per cell: dimension (0-3), number of attributes, then the
//                       1-based indexes of its attributes in the attribute table
//                expected cells: count, then per entry the 1-based cell position, 0 for a null entry
//   checksum   zlib crc32 of every byte before it
//
// Saving writes a temporary file beside the target, flushes it to disk and renames it over the target,
// so a failed or interrupted save leaves the previous file as it was.
//
// Loading trusts no count or length beyond the bytes present. A file with a bad magic, version,
// checksum or structure is refused as a whole, with a message saying what is wrong and at which byte
// offset, and the output model is left empty. An attribute whose record cannot be rebuilt (no class
// registered under its identifier, the creator gives nothing, UnStream throws a stream error or leaves
// bytes unread) is dropped: the cells that carried it load without it, and the report names each such
// cell, the identifier and the offset; the rest of the model loads. Cells that shared one attribute
// share one attribute object again after load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TEVModel.h"

// An attribute that the load dropped from a cell. Body and cell are 1-based positions; both are 0
// when no cell referred to the attribute. The offset is that of the byte where reading failed (the
// record's first byte when it was not read at all).
struct TEVSYS_API TEVModelDroppedAttribute {
  int body;
  int cell;
  std::string identifier;
  std::size_t offset;
  std::string reason;
};

struct TEVSYS_API TEVModelLoadReport {
  // Why the file was refused; empty after a successful load.
  std::string error;
  std::vector<TEVModelDroppedAttribute> dropped;
};

class TEVSYS_API TEVModelFile {
 public:
  static constexpr std::uint32_t kFormatVersion = 1;

  // The file's bytes. E_FAIL with a message when an attribute cannot be saved (its identifier is not
  // registered, or its Stream throws).
  static HRESULT SaveToBytes(const TEVModel& iModel, std::vector<unsigned char>& oBytes, std::string& oError);
  // Saves to the path (temporary file, flush, rename). E_FAIL with a message, and the target
  // untouched, on any failure. Saved attributes are no longer dirty.
  static HRESULT Save(const TEVModel& iModel, const std::string& iPath, std::string& oError);

  // Loads the bytes into oModel (emptied first). S_OK when the model loaded, dropped attributes
  // included; E_FAIL when the file was refused (oReport.error says why, oModel stays empty).
  static HRESULT LoadFromBytes(const unsigned char* iBytes, std::size_t iSize, TEVModel& oModel,
                               TEVModelLoadReport& oReport);
  static HRESULT Load(const std::string& iPath, TEVModel& oModel, TEVModelLoadReport& oReport);
};
