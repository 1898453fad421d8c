// Fuzzes the OCCT recipe reader: any text either runs or is refused with a RecipeError whose message
// starts with the recipe's source. An input may begin with lines "-p NAME=VALUE", read as the tool reads
// its -p options, that set parameters. What runs is built with OCCT and named step by step; its history
// must then load in the tool's history reader, as `tevgn occt --history` promises.
//
// Each input must run in milliseconds: the harness passes on recipes with more steps, polygon points or
// pattern copies than a few (a count only as a plain number). The reader itself keeps its own limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "History.h"
#include "TEVOcctRecipe.h"

namespace {

constexpr std::size_t kMaxSteps = 6;
constexpr std::size_t kMaxPolygonPoints = 12;
constexpr double kMaxCopies = 4;

// False for a recipe too large to run quickly; texts that are no recipe are for the reader to refuse.
bool Small(const std::string& iText) {
  const nlohmann::json document = nlohmann::json::parse(iText, nullptr, false);
  if (!document.is_object() || !document.contains("steps")) return true;
  const nlohmann::json& steps = document["steps"];
  if (!steps.is_array()) return true;
  if (steps.size() > kMaxSteps) return false;
  for (const nlohmann::json& step : steps) {
    if (!step.is_object()) continue;
    if (step.contains("prism") && step["prism"].is_object() && step["prism"].contains("polygon") &&
        step["prism"]["polygon"].is_array() && step["prism"]["polygon"].size() > kMaxPolygonPoints)
      return false;
    if (step.contains("pattern") && step["pattern"].is_object() && step["pattern"].contains("count")) {
      const nlohmann::json& count = step["pattern"]["count"];
      if (!count.is_number() || count.get<double>() > kMaxCopies) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  std::string_view text(reinterpret_cast<const char*>(iData), iSize);
  std::map<std::string, double> parameters;
  while (text.rfind("-p ", 0) == 0) {
    const std::size_t end = text.find('\n');
    const std::string option(text.substr(3, end == std::string_view::npos ? text.npos : end - 3));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string name;
    double value = 0;
    if (!tevocct::ParseParameter(option, name, value)) continue;
    if (name.empty() || name.find('=') != std::string::npos) std::abort();
    parameters[name] = value;
  }
  const std::string recipe(text);
  if (!Small(recipe)) return 0;
  tevocct::RecipeRun run;
  try {
    run = tevocct::RunRecipe(recipe, "fuzz.json", parameters);
  } catch (const tevocct::RecipeError& error) {
    if (std::string_view(error.what()).rfind("fuzz.json:", 0) != 0) std::abort();
    return 0;
  }
  if (run.bodies.empty()) std::abort();
  for (const tevocct::RecipeBody& body : run.bodies)
    if (!body.named || body.named->CellCount() == 0) std::abort();
  try {
    const tevgn::History history = tevgn::ParseHistory(run.HistoryText(), "history.json");
    if (history.operations.size() != run.bodies.size()) std::abort();
  } catch (const tevgn::HistoryError&) {
    std::abort();  // the bridge wrote a history that its own reader refuses
  }
  return 0;
}
