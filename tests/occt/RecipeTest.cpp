// Recipes run with OCCT: a change of dimensions keeps every name of the example parts, and a recipe that
// cannot be run says which step and why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "TEVOcctRecipe.h"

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
