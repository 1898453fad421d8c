// The index that resolution works on, shared by the resolver (TEVGNResolver.h) and the stability
// report (TEVGNStability.h): a body's names read once, each distinct name with its strings as ids,
// and the scoring of candidate cells against a stored neighbourhood given as names of the indexed
// body (the features). Nothing here is exported; the scoring rules are the ones TEVGNResolver.h states.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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

class TEVGNResolveIndex {
 public:
  using Role = TEVGNQualifiedReference::Role;
  // A neighbour of a cell of the body: its role and its name (-1 unnamed).
  using Neighbour = std::pair<Role, int>;

  struct Name {
    TEVGNRefPtr<TEVGNName> name;
    std::vector<std::string> strings;      // as the name holds them
    std::vector<std::uint32_t> stringIds;  // sorted, distinct
    std::vector<std::uint32_t> cells;      // positions, increasing
    const std::string* key = nullptr;      // its key in nameByKey
  };

  // Reads the names of the body's cells (see TEVGNResolver::Index, whose traces it gives).
  [[nodiscard]] static HRESULT Build(const TEVBody_var& iBody, TEVGNNameManager& iManager,
                                     std::unique_ptr<TEVGNResolveIndex>& oIndex);

  // Equal names hold the same set of strings (IsEqual), so the sorted distinct strings, joined by NUL
  // (which no string holds), are a key under which equal names meet.
  static std::string ContentKey(const std::vector<std::string>& iStrings);

  int Dimension(std::uint32_t iPosition) const { return dimensionOf[iPosition]; }
  int CellCount() const { return static_cast<int>(nameOf.size()) - 1; }

  // Calls iVisit(role, group, cell) for every neighbour of the cell, in the groups a reference records
  // for its kind and in their order (see TEVGNQualifiedReference.h); group counts from 0.
  template <class Visit>
  void ForEachNeighbour(int iPosition, Visit&& iVisit) const {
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

  // The answer's line of words; iDeciderName names a decider's feature.
  template <class DeciderName>
  static std::string Why(const TEVGNResolveAnswer& iAnswer, DeciderName&& iDeciderName) {
    std::string why = Summary(iAnswer);
    for (const auto& [feature, weight] : iAnswer.deciders) {
      const auto [role, strings] = iDeciderName(feature);
      why += "; ";
      why += RoleText(role);
      why += ' ';
      for (std::size_t s = 0; s < strings->size(); ++s) {
        if (s) why += ',';
        why += (*strings)[s];
      }
      why += " decided";
    }
    return why;
  }
  static std::string Summary(const TEVGNResolveAnswer& iAnswer);
  static const char* RoleText(Role iRole);

  TEVBody_var body;
  std::vector<int> nameOf;                // by position (0 unused); -1 for an unnamed cell
  std::vector<std::uint8_t> dimensionOf;  // by position (0 unused)
  std::vector<Name> names;
  std::unordered_map<std::string, int> nameByKey;
  std::unordered_map<std::string, std::uint32_t> stringIds;
  std::vector<const std::string*> stringTexts;  // by string id, its key in stringIds
  std::vector<std::vector<int>> namesOfString;

 private:
  // Scores the cells, ranked best first (ties by position), with the matches of the first two.
  void Score(std::span<const TEVGNResolveFeature> iFeatures, std::span<const std::uint32_t> iCells,
             std::vector<TEVGNResolution::Candidate>& oRanked, std::vector<TEVGNFoundBy>& oFirst,
             std::vector<TEVGNFoundBy>& oSecond, std::vector<double>& oWeights,
             TEVGNResolveScratch& ioScratch) const;
  std::vector<std::uint32_t> AroundNeighbours(std::span<const TEVGNResolveFeature> iFeatures,
                                              int iKind) const;
};
