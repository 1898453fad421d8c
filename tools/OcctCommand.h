// `tevgn occt`: runs a recipe with OCCT (built only when CMake found OCCT), names every step's result
// through the bridge, and saves the bodies as `run` saves a history's; optionally writes that history,
// so that the part can be named again where OCCT is not installed.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace tevgn {

struct OcctOptions {
  std::string recipe;
  std::vector<std::string> parameters;  // NAME=VALUE
  std::string output;
  std::string history;  // empty: none written
  std::string svg;      // empty: none drawn
  std::string refOut;   // empty: the blends' edge references are not written
};

// Adds the subcommand to the application; its values go to ioOptions.
CLI::App* AddOcctCommand(CLI::App& ioApp, OcctOptions& ioOptions);

// Runs it; returns an ExitCode.
int RunOcct(const OcctOptions& iOptions, bool iQuiet, bool iTrace, std::ostream& iOut, std::ostream& iErr);

}  // namespace tevgn
