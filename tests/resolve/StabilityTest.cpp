// The stability report between two bodies, judged by qualified references: each verdict on a small
// strip of faces, claims, both directions, and the pairing of bodies between two models.
#include <gmock/gmock.h>

#include "ResolveFixture.h"
#include "TEVGNStability.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Verdict = TEVGNVerdict;
using Pairing = TEVGNStabilityReport::Pairing;

// A pair as a failure shows it.
void PrintTo(const TEVGNStabilityReport::BodyPair& iPair, std::ostream* iOut) {
  *iOut << "{" << iPair.oldBody << ", " << iPair.newBody << ", "
        << TEVGNStabilityReport::PairingName(iPair.pairing) << "}";
}

namespace {

class StabilityTest : public ResolveFixture {
 public:
  TEVGNStabilityReport Compare(const Strip& iOld, const Strip& iNew) {
    TEVGNStabilityReport report;
    EXPECT_EQ(report.Compare(iOld.body, *manager, iNew.body, *manager), S_OK);
    return report;
  }

  // The line of the old cell, or of the new cell on a new line.
  static const TEVGNStabilityLine& LineOf(const TEVGNStabilityReport& iReport, const TEVCell* iOld,
                                          const TEVCell* iNew = nullptr) {
    for (const TEVGNStabilityLine& line : iReport.Lines())
      if ((iOld && line.oldPosition == iOld->GetTag()) ||
          (!iOld && line.verdict == Verdict::kNew && line.newPosition == iNew->GetTag()))
        return line;
    ADD_FAILURE() << "no line";
    static const TEVGNStabilityLine none;
    return none;
  }

  static std::vector<int> Tags(const std::vector<TEVCell*>& iCells) {
    std::vector<int> tags;
    for (const TEVCell* cell : iCells) tags.push_back(cell->GetTag());
    return tags;
  }
};

// The faces' verdicts, one table row per fixture: the old strip, the new strip, and what each old face
// becomes.
struct VerdictCase {
  const char* what;
  ResolveFixture::StripNames before, after;
  std::vector<Verdict> faces;     // per old face
  std::vector<int> resolvedTo;    // per old face: the new face's index, -1 none
  std::vector<bool> oneToOne;     // per old face
  std::size_t candidates;         // of the first old face
  std::vector<Verdict> newFaces;  // the verdict of the new faces' new lines, if any, in order
};

TEST_F(StabilityTest, EachVerdictOnTheFacesOfAStrip) {
  const VerdictCase cases[] = {
      {"a recompute that numbers the pieces of a split anew",
       {{"F", "F"}, {"T1", "T2"}, {"B1", "B2"}, {"L", "C", "R"}},
       {{"F", "F"}, {"T1", "T2"}, {"B1", "B2"}, {"L", "C", "R"}, true},
       {Verdict::kKept, Verdict::kKept},
       {0, 1},
       {true, true},
       2,
       {}},
      {"a renamed top edge",
       {{"F"}, {"T"}, {"B"}, {"L", "R"}},
       {{"F"}, {"T9"}, {"B"}, {"L", "R"}},
       {Verdict::kKeptWithChanges},
       {0},
       {true},
       1,
       {}},
      {"a symmetric split",
       {{"F", "F"}, {"T", "T"}, {"B", "B"}, {"S", "C", "S"}},
       {{"F", "F"}, {"T", "T"}, {"B", "B"}, {"S", "C", "S"}},
       {Verdict::kAmbiguous, Verdict::kAmbiguous},
       {-1, -1},
       {false, false},
       2,
       {}},  // the candidates are not new
      {"a name that keeps one of its strings",
       {{"F,X"}, {"T"}, {"B"}, {"L", "R"}},
       {{"F,Y"}, {"T"}, {"B"}, {"L", "R"}},
       {Verdict::kRelated},
       {0},
       {true},  // and back, by the string they share
       1,
       {}},
      {"a renamed face",
       {{"F"}, {"T"}, {"B"}, {"L", "R"}},
       {{"Q"}, {"T"}, {"B"}, {"L", "R"}},
       {Verdict::kLost},
       {-1},
       {false},
       0,
       {Verdict::kNew}},  // a suggestion is new all the same
      {"a face added beside",
       {{"F"}, {"T1"}, {"B1"}, {"L", "C"}},
       {{"F", "N"}, {"T1", "T2"}, {"B1", "B2"}, {"L", "C", "R"}},
       {Verdict::kKeptWithChanges},  // it gains the new face as a neighbour
       {0},
       {true},
       1,
       {Verdict::kNew}},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Strip before = MakeStrip(c.before);
    const Strip after = MakeStrip(c.after);
    const TEVGNStabilityReport report = Compare(before, after);
    for (std::size_t f = 0; f < c.faces.size(); ++f) {
      SCOPED_TRACE(f);
      const TEVGNStabilityLine& line = LineOf(report, before.faces[f]);
      EXPECT_EQ(line.verdict, c.faces[f]);
      EXPECT_EQ(line.newPosition,
                c.resolvedTo[f] < 0 ? 0 : after.faces[static_cast<std::size_t>(c.resolvedTo[f])]->GetTag());
      EXPECT_EQ(line.OneToOne(), c.oneToOne[f]);
      EXPECT_THAT(line.claimants, IsEmpty());
      TEVGNResolution resolution;
      ASSERT_EQ(report.GetResolution(line, false, resolution), S_OK);
      EXPECT_FALSE(resolution.why.empty());
      EXPECT_EQ(report.Candidates(line).size(), resolution.candidates.size());
    }
    EXPECT_EQ(report.Candidates(LineOf(report, before.faces[0])).size(), c.candidates);
    std::vector<Verdict> newFaces;
    for (const TEVCell* face : after.faces)
      for (const TEVGNStabilityLine& line : report.Lines())
        if (line.verdict == Verdict::kNew && line.newPosition == face->GetTag())
          newFaces.push_back(line.verdict);
    EXPECT_EQ(newFaces, c.newFaces);
    // The counts are the lines'.
    std::array<std::size_t, kTEVGNVerdictCount> counts{};
    for (const TEVGNStabilityLine& line : report.Lines()) ++counts[static_cast<std::size_t>(line.verdict)];
    EXPECT_EQ(counts, report.Counts());
  }
}

TEST_F(StabilityTest, KeptWithChangesSaysWhichNeighboursChangedAndWhichAreNew) {
  const Strip before = MakeStrip({{"F"}, {"T"}, {"B"}, {"L", "R"}});
  const Strip after = MakeStrip({{"F"}, {"T9"}, {"B"}, {"L", "R"}, true});
  const TEVGNStabilityReport report = Compare(before, after);
  const TEVGNStabilityLine& face = LineOf(report, before.faces[0]);
  ASSERT_EQ(face.verdict, Verdict::kKeptWithChanges);
  EXPECT_THAT(report.ChangedNeighbours(face), ElementsAre(before.tops[0]->GetTag()));
  EXPECT_THAT(report.AddedNeighbours(face), ElementsAre(after.tops[0]->GetTag()));
  // The renamed top is lost, with the edges of its face as suggestions (it among them), and new.
  const TEVGNStabilityLine& top = LineOf(report, before.tops[0]);
  EXPECT_EQ(top.verdict, Verdict::kLost);
  std::vector<int> suggested;
  for (const TEVGNResolution::Candidate& candidate : report.Suggestions(top))
    suggested.push_back(candidate.position);
  EXPECT_THAT(suggested, testing::Contains(after.tops[0]->GetTag()));
  EXPECT_EQ(LineOf(report, nullptr, after.tops[0]).verdict, Verdict::kNew);
  // A kept edge: the bottom, with its face and unnamed vertices as they were.
  EXPECT_EQ(LineOf(report, before.bottoms[0]).verdict, Verdict::kKept);
  EXPECT_THAT(report.ChangedNeighbours(LineOf(report, before.bottoms[0])), IsEmpty());
}

TEST_F(StabilityTest, ANewCellClaimedByTwoOldCellsIsReportedOnBothLines) {
  // Two pieces merge into one face that keeps most of each piece's neighbours: both old references find
  // the one face of their name. Back in the old body the merged face has two pieces equally like it: it
  // was joined from them, so the way back is ambiguous and neither claim is one-to-one.
  const Strip before = MakeStrip({{"F", "F"}, {"T", "T"}, {"B", "B"}, {"L", "C", "R"}});
  const Strip after = MakeStrip({{"F"}, {"T"}, {"B"}, {"L", "R"}});
  const TEVGNStabilityReport report = Compare(before, after);
  const std::vector<int> claimants = Tags(before.faces);
  for (std::size_t f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const TEVGNStabilityLine& line = LineOf(report, before.faces[f]);
    EXPECT_EQ(line.newPosition, after.faces[0]->GetTag());
    EXPECT_EQ(std::vector<int>(line.claimants.begin(), line.claimants.end()), claimants);
    EXPECT_TRUE(line.backJudged);
    EXPECT_EQ(line.backOutcome, TEVGNResolution::Outcome::kAmbiguous);
    EXPECT_EQ(line.backPosition, 0);
    EXPECT_FALSE(line.OneToOne());
    TEVGNResolution back;
    ASSERT_EQ(report.GetResolution(line, true, back), S_OK);
    EXPECT_EQ(back.position, 0);
    ASSERT_EQ(back.candidates.size(), 2u);
    EXPECT_THAT(back.why, HasSubstr("equal name, 2 candidate(s)"));
  }
  EXPECT_EQ(report.Counts()[static_cast<std::size_t>(Verdict::kNew)], 0u);
}

TEST_F(StabilityTest, APieceThatKeepsLittleOfItsNeighbourhoodIsNotTakenOnItsNameAlone) {
  // The same merge where the second piece had edges of its own: the merged face has the first piece's
  // and only one of the second's. The first piece resolves to it; the way back is not taken, since the
  // second piece holds a neighbour of the merged face that the first lacks (it was joined from both).
  // The second piece's lone equal-named cell is mostly another's neighbourhood: only suggested.
  const Strip before = MakeStrip({{"F", "F"}, {"T1", "T2"}, {"B1", "B2"}, {"L", "C", "R"}});
  const Strip after = MakeStrip({{"F"}, {"T1"}, {"B1"}, {"L", "R"}});
  const TEVGNStabilityReport report = Compare(before, after);
  const TEVGNStabilityLine& first = LineOf(report, before.faces[0]);
  EXPECT_EQ(first.newPosition, after.faces[0]->GetTag());
  EXPECT_TRUE(first.claimants.empty());
  EXPECT_EQ(first.backOutcome, TEVGNResolution::Outcome::kAmbiguous);
  EXPECT_FALSE(first.OneToOne());
  TEVGNResolution back;
  ASSERT_EQ(report.GetResolution(first, true, back), S_OK);
  EXPECT_THAT(back.why, HasSubstr("divided"));
  const TEVGNStabilityLine& second = LineOf(report, before.faces[1]);
  EXPECT_EQ(second.verdict, Verdict::kLost);
  ASSERT_EQ(report.Suggestions(second).size(), 1u);
  EXPECT_EQ(report.Suggestions(second)[0].position, after.faces[0]->GetTag());
  TEVGNResolution forward;
  ASSERT_EQ(report.GetResolution(second, false, forward), S_OK);
  EXPECT_THAT(forward.why, HasSubstr("mostly another's"));
  // The second piece's own edges are lost, and nothing is new.
  EXPECT_EQ(LineOf(report, before.tops[1]).verdict, Verdict::kLost);
  EXPECT_EQ(report.Counts()[static_cast<std::size_t>(Verdict::kNew)], 0u);
}

TEST_F(StabilityTest, CellsOfOneReferenceShareOneJudgementAndAbsentBodiesGiveLostOrNew) {
  // Many equal pieces without boundaries: one name, one neighbourhood (none), one list of candidates.
  TEVBody_var body = TEVBody::Create();
  for (int i = 0; i < 50; ++i) Name(body->CreateCell(2), "F");
  TEVGNStabilityReport report;
  ASSERT_EQ(report.Compare(body, *manager, body, *manager), S_OK);
  ASSERT_EQ(report.Lines().size(), 50u);
  for (const TEVGNStabilityLine& line : report.Lines()) {
    EXPECT_EQ(line.verdict, Verdict::kAmbiguous);
    EXPECT_EQ(report.Candidates(line).data(), report.Candidates(report.Lines().front()).data());
    EXPECT_EQ(report.Candidates(line).size(), 50u);
  }
  TEVGNResolution resolution;
  EXPECT_EQ(report.GetResolution(report.Lines().front(), true, resolution), E_FAIL);  // never judged back
  EXPECT_THAT(traces.All(), ElementsAre(Trace{100, "TEVGNStabilityReport::GetResolution"}));

  TEVGNStabilityReport onlyOld;
  ASSERT_EQ(onlyOld.Compare(body, *manager, TEVBody_var(), *manager), S_OK);
  EXPECT_EQ(onlyOld.Counts()[static_cast<std::size_t>(Verdict::kLost)], 50u);
  TEVGNStabilityReport onlyNew;
  ASSERT_EQ(onlyNew.Compare(TEVBody_var(), *manager, body, *manager), S_OK);
  EXPECT_EQ(onlyNew.Counts()[static_cast<std::size_t>(Verdict::kNew)], 50u);
  EXPECT_EQ(onlyNew.Lines().size(), 50u);
}

struct PairingCase {
  const char* what;
  std::vector<TEVGNStabilityReport::BodyInfo> before, after;
  std::vector<TEVGNStabilityReport::BodyPair> pairs;
};

TEST(BodyPairingTest, FinalResultsThenOperationsThenLabels) {
  const PairingCase cases[] = {
      {"a reorder: the final results pair whatever their labels; the intermediate ones by operation",
       {{"A", "op-a", false}, {"B", "op-b", false}, {"C", "op-c", true}},
       {{"A", "op-a", false}, {"C", "op-c", false}, {"B", "op-b", true}},
       {{0, 0, Pairing::kOperation},
        {1, -1, Pairing::kUnpaired},
        {2, 2, Pairing::kFinalResult},
        {-1, 1, Pairing::kUnpaired}}},
      {"the operation pairs bodies whose labels differ",
       {{"Block", "op-1", false}, {"Pad", "op-2", true}},
       {{"Box", "op-1", false}, {"Pad", "op-2", true}},
       {{0, 0, Pairing::kOperation}, {1, 1, Pairing::kFinalResult}}},
      {"a model without operations pairs by label",
       {{"Block", "", false}, {"Pad", "", false}, {"Fillet", "", true}},
       {{"Pad", "op-2", false}, {"Block", "op-1", false}, {"Fillet", "op-3", true}},
       {{0, 1, Pairing::kLabel}, {1, 0, Pairing::kLabel}, {2, 2, Pairing::kFinalResult}}},
      {"a label never pairs two bodies of different operations",
       {{"Block", "op-1", false}, {"Top", "op-2", true}},
       {{"Block", "op-9", false}, {"Top", "op-2", true}},
       {{0, -1, Pairing::kUnpaired}, {1, 1, Pairing::kFinalResult}, {-1, 0, Pairing::kUnpaired}}},
      {"no final result said: operations and labels only",
       {{"A", "op-a", false}, {"B", "", false}},
       {{"B", "", false}, {"A", "op-a", false}, {"C", "", false}},
       {{0, 1, Pairing::kOperation}, {1, 0, Pairing::kLabel}, {-1, 2, Pairing::kUnpaired}}},
      {"an empty model", {}, {{"A", "op-a", true}}, {{-1, 0, Pairing::kUnpaired}}},
  };
  for (const PairingCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TEVGNStabilityReport::PairBodies(c.before, c.after), c.pairs);
  }
}

}  // namespace
