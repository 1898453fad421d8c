#include "TEVGNResolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "TEVBody.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNRefPtr.h"
#include "attributes/TEVGNNameAttribute.h"
#include "names/TEVGNFail.h"

namespace {

using Role = TEVGNQualifiedReference::Role;

// The most cells gathered around the stored neighbours when looking for suggestions: a neighbour name
// that half the body shares must not make one lookup read the whole body.
constexpr std::size_t kMaxSuggestionPool = 4096;

// Equal names hold the same set of strings (IsEqual), so the sorted distinct strings, joined by NUL
// (which no string holds), are a key under which equal names meet.
std::string ContentKey(std::vector<std::string> iStrings) {
  std::sort(iStrings.begin(), iStrings.end());
  iStrings.erase(std::unique(iStrings.begin(), iStrings.end()), iStrings.end());
  std::string key;
  for (const std::string& text : iStrings) {
    key += text;
    key += '\0';
  }
  return key;
}

bool Shares(const std::vector<std::uint32_t>& iA, const std::vector<std::uint32_t>& iB) {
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

// A stored neighbour, read against the indexed body: the ids of its strings that the body knows and,
// when the whole name is a name of the body, that name.
struct Feature {
  Role role = Role::kOuterLoop;
  const std::vector<std::string>* strings = nullptr;
  std::vector<std::uint32_t> stringIds;
  int exactName = -1;
};

// A neighbour of a cell of the body: its role and its name (-1 unnamed).
using Neighbour = std::pair<Role, int>;

const char* RoleText(Role iRole) {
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

std::string Joined(const std::vector<std::string>& iStrings) {
  std::string text;
  for (const std::string& s : iStrings) text += (text.empty() ? "" : ",") + s;
  return text;
}

}  // namespace

class TEVGNResolver::Index_ {
 public:
  struct Name {
    TEVGNRefPtr<TEVGNName> name;
    std::vector<std::string> strings;      // as the name holds them
    std::vector<std::uint32_t> stringIds;  // sorted, distinct
    std::vector<std::uint32_t> cells;      // positions, increasing
  };

  TEVBody_var body;
  std::vector<int> nameOf;  // by position (0 unused); -1 for an unnamed cell
  std::vector<Name> names;
  std::unordered_map<std::string, int> nameByKey;
  std::unordered_map<std::string, std::uint32_t> stringIds;
  std::vector<std::vector<int>> namesOfString;

  int Dimension(std::uint32_t iPosition) const {
    return body->GetCell(static_cast<int>(iPosition))->GetDimension();
  }

  // The neighbourhood of a cell as positions, in the groups a reference records for its kind.
  std::vector<std::pair<Role, std::vector<std::uint32_t>>> Groups(int iPosition) const {
    std::vector<std::pair<Role, std::vector<std::uint32_t>>> groups;
    auto add = [&](Role iRole, std::span<const std::uint32_t> iCells) {
      groups.emplace_back(iRole, std::vector<std::uint32_t>(iCells.begin(), iCells.end()));
    };
    switch (body->GetCell(iPosition)->GetDimension()) {
      case 3:
        for (int g = 1; g <= body->GetBoundaryGroupCount(iPosition); ++g)
          add(Role::kShell, body->GetBoundaryGroup(iPosition, g));
        break;
      case 2:
        for (int g = 1; g <= body->GetBoundaryGroupCount(iPosition); ++g)
          add(g == 1 ? Role::kOuterLoop : Role::kInnerLoop, body->GetBoundaryGroup(iPosition, g));
        add(Role::kAdjacentFaces, body->GetAdjacentFaces(iPosition));
        break;
      case 1: {
        std::vector<std::uint32_t> faces;
        for (const std::uint32_t cell : body->GetCellsBoundedBy(iPosition))
          if (Dimension(cell) == 2) faces.push_back(cell);
        groups.emplace_back(Role::kFaces, std::move(faces));
        add(Role::kVertices, body->GetBoundaryCells(iPosition));
        break;
      }
      default:
        add(Role::kEdges, body->GetCellsBoundedBy(iPosition));
        add(Role::kFaces, body->GetAdjacentFaces(iPosition));
        break;
    }
    return groups;
  }

  std::vector<Neighbour> Neighbours(int iPosition) const {
    std::vector<Neighbour> neighbours;
    for (const auto& [role, cells] : Groups(iPosition))
      for (const std::uint32_t cell : cells) neighbours.emplace_back(role, nameOf[cell]);
    return neighbours;
  }

  std::vector<Feature> Features(const TEVGNQualifiedReference& iReference) const {
    std::vector<Feature> features;
    for (const TEVGNQualifiedReference::Group& group : iReference.neighbourhood)
      for (const std::vector<std::string>& neighbour : group.names) {
        if (neighbour.empty()) continue;  // unnamed: tells nothing
        Feature feature;
        feature.role = group.role;
        feature.strings = &neighbour;
        for (const std::string& text : neighbour) {
          const auto it = stringIds.find(text);
          if (it != stringIds.end()) feature.stringIds.push_back(it->second);
        }
        std::sort(feature.stringIds.begin(), feature.stringIds.end());
        feature.stringIds.erase(std::unique(feature.stringIds.begin(), feature.stringIds.end()),
                                feature.stringIds.end());
        const auto it = nameByKey.find(ContentKey(neighbour));
        if (it != nameByKey.end()) feature.exactName = it->second;
        features.push_back(std::move(feature));
      }
    return features;
  }

  // Which stored neighbours the cell has: each matched to a distinct neighbour of the same role, by an
  // equal name first, then by a shared string.
  std::vector<char> Found(const std::vector<Feature>& iFeatures, int iPosition) const {
    const std::vector<Neighbour> neighbours = Neighbours(iPosition);
    std::vector<char> used(neighbours.size(), 0);
    std::vector<char> found(iFeatures.size(), 0);
    for (std::size_t f = 0; f < iFeatures.size(); ++f) {
      if (iFeatures[f].exactName < 0) continue;
      for (std::size_t n = 0; n < neighbours.size(); ++n)
        if (!used[n] && neighbours[n].first == iFeatures[f].role &&
            neighbours[n].second == iFeatures[f].exactName) {
          used[n] = found[f] = 1;
          break;
        }
    }
    for (std::size_t f = 0; f < iFeatures.size(); ++f) {
      if (found[f] || iFeatures[f].stringIds.empty()) continue;
      for (std::size_t n = 0; n < neighbours.size(); ++n)
        if (!used[n] && neighbours[n].first == iFeatures[f].role && neighbours[n].second >= 0 &&
            Shares(iFeatures[f].stringIds, names[static_cast<std::size_t>(neighbours[n].second)].stringIds)) {
          used[n] = found[f] = 1;
          break;
        }
    }
    return found;
  }

  // Scores the cells (see the header), ranked best first; oFound holds each ranked cell's matches.
  std::vector<TEVGNResolution::Candidate> Score(const std::vector<Feature>& iFeatures,
                                                const std::vector<std::uint32_t>& iCells,
                                                std::vector<std::vector<char>>& oFound,
                                                std::vector<double>& oWeights) const {
    std::vector<std::vector<char>> found;
    found.reserve(iCells.size());
    std::vector<int> frequency(iFeatures.size(), 0);
    for (const std::uint32_t cell : iCells) {
      found.push_back(Found(iFeatures, static_cast<int>(cell)));
      for (std::size_t f = 0; f < iFeatures.size(); ++f) frequency[f] += found.back()[f];
    }
    const double count = static_cast<double>(iCells.size());
    oWeights.assign(iFeatures.size(), 0.0);
    double total = 0.0;
    for (std::size_t f = 0; f < iFeatures.size(); ++f) {
      oWeights[f] = std::log((count + 1.0) / std::max(frequency[f], 1));
      total += oWeights[f];
    }
    std::vector<TEVGNResolution::Candidate> ranked;
    for (std::size_t c = 0; c < iCells.size(); ++c) {
      TEVGNResolution::Candidate candidate;
      candidate.position = static_cast<int>(iCells[c]);
      candidate.stored = static_cast<int>(iFeatures.size());
      double weight = 0.0;
      for (std::size_t f = 0; f < iFeatures.size(); ++f)
        if (found[c][f]) {
          weight += oWeights[f];
          ++candidate.found;
        }
      candidate.score = total > 0.0 ? weight / total : 0.0;
      ranked.push_back(candidate);
    }
    std::vector<std::size_t> order(iCells.size());
    for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
    std::sort(order.begin(), order.end(), [&](std::size_t iA, std::size_t iB) {
      if (ranked[iA].score != ranked[iB].score) return ranked[iA].score > ranked[iB].score;
      return ranked[iA].position < ranked[iB].position;
    });
    std::vector<TEVGNResolution::Candidate> sorted;
    oFound.clear();
    for (const std::size_t c : order) {
      sorted.push_back(ranked[c]);
      oFound.push_back(std::move(found[c]));
    }
    return sorted;
  }

  // The cells of the kind around the stored neighbours: those bounded by, bounding or adjacent to a
  // cell that shares a string with one of them (and, for a vertex, the vertices of a face's edges).
  std::vector<std::uint32_t> AroundNeighbours(const std::vector<Feature>& iFeatures, int iKind) const {
    std::unordered_set<std::uint32_t> seen;
    std::vector<std::uint32_t> pool;
    auto offer = [&](std::uint32_t iCell) {
      if (pool.size() < kMaxSuggestionPool && Dimension(iCell) == iKind && seen.insert(iCell).second)
        pool.push_back(iCell);
    };
    for (const Feature& feature : iFeatures)
      for (const std::uint32_t id : feature.stringIds)
        for (const int name : namesOfString[id])
          for (const std::uint32_t neighbour : names[static_cast<std::size_t>(name)].cells) {
            if (pool.size() >= kMaxSuggestionPool) return pool;
            const int at = static_cast<int>(neighbour);
            for (const std::uint32_t cell : body->GetCellsBoundedBy(at)) offer(cell);
            for (const std::uint32_t cell : body->GetBoundaryCells(at)) {
              offer(cell);
              if (iKind == 0 && Dimension(neighbour) == 2)
                for (const std::uint32_t vertex : body->GetBoundaryCells(static_cast<int>(cell)))
                  offer(vertex);
            }
            for (const std::uint32_t cell : body->GetAdjacentFaces(at)) offer(cell);
          }
    std::sort(pool.begin(), pool.end());
    return pool;
  }
};

TEVGNResolver::TEVGNResolver() = default;
TEVGNResolver::~TEVGNResolver() = default;
TEVGNResolver::TEVGNResolver(TEVGNResolver&&) noexcept = default;
TEVGNResolver& TEVGNResolver::operator=(TEVGNResolver&&) noexcept = default;

HRESULT TEVGNResolver::Index(const TEVBody_var& iBody, TEVGNNameManager& iManager) {
  _index.reset();
  if (!iBody) return TEVGNFail(100, "TEVGNResolver::Index");
  auto index = std::make_unique<Index_>();
  index->body = iBody;
  const int count = iBody->GetCellCount();
  index->nameOf.assign(static_cast<std::size_t>(count) + 1, -1);
  std::unordered_map<const TEVGNName*, int> byObject;  // names shared by cells are read once
  for (int position = 1; position <= count; ++position) {
    TEVCell* cell = iBody->GetCell(position);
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
        Index_::Name record;
        record.name = TEVGNRefPtr<TEVGNName>::Share(name);
        for (const std::string& text : strings) {
          auto [id, newString] =
              index->stringIds.try_emplace(text, static_cast<std::uint32_t>(index->namesOfString.size()));
          if (newString) index->namesOfString.emplace_back();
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
  _index = std::move(index);
  return S_OK;
}

HRESULT TEVGNResolver::CreateReference(int iPosition, TEVGNQualifiedReference& oReference) const {
  oReference = TEVGNQualifiedReference();
  if (!_index) return TEVGNFail(100, "TEVGNResolver::CreateReference");
  const Index_& index = *_index;
  if (iPosition < 1 || iPosition > index.body->GetCellCount())
    return TEVGNFail(200, "TEVGNResolver::CreateReference");
  const int nameId = index.nameOf[static_cast<std::size_t>(iPosition)];
  if (nameId < 0) return TEVGNFail(300, "TEVGNResolver::CreateReference");
  const int kind = index.body->GetCell(iPosition)->GetDimension();
  if (kind > 3) return TEVGNFail(400, "TEVGNResolver::CreateReference");

  TEVGNQualifiedReference reference;
  reference.kind = kind;
  reference.name = index.names[static_cast<std::size_t>(nameId)].strings;
  for (const auto& [role, cells] : index.Groups(iPosition)) {
    TEVGNQualifiedReference::Group group;
    group.role = role;
    for (const std::uint32_t cell : cells) {
      const int neighbour = index.nameOf[cell];
      group.names.push_back(neighbour < 0 ? std::vector<std::string>()
                                          : index.names[static_cast<std::size_t>(neighbour)].strings);
    }
    reference.neighbourhood.push_back(std::move(group));
  }
  // Strong unless another cell of the kind with an equal name has the same names in the same roles.
  auto signature = [&](int iCell) {
    std::vector<Neighbour> neighbours = index.Neighbours(iCell);
    std::sort(neighbours.begin(), neighbours.end());
    return neighbours;
  };
  const std::vector<Neighbour> own = signature(iPosition);
  reference.strong = true;
  for (const std::uint32_t other : index.names[static_cast<std::size_t>(nameId)].cells)
    if (static_cast<int>(other) != iPosition && index.Dimension(other) == kind &&
        signature(static_cast<int>(other)) == own) {
      reference.strong = false;
      break;
    }
  oReference = std::move(reference);
  return S_OK;
}

HRESULT TEVGNResolver::Resolve(const TEVGNQualifiedReference& iReference,
                               TEVGNResolution& oResolution) const {
  oResolution = TEVGNResolution();
  if (!_index) return TEVGNFail(100, "TEVGNResolver::Resolve");
  const Index_& index = *_index;
  TEVGNResolution answer;
  const std::vector<Feature> features = index.Features(iReference);

  // The candidates: equal names, else related ones, of the reference's kind.
  std::vector<std::uint32_t> cells;
  const auto equal = index.nameByKey.find(ContentKey(iReference.name));
  if (equal != index.nameByKey.end())
    for (const std::uint32_t cell : index.names[static_cast<std::size_t>(equal->second)].cells)
      if (index.Dimension(cell) == iReference.kind) cells.push_back(cell);
  answer.basis = TEVGNResolution::Basis::kEqualName;
  if (cells.empty()) {
    answer.basis = TEVGNResolution::Basis::kRelatedName;
    std::unordered_set<std::uint32_t> seen;
    for (const std::string& text : iReference.name) {
      const auto id = index.stringIds.find(text);
      if (id == index.stringIds.end()) continue;
      for (const int name : index.namesOfString[id->second])
        for (const std::uint32_t cell : index.names[static_cast<std::size_t>(name)].cells)
          if (index.Dimension(cell) == iReference.kind && seen.insert(cell).second) cells.push_back(cell);
    }
    std::sort(cells.begin(), cells.end());
  }

  std::vector<std::vector<char>> found;
  std::vector<double> weights;
  char line[160];
  std::string divide;  // why a lead was not taken
  if (!cells.empty()) {
    answer.candidates = index.Score(features, cells, found, weights);
    const TEVGNResolution::Candidate& best = answer.candidates.front();
    const double next = answer.candidates.size() > 1 ? answer.candidates[1].score : 0.0;
    answer.margin = best.score - next;
    const bool equalName = answer.basis == TEVGNResolution::Basis::kEqualName;
    // What the next candidate has of the stored neighbourhood and the leader lacks, as a share of the
    // stored weight: when that much of the cell went to another candidate, the cell was cut between
    // them (or joined from them, in the other direction), and taking the leader would be a guess.
    double divided = 0.0;
    if (found.size() > 1) {
      double total = 0.0;
      for (std::size_t f = 0; f < features.size(); ++f) {
        total += weights[f];
        if (found[1][f] && !found[0][f]) divided += weights[f];
      }
      divided = total > 0.0 ? divided / total : 0.0;
    }
    // The one cell with an equal name is taken on its name, unless the two neighbourhoods are mostly
    // strangers: at most half of the stored neighbours are around it, and at most half of its own named
    // neighbours are among the stored ones. That is another cell named alike (the second floor of a cut
    // whose sketch gained a profile is named like the first), not this one with some neighbours gone.
    const bool alone = answer.candidates.size() == 1;
    bool strangers = false;
    if (alone && !features.empty()) {
      int own = 0;
      for (const Neighbour& neighbour : index.Neighbours(best.position)) own += neighbour.second >= 0;
      strangers = 2 * best.found <= best.stored && 2 * best.found <= own;
    }
    const bool take = alone && equalName
                          ? !strangers
                          : answer.margin >= kTEVGNResolveMargin && divided < kTEVGNResolveMargin;
    if (take) {
      answer.outcome = TEVGNResolution::Outcome::kResolved;
      answer.position = best.position;
    } else if (answer.candidates.size() > 1) {
      answer.outcome = TEVGNResolution::Outcome::kAmbiguous;
    } else {
      answer.outcome = TEVGNResolution::Outcome::kLost;  // one related cell, too little of the neighbourhood
      answer.suggestions = std::move(answer.candidates);
      answer.candidates.clear();
    }
    // The neighbours that set the leader apart from the next (all the leader has when it is alone).
    for (std::size_t f = 0; f < features.size(); ++f)
      if (found[0][f] && (found.size() < 2 || !found[1][f]))
        answer.deciders.push_back({features[f].role, *features[f].strings, weights[f]});
    std::snprintf(
        line, sizeof line, "%s name, %zu candidate(s), best score %.3f (%d of %d neighbours), margin %.3f",
        equalName ? "equal" : "related", found.size(), best.score, best.found, best.stored, answer.margin);
    if (strangers) divide = "; its neighbourhood is mostly another's: only suggested";
    if (divided >= kTEVGNResolveMargin) {
      char share[120];
      std::snprintf(share, sizeof share,
                    "; the next holds %.3f of the stored weight that the best lacks: divided", divided);
      divide = share;
    }
  } else {
    answer.basis = TEVGNResolution::Basis::kNeighbourhood;
    answer.outcome = TEVGNResolution::Outcome::kLost;
    std::vector<TEVGNResolution::Candidate> pool =
        index.Score(features, index.AroundNeighbours(features, iReference.kind), found, weights);
    for (std::size_t c = 0; c < pool.size() && answer.suggestions.size() < kTEVGNMaxSuggestions; ++c)
      if (pool[c].score > 0.0) answer.suggestions.push_back(pool[c]);
    if (!answer.suggestions.empty()) {
      const double next = answer.suggestions.size() > 1 ? answer.suggestions[1].score : 0.0;
      answer.margin = answer.suggestions.front().score - next;
      for (std::size_t f = 0; f < features.size(); ++f)
        if (found[0][f] && (found.size() < 2 || !found[1][f]))
          answer.deciders.push_back({features[f].role, *features[f].strings, weights[f]});
    }
    std::snprintf(line, sizeof line,
                  "no cell of the kind shares a string with the name; %zu suggestion(s) by neighbourhood",
                  answer.suggestions.size());
  }
  answer.why = line;
  answer.why += divide;
  for (const TEVGNResolution::Decider& decider : answer.deciders)
    answer.why += std::string("; ") + RoleText(decider.role) + " " + Joined(decider.name) + " decided";
  oResolution = std::move(answer);
  return S_OK;
}
