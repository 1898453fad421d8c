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
enum ExitCode : int { kSuccess = 0, kNamingFailure = 1, kBadInput = 2 };

struct RunOptions {
  bool quiet = false;       // no progress, no summary
  bool echoTraces = false;  // the library's failure traces on the error stream as they happen
  bool progress = false;    // progress on the error stream (a terminal)
};

// Builds, names and checks every operation of the history into oModel, without saving. Failures go to
// iErr. Returns an ExitCode.
int NameHistory(const History& iHistory, const RunOptions& iOptions, std::ostream& iErr, TEVModel& oModel);

// Runs the history and saves the model at iModelPath. The summary goes to iOut; failures, with the
// trace chain of a failed naming or check, to iErr. Returns an ExitCode.
int RunHistory(const History& iHistory, const std::string& iModelPath, const RunOptions& iOptions,
               std::ostream& iOut, std::ostream& iErr);

}  // namespace tevgn
