/*
 * Runs two embedded histories, one a design change of the other, and reports what became of the
 * cell names. Control runs straight through: both texts are written to a folder, parsed and run
 * into one model file each, and the two models are then loaded back and compared. The names of one
 * body are printed first, then its stability, then its split cells one by one, and last the counts
 * for the other bodies too. Each stage needs the files or models of the stage before, so the first
 * failure ends the run, and what was already written stays in the folder.
 */
#include "Demo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <cstdio>
#include <map>

#include "History.h"
#include "ModelView.h"
#include "References.h"
#include "Reports.h"
#include "Run.h"

namespace tevgn {

namespace {

// The body whose names the demo shows: the result of the last operation.
constexpr const char* kShownBody = "Fillet";

// The file is closed before the state is tested, because buffered text may reach the disk only
// then and a full disk would otherwise go unnoticed. A failed open needs no check of its own: it
// sets the same state, and the write after it does nothing. An existing file is replaced.
bool WriteText(const std::string& iPath, const char* iText, std::ostream& iErr) {
  std::ofstream file(iPath, std::ios::binary | std::ios::trunc);
  file << iText;
  file.close();
  if (!file) iErr << "tevgn: cannot write " << iPath << "\n";
  return static_cast<bool>(file);
}

// Rounds to three decimals, so 0.98765 becomes "0.988". The buffer has room for 15 characters, and
// snprintf cuts a longer number rather than writing past the end.
std::string Score(double iScore) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", iScore);
  return text;
}

// The pieces of split cells in the shown body (the cells that share their name with another cell of
// it): each one's qualified reference, made before the change, resolved in the body after it, with the
// neighbours that decided and the margin. False, with the message, when the library fails.
bool WritePieces(const ModelView& iBefore, const ModelView& iAfter, std::ostream& iOut, std::string& oError) {
  const BodyView* old = iBefore.FindBody(kShownBody);
  const BodyView* recomputed = iAfter.FindBody(kShownBody);
  // A body absent from either model leaves nothing to compare. That counts as success, and oError
  // stays untouched.
  if (!old || !recomputed) return true;
  std::map<std::size_t, int> carriers;  // per name attribute, how many cells of the body carry it
  for (const CellView& cell : old->cells)
    if (cell.attributeNumber) ++carriers[cell.attributeNumber];
  const CellLabels labels(*recomputed);
  bool first = true;
  for (const CellView& piece : old->cells) {
    // With attribute 5 on two cells and 7 on one, the counts are 2 and 1, so only the two cells
    // with 5 go on. Zero means no name attribute and was not counted above.
    if (!piece.attributeNumber || carriers[piece.attributeNumber] < 2) continue;
    // The heading waits for the first piece, so a body without split cells prints nothing at all.
    if (first) {
      iOut << "\nThe pieces of a split cell share one name; the report tells them apart by the qualified\n"
           << "reference of each (`tevgn ref`, made before the change: its name and its neighbours' names),\n"
           << "resolved in the recomputed " << kShownBody << " body:\n";
      first = false;
    }
    TEVGNQualifiedReference reference;
    TEVGNResolution resolution;
    // The reference is made from the old model alone and looked up in the new one. A failure at
    // either step stops the loop, though lines of earlier pieces are already in iOut.
    if (!MakeReference(iBefore, piece, reference, oError) ||
        !ResolveReference(iAfter, *recomputed, reference, resolution, oError))
      return false;
    iOut << "  " << Printable(piece.label) << " (" << DimensionName(piece.dimension)
         << (reference.strong ? ", strong" : ", weak") << ") -> " << VerdictName(resolution.outcome);
    // Positions count from 1, so position 3 reads cells[2]. Zero must not get here, hence the test
    // before the first use.
    const auto labelOf = [&](int iPosition) {
      return Printable(recomputed->cells[static_cast<std::size_t>(iPosition - 1)].label);
    };
    if (resolution.position > 0) iOut << " " << labelOf(resolution.position);
    // Only the first two candidates are shown. With a single one the "against" part is dropped,
    // while the margin is still printed.
    if (!resolution.candidates.empty()) {
      iOut << ": score " << Score(resolution.candidates[0].score);
      if (resolution.candidates.size() > 1)
        iOut << " against " << Score(resolution.candidates[1].score) << " ("
             << labelOf(resolution.candidates[1].position) << ")";
      iOut << ", margin " << Score(resolution.margin);
    }
    iOut << "\n";
    if (resolution.outcome == TEVGNResolution::Outcome::kResolved && !resolution.deciders.empty()) {
      iOut << "    decided by " << DecidedBy(resolution.deciders, labels);
      if (resolution.candidates.size() > 1)
        iOut << ", which " << labelOf(resolution.candidates[1].position) << " lacks";
      iOut << "\n";
    }
  }
  return true;
}

}  // namespace

int RunDemo(const std::string& iFolder, bool iEchoTraces, const std::string& iToolPath, std::ostream& iOut,
            std::ostream& iErr) {
  std::string folder = iFolder;
  const bool temporary = folder.empty();
  if (temporary) {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) {
      const char* variable = std::getenv("TMPDIR");
      iErr << "tevgn: cannot find the temporary folder"
           << (variable ? std::string(" (TMPDIR=") + variable + ")" : std::string()) << ": "
           << error.message() << "; set TMPDIR to an existing folder or give one with --dir FOLDER\n";
      return kSystemFailure;
    }
    std::string pattern = (temp / "tevgn-demo-XXXXXX").string();
    // mkdtemp overwrites the X's in its argument with the name it chose, so it needs a writable
    // copy. The iterators copy no terminator, so it is added by hand.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
      iErr << "tevgn: cannot make a temporary folder in " << temp.string() << ": " << std::strerror(errno)
           << "; give one with --dir FOLDER\n";
      return kSystemFailure;
    }
    folder = buffer.data();
  } else {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The error code is tested rather than the return value, which is also false when the folder
    // already exists.
    if (error) {
      iErr << "tevgn: cannot make the folder " << folder << ": " << error.message() << "\n";
      return kBadInput;
    }
  }
  const std::filesystem::path base(folder);
  const std::string historyPath = (base / "block-pad-fillet.json").string();
  const std::string changedPath = (base / "block-pad-fillet-changed.json").string();
  const std::string modelPath = (base / "block-pad-fillet.model").string();
  const std::string changedModelPath = (base / "block-pad-fillet-changed.model").string();
  if (!WriteText(historyPath, kDemoHistory, iErr) || !WriteText(changedPath, kDemoChangedHistory, iErr))
    return kBadInput;

  RunOptions options;
  options.quiet = true;
  options.echoTraces = iEchoTraces;
  // The embedded text is parsed, not the file just written; the path serves as the source name in
  // messages. A HistoryError is not caught here and goes to the caller.
  const History history = ParseHistory(kDemoHistory, historyPath);
  const History changed = ParseHistory(kDemoChangedHistory, changedPath);
  iOut << "A block, a pad on its top face flush with the front, a fillet of one pad edge:\n"
       << "  " << historyPath << " (" << history.operations.size() << " operations, " << history.CellCount()
       << " cells)\n";
  if (const int code = RunHistory(history, modelPath, options, iOut, iErr); code != kSuccess) return code;
  iOut << "  -> " << modelPath << "\n"
       << "The same history after a design change (one more filleted edge, cells numbered anew):\n"
       << "  " << changedPath << " (" << changed.operations.size() << " operations, " << changed.CellCount()
       << " cells)\n";
  if (const int code = RunHistory(changed, changedModelPath, options, iOut, iErr); code != kSuccess)
    return code;
  iOut << "  -> " << changedModelPath << "\n\n";

  ModelView before;
  ModelView after;
  std::string error;
  // The second model is loaded only if the first succeeded, so the message belongs to the load
  // that failed.
  if (!before.Load(modelPath, error) || !after.Load(changedModelPath, error)) {
    iErr << "tevgn: " << error << "\n";
    return kBadInput;
  }
  iOut << "Names of the " << kShownBody << " body before the change (a<N>: its name attribute; * shared):\n";
  WriteDump(before, before.FindBody(kShownBody), false, iOut);

  iOut << "\nStability of every name of the " << kShownBody << " body, before -> after:\n";
  const std::string shown = kShownBody;
  WriteDiff(before, after, CompareModels(before, after, &shown), false, iOut);

  if (!WritePieces(before, after, iOut, error)) {
    iErr << "tevgn: " << error << "\n";
    return kNamingFailure;
  }

  iOut << "\nAll bodies:\n";
  for (const BodyStability& body : CompareModels(before, after, nullptr)) {
    // A body found in only one model has no counterpart, so the name comes from the new side when
    // the old one is null.
    iOut << "  " << (body.oldBody ? body.oldBody->name : body.newBody->name) << ":";
    for (std::size_t s = 0; s < body.counts.size(); ++s)
      iOut << (s ? ", " : " ") << StabilityName(static_cast<Stability>(s)) << " " << body.counts[s];
    iOut << "\n";
  }
  iOut << "\nThe histories and models stay in " << folder
       << (temporary ? " (a new temporary folder: remove it when done)" : "") << ".\n"
       << "Inspect the models with: " << iToolPath << " dump " << modelPath << "\n"
       << "                         " << iToolPath << " diff " << modelPath << " " << changedModelPath << "\n"
       << "Resolve a reference with:  " << iToolPath << " ref " << modelPath << " " << kShownBody
       << ".e12 --json > e12.json\n"
       << "                           " << iToolPath << " resolve " << changedModelPath
       << " --ref e12.json\n";
  return kSuccess;
}

}  // namespace tevgn
