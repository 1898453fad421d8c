/*
 * Helps a command-line tool read its arguments: it picks out the command word, suggests a near
 * match for an unknown one, finds the tool's own path and trims text.
 */
#include "CommandLine.h"

#include <algorithm>
#include <filesystem>

namespace tevgn {

namespace {

// Levenshtein distance in a single row: before each update, row[j] still holds the value for the
// shorter prefix of iA, and diagonal keeps the one just overwritten. "dmp" to "dump" gives 1.
std::size_t EditDistance(std::string_view iA, std::string_view iB) {
  std::vector<std::size_t> row(iB.size() + 1);
  for (std::size_t j = 0; j <= iB.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= iA.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= iB.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (iA[i - 1] == iB[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[iB.size()];
}

}  // namespace

std::string UnknownCommandMessage(std::string_view iWord, const std::vector<std::string>& iCommands) {
  std::string message = "unknown command \"" + std::string(iWord) + "\"";
  const std::string* best = nullptr;
  // Only distances of 1 or 2 earn a suggestion. A typed prefix counts as 1 however much is left
  // out, and the earlier command wins a tie.
  std::size_t bestDistance = 3;
  for (const std::string& command : iCommands) {
    const std::size_t distance =
        command.rfind(iWord, 0) == 0 && !iWord.empty() ? 1 : EditDistance(iWord, command);
    if (distance < bestDistance) {
      best = &command;
      bestDistance = distance;
    }
  }
  if (best) message += "; did you mean \"" + *best + "\"?";
  return message;
}

std::string CommandWord(int argc, const char* const* argv, const std::vector<std::string>& iFlags) {
  for (int a = 1; a < argc; ++a) {
    const std::string_view argument = argv[a];
    if (std::find(iFlags.begin(), iFlags.end(), argument) != iFlags.end()) continue;
    // An option outside iFlags ends the search, so no word after it is taken for the command.
    if (!argument.empty() && argument[0] == '-') return {};
    return std::string(argument);
  }
  return {};
}

std::string ToolPath(const char* iArgv0) {
  const std::string given = iArgv0 ? iArgv0 : "tevgn";
  // A bare name stays as it is, since resolving it would wrongly tie it to the current directory.
  if (given.find('/') == std::string::npos) return given;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(given, error);
  return error ? given : absolute.string();
}

std::string_view Trimmed(std::string_view iText) {
  const std::size_t first = iText.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return iText.substr(first, iText.find_last_not_of(" \t") - first + 1);
}

}  // namespace tevgn
