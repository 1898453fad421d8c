// Recipes: small parametric parts written in JSON (docs/occt-recipe.md), built with OCCT one step at a
// time, each step's result named by the bridge. A recipe's steps are primitives (box, cylinder, prism
// of a polygon), booleans (cut, fuse, common), fillets and chamfers of edges chosen by reference, and
// linear patterns; numbers may be written as expressions over the recipe's parameters ("$width / 2").
// The same recipe with other parameter values is a recompute: every step keeps its operation
// identifier, so names that the change does not touch come out equal.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TEVOcctNaming.h"

namespace tevocct {

// A recipe that cannot be run: "SOURCE: step N (ID): what is wrong", or "SOURCE: ..." outside steps.
class RecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One named body of a recipe's run: a step's result, or a copy a pattern made on the way.
struct RecipeBody {
  std::string name;  // the step's id, or "ID-copy-K"
  std::string kind;  // "box", "cut", "copy", ...
  std::unique_ptr<NamedShape> named;
};

// The qualified reference to an edge that a fillet or chamfer chose, made in the body it rounds: what a
// recipe can store in place of the name-based choice ({"ref": RECORD}), so that a later run finds the
// same edge by its neighbourhood when its name alone does not tell it apart.
struct EdgeChoice {
  std::string step;     // the fillet's or chamfer's id
  std::string edge;     // the edge's name's strings joined by ","
  std::string record;   // the reference's record in hex
  bool strong = false;  // the neighbourhood tells the edge apart from others of its name
};

struct RecipeRun {
  std::string description;
  std::vector<RecipeBody> bodies;  // in the order they were made; the last is the part
  std::vector<EdgeChoice> edges;   // every edge the blends chose, in step order
  // The run as a history (docs/history-format.md): the bodies' cells and journals, so that the part can
  // be named again without OCCT.
  std::string HistoryText() const;
};

// A parameter's value from outside, "NAME=NUMBER": false (and the outputs untouched) for anything else.
[[nodiscard]] bool ParseParameter(const std::string& iText, std::string& oName, double& oValue);

// Runs the recipe text; iSource names it in messages. iParameters overrides the recipe's parameters
// (each must be one of them). Throws RecipeError.
RecipeRun RunRecipe(const std::string& iText, const std::string& iSource,
                    const std::map<std::string, double>& iParameters);
// Reads the file and runs it. Throws RecipeError, also when the file cannot be read.
RecipeRun RunRecipeFile(const std::string& iPath, const std::map<std::string, double>& iParameters);

}  // namespace tevocct
