/*
 * Draws one status line that overwrites itself. Update stores the counts and draws at most once
 * per kRedraw, Phase draws at once with the last stored counts, and Finish erases the line, at the
 * latest from the destructor.
 */
#include "Progress.h"

#include <unistd.h>

#include <cstdio>

namespace tevgn {

namespace {
constexpr auto kRedraw = std::chrono::milliseconds(200);
}

Progress::Progress(std::ostream& iOut, bool iEnabled, std::size_t iOperations)
    : _out(iOut), _enabled(iEnabled), _operations(iOperations), _start(std::chrono::steady_clock::now()) {
  // Dated one interval back, so the first Update draws without waiting.
  _lastDraw = _start - kRedraw;
}

Progress::~Progress() {
  Finish();
}

void Progress::Update(std::size_t iOperationsDone, std::size_t iCellsDone) {
  _done = iOperationsDone;
  _cells = iCellsDone;
  if (!_enabled) return;
  const auto now = std::chrono::steady_clock::now();
  // The last operation is drawn however recent the previous line is, so the count ends at its
  // total.
  if (now - _lastDraw < kRedraw && _done < _operations) return;
  Draw(nullptr);
}

void Progress::Phase(const char* iWhat) {
  if (_enabled) Draw(iWhat);
}

void Progress::Draw(const char* iPhase) {
  const auto now = std::chrono::steady_clock::now();
  _lastDraw = now;
  const double seconds = std::chrono::duration<double>(now - _start).count();
  const double rate = seconds > 0 ? static_cast<double>(_cells) / seconds : 0.0;
  char line[160];
  // The carriage return and the escape sequence clear the old line first, so a shorter text leaves
  // no remains; snprintf cuts a line that would overrun the buffer.
  std::snprintf(line, sizeof line, "\r\033[Koperations %zu/%zu, %zu cells, %.0f cells/s%s%s", _done,
                _operations, _cells, rate, iPhase ? ", " : "", iPhase ? iPhase : "");
  _out << line << std::flush;
  _drawn = true;
}

void Progress::Finish() {
  // Nothing is written unless a line is showing, so calling Finish twice is harmless.
  if (_drawn) _out << "\r\033[K" << std::flush;
  _drawn = false;
}

bool StderrIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace tevgn
