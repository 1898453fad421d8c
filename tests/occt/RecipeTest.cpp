// Recipes run with OCCT: a change of dimensions keeps every name of the example parts, and a recipe that
// cannot be run says which step and why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <map>
#include <set>
#include <string>

#include "TEVOcctRecipe.h"
#include "TEVOcctSvg.h"

namespace {

using tevocct::RecipeRun;

std::multiset<std::string> PartNames(const RecipeRun& iRun) {
  std::multiset<std::string> names;
  const tevocct::NamedShape& part = *iRun.bodies.back().named;
  for (int c = 0; c < part.CellCount(); ++c) names.insert(part.NameText(c));
  return names;
}

std::string Example(const char* iName) {
  return std::string(TEVGN_EXAMPLES_DIR) + "/occt/" + iName;
}

struct DimensionChange {
  const char* recipe;
  std::map<std::string, double> change;
};

TEST(RecipeTest, ADimensionChangeKeepsEveryNameOfTheExamples) {
  const DimensionChange cases[] = {
      {"slotted-block.json", {{"depth", 30}, {"width", 140}}},
      {"fillet-chain.json", {{"height", 50}, {"radius", 8}}},
      {"hole-pattern.json", {{"spacing", 30}, {"thickness", 12}}},
  };
  for (const DimensionChange& c : cases) {
    SCOPED_TRACE(c.recipe);
    const RecipeRun before = tevocct::RunRecipeFile(Example(c.recipe), {});
    const RecipeRun after = tevocct::RunRecipeFile(Example(c.recipe), c.change);
    ASSERT_EQ(before.bodies.size(), after.bodies.size());
    EXPECT_EQ(PartNames(before), PartNames(after));
    // The run is a recompute: the same parameters give the same history, byte for byte.
    EXPECT_TRUE(before.HistoryText() == tevocct::RunRecipeFile(Example(c.recipe), {}).HistoryText());
  }
}

TEST(RecipeTest, MoreCopiesOfAPatternKeepTheNamesOfTheFirstOnes) {
  const RecipeRun three = tevocct::RunRecipeFile(Example("hole-pattern.json"), {});
  const RecipeRun five = tevocct::RunRecipeFile(Example("hole-pattern.json"), {{"count", 5}});
  const std::multiset<std::string> before = PartNames(three);
  const std::multiset<std::string> after = PartNames(five);
  EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
  EXPECT_GT(after.size(), before.size());
}

// The verdicts of the faces of the last body after a design change, counted.
std::map<std::string, int> Verdicts(const char* iRecipe, const std::map<std::string, double>& iChange,
                                    std::string* oSvg = nullptr) {
  const RecipeRun before = tevocct::RunRecipeFile(Example(iRecipe), {});
  const RecipeRun after = tevocct::RunRecipeFile(Example(iRecipe), iChange);
  const tevocct::NamedShape& part = *after.bodies.back().named;
  const std::vector<tevocct::FaceVerdict> verdicts = tevocct::CompareFaces(*before.bodies.back().named, part);
  std::map<std::string, int> counts;
  for (int c = 0; c < part.CellCount(); ++c)
    if (part.Dimension(c) == 2) ++counts[tevocct::VerdictWord(verdicts[static_cast<std::size_t>(c)])];
  if (oSvg) *oSvg = tevocct::DrawSvg(part, verdicts, "a <title> & more");
  return counts;
}

TEST(RecipeTest, FacesAreJudgedAgainstTheRecipeAsWritten) {
  // A deeper slot: the top's two halves share the top's name before and after; every other face kept.
  EXPECT_EQ(Verdicts("slotted-block.json", {{"depth", 30}}),
            (std::map<std::string, int>{{"ambiguous", 2}, {"kept", 9}}));
  // Two more holes: the new holes' faces are new, the rest kept.
  EXPECT_EQ(Verdicts("hole-pattern.json", {{"count", 5}}),
            (std::map<std::string, int>{{"kept", 14}, {"new", 2}}));
}

TEST(RecipeTest, ThePictureIsAnSvgDocumentWithTheFacesAndALegend) {
  std::string svg;
  (void)Verdicts("hole-pattern.json", {{"count", 5}}, &svg);
  EXPECT_THAT(svg, testing::StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
  EXPECT_THAT(svg, testing::EndsWith("</svg>\n"));
  EXPECT_THAT(svg, testing::HasSubstr("a &lt;title&gt; &amp; more"));
  EXPECT_THAT(svg, testing::HasSubstr(">kept (14)</text>"));
  EXPECT_THAT(svg, testing::HasSubstr(">new (2)</text>"));
  // Triangles of new faces are drawn in the new faces' red, shaded.
  std::size_t polygons = 0;
  std::size_t red = 0;
  for (std::size_t at = svg.find("<polygon"); at != std::string::npos; at = svg.find("<polygon", at + 1)) {
    ++polygons;
    const std::size_t fill = svg.find("fill=\"#", at);
    const int r = std::stoi(svg.substr(fill + 7, 2), nullptr, 16);
    const int g = std::stoi(svg.substr(fill + 9, 2), nullptr, 16);
    red += r > 2 * g;
  }
  EXPECT_GT(polygons, 100u);
  EXPECT_GT(red, 0u);
  EXPECT_LT(red, polygons / 2);
}

// A block whose top left edge (along X) a slot splits into two pieces of one name; "round" fillets EDGES.
std::string SplitEdgeRecipe(const std::string& iEdges) {
  return R"({"version": 1, "parameters": {"x": 30}, "steps": [
    {"id": "block", "box": {"size": [100, 60, 40]}},
    {"id": "slot", "box": {"origin": ["$x", -10, 30], "size": [20, 80, 20]}},
    {"id": "slotted", "cut": ["block", "slot"]},
    {"id": "round", "fillet": {"of": "slotted", "radius": 2, "edges": [)" +
         iEdges + "]}}]}";
}

// The middle x of each curved face of the part: where its fillets are.
std::vector<double> FilletCentres(const RecipeRun& iRun) {
  std::vector<double> centres;
  for (TopExp_Explorer face(iRun.bodies.back().named->Shape(), TopAbs_FACE); face.More(); face.Next()) {
    if (BRepAdaptor_Surface(TopoDS::Face(face.Current())).GetType() == GeomAbs_Plane) continue;
    Bnd_Box box;
    BRepBndLib::Add(face.Current(), box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    centres.push_back((x0 + x1) / 2);
  }
  return centres;
}

TEST(RecipeTest, AnEdgeChosenByReferenceIsOnePieceOfASplitEdgeAndStaysItThroughARecompute) {
  // By name, both pieces: each kept with its reference, which its neighbourhood makes strong.
  const RecipeRun byName =
      tevocct::RunRecipe(SplitEdgeRecipe(R"({"step": "block", "between": ["top", "left"]})"), "r.json", {});
  ASSERT_EQ(byName.edges.size(), 2u);
  EXPECT_EQ(FilletCentres(byName).size(), 2u);
  EXPECT_EQ(byName.edges[0].edge, byName.edges[1].edge);
  std::set<bool> leftOf;
  for (const tevocct::EdgeChoice& choice : byName.edges) {
    SCOPED_TRACE(choice.record);
    EXPECT_TRUE(choice.strong);
    const std::string recipe = SplitEdgeRecipe(R"({"ref": ")" + choice.record + R"("})");
    const RecipeRun byReference = tevocct::RunRecipe(recipe, "r.json", {});
    const std::vector<double> centres = FilletCentres(byReference);
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_TRUE(centres[0] < 30 || centres[0] > 50) << centres[0];
    leftOf.insert(centres[0] < 30);
    ASSERT_EQ(byReference.edges.size(), 1u);
    EXPECT_EQ(byReference.edges[0].record, choice.record);
    // The slot moves right: the reference still finds the same piece, now 0 to 60 or 80 to 100.
    const std::vector<double> moved = FilletCentres(tevocct::RunRecipe(recipe, "r.json", {{"x", 60}}));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0] < 60, centres[0] < 30) << moved[0];
  }
  EXPECT_EQ(leftOf.size(), 2u);  // one reference for each piece
}

TEST(RecipeTest, ARecipeThatCannotRunSaysWhichStepAndWhy) {
  struct Case {
    std::string text;
    const char* message;
  };
  const std::string box = R"({"id": "b", "box": {"size": [10, 10, 10]}})";
  const Case cases[] = {
      {R"({"version": 2, "steps": []})", "r.json: \"version\" must be 1"},
      {R"({"version": 1, "steps": [{"id": "b", "sphere": {}}]})",
       "r.json: step 1 (b): unknown operation \"sphere\""},
      {R"({"version": 1, "steps": [{"id": "b", "box": {"size": [10, "$w", 10]}}]})",
       "r.json: step 1 (b): \"size\": expression \"$w\": no parameter \"w\""},
      {R"({"version": 1, "steps": [{"id": "b", "box": {"size": [10, "2 *", 10]}}]})",
       "r.json: step 1 (b): \"size\": expression \"2 *\": a value is missing"},
      {R"({"version": 1, "steps": [{"id": "b", "box": {"size": [10, -1, 10]}}]})",
       "r.json: step 1 (b): a box's sizes are positive"},
      {R"({"version": 1, "steps": [)" + box + R"(, {"id": "c", "cut": ["b", "x"]}]})",
       "r.json: step 2 (c): \"cut\": no earlier step \"x\""},
      {R"({"version": 1, "steps": [)" + box + ", " + box + "]}",
       "r.json: step 2 (b): another body is named \"b\""},
      {R"({"version": 1, "steps": [)" + box +
           R"(, {"id": "f", "fillet": {"of": "b", "radius": 1, "edges": [{"step": "b", "between": ["top", "bottom"]}]}}]})",
       "r.json: step 2 (f): the faces do not meet in step \"b\""},
      {R"({"version": 1, "parameters": {"w": 1}, "steps": [{"id": "b", "box": {"size": [1, 1, 1]}}], "x": 1})",
       "r.json: unknown key \"x\""},
      {"{\"version\": 1,\n \"steps\": [}", "r.json:2:12: [json.exception.parse_error"},
      {R"({"version": 1, "parameters": {"w": 1e999}, "steps": []})", "r.json: [json.exception.out_of_range"},
      {R"({"version": 1, "steps": [)" + box +
           R"(, {"id": "f", "fillet": {"of": "b", "radius": 1, "edges": [{"ref": "0g"}]}}]})",
       "r.json: step 2 (f): \"ref\" is a reference record in hex"},
      {R"({"version": 1, "steps": [)" + box +
           R"(, {"id": "f", "fillet": {"of": "b", "radius": 1, "edges": [{"ref": "0011"}]}}]})",
       "r.json: step 2 (f): \"ref\": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)tevocct::RunRecipe(c.text, "r.json", {});
      ADD_FAILURE() << "ran";
    } catch (const tevocct::RecipeError& error) {
      EXPECT_THAT(error.what(), testing::StartsWith(c.message));
    }
  }
  // A parameter set from outside must be one the recipe has.
  EXPECT_THROW(
      (void)tevocct::RunRecipe(R"({"version": 1, "steps": [{"id": "b", "box": {"size": [1, 1, 1]}}]})",
                               "r.json", {{"w", 2}}),
      tevocct::RecipeError);
}

}  // namespace
