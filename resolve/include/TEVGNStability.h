// The stability of the names of a body between two recomputes of a model, judged by qualified
// references (TEVGNQualifiedReference.h, TEVGNResolver.h): what a feature that stored a reference to a
// cell of the old body finds in the new one.
//
// Compare makes, for every named cell of the old body, its reference in the old body and resolves it
// in the new body; each old cell gets one line with one verdict:
//   kept:              resolved by an equal name to one cell, and its neighbourhood is intact: every
//                      stored named neighbour is found around the new cell with an equal name, and the
//                      new cell has no named neighbour that was not stored;
//   kept with changes: resolved by an equal name to one cell, with changes: the stored neighbours not
//                      found with an equal name (ChangedNeighbours) and the new cell's named neighbours
//                      that no stored neighbour matched (AddedNeighbours);
//   ambiguous:         several cells with an equal name and none ahead by the margin: the ranked
//                      candidates with their scores;
//   related:           no cell with an equal name, but cells whose names share a string: resolved to
//                      one of them (NewPosition) or not (ranked candidates);
//   lost:              no candidate (or one related cell too far from the neighbourhood), with the
//                      suggestions of the resolution;
// then one line per new cell:
//   new:               a named cell of the new body that no old reference resolved to (whatever the
//                      verdict) and that is not a candidate of an old line left without a cell (an
//                      ambiguous line, or a related one without a unique answer). The suggestions of a
//                      lost line do not count: a suggested cell is new unless something resolved to it.
// A new cell that several old references resolved to is claimed by all of them: each such line says so
// (Claimants). Every line with a new cell (resolved) is also judged the other way: the new cell's
// reference, made in the new body, resolved in the old one; the line is one-to-one when it comes back
// to its own old cell.
//
// Cost. Each body is indexed once; the references of cells are never written out as strings: the names
// of one body are read against the other once per distinct name, and cells whose references are equal
// (the same name and the same names around them, in the same roles and order) share one judgement, so
// lines stay small whatever the sharing (2,000 cells of one name without boundaries: one judgement).
// The time is linear in the cells and their neighbours when a name is carried by a bounded number of
// cells; k cells of one name with k different neighbourhoods cost k^2 matches, as k resolutions of k
// candidates do.
//
// Body pairing (PairBodies): which body of the old model is compared with which body of the new one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "TEVGNModelExport.h"
#include "TEVGNResolver.h"
#include "TEVSysTypes.h"

class TEVBody_var;
class TEVGNNameManager;

// The verdicts, in the order reports list their counts.
enum class TEVGNVerdict : std::uint8_t { kKept, kKeptWithChanges, kAmbiguous, kRelated, kLost, kNew };
inline constexpr std::size_t kTEVGNVerdictCount = 6;

struct TEVGNStabilityLine {
  TEVGNVerdict verdict = TEVGNVerdict::kLost;
  int oldPosition = 0;  // the old cell; 0 on a new line
  int newPosition = 0;  // the cell resolved to, or the new cell of a new line; 0 when none
  // The old cells (positions, increasing) that resolved to newPosition, this one among them, when two
  // or more did; empty otherwise. It views the report's memory: valid, in a copy of the line too, as
  // long as the report holds this comparison.
  std::span<const int> claimants;
  // The other way (lines with a newPosition, new lines excepted): the outcome of the new cell's
  // reference in the old body and the cell it resolved to (0 when not resolved).
  bool backJudged = false;
  TEVGNResolution::Outcome backOutcome = TEVGNResolution::Outcome::kLost;
  int backPosition = 0;
  bool OneToOne() const { return backJudged && backPosition == oldPosition && oldPosition != 0; }

  // Internal: the judgements the line shares with the lines of equal references, and the report that
  // made the line (a line of another report, or one made by hand, is refused by the report's queries).
  std::uint32_t forward = 0;  // 0: none (a new line); else 1 + its index
  std::uint32_t back = 0;     // 0: not judged back; else 1 + its index
  std::uint64_t report = 0;
};

class TEVGN_API TEVGNStabilityReport {
 public:
  TEVGNStabilityReport();
  ~TEVGNStabilityReport();
  TEVGNStabilityReport(TEVGNStabilityReport&&) noexcept;
  TEVGNStabilityReport& operator=(TEVGNStabilityReport&&) noexcept;
  TEVGNStabilityReport(const TEVGNStabilityReport&) = delete;
  TEVGNStabilityReport& operator=(const TEVGNStabilityReport&) = delete;

  // Judges every named cell of the old body in the new one (replacing any earlier report). Either body
  // may be null: a body only in the new model gives new lines only, one only in the old model lost
  // lines without suggestions. The two managers may be one. E_FAIL when a body cannot be indexed
  // (the traces of TEVGNResolver::Index, then 100 of "TEVGNStabilityReport::Compare"); the report is
  // then empty. Each body's index is valid, and the report with it, until its cells or names change.
  // A memory shortage raises std::bad_alloc and leaves the report empty too, holding nothing.
  [[nodiscard]] HRESULT Compare(const TEVBody_var& iOld, TEVGNNameManager& iOldManager,
                                const TEVBody_var& iNew, TEVGNNameManager& iNewManager);

  // The old body's named cells in body order, then the new lines in body order.
  const std::vector<TEVGNStabilityLine>& Lines() const;
  // How many lines have each verdict, by TEVGNVerdict.
  const std::array<std::size_t, kTEVGNVerdictCount>& Counts() const;
  // The old body's cells without a name (they have no line).
  std::size_t UnnamedOld() const;

  // The resolution behind a line, in full: the old cell's reference resolved in the new body (iBack
  // false), or the new cell's reference resolved in the old body (iBack true). E_FAIL (trace 100 of
  // "TEVGNStabilityReport::GetResolution") for a line without that resolution (a new line; iBack on a
  // line not judged back) and for a line that is not one of this report's Lines (or a copy of one):
  // the queries below answer such a line with nothing.
  [[nodiscard]] HRESULT GetResolution(const TEVGNStabilityLine& iLine, bool iBack,
                                      TEVGNResolution& oResolution) const;
  // The same parts without copies, for lines by the thousand: the ranked candidates (ambiguous,
  // related; the leader first when resolved), the suggestions (lost), the basis and the margin.
  std::span<const TEVGNResolution::Candidate> Candidates(const TEVGNStabilityLine& iLine) const;
  std::span<const TEVGNResolution::Candidate> Suggestions(const TEVGNStabilityLine& iLine) const;
  TEVGNResolution::Basis Basis(const TEVGNStabilityLine& iLine) const;
  // The stored neighbours (old positions) that the new cell lacks with an equal name, and the new
  // cell's named neighbours (new positions) that no stored neighbour matched; empty on a line without
  // a new cell.
  std::vector<int> ChangedNeighbours(const TEVGNStabilityLine& iLine) const;
  std::span<const int> AddedNeighbours(const TEVGNStabilityLine& iLine) const;

  // Pairing of the bodies of two models. Per body: its label, the UUID of the operation that made it
  // (empty when the model does not say: models saved before operations were recorded), and whether
  // it is the model's final result (the result of the last operation).
  struct BodyInfo {
    std::string label;
    std::string operation;
    bool final = false;
  };
  enum class Pairing : std::uint8_t { kFinalResult, kOperation, kLabel, kUnpaired };
  struct BodyPair {
    int oldBody = -1;  // index in the old list; -1: only in the new model
    int newBody = -1;  // index in the new list; -1: only in the old model
    Pairing pairing = Pairing::kUnpaired;
    bool operator==(const BodyPair&) const = default;
  };
  // The final results are paired with each other, whatever their labels and operations (a reorder of
  // features changes which operation comes last). Every other body is paired with a body of the
  // other model made by the same operation (where an operation made several bodies, as a split does,
  // those with equal labels first, then the others in their order); by an equal label only when one
  // of the two has no operation recorded (a label alone never pairs two bodies whose operations are
  // known). Each body is in one pair at most; a body left over is unpaired. The pairs come in the old
  // model's order, then the new model's unpaired bodies in theirs.
  static std::vector<BodyPair> PairBodies(std::span<const BodyInfo> iOld, std::span<const BodyInfo> iNew);

  // "kept", "kept with changes", "ambiguous", "related", "lost", "new"; and "final result",
  // "operation", "label", "unpaired".
  static const char* VerdictName(TEVGNVerdict iVerdict);
  static const char* PairingName(Pairing iPairing);

 private:
  class Data;
  std::unique_ptr<Data> _data;
};
