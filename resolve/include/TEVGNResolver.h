// Makes qualified references (TEVGNQualifiedReference.h) from the cells of a body and finds them again,
// in the same body or in the body of a recompute, by score rather than by filter.
//
// Index reads the name of every cell of a body through a name manager (cells without a name are kept
// as unnamed) and keeps the names, each with a reference of its own, and the body. The index is valid
// until the body's cells, boundaries or names change: index it again then. Building it is O(cells +
// strings); a reference is then made and resolved in time that depends on its neighbourhood and on the
// number of cells sharing its name's strings, not on the size of the body.
//
// Resolution. The candidates are the cells of the reference's kind whose name is equal to the stored
// name (IsEqual); when there is none, those whose name shares a string with it (Match: related). Each
// candidate is scored by how much of the stored neighbourhood it has: every stored neighbour, in its
// role (the outer loop apart from the inner loops), is looked for among the candidate's neighbours,
// by equal name first, then by a shared string (neighbours split and merge too). A neighbour counts
// with an inverse-frequency weight, ln((C + 1) / f) among C candidates of which f have it, so that a
// name every candidate has weighs little and the names that tell candidates apart weigh most; the
// score is the weight found over the weight stored, 0 to 1. A neighbour that is nowhere keeps the
// highest weight in the sum stored, so it lowers every score alike and rejects no candidate. A
// candidate is not marked down for neighbours the stored cell lacked (a piece of a split gains the cut).
//   resolved:  one candidate whose score leads the next by at least kTEVGNResolveMargin, unless the
//              next has that share of the stored weight that the leader lacks, or the one cell with an
//              equal name (the name alone is the evidence today's names give) unless the two
//              neighbourhoods are mostly strangers: at most half of the stored neighbours around it and
//              at most half of its own named neighbours among the stored (another cell named alike);
//   ambiguous: several candidates without such a lead: all of them, ranked, with their scores. Where
//              the next holds stored neighbours that the leader lacks, the cell was cut between them
//              (or they were joined into it): taking the leader would be a guess;
//   lost:      no candidate, one related cell that scores below the margin, or one equal-named cell
//              whose neighbourhood is mostly another's. Suggestions then: those cells, and, when no cell
//              of the kind shares a string with the name (the cell was renamed), the cells of the kind
//              around the stored neighbours, ranked by score (at most 4,096 of them, gathered around at
//              most 16,384 cells that carry the neighbours' strings, so that a string half the body
//              shares costs one lookup no more than that). They are offered, never taken.
// Every answer says why: the basis, the margin, and the stored neighbours that decided between the
// leader and the next (found around the leader, not around the next).
//
// Memory. A shortage raises std::bad_alloc, as everywhere in the library (which catches no exception):
// Index then leaves the resolver without an index, CreateReference and Resolve leave their result
// empty, and nothing that the call took is kept.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TEVGNModelExport.h"
#include "TEVGNQualifiedReference.h"
#include "TEVSysTypes.h"

class TEVBody_var;
class TEVGNNameManager;
class TEVGNResolveIndex;

// The lead that a best candidate needs over the next one to be taken, on scores from 0 to 1.
inline constexpr double kTEVGNResolveMargin = 0.1;
// The most suggestions a lost reference carries.
inline constexpr int kTEVGNMaxSuggestions = 8;

struct TEVGNResolution {
  enum class Outcome { kResolved, kAmbiguous, kLost };
  // Which name found the candidates: an equal name, a related one, or none (suggestions found by the
  // neighbourhood alone).
  enum class Basis { kEqualName, kRelatedName, kNeighbourhood };
  struct Candidate {
    int position = 0;    // the cell's position in the indexed body
    double score = 0.0;  // 0 to 1
    int found = 0;       // stored named neighbours found around it
    int stored = 0;      // stored named neighbours
  };
  // A stored neighbour that the leader has and the next candidate does not, with its weight.
  struct Decider {
    TEVGNQualifiedReference::Role role = TEVGNQualifiedReference::Role::kOuterLoop;
    std::vector<std::string> name;
    double weight = 0.0;
  };

  Outcome outcome = Outcome::kLost;
  Basis basis = Basis::kNeighbourhood;
  int position = 0;     // the cell, when resolved; 0 otherwise
  double margin = 0.0;  // the leader's score minus the next one's (the leader's own with one candidate)
  std::vector<Candidate> candidates;   // ranked, best first (ties by position)
  std::vector<Candidate> suggestions;  // for a lost reference, ranked
  std::vector<Decider> deciders;
  std::string why;  // one line that says all of the above in words
};

class TEVGN_API TEVGNResolver {
 public:
  TEVGNResolver();
  ~TEVGNResolver();
  TEVGNResolver(TEVGNResolver&&) noexcept;
  TEVGNResolver& operator=(TEVGNResolver&&) noexcept;
  TEVGNResolver(const TEVGNResolver&) = delete;
  TEVGNResolver& operator=(const TEVGNResolver&) = delete;

  // Indexes the body (replacing what was indexed before). E_FAIL for a null body (trace 100 of
  // "TEVGNResolver::Index") or when a named cell's name cannot be read (200); the resolver then holds
  // no index.
  [[nodiscard]] HRESULT Index(const TEVBody_var& iBody, TEVGNNameManager& iManager);
  // The reference to the cell at the position (1 to the body's cell count), with its strength among
  // the cells of the body. E_FAIL, and oReference empty, without an index (100), for a position
  // outside the body (200), a cell without a name (300), or a cell of a kind above 3 (400).
  [[nodiscard]] HRESULT CreateReference(int iPosition, TEVGNQualifiedReference& oReference) const;
  // Resolves the reference in the indexed body. E_FAIL without an index (100 of
  // "TEVGNResolver::Resolve"); a reference with no candidate is not a failure: its outcome is lost.
  [[nodiscard]] HRESULT Resolve(const TEVGNQualifiedReference& iReference,
                                TEVGNResolution& oResolution) const;

 private:
  std::unique_ptr<TEVGNResolveIndex> _index;
};
