// A qualified reference to a cell: what a feature stores to find "this face" or "this edge" again after
// a recompute. It holds the cell's kind (dimension), its name's strings and the names of its
// neighbourhood, and never a position or the order in which a modeler reports cells:
//   a face:   the edges of each loop (the outer loop first, each inner loop a group of its own) and the
//             faces that share an edge with it;
//   an edge:  its faces and its vertices;
//   a vertex: its edges and its faces;
//   a volume: the faces of each shell.
// A neighbour without a name is kept as an empty list of strings (unnamed): it counts in nothing.
// TEVGNResolver (TEVGNResolver.h) makes references from a body and resolves them in another.
//
// A plain value: copy it, compare it, keep it in a feature. Write and Read turn it into a versioned
// binary record and back; Read refuses a damaged record with a message that says what is wrong at
// which byte (and trace 100 to 900 of "TEVGNQualifiedReference::Read"), and allocates for no count it
// has not first checked against the bytes left, so it takes memory in proportion to the record.
// WriteJson and ReadJson do the same for its JSON form (below), for a feature kept as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TEVGNModelExport.h"
#include "TEVSysTypes.h"

class TEVGN_API TEVGNQualifiedReference {
 public:
  // What a group of neighbours is to the cell. The values are written in records: never renumber.
  enum class Role : std::uint8_t {
    kOuterLoop = 1,      // a face's first loop: its edges in order around it
    kInnerLoop = 2,      // each further loop of a face (a hole)
    kAdjacentFaces = 3,  // a face's edge-adjacent faces
    kFaces = 4,          // an edge's or a vertex's faces
    kEdges = 5,          // a vertex's edges
    kVertices = 6,       // an edge's vertices, start then end
    kShell = 7,          // a volume's shells
  };
  struct Group {
    Role role = Role::kOuterLoop;
    // One entry per neighbour, in the order the body lists them; an empty entry is an unnamed cell.
    std::vector<std::vector<std::string>> names;
    bool operator==(const Group&) const = default;
  };

  // The first record version, the one Write writes.
  static constexpr std::uint16_t kRecordVersion = 1;

  int kind = 0;                      // 0 vertex, 1 edge, 2 face, 3 volume
  std::vector<std::string> name;     // the cell's name's strings, as its name holds them
  std::vector<Group> neighbourhood;  // the groups above, in that order for the kind
  // Set at creation: true when, in the body the reference was made in, no other cell of the same kind
  // with an equal name had the same neighbourhood (the same names in the same roles), so that the
  // neighbourhood tells the cell apart; false for a symmetric split, whose pieces only their positions
  // tell apart: such a reference resolves as ambiguous.
  bool strong = false;

  bool operator==(const TEVGNQualifiedReference&) const = default;

  // Replaces oRecord's content with the reference's record: a magic, the version, the kind, the
  // strength, the name, the groups, and a checksum of all of it. E_FAIL (trace 100 of
  // "TEVGNQualifiedReference::Write") for a reference that no record can hold: a kind outside 0-3, no
  // name, an empty string or one with a NUL, a role outside the list.
  [[nodiscard]] HRESULT Write(std::vector<std::uint8_t>& oRecord) const;
  // Reads a whole record into oReference. On failure oReference is left empty (a default reference),
  // oError says what is wrong and at which byte, and the trace tells which check refused it.
  [[nodiscard]] static HRESULT Read(std::span<const std::uint8_t> iRecord,
                                    TEVGNQualifiedReference& oReference, std::string& oError);

  // The JSON form: one object that says the whole reference in words, so that a reader needs nothing
  // else, and carries its record in hex as a seal:
  //   "version": 1, "kind": "edge", "name": ["..."], "strong": true,
  //   "neighbourhood": [{"role": "faces", "names": [["..."], []]}, ...], "record": "5445..."
  // Kinds and roles are spelled by KindName and RoleName; a neighbour without a name is []. The layout
  // is fixed (two spaces per level, one member or element per line, a line end after the object), so
  // that one reference always gives the same text.
  //
  // A caller may put members of its own before the reference's (where the reference was made, its own
  // format number): strings, or integers.
  struct JsonMember {
    std::string key;
    std::string text;         // a string member's value
    std::int64_t number = 0;  // an integer member's value, when isNumber
    bool isNumber = false;
    std::size_t at = 0;  // where a member read from a JSON form has its value (a byte offset)
  };
  // The largest JSON form ReadJson reads.
  static constexpr std::size_t kMaxJsonSize = std::size_t{1} << 24;

  // "vertex", "edge", "face", "volume" for the kinds 0 to 3; nullptr for any other.
  static const char* KindName(int iKind);
  // "outer_loop", "inner_loop", "adjacent_faces", "faces", "edges", "vertices", "shell"; nullptr for a
  // value outside the list.
  static const char* RoleName(Role iRole);

  // Replaces oText with the reference's JSON form, after iOwn's members. E_FAIL, oText empty, for a
  // reference that no record can hold (trace 100 of "TEVGNQualifiedReference::WriteJson"), for a string
  // of the reference that is not well-formed UTF-8 (200: JSON cannot hold it as it is; its record can),
  // and for a member of iOwn without key or with the key of another member (300). A string of iOwn that
  // is not well-formed UTF-8 is written with U+FFFD for each byte that starts no sequence.
  [[nodiscard]] HRESULT WriteJson(std::string& oText, std::span<const JsonMember> iOwn = {}) const;

  // Reads a JSON form into oReference. The reader is strict: the text is UTF-8 JSON of at most
  // kMaxJsonSize bytes; every member of the reference is there but "version" and "record" (one of the
  // two is needed: the record holds its version), none twice, none unknown; numbers are whole and in
  // range; strings are neither empty nor hold a NUL; only the form's own nesting is read, so no input
  // nests deeper (a value where another kind is expected is refused at its first byte). Memory grows
  // with the text read and with no count. When the form carries its record, the record must read and
  // say what the members say. On failure oReference is left empty, oError says what is wrong and at
  // which byte, and the trace of "TEVGNQualifiedReference::ReadJson" tells which check refused it:
  // 100 too large, 200 not JSON, 300 a value of the wrong type, 400 a number out of range, 500 a member
  // twice, 600 an unknown member, 700 a member missing, 800 a value no reference holds (a version, kind
  // or role it does not know, an empty string), 900 a record that is refused, 1000 a member that does
  // not say what the record says.
  [[nodiscard]] static HRESULT ReadJson(std::string_view iText, TEVGNQualifiedReference& oReference,
                                        std::string& oError);
  // The same, taking also the members of a caller's own whose keys iOwnKeys lists (a string or an
  // integer each; any other value is refused as of the wrong type) into oOwn, in the order of the text.
  // oError then says what is wrong without the place, and oErrorAt is the byte at fault.
  [[nodiscard]] static HRESULT ReadJson(std::string_view iText, std::span<const std::string_view> iOwnKeys,
                                        TEVGNQualifiedReference& oReference, std::vector<JsonMember>& oOwn,
                                        std::string& oError, std::size_t& oErrorAt);
};
