// Running a history: each operation's body and journal are built with the modeler, named by the
// library and checked; then all bodies are saved in one model file. Nothing is saved unless every
// operation was named and checked.
#pragma once

#include <ostream>
#include <string>

#include "History.h"
#include "TEVModel.h"

namespace tevgn {

// Exit codes of the tool.
// Exit codes of the tool: 3 is neither the input's nor the naming's doing (out of memory, a failing
// file system or environment).
enum ExitCode : int { kSuccess = 0, kNamingFailure = 1, kBadInput = 2, kSystemFailure = 3 };

struct RunOptions {
  bool quiet = false;       // no progress, no summary
  bool echoTraces = false;  // the library's failure traces on the error stream as they happen
  bool progress = false;    // progress on the error stream (a terminal)
  // Two or more expected cells of one operation left with the operation's identifier-only name are a
  // failure (nothing saved), not a warning.
  bool strict = false;
};

// Builds, names and checks every operation of the history into oModel, without saving. Failures go to
// iErr. Returns an ExitCode.
int NameHistory(const History& iHistory, const RunOptions& iOptions, std::ostream& iErr, TEVModel& oModel);

// Runs the history and saves the model at iModelPath. The summary goes to iOut; failures, with the
// trace chain of a failed naming or check, to iErr. Returns an ExitCode.
int RunHistory(const History& iHistory, const std::string& iModelPath, const RunOptions& iOptions,
               std::ostream& iOut, std::ostream& iErr);

}  // namespace tevgn
