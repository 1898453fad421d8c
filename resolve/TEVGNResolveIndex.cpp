#include "TEVGNResolveIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "TEVGNNameManager.h"
#include "attributes/TEVGNNameAttribute.h"
#include "names/TEVGNFail.h"

namespace {

// The most cells gathered around the stored neighbours when looking for suggestions: a neighbour name
// that half the body shares must not make one lookup read the whole body.
constexpr std::size_t kMaxSuggestionPool = 4096;

bool Shares(std::span<const std::uint32_t> iA, std::span<const std::uint32_t> iB) {
  auto a = iA.begin();
  auto b = iB.begin();
  while (a != iA.end() && b != iB.end()) {
    if (*a == *b) return true;
    if (*a < *b)
      ++a;
    else
      ++b;
  }
  return false;
}

}  // namespace

std::string TEVGNResolveIndex::ContentKey(const std::vector<std::string>& iStrings) {
  std::string key;
  if (iStrings.size() == 1) {  // most names: no sort, no copy of the strings
    key.reserve(iStrings.front().size() + 1);
    key += iStrings.front();
    key += '\0';
    return key;
  }
  std::vector<std::string_view> sorted(iStrings.begin(), iStrings.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (const std::string_view text : sorted) {
    key += text;
    key += '\0';
  }
  return key;
}

const char* TEVGNResolveIndex::RoleText(Role iRole) {
  switch (iRole) {
    case Role::kOuterLoop:
      return "outer loop";
    case Role::kInnerLoop:
      return "inner loop";
    case Role::kAdjacentFaces:
      return "adjacent face";
    case Role::kFaces:
      return "face";
    case Role::kEdges:
      return "edge";
    case Role::kVertices:
      return "vertex";
    case Role::kShell:
      return "shell";
  }
  return "?";
}

HRESULT TEVGNResolveIndex::Build(const TEVBody_var& iBody, TEVGNNameManager& iManager,
                                 std::unique_ptr<TEVGNResolveIndex>& oIndex) {
  oIndex.reset();
  if (!iBody) return TEVGNFail(100, "TEVGNResolver::Index");
  auto index = std::make_unique<TEVGNResolveIndex>();
  index->body = iBody;
  const int count = iBody->GetCellCount();
  index->nameOf.assign(static_cast<std::size_t>(count) + 1, -1);
  index->dimensionOf.assign(static_cast<std::size_t>(count) + 1, 0);
  std::unordered_map<const TEVGNName*, int> byObject;  // names shared by cells are read once
  // Room for a name per cell from the start: growing the tables, each rehash a walk over every node,
  // cost more than the lookups.
  byObject.reserve(static_cast<std::size_t>(count));
  index->nameByKey.reserve(static_cast<std::size_t>(count));
  index->stringIds.reserve(static_cast<std::size_t>(count));
  for (int position = 1; position <= count; ++position) {
    TEVCell* cell = iBody->GetCell(position);
    index->dimensionOf[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(cell->GetDimension());
    // Read through the manager only when the cell carries a name, so that an unnamed cell leaves no trace.
    if (!cell->FindAttribute(TEVGNNameAttribute::ModuleAttributeId())) continue;
    TEVGNName* name = nullptr;
    if (FAILED(iManager.GetNameOfCell(TEVCell_var(cell), name)) || !name)
      return TEVGNFail(200, "TEVGNResolver::Index");
    auto [known, added] = byObject.try_emplace(name, -1);
    if (added) {
      std::vector<std::string> strings;
      TEVListValTEVUnicodeString content;
      if (FAILED(name->GetContent(content))) return TEVGNFail(200, "TEVGNResolver::Index");
      for (int k = 1; k <= content.Size(); ++k) strings.emplace_back(content[k].CastToCharPtr());
      auto [entry, fresh] =
          index->nameByKey.try_emplace(ContentKey(strings), static_cast<int>(index->names.size()));
      if (fresh) {
        Name record;
        record.name = TEVGNRefPtr<TEVGNName>::Share(name);
        record.key = &entry->first;
        for (const std::string& text : strings) {
          auto [id, newString] =
              index->stringIds.try_emplace(text, static_cast<std::uint32_t>(index->namesOfString.size()));
          if (newString) {
            index->namesOfString.emplace_back();
            index->stringTexts.push_back(&id->first);
          }
          if (std::find(record.stringIds.begin(), record.stringIds.end(), id->second) ==
              record.stringIds.end()) {
            record.stringIds.push_back(id->second);
            index->namesOfString[id->second].push_back(entry->second);
          }
        }
        std::sort(record.stringIds.begin(), record.stringIds.end());
        record.strings = std::move(strings);
        index->names.push_back(std::move(record));
      }
      known->second = entry->second;
    }
    index->nameOf[static_cast<std::size_t>(position)] = known->second;
    index->names[static_cast<std::size_t>(known->second)].cells.push_back(
        static_cast<std::uint32_t>(position));
  }
  iBody->BuildTopologyIndex();
  oIndex = std::move(index);
  return S_OK;
}

void TEVGNResolveIndex::Match(std::span<const TEVGNResolveFeature> iFeatures, int iPosition,
                              TEVGNResolveScratch& ioScratch, std::vector<TEVGNFoundBy>& oFound) const {
  std::vector<Neighbour>& neighbours = ioScratch.neighbours;
  std::vector<char>& used = ioScratch.used;
  Neighbours(iPosition, neighbours);
  used.assign(neighbours.size(), 0);
  oFound.assign(iFeatures.size(), TEVGNFoundBy::kNone);
  for (std::size_t f = 0; f < iFeatures.size(); ++f) {
    if (iFeatures[f].exactName < 0) continue;
    for (std::size_t n = 0; n < neighbours.size(); ++n)
      if (!used[n] && neighbours[n].first == iFeatures[f].role &&
          neighbours[n].second == iFeatures[f].exactName) {
        used[n] = 1;
        oFound[f] = TEVGNFoundBy::kEqualName;
        break;
      }
  }
  for (std::size_t f = 0; f < iFeatures.size(); ++f) {
    if (oFound[f] != TEVGNFoundBy::kNone || iFeatures[f].stringIds.empty()) continue;
    for (std::size_t n = 0; n < neighbours.size(); ++n)
      if (!used[n] && neighbours[n].first == iFeatures[f].role && neighbours[n].second >= 0 &&
          Shares(iFeatures[f].stringIds, names[static_cast<std::size_t>(neighbours[n].second)].stringIds)) {
        used[n] = 1;
        oFound[f] = TEVGNFoundBy::kSharedString;
        break;
      }
  }
}

void TEVGNResolveIndex::Score(std::span<const TEVGNResolveFeature> iFeatures,
                              std::span<const std::uint32_t> iCells,
                              std::vector<TEVGNResolution::Candidate>& oRanked,
                              std::vector<TEVGNFoundBy>& oFirst, std::vector<TEVGNFoundBy>& oSecond,
                              std::vector<double>& oWeights, TEVGNResolveScratch& ioScratch) const {
  const std::size_t features = iFeatures.size();
  std::vector<TEVGNFoundBy>& found = ioScratch.found;  // row c: the matches of cell c
  found.assign(iCells.size() * features, TEVGNFoundBy::kNone);
  std::vector<TEVGNFoundBy>& one = ioScratch.one;
  std::vector<int>& frequency = ioScratch.frequency;
  frequency.assign(features, 0);
  for (std::size_t c = 0; c < iCells.size(); ++c) {
    Match(iFeatures, static_cast<int>(iCells[c]), ioScratch, one);
    std::copy(one.begin(), one.end(), found.begin() + static_cast<std::ptrdiff_t>(c * features));
    for (std::size_t f = 0; f < features; ++f) frequency[f] += one[f] != TEVGNFoundBy::kNone;
  }
  const double count = static_cast<double>(iCells.size());
  oWeights.assign(features, 0.0);
  double total = 0.0;
  for (std::size_t f = 0; f < features; ++f) {
    oWeights[f] = std::log((count + 1.0) / std::max(frequency[f], 1));
    total += oWeights[f];
  }
  oRanked.clear();
  oRanked.reserve(iCells.size());
  std::vector<std::uint32_t>& row = ioScratch.order;
  row.resize(iCells.size());
  for (std::size_t c = 0; c < iCells.size(); ++c) {
    TEVGNResolution::Candidate candidate;
    candidate.position = static_cast<int>(iCells[c]);
    candidate.stored = static_cast<int>(features);
    double weight = 0.0;
    for (std::size_t f = 0; f < features; ++f)
      if (found[c * features + f] != TEVGNFoundBy::kNone) {
        weight += oWeights[f];
        ++candidate.found;
      }
    candidate.score = total > 0.0 ? weight / total : 0.0;
    oRanked.push_back(candidate);
    row[c] = static_cast<std::uint32_t>(c);
  }
  std::sort(row.begin(), row.end(), [&](std::uint32_t iA, std::uint32_t iB) {
    if (oRanked[iA].score != oRanked[iB].score) return oRanked[iA].score > oRanked[iB].score;
    return oRanked[iA].position < oRanked[iB].position;
  });
  const auto rowOf = [&](std::size_t iRank, std::vector<TEVGNFoundBy>& oRow) {
    oRow.clear();
    if (iRank < row.size()) {
      const auto start = found.begin() + static_cast<std::ptrdiff_t>(row[iRank] * features);
      oRow.assign(start, start + static_cast<std::ptrdiff_t>(features));
    }
  };
  rowOf(0, oFirst);
  rowOf(1, oSecond);
  std::vector<TEVGNResolution::Candidate>& sorted = ioScratch.scored;
  sorted.clear();
  for (const std::uint32_t c : row) sorted.push_back(oRanked[c]);
  oRanked.assign(sorted.begin(), sorted.end());
}

std::vector<std::uint32_t> TEVGNResolveIndex::AroundNeighbours(std::span<const TEVGNResolveFeature> iFeatures,
                                                               int iKind) const {
  std::unordered_set<std::uint32_t> seen;
  std::vector<std::uint32_t> pool;
  auto offer = [&](std::uint32_t iCell) {
    if (pool.size() < kMaxSuggestionPool && Dimension(iCell) == iKind && seen.insert(iCell).second)
      pool.push_back(iCell);
  };
  for (const TEVGNResolveFeature& feature : iFeatures)
    for (const std::uint32_t id : feature.stringIds)
      for (const int name : namesOfString[id])
        for (const std::uint32_t neighbour : names[static_cast<std::size_t>(name)].cells) {
          if (pool.size() >= kMaxSuggestionPool) {
            std::sort(pool.begin(), pool.end());
            return pool;
          }
          const int at = static_cast<int>(neighbour);
          for (const std::uint32_t cell : body->GetCellsBoundedBy(at)) offer(cell);
          for (const std::uint32_t cell : body->GetBoundaryCells(at)) {
            offer(cell);
            if (iKind == 0 && Dimension(neighbour) == 2)
              for (const std::uint32_t vertex : body->GetBoundaryCells(static_cast<int>(cell))) offer(vertex);
          }
          for (const std::uint32_t cell : body->GetAdjacentFaces(at)) offer(cell);
        }
  std::sort(pool.begin(), pool.end());
  return pool;
}

void TEVGNResolveIndex::Judge(int iKind, int iEqualName, std::span<const std::uint32_t> iNameStringIds,
                              std::span<const TEVGNResolveFeature> iFeatures, TEVGNResolveScratch& ioScratch,
                              TEVGNResolveAnswer& oAnswer) const {
  // Cleared, not replaced: a caller that judges cell after cell keeps the vectors' room.
  TEVGNResolveAnswer& answer = oAnswer;
  answer.outcome = TEVGNResolution::Outcome::kLost;
  answer.position = 0;
  answer.margin = 0.0;
  answer.candidates.clear();
  answer.suggestions.clear();
  answer.deciders.clear();
  answer.scored = 0;
  answer.best = TEVGNResolution::Candidate();
  answer.divided = 0.0;
  answer.strangers = false;
  // The candidates: equal names, else related ones, of the reference's kind.
  std::vector<std::uint32_t>& cells = ioScratch.cells;
  cells.clear();
  if (iEqualName >= 0)
    for (const std::uint32_t cell : names[static_cast<std::size_t>(iEqualName)].cells)
      if (Dimension(cell) == iKind) cells.push_back(cell);
  answer.basis = TEVGNResolution::Basis::kEqualName;
  if (cells.empty()) {
    answer.basis = TEVGNResolution::Basis::kRelatedName;
    std::unordered_set<std::uint32_t> seen;
    for (const std::uint32_t id : iNameStringIds)
      for (const int name : namesOfString[id])
        for (const std::uint32_t cell : names[static_cast<std::size_t>(name)].cells)
          if (Dimension(cell) == iKind && seen.insert(cell).second) cells.push_back(cell);
    std::sort(cells.begin(), cells.end());
  }

  std::vector<TEVGNFoundBy>& first = ioScratch.first;
  std::vector<TEVGNFoundBy>& second = ioScratch.second;
  std::vector<double>& weights = ioScratch.weights;
  const auto decide = [&] {
    // The neighbours that set the leader apart from the next (all the leader has when it is alone).
    for (std::size_t f = 0; f < iFeatures.size(); ++f)
      if (first[f] != TEVGNFoundBy::kNone && (second.empty() || second[f] == TEVGNFoundBy::kNone))
        answer.deciders.emplace_back(static_cast<std::uint32_t>(f), weights[f]);
  };
  if (!cells.empty()) {
    Score(iFeatures, cells, answer.candidates, first, second, weights, ioScratch);
    answer.scored = answer.candidates.size();
    answer.best = answer.candidates.front();
    const double next = answer.candidates.size() > 1 ? answer.candidates[1].score : 0.0;
    answer.margin = answer.best.score - next;
    const bool equalName = answer.basis == TEVGNResolution::Basis::kEqualName;
    // What the next candidate has of the stored neighbourhood and the leader lacks, as a share of the
    // stored weight: when that much of the cell went to another candidate, the cell was cut between
    // them (or joined from them, in the other direction), and taking the leader would be a guess.
    if (answer.candidates.size() > 1) {
      double total = 0.0;
      double divided = 0.0;
      for (std::size_t f = 0; f < iFeatures.size(); ++f) {
        total += weights[f];
        if (second[f] != TEVGNFoundBy::kNone && first[f] == TEVGNFoundBy::kNone) divided += weights[f];
      }
      answer.divided = total > 0.0 ? divided / total : 0.0;
    }
    // The one cell with an equal name is taken on its name, unless the two neighbourhoods are mostly
    // strangers: at most half of the stored neighbours are around it, and at most half of its own named
    // neighbours are among the stored ones. That is another cell named alike (the second floor of a cut
    // whose sketch gained a profile is named like the first), not this one with some neighbours gone.
    const bool alone = answer.candidates.size() == 1;
    if (alone && !iFeatures.empty()) {
      Neighbours(answer.best.position, ioScratch.neighbours);
      int own = 0;
      for (const Neighbour& neighbour : ioScratch.neighbours) own += neighbour.second >= 0;
      answer.strangers = 2 * answer.best.found <= answer.best.stored && 2 * answer.best.found <= own;
    }
    const bool take = alone && equalName
                          ? !answer.strangers
                          : answer.margin >= kTEVGNResolveMargin && answer.divided < kTEVGNResolveMargin;
    if (take) {
      answer.outcome = TEVGNResolution::Outcome::kResolved;
      answer.position = answer.best.position;
    } else if (answer.candidates.size() > 1) {
      answer.outcome = TEVGNResolution::Outcome::kAmbiguous;
    } else {
      answer.outcome = TEVGNResolution::Outcome::kLost;  // one related cell, too little of the neighbourhood
      answer.suggestions.swap(answer.candidates);
    }
    decide();
  } else {
    answer.basis = TEVGNResolution::Basis::kNeighbourhood;
    answer.outcome = TEVGNResolution::Outcome::kLost;
    std::vector<TEVGNResolution::Candidate>& pool = answer.candidates;  // emptied below
    Score(iFeatures, AroundNeighbours(iFeatures, iKind), pool, first, second, weights, ioScratch);
    for (std::size_t c = 0; c < pool.size() && answer.suggestions.size() < kTEVGNMaxSuggestions; ++c)
      if (pool[c].score > 0.0) answer.suggestions.push_back(pool[c]);
    pool.clear();
    if (!answer.suggestions.empty()) {
      const double next = answer.suggestions.size() > 1 ? answer.suggestions[1].score : 0.0;
      answer.margin = answer.suggestions.front().score - next;
      decide();
    }
  }
}

std::string TEVGNResolveIndex::Summary(const TEVGNResolveAnswer& iAnswer) {
  char line[160];
  if (iAnswer.basis == TEVGNResolution::Basis::kNeighbourhood)
    std::snprintf(line, sizeof line,
                  "no cell of the kind shares a string with the name; %zu suggestion(s) by neighbourhood",
                  iAnswer.suggestions.size());
  else
    std::snprintf(line, sizeof line,
                  "%s name, %zu candidate(s), best score %.3f (%d of %d neighbours), margin %.3f",
                  iAnswer.basis == TEVGNResolution::Basis::kEqualName ? "equal" : "related", iAnswer.scored,
                  iAnswer.best.score, iAnswer.best.found, iAnswer.best.stored, iAnswer.margin);
  std::string summary = line;
  if (iAnswer.strangers) summary += "; its neighbourhood is mostly another's: only suggested";
  if (iAnswer.divided >= kTEVGNResolveMargin) {
    std::snprintf(line, sizeof line,
                  "; the next holds %.3f of the stored weight that the best lacks: divided", iAnswer.divided);
    summary += line;
  }
  return summary;
}
