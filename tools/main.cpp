// tevgn: runs modeling histories through the naming library, inspects the names of saved models and
// reports how names survive a recompute. Exit codes: 0 success, 1 a naming or check failure, 2 bad
// usage or bad input, 3 out of memory or a system failure.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <streambuf>
#include <system_error>

#include "CommandLine.h"
#include "Demo.h"
#include "History.h"
#include "ModelView.h"
#include "Naming.h"
#include "Progress.h"
#include "References.h"
#include "Reports.h"
#include "Run.h"
#include "TEVGNModelVersion.h"
#include "TEVGNName.h"
#include "Traces.h"
#ifdef TEVGN_WITH_OCCT
#include "OcctCommand.h"
#endif

namespace {

using namespace tevgn;

// One set of values serves all the subcommands declared in main, which bind their options to these
// fields by reference. Several commands share a field, which works because exactly one subcommand
// is accepted per run. A field that the chosen command does not offer keeps its default, so false
// or empty means not given.
struct Options {
  bool trace = false;
  bool quiet = false;
  bool json = false;
  bool explain = false;
  bool strict = false;
  bool topology = false;
  std::string history;
  // For run the model file to write, for ref the file that receives the binary record; empty sends
  // ref's hex to the standard output.
  std::string output;
  // The model being inspected; for diff it is the older of the two.
  std::string model;
  // Used by diff alone, for the newer model. The second model of resolve is kept in from.
  std::string other;
  std::string from;
  std::string body;
  std::string folder;
  std::string cell;       // ref: the cell Body.id
  std::string reference;  // resolve --ref: the reference's file
  std::vector<std::string> names;
  std::vector<std::string> failOn;  // diff: the verdicts that make it exit 1
};

// The standard output, written with write(2) so that a failing write keeps its reason: a reader that
// went away (EPIPE, the tool ignores SIGPIPE) ends the output quietly, a file grown beyond the size
// limit (EFBIG, the tool ignores SIGXFSZ) or a full disk is reported as a system failure.
class StdoutBuffer : public std::streambuf {
 public:
  // The whole array is the put area, so overflow is called only once all 65536 bytes are taken.
  StdoutBuffer() { setp(_buffer, _buffer + sizeof _buffer); }
  // The errno value of the first failed write, or 0 while everything has succeeded.
  int Error() const { return _error; }

 protected:
  // The stream calls this when a character finds no room. Returning eof makes the stream go bad,
  // after which further output to it is skipped.
  int_type overflow(int_type iCharacter) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(iCharacter, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(iCharacter);
      // There is room for the character, because a successful Drain has just reset the put area to
      // the full array.
      pbump(1);
    }
    // When called with eof there is nothing to store, and not_eof turns it into another value so
    // that success is not mistaken for failure.
    return traits_type::not_eof(iCharacter);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  // Sends the pending bytes and empties the put area. The first error is kept for good: later
  // calls skip the loop, drop what is pending and return false, so a dead output is not written to
  // again.
  bool Drain() {
    const char* at = pbase();
    // write may take only part of the data. With 65536 bytes pending and 40000 accepted, the next
    // turn sends the remaining 25536.
    while (at < pptr() && _error == 0) {
      const ssize_t written = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(pptr() - at));
      // A signal that interrupts the call before any byte is written is no failure; the same bytes
      // are tried again.
      if (written < 0 && errno == EINTR) continue;
      // A result of 0 sets no errno, so EIO stands in for it; without an error recorded here the
      // loop would spin forever.
      if (written <= 0) _error = written < 0 ? errno : EIO;
      if (written > 0) at += written;
    }
    setp(_buffer, _buffer + sizeof _buffer);
    return _error == 0;
  }
  char _buffer[1 << 16];
  int _error = 0;
};

// Puts the buffer under std::cout for the command's run and tells how its output ended.
class StdoutGuard {
 public:
  // The buffer is declared before _previous and therefore constructed first, so it is ready when
  // std::cout receives it. Keep that declaration order.
  StdoutGuard() : _previous(std::cout.rdbuf(&_buffer)) {}
  // The rest is flushed while the buffer is still attached, then the old buffer goes back. Without
  // that, std::cout would keep a pointer to a destroyed member and use it when it is flushed at
  // program exit. This also covers a command that left by an exception.
  ~StdoutGuard() {
    std::cout.flush();
    std::cout.rdbuf(_previous);
  }
  // A copy would restore std::cout a second time and point to a buffer that is not its own.
  StdoutGuard(const StdoutGuard&) = delete;
  StdoutGuard& operator=(const StdoutGuard&) = delete;

  // The command's exit code once its output is written: unchanged when all of it was, or the reader
  // stopped reading (nothing is left to tell it); a system failure, said on stderr, for any other error.
  int Finish(int iCode) {
    // Bytes may still be waiting in the buffer, and their write can fail too, so the error is read
    // only after this flush.
    std::cout.flush();
    const int error = _buffer.Error();
    if (error == 0 || error == EPIPE) return iCode;
    std::cerr << "tevgn: cannot write the output: " << std::generic_category().message(error) << "\n";
    // This replaces the command's own code, even a failure: a check that returned 1 onto a full
    // disk ends with 3.
    return kSystemFailure;
  }

 private:
  StdoutBuffer _buffer;
  std::streambuf* _previous;
};

void PrintWarnings(const ModelView& iView) {
  for (const std::string& warning : iView.Warnings())
    std::cerr << "tevgn: warning: " << Printable(warning) << "\n";
}

// On failure the reason has already been printed, so callers only have to return their exit code.
// Warnings are printed but do not make the load fail.
bool LoadView(const std::string& iPath, ModelView& oView) {
  std::string error;
  if (!oView.Load(iPath, error)) {
    std::cerr << "tevgn: cannot load the model " << Printable(error) << "\n";
    return false;
  }
  PrintWarnings(oView);
  return true;
}

// The body that --body names, or null for all; false when the model has no such body.
bool SelectBody(const ModelView& iView, const std::string& iName, const BodyView*& oBody) {
  // Cleared first, so that an empty name returns true with null, which the callers read as every
  // body. A name that is not found also leaves null but returns false; the return value tells the
  // two apart.
  oBody = nullptr;
  if (iName.empty()) return true;
  oBody = iView.FindBody(iName);
  if (!oBody)
    std::cerr << "tevgn: " << Printable(iView.Path()) << " has no body " << Printable(iName) << "\n";
  return oBody != nullptr;
}

int Run(const Options& iOptions) {
  RunOptions options;
  options.quiet = iOptions.quiet;
  options.echoTraces = iOptions.trace;
  options.strict = iOptions.strict;
  options.progress = StderrIsTerminal();
  if (options.progress && !options.quiet) std::cerr << "reading " << iOptions.history << "..." << std::flush;
  // The lambda runs at once. Its scope ends before RunHistory starts, so the progress line is
  // erased before anything else is printed, including the message main prints when loading throws.
  const History history = [&] {
    // The line is cleared whether the history loads or not.
    struct Clear {
      bool shown;
      ~Clear() {
        // The carriage return goes to the start of the line and the escape sequence erases to its
        // end, leaving the cursor where the next message begins.
        if (shown) std::cerr << "\r\033[K" << std::flush;
      }
    } clear{options.progress && !options.quiet};
    return LoadHistoryFile(iOptions.history);
  }();
  return RunHistory(history, iOptions.output, options, std::cout, std::cerr);
}

int Dump(const Options& iOptions) {
  ModelView view;
  const BodyView* body = nullptr;
  // The order matters, since a body can be looked up only in a loaded model; || stops at the first
  // failure.
  if (!LoadView(iOptions.model, view) || !SelectBody(view, iOptions.body, body)) return kBadInput;
  WriteDump(view, body, iOptions.json, std::cout, iOptions.topology);
  return kSuccess;
}

// Checks the bodies one after the other and goes on after a failure, so one run reports them all.
// Results go to the standard output and failure details to the error stream, also with --json,
// which keeps the JSON clean for a parser.
int Check(const Options& iOptions) {
  ModelView view;
  if (!LoadView(iOptions.model, view)) return kBadInput;
  TraceCapture capture([&](const TEVSysTrace& iTrace) {
    if (iOptions.trace) std::cerr << "trace: " << DescribeTrace(iTrace) << "\n";
  });
  int failed = 0;
  int shared = 0;
  int incomplete = 0;
  std::vector<BodyCheck> checks;
  for (const BodyView& body : view.Bodies()) {
    // The capture serves all bodies, so it is emptied first; otherwise a failed body would also
    // list the traces of those before it.
    capture.Clear();
    const bool ok = SUCCEEDED(CheckBody(view.Model().GetBody(body.position)));
    // Looked for only in a body that passed, so a failed body is not also counted as shared.
    const std::vector<const CellView*> identifierCells =
        ok ? view.IdentifierOnlyCells(body) : std::vector<const CellView*>();
    std::vector<std::string> labels;
    // A single cell with the identifier-only name can still be told from the others; from two on
    // they carry the same name. The labels are filled only then, so an empty list below means
    // nothing to report.
    if (identifierCells.size() >= 2) {
      ++shared;
      for (const CellView* cell : identifierCells)
        labels.push_back(iOptions.json ? cell->label : Printable(cell->label));
    }
    const std::vector<const CellView*> withoutBoundary = CellsWithoutBoundary(view, body);
    incomplete += withoutBoundary.empty() ? 0 : 1;
    if (iOptions.json) {
      std::vector<std::string> bare;
      for (const CellView* cell : withoutBoundary) bare.push_back(cell->label);
      // The entry keeps the address of the body in the view, so the view has to outlive this list.
      // It also takes the traces now, before the next body clears them.
      checks.push_back({&body, ok, capture.Traces(), labels, std::move(bare)});
    } else {
      std::cout << "body " << body.position << " " << Printable(body.name) << ": " << (ok ? "ok" : "FAILED");
      if (!labels.empty()) std::cout << ", but " << DescribeIdentifierOnlyCells(labels);
      if (!withoutBoundary.empty())
        std::cout << (labels.empty() ? ", but " : "; and ") << DescribeIncompleteBoundaries(withoutBoundary);
      std::cout << "\n";
    }
    if (ok) continue;
    ++failed;
    std::cerr << "tevgn: body " << body.position << " " << Printable(body.name)
              << ": a cell that must carry a name has none\n";
    if (iOptions.trace) {
      std::cerr << "  (its failure traces are the trace lines above, innermost first)\n";
      continue;
    }
    std::cerr << "  failure traces, innermost first:\n";
    for (const TEVSysTrace& trace : capture.Traces()) std::cerr << "    " << DescribeTrace(trace) << "\n";
  }
  // The JSON is the result itself and is written even with --quiet, which drops only the closing
  // text summary.
  if (iOptions.json) {
    WriteCheckJson(view, checks, std::cout);
  } else if (!iOptions.quiet) {
    // With 5 bodies of which 1 failed this prints "4 of 5 bodies checked ok". Bodies with shared
    // names or incomplete boundaries count as ok here and get their own lines.
    std::cout << view.Bodies().size() - static_cast<std::size_t>(failed) << " of " << view.Bodies().size()
              << " bodies checked ok\n";
    if (shared)
      std::cout << shared << (shared == 1 ? " body has" : " bodies have")
                << " expected cells that cannot be told apart\n";
    if (incomplete)
      std::cout << incomplete << (incomplete == 1 ? " body has" : " bodies have")
                << " incomplete boundaries\n";
  }
  // Shared names fail the command only under --strict: with none failed and 2 shared the code is
  // 0, or 1 when strict. Incomplete boundaries are reported but do not affect the code.
  return failed || (shared && iOptions.strict) ? kNamingFailure : kSuccess;
}

// The qualified reference of a cell: its record to -o FILE, else its hex on stdout, or its JSON form.
int Ref(const Options& iOptions) {
  ModelView view;
  if (!LoadView(iOptions.model, view)) return kBadInput;
  const CellView* cell = view.FindCell(std::string(Trimmed(iOptions.cell)));
  if (!cell) {
    std::cerr << "tevgn: " << Printable(view.Path()) << ": no cell " << Printable(iOptions.cell) << "\n";
    return kBadInput;
  }
  TEVGNQualifiedReference reference;
  std::string error;
  if (!MakeReference(view, *cell, reference, error)) {
    std::cerr << "tevgn: " << error << "\n";
    // A cell without a name cannot have a reference, so choosing it counts as bad input; for a
    // named cell the failure is put down to the naming.
    return cell->name ? kNamingFailure : kBadInput;
  }
  std::vector<std::uint8_t> record;
  // The record is made before the form of output is chosen, so a reference that cannot be written
  // prints nothing.
  if (FAILED(reference.Write(record))) {
    std::cerr << "tevgn: the library cannot write the reference of " << Printable(cell->label) << "\n";
    return kNamingFailure;
  }
  if (iOptions.json) {
    if (!WriteReferenceJson(view, *cell, reference, std::cout, error)) {
      std::cerr << "tevgn: " << error << "\n";
      return kNamingFailure;
    }
  } else if (iOptions.output.empty()) {
    std::cout << ToHex(record) << "\n";
  } else {
    std::ofstream file(iOptions.output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    // Closing writes out what the stream still holds, so the test that follows sees a late write
    // error as well as a file that could not be opened.
    file.close();
    if (!file) {
      std::cerr << "tevgn: cannot write " << Printable(iOptions.output) << "\n";
      return kSystemFailure;
    }
  }
  return kSuccess;
}

// resolve --ref: the reference read from its file, resolved in one body: the one named, else the one the
// JSON form says it was made in, else the model's only body.
int ResolveRef(const Options& iOptions, ModelView& ioView, const BodyView* iBody) {
  std::ifstream file(iOptions.reference, std::ios::binary);
  if (!file.is_open()) {
    std::cerr << "tevgn: cannot open the reference " << Printable(iOptions.reference) << "\n";
    return kBadInput;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    std::cerr << "tevgn: cannot read the reference " << Printable(iOptions.reference) << "\n";
    return kBadInput;
  }
  TEVGNQualifiedReference reference;
  std::string madeIn;
  std::string error;
  if (!ReadReference(bytes, iOptions.reference, reference, madeIn, error)) {
    std::cerr << "tevgn: damaged reference: " << Printable(error) << "\n";
    return kBadInput;
  }
  // The choices are tried in order, each only while no body is found. A body name from the
  // reference that this model lacks is not an error by itself: a model with one body still uses
  // that one.
  const BodyView* body = iBody;
  if (!body && !madeIn.empty()) body = ioView.FindBody(madeIn);
  if (!body && ioView.Bodies().size() == 1) body = &ioView.Bodies().front();
  if (!body) {
    // With 3 bodies and a reference made in Box, the message reads "has 3 bodies, none named Box".
    std::cerr << "tevgn: " << Printable(ioView.Path()) << " has " << ioView.Bodies().size() << " bodies"
              << (madeIn.empty() ? "" : ", none named " + Printable(madeIn)) << ": say which with --body\n";
    return kBadInput;
  }
  TEVGNResolution resolution;
  if (!ResolveReference(ioView, *body, reference, resolution, error)) {
    std::cerr << "tevgn: " << error << "\n";
    return kNamingFailure;
  }
  WriteReferenceResolution(ioView, *body, iOptions.reference, reference, resolution, iOptions.json,
                           std::cout);
  return kSuccess;
}

int Resolve(const Options& iOptions) {
  // The two tests are equal when both inputs are absent or both are present, and both cases are
  // refused before any model is loaded.
  if (iOptions.reference.empty() == iOptions.names.empty()) {
    std::cerr << "tevgn: resolve takes names or --ref FILE, "
              << (iOptions.names.empty() ? "neither" : "not both") << " given\n";
    return kBadInput;
  }
  ModelView view;
  const BodyView* body = nullptr;
  if (!LoadView(iOptions.model, view) || !SelectBody(view, iOptions.body, body)) return kBadInput;
  if (!iOptions.reference.empty()) return ResolveRef(iOptions, view, body);
  ModelView other;
  // Without --from this second view stays empty and is not read.
  if (!iOptions.from.empty() && !LoadView(iOptions.from, other)) return kBadInput;

  std::vector<NameQuery> queries;
  for (const std::string& argument : iOptions.names) {
    NameQuery query;
    query.shown = argument;
    // Each argument becomes a name in one of two ways: taken from a cell of the other model, or
    // built from the strings typed. The first argument that cannot be used ends the command before
    // anything is written.
    if (!iOptions.from.empty()) {
      const CellView* cell = other.FindCell(std::string(Trimmed(argument)));
      if (!cell || !cell->name) {
        std::cerr << "tevgn: " << Printable(other.Path())
                  << (cell ? ": cell " + Printable(argument) + " has no name"
                           : ": no cell " + Printable(argument))
                  << "\n";
        return kBadInput;
      }
      query.name = TEVGNRefPtr<TEVGNName>::Share(cell->name);
    } else {
      TEVListValTEVUnicodeString content;
      std::size_t start = 0;
      // Splits at the commas. "Box, Face.3" finds the comma at 3 and yields "Box", then starts at
      // 4 and yields "Face.3" after trimming. The last part has no comma after it and ends the
      // loop.
      while (true) {
        const std::size_t comma = argument.find(',', start);
        const std::string_view part = Trimmed(std::string_view(argument).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        // Catches an empty argument, two commas in a row and a trailing comma: "Box," gives "Box"
        // and then an empty part.
        if (part.empty()) {
          std::cerr << "tevgn: name \"" << Printable(argument)
                    << "\" holds an empty string (write its strings between commas)\n";
          return kBadInput;
        }
        content.Append(TEVUnicodeString(part));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      TraceCapture quiet;  // a refused content is reported here, not as library traces
      if (FAILED(TEVGNName::BuildFromContent(content, query.name.Out())) || !query.name) {
        std::cerr << "tevgn: the library refused the name \"" << Printable(argument) << "\"\n";
        return kBadInput;
      }
    }
    // The strings are read back from the name rather than from the argument, so both ways of
    // giving a name fill the query alike.
    TEVListValTEVUnicodeString strings;
    if (FAILED(query.name->GetContent(strings))) return kNamingFailure;
    // This list counts from 1, so the last index is Size() itself.
    for (int s = 1; s <= strings.Size(); ++s) query.strings.emplace_back(strings[s].View());
    queries.push_back(std::move(query));
  }
  WriteResolve(view, queries, body, iOptions.json, std::cout);
  return kSuccess;
}

int Diff(const Options& iOptions) {
  ModelView before;
  ModelView after;
  if (!LoadView(iOptions.model, before) || !LoadView(iOptions.other, after)) return kBadInput;
  // Being in one of the models is enough, so a body that was added or removed can still be
  // compared.
  if (!iOptions.body.empty() && !before.FindBody(iOptions.body) && !after.FindBody(iOptions.body)) {
    std::cerr << "tevgn: neither model has a body " << Printable(iOptions.body) << "\n";
    return kBadInput;
  }
  const std::vector<BodyStability> bodies =
      CompareModels(before, after, iOptions.body.empty() ? nullptr : &iOptions.body);
  WriteDiff(before, after, bodies, iOptions.json, std::cout, iOptions.explain);
  // --fail-on: exit 1 when a line of one of the verdicts listed is present (for CI).
  std::string present;
  // For each verdict asked for, the counts of all compared bodies are added up. With "lost,new", 2
  // lost in one body, 1 in another and 1 new, the text becomes "3 lost, 1 new". Without --fail-on
  // the loop does not run, the text stays empty and the command succeeds whatever the differences.
  for (const std::string& verdict : iOptions.failOn) {
    std::size_t count = 0;
    for (const BodyStability& body : bodies)
      for (std::size_t s = 0; s < body.counts.size(); ++s)
        if (verdict == StabilityName(static_cast<Stability>(s))) count += body.counts[s];
    if (count) present += (present.empty() ? "" : ", ") + std::to_string(count) + " " + verdict;
  }
  if (present.empty()) return kSuccess;
  // --quiet hides this line only; the exit code stays 1.
  if (!iOptions.quiet) std::cerr << "tevgn: diff: " << present << " (--fail-on)\n";
  return kNamingFailure;
}

// Memory can also run out where no handler can see it: in a destructor that allocates while an earlier
// out-of-memory unwinds (the history's JSON tree frees itself through a list). That ends here, and is
// reported as out of memory too; anything else ends as it would have.
[[noreturn]] void Terminate() {
  // Null when termination was not caused by an exception; then there is nothing to identify and
  // the process aborts.
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      // Rethrowing inside this try is the way to learn the type of the exception in flight.
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      std::fputs("tevgn: out of memory\n", stderr);
      // Leaves at once, without destructors or exit handlers, which could ask for memory again.
      // The message is already out, as stderr is not buffered.
      std::_Exit(kSystemFailure);
    } catch (...) {
    }
  }
  std::abort();
}

// Here the name comes before the code, unlike the text of a reported trace, which begins with the
// code.
int Traces() {
  for (const TracePoint& point : TracePoints())
    std::cout << point.name << " " << point.code << " " << point.meaning << "\n";
  return kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before anything else in main, so that it also covers the building of the command
  // line.
  std::set_terminate(&Terminate);
  // No input ends the tool through a signal: a write beyond the file size limit fails with EFBIG, and a
  // write to a pipe whose reader is gone with EPIPE, both handled where they happen.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  Options options;
  CLI::App app{
      "Runs modeling histories through the naming library, inspects the names of saved models and "
      "reports how names survive a recompute.\nExit codes: 0 success, 1 a naming or check failure, "
      "2 bad usage or bad input, 3 out of memory or a system failure (a missing temporary folder).",
      "tevgn"};
  app.set_version_flag("--version", std::string("tevgn ") + TEVGN_VERSION_STRING);
  // Exactly one subcommand is required. The shared option fields and the chain of tests at the end
  // of main rely on it.
  app.require_subcommand(1, 1);
  app.add_flag("--trace", options.trace,
               "print the library's failure traces on stderr as they happen (also: ACTIVATE_GN_TRACES)");
  app.add_flag("-q,--quiet", options.quiet, "no progress and no summary");

  CLI::App* run = app.add_subcommand("run", "run a history (JSON) and save all its bodies in one model file");
  run->add_option("history", options.history, "the history file (docs/history-format.md); - for stdin")
      ->required();
  run->add_option("-o,--output", options.output, "the model file to write")->required();

  CLI::App* dump = app.add_subcommand("dump", "every body and cell of a model with its name");
  dump->add_option("model", options.model, "the model file")->required();

  dump->add_flag("--topology", options.topology,
                 "each cell's boundary (loops and shells separated by |) and neighbours, by label");
  CLI::App* check = app.add_subcommand("check", "check that every cell that must carry a name carries one");
  check->add_option("model", options.model, "the model file")->required();
  for (CLI::App* command : {run, check})
    command->add_flag("--strict", options.strict,
                      "fail (exit 1; run writes no model) when two or more expected cells of one operation "
                      "carry only its identifier-only name, which a warning reports otherwise");

  CLI::App* resolve = app.add_subcommand("resolve", "the cells that a name designates in a model");
  resolve->add_option("model", options.model, "the model file")->required();
  resolve->add_option(
      "names", options.names,
      "names: their strings separated by commas (spaces around them ignored), or with --from a cell "
      "Body.id of the model OTHER; none with --ref");
  resolve
      ->add_option(
          "--from", options.from,
          "the model file OTHER: each NAME is a cell Body.id of it, and that cell's name is looked up")
      ->type_name("OTHER");
  resolve
      ->add_option(
          "--ref", options.reference,
          "resolve the qualified reference of FILE (written by tevgn ref: its record, its hex or its "
          "JSON form) in one body: --body, else the body it was made in, else the only one")
      ->type_name("FILE");

  CLI::App* ref =
      app.add_subcommand("ref", "the qualified reference of a cell: its record, hex or JSON form");
  ref->add_option("model", options.model, "the model file")->required();
  ref->add_option("cell", options.cell, "the cell, Body.id (or @B.C)")->required();
  ref->add_option("-o,--output", options.output,
                  "write the binary record to this file (default: hex on stdout)");
  ref->add_flag("--json", options.json,
                "the JSON form (docs/ref.schema.json), which carries the record in hex");

  CLI::App* diff = app.add_subcommand("diff", "stability of the names of one model in a recompute of it");
  diff->add_option("old", options.model, "the model before")->required();
  diff->add_option("new", options.other, "the model after")->required();
  // The commas are split first and each word is then checked against the list. Diff compares these
  // words with the text of StabilityName, so both must be spelled alike.
  diff->add_option("--fail-on", options.failOn,
                   "exit 1 when any line has one of these verdicts: a comma-separated list of lost, "
                   "ambiguous, related, new, kept_with_changes (for CI)")
      ->delimiter(',')
      ->check(CLI::IsMember({"lost", "ambiguous", "related", "new", "kept_with_changes"}));
  diff->add_flag("--explain", options.explain,
                 "add each line's why: the name that matched, the neighbours that decided (in the text also "
                 "by label, with the operations that made their names), the margin; and the why of the way "
                 "back");

  CLI::App* demo = app.add_subcommand("demo", "run the embedded demo histories and show what their names do");
  demo->add_option("--dir", options.folder,
                   "folder for the histories and models (default: a new temporary one)");

  check->add_flag("--json", options.json, "JSON output: per body ok or failed, with the failure traces");
  CLI::App* traces =
      app.add_subcommand("traces", "every failure trace of the library: trace name, code and meaning");

  for (CLI::App* command : {dump, resolve, diff}) {
    command->add_flag("--json", options.json, "JSON output (docs/json-output.md)");
    command->add_option("--body", options.body, "only this body (its name, or @N for the Nth)");
  }
  // Lets options of the main command stand after the subcommand too, as in "tevgn check model
  // --quiet".
  for (CLI::App* command : {run, dump, check, resolve, diff, demo, traces, ref}) command->fallthrough();
#ifdef TEVGN_WITH_OCCT
  // Declared outside the try block, because parsing fills it and the command reads it afterwards.
  OcctOptions occtOptions;
  CLI::App* occt = AddOcctCommand(app, occtOptions);
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A word in the subcommand's place that names none: say which, and the command it resembles.
    std::vector<std::string> commands;
    // The filter accepts everything, which yields all declared subcommands; without a filter only
    // those found on the command line would be returned.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
      commands.push_back(command->get_name());
    const std::string word = CommandWord(argc, argv, {"--trace", "-q", "--quiet"});
    // Only an unknown word is handled here. A missing word, or a known command with wrong options,
    // goes on to the parser's own message.
    if (!word.empty() && std::find(commands.begin(), commands.end(), word) == commands.end()) {
      std::cerr << "tevgn: " << UnknownCommandMessage(word, commands)
                << "\nRun with --help for more information.\n";
      return kBadInput;
    }
    // Help and version requests arrive as exceptions too. exit prints their text and returns 0;
    // the parser's other codes all become 2.
    const int code = app.exit(error);
    return code == 0 ? kSuccess : kBadInput;
  }
  // Has to follow the parsing, which sets the flag. The environment can turn the traces on but not
  // off.
  options.trace = options.trace || TracesRequestedByEnvironment();

  // The inspecting commands read names through the library too; asked for, its traces show.
  TraceCapture echo([&](const TEVSysTrace& iTrace) {
    if (options.trace) std::cerr << "trace: " << DescribeTrace(iTrace) << "\n";
  });
  // Set up after parsing, so help and version texts use the ordinary stream. It stands outside the
  // try block, so it is still in place while the handlers below run.
  StdoutGuard output;
  try {
    // A subcommand converts to true when it was given on the command line. Each result passes
    // through Finish, so lost output can still change the exit code.
    if (*run) return output.Finish(Run(options));
    if (*dump) return output.Finish(Dump(options));
    if (*check) return output.Finish(Check(options));
    if (*resolve) return output.Finish(Resolve(options));
    if (*ref) return output.Finish(Ref(options));
    if (*diff) return output.Finish(Diff(options));
    if (*demo)
      return output.Finish(RunDemo(options.folder, options.trace, ToolPath(argv[0]), std::cout, std::cerr));
    if (*traces) return output.Finish(Traces());
#ifdef TEVGN_WITH_OCCT
    if (*occt) return output.Finish(RunOcct(occtOptions, options.quiet, options.trace, std::cout, std::cerr));
#endif
  } catch (const HistoryError& error) {
    std::cerr << error.what() << "\n";
    return kBadInput;
  } catch (const std::bad_alloc&) {
    // This handler has to stay ahead of the one for std::exception, the base class of bad_alloc,
    // which would otherwise catch it and print the general message.
    std::cerr << "tevgn: out of memory\n";
    return kSystemFailure;
  } catch (const std::exception& error) {
    // Nothing the tool reads should end here; a failing system call of the standard library does.
    std::cerr << "tevgn: system failure: " << error.what() << "\n";
    return kSystemFailure;
  }
  // A fallback the compiler needs for a defined result; parsing has already refused a command line
  // without a subcommand.
  return kBadInput;
}
