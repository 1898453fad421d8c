// Progress of a long run on a terminal: operations done of the total and cells per second, redrawn in
// place at most a few times a second. Silent when disabled (not a terminal, or --quiet).
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>

namespace tevgn {

class Progress {
 public:
  Progress(std::ostream& iOut, bool iEnabled, std::size_t iOperations);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // After an operation: how many are done and how many cells they hold together.
  void Update(std::size_t iOperationsDone, std::size_t iCellsDone);
  // A phase after the operations (saving); shown at once.
  void Phase(const char* iWhat);
  // Clears the line, so that what follows starts on a clean one.
  void Finish();

 private:
  void Draw(const char* iPhase);

  std::ostream& _out;
  bool _enabled;
  std::size_t _operations;
  std::size_t _done = 0;
  std::size_t _cells = 0;
  bool _drawn = false;
  std::chrono::steady_clock::time_point _start;
  std::chrono::steady_clock::time_point _lastDraw;
};

// Whether the standard error stream is a terminal.
bool StderrIsTerminal();

}  // namespace tevgn
