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
//   boundaries only when some body has a cell with a recorded boundary (TEVBody.h), so that a model
//              without any is saved byte for byte as before and older files load with none:
//              4 bytes "BNDS", then per body of the list above: count, then per cell with a
//              boundary, in increasing position: position, group count (1 for an edge), then per
//              group (shell, loop, vertex list) its size and the 1-based positions it lists
//   checksum   zlib crc32 of every byte before it
//
// Saving writes a temporary file beside the target, flushes it to disk, renames it over the target and
// flushes the folder, so a failed or interrupted save leaves the previous file as it was and a finished
// one survives a power cut. The temporary file is unnamed (O_TMPFILE) where the file system allows it,
// so a save killed while writing leaves nothing behind; it takes a short name (".tev-<16 hex
// digits>.tmp", whatever the target's length) only when complete, just before the rename. Elsewhere it
// is made under such a name, exclusively and never through a link, and removed on every failure path
// (a write beyond `ulimit -f` fails with EFBIG where SIGXFSZ is ignored; where it is not, the signal
// ends the process and only the unnamed file leaves nothing). Only a regular file is replaced: a folder,
// device, FIFO or socket at the target is refused; a link to a regular file stays, and the file it
// names is replaced. The new file keeps the mode of the file it replaces.
//
// Loading trusts no count or length beyond the bytes present, and its memory is linear in the file's
// size: identifiers and records are read in place, and each dropped attribute is reported once. A file
// with a bad magic, version, checksum or structure (an identifier that is empty or holds a NUL byte,
// and boundaries that the body would refuse: a position out of range or out of order, a listed cell
// of the wrong kind, an edge with three vertices or two lists, an empty loop, all named with the body
// and the cell, included) is refused as a whole, with a message saying what is wrong and at which byte
// offset, and the output model is left empty. An attribute whose record cannot be rebuilt (no class
// registered under its identifier, the creator gives nothing, UnStream throws or leaves bytes unread) is
// dropped: the cells that carried it load without it, and the report names the identifier, the offset, the
// reason and those cells; the rest of the model loads. Cells that shared one attribute share one
// attribute object again after load. Out-of-memory (std::bad_alloc) is not contained: it leaves the
// load with the model empty and nothing held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TEVModel.h"

// A cell by its 1-based positions: the body in the model, the cell in the body.
struct TEVSYS_API TEVModelCellPosition {
  int body;
  int cell;
  bool operator==(const TEVModelCellPosition& iOther) const {
    return body == iOther.body && cell == iOther.cell;
  }
};

enum class TEVModelDropReason {
  kNotRegistered,  // no attribute class is registered under the identifier
  kNoAttribute,    // the class's creator gave no attribute
  kOtherKind,      // the creator made an attribute that is not streamable or has another identifier
  kUnreadable,     // UnStream raised the stream's error
  kNotReadToEnd,   // UnStream left bytes of the record unread
  kThrew,          // the creator or UnStream threw another exception
};

// An attribute of the file that the load dropped. The offset is that of the byte where reading
// failed (the record's first byte when it was not read at all).
struct TEVSYS_API TEVModelDroppedAttribute {
  std::string identifier;
  std::size_t offset;
  TEVModelDropReason reason;
  // What the stream error or the exception said, or how many bytes were left; empty for the others.
  std::string detail;
  // The cells that carried the attribute, in file order; empty when none did.
  std::vector<TEVModelCellPosition> cells;

  // The reason in words, with the detail.
  std::string Describe() const;
};

struct TEVSYS_API TEVModelLoadReport {
  // Why the file was refused; empty after a successful load.
  std::string error;
  // In the order of the file's attribute table.
  std::vector<TEVModelDroppedAttribute> dropped;
};

class TEVSYS_API TEVModelFile {
 public:
  static constexpr std::uint32_t kFormatVersion = 1;

  // The file's bytes. E_FAIL with a message when an attribute cannot be saved (its identifier is not
  // registered, or its Stream throws).
  [[nodiscard]] static HRESULT SaveToBytes(const TEVModel& iModel, std::vector<unsigned char>& oBytes,
                                           std::string& oError);
  // Saves to the path (temporary file, flush, rename, flush of the folder). E_FAIL with a message, and
  // the target untouched, on any failure but the last (a target that is not a regular file included): when
  // the folder cannot be flushed after the rename, the target holds the new model but the rename may not
  // survive a power cut, and E_FAIL says so. Saved attributes are no longer dirty after S_OK.
  [[nodiscard]] static HRESULT Save(const TEVModel& iModel, const std::string& iPath, std::string& oError);

  // Loads the bytes into oModel (emptied first). S_OK when the model loaded, dropped attributes
  // included; E_FAIL when the file was refused (oReport.error says why, oModel stays empty).
  [[nodiscard]] static HRESULT LoadFromBytes(const unsigned char* iBytes, std::size_t iSize, TEVModel& oModel,
                                             TEVModelLoadReport& oReport);
  // Loads a regular file; E_FAIL with a message for anything else (a folder, a pipe) or when it cannot
  // be opened or read.
  [[nodiscard]] static HRESULT Load(const std::string& iPath, TEVModel& oModel, TEVModelLoadReport& oReport);
};
