// Scores the answers that references get across a recompute, on histories whose right answers are known
// (bench/README.md, "Answers"). Each scenario folder holds an old and a new history of the same features
// and expected.json: the right answer of every named cell of each final body in the other final body (the
// cell by label, "ambiguous" where nothing but position tells the right cells apart, or "lost"), and the
// pairs of bodies that are the same body in the two variants, with the answers of the cells of the pairs
// other than the final results.
//
// Both histories are run as `tevgn run` runs them. Their bodies are paired as the library pairs them
// (TEVGNStabilityReport::PairBodies, by each body's operation and which one is the final result), and
// the pairs must be the expected ones. Every named cell of each body of a pair is looked for in the other
// body three times:
//   before:   by name equality alone: the one cell of the kind with an equal name, ambiguous for several,
//             lost for none;
//   resolver: by the library's resolver: a qualified reference made in the body the cell is in, resolved
//             in the other;
//   report:   by the library's stability report (what `tevgn diff` prints): a report of the old body
//             against the new one answers old -> new, a second one of the new body against the old one
//             answers new -> old. (The first report's way back judges only the new cells that an old
//             reference resolved to; the second judges every new cell. Where the way back exists it must
//             agree with the second report.) A line with a cell answers that cell, an ambiguous line and a
//             related one left with several candidates answer ambiguous, a lost line answers lost.
// An answer is right when it is the right cell, or ambiguous where the right answer is ambiguous, or lost
// where it is lost; wrong when it is one cell that is not the right one (also where the right answer is
// ambiguous or lost); otherwise it is counted as what it is, ambiguous or lost. The tool's own diff
// (its JSON, from the functions `tevgn diff` calls) is read back too: its pairs and its verdict and answer
// for every old cell must be the report's.
//
// Usage: TEVGNAnswers [--pinned FILE | --write-pinned FILE] [--work DIR] [--explain] SCENARIO_DIR
// Prints the table (Markdown), then the answers the resolver or the report gets wrong (with --explain,
// every answer of either that is not right), each with its why, and every disagreement. Exit 0; 1 when an
// answer of the resolver or of the report is wrong, when the two disagree on a reference, when the pairs,
// the way back or the tool's diff differ from what they must be, or when the counts differ from the
// pinned ones; 2 for unusable input, among it expected answers that do not cover exactly the named cells
// of a body. --write-pinned writes the counts as they are.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "History.h"
#include "ModelView.h"
#include "Naming.h"
#include "Reports.h"
#include "Run.h"
#include "TEVBody.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNRefPtr.h"
#include "TEVGNResolver.h"
#include "TEVGNSession.h"
#include "TEVGNStability.h"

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
  void Add(const Counts& iOther) {
    for (int c = 0; c < kCategories; ++c) of[c] += iOther.of[c];
  }
};

// The three scorings of one direction of one pair of bodies.
struct Row {
  std::string scenario;
  std::string bodies;  // as the table shows the pair
  std::string key;     // as the pinned file names it: "final", or the label of an operation's body
  std::string direction;
  Counts before;
  Counts resolver;
  Counts report;
};

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A history run as `tevgn run` runs it, and its model.
struct Variant {
  tevgn::History history;
  tevgn::ModelView model;
};

void Load(const fs::path& iHistory, const fs::path& iModel, Variant& oVariant) {
  oVariant.history = tevgn::LoadHistoryFile(iHistory.string());
  if (oVariant.history.operations.empty()) throw Failure(iHistory.string() + ": no operation");
  tevgn::RunOptions options;
  options.quiet = true;
  std::ostringstream out, err;
  if (tevgn::RunHistory(oVariant.history, iModel.string(), options, out, err) != tevgn::kSuccess)
    throw Failure(iHistory.string() + ": the run failed:\n" + err.str());
  std::string error;
  if (!oVariant.model.Load(iModel.string(), error)) throw Failure(iModel.string() + ": " + error);
}

// The bodies as the library pairs them: each body's label and the operation the model records for it;
// the final result is the body of the operation that ran last, found by that operation's identifier.
std::vector<TEVGNStabilityReport::BodyInfo> Describe(const Variant& iVariant) {
  const std::string& last = iVariant.history.operations.back().uuidText;
  std::vector<TEVGNStabilityReport::BodyInfo> bodies;
  bool found = false;
  for (const tevgn::BodyView& body : iVariant.model.Bodies()) {
    if (body.operation.empty())
      throw Failure(iVariant.model.Path() + ": body " + body.name + " has no operation");
    bodies.push_back({body.name, body.operation, body.operation == last});
    found = found || bodies.back().final;
  }
  if (!found) throw Failure(iVariant.model.Path() + ": no body of the last operation " + last);
  return bodies;
}

// One body of a pair, with the resolver's index over it.
struct Side {
  const tevgn::ModelView* model = nullptr;
  const tevgn::BodyView* body = nullptr;
  TEVGNResolver resolver;
  TEVBody_var Body() const { return model->Model().GetBody(body->position); }
  const std::string& Label(int iPosition) const {
    return body->cells[static_cast<std::size_t>(iPosition - 1)].label;
  }
};

void Index(const tevgn::ModelView& iModel, const tevgn::BodyView& iBody, TEVGNNameManager& iManager,
           Side& oSide) {
  oSide.model = &iModel;
  oSide.body = &iBody;
  if (FAILED(oSide.resolver.Index(oSide.Body(), iManager)))
    throw Failure(iModel.Path() + ": the resolver cannot index body " + iBody.name);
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
  if (resolution.outcome == TEVGNResolution::Outcome::kResolved) answer.cell = iTo.Label(resolution.position);
  answer.ambiguous = resolution.outcome == TEVGNResolution::Outcome::kAmbiguous;
  return answer;
}

// What a line of the report answers: its cell; ambiguous for an ambiguous line and for a related one
// without a cell (several related candidates, none ahead: the resolver's ambiguous); lost otherwise.
Answer ByReport(const TEVGNStabilityLine& iLine, const Side& iTo) {
  Answer answer;
  if (iLine.newPosition) {
    answer.cell = iTo.Label(iLine.newPosition);
  } else {
    answer.ambiguous = iLine.verdict == TEVGNVerdict::kAmbiguous || iLine.verdict == TEVGNVerdict::kRelated;
  }
  return answer;
}

// The report of one body against the other, with its line of every old cell by position.
struct Judged {
  TEVGNStabilityReport report;
  std::vector<const TEVGNStabilityLine*> lineOf;  // by old position; null for a cell without a line
};

void Compare(const Side& iFrom, const Side& iTo, TEVGNNameManager& iManager, Judged& oJudged) {
  if (FAILED(oJudged.report.Compare(iFrom.Body(), iManager, iTo.Body(), iManager)))
    throw Failure(iFrom.model->Path() + ": the report cannot judge body " + iFrom.body->name);
  oJudged.lineOf.assign(iFrom.body->cells.size() + 1, nullptr);
  for (const TEVGNStabilityLine& line : oJudged.report.Lines())
    if (line.oldPosition) oJudged.lineOf[static_cast<std::size_t>(line.oldPosition)] = &line;
}

// Scores one direction of a pair; the lines of the answers the resolver or the report gets wrong (all
// that are not right, with iExplain) go to oNotes, and every reference they answer differently to
// oDisagreements. oAnswers gets the report's answer of each cell, by position.
void Score(const nlohmann::json& iExpected, const Side& iFrom, const Side& iTo, const Judged& iJudged,
           bool iExplain, Row& ioRow, std::vector<std::string>& oNotes,
           std::vector<std::string>& oDisagreements, std::vector<Answer>& oAnswers) {
  const std::string where = ioRow.scenario + " " + ioRow.key + " " + ioRow.direction;
  oAnswers.assign(iFrom.body->cells.size() + 1, Answer());
  std::size_t named = 0;
  for (const tevgn::CellView& cell : iFrom.body->cells) {
    if (!cell.name) continue;
    ++named;
    const auto entry = iExpected.find(cell.label);
    if (entry == iExpected.end()) throw Failure(where + ": no expected answer for " + cell.label);
    const std::string right = entry->at("right").get<std::string>();
    const Category before = Judge(ByName(cell, iTo), right);
    std::string why;
    const Answer resolved = ByReference(cell, iFrom, iTo, why);
    const Category byResolver = Judge(resolved, right);
    const TEVGNStabilityLine* line = iJudged.lineOf[static_cast<std::size_t>(cell.position)];
    if (!line) throw Failure(where + ": the report has no line of " + cell.label);
    const Answer reported = ByReport(*line, iTo);
    oAnswers[static_cast<std::size_t>(cell.position)] = reported;
    const Category byReport = Judge(reported, right);
    ++ioRow.before.of[before];
    ++ioRow.resolver.of[byResolver];
    ++ioRow.report.of[byReport];
    const std::string verdict = tevgn::StabilityName(line->verdict);
    if (byResolver == kWrong || byReport == kWrong ||
        (iExplain && (byResolver != kRight || byReport != kRight)))
      oNotes.push_back(where + ": " + cell.label + " (" + entry->value("key", std::string()) + "): right " +
                       right + ", resolver " + resolved.Text() + " [" + kCategoryNames[byResolver] +
                       "], report " + reported.Text() + " (" + verdict + ") [" + kCategoryNames[byReport] +
                       "]: " + why);
    if (resolved.Text() != reported.Text())
      oDisagreements.push_back(where + ": " + cell.label + ": resolver " + resolved.Text() + ", report " +
                               reported.Text() + " (" + verdict + ")");
  }
  if (iExpected.size() != named)
    throw Failure(where + ": " + std::to_string(iExpected.size()) + " expected answers for " +
                  std::to_string(named) + " named cells");
}

// The way back of the old -> new report (the new cell's reference resolved in the old body) must be
// the new -> old report's answer for that cell.
void CheckWayBack(const Row& iRow, const Judged& iForward, const Side& iOld, const std::vector<Answer>& iBack,
                  const Side& iNew, std::vector<std::string>& oProblems) {
  for (const TEVGNStabilityLine& line : iForward.report.Lines()) {
    if (!line.backJudged) continue;
    Answer back;
    if (line.backPosition) back.cell = iOld.Label(line.backPosition);
    back.ambiguous = !line.backPosition && line.backOutcome == TEVGNResolution::Outcome::kAmbiguous;
    const Answer& reverse = iBack[static_cast<std::size_t>(line.newPosition)];
    if (back.Text() != reverse.Text())
      oProblems.push_back(iRow.scenario + " " + iRow.key + ": the way back of " +
                          iOld.Label(line.oldPosition) + " from " + iNew.Label(line.newPosition) + " is " +
                          back.Text() + ", the new -> old report answers " + reverse.Text());
  }
}

// The pair of bodies as the expected answers and the tool's JSON name it.
std::string PairText(const std::string& iOld, const std::string& iNew, const std::string& iPairing) {
  return (iOld.empty() ? "-" : iOld) + " -> " + (iNew.empty() ? "-" : iNew) + " (" + iPairing + ")";
}

std::string JsonLabel(const nlohmann::json& iValue) {
  return iValue.is_null() ? std::string() : iValue.get<std::string>();
}

// The verdicts and answers of a scored pair's old cells, by label, as the report gives them.
struct ReportedPair {
  std::string oldLabel, newLabel, pairing;
  std::vector<std::pair<std::string, std::string>> cells;  // label, "verdict answer"
};

// `tevgn diff --json` on the two models, through the functions the command calls: its pairs must be the
// library's, and its verdict and answer of every old cell of a scored pair the report's.
void CheckDiff(const std::string& iScenario, const Variant& iOld, const Variant& iNew,
               const std::vector<std::string>& iPairs, const std::vector<ReportedPair>& iScored,
               std::vector<std::string>& oProblems) {
  std::ostringstream text;
  tevgn::WriteDiff(iOld.model, iNew.model, tevgn::CompareModels(iOld.model, iNew.model, nullptr), true, text);
  const nlohmann::json diff = nlohmann::json::parse(text.str());
  std::vector<std::string> pairs;
  for (const nlohmann::json& body : diff.at("bodies")) {
    const std::string oldLabel = JsonLabel(body.at("old")), newLabel = JsonLabel(body.at("new"));
    const std::string pairing = body.at("pairing").get<std::string>();
    pairs.push_back(PairText(oldLabel, newLabel, pairing));
    const auto scored = std::find_if(iScored.begin(), iScored.end(), [&](const ReportedPair& iPair) {
      return iPair.oldLabel == oldLabel && iPair.newLabel == newLabel && iPair.pairing == pairing;
    });
    if (scored == iScored.end()) continue;
    if (body.contains("error")) {
      oProblems.push_back(iScenario + " diff: " + pairs.back() + ": " + body.at("error").get<std::string>());
      continue;
    }
    std::vector<std::pair<std::string, std::string>> cells;
    for (const nlohmann::json& cell : body.at("cells")) {
      if (cell.at("old").is_null()) continue;
      const std::string status = cell.at("status").get<std::string>();
      const nlohmann::json& cellsNew = cell.at("new");
      std::string answer = "lost";
      if (status == "kept" || status == "kept_with_changes" || (status == "related" && cell.contains("back")))
        answer = cellsNew.empty() ? "(no cell)" : cellsNew.front().get<std::string>();
      else if (status == "ambiguous" || status == "related")
        answer = "ambiguous";
      cells.emplace_back(cell.at("old").get<std::string>(), status + " " + answer);
    }
    std::sort(cells.begin(), cells.end());
    std::vector<std::pair<std::string, std::string>> want = scored->cells;
    std::sort(want.begin(), want.end());
    if (cells != want)
      for (std::size_t i = 0; i < std::max(cells.size(), want.size()); ++i) {
        const std::string got = i < cells.size() ? cells[i].first + " " + cells[i].second : "(none)";
        const std::string was = i < want.size() ? want[i].first + " " + want[i].second : "(none)";
        if (got != was)
          oProblems.push_back(iScenario + " diff " + pairs.back() + ": report " + was + ", diff " + got);
      }
  }
  std::vector<std::string> want = iPairs;
  std::sort(want.begin(), want.end());
  std::sort(pairs.begin(), pairs.end());
  if (pairs != want)
    oProblems.push_back(
        iScenario + " diff: pairs " +
        [&] {
          std::string all;
          for (const std::string& pair : pairs) all += " [" + pair + "]";
          return all;
        }() +
        " where the library pairs" +
        [&] {
          std::string all;
          for (const std::string& pair : want) all += " [" + pair + "]";
          return all;
        }());
}

struct Results {
  std::vector<Row> rows;
  std::vector<std::string> notes;          // wrong answers (every answer not right, with --explain)
  std::vector<std::string> disagreements;  // references that the resolver and the report answer differently
  std::vector<std::string> problems;       // pairs, the way back, the tool's diff
};

void ScoreScenario(const fs::path& iFolder, const fs::path& iWork, TEVGNNameManager& iManager, bool iExplain,
                   Results& ioResults) {
  const std::string scenario = iFolder.filename().string();
  std::ifstream in(iFolder / "expected.json");
  const nlohmann::json expected = nlohmann::json::parse(in);
  Variant old, young;
  Load(iFolder / expected.at("old").get<std::string>(), iWork / (scenario + "-old.model"), old);
  Load(iFolder / expected.at("new").get<std::string>(), iWork / (scenario + "-new.model"), young);

  // The pairs must be the expected ones: the final results with each other, whatever the order of the
  // operations; the other bodies by the operation that made them.
  const std::vector<TEVGNStabilityReport::BodyInfo> oldBodies = Describe(old), newBodies = Describe(young);
  const std::vector<TEVGNStabilityReport::BodyPair> pairs =
      TEVGNStabilityReport::PairBodies(oldBodies, newBodies);
  std::vector<std::string> got, want;
  for (const TEVGNStabilityReport::BodyPair& pair : pairs)
    got.push_back(PairText(pair.oldBody < 0 ? "" : oldBodies[static_cast<std::size_t>(pair.oldBody)].label,
                           pair.newBody < 0 ? "" : newBodies[static_cast<std::size_t>(pair.newBody)].label,
                           tevgn::PairingName(pair.pairing)));
  for (const nlohmann::json& pair : expected.at("pairs"))
    want.push_back(PairText(JsonLabel(pair.at("old")), JsonLabel(pair.at("new")),
                            pair.at("pairing").get<std::string>()));
  std::vector<std::string> sortedGot = got, sortedWant = want;
  std::sort(sortedGot.begin(), sortedGot.end());
  std::sort(sortedWant.begin(), sortedWant.end());
  if (sortedGot != sortedWant) {
    std::string text = scenario + ": the library pairs";
    for (const std::string& pair : got) text += " [" + pair + "]";
    text += ", the right pairs are";
    for (const std::string& pair : want) text += " [" + pair + "]";
    ioResults.problems.push_back(text);
  }

  // Every pair of two bodies with expected answers, in the library's order of pairs: the final results
  // (the scenario's answers) and the bodies paired by operation (answers of their own).
  std::vector<ReportedPair> scored;
  for (const TEVGNStabilityReport::BodyPair& pair : pairs) {
    if (pair.oldBody < 0 || pair.newBody < 0) continue;
    const tevgn::BodyView& oldBody = old.model.Bodies()[static_cast<std::size_t>(pair.oldBody)];
    const tevgn::BodyView& newBody = young.model.Bodies()[static_cast<std::size_t>(pair.newBody)];
    const nlohmann::json* answers = nullptr;
    Row row{scenario, "", "", "", {}, {}, {}};
    if (pair.pairing == TEVGNStabilityReport::Pairing::kFinalResult) {
      answers = &expected;
      row.key = "final";
      row.bodies = (oldBody.name == newBody.name ? oldBody.name : oldBody.name + " -> " + newBody.name) +
                   " (final result)";
    } else {
      for (const nlohmann::json& entry : expected.at("pairs"))
        if (JsonLabel(entry.at("old")) == oldBody.name && JsonLabel(entry.at("new")) == newBody.name &&
            entry.contains("old_to_new"))
          answers = &entry;
      if (!answers) continue;  // a pair that is not right: reported above
      row.key = oldBody.name;
      row.bodies = oldBody.name + " (" + tevgn::PairingName(pair.pairing) + ")";
    }
    Side from, to;
    Index(old.model, oldBody, iManager, from);
    Index(young.model, newBody, iManager, to);
    Judged forward, backward;
    Compare(from, to, iManager, forward);
    Compare(to, from, iManager, backward);
    std::vector<Answer> forwardAnswers, backwardAnswers;
    Row there = row, back = row;
    there.direction = "old->new";
    back.direction = "new->old";
    Score(answers->at("old_to_new"), from, to, forward, iExplain, there, ioResults.notes,
          ioResults.disagreements, forwardAnswers);
    Score(answers->at("new_to_old"), to, from, backward, iExplain, back, ioResults.notes,
          ioResults.disagreements, backwardAnswers);
    CheckWayBack(there, forward, from, backwardAnswers, to, ioResults.problems);
    ioResults.rows.push_back(there);
    ioResults.rows.push_back(back);

    ReportedPair reported{oldBody.name, newBody.name, tevgn::PairingName(pair.pairing), {}};
    for (const tevgn::CellView& cell : oldBody.cells)
      if (cell.name)
        reported.cells.emplace_back(cell.label,
                                    std::string(tevgn::StabilityName(
                                        forward.lineOf[static_cast<std::size_t>(cell.position)]->verdict)) +
                                        " " + forwardAnswers[static_cast<std::size_t>(cell.position)].Text());
    scored.push_back(std::move(reported));
  }
  CheckDiff(scenario, old, young, got, scored, ioResults.problems);
}

std::string CountsText(const Counts& iCounts) {
  std::string text;
  for (int c = 0; c < kCategories; ++c) text += (c ? " | " : "") + std::to_string(iCounts.of[c]);
  return text;
}

std::string PinnedLine(const Row& iRow, const char* iScoring, const Counts& iCounts) {
  std::string line = iRow.scenario + " " + iRow.key + " " + iRow.direction + " " + iScoring;
  for (int c = 0; c < kCategories; ++c) line += " " + std::to_string(iCounts.of[c]);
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

void PrintRow(const std::string& iScenario, const std::string& iBodies, const std::string& iDirection,
              const Row& iRow) {
  std::cout << "| " << iScenario << " | " << iBodies << " | " << iDirection << " | " << iRow.resolver.Total()
            << " | " << CountsText(iRow.before) << " | " << CountsText(iRow.resolver) << " | "
            << CountsText(iRow.report) << " |\n";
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

  Results results;
  for (const fs::path& folder : scenarios) ScoreScenario(folder, work, *manager, explain, results);

  std::cout << "| scenario | bodies | direction | references | before: right | wrong | ambiguous | lost "
               "| resolver: right | wrong | ambiguous | lost | report: right | wrong | ambiguous | lost |\n"
               "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  Row finals, all;
  for (const Row& row : results.rows) {
    PrintRow(row.scenario, row.bodies, row.direction, row);
    for (Row* total : {&finals, &all}) {
      if (total == &finals && row.key != "final") continue;
      total->before.Add(row.before);
      total->resolver.Add(row.resolver);
      total->report.Add(row.report);
    }
  }
  PrintRow("**all**", "final results", "both", finals);
  PrintRow("**all**", "every pair", "both", all);
  for (const std::string& note : results.notes) std::cout << note << "\n";

  std::vector<std::string> lines;
  for (const Row& row : results.rows) {
    lines.push_back(PinnedLine(row, "resolver", row.resolver));
    lines.push_back(PinnedLine(row, "report", row.report));
  }
  if (!writePinned.empty()) {
    std::ofstream out(writePinned);
    out << "# The counts of the resolver and of the stability report on the answer benchmark, one line per\n"
           "# scenario, pair of bodies (final: the final results; else the label of the bodies paired by "
           "their\n"
           "# operation), direction and scoring: right wrong ambiguous lost. Written by\n"
           "# `bash scripts/answers.sh --pin`; the test AnswerBenchmark fails when they change. Refresh "
           "them\n"
           "# only for a deliberate change.\n";
    for (const std::string& line : lines) out << line << "\n";
    if (!out.flush()) throw Failure(writePinned.string() + ": cannot be written");
  }

  int status = 0;
  if (all.resolver.of[kWrong] != 0 || all.report.of[kWrong] != 0) {
    std::cout << "FAILED: wrong answers: " << all.resolver.of[kWrong] << " of the resolver, "
              << all.report.of[kWrong] << " of the report\n";
    status = 1;
  }
  if (!results.disagreements.empty()) {
    std::cout << "FAILED: the resolver and the report answer " << results.disagreements.size()
              << " reference(s) differently:\n";
    for (const std::string& line : results.disagreements) std::cout << "  " << line << "\n";
    status = 1;
  }
  if (!results.problems.empty()) {
    std::cout << "FAILED: pairs, the way back or the tool's diff:\n";
    for (const std::string& line : results.problems) std::cout << "  " << line << "\n";
    status = 1;
  }
  if (!pinned.empty()) {
    const std::vector<std::string> want = ReadPinned(pinned);
    if (lines != want) {
      std::cout << "FAILED: the counts differ from " << pinned.string()
                << " (scenario bodies direction scoring right wrong ambiguous lost):\n";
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
