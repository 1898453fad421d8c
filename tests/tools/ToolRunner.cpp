#include "ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tevgn_test {

namespace {

// Runs the tool, through /bin/sh under an address-space limit when iKiB is not 0.
ToolResult Spawn(const std::vector<std::string>& iArguments, const std::vector<std::string>& iEnvironment,
                 const std::string* iInput, unsigned iKiB = 0) {
  const TempFolder capture;
  const std::string inPath = iInput ? capture.File("in") : "/dev/null";
  if (iInput) WriteFile(inPath, *iInput);
  const std::string outPath = capture.File("out");
  const std::string errPath = capture.File("err");

  std::vector<std::string> arguments{TEVGN_TOOL_PATH};
  if (iKiB != 0)
    arguments = {"/bin/sh", "-c", "ulimit -v " + std::to_string(iKiB) + " && exec \"$0\" \"$@\"",
                 TEVGN_TOOL_PATH};
  arguments.insert(arguments.end(), iArguments.begin(), iArguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The test's own environment, less the traces switch unless the test sets it.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::string(*entry).rfind("ACTIVATE_GN_TRACES=", 0) != 0) environment.emplace_back(*entry);
  environment.insert(environment.end(), iEnvironment.begin(), iEnvironment.end());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ToolResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& iArguments, const std::vector<std::string>& iEnvironment) {
  return Spawn(iArguments, iEnvironment, nullptr);
}

ToolResult RunToolWithInput(const std::vector<std::string>& iArguments, const std::string& iInput) {
  return Spawn(iArguments, {}, &iInput);
}

ToolResult RunToolWithMemoryLimit(const std::vector<std::string>& iArguments, unsigned iKiB) {
  return Spawn(iArguments, {}, nullptr, iKiB);
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tevgn-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  _path = pattern;
}

TempFolder::~TempFolder() {
  std::error_code error;
  std::filesystem::remove_all(_path, error);
}

std::string ReadFile(const std::string& iPath) {
  std::ifstream file(iPath, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& iPath, const std::string& iText) {
  std::ofstream file(iPath, std::ios::binary | std::ios::trunc);
  file << iText;
}

std::string ExampleHistory(const std::string& iName) {
  return std::string(TEVGN_EXAMPLES_DIR) + "/histories/" + iName;
}

}  // namespace tevgn_test
