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
#pragma once

#include <cstdint>
#include <span>
#include <string>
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
};
