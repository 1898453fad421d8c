#include "TEVGNResolveIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <unordered_set>

#include "TEVGNNameManager.h"
#include "attributes/TEVGNNameAttribute.h"
#include "names/TEVGNFail.h"

namespace {

// The most cells gathered around the stored neighbours when looking for suggestions: a neighbour name
// that half the body shares must not make one lookup read the whole body.
constexpr std::size_t kMaxSuggestionPool = 4096;
// The most cells whose surroundings that gathering reads.
constexpr std::size_t kMaxSuggestionVisits = 4 * kMaxSuggestionPool;
// Up to how many candidates the weights of a scoring are remembered.
constexpr std::size_t kLogMemo = 32;
// Up to how many pairs (feature, neighbour) a cell's matching walks rather than sorts.
constexpr std::size_t kWalkedMatch = 1024;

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

void TEVGNIdTable::Reserve(std::size_t iCount) {
  _hashes.reserve(iCount);
  std::size_t slots = 16;
  while (slots < 2 * iCount) slots *= 2;
  if (slots > _slots.size()) Grow(slots);
}

std::uint32_t TEVGNIdTable::Add(std::uint64_t iHash) {
  if (2 * (_hashes.size() + 1) > _slots.size()) Grow(std::max<std::size_t>(16, 2 * _slots.size()));
  const std::uint32_t id = static_cast<std::uint32_t>(_hashes.size());
  _hashes.push_back(iHash);
  Place(iHash, id);
  return id;
}

void TEVGNIdTable::Place(std::uint64_t iHash, std::uint32_t iId) {
  std::size_t at = iHash & _mask;
  while (_slots[at].id != 0) at = (at + 1) & _mask;
  _slots[at] = Slot{Tag(iHash), iId + 1};
}

void TEVGNIdTable::Grow(std::size_t iSlots) {
  _slots.assign(iSlots, Slot());
  _mask = iSlots - 1;
  for (std::size_t id = 0; id < _hashes.size(); ++id) Place(_hashes[id], static_cast<std::uint32_t>(id));
}

namespace {

// Spreads a 64-bit value over all bits (the finaliser of a well-known 64-bit mixer).
std::uint64_t Mix(std::uint64_t iValue) {
  iValue ^= iValue >> 33;
  iValue *= 0xff51afd7ed558ccdull;
  iValue ^= iValue >> 33;
  iValue *= 0xc4ceb9fe1a85ec53ull;
  iValue ^= iValue >> 33;
  return iValue;
}

template <class T>
std::uint64_t HashValues(std::span<const T> iValues) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ iValues.size();
  for (const T value : iValues)
    hash = (hash ^ static_cast<std::uint32_t>(value)) * 0x100000001b3ull + 0x7f4a7c15u;
  return Mix(hash);
}

}  // namespace

std::uint64_t TEVGNIdTable::Hash(std::string_view iText) {
  return Mix(std::hash<std::string_view>{}(iText));
}

std::uint64_t TEVGNIdTable::Hash(std::span<const std::uint32_t> iIds) {
  return HashValues(iIds);
}

std::uint64_t TEVGNIdTable::Hash(std::span<const std::int32_t> iValues) {
  return HashValues(iValues);
}

std::int64_t TEVGNResolveIndex::FindString(std::string_view iText) const {
  return _stringTable.Find(TEVGNIdTable::Hash(iText), [&](std::uint32_t iId) { return Text(iId) == iText; });
}

int TEVGNResolveIndex::FindName(std::span<const std::uint32_t> iSortedIds) const {
  return static_cast<int>(_nameTable.Find(TEVGNIdTable::Hash(iSortedIds), [&](std::uint32_t iName) {
    const auto ids = StringIds(static_cast<int>(iName));
    return std::equal(ids.begin(), ids.end(), iSortedIds.begin(), iSortedIds.end());
  }));
}

std::vector<std::string> TEVGNResolveIndex::Strings(int iName) const {
  std::vector<std::string> strings;
  for (const std::uint32_t id : HeldStrings(iName)) strings.emplace_back(Text(id));
  return strings;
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
  TEVGNResolveIndex& at = *index;
  at.body = iBody;
  const int count = iBody->GetCellCount();
  const std::size_t cells = static_cast<std::size_t>(count) + 1;
  at.nameOf.assign(cells, -1);
  at.dimensionOf.assign(cells, 0);
  // Names shared by cells are read once: the name objects met so far, by address, with their names.
  TEVGNIdTable objects;
  std::vector<const TEVGNName*> objectOf;
  std::vector<int> nameOfObject;
  // Room for a name per cell from the start (growing rehashes every entry); strings grow as they come.
  objects.Reserve(cells);
  at._stringTable.Reserve(cells);
  at._nameTable.Reserve(cells);
  at._stringAt.push_back(0);
  at._nameHeld.push_back(0);
  at._nameIds.push_back(0);
  TEVListValTEVUnicodeString content;
  std::vector<std::uint32_t> held, ids;
  for (int position = 1; position <= count; ++position) {
    TEVCell* cell = iBody->GetCell(position);
    at.dimensionOf[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>(cell->GetDimension());
    // Read through the manager only when the cell carries a name, so that an unnamed cell leaves no trace.
    if (!cell->FindAttribute(TEVGNNameAttribute::ModuleAttributeId())) continue;
    TEVGNName* name = nullptr;
    if (FAILED(iManager.GetNameOfCell(TEVCell_var(cell), name)) || !name)
      return TEVGNFail(200, "TEVGNResolver::Index");
    const std::uint64_t objectHash = Mix(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name)));
    std::int64_t object =
        objects.Find(objectHash, [&](std::uint32_t iObject) { return objectOf[iObject] == name; });
    if (object < 0) {
      content.RemoveAll(TEVCollec::KeepAllocatedMemory);
      if (FAILED(name->GetContent(content))) return TEVGNFail(200, "TEVGNResolver::Index");
      held.clear();
      for (int k = 1; k <= content.Size(); ++k) {
        // As a C string: the text up to its first NUL, which is what a name's string is.
        const std::string_view text(content[k].CastToCharPtr());
        const std::uint64_t hash = TEVGNIdTable::Hash(text);
        std::int64_t id = at._stringTable.Find(hash, [&](std::uint32_t iId) { return at.Text(iId) == text; });
        if (id < 0) {
          id = at._stringTable.Add(hash);
          at._arena += text;
          at._stringAt.push_back(static_cast<std::uint32_t>(at._arena.size()));
        }
        held.push_back(static_cast<std::uint32_t>(id));
      }
      ids.assign(held.begin(), held.end());
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      const std::uint64_t hash = TEVGNIdTable::Hash(std::span<const std::uint32_t>(ids));
      int known = at.FindName(ids);
      if (known < 0) {
        known = static_cast<int>(at._nameTable.Add(hash));
        at._heldIds.insert(at._heldIds.end(), held.begin(), held.end());
        at._nameHeld.push_back(static_cast<std::uint32_t>(at._heldIds.size()));
        at._sortedIds.insert(at._sortedIds.end(), ids.begin(), ids.end());
        at._nameIds.push_back(static_cast<std::uint32_t>(at._sortedIds.size()));
      }
      object = objects.Add(objectHash);
      objectOf.push_back(name);
      nameOfObject.push_back(known);
    }
    at.nameOf[static_cast<std::size_t>(position)] = nameOfObject[static_cast<std::size_t>(object)];
  }
  // The cells of each name, and the names of each string, as runs: counted, then placed.
  const std::size_t names = at._nameIds.size() - 1;
  at._nameCells.assign(names + 1, 0);
  for (std::size_t position = 1; position < cells; ++position)
    if (at.nameOf[position] >= 0) ++at._nameCells[static_cast<std::size_t>(at.nameOf[position]) + 1];
  for (std::size_t n = 0; n < names; ++n) at._nameCells[n + 1] += at._nameCells[n];
  at._cells.resize(at._nameCells[names]);
  {
    std::vector<std::uint32_t> next(at._nameCells.begin(), at._nameCells.end() - 1);
    for (std::size_t position = 1; position < cells; ++position)
      if (at.nameOf[position] >= 0)
        at._cells[next[static_cast<std::size_t>(at.nameOf[position])]++] =
            static_cast<std::uint32_t>(position);
  }
  const std::size_t strings = at._stringAt.size() - 1;
  at._stringNames.assign(strings + 1, 0);
  for (const std::uint32_t id : at._sortedIds) ++at._stringNames[id + 1];
  for (std::size_t s = 0; s < strings; ++s) at._stringNames[s + 1] += at._stringNames[s];
  at._namesOfString.resize(at._stringNames[strings]);
  {
    std::vector<std::uint32_t> next(at._stringNames.begin(), at._stringNames.end() - 1);
    for (std::size_t n = 0; n < names; ++n)
      for (const std::uint32_t id : at.StringIds(static_cast<int>(n)))
        at._namesOfString[next[id]++] = static_cast<std::uint32_t>(n);
  }
  iBody->BuildTopologyIndex();
  oIndex = std::move(index);
  return S_OK;
}

void TEVGNResolveIndex::TabulateNeighbours() {
  if (!_neighbourAt.empty()) return;
  std::vector<std::uint32_t> starts;
  std::vector<TabulatedNeighbour> neighbours;
  starts.reserve(nameOf.size() + 1);
  starts.push_back(0);
  starts.push_back(0);  // position 0: no cell
  for (int position = 1; position <= CellCount(); ++position) {
    WalkNeighbours(position, [&](Role iRole, int iGroup, std::uint32_t iCell) {
      neighbours.push_back({iCell, static_cast<std::int32_t>(iGroup), iRole});
    });
    starts.push_back(static_cast<std::uint32_t>(neighbours.size()));
  }
  _neighbours = std::move(neighbours);
  _neighbourAt = std::move(starts);
}

void TEVGNResolveIndex::Match(std::span<const TEVGNResolveFeature> iFeatures, int iPosition,
                              TEVGNResolveScratch& ioScratch, std::vector<TEVGNFoundBy>& oFound) const {
  std::vector<Neighbour>& neighbours = ioScratch.neighbours;
  std::vector<char>& used = ioScratch.used;
  Neighbours(iPosition, neighbours);
  used.assign(neighbours.size(), 0);
  oFound.assign(iFeatures.size(), TEVGNFoundBy::kNone);
  // Each feature takes the first neighbour, in the cell's order, that is free and of its role: by an
  // equal name in a first pass, by a shared string in a second. A cell of few neighbours is searched
  // by a walk; many (an apex of many edges, a face of many pieces) by runs sorted by key, so that the
  // matching costs neighbours times log rather than neighbours times features.
  if (iFeatures.size() * neighbours.size() > kWalkedMatch) {
    MatchMany(iFeatures, ioScratch, oFound);
    return;
  }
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
          Shares(iFeatures[f].stringIds, StringIds(neighbours[n].second))) {
        used[n] = 1;
        oFound[f] = TEVGNFoundBy::kSharedString;
        break;
      }
  }
}

void TEVGNResolveIndex::MatchMany(std::span<const TEVGNResolveFeature> iFeatures,
                                  TEVGNResolveScratch& ioScratch, std::vector<TEVGNFoundBy>& oFound) const {
  const std::vector<Neighbour>& neighbours = ioScratch.neighbours;
  std::vector<char>& used = ioScratch.used;
  // Runs of (role, key, neighbour), sorted: within a run the neighbours come in the cell's order, and a
  // cursor per run skips those already taken, so that the first free one is found in amortised O(1).
  struct Entry {
    Role role;
    std::uint32_t key;
    std::uint32_t neighbour;
    bool operator<(const Entry& iOther) const {
      if (role != iOther.role) return role < iOther.role;
      if (key != iOther.key) return key < iOther.key;
      return neighbour < iOther.neighbour;
    }
  };
  std::vector<Entry> entries;
  std::vector<std::uint32_t> cursor;
  const auto take = [&](Role iRole, std::uint32_t iKey) -> std::int64_t {
    const auto run = std::lower_bound(entries.begin(), entries.end(), Entry{iRole, iKey, 0});
    const std::size_t start = static_cast<std::size_t>(run - entries.begin());
    std::uint32_t& at = cursor[start];
    while (at < entries.size() && entries[at].role == iRole && entries[at].key == iKey &&
           used[entries[at].neighbour])
      ++at;
    if (at < entries.size() && entries[at].role == iRole && entries[at].key == iKey)
      return entries[at].neighbour;
    return -1;
  };
  const auto runs = [&] {
    std::sort(entries.begin(), entries.end());
    cursor.resize(entries.size() + 1);
    for (std::size_t e = 0; e <= entries.size(); ++e) cursor[e] = static_cast<std::uint32_t>(e);
  };

  for (std::size_t n = 0; n < neighbours.size(); ++n)
    if (neighbours[n].second >= 0)
      entries.push_back({neighbours[n].first, static_cast<std::uint32_t>(neighbours[n].second),
                         static_cast<std::uint32_t>(n)});
  runs();
  for (std::size_t f = 0; f < iFeatures.size(); ++f) {
    if (iFeatures[f].exactName < 0) continue;
    const std::int64_t n = take(iFeatures[f].role, static_cast<std::uint32_t>(iFeatures[f].exactName));
    if (n < 0) continue;
    used[static_cast<std::size_t>(n)] = 1;
    oFound[f] = TEVGNFoundBy::kEqualName;
  }

  // By a shared string: runs of the free neighbours by each of their strings; a feature takes the first
  // free neighbour over the runs of its strings.
  entries.clear();
  for (std::size_t n = 0; n < neighbours.size(); ++n)
    if (!used[n] && neighbours[n].second >= 0)
      for (const std::uint32_t id : StringIds(neighbours[n].second))
        entries.push_back({neighbours[n].first, id, static_cast<std::uint32_t>(n)});
  if (entries.empty()) return;
  runs();
  for (std::size_t f = 0; f < iFeatures.size(); ++f) {
    if (oFound[f] != TEVGNFoundBy::kNone) continue;
    std::int64_t first = -1;
    for (const std::uint32_t id : iFeatures[f].stringIds) {
      const std::int64_t n = take(iFeatures[f].role, id);
      if (n >= 0 && (first < 0 || n < first)) first = n;
    }
    if (first < 0) continue;
    used[static_cast<std::size_t>(first)] = 1;
    oFound[f] = TEVGNFoundBy::kSharedString;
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
  // The remembered weights for n cells are the n + 1 entries from n (n + 1) / 2 on, one per frequency
  // (at most n), added as scorings of more cells come.
  std::vector<double>& logs = ioScratch.logs;
  const std::size_t n = iCells.size();
  const bool few = n < kLogMemo;
  if (few && logs.size() < (n + 1) * (n + 2) / 2)
    logs.resize((n + 1) * (n + 2) / 2, std::numeric_limits<double>::quiet_NaN());
  for (std::size_t f = 0; f < features; ++f) {
    const auto weightOf = [&] { return std::log((count + 1.0) / std::max(frequency[f], 1)); };
    if (few) {
      double& known = logs[n * (n + 1) / 2 + static_cast<std::size_t>(frequency[f])];
      if (std::isnan(known)) known = weightOf();
      oWeights[f] = known;
    } else {
      oWeights[f] = weightOf();
    }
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
  // Each string once, in the order the features first hold it: neighbours of one name (k edges of an
  // apex) would otherwise read the same cells k times.
  std::vector<std::uint32_t> strings;
  std::unordered_set<std::uint32_t> met;
  for (const TEVGNResolveFeature& feature : iFeatures)
    for (const std::uint32_t id : feature.stringIds)
      if (met.insert(id).second) strings.push_back(id);
  // The cells read around are bounded as the pool is, whether or not they offer a cell of the kind.
  std::size_t visited = 0;
  for (const std::uint32_t id : strings)
    for (const std::uint32_t name : NamesOfString(id))
      for (const std::uint32_t neighbour : Cells(static_cast<int>(name))) {
        if (pool.size() >= kMaxSuggestionPool || visited++ >= kMaxSuggestionVisits) {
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
    for (const std::uint32_t cell : Cells(iEqualName))
      if (Dimension(cell) == iKind) cells.push_back(cell);
  answer.basis = TEVGNResolution::Basis::kEqualName;
  if (cells.empty()) {
    answer.basis = TEVGNResolution::Basis::kRelatedName;
    for (const std::uint32_t id : iNameStringIds)
      for (const std::uint32_t name : NamesOfString(id))
        for (const std::uint32_t cell : Cells(static_cast<int>(name)))
          if (Dimension(cell) == iKind) cells.push_back(cell);
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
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
