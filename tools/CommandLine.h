// Small helpers of the command line: the word a user mistyped, the path the tool was run by, and the
// strings of a name as written on the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tevgn {

// `unknown command "dmp"; did you mean "dump"?`: the closest command by edit distance when it is at
// most two edits away or the word starts it; without the suggestion otherwise.
std::string UnknownCommandMessage(std::string_view iWord, const std::vector<std::string>& iCommands);

// The first argument that names no option of the tool itself (the subcommand's place), or empty.
// iFlags are the tool's own options, which take no value.
std::string CommandWord(int argc, const char* const* argv, const std::vector<std::string>& iFlags);

// How to run this tool again in a hint: argv[0] made absolute when it holds a folder (the tool was run
// by path), as given otherwise (it was found on PATH).
std::string ToolPath(const char* iArgv0);

// The text without the spaces and tabs around it.
std::string_view Trimmed(std::string_view iText);

}  // namespace tevgn
