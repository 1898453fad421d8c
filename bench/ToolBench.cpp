// The tevgn tool on generated histories of N cells: reading a history, running it (building the
// bodies and journals, naming and checking every body, saving the model file), and dumping the saved
// model as text and as JSON. Two operations of N/2 cells each: a grid of faces, each made by an item
// with its own text, and of edges, each made from two faces; then a copy of the grid whose faces are
// kept and whose edges are modified.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "History.h"
#include "Run.h"
#include "TEVModelFile.h"

extern char** environ;

namespace {

std::string GenerateHistory(std::size_t iCells) {
  const std::size_t half = iCells / 4;  // faces (and edges) per operation
  std::string text = "{\"version\": 1, \"operations\": [\n";
  const auto cellLists = [&] {
    text += "\"cells\": {\"faces\": [";
    for (std::size_t i = 0; i < half; ++i) text += (i ? ",\"f" : "\"f") + std::to_string(i) + "\"";
    text += "], \"edges\": [";
    for (std::size_t i = 0; i < half; ++i) text += (i ? ",\"e" : "\"e") + std::to_string(i) + "\"";
    text += "]}, \"journal\": [\n";
  };
  text += "{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": \"Grid\", ";
  cellLists();
  for (std::size_t i = 0; i < half; ++i)
    text += "{\"type\":21,\"outputs\":[\"Grid.f" + std::to_string(i) + "\"],\"text\":\"t" +
            std::to_string(i) + "\"},\n";
  for (std::size_t i = 0; i < half; ++i)
    text += std::string(i ? ",\n" : "") + "{\"type\":21,\"inputs\":[\"Grid.f" + std::to_string(i) +
            "\",\"Grid.f" + std::to_string((i + 1) % half) + "\"],\"outputs\":[\"Grid.e" + std::to_string(i) +
            "\"]}";
  text += "]},\n{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c9\", \"body\": \"Moved\", ";
  cellLists();
  for (std::size_t i = 0; i < half; ++i)
    text += "{\"type\":23,\"inputs\":[\"Grid.f" + std::to_string(i) + "\"],\"outputs\":[\"Moved.f" +
            std::to_string(i) + "\"]},\n";
  for (std::size_t i = 0; i < half; ++i)
    text += std::string(i ? ",\n" : "") + "{\"type\":24,\"inputs\":[\"Grid.e" + std::to_string(i) +
            "\"],\"outputs\":[\"Moved.e" + std::to_string(i) + "\"]}";
  text += "]}]}\n";
  return text;
}

// A history of about N cells with consistent boundaries: one body, a closed grid of W x H square faces
// (a torus, so that every edge bounds two faces and every vertex four edges), its W*H vertices, its
// 2*W*H edges (h: from vertex (i, j) to (i+1, j); u: from (i, j) to (i, j+1)), and one volume bounded by
// one shell of every face. Faces are made by items with their own texts, edges from their two faces;
// the volume and the vertices are not expected to carry names. Without iBoundaries the same history
// without its "boundaries" key: the figures with and without them compare the same cells and journal.
std::string GenerateGridHistory(std::size_t iCells, bool iBoundaries) {
  const std::size_t faces = std::max<std::size_t>(9, iCells / 4);
  std::size_t width = 3;
  while ((width + 1) * (width + 1) <= faces) ++width;
  const std::size_t height = std::max<std::size_t>(3, faces / width);
  const auto at = [&](std::size_t iI, std::size_t iJ) { return (iJ % height) * width + (iI % width); };
  const auto face = [&](std::size_t iI, std::size_t iJ) { return "\"f" + std::to_string(at(iI, iJ)) + "\""; };
  const auto h = [&](std::size_t iI, std::size_t iJ) { return "\"h" + std::to_string(at(iI, iJ)) + "\""; };
  const auto u = [&](std::size_t iI, std::size_t iJ) { return "\"u" + std::to_string(at(iI, iJ)) + "\""; };
  const auto vertex = [&](std::size_t iI, std::size_t iJ) {
    return "\"v" + std::to_string(at(iI, iJ)) + "\"";
  };
  const std::size_t count = width * height;
  std::string text =
      "{\"version\": 1, \"operations\": [\n{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", "
      "\"body\": \"G\",\n\"cells\": {\"volumes\": [\"s\"], \"faces\": [";
  const auto list = [&](char iKind) {
    for (std::size_t k = 0; k < count; ++k) text += (k ? ",\"" : "\"") + (iKind + std::to_string(k)) + "\"";
  };
  list('f');
  text += "], \"edges\": [";
  list('h');
  text += ",";
  list('u');
  text += "], \"vertices\": [";
  list('v');
  text += "]},\n\"named\": [";
  list('f');
  text += ",";
  list('h');
  text += ",";
  list('u');
  text += "],\n";
  if (iBoundaries) {
    text += "\"boundaries\": {\"s\": [[";
    list('f');
    text += "]]";
    for (std::size_t j = 0; j < height; ++j)
      for (std::size_t i = 0; i < width; ++i) {
        text += ",\n" + face(i, j) + ": [[" + h(i, j) + "," + u(i + 1, j) + "," + h(i, j + 1) + "," +
                u(i, j) + "]]";
        text += ",\n" + h(i, j) + ": [" + vertex(i, j) + "," + vertex(i + 1, j) + "]";
        text += ",\n" + u(i, j) + ": [" + vertex(i, j) + "," + vertex(i, j + 1) + "]";
      }
    text += "},\n";
  }
  text += "\"journal\": [\n";
  for (std::size_t k = 0; k < count; ++k)
    text += "{\"type\":21,\"outputs\":[\"G.f" + std::to_string(k) + "\"],\"text\":\"t" + std::to_string(k) +
            "\"},\n";
  for (std::size_t j = 0; j < height; ++j)
    for (std::size_t i = 0; i < width; ++i) {
      // h(i, j) lies between the faces (i, j) and (i, j - 1); u(i, j) between (i, j) and (i - 1, j).
      text += "{\"type\":21,\"inputs\":[\"G." + face(i, j).substr(1) + ",\"G." +
              face(i, j + height - 1).substr(1) + "],\"outputs\":[\"G." + h(i, j).substr(1) + "]},\n";
      text += std::string("{\"type\":21,\"inputs\":[\"G.") + face(i, j).substr(1) + ",\"G." +
              face(i + width - 1, j).substr(1) + "],\"outputs\":[\"G." + u(i, j).substr(1) + "]}" +
              (i + 1 == width && j + 1 == height ? "" : ",\n");
    }
  text += "]}]}\n";
  return text;
}

// The cells of the generated grid history (as the run reports them).
double GridCells(const tevgn::History& iHistory) {
  return static_cast<double>(iHistory.CellCount());
}

// Reading and running (building, naming and checking the body, without saving) the grid history of
// about N cells, with boundaries (1) or without (0); counter: nanoseconds per cell.
void BM_ToolGridRun(benchmark::State& ioState) {
  const std::string text =
      GenerateGridHistory(static_cast<std::size_t>(ioState.range(0)), ioState.range(1) != 0);
  tevgn::RunOptions options;
  options.quiet = true;
  std::ostringstream err;
  double cells = 0;
  for (auto _ : ioState) {
    const tevgn::History history = tevgn::ParseHistory(text, "bench.json");
    TEVModel model;
    if (tevgn::NameHistory(history, options, err, model) != tevgn::kSuccess) {
      ioState.SkipWithError(err.str().c_str());
      break;
    }
    cells = GridCells(history);
    model.RemoveAll();
  }
  ioState.counters["cells"] = cells;
  ioState.counters["per cell"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The named model of the grid history, made once per size and kind for the whole run.
TEVModel& GridModel(std::size_t iCells, bool iBoundaries, double& oCells) {
  static std::map<std::pair<std::size_t, bool>, std::pair<std::unique_ptr<TEVModel>, double>> models;
  auto& [model, cells] = models[{iCells, iBoundaries}];
  if (!model) {
    model = std::make_unique<TEVModel>();
    const tevgn::History history =
        tevgn::ParseHistory(GenerateGridHistory(iCells, iBoundaries), "bench.json");
    tevgn::RunOptions options;
    options.quiet = true;
    std::ostringstream err;
    if (tevgn::NameHistory(history, options, err, *model) != tevgn::kSuccess) model->RemoveAll();
    cells = GridCells(history);
  }
  oCells = cells;
  return *model;
}

// Saving the grid's model to bytes (the model file's format, without the file system's noise).
void BM_ToolGridSave(benchmark::State& ioState) {
  double cells = 0;
  const TEVModel& model = GridModel(static_cast<std::size_t>(ioState.range(0)), ioState.range(1) != 0, cells);
  std::vector<unsigned char> bytes;
  std::string error;
  for (auto _ : ioState) {
    bytes.clear();
    if (FAILED(TEVModelFile::SaveToBytes(model, bytes, error))) {
      ioState.SkipWithError(error.c_str());
      break;
    }
  }
  ioState.counters["model MB"] = static_cast<double>(bytes.size()) / 1e6;
  ioState.counters["per cell"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Loading the grid's model from its bytes into a new model.
void BM_ToolGridLoad(benchmark::State& ioState) {
  double cells = 0;
  const TEVModel& model = GridModel(static_cast<std::size_t>(ioState.range(0)), ioState.range(1) != 0, cells);
  std::vector<unsigned char> bytes;
  std::string error;
  if (FAILED(TEVModelFile::SaveToBytes(model, bytes, error))) {
    ioState.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : ioState) {
    TEVModel loaded;
    TEVModelLoadReport report;
    if (FAILED(TEVModelFile::LoadFromBytes(bytes.data(), bytes.size(), loaded, report))) {
      ioState.SkipWithError(report.error.c_str());
      break;
    }
    loaded.RemoveAll();
  }
  ioState.counters["per cell"] =
      benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ToolLoadHistory(benchmark::State& ioState) {
  const std::string text = GenerateHistory(static_cast<std::size_t>(ioState.range(0)));
  for (auto _ : ioState) {
    tevgn::History history = tevgn::ParseHistory(text, "bench.json");
    benchmark::DoNotOptimize(history.operations.data());
  }
  ioState.counters["cells/s"] = benchmark::Counter(static_cast<double>(ioState.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  ioState.counters["history MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_ToolRunHistory(benchmark::State& ioState) {
  const std::string text = GenerateHistory(static_cast<std::size_t>(ioState.range(0)));
  const std::string model =
      (std::filesystem::temp_directory_path() / ("tevgn-bench-" + std::to_string(::getpid()) + ".model"))
          .string();
  tevgn::RunOptions options;
  options.quiet = true;
  std::ostringstream out;
  std::ostringstream err;
  for (auto _ : ioState) {
    const tevgn::History history = tevgn::ParseHistory(text, "bench.json");
    if (tevgn::RunHistory(history, model, options, out, err) != tevgn::kSuccess) {
      ioState.SkipWithError(err.str().c_str());
      break;
    }
  }
  std::error_code error;
  ioState.counters["model MB"] = static_cast<double>(std::filesystem::file_size(model, error)) / 1e6;
  std::filesystem::remove(model, error);
  ioState.counters["cells/s"] = benchmark::Counter(static_cast<double>(ioState.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// The model of a generated history of N cells, saved once per size for the whole run.
const std::string& SavedModel(std::size_t iCells) {
  static std::map<std::size_t, std::string> models;
  std::string& path = models[iCells];
  if (!path.empty()) return path;
  path = (std::filesystem::temp_directory_path() /
          ("tevgn-bench-" + std::to_string(::getpid()) + "-" + std::to_string(iCells) + ".model"))
             .string();
  tevgn::RunOptions options;
  options.quiet = true;
  std::ostringstream out;
  std::ostringstream err;
  const tevgn::History history = tevgn::ParseHistory(GenerateHistory(iCells), "bench.json");
  if (tevgn::RunHistory(history, path, options, out, err) != tevgn::kSuccess) path.clear();
  std::atexit([] {
    std::error_code error;
    for (const auto& [cells, model] : models) std::filesystem::remove(model, error);
  });
  return path;
}

struct ChildRun {
  bool ok = false;
  double seconds = 0;   // wall clock, from start to exit
  double cpu = 0;       // user and system time of the command
  double maxRssMb = 0;  // the command's peak resident memory
  std::uintmax_t outputBytes = 0;
};

// The command under measure: the tool built with this benchmark, or the one TEVGN_BENCH_TOOL names (an
// older build, to compare with the same harness).
std::string ToolPath() {
  const char* other = std::getenv("TEVGN_BENCH_TOOL");
  return other && *other ? other : TEVGN_TOOL_PATH;
}

// Runs the tool as a process of its own, its output into a file, through MeasureProcess (which says why a
// direct child would not do), and reads what that reports of the run.
ChildRun RunToolProcess(const std::vector<std::string>& iArguments, const std::string& iOutput,
                        int iExpectedCode = 0) {
  const std::string report = iOutput + ".measure";
  std::vector<std::string> arguments{TEVGN_MEASURE_PATH, iOutput, ToolPath()};
  arguments.insert(arguments.end(), iArguments.begin(), iArguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::FILE* file = std::fopen(report.c_str(), "r");
  long maxRssKb = 0;
  int code = -1;
  if (file && std::fscanf(file, "%lf %lf %ld %d", &run.seconds, &run.cpu, &maxRssKb, &code) == 4)
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && code == iExpectedCode;
  if (file) std::fclose(file);
  run.maxRssMb = static_cast<double>(maxRssKb) / 1024.0;
  std::error_code error;
  run.outputBytes = std::filesystem::file_size(iOutput, error);
  std::filesystem::remove(report, error);
  return run;
}

// `tevgn dump MODEL` (text) or `tevgn dump MODEL --json`, as a process of its own, timed by the wall
// clock of each run. Counters: the peak resident memory and CPU time of the process, the output's size.
void ToolDump(benchmark::State& ioState, bool iJson) {
  const std::string& model = SavedModel(static_cast<std::size_t>(ioState.range(0)));
  if (model.empty()) {
    ioState.SkipWithError("the history did not run");
    return;
  }
  const std::string output = model + (iJson ? ".json" : ".txt");
  std::vector<std::string> arguments{"dump", model};
  if (iJson) arguments.emplace_back("--json");
  double maxRss = 0;
  double cpu = 0;
  ChildRun run;
  for (auto _ : ioState) {
    run = RunToolProcess(arguments, output);
    if (!run.ok) {
      ioState.SkipWithError("tevgn dump failed");
      break;
    }
    ioState.SetIterationTime(run.seconds);
    maxRss = std::max(maxRss, run.maxRssMb);
    cpu += run.cpu;
  }
  std::error_code error;
  std::filesystem::remove(output, error);
  ioState.counters["max RSS MB"] = maxRss;
  ioState.counters["cpu s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  ioState.counters["output MB"] = static_cast<double>(run.outputBytes) / 1e6;
  ioState.counters["cells/s"] = benchmark::Counter(static_cast<double>(ioState.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ToolDumpText(benchmark::State& ioState) {
  ToolDump(ioState, false);
}
void BM_ToolDumpJson(benchmark::State& ioState) {
  ToolDump(ioState, true);
}

// Histories of the shapes that cost a history reader the most memory against their size, each ending
// in a reference to a cell that does not exist: the run reads the whole history, keeps all it read,
// and stops with exit 2 before building anything, so that its peak memory is the reader's.
std::string ReaderShape(int iShape) {
  const std::string uuid = "\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\"";
  const std::string bad = "{\"type\": 21, \"outputs\": [\"A.missing\"]}";
  std::string text = "{\"version\": 1, \"operations\": [";
  switch (iShape) {
    case 0: {  // short cell ids
      text += "{" + uuid + ", \"body\": \"A\", \"cells\": {\"faces\": [";
      for (int i = 0; i < 2000000; ++i) {
        std::string id;
        for (int v = i; v > 0 || id.empty(); v /= 36) id += "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        text.append(i ? ",\"" : "\"").append(id).append("\"");
      }
      text += "]}, \"journal\": [" + bad + "]}";
      break;
    }
    case 1:  // deep nesting where an item's inputs belong
      text += "{" + uuid + ", \"body\": \"A\", \"cells\": {}, \"journal\": [{\"type\": 21, \"inputs\": " +
              std::string(1000000, '[') + std::string(1000000, ']') + "}]}";
      break;
    case 2:  // long strings
      text += "{" + uuid + ", \"body\": \"A\", \"cells\": {}, \"journal\": [";
      for (int i = 0; i < 8; ++i)
        text += "{\"type\": 22, \"text\": \"" + std::string(1u << 20, static_cast<char>('a' + i)) + "\"},";
      text += bad + "]}";
      break;
    default:  // many small operations
      for (int o = 0; o < 100000; ++o) {
        const std::string body = "B" + std::to_string(o);
        text += "{" + uuid + ", \"body\": \"" + body + "\", \"cells\": {\"faces\": [\"f\"]}, \"journal\": [" +
                (o == 99999 ? bad : "{\"type\": 21, \"outputs\": [\"" + body + ".f\"]}") + "]},";
      }
      text.pop_back();
  }
  return text + "]}";
}

// `tevgn run` on a history of one shape, as a process of its own: the peak resident memory above that of
// a run on a tiny history refused the same way, against the history's size.
void BM_ToolReadMemory(benchmark::State& ioState) {
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/tevgn-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& iName, const std::string& iText) {
    std::FILE* file = std::fopen((folder + "/" + iName).c_str(), "wb");
    if (file) {
      std::fwrite(iText.data(), 1, iText.size(), file);
      std::fclose(file);
    }
    return folder + "/" + iName;
  };
  const std::string text = ReaderShape(static_cast<int>(ioState.range(0)));
  const std::string history = write("h.json", text);
  const std::string tiny =
      write("tiny.json",
            "{\"version\": 1, \"operations\": [{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", "
            "\"body\": \"A\", \"cells\": {}, \"journal\": [{\"type\": 21, \"outputs\": [\"A.x\"]}]}]}");
  double peak = 0;
  double base = 0;
  for (auto _ : ioState) {
    const ChildRun run = RunToolProcess({"run", history, "-o", folder + "/m"}, folder + "/out", 2);
    const ChildRun small = RunToolProcess({"run", tiny, "-o", folder + "/m"}, folder + "/out", 2);
    if (!run.ok || !small.ok) {
      ioState.SkipWithError("tevgn run did not refuse the history with exit 2");
      break;
    }
    ioState.SetIterationTime(run.seconds);
    peak = std::max(peak, run.maxRssMb);
    base = std::max(base, small.maxRssMb);
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  const double megabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  ioState.counters["history MB"] = megabytes;
  ioState.counters["read MB"] = peak - base;
  ioState.counters["memory / size"] = (peak - base) / megabytes;
}

BENCHMARK(BM_ToolReadMemory)
    ->ArgName("shape")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// With and without boundaries in the same run, 1e3 to 1e6 cells: the cost per cell of each.
BENCHMARK(BM_ToolGridRun)
    ->ArgNames({"cells", "boundaries"})
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolGridSave)
    ->ArgNames({"cells", "boundaries"})
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolGridLoad)
    ->ArgNames({"cells", "boundaries"})
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ToolLoadHistory)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ToolRunHistory)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Text first: the ratio table at the end divides the JSON dump by it, in time and in peak memory.
BENCHMARK(BM_ToolDumpText)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ToolDumpJson)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
