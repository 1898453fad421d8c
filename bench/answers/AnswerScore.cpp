// Scores the answers that references get across a recompute, on histories whose right answers are known
// (bench/README.md, "Answers"). Each scenario folder holds an old and a new history of the same features
// and expected.json, the right answer of every named cell of each final body in the other final body: the
// cell (by label), "ambiguous" (nothing but position tells the right cells apart) or "lost".
//
// Both histories are run as `tevgn run` runs them, and every named cell of each final body is looked for
// in the other final body twice:
//   before: by name equality alone: the one cell of the kind with an equal name, ambiguous for several,
//           lost for none;
//   after:  by the library's resolver: a qualified reference made in the body the cell is in, resolved in
//           the other.
// An answer is right when it is the right cell, or ambiguous where the right answer is ambiguous, or lost
// where it is lost; wrong when it is one cell that is not the right one (also where the right answer is
// ambiguous or lost); otherwise it is counted as what it is, ambiguous or lost.
//
// Usage: TEVGNAnswers [--pinned FILE | --write-pinned FILE] [--work DIR] [--explain] SCENARIO_DIR
// Prints the table (Markdown), then the answers the resolver gets wrong (with --explain, every answer of
// the resolver that is not right), each with its why. Exit 0, or 1 when an answer of the resolver is
// wrong or its counts differ from the pinned ones; 2 for unusable input, among it expected answers that
// do not cover exactly the named cells of a final body. --write-pinned writes the counts as they are.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "History.h"
#include "ModelView.h"
#include "Naming.h"
#include "Run.h"
#include "TEVBody.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNRefPtr.h"
#include "TEVGNResolver.h"
#include "TEVGNSession.h"

namespace fs = std::filesystem;

namespace {

enum Category { kRight, kWrong, kAmbiguous, kLost, kCategories };
constexpr const char* kCategoryNames[kCategories] = {"right", "wrong", "ambiguous", "lost"};

// An answer as a label, "ambiguous" or "lost".
struct Answer {
  std::string cell;  // the label when the answer is one cell
  bool ambiguous = false;
  std::string Text() const { return ambiguous ? "ambiguous" : cell.empty() ? "lost" : cell; }
};

Category Judge(const Answer& iAnswer, const std::string& iRight) {
  if (iAnswer.Text() == iRight) return kRight;
  if (!iAnswer.cell.empty()) return kWrong;
  return iAnswer.ambiguous ? kAmbiguous : kLost;
}

struct Counts {
  int of[kCategories] = {};
  int Total() const { return of[kRight] + of[kWrong] + of[kAmbiguous] + of[kLost]; }
};

struct Row {
  std::string scenario;
  std::string direction;
  Counts before;
  Counts after;
};

// A final body of a run history, with the resolver's index over it.
struct Side {
  tevgn::ModelView model;
  const tevgn::BodyView* body = nullptr;
  TEVGNResolver resolver;
};

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void Load(const fs::path& iHistory, const fs::path& iModel, TEVGNNameManager& iManager, Side& oSide) {
  const tevgn::History history = tevgn::LoadHistoryFile(iHistory.string());
  if (history.operations.empty()) throw Failure(iHistory.string() + ": no operation");
  tevgn::RunOptions options;
  options.quiet = true;
  std::ostringstream out, err;
  if (tevgn::RunHistory(history, iModel.string(), options, out, err) != tevgn::kSuccess)
    throw Failure(iHistory.string() + ": the run failed:\n" + err.str());
  std::string error;
  if (!oSide.model.Load(iModel.string(), error)) throw Failure(iModel.string() + ": " + error);
  // The final result is the body of the operation that ran last, whatever its name.
  oSide.body = oSide.model.FindBody(history.operations.back().body);
  if (!oSide.body) throw Failure(iModel.string() + ": no body " + history.operations.back().body);
  if (FAILED(oSide.resolver.Index(oSide.model.Model().GetBody(oSide.body->position), iManager)))
    throw Failure(iModel.string() + ": the resolver cannot index body " + oSide.body->name);
}

// Name equality alone: the cells of the kind whose name is equal to the cell's.
Answer ByName(const tevgn::CellView& iCell, const Side& iTo) {
  std::vector<const tevgn::CellView*> equal;
  for (const tevgn::CellView& other : iTo.body->cells) {
    if (!other.name || other.dimension != iCell.dimension) continue;
    bool same = false;
    if (FAILED(iCell.name->IsEqual(other.name, same))) throw Failure("names cannot be compared");
    if (same) equal.push_back(&other);
  }
  Answer answer;
  if (equal.size() == 1) answer.cell = equal.front()->label;
  answer.ambiguous = equal.size() > 1;
  return answer;
}

Answer ByReference(const tevgn::CellView& iCell, const Side& iFrom, const Side& iTo, std::string& oWhy) {
  TEVGNQualifiedReference reference;
  if (FAILED(iFrom.resolver.CreateReference(iCell.position, reference)))
    throw Failure("no reference of " + iCell.label);
  TEVGNResolution resolution;
  if (FAILED(iTo.resolver.Resolve(reference, resolution))) throw Failure("cannot resolve " + iCell.label);
  oWhy = std::string(reference.strong ? "strong" : "weak") + "; " + resolution.why;
  Answer answer;
  if (resolution.outcome == TEVGNResolution::Outcome::kResolved)
    answer.cell = iTo.body->cells[static_cast<std::size_t>(resolution.position - 1)].label;
  answer.ambiguous = resolution.outcome == TEVGNResolution::Outcome::kAmbiguous;
  return answer;
}

// Scores one direction; the lines of the answers the resolver gets wrong (all that are not right, with
// iExplain) go to oNotes.
Row Score(const std::string& iScenario, const std::string& iDirection, const nlohmann::json& iExpected,
          const Side& iFrom, const Side& iTo, bool iExplain, std::vector<std::string>& oNotes) {
  Row row{iScenario, iDirection, {}, {}};
  std::size_t named = 0;
  for (const tevgn::CellView& cell : iFrom.body->cells) {
    if (!cell.name) continue;
    ++named;
    const auto entry = iExpected.find(cell.label);
    if (entry == iExpected.end())
      throw Failure(iScenario + " " + iDirection + ": no expected answer for " + cell.label);
    const std::string right = entry->at("right").get<std::string>();
    const Category before = Judge(ByName(cell, iTo), right);
    std::string why;
    const Answer resolved = ByReference(cell, iFrom, iTo, why);
    const Category after = Judge(resolved, right);
    ++row.before.of[before];
    ++row.after.of[after];
    if (after == kWrong || (iExplain && after != kRight))
      oNotes.push_back(iScenario + " " + iDirection + ": " + cell.label + " (" +
                       entry->value("key", std::string()) + "): right " + right + ", resolver " +
                       resolved.Text() + " [" + kCategoryNames[after] + "]: " + why);
  }
  if (iExpected.size() != named)
    throw Failure(iScenario + " " + iDirection + ": " + std::to_string(iExpected.size()) +
                  " expected answers for " + std::to_string(named) + " named cells");
  return row;
}

std::string CountsText(const Counts& iCounts) {
  std::string text;
  for (int c = 0; c < kCategories; ++c) text += (c ? " | " : "") + std::to_string(iCounts.of[c]);
  return text;
}

// The resolver's counts of a row as the pinned file holds them.
std::string PinnedLine(const Row& iRow) {
  std::string line = iRow.scenario + " " + iRow.direction;
  for (int c = 0; c < kCategories; ++c) line += " " + std::to_string(iRow.after.of[c]);
  return line;
}

std::vector<std::string> ReadPinned(const fs::path& iPath) {
  std::ifstream in(iPath);
  if (!in) throw Failure(iPath.string() + ": cannot be read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

constexpr const char* kUsage =
    "usage: TEVGNAnswers [--pinned FILE | --write-pinned FILE] [--work DIR] [--explain] SCENARIO_DIR";

int Main(int iArgc, char** iArgv) {
  fs::path pinned, writePinned, work, dir;
  bool explain = false;
  for (int a = 1; a < iArgc; ++a) {
    const std::string arg = iArgv[a];
    if (arg == "--pinned" && a + 1 < iArgc)
      pinned = iArgv[++a];
    else if (arg == "--write-pinned" && a + 1 < iArgc)
      writePinned = iArgv[++a];
    else if (arg == "--work" && a + 1 < iArgc)
      work = iArgv[++a];
    else if (arg == "--explain")
      explain = true;
    else if (!arg.empty() && arg[0] != '-' && dir.empty())
      dir = arg;
    else
      throw Failure(kUsage);
  }
  if (dir.empty()) throw Failure(kUsage);
  if (work.empty()) work = fs::temp_directory_path() / "tevgn-answers";
  fs::create_directories(work);

  std::vector<fs::path> scenarios;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    if (entry.is_directory() && fs::exists(entry.path() / "expected.json")) scenarios.push_back(entry.path());
  std::sort(scenarios.begin(), scenarios.end());
  if (scenarios.empty()) throw Failure(dir.string() + ": no scenario");

  tevgn::TraceCapture quiet;  // the library's traces belong to the failures reported here
  TEVGNRefPtr<TEVGNNameManager> manager;
  if (FAILED(TEVGNSession().CreateNameManager(manager.Out())) || !manager)
    throw Failure("the library gave no name manager");

  std::vector<Row> rows;
  std::vector<std::string> notes;
  for (const fs::path& folder : scenarios) {
    const std::string name = folder.filename().string();
    std::ifstream in(folder / "expected.json");
    const nlohmann::json expected = nlohmann::json::parse(in);
    Side old, young;
    Load(folder / expected.at("old").get<std::string>(), work / (name + "-old.model"), *manager, old);
    Load(folder / expected.at("new").get<std::string>(), work / (name + "-new.model"), *manager, young);
    rows.push_back(Score(name, "old->new", expected.at("old_to_new"), old, young, explain, notes));
    rows.push_back(Score(name, "new->old", expected.at("new_to_old"), young, old, explain, notes));
  }

  std::cout << "| scenario | direction | references | before: right | wrong | ambiguous | lost "
               "| after: right | wrong | ambiguous | lost |\n"
               "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  Row total{"all", "both", {}, {}};
  for (const Row& row : rows) {
    std::cout << "| " << row.scenario << " | " << row.direction << " | " << row.after.Total() << " | "
              << CountsText(row.before) << " | " << CountsText(row.after) << " |\n";
    for (int c = 0; c < kCategories; ++c) {
      total.before.of[c] += row.before.of[c];
      total.after.of[c] += row.after.of[c];
    }
  }
  std::cout << "| **all** | both | " << total.after.Total() << " | " << CountsText(total.before) << " | "
            << CountsText(total.after) << " |\n";
  for (const std::string& note : notes) std::cout << note << "\n";

  std::vector<std::string> lines;
  for (const Row& row : rows) lines.push_back(PinnedLine(row));
  if (!writePinned.empty()) {
    std::ofstream out(writePinned);
    out << "# The resolver's counts on the answer benchmark, one line per scenario and direction:\n"
           "# scenario direction right wrong ambiguous lost. Written by `bash scripts/answers.sh --pin`;\n"
           "# the test AnswerBenchmark fails when they change. Refresh them only for a deliberate change.\n";
    for (const std::string& line : lines) out << line << "\n";
    if (!out.flush()) throw Failure(writePinned.string() + ": cannot be written");
  }

  int status = 0;
  if (total.after.of[kWrong] != 0) {
    std::cout << "FAILED: the resolver answered " << total.after.of[kWrong] << " reference(s) wrongly\n";
    status = 1;
  }
  if (!pinned.empty()) {
    const std::vector<std::string> want = ReadPinned(pinned);
    if (lines != want) {
      std::cout << "FAILED: the resolver's counts differ from " << pinned.string()
                << " (scenario direction right wrong ambiguous lost):\n";
      for (std::size_t i = 0; i < std::max(lines.size(), want.size()); ++i) {
        const std::string got = i < lines.size() ? lines[i] : "(none)";
        const std::string was = i < want.size() ? want[i] : "(none)";
        if (got != was) std::cout << "  pinned: " << was << "\n  now:    " << got << "\n";
      }
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int iArgc, char** iArgv) {
  try {
    return Main(iArgc, iArgv);
  } catch (const Failure& failure) {
    std::cerr << "TEVGNAnswers: " << failure.what() << "\n";
    return 2;
  } catch (const tevgn::HistoryError& error) {
    std::cerr << "TEVGNAnswers: " << error.what() << "\n";
    return 2;
  } catch (const nlohmann::json::exception& error) {
    std::cerr << "TEVGNAnswers: expected answers: " << error.what() << "\n";
    return 2;
  }
}
