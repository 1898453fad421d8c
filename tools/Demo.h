// The demo: a short modeling history run twice, before and after a design change, and what happened to
// the names.
#pragma once

#include <ostream>
#include <string>

namespace tevgn {

// The embedded histories, the same text as examples/histories/block-pad-fillet.json and
// block-pad-fillet-changed.json.
extern const char* const kDemoHistory;
extern const char* const kDemoChangedHistory;

// Writes both histories and their models into iFolder (a new temporary folder when empty), prints the
// final body's names and the stability report, says where the files stay and how to inspect them with
// the tool at iToolPath (as it was run). Returns an ExitCode.
int RunDemo(const std::string& iFolder, bool iEchoTraces, const std::string& iToolPath, std::ostream& iOut,
            std::ostream& iErr);

}  // namespace tevgn
