/*
 * Turns a recipe into a saved model in two stages. The recipe is first run to a history text, from
 * which the optional reference, picture and history files are written along the way. That text is
 * then parsed and handed to RunHistory, so the model comes from the history and not directly from
 * the shapes in memory. A failure in the first stage returns kBadInput before the model is begun,
 * but files already written stay on disk.
 */
#include "OcctCommand.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "History.h"
#include "Run.h"
#include "TEVOcctRecipe.h"
#include "TEVOcctSvg.h"

namespace tevgn {

CLI::App* AddOcctCommand(CLI::App& ioApp, OcctOptions& ioOptions) {
  // CLI11 binds each option to a field of ioOptions by reference, so the object must still exist
  // when the command line is parsed.
  CLI::App* occt = ioApp.add_subcommand(
      "occt", "build a recipe (JSON, docs/occt-recipe.md) with OCCT, name every step and save the model");
  occt->add_option("recipe", ioOptions.recipe, "the recipe file")->required();
  occt->add_option("-p,--parameter", ioOptions.parameters, "a parameter's value, NAME=VALUE (repeatable)")
      ->type_name("NAME=VALUE");
  occt->add_option("-o,--output", ioOptions.output, "the model file to write")->required();
  occt->add_option("--history", ioOptions.history,
                   "also write the steps as a history (docs/history-format.md) that `tevgn run` names "
                   "again without OCCT");
  occt->add_option("--svg", ioOptions.svg,
                   "draw the last body in an isometric view, each face coloured by how its name fared "
                   "against the recipe with its own parameter values (kept, ambiguous, changed, new)")
      ->type_name("FILE");
  occt->add_option("--ref-out", ioOptions.refOut,
                   "also write the qualified reference of every edge a fillet or chamfer chose (JSON), for "
                   "a recipe to store as {\"ref\": RECORD}")
      ->type_name("FILE");
  // Options that the subcommand does not know are passed up to the parent application, so general
  // options may also follow "occt".
  occt->fallthrough();
  return occt;
}

int RunOcct(const OcctOptions& iOptions, bool iQuiet, bool iTrace, std::ostream& iOut, std::ostream& iErr) {
  std::map<std::string, double> parameters;
  for (const std::string& parameter : iOptions.parameters) {
    std::string name;
    double number = 0;
    // The parameters are all checked before the recipe runs, so a malformed one costs no modelling
    // and leaves no file behind.
    if (!tevocct::ParseParameter(parameter, name, number)) {
      iErr << "tevgn: occt: -p takes NAME=NUMBER, got \"" << parameter << "\"\n";
      return kBadInput;
    }
    // A parameter given twice keeps its last value: "-p h=1 -p h=2" runs with 2.
    parameters[name] = number;
  }
  std::string text;
  try {
    const tevocct::RecipeRun run = tevocct::RunRecipeFile(iOptions.recipe, parameters);
    text = run.HistoryText();
    if (!iOptions.refOut.empty()) {
      // Starts as an array, so a recipe that chose no edges still gives "edges": [] and not null.
      nlohmann::json edges = nlohmann::json::array();
      for (const tevocct::EdgeChoice& edge : run.edges)
        edges.push_back(
            {{"step", edge.step}, {"edge", edge.edge}, {"ref", edge.record}, {"strong", edge.strong}});
      std::ofstream file(iOptions.refOut, std::ios::binary | std::ios::trunc);
      // The stream buffers, so a full disk may show only when it is flushed; testing the insertion
      // alone could miss it. The same test guards the picture and the history.
      if (!(file << nlohmann::json({{"version", 1}, {"edges", edges}}).dump(1) << "\n") || !file.flush()) {
        iErr << "tevgn: cannot write the references " << iOptions.refOut << "\n";
        return kBadInput;
      }
    }
    if (!iOptions.svg.empty()) {
      // The design change against the recipe as written: the same run when no parameter is set.
      const tevocct::RecipeRun written =
          parameters.empty() ? tevocct::RecipeRun() : tevocct::RunRecipeFile(iOptions.recipe, {});
      const tevocct::NamedShape& part = *run.bodies.back().named;
      // Without parameters the part is compared with itself, which saves a second run of the
      // recipe.
      const tevocct::NamedShape& before = parameters.empty() ? part : *written.bodies.back().named;
      std::string title = run.bodies.back().name + " of " + iOptions.recipe;
      for (const std::string& parameter : iOptions.parameters) title += " " + parameter;
      std::ofstream file(iOptions.svg, std::ios::binary | std::ios::trunc);
      if (!(file << tevocct::DrawSvg(part, tevocct::CompareFaces(before, part), title)) || !file.flush()) {
        iErr << "tevgn: cannot write the picture " << iOptions.svg << "\n";
        return kBadInput;
      }
    }
  } catch (const tevocct::RecipeError& error) {
    // Only a RecipeError becomes a message and an exit code here; other exceptions go on to the
    // caller.
    iErr << "tevgn: " << error.what() << "\n";
    return kBadInput;
  }
  // Written before the model, so the history is there to look at even when RunHistory then fails.
  if (!iOptions.history.empty()) {
    std::ofstream file(iOptions.history, std::ios::binary | std::ios::trunc);
    if (!(file << text) || !file.flush()) {
      iErr << "tevgn: cannot write the history " << iOptions.history << "\n";
      return kBadInput;
    }
  }
  // The model is saved from the history the steps made, as `run` saves it: the same bodies, names and
  // labels, which every other command reads.
  const History history =
      ParseHistory(text, iOptions.history.empty() ? iOptions.recipe + " (its history)" : iOptions.history);
  RunOptions options;
  options.quiet = iQuiet;
  options.echoTraces = iTrace;
  return RunHistory(history, iOptions.output, options, iOut, iErr);
}

}  // namespace tevgn
