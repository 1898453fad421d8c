/*
 * Turns a named cell of an indexed body into a reference made of strings, and looks such a
 * reference up again among the cells of whichever body is indexed. Index builds the state both
 * directions work on, so it has to succeed before CreateReference or Resolve, which otherwise fail
 * with code 100. Resolve translates the reference's strings into the index's ids, lets the index
 * judge the candidate cells, then puts the answer's feature indexes back into roles and strings.
 * Both calls clear their output first and fill it only on success.
 */
#include "TEVGNResolver.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "TEVGNResolveIndex.h"
#include "names/TEVGNFail.h"

namespace {

using Role = TEVGNQualifiedReference::Role;
using Neighbour = TEVGNResolveIndex::Neighbour;

// The reference's named neighbours read against the index, and where each came from.
struct ReadFeatures {
  std::vector<TEVGNResolveFeature> features;
  // Pointers into the reference that was read, which must outlive this struct and stay unchanged.
  std::vector<const std::vector<std::string>*> strings;  // by feature
  std::vector<std::vector<std::uint32_t>> ids;           // by feature: what its span shows
};

void Read(const TEVGNResolveIndex& iIndex, const TEVGNQualifiedReference& iReference, ReadFeatures& oRead) {
  for (const TEVGNQualifiedReference::Group& group : iReference.neighbourhood)
    for (const std::vector<std::string>& neighbour : group.names)
      if (!neighbour.empty()) oRead.strings.push_back(&neighbour);  // unnamed: tells nothing
  // Sized once before the second pass, which skips the same empty names, so that slot f means the
  // same neighbour in all three lists.
  oRead.ids.resize(oRead.strings.size());
  oRead.features.resize(oRead.strings.size());
  std::size_t f = 0;
  for (const TEVGNQualifiedReference::Group& group : iReference.neighbourhood)
    for (const std::vector<std::string>& neighbour : group.names) {
      if (neighbour.empty()) continue;
      std::vector<std::uint32_t>& ids = oRead.ids[f];
      bool all = true;
      for (const std::string& text : neighbour) {
        const std::int64_t id = iIndex.FindString(text);
        if (id >= 0)
          ids.push_back(static_cast<std::uint32_t>(id));
        else
          all = false;
      }
      // The order matters: FindName expects sorted distinct ids, and the span is taken only after
      // the last change to the vector, since growing it could move its items.
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      TEVGNResolveFeature& feature = oRead.features[f];
      feature.role = group.role;
      feature.stringIds = ids;
      // Equal names hold the same strings: with one the body does not know, no name of the body is equal.
      feature.exactName = all ? iIndex.FindName(ids) : -1;
      ++f;
    }
}

}  // namespace

// Defaulted here, where TEVGNResolveIndex is a complete type, as the owning pointer needs to
// delete it.
TEVGNResolver::TEVGNResolver() = default;
TEVGNResolver::~TEVGNResolver() = default;
TEVGNResolver::TEVGNResolver(TEVGNResolver&&) noexcept = default;
TEVGNResolver& TEVGNResolver::operator=(TEVGNResolver&&) noexcept = default;

HRESULT TEVGNResolver::Index(const TEVBody_var& iBody, TEVGNNameManager& iManager) {
  return TEVGNResolveIndex::Build(iBody, iManager, _index);
}

HRESULT TEVGNResolver::CreateReference(int iPosition, TEVGNQualifiedReference& oReference) const {
  oReference = TEVGNQualifiedReference();
  if (!_index) return TEVGNFail(100, "TEVGNResolver::CreateReference");
  const TEVGNResolveIndex& index = *_index;
  if (iPosition < 1 || iPosition > index.CellCount()) return TEVGNFail(200, "TEVGNResolver::CreateReference");
  const int nameId = index.nameOf[static_cast<std::size_t>(iPosition)];
  if (nameId < 0) return TEVGNFail(300, "TEVGNResolver::CreateReference");
  const int kind = index.Dimension(static_cast<std::uint32_t>(iPosition));
  if (kind > 3) return TEVGNFail(400, "TEVGNResolver::CreateReference");

  TEVGNQualifiedReference reference;
  reference.kind = kind;
  reference.name = index.Strings(nameId);
  // Every group the kind has, an empty one too (an edge without faces), as ForEachNeighbour numbers them.
  const int boundaryGroups = index.body->GetBoundaryGroupCount(iPosition);
  // A face has one group more than its loops, for its adjacent faces: with 2 loops, group 0 is the
  // outer loop, 1 the inner one and 2 the adjacent faces.
  const int groups = kind == 3 ? boundaryGroups : kind == 2 ? boundaryGroups + 1 : 2;
  for (int g = 0; g < groups; ++g) {
    Role role = kind == 3   ? Role::kShell
                : kind == 2 ? (g == 0 ? Role::kOuterLoop : Role::kInnerLoop)
                            : Role::kEdges;
    // Set after the loop roles, so that a face without loops gets its only group, 0, as adjacent
    // faces and not as an outer loop.
    if (kind == 2 && g == boundaryGroups) role = Role::kAdjacentFaces;
    if (kind == 1) role = g == 0 ? Role::kFaces : Role::kVertices;
    if (kind == 0) role = g == 0 ? Role::kEdges : Role::kFaces;
    reference.neighbourhood.push_back({role, {}});
  }
  // An unnamed neighbour is stored as an empty name: it keeps its place in the group, and Read
  // passes over it when resolving.
  index.ForEachNeighbour(iPosition, [&](Role, int iGroup, std::uint32_t iCell) {
    const int neighbour = index.nameOf[iCell];
    reference.neighbourhood[static_cast<std::size_t>(iGroup)].names.push_back(
        neighbour < 0 ? std::vector<std::string>() : index.Strings(neighbour));
  });
  // Strong unless another cell of the kind with an equal name has the same names in the same roles.
  std::vector<Neighbour> own, other;
  index.Neighbours(iPosition, own);
  // Sorted by role, then name, so the comparison ignores the order in which the body lists
  // neighbours but still counts repeats and unnamed ones.
  std::sort(own.begin(), own.end());
  reference.strong = true;
  for (const std::uint32_t cell : index.Cells(nameId)) {
    if (static_cast<int>(cell) == iPosition || index.Dimension(cell) != kind) continue;
    index.Neighbours(static_cast<int>(cell), other);
    std::sort(other.begin(), other.end());
    if (other == own) {
      reference.strong = false;
      break;
    }
  }
  oReference = std::move(reference);
  return S_OK;
}

// Returns S_OK for a lost or ambiguous reference too; the outcome tells them apart.
HRESULT TEVGNResolver::Resolve(const TEVGNQualifiedReference& iReference,
                               TEVGNResolution& oResolution) const {
  oResolution = TEVGNResolution();
  if (!_index) return TEVGNFail(100, "TEVGNResolver::Resolve");
  const TEVGNResolveIndex& index = *_index;
  ReadFeatures read;
  Read(index, iReference, read);
  std::vector<std::uint32_t> nameIds;
  bool all = true;
  for (const std::string& text : iReference.name) {
    const std::int64_t id = index.FindString(text);
    if (id >= 0)
      nameIds.push_back(static_cast<std::uint32_t>(id));
    else
      all = false;
  }
  // An equal name is sought only when the body knows all the strings. With a name of "a" and "b"
  // where "b" is unknown, equal stays -1, but nameIds still holds the id of "a", so cells sharing
  // that string can be candidates.
  int equal = -1;
  if (all) {
    std::vector<std::uint32_t> sorted = nameIds;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    equal = index.FindName(sorted);
  }
  TEVGNResolveScratch scratch;
  TEVGNResolveAnswer answer;
  index.Judge(iReference.kind, equal, nameIds, read.features, scratch, answer);

  TEVGNResolution resolution;
  resolution.outcome = answer.outcome;
  resolution.basis = answer.basis;
  resolution.position = answer.position;
  resolution.margin = answer.margin;
  resolution.why = TEVGNResolveIndex::Why(answer, [&](std::uint32_t iFeature) {
    return std::make_pair(read.features[iFeature].role,
                          std::span<const std::string>(*read.strings[iFeature]));
  });
  for (const auto& [feature, weight] : answer.deciders)
    resolution.deciders.push_back({read.features[feature].role, *read.strings[feature], weight});
  // Moved out only now, because Why above reads the whole answer.
  resolution.candidates = std::move(answer.candidates);
  resolution.suggestions = std::move(answer.suggestions);
  oResolution = std::move(resolution);
  return S_OK;
}
