/*
 * Starts the tool as a child process and collects its exit code, standard output and standard
 * error. Each run variant passes through one spawning function, which prepares input and capture
 * files in a temporary folder, builds the argument and environment arrays, redirects the streams,
 * waits for the child and reads the captures back. Limits are set by a shell that then becomes the
 * tool. Closed-pipe runs read output directly instead of from a file. The file helpers and the
 * self-removing folder also serve the tests.
 */
#include "ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tevgn_test {

namespace {

// Runs the tool, through /bin/sh under a limit when iLimit is not empty ("-d 100000": ulimit's
// arguments); with iPipeBytes, its output goes into a pipe closed after that many bytes are read.
ToolResult Spawn(const std::vector<std::string>& iArguments, const std::vector<std::string>& iEnvironment,
                 const std::string* iInput, const std::string& iLimit = {},
                 const std::size_t* iPipeBytes = nullptr) {
  // Must outlive the child and the final reads: its destructor deletes the input and both captures
  // on return.
  const TempFolder capture;
  const std::string inPath = iInput ? capture.File("in") : "/dev/null";
  if (iInput) WriteFile(inPath, *iInput);
  const std::string outPath = capture.File("out");
  const std::string errPath = capture.File("err");

  std::vector<std::string> arguments{TEVGN_TOOL_PATH};
  // The tool's path after the script becomes $0 and the arguments appended below become $@, so
  // they need no quoting. exec keeps the process id, so waitpid reports the tool's own status.
  if (!iLimit.empty())
    arguments = {"/bin/sh", "-c", "ulimit " + iLimit + " && exec \"$0\" \"$@\"", TEVGN_TOOL_PATH};
  arguments.insert(arguments.end(), iArguments.begin(), iArguments.end());
  std::vector<char*> argv;
  // These pointers refer into the strings, so the vector must not change from here until the
  // spawn.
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
  int pipeEnds[2] = {-1, -1};
  if (iPipeBytes) {
    if (pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // The child must not keep a read end of its own, or the pipe would still have a reader after
    // the parent closes.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  std::string piped;
  if (iPipeBytes) {
    // Without this the parent itself would hold a write end, and read would never report end of
    // file.
    close(pipeEnds[1]);
    char buffer[4096];
    while (piped.size() < *iPipeBytes) {
      const ssize_t got = read(pipeEnds[0], buffer, std::min(sizeof buffer, *iPipeBytes - piped.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      piped.append(buffer, static_cast<std::size_t>(got));
    }
    // Closed before the wait: a tool blocked on a full pipe now gets a write failure instead of
    // hanging while the parent waits.
    close(pipeEnds[0]);
  }
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ToolResult result;
  // Death by a signal follows the shell's convention: signal 11 gives 139.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = iPipeBytes ? piped : ReadFile(outPath);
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
  return Spawn(iArguments, {}, nullptr, "-d " + std::to_string(iKiB));
}

ToolResult RunToolWithFileSizeLimit(const std::vector<std::string>& iArguments, unsigned iBlocks) {
  // The limit also covers the captured output file: 8 blocks cut it at 4096 bytes.
  return Spawn(iArguments, {}, nullptr, "-f " + std::to_string(iBlocks));
}

ToolResult RunToolIntoClosedPipe(const std::vector<std::string>& iArguments, std::size_t iBytes) {
  return Spawn(iArguments, {}, nullptr, {}, &iBytes);
}

TempFolder::TempFolder() {
  // mkdtemp overwrites the X characters in place, so the pattern must be a modifiable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "tevgn-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  _path = pattern;
}

TempFolder::~TempFolder() {
  // Taking an error code keeps remove_all from throwing filesystem errors out of the destructor.
  std::error_code error;
  std::filesystem::remove_all(_path, error);
}

std::string ReadFile(const std::string& iPath) {
  // A file that cannot be opened reads as empty text, the same as an empty file.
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
