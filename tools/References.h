// The tool's qualified references: `tevgn ref` writes the reference of a cell (its record, the record's
// hex, or a JSON form that carries the record), and `tevgn resolve --ref` reads any of the three back and
// prints what the library's resolver answers in a body. The library makes, reads and resolves the
// references; this part only finds the cells, reads the files and prints.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ModelView.h"
#include "TEVGNQualifiedReference.h"
#include "TEVGNResolver.h"

namespace tevgn {

// A group's role in the words of the JSON outputs ("outer_loop", "faces", ...); the record holds numbers.
const char* RoleName(TEVGNQualifiedReference::Role iRole);
// A resolution's verdict ("resolved", "ambiguous", "lost") and basis ("equal_name", "related_name",
// "neighbourhood"), in the words the tool and the Python module both write.
const char* VerdictName(TEVGNResolution::Outcome iOutcome);
const char* BasisName(TEVGNResolution::Basis iBasis);

// The record's bytes as lower-case hex, and back: false for an odd length or a character that is not a
// hex digit (white space between the digits is skipped).
std::string ToHex(const std::vector<std::uint8_t>& iBytes);
bool FromHex(std::string_view iText, std::vector<std::uint8_t>& oBytes);

// The reference of the cell, made by the library's resolver over the cell's body. False, with a message,
// when the library cannot index the body or make the reference (a cell without a name among them).
bool MakeReference(const ModelView& iModel, const CellView& iCell, TEVGNQualifiedReference& oReference,
                   std::string& oError);

// The JSON form of the reference (docs/ref.schema.json): where it was made (the tool's format, the
// model, the body, the cell), then the library's JSON form: its version, kind, name, strength,
// neighbourhood and its record in hex. False, with a message, when the library gives none (a name that
// is not UTF-8: the record holds it, JSON cannot).
bool WriteReferenceJson(const ModelView& iModel, const CellView& iCell,
                        const TEVGNQualifiedReference& iReference, std::ostream& iOut, std::string& oError);

// A reference read from its JSON form, as the tool writes it or as the library alone writes it (no
// "format": one that is there must be 1): the library reads it, and refuses it when its members do not
// say what its record says. oBody is the body it was made in, when it says. False for a damaged form,
// with a message "SOURCE:LINE:COLUMN: what is wrong" (and the library's traces, to the caller's sink).
bool ReadReferenceJson(std::string_view iText, const std::string& iSource,
                       TEVGNQualifiedReference& oReference, std::string& oBody, std::string& oError);

// A reference read from a file's bytes: a record, its hex, or the JSON form (then oBody is the body the
// reference was made in, else it is left empty). False for damaged input, with a message that starts with
// the file's path and says what is wrong and where; the JSON form is refused when its members do not say
// what its record says.
bool ReadReference(const std::string& iBytes, const std::string& iPath, TEVGNQualifiedReference& oReference,
                   std::string& oBody, std::string& oError);

// The reference resolved in the body: false, with a message, when the library cannot index the body.
bool ResolveReference(const ModelView& iModel, const BodyView& iBody,
                      const TEVGNQualifiedReference& iReference, TEVGNResolution& oResolution,
                      std::string& oError);

// The labels of a body's cells by name, read once, to put the names a resolution gives in words.
class CellLabels {
 public:
  explicit CellLabels(const BodyView& iBody);
  // The cells of the dimension that carry the name (its strings as the name holds them), by label and
  // joined by "/" ("Fillet.v3", "Pad.e12/Pad.e13"); the name itself when no cell carries it.
  std::string Of(int iDimension, const std::vector<std::string>& iName) const;

 private:
  std::unordered_map<std::string, std::string> _labels;
};

// Which body of a model first carries each name, read once over the model's bodies in their order (the
// order of the operations that made them): the operation that made the name, since the operations after
// it carry a name over unchanged. A name's digest cannot say which operation's identifier went into it;
// the model's history can.
class NameOrigins {
 public:
  explicit NameOrigins(const ModelView& iModel);
  // The first body with a cell of the dimension that carries the name, or null.
  const BodyView* Of(int iDimension, const std::vector<std::string>& iName) const;

 private:
  std::unordered_map<std::string, const BodyView*> _first;
};

// The neighbours that decided a resolution, by role in the resolver's order and by the labels of the
// cells that carry their names in the body where they were found: "its vertices Fillet.v13 and
// Fillet.v17; its face Fillet.f2". With iOrigins, then the operations that made those names, by their
// bodies' labels and identifiers: "; names made by Pad (UUID)". Empty without deciders.
std::string DecidedBy(const std::vector<TEVGNResolution::Decider>& iDeciders, const CellLabels& iLabels,
                      const NameOrigins* iOrigins = nullptr);
// The same as the line the text outputs write under a resolution's why: "decided by ..." for a
// resolved answer, "the best alone has ..." for another (nothing was decided there); empty without
// deciders.
std::string DecidersLine(const TEVGNResolution& iResolution, const CellLabels& iLabels,
                         const NameOrigins* iOrigins);

// The answer in words (the verdict, the cell, ranked candidates with scores, suggestions and the why) or as
// JSON (docs/resolve-ref.schema.json).
void WriteReferenceResolution(const ModelView& iModel, const BodyView& iBody, const std::string& iRefPath,
                              const TEVGNQualifiedReference& iReference, const TEVGNResolution& iResolution,
                              bool iJson, std::ostream& iOut);

}  // namespace tevgn
