// Runs the tevgn command as a separate process, as a user would, and captures what it printed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tevgn_test {

struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The tool with the arguments; iEnvironment entries "NAME=value" are added to the environment.
ToolResult RunTool(const std::vector<std::string>& iArguments,
                   const std::vector<std::string>& iEnvironment = {});

// The same with iInput as the tool's standard input (otherwise empty).
ToolResult RunToolWithInput(const std::vector<std::string>& iArguments, const std::string& iInput);

// The same under a limit of the process's data (ulimit -d, in KiB: its heap and other private writable
// memory), for out-of-memory paths. A data limit rather than an address-space limit, so that the
// shared libraries the tool maps (OCCT's, where the bridge is built) do not count. Sanitizers'
// allocators reserve more than any such limit allows: callers skip under them.
ToolResult RunToolWithMemoryLimit(const std::vector<std::string>& iArguments, unsigned iKiB);

// The same with the file size limited (ulimit -f, in blocks of 512 bytes): writes beyond it fail.
ToolResult RunToolWithFileSizeLimit(const std::vector<std::string>& iArguments, unsigned iBlocks);

// The tool with its standard output into a pipe whose reader closes it after the first iBytes bytes;
// out holds what was read.
ToolResult RunToolIntoClosedPipe(const std::vector<std::string>& iArguments, std::size_t iBytes);

// A fresh folder for one test, removed with its content when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return _path; }
  std::string File(const std::string& iName) const { return _path + "/" + iName; }

 private:
  std::string _path;
};

std::string ReadFile(const std::string& iPath);
void WriteFile(const std::string& iPath, const std::string& iText);
// The path of an example history.
std::string ExampleHistory(const std::string& iName);

}  // namespace tevgn_test
