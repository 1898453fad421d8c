// Resolution of qualified references by the names around a cell: split pieces told apart, symmetric
// splits left ambiguous, renamed cells suggested, lost neighbours tolerated.
#include <gmock/gmock.h>

#include "BoundaryBodies.h"
#include "ResolveFixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Outcome = TEVGNResolution::Outcome;
using Basis = TEVGNResolution::Basis;

namespace {

class ResolveTest : public ResolveFixture {};

// Two pieces of a split face, both named F: one ends the strip on the left (L), the other on the right
// (R), and each has its own top and bottom edges.
ResolveFixture::StripNames TwoPieces(bool iReversed) {
  return {{"F", "F"}, {"T1", "T2"}, {"B1", "B2"}, {"L", "C", "R"}, iReversed};
}

TEST_F(ResolveTest, PiecesOfASplitFaceResolveEachToItsOwnPieceAfterARecompute) {
  const Strip before = MakeStrip(TwoPieces(false));
  const Strip after = MakeStrip(TwoPieces(true));  // numbered anew
  for (int piece = 0; piece < 2; ++piece) {
    SCOPED_TRACE(piece);
    const TEVGNQualifiedReference reference = ReferenceTo(before.body, before.faces[piece]);
    EXPECT_TRUE(reference.strong);
    const TEVGNResolution resolution = ResolveIn(after.body, reference);
    EXPECT_EQ(resolution.outcome, Outcome::kResolved) << resolution.why;
    EXPECT_EQ(resolution.basis, Basis::kEqualName);
    EXPECT_EQ(resolution.position, after.faces[piece]->GetTag());
    ASSERT_EQ(resolution.candidates.size(), 2u);
    EXPECT_GE(resolution.margin, kTEVGNResolveMargin);
    EXPECT_FALSE(resolution.deciders.empty());
    EXPECT_THAT(resolution.why, HasSubstr("equal name, 2 candidate(s)"));
  }
}

TEST_F(ResolveTest, TheMiddlePieceOfAThreeWaySplitResolvesThoughItSharesEachCutWithANeighbour) {
  // The top and bottom edges were split with the face: all pieces' tops are T, their bottoms B. Only
  // the cuts C1 and C2 tell the pieces apart, and the middle one has both.
  const StripNames names{{"F", "F", "F"}, {"T", "T", "T"}, {"B", "B", "B"}, {"L", "C1", "C2", "R"}};
  StripNames renumbered = names;
  renumbered.reversed = true;
  const Strip before = MakeStrip(names);
  const Strip after = MakeStrip(renumbered);
  const TEVGNQualifiedReference reference = ReferenceTo(before.body, before.faces[1]);
  EXPECT_TRUE(reference.strong);
  const TEVGNResolution resolution = ResolveIn(after.body, reference);
  EXPECT_EQ(resolution.outcome, Outcome::kResolved) << resolution.why;
  EXPECT_EQ(resolution.position, after.faces[1]->GetTag());
  ASSERT_EQ(resolution.candidates.size(), 3u);
  // What every candidate has (the tops T, the bottoms B) decides nothing; a cut, and the second piece
  // beside the middle one, do.
  ASSERT_FALSE(resolution.deciders.empty());
  for (const TEVGNResolution::Decider& decider : resolution.deciders) {
    SCOPED_TRACE(decider.name.front());
    EXPECT_TRUE(decider.name == std::vector<std::string>{"C1"} ||
                decider.name == std::vector<std::string>{"C2"} ||
                (decider.role == TEVGNQualifiedReference::Role::kAdjacentFaces));
  }
  EXPECT_EQ(resolution.candidates[0].found, resolution.candidates[0].stored);
}

TEST_F(ResolveTest, ASymmetricSplitIsWeakAtCreationAndAmbiguousAtResolution) {
  // Nothing but position tells the pieces apart: same names all round.
  const StripNames names{{"F", "F"}, {"T", "T"}, {"B", "B"}, {"S", "C", "S"}};
  const Strip strip = MakeStrip(names);
  const TEVGNQualifiedReference reference = ReferenceTo(strip.body, strip.faces[0]);
  EXPECT_FALSE(reference.strong);
  const TEVGNResolution resolution = ResolveIn(strip.body, reference);
  EXPECT_EQ(resolution.outcome, Outcome::kAmbiguous) << resolution.why;
  EXPECT_EQ(resolution.position, 0);
  ASSERT_EQ(resolution.candidates.size(), 2u);
  EXPECT_DOUBLE_EQ(resolution.candidates[0].score, resolution.candidates[1].score);
  EXPECT_DOUBLE_EQ(resolution.margin, 0.0);
}

TEST_F(ResolveTest, OneLostNeighbourDoesNotRejectTheRightPiece) {
  // After the recompute the left end edge L was renamed: a filter on "all stored neighbours" would
  // reject the right piece; the score keeps it, from its top and bottom.
  const Strip before = MakeStrip(TwoPieces(false));
  StripNames changed = TwoPieces(true);
  changed.verticals[0] = "L-renamed";
  const Strip after = MakeStrip(changed);
  const TEVGNResolution resolution = ResolveIn(after.body, ReferenceTo(before.body, before.faces[0]));
  EXPECT_EQ(resolution.outcome, Outcome::kResolved) << resolution.why;
  EXPECT_EQ(resolution.position, after.faces[0]->GetTag());
  EXPECT_EQ(resolution.candidates[0].found, resolution.candidates[0].stored - 1);
}

TEST_F(ResolveTest, NeighboursSplitTooAndAreFoundByASharedString) {
  // The right piece's top edge now carries a composed name holding its old string.
  const Strip before = MakeStrip(TwoPieces(false));
  StripNames changed = TwoPieces(true);
  changed.tops[1] = "T2,X";
  changed.bottoms[1] = "B2,Y";
  const Strip after = MakeStrip(changed);
  const TEVGNResolution resolution = ResolveIn(after.body, ReferenceTo(before.body, before.faces[1]));
  EXPECT_EQ(resolution.outcome, Outcome::kResolved) << resolution.why;
  EXPECT_EQ(resolution.position, after.faces[1]->GetTag());
  EXPECT_EQ(resolution.candidates[0].found, resolution.candidates[0].stored);
}

TEST_F(ResolveTest, ARenamedFaceWhoseNeighboursKeptTheirNamesIsTheFirstSuggestion) {
  const Strip before = MakeStrip(TwoPieces(false));
  StripNames changed = TwoPieces(true);
  changed.faces = {"G", "H"};  // what made both faces changed: no string in common with F
  const Strip after = MakeStrip(changed);
  const TEVGNResolution resolution = ResolveIn(after.body, ReferenceTo(before.body, before.faces[0]));
  EXPECT_EQ(resolution.outcome, Outcome::kLost);
  EXPECT_EQ(resolution.basis, Basis::kNeighbourhood);
  EXPECT_EQ(resolution.position, 0);  // offered, not taken
  EXPECT_TRUE(resolution.candidates.empty());
  ASSERT_FALSE(resolution.suggestions.empty());
  EXPECT_EQ(resolution.suggestions[0].position, after.faces[0]->GetTag());
  ASSERT_EQ(resolution.suggestions.size(), 2u);  // the other face shares the cut: offered after it
  EXPECT_GT(resolution.suggestions[0].score, resolution.suggestions[1].score);
}

TEST_F(ResolveTest, ARelatedNameResolvesByItsNeighbourhoodAndAWeakOneIsOnlySuggested) {
  const Strip before = MakeStrip(TwoPieces(false));
  StripNames merged = TwoPieces(true);
  merged.faces = {"F,M", "F,N"};  // both pieces merged with something: related, not equal
  const Strip after = MakeStrip(merged);
  const TEVGNResolution related = ResolveIn(after.body, ReferenceTo(before.body, before.faces[1]));
  EXPECT_EQ(related.outcome, Outcome::kResolved) << related.why;
  EXPECT_EQ(related.basis, Basis::kRelatedName);
  EXPECT_EQ(related.position, after.faces[1]->GetTag());

  // One related face left, and none of its neighbours kept a name: suggested, not taken.
  const Strip lone = MakeStrip({{"F,M"}, {"P"}, {"Q"}, {"U", "V"}});
  const TEVGNResolution weak = ResolveIn(lone.body, ReferenceTo(before.body, before.faces[1]));
  EXPECT_EQ(weak.outcome, Outcome::kLost) << weak.why;
  EXPECT_EQ(weak.basis, Basis::kRelatedName);
  ASSERT_EQ(weak.suggestions.size(), 1u);
  EXPECT_EQ(weak.suggestions[0].position, lone.faces[0]->GetTag());
}

TEST_F(ResolveTest, EveryCellOfANamedCubeResolvesToItselfAndUnnamedCellsAreRefused) {
  Cube cube;
  int counter = 0;
  for (TEVCell* cell : cube.vertices) Name(cell, "v" + std::to_string(counter++));
  for (TEVCell* cell : cube.edges) Name(cell, "e" + std::to_string(counter++));
  for (TEVCell* cell : cube.faces) Name(cell, "f" + std::to_string(counter++));
  const TEVGNResolver resolver = Indexed(cube.body);
  std::vector<TEVCell*> cells = cube.vertices;
  cells.insert(cells.end(), cube.edges.begin(), cube.edges.end());
  cells.insert(cells.end(), cube.faces.begin(), cube.faces.end());
  for (const TEVCell* cell : cells) {
    SCOPED_TRACE(cell->GetTag());
    TEVGNQualifiedReference reference;
    ASSERT_EQ(resolver.CreateReference(cell->GetTag(), reference), S_OK);
    EXPECT_EQ(reference.kind, cell->GetDimension());
    EXPECT_TRUE(reference.strong);
    std::size_t neighbours = 0;
    for (const TEVGNQualifiedReference::Group& group : reference.neighbourhood)
      neighbours += group.names.size();
    // A vertex: 3 edges and 3 faces; an edge: 2 faces and 2 vertices; a face: 4 edges and 4 faces.
    EXPECT_EQ(neighbours, cell->GetDimension() == 0 ? 6u : cell->GetDimension() == 1 ? 4u : 8u);
    TEVGNResolution resolution;
    ASSERT_EQ(resolver.Resolve(reference, resolution), S_OK);
    EXPECT_EQ(resolution.outcome, Outcome::kResolved);
    EXPECT_EQ(resolution.position, cell->GetTag());
  }
  // The volume carries no name.
  TEVGNQualifiedReference reference;
  EXPECT_TRUE(FAILED(resolver.CreateReference(cube.volume->GetTag(), reference)));
  EXPECT_TRUE(FAILED(resolver.CreateReference(0, reference)));
  EXPECT_THAT(traces.All(), ElementsAre(Trace{300, "TEVGNResolver::CreateReference"},
                                        Trace{200, "TEVGNResolver::CreateReference"}));
  TEVGNResolver empty;
  TEVGNResolution resolution;
  EXPECT_TRUE(FAILED(empty.Resolve(reference, resolution)));
}

TEST_F(ResolveTest, UnnamedNeighboursAreRecordedAsUnnamedAndCountInNothing) {
  const Strip strip = MakeStrip({{"F", "F"}, {"T1", ""}, {"B1", "B2"}, {"L", "C", ""}});
  const TEVGNQualifiedReference reference = ReferenceTo(strip.body, strip.faces[1]);
  ASSERT_EQ(reference.neighbourhood.size(), 2u);
  EXPECT_EQ(reference.neighbourhood[0].role, TEVGNQualifiedReference::Role::kOuterLoop);
  EXPECT_THAT(reference.neighbourhood[0].names,
              ElementsAre(std::vector<std::string>{}, std::vector<std::string>{},
                          std::vector<std::string>{"B2"}, std::vector<std::string>{"C"}));
  EXPECT_TRUE(traces.All().empty());  // unnamed cells were not read through the manager
  const TEVGNResolution resolution = ResolveIn(strip.body, reference);
  EXPECT_EQ(resolution.outcome, Outcome::kResolved) << resolution.why;
  EXPECT_EQ(resolution.position, strip.faces[1]->GetTag());
  EXPECT_EQ(resolution.candidates[0].stored, 3);  // B2, C and the adjacent face
}

}  // namespace
