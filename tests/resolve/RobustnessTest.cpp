// The resolution layer on the inputs that its callers get wrong or that bodies rarely hold: positions
// and lines that are not the index's or the report's, seams and bodies without boundaries, bodies that
// share one operation, and memory that runs out inside Index, Resolve and Compare.
#include <gmock/gmock.h>

#include <climits>
#include <functional>
#include <new>

#include "LiveObjects.h"
#include "ResolveFixture.h"
#include "TEVGNStability.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Outcome = TEVGNResolution::Outcome;
using Verdict = TEVGNVerdict;
using Pairing = TEVGNStabilityReport::Pairing;

namespace {

class RobustnessTest : public ResolveFixture {};

TEST_F(RobustnessTest, PositionsOutsideTheBodyAndEmptyBodiesAreRefused) {
  const Strip strip = MakeStrip({{"F"}, {"T"}, {"B"}, {"L", "R"}});
  const TEVGNResolver resolver = Indexed(strip.body);
  TEVGNQualifiedReference reference;
  for (const int position : {0, -1, INT_MIN, strip.body->GetCellCount() + 1, INT_MAX}) {
    EXPECT_EQ(resolver.CreateReference(position, reference), E_FAIL) << position;
    EXPECT_EQ(reference, TEVGNQualifiedReference());
  }
  // A vertex of the strip goes unnamed.
  EXPECT_EQ(resolver.CreateReference(1, reference), E_FAIL);

  // An empty body indexes, and nothing resolves there.
  const TEVGNResolver empty = Indexed(TEVBody::Create());
  EXPECT_EQ(empty.CreateReference(1, reference), E_FAIL);
  const TEVGNQualifiedReference face = ReferenceTo(strip.body, strip.faces[0]);
  TEVGNResolution resolution;
  ASSERT_EQ(empty.Resolve(face, resolution), S_OK);
  EXPECT_EQ(resolution.outcome, Outcome::kLost);
  EXPECT_THAT(resolution.suggestions, IsEmpty());

  // A reference that no body makes (a kind above 3, no name) resolves to nothing rather than to a cell.
  for (const int kind : {-1, 4, INT_MAX}) {
    TEVGNQualifiedReference odd = face;
    odd.kind = kind;
    ASSERT_EQ(resolver.Resolve(odd, resolution), S_OK);
    EXPECT_EQ(resolution.outcome, Outcome::kLost);
  }
  TEVGNQualifiedReference nameless = face;
  nameless.name.clear();
  ASSERT_EQ(resolver.Resolve(nameless, resolution), S_OK);
  EXPECT_NE(resolution.outcome, Outcome::kResolved);

  // A moved-from resolver holds no index.
  TEVGNResolver moved = Indexed(strip.body);
  const TEVGNResolver taken = std::move(moved);
  EXPECT_EQ(moved.Resolve(face, resolution), E_FAIL);  // NOLINT(bugprone-use-after-move)
  ASSERT_EQ(taken.Resolve(face, resolution), S_OK);
  EXPECT_EQ(resolution.outcome, Outcome::kResolved);
}

TEST_F(RobustnessTest, ASeamAndAClosedEdgeResolveToThemselves) {
  // A face whose loop runs along one edge twice (a seam) and an edge whose two ends are one vertex.
  TEVBody_var body = TEVBody::Create();
  TEVCell* vertex = body->CreateCell(0);
  Name(vertex, "V");
  TEVCell* circle = body->CreateCell(1);
  ASSERT_EQ(body->SetEdgeVertices(circle, {vertex}), S_OK);
  Name(circle, "C");
  TEVCell* seam = body->CreateCell(1);
  ASSERT_EQ(body->SetEdgeVertices(seam, {vertex}), S_OK);
  Name(seam, "S");
  TEVCell* face = body->CreateCell(2);
  ASSERT_EQ(body->SetFaceLoops(face, {{circle, seam, seam}}), S_OK);
  Name(face, "F");
  // A face of the same name beside it, told apart by an edge of its own.
  TEVCell* other = body->CreateCell(1);
  ASSERT_EQ(body->SetEdgeVertices(other, {vertex}), S_OK);
  Name(other, "D");
  TEVCell* twin = body->CreateCell(2);
  ASSERT_EQ(body->SetFaceLoops(twin, {{circle, other}}), S_OK);
  Name(twin, "F");
  for (const TEVCell* cell : {vertex, circle, seam, other, face, twin}) {
    const TEVGNQualifiedReference reference = ReferenceTo(body, cell);
    EXPECT_TRUE(reference.strong) << cell->GetTag();
    const TEVGNResolution resolution = ResolveIn(body, reference);
    EXPECT_EQ(resolution.outcome, Outcome::kResolved) << resolution.why;
    EXPECT_EQ(resolution.position, cell->GetTag()) << resolution.why;
  }
  TEVGNStabilityReport report;
  ASSERT_EQ(report.Compare(body, *manager, body, *manager), S_OK);
  for (const TEVGNStabilityLine& line : report.Lines()) {
    EXPECT_EQ(line.verdict, Verdict::kKept) << line.oldPosition;
    EXPECT_TRUE(line.OneToOne()) << line.oldPosition;
  }
}

TEST_F(RobustnessTest, LinesOfAnotherReportAreRefused) {
  const Strip one = MakeStrip({{"F", "F"}, {"T1", "T2"}, {"B1", "B2"}, {"L", "C", "R"}});
  const Strip two = MakeStrip({{"G"}, {"T"}, {"B"}, {"L", "R"}});
  TEVGNStabilityReport big, small;
  ASSERT_EQ(big.Compare(one.body, *manager, one.body, *manager), S_OK);
  ASSERT_EQ(small.Compare(two.body, *manager, two.body, *manager), S_OK);
  TEVGNResolution resolution;
  // Every line of the larger report, given to the smaller one, and a line made up by hand.
  std::vector<TEVGNStabilityLine> foreign = big.Lines();
  TEVGNStabilityLine made;
  made.oldPosition = 1000;
  made.newPosition = 1000;
  made.forward = 1000;
  made.back = 1000;
  made.backJudged = true;
  foreign.push_back(made);
  for (const TEVGNStabilityLine& line : foreign) {
    SCOPED_TRACE(line.oldPosition);
    EXPECT_EQ(small.GetResolution(line, false, resolution), E_FAIL);
    EXPECT_EQ(small.GetResolution(line, true, resolution), E_FAIL);
    EXPECT_THAT(small.Candidates(line), IsEmpty());
    EXPECT_THAT(small.Suggestions(line), IsEmpty());
    EXPECT_THAT(small.ChangedNeighbours(line), IsEmpty());
    EXPECT_THAT(small.AddedNeighbours(line), IsEmpty());
    EXPECT_EQ(small.Basis(line), TEVGNResolution::Basis::kNeighbourhood);
  }
  // Its own lines still answer, a copy of one too, and a moved report keeps them; a report compared
  // again no longer answers the lines of the earlier comparison.
  const TEVGNStabilityLine copy = small.Lines().front();
  EXPECT_EQ(small.GetResolution(copy, false, resolution), S_OK);
  EXPECT_EQ(resolution.outcome, Outcome::kResolved);
  EXPECT_EQ(small.Candidates(copy).size(), 1u);
  const TEVGNStabilityReport moved = std::move(small);
  EXPECT_EQ(moved.GetResolution(copy, true, resolution), S_OK);
  ASSERT_EQ(big.Compare(two.body, *manager, two.body, *manager), S_OK);
  const TEVGNStabilityLine earlier = foreign.front();
  EXPECT_EQ(big.GetResolution(earlier, false, resolution), E_FAIL);
  EXPECT_THAT(big.Candidates(earlier), IsEmpty());
}

// An apex with k edges of one name, of which the recompute keeps half, cuts a quarter (a name that
// shares a string) and renames a quarter, and gains an edge: the matching gives the same answer for a
// few edges (walked) as for many (sorted runs), feature by feature.
TEST_F(RobustnessTest, AnApexOfManyEdgesMatchesAsAnApexOfFew) {
  for (const int k : {8, 400}) {
    SCOPED_TRACE(k);
    const auto fan = [&](const std::function<std::string(int)>& iName, bool iExtra,
                         std::vector<TEVCell*>& oEdges) {
      TEVBody_var body = TEVBody::Create();
      TEVCell* apex = body->CreateCell(0);
      Name(apex, "apex");
      for (int e = 0; e < k + (iExtra ? 1 : 0); ++e) {
        TEVCell* edge = Edge(body, apex, body->CreateCell(0), e < k ? iName(e) : "x");
        oEdges.push_back(edge);
      }
      return body;
    };
    std::vector<TEVCell*> oldEdges, newEdges;
    const TEVBody_var before = fan([](int) { return std::string("side"); }, false, oldEdges);
    const TEVBody_var after =
        fan([&](int e) { return e < k / 2       ? std::string("side")
                                : e < 3 * k / 4 ? "cut,side"
                                                : "other"; },
            true, newEdges);
    TEVGNStabilityReport report;
    ASSERT_EQ(report.Compare(before, *manager, after, *manager), S_OK);
    const TEVGNStabilityLine& apex = report.Lines().front();
    ASSERT_EQ(apex.oldPosition, 1);
    EXPECT_EQ(apex.verdict, Verdict::kKeptWithChanges);
    EXPECT_EQ(apex.newPosition, 1);
    std::vector<int> changed, added;
    for (int e = k / 2; e < k; ++e) changed.push_back(oldEdges[static_cast<std::size_t>(e)]->GetTag());
    for (int e = 3 * k / 4; e <= k; ++e) added.push_back(newEdges[static_cast<std::size_t>(e)]->GetTag());
    EXPECT_EQ(report.ChangedNeighbours(apex), changed);
    const auto addedSpan = report.AddedNeighbours(apex);
    EXPECT_EQ(std::vector<int>(addedSpan.begin(), addedSpan.end()), added);
    const TEVGNResolution resolution = ResolveIn(after, ReferenceTo(before, before->GetCell(1)));
    ASSERT_FALSE(resolution.candidates.empty());
    EXPECT_EQ(resolution.candidates.front().found, 3 * k / 4);
    EXPECT_EQ(resolution.candidates.front().stored, k);
  }
}

// A face cut in two, each piece with half of its edges: ambiguous, and its why does not say that the
// neighbours that only the first piece has decided anything; a resolved answer's do.
TEST_F(RobustnessTest, OnlyAResolvedAnswerSaysItsNeighboursDecided) {
  const Strip before = MakeStrip({{"F"}, {"T"}, {"B"}, {"L", "R"}});
  const Strip cut = MakeStrip({{"F", "F"}, {"T", "X"}, {"Y", "B"}, {"L", "C", "R"}});
  const TEVGNQualifiedReference reference = ReferenceTo(before.body, before.faces[0]);
  const TEVGNResolution divided = ResolveIn(cut.body, reference);
  EXPECT_EQ(divided.outcome, Outcome::kAmbiguous);
  EXPECT_EQ(divided.deciders.size(), 2u);  // T and L, which the first piece has and the second lacks
  EXPECT_THAT(divided.why, ::testing::Not(::testing::HasSubstr("decided")));
  EXPECT_THAT(divided.why, ::testing::HasSubstr("outer loop T only around the best"));
  TEVGNStabilityReport report;
  ASSERT_EQ(report.Compare(before.body, *manager, cut.body, *manager), S_OK);
  TEVGNResolution line;
  for (const TEVGNStabilityLine& face : report.Lines())
    if (face.oldPosition == before.faces[0]->GetTag()) {
      ASSERT_EQ(report.GetResolution(face, false, line), S_OK);
      EXPECT_EQ(line.why, divided.why);
    }
  EXPECT_EQ(line.outcome, Outcome::kAmbiguous);

  const TEVGNResolution resolved = ResolveIn(before.body, reference);
  EXPECT_EQ(resolved.outcome, Outcome::kResolved) << resolved.why;
  EXPECT_THAT(resolved.why, ::testing::HasSubstr("outer loop L decided"));
}

TEST(BodyPairingEdgeTest, BodiesOfOneOperationPairByLabelThenInOrder) {
  struct Case {
    const char* what;
    std::vector<TEVGNStabilityReport::BodyInfo> before, after;
    std::vector<TEVGNStabilityReport::BodyPair> pairs;
  };
  const Case cases[] = {
      {"an operation that makes two bodies, in both models",
       {{"Left", "op-split", false}, {"Right", "op-split", false}, {"Top", "op-top", true}},
       {{"Left", "op-split", false}, {"Right", "op-split", false}, {"Top", "op-top", true}},
       {{0, 0, Pairing::kOperation}, {1, 1, Pairing::kOperation}, {2, 2, Pairing::kFinalResult}}},
      {"the two bodies of one operation listed the other way round",
       {{"Left", "op-split", false}, {"Right", "op-split", false}},
       {{"Right", "op-split", false}, {"Left", "op-split", false}},
       {{0, 1, Pairing::kOperation}, {1, 0, Pairing::kOperation}}},
      {"labels that changed: in order",
       {{"A", "op-split", false}, {"B", "op-split", false}},
       {{"C", "op-split", false}, {"D", "op-split", false}},
       {{0, 0, Pairing::kOperation}, {1, 1, Pairing::kOperation}}},
      {"one body fewer in the new model",
       {{"A", "op-split", false}, {"B", "op-split", false}, {"C", "op-split", false}},
       {{"B", "op-split", false}, {"X", "op-split", false}},
       {{0, 1, Pairing::kOperation}, {1, 0, Pairing::kOperation}, {2, -1, Pairing::kUnpaired}}},
      {"both models empty", {}, {}, {}},
      {"only an old model", {{"A", "op-a", true}}, {}, {{0, -1, Pairing::kUnpaired}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TEVGNStabilityReport::PairBodies(c.before, c.after), c.pairs);
  }
}

// Makes each allocation of the call fail in turn, from the first until the call needs no more. Each
// round makes its objects first (iMake, before the failure is armed), calls, checks with iAfter what
// a call that threw left in them, and destroys them: the heap then holds what it held before.
template <class Objects>
void EveryAllocationFails(const char* iLabel, const std::function<Objects()>& iMake,
                          const std::function<void(Objects&)>& iCall,
                          const std::function<void(Objects&)>& iAfter) {
  SCOPED_TRACE(iLabel);
  bool completed = false;
  for (long nth = 1; nth <= 200000 && !completed; ++nth) {
    const LiveObjects live;
    bool threw = false;
    bool reached = false;
    {
      Objects objects = iMake();
      LiveObjects::FailAllocationAt(nth);
      try {
        iCall(objects);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      reached = !LiveObjects::FailureArmed();
      LiveObjects::FailAllocationAt(0);
      if (threw) iAfter(objects);
    }
    TEVSysBftierClear();  // the traces of the checks, which the recorder holds on the heap
    EXPECT_EQ(live.Delta(), 0) << "allocation " << nth;
    EXPECT_EQ(threw, reached) << "allocation " << nth;
    completed = !reached;
  }
  EXPECT_TRUE(completed);
}

TEST_F(RobustnessTest, RunningOutOfMemoryLeavesTheObjectsEmptyAndUsable) {
  if (!LiveObjects::CanFailAllocations()) GTEST_SKIP() << "the allocator cannot be told to fail here";
  const Strip before = MakeStrip({{"F", "F"}, {"T1", "T2"}, {"B1", "B2"}, {"L", "C", "R"}});
  const Strip after =
      MakeStrip({{"F", "F", "F"}, {"T1", "T2", "T2"}, {"B1", "B2", "B2"}, {"L", "C", "D", "R"}});
  const TEVGNQualifiedReference reference = ReferenceTo(before.body, before.faces[1]);
  // Both bodies' topology indexes are built before the sweep, so that their memory stays out of it.
  after.body->BuildTopologyIndex();
  before.body->BuildTopologyIndex();

  // The trace recorder's room, taken now rather than inside the first round.
  TEVGNResolution unused;
  EXPECT_EQ(TEVGNResolver().Resolve(reference, unused), E_FAIL);
  traces.Clear();

  struct Resolving {
    TEVGNResolver resolver;
    TEVGNResolution resolution;
    TEVGNQualifiedReference made;
  };
  const std::function<Resolving()> indexed = [&] { return Resolving{Indexed(after.body), {}, {}}; };
  EveryAllocationFails<Resolving>(
      "Index", indexed, [&](Resolving& ioAt) { (void)ioAt.resolver.Index(before.body, *manager); },
      [&](Resolving& ioAt) {
        // No index, not a half-built one; and indexing again succeeds.
        EXPECT_EQ(ioAt.resolver.Resolve(reference, ioAt.resolution), E_FAIL);
        EXPECT_EQ(ioAt.resolver.Index(before.body, *manager), S_OK);
        EXPECT_EQ(ioAt.resolver.Resolve(reference, ioAt.resolution), S_OK);
        EXPECT_EQ(ioAt.resolution.position, before.faces[1]->GetTag());
      });
  EveryAllocationFails<Resolving>(
      "Resolve", indexed, [&](Resolving& ioAt) { (void)ioAt.resolver.Resolve(reference, ioAt.resolution); },
      [&](Resolving& ioAt) { EXPECT_EQ(ioAt.resolution.outcome, Outcome::kLost); });
  EveryAllocationFails<Resolving>(
      "CreateReference", indexed,
      [&](Resolving& ioAt) { (void)ioAt.resolver.CreateReference(after.faces[2]->GetTag(), ioAt.made); },
      [&](Resolving& ioAt) { EXPECT_EQ(ioAt.made, TEVGNQualifiedReference()); });

  const std::function<TEVGNStabilityReport()> compared = [&] {
    TEVGNStabilityReport report;
    EXPECT_EQ(report.Compare(after.body, *manager, before.body, *manager), S_OK);
    return report;
  };
  EveryAllocationFails<TEVGNStabilityReport>(
      "Compare", compared,
      [&](TEVGNStabilityReport& ioReport) {
        (void)ioReport.Compare(before.body, *manager, after.body, *manager);
      },
      [&](TEVGNStabilityReport& ioReport) {
        // Empty, not the earlier report nor a half-made one; and comparing again succeeds.
        // (Plain checks: a matcher's message would stay on the heap.)
        EXPECT_TRUE(ioReport.Lines().empty());
        EXPECT_TRUE(ioReport.Counts() == (std::array<std::size_t, kTEVGNVerdictCount>{}));
        EXPECT_EQ(ioReport.UnnamedOld(), 0u);
        ASSERT_EQ(ioReport.Compare(before.body, *manager, after.body, *manager), S_OK);
        EXPECT_EQ(ioReport.Lines().size(), 10u);
      });
}

}  // namespace
