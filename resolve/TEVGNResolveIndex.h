// The index that resolution works on, shared by the resolver (TEVGNResolver.h) and the stability
// report (TEVGNStability.h): a body's names read once, each distinct name with its strings as ids,
// and the scoring of candidate cells against a stored neighbourhood given as names of the indexed
// body (the features). Nothing here is exported; the scoring rules are the ones TEVGNResolver.h states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TEVBody.h"
#include "TEVGNName.h"
#include "TEVGNQualifiedReference.h"
#include "TEVGNRefPtr.h"
#include "TEVGNResolver.h"

class TEVGNNameManager;

// A stored neighbour read against the indexed body: the ids of its strings that the body knows
// (sorted, distinct) and, when the whole name is a name of the body, that name's id.
struct TEVGNResolveFeature {
  TEVGNQualifiedReference::Role role = TEVGNQualifiedReference::Role::kOuterLoop;
  std::span<const std::uint32_t> stringIds;
  int exactName = -1;
};

// How a stored neighbour was found around a cell.
enum class TEVGNFoundBy : char { kNone = 0, kEqualName = 1, kSharedString = 2 };

// Buffers that the scoring reuses from one cell to the next (one per thread that resolves).
struct TEVGNResolveScratch {
  std::vector<std::pair<TEVGNQualifiedReference::Role, int>> neighbours;
  std::vector<char> used;
  std::vector<TEVGNFoundBy> one;
  std::vector<TEVGNFoundBy> found;
  std::vector<int> frequency;
  std::vector<std::uint32_t> cells;
  std::vector<std::uint32_t> order;
  std::vector<TEVGNFoundBy> first, second, resolved;
  std::vector<double> weights;
  std::vector<TEVGNResolution::Candidate> scored;
  // The weights of features already computed for few candidates, by candidates and frequency (NaN:
  // not yet): the same logarithms come back cell after cell.
  std::vector<double> logs;
};

// A resolution before it is put in words: the deciders are feature indexes with their weights, so that
// the caller, which knows where the features came from, names them.
struct TEVGNResolveAnswer {
  TEVGNResolution::Outcome outcome = TEVGNResolution::Outcome::kLost;
  TEVGNResolution::Basis basis = TEVGNResolution::Basis::kNeighbourhood;
  int position = 0;
  double margin = 0.0;
  std::vector<TEVGNResolution::Candidate> candidates;
  std::vector<TEVGNResolution::Candidate> suggestions;
  std::vector<std::pair<std::uint32_t, double>> deciders;
  // For the why: how many cells were scored and the first of them as ranked (all zero when none was).
  std::size_t scored = 0;
  TEVGNResolution::Candidate best;
  // The share of the stored weight that the next candidate holds and the leader lacks (0 with one
  // candidate), and whether the one equal-named cell's neighbourhood is mostly another's.
  double divided = 0.0;
  bool strangers = false;
};

// Ids handed out in order (0, 1, 2, ...) and found again by hash: open addressing over one array of
// slots, the hashes kept by id for growing. What an id stands for (a string, a name, a reference) is
// the caller's, which says how two are compared; no key is copied into the table.
class TEVGNIdTable {
 public:
  // Room for iCount ids without growing.
  void Reserve(std::size_t iCount);
  std::size_t Size() const { return _hashes.size(); }

  // The id whose hash is iHash and for which iIsKey(id) holds, else -1.
  template <class IsKey>
  std::int64_t Find(std::uint64_t iHash, IsKey&& iIsKey) const {
    if (_slots.empty()) return -1;
    const std::uint32_t tag = Tag(iHash);
    for (std::size_t at = iHash & _mask;; at = (at + 1) & _mask) {
      const Slot& slot = _slots[at];
      if (slot.id == 0) return -1;
      if (slot.tag == tag && iIsKey(slot.id - 1)) return slot.id - 1;
    }
  }
  // Adds the next id under iHash (the caller found none equal) and returns it.
  std::uint32_t Add(std::uint64_t iHash);

  static std::uint64_t Hash(std::string_view iText);
  static std::uint64_t Hash(std::span<const std::uint32_t> iIds);
  static std::uint64_t Hash(std::span<const std::int32_t> iValues);

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t id = 0;  // 1 + the id; 0: empty
  };
  static std::uint32_t Tag(std::uint64_t iHash) { return static_cast<std::uint32_t>(iHash >> 32); }
  void Place(std::uint64_t iHash, std::uint32_t iId);
  void Grow(std::size_t iSlots);

  std::vector<Slot> _slots;
  std::size_t _mask = 0;
  std::vector<std::uint64_t> _hashes;  // by id
};

class TEVGNResolveIndex {
 public:
  using Role = TEVGNQualifiedReference::Role;
  // A neighbour of a cell of the body: its role and its name (-1 unnamed).
  using Neighbour = std::pair<Role, int>;

  // Reads the names of the body's cells (see TEVGNResolver::Index, whose traces it gives).
  [[nodiscard]] static HRESULT Build(const TEVBody_var& iBody, TEVGNNameManager& iManager,
                                     std::unique_ptr<TEVGNResolveIndex>& oIndex);

  int Dimension(std::uint32_t iPosition) const { return dimensionOf[iPosition]; }
  int CellCount() const { return static_cast<int>(nameOf.size()) - 1; }

  // The layout is flat: every string's text in one arena, each name's strings and ids and each name's
  // cells as runs of one array each, so that indexing a body makes a handful of allocations and not
  // several per name. Equal names hold the same set of strings (IsEqual), so a name is known by its
  // sorted distinct string ids.
  int NameCount() const { return static_cast<int>(_nameCells.size()) - 1; }
  int StringCount() const { return static_cast<int>(_stringAt.size()) - 1; }
  std::string_view Text(std::uint32_t iString) const {
    return std::string_view(_arena).substr(_stringAt[iString], _stringAt[iString + 1] - _stringAt[iString]);
  }
  // The name's strings as ids, in the order the name holds them (repeats kept).
  std::span<const std::uint32_t> HeldStrings(int iName) const { return Run(_nameHeld, _heldIds, iName); }
  // The name's string ids, sorted and distinct.
  std::span<const std::uint32_t> StringIds(int iName) const { return Run(_nameIds, _sortedIds, iName); }
  // The name's cells (positions, increasing).
  std::span<const std::uint32_t> Cells(int iName) const { return Run(_nameCells, _cells, iName); }
  // The names that hold the string (increasing).
  std::span<const std::uint32_t> NamesOfString(std::uint32_t iString) const {
    return Run(_stringNames, _namesOfString, static_cast<int>(iString));
  }
  // The name's strings as texts, in the order it holds them.
  std::vector<std::string> Strings(int iName) const;

  // The id of a string of the body, else -1.
  std::int64_t FindString(std::string_view iText) const;
  // The name with exactly these string ids (sorted, distinct), else -1.
  int FindName(std::span<const std::uint32_t> iSortedIds) const;

  // Reads every cell's neighbours once into one array, for callers that visit them many times (the
  // stability report); ForEachNeighbour then walks that array, in the same order, instead of the body.
  void TabulateNeighbours();

  // Calls iVisit(role, group, cell) for every neighbour of the cell, in the groups a reference records
  // for its kind and in their order (see TEVGNQualifiedReference.h); group counts from 0.
  template <class Visit>
  void ForEachNeighbour(int iPosition, Visit&& iVisit) const {
    if (!_neighbourAt.empty()) {
      const std::size_t at = static_cast<std::size_t>(iPosition);
      for (std::size_t n = _neighbourAt[at]; n < _neighbourAt[at + 1]; ++n)
        iVisit(_neighbours[n].role, _neighbours[n].group, _neighbours[n].cell);
      return;
    }
    WalkNeighbours(iPosition, iVisit);
  }

  void Neighbours(int iPosition, std::vector<Neighbour>& oNeighbours) const {
    oNeighbours.clear();
    ForEachNeighbour(iPosition, [&](Role iRole, int, std::uint32_t iCell) {
      oNeighbours.emplace_back(iRole, nameOf[iCell]);
    });
  }

  // How each feature is found around the cell: each matched to a distinct neighbour of the same role,
  // by an equal name first, then by a shared string. oUsed says which of the cell's
  // neighbours, as Neighbours lists them, took a feature: ioScratch.used, beside ioScratch.neighbours.
  void Match(std::span<const TEVGNResolveFeature> iFeatures, int iPosition, TEVGNResolveScratch& ioScratch,
             std::vector<TEVGNFoundBy>& oFound) const;

  // Resolution of the features among the cells (see TEVGNResolver.h): the candidates are the cells of
  // the kind with the name iEqualName (-1: none), else the cells of the kind whose name has one of
  // iNameStringIds; without either, suggestions around the features.
  void Judge(int iKind, int iEqualName, std::span<const std::uint32_t> iNameStringIds,
             std::span<const TEVGNResolveFeature> iFeatures, TEVGNResolveScratch& ioScratch,
             TEVGNResolveAnswer& oAnswer) const;

  // The answer's line of words; iDeciderName names a decider's feature: its role and its strings, as
  // something that iterates to texts. The deciders decided only a resolved answer; in another they are
  // what the best has and the next lacks, and are worded so.
  template <class DeciderName>
  static std::string Why(const TEVGNResolveAnswer& iAnswer, DeciderName&& iDeciderName) {
    std::string why = Summary(iAnswer);
    for (const auto& [feature, weight] : iAnswer.deciders) {
      const auto [role, strings] = iDeciderName(feature);
      why += "; ";
      why += RoleText(role);
      why += ' ';
      bool first = true;
      for (const auto& text : strings) {
        if (!first) why += ',';
        first = false;
        why += text;
      }
      why += iAnswer.outcome == TEVGNResolution::Outcome::kResolved ? " decided" : " only around the best";
    }
    return why;
  }
  static std::string Summary(const TEVGNResolveAnswer& iAnswer);
  static const char* RoleText(Role iRole);

  TEVBody_var body;
  std::vector<int> nameOf;                // by position (0 unused); -1 for an unnamed cell
  std::vector<std::uint8_t> dimensionOf;  // by position (0 unused)

 private:
  struct TabulatedNeighbour {
    std::uint32_t cell = 0;
    std::int32_t group = 0;
    Role role = Role::kOuterLoop;
  };

  template <class Visit>
  void WalkNeighbours(int iPosition, Visit&& iVisit) const {
    switch (Dimension(static_cast<std::uint32_t>(iPosition))) {
      case 3:
        for (int g = 1; g <= body->GetBoundaryGroupCount(iPosition); ++g)
          for (const std::uint32_t cell : body->GetBoundaryGroup(iPosition, g))
            iVisit(Role::kShell, g - 1, cell);
        break;
      case 2: {
        const int loops = body->GetBoundaryGroupCount(iPosition);
        for (int g = 1; g <= loops; ++g)
          for (const std::uint32_t cell : body->GetBoundaryGroup(iPosition, g))
            iVisit(g == 1 ? Role::kOuterLoop : Role::kInnerLoop, g - 1, cell);
        for (const std::uint32_t cell : body->GetAdjacentFaces(iPosition))
          iVisit(Role::kAdjacentFaces, loops, cell);
        break;
      }
      case 1:
        for (const std::uint32_t cell : body->GetCellsBoundedBy(iPosition))
          if (Dimension(cell) == 2) iVisit(Role::kFaces, 0, cell);
        for (const std::uint32_t cell : body->GetBoundaryCells(iPosition)) iVisit(Role::kVertices, 1, cell);
        break;
      default:
        for (const std::uint32_t cell : body->GetCellsBoundedBy(iPosition)) iVisit(Role::kEdges, 0, cell);
        for (const std::uint32_t cell : body->GetAdjacentFaces(iPosition)) iVisit(Role::kFaces, 1, cell);
        break;
    }
  }

  // Match for a cell of many neighbours, with the same answer.
  void MatchMany(std::span<const TEVGNResolveFeature> iFeatures, TEVGNResolveScratch& ioScratch,
                 std::vector<TEVGNFoundBy>& oFound) const;

  static std::span<const std::uint32_t> Run(const std::vector<std::uint32_t>& iStarts,
                                            const std::vector<std::uint32_t>& iItems, int iAt) {
    const std::size_t at = static_cast<std::size_t>(iAt);
    return {iItems.data() + iStarts[at], iStarts[at + 1] - iStarts[at]};
  }

  // Scores the cells, ranked best first (ties by position), with the matches of the first two.
  void Score(std::span<const TEVGNResolveFeature> iFeatures, std::span<const std::uint32_t> iCells,
             std::vector<TEVGNResolution::Candidate>& oRanked, std::vector<TEVGNFoundBy>& oFirst,
             std::vector<TEVGNFoundBy>& oSecond, std::vector<double>& oWeights,
             TEVGNResolveScratch& ioScratch) const;
  std::vector<std::uint32_t> AroundNeighbours(std::span<const TEVGNResolveFeature> iFeatures,
                                              int iKind) const;

  std::string _arena;                     // every string's text, one after the other
  std::vector<std::uint32_t> _stringAt;   // by string id: where its text starts; one more at the end
  TEVGNIdTable _stringTable;              // string ids by text
  std::vector<std::uint32_t> _nameHeld;   // by name: start of its run in _heldIds; one more at the end
  std::vector<std::uint32_t> _heldIds;    // the names' strings as held
  std::vector<std::uint32_t> _nameIds;    // by name: start of its run in _sortedIds; one more at the end
  std::vector<std::uint32_t> _sortedIds;  // the names' strings, sorted and distinct
  TEVGNIdTable _nameTable;                // name ids by their sorted distinct strings
  std::vector<std::uint32_t> _nameCells;  // by name: start of its run in _cells; one more at the end
  std::vector<std::uint32_t> _cells;
  std::vector<std::uint32_t> _stringNames;  // by string: start of its run in _namesOfString
  std::vector<std::uint32_t> _namesOfString;
  std::vector<std::uint32_t> _neighbourAt;  // by position: start of its run in _neighbours (when tabulated)
  std::vector<TabulatedNeighbour> _neighbours;
};
