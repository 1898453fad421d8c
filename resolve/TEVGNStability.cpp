#include "TEVGNStability.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <unordered_map>
#include <utility>

#include "TEVBody.h"
#include "TEVGNResolveIndex.h"
#include "names/TEVGNFail.h"

namespace {

using Role = TEVGNQualifiedReference::Role;

// The names of one body read against another, each once: the equal name there (-1 none) and the ids
// there of its strings (sorted, distinct), all in one array.
class Crossing {
 public:
  Crossing(const TEVGNResolveIndex& iFrom, const TEVGNResolveIndex& iTo) {
    std::vector<std::int64_t> there(static_cast<std::size_t>(iFrom.StringCount()));
    for (std::size_t id = 0; id < there.size(); ++id)
      there[id] = iTo.FindString(iFrom.Text(static_cast<std::uint32_t>(id)));
    const std::size_t names = static_cast<std::size_t>(iFrom.NameCount());
    _name.assign(names, -1);
    _at.reserve(names + 1);
    _at.push_back(0);
    for (std::size_t name = 0; name < names; ++name) {
      const std::size_t start = _ids.size();
      bool all = true;
      for (const std::uint32_t id : iFrom.StringIds(static_cast<int>(name))) {
        if (there[id] >= 0)
          _ids.push_back(static_cast<std::uint32_t>(there[id]));
        else
          all = false;
      }
      std::sort(_ids.begin() + static_cast<std::ptrdiff_t>(start), _ids.end());
      _at.push_back(static_cast<std::uint32_t>(_ids.size()));
      // Equal names hold the same strings: a name with a string unknown there has no equal there.
      if (all) _name[name] = iTo.FindName(std::span<const std::uint32_t>(_ids).subspan(start));
    }
  }

  int Name(int iName) const { return _name[static_cast<std::size_t>(iName)]; }

  std::span<const std::uint32_t> Strings(int iName) const {
    const std::size_t name = static_cast<std::size_t>(iName);
    return std::span<const std::uint32_t>(_ids).subspan(_at[name], _at[name + 1] - _at[name]);
  }

 private:
  std::vector<int> _name;
  std::vector<std::uint32_t> _at;
  std::vector<std::uint32_t> _ids;
};

// The references of cells as ids of their own body (kind, name, and per neighbour its group, role and
// name), each distinct one once with the judgement it got: equal keys are equal references, which
// resolve alike. The keys are runs of one array.
class SharedJudgements {
 public:
  explicit SharedJudgements(std::size_t iRoom) { _table.Reserve(iRoom); }

  // The judgement (1 + its index) of the reference with this key; 0 when the key is new, which is then
  // added and gets iJudgement by Set.
  std::uint32_t FindOrAdd(std::span<const std::int32_t> iKey) {
    const std::uint64_t hash = TEVGNIdTable::Hash(iKey);
    const std::int64_t known = _table.Find(hash, [&](std::uint32_t iId) {
      const std::span<const std::int32_t> key = Key(iId);
      return std::equal(key.begin(), key.end(), iKey.begin(), iKey.end());
    });
    if (known >= 0) return _judgement[static_cast<std::size_t>(known)];
    (void)_table.Add(hash);
    _keys.insert(_keys.end(), iKey.begin(), iKey.end());
    _at.push_back(static_cast<std::uint32_t>(_keys.size()));
    _judgement.push_back(0);
    return 0;
  }
  // The judgement of the key added last.
  void Set(std::uint32_t iJudgement) { _judgement.back() = iJudgement; }

 private:
  std::span<const std::int32_t> Key(std::uint32_t iId) const {
    return std::span<const std::int32_t>(_keys).subspan(_at[iId], _at[iId + 1] - _at[iId]);
  }
  TEVGNIdTable _table;
  std::vector<std::int32_t> _keys;
  std::vector<std::uint32_t> _at{0};
  std::vector<std::uint32_t> _judgement;
};

}  // namespace

// A run of a pool's entries.
struct Slice {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

// One resolution, shared by the lines whose references are equal. Its lists are slices of the report's
// pools (one allocation per pool, not four per cell).
struct Judgement {
  TEVGNResolution::Outcome outcome = TEVGNResolution::Outcome::kLost;
  TEVGNResolution::Basis basis = TEVGNResolution::Basis::kNeighbourhood;
  int position = 0;
  double margin = 0.0;
  std::size_t scored = 0;
  TEVGNResolution::Candidate best;
  double divided = 0.0;
  bool strangers = false;
  int source = 0;     // a cell of the source body with this reference
  Slice candidates;   // ranked
  Slice suggestions;  // ranked
  Slice deciders;     // features with their weights
  Slice changed;      // features (named neighbours, in order) not found by equal name
  Slice added;        // the resolved cell's named neighbours that took no feature
};

namespace {
// The stamp of the next report's lines: a line says which report made it.
constinit std::atomic<std::uint64_t> gNextReport{1};
}  // namespace

class TEVGNStabilityReport::Data {
 public:
  const std::uint64_t stamp = gNextReport.fetch_add(1, std::memory_order_relaxed);
  std::unique_ptr<TEVGNResolveIndex> oldIndex, newIndex;
  std::vector<TEVGNStabilityLine> lines;
  std::array<std::size_t, kTEVGNVerdictCount> counts{};
  std::size_t unnamedOld = 0;
  std::vector<Judgement> forward, back;
  std::vector<std::vector<int>> claims;
  std::vector<TEVGNResolution::Candidate> candidatePool;
  std::vector<std::pair<std::uint32_t, double>> deciderPool;
  std::vector<std::uint32_t> changedPool;
  std::vector<int> addedPool;

  template <class T>
  static std::span<const T> Of(const std::vector<T>& iPool, Slice iSlice) {
    return {iPool.data() + iSlice.at, iSlice.size};
  }
  template <class T, class Range>
  static Slice Append(std::vector<T>& ioPool, const Range& iRange) {
    const Slice slice{static_cast<std::uint32_t>(ioPool.size()), static_cast<std::uint32_t>(iRange.size())};
    ioPool.insert(ioPool.end(), iRange.begin(), iRange.end());
    return slice;
  }

  // Whether the line is one of this report's (or a copy of one), so that its indexes are this
  // report's: made by it, and within its judgements and its bodies.
  bool Owns(const TEVGNStabilityLine& iLine) const {
    return iLine.report == stamp && iLine.forward <= forward.size() && iLine.back <= back.size() &&
           iLine.oldPosition >= 0 && iLine.oldPosition <= oldIndex->CellCount() && iLine.newPosition >= 0 &&
           iLine.newPosition <= newIndex->CellCount();
  }

  // Judges the cell of iFrom in iTo.
  void JudgeCell(const TEVGNResolveIndex& iFrom, const TEVGNResolveIndex& iTo, const Crossing& iCrossing,
                 int iPosition, TEVGNResolveScratch& ioScratch, std::vector<TEVGNResolveFeature>& ioFeatures,
                 TEVGNResolveAnswer& ioAnswer, Judgement& oJudgement) {
    ioFeatures.clear();
    iFrom.ForEachNeighbour(iPosition, [&](Role iRole, int, std::uint32_t iCell) {
      const int name = iFrom.nameOf[iCell];
      if (name < 0) return;  // unnamed: tells nothing
      ioFeatures.push_back({iRole, iCrossing.Strings(name), iCrossing.Name(name)});
    });
    const int name = iFrom.nameOf[static_cast<std::size_t>(iPosition)];
    iTo.Judge(iFrom.Dimension(static_cast<std::uint32_t>(iPosition)), iCrossing.Name(name),
              iCrossing.Strings(name), ioFeatures, ioScratch, ioAnswer);
    oJudgement.outcome = ioAnswer.outcome;
    oJudgement.basis = ioAnswer.basis;
    oJudgement.position = ioAnswer.position;
    oJudgement.margin = ioAnswer.margin;
    oJudgement.scored = ioAnswer.scored;
    oJudgement.best = ioAnswer.best;
    oJudgement.divided = ioAnswer.divided;
    oJudgement.strangers = ioAnswer.strangers;
    oJudgement.source = iPosition;
    oJudgement.candidates = Append(candidatePool, ioAnswer.candidates);
    oJudgement.suggestions = Append(candidatePool, ioAnswer.suggestions);
    oJudgement.deciders = Append(deciderPool, ioAnswer.deciders);
    const int resolved = ioAnswer.position;
    if (resolved == 0) return;
    // The resolved cell is the leader, whose matches the scoring kept (ioScratch.first). When every
    // feature was found and the cell has no more named neighbours than there are features, each named
    // neighbour took one: nothing was added, and the matching need not be made again to say which.
    const std::vector<TEVGNFoundBy>& first = ioScratch.first;
    const bool everyFound =
        std::none_of(first.begin(), first.end(), [](TEVGNFoundBy iBy) { return iBy == TEVGNFoundBy::kNone; });
    std::size_t named = 0;
    iTo.ForEachNeighbour(resolved, [&](Role, int, std::uint32_t iCell) { named += iTo.nameOf[iCell] >= 0; });
    if (everyFound && named == ioFeatures.size()) {
      oJudgement.changed.at = static_cast<std::uint32_t>(changedPool.size());
      for (std::size_t f = 0; f < first.size(); ++f)
        if (first[f] != TEVGNFoundBy::kEqualName) changedPool.push_back(static_cast<std::uint32_t>(f));
      oJudgement.changed.size = static_cast<std::uint32_t>(changedPool.size()) - oJudgement.changed.at;
      oJudgement.added = Slice{static_cast<std::uint32_t>(addedPool.size()), 0};
      return;
    }
    std::vector<TEVGNFoundBy>& found = ioScratch.resolved;
    iTo.Match(ioFeatures, resolved, ioScratch, found);
    oJudgement.changed.at = static_cast<std::uint32_t>(changedPool.size());
    for (std::size_t f = 0; f < found.size(); ++f)
      if (found[f] != TEVGNFoundBy::kEqualName) changedPool.push_back(static_cast<std::uint32_t>(f));
    oJudgement.changed.size = static_cast<std::uint32_t>(changedPool.size()) - oJudgement.changed.at;
    oJudgement.added.at = static_cast<std::uint32_t>(addedPool.size());
    std::size_t n = 0;
    iTo.ForEachNeighbour(resolved, [&](Role, int, std::uint32_t iCell) {
      if (ioScratch.neighbours[n].second >= 0 && !ioScratch.used[n])
        addedPool.push_back(static_cast<int>(iCell));
      ++n;
    });
    oJudgement.added.size = static_cast<std::uint32_t>(addedPool.size()) - oJudgement.added.at;
  }

  // The judgement as the resolver's answer, for its words.
  TEVGNResolveAnswer Answer(const Judgement& iJudgement) const {
    TEVGNResolveAnswer answer;
    answer.outcome = iJudgement.outcome;
    answer.basis = iJudgement.basis;
    answer.position = iJudgement.position;
    answer.margin = iJudgement.margin;
    answer.scored = iJudgement.scored;
    answer.best = iJudgement.best;
    answer.divided = iJudgement.divided;
    answer.strangers = iJudgement.strangers;
    const auto candidates = Of(candidatePool, iJudgement.candidates);
    const auto suggestions = Of(candidatePool, iJudgement.suggestions);
    const auto deciders = Of(deciderPool, iJudgement.deciders);
    answer.candidates.assign(candidates.begin(), candidates.end());
    answer.suggestions.assign(suggestions.begin(), suggestions.end());
    answer.deciders.assign(deciders.begin(), deciders.end());
    return answer;
  }

  // The named neighbours of a cell, in reference order (the features' order).
  static std::vector<int> NamedNeighbours(const TEVGNResolveIndex& iIndex, int iPosition) {
    std::vector<int> cells;
    iIndex.ForEachNeighbour(iPosition, [&](Role, int, std::uint32_t iCell) {
      if (iIndex.nameOf[iCell] >= 0) cells.push_back(static_cast<int>(iCell));
    });
    return cells;
  }
};

TEVGNStabilityReport::TEVGNStabilityReport() = default;
TEVGNStabilityReport::~TEVGNStabilityReport() = default;
TEVGNStabilityReport::TEVGNStabilityReport(TEVGNStabilityReport&&) noexcept = default;
TEVGNStabilityReport& TEVGNStabilityReport::operator=(TEVGNStabilityReport&&) noexcept = default;

HRESULT TEVGNStabilityReport::Compare(const TEVBody_var& iOld, TEVGNNameManager& iOldManager,
                                      const TEVBody_var& iNew, TEVGNNameManager& iNewManager) {
  _data.reset();
  auto data = std::make_unique<Data>();
  // An absent body is an empty one: nothing resolves there.
  if (FAILED(TEVGNResolveIndex::Build(iOld ? iOld : TEVBody::Create(), iOldManager, data->oldIndex)) ||
      FAILED(TEVGNResolveIndex::Build(iNew ? iNew : TEVBody::Create(), iNewManager, data->newIndex)))
    return TEVGNFail(100, "TEVGNStabilityReport::Compare");
  data->oldIndex->TabulateNeighbours();
  data->newIndex->TabulateNeighbours();
  const TEVGNResolveIndex& from = *data->oldIndex;
  const TEVGNResolveIndex& to = *data->newIndex;
  const Crossing forward(from, to);
  const Crossing backward(to, from);
  TEVGNResolveScratch scratch;
  TEVGNResolveAnswer answer;
  std::vector<TEVGNResolveFeature> features;
  SharedJudgements shared(static_cast<std::size_t>(from.CellCount()) + 1);
  std::vector<std::int32_t> key;
  data->lines.reserve(static_cast<std::size_t>(from.CellCount()));
  data->forward.reserve(static_cast<std::size_t>(from.NameCount()));

  // Old -> new: one judgement per distinct reference. A name on one cell only makes a reference of its
  // own; the others are looked up by their key.
  for (int position = 1; position <= from.CellCount(); ++position) {
    const int name = from.nameOf[static_cast<std::size_t>(position)];
    if (name < 0) {
      ++data->unnamedOld;
      continue;
    }
    bool keyed = false;
    if (from.Cells(name).size() > 1) {
      key.assign({from.Dimension(static_cast<std::uint32_t>(position)), name});
      from.ForEachNeighbour(position, [&](Role iRole, int iGroup, std::uint32_t iCell) {
        key.push_back(iGroup * 8 + static_cast<int>(iRole));
        key.push_back(from.nameOf[iCell]);
      });
      const std::uint32_t known = shared.FindOrAdd(key);
      if (known) {
        TEVGNStabilityLine line;
        line.oldPosition = position;
        line.forward = known;
        data->lines.push_back(line);
        continue;
      }
      keyed = true;
    }
    data->forward.emplace_back();
    data->JudgeCell(from, to, forward, position, scratch, features, answer, data->forward.back());
    const std::uint32_t index = static_cast<std::uint32_t>(data->forward.size());
    if (keyed) shared.Set(index);
    TEVGNStabilityLine line;
    line.oldPosition = position;
    line.forward = index;
    data->lines.push_back(line);
  }

  // Each line's verdict and cell; the new cells that something resolved to or that an unresolved line
  // offers as candidates are not new.
  std::vector<char> taken(static_cast<std::size_t>(to.CellCount()) + 1, 0);
  std::vector<int> claimCount(taken.size(), 0);
  std::vector<char> offered(data->forward.size(), 0);
  for (TEVGNStabilityLine& line : data->lines) {
    const Judgement& judgement = data->forward[line.forward - 1];
    const bool equal = judgement.basis == TEVGNResolution::Basis::kEqualName;
    switch (judgement.outcome) {
      case TEVGNResolution::Outcome::kResolved:
        line.newPosition = judgement.position;
        line.verdict = !equal ? TEVGNVerdict::kRelated
                       : judgement.changed.size == 0 && judgement.added.size == 0
                           ? TEVGNVerdict::kKept
                           : TEVGNVerdict::kKeptWithChanges;
        taken[static_cast<std::size_t>(judgement.position)] = 1;
        ++claimCount[static_cast<std::size_t>(judgement.position)];
        break;
      case TEVGNResolution::Outcome::kAmbiguous:
        line.verdict = equal ? TEVGNVerdict::kAmbiguous : TEVGNVerdict::kRelated;
        if (!offered[line.forward - 1]) {
          offered[line.forward - 1] = 1;
          for (const TEVGNResolution::Candidate& candidate :
               Data::Of(data->candidatePool, judgement.candidates))
            taken[static_cast<std::size_t>(candidate.position)] = 1;
        }
        break;
      case TEVGNResolution::Outcome::kLost:
        line.verdict = TEVGNVerdict::kLost;
        break;
    }
  }

  // Claims: the new cells that two or more old cells resolved to, with their claimants in order.
  std::vector<int> claimOf(taken.size(), -1);
  for (const TEVGNStabilityLine& line : data->lines)
    if (line.newPosition && claimCount[static_cast<std::size_t>(line.newPosition)] > 1) {
      int& claim = claimOf[static_cast<std::size_t>(line.newPosition)];
      if (claim < 0) {
        claim = static_cast<int>(data->claims.size());
        data->claims.emplace_back();
      }
      data->claims[static_cast<std::size_t>(claim)].push_back(line.oldPosition);
    }
  // New -> old, once per new cell resolved to.
  std::vector<std::uint32_t> backOf(taken.size(), 0);
  for (TEVGNStabilityLine& line : data->lines) {
    if (!line.newPosition) continue;
    const std::size_t cell = static_cast<std::size_t>(line.newPosition);
    if (claimOf[cell] >= 0) line.claimants = data->claims[static_cast<std::size_t>(claimOf[cell])];
    if (!backOf[cell]) {
      data->back.emplace_back();
      data->JudgeCell(to, from, backward, line.newPosition, scratch, features, answer, data->back.back());
      backOf[cell] = static_cast<std::uint32_t>(data->back.size());
    }
    line.back = backOf[cell];
    const Judgement& back = data->back[line.back - 1];
    line.backJudged = true;
    line.backOutcome = back.outcome;
    line.backPosition = back.position;
  }

  for (int position = 1; position <= to.CellCount(); ++position)
    if (to.nameOf[static_cast<std::size_t>(position)] >= 0 && !taken[static_cast<std::size_t>(position)]) {
      TEVGNStabilityLine line;
      line.verdict = TEVGNVerdict::kNew;
      line.newPosition = position;
      data->lines.push_back(line);
    }
  for (TEVGNStabilityLine& line : data->lines) {
    line.report = data->stamp;
    ++data->counts[static_cast<std::size_t>(line.verdict)];
  }
  _data = std::move(data);
  return S_OK;
}

namespace {
constexpr std::array<std::size_t, kTEVGNVerdictCount> kNoCounts{};
}  // namespace

const std::vector<TEVGNStabilityLine>& TEVGNStabilityReport::Lines() const {
  static const std::vector<TEVGNStabilityLine>
      none;  // made on first use: the layer has no static initialiser
  return _data ? _data->lines : none;
}

const std::array<std::size_t, kTEVGNVerdictCount>& TEVGNStabilityReport::Counts() const {
  return _data ? _data->counts : kNoCounts;
}

std::size_t TEVGNStabilityReport::UnnamedOld() const {
  return _data ? _data->unnamedOld : 0;
}

HRESULT TEVGNStabilityReport::GetResolution(const TEVGNStabilityLine& iLine, bool iBack,
                                            TEVGNResolution& oResolution) const {
  oResolution = TEVGNResolution();
  const std::uint32_t at = iBack ? iLine.back : iLine.forward;
  if (!_data || !_data->Owns(iLine) || at == 0) return TEVGNFail(100, "TEVGNStabilityReport::GetResolution");
  const Judgement& judgement = (iBack ? _data->back : _data->forward)[at - 1];
  const TEVGNResolveIndex& source = iBack ? *_data->newIndex : *_data->oldIndex;
  // The features of the judged cell (its named neighbours, in order) with their roles, read once.
  std::vector<std::pair<Role, int>> features;
  source.ForEachNeighbour(judgement.source, [&](Role iRole, int, std::uint32_t iCell) {
    if (source.nameOf[iCell] >= 0) features.emplace_back(iRole, source.nameOf[iCell]);
  });
  const auto decider = [&](std::uint32_t iFeature) {
    const auto [role, name] = features[iFeature];
    return std::make_pair(role, source.Strings(name));
  };
  const TEVGNResolveAnswer answer = _data->Answer(judgement);
  TEVGNResolution resolution;
  resolution.outcome = answer.outcome;
  resolution.basis = answer.basis;
  resolution.position = answer.position;
  resolution.margin = answer.margin;
  resolution.candidates = answer.candidates;
  resolution.suggestions = answer.suggestions;
  for (const auto& [feature, weight] : answer.deciders) {
    const auto [role, strings] = decider(feature);
    resolution.deciders.push_back({role, strings, weight});
  }
  resolution.why = TEVGNResolveIndex::Why(answer, decider);
  oResolution = std::move(resolution);
  return S_OK;
}

std::span<const TEVGNResolution::Candidate> TEVGNStabilityReport::Candidates(
    const TEVGNStabilityLine& iLine) const {
  if (!_data || !_data->Owns(iLine) || !iLine.forward) return {};
  return Data::Of(_data->candidatePool, _data->forward[iLine.forward - 1].candidates);
}

std::span<const TEVGNResolution::Candidate> TEVGNStabilityReport::Suggestions(
    const TEVGNStabilityLine& iLine) const {
  if (!_data || !_data->Owns(iLine) || !iLine.forward) return {};
  return Data::Of(_data->candidatePool, _data->forward[iLine.forward - 1].suggestions);
}

TEVGNResolution::Basis TEVGNStabilityReport::Basis(const TEVGNStabilityLine& iLine) const {
  if (!_data || !_data->Owns(iLine) || !iLine.forward) return TEVGNResolution::Basis::kNeighbourhood;
  return _data->forward[iLine.forward - 1].basis;
}

std::vector<int> TEVGNStabilityReport::ChangedNeighbours(const TEVGNStabilityLine& iLine) const {
  std::vector<int> changed;
  if (!_data || !_data->Owns(iLine) || !iLine.forward || !iLine.newPosition || !iLine.oldPosition)
    return changed;
  const std::vector<int> neighbours = Data::NamedNeighbours(*_data->oldIndex, iLine.oldPosition);
  for (const std::uint32_t feature : Data::Of(_data->changedPool, _data->forward[iLine.forward - 1].changed))
    if (feature < neighbours.size()) changed.push_back(neighbours[feature]);  // else a line edited by hand
  return changed;
}

std::span<const int> TEVGNStabilityReport::AddedNeighbours(const TEVGNStabilityLine& iLine) const {
  if (!_data || !_data->Owns(iLine) || !iLine.forward || !iLine.newPosition) return {};
  return Data::Of(_data->addedPool, _data->forward[iLine.forward - 1].added);
}

std::vector<TEVGNStabilityReport::BodyPair> TEVGNStabilityReport::PairBodies(std::span<const BodyInfo> iOld,
                                                                             std::span<const BodyInfo> iNew) {
  std::vector<int> partner(iOld.size(), -1);
  std::vector<Pairing> pairing(iOld.size(), Pairing::kUnpaired);
  std::vector<char> taken(iNew.size(), 0);
  const auto pair = [&](std::size_t iA, std::size_t iB, Pairing iPairing) {
    partner[iA] = static_cast<int>(iB);
    pairing[iA] = iPairing;
    taken[iB] = 1;
  };
  const auto finalOf = [](std::span<const BodyInfo> iBodies) {
    for (std::size_t b = 0; b < iBodies.size(); ++b)
      if (iBodies[b].final) return static_cast<int>(b);
    return -1;
  };
  const int oldFinal = finalOf(iOld);
  const int newFinal = finalOf(iNew);
  if (oldFinal >= 0 && newFinal >= 0)
    pair(static_cast<std::size_t>(oldFinal), static_cast<std::size_t>(newFinal), Pairing::kFinalResult);
  // By operation. An operation may make several bodies (a split): among the bodies of one operation,
  // those with equal labels pair first, then the others in their order.
  std::unordered_map<std::string, std::vector<std::size_t>> byOperation;
  for (std::size_t b = 0; b < iNew.size(); ++b)
    if (!taken[b] && !iNew[b].operation.empty()) byOperation[iNew[b].operation].push_back(b);
  for (const bool sameLabel : {true, false})
    for (std::size_t a = 0; a < iOld.size(); ++a) {
      if (partner[a] >= 0 || iOld[a].operation.empty()) continue;
      const auto it = byOperation.find(iOld[a].operation);
      if (it == byOperation.end()) continue;
      for (const std::size_t b : it->second)
        if (!taken[b] && (!sameLabel || iNew[b].label == iOld[a].label)) {
          pair(a, b, Pairing::kOperation);
          break;
        }
    }
  // By label: where one of the two says nothing of its operation.
  std::unordered_multimap<std::string, std::size_t> byLabel;
  for (std::size_t b = iNew.size(); b-- > 0;)
    if (!taken[b]) byLabel.emplace(iNew[b].label, b);
  for (std::size_t a = 0; a < iOld.size(); ++a) {
    if (partner[a] >= 0) continue;
    const auto [first, last] = byLabel.equal_range(iOld[a].label);
    std::size_t best = iNew.size();
    for (auto it = first; it != last; ++it)
      if (!taken[it->second] && (iOld[a].operation.empty() || iNew[it->second].operation.empty()))
        best = std::min(best, it->second);
    if (best < iNew.size()) pair(a, best, Pairing::kLabel);
  }
  std::vector<BodyPair> pairs;
  for (std::size_t a = 0; a < iOld.size(); ++a)
    pairs.push_back({static_cast<int>(a), partner[a], pairing[a]});
  for (std::size_t b = 0; b < iNew.size(); ++b)
    if (!taken[b]) pairs.push_back({-1, static_cast<int>(b), Pairing::kUnpaired});
  return pairs;
}

const char* TEVGNStabilityReport::VerdictName(TEVGNVerdict iVerdict) {
  switch (iVerdict) {
    case TEVGNVerdict::kKept:
      return "kept";
    case TEVGNVerdict::kKeptWithChanges:
      return "kept with changes";
    case TEVGNVerdict::kAmbiguous:
      return "ambiguous";
    case TEVGNVerdict::kRelated:
      return "related";
    case TEVGNVerdict::kLost:
      return "lost";
    case TEVGNVerdict::kNew:
      return "new";
  }
  return "?";
}

const char* TEVGNStabilityReport::PairingName(Pairing iPairing) {
  switch (iPairing) {
    case Pairing::kFinalResult:
      return "final result";
    case Pairing::kOperation:
      return "operation";
    case Pairing::kLabel:
      return "label";
    case Pairing::kUnpaired:
      return "unpaired";
  }
  return "?";
}
