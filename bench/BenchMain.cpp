// The benchmarks' entry point: Google Benchmark's own, plus the build type of the code under measure in
// the printed context, and a table of ratios at the end. (Debian's build of Google Benchmark itself is made
// without NDEBUG, so it warns that "Library was built as DEBUG" about itself whatever the build type of
// this project.)
//
// A ratio divides a benchmark by the work it really does, measured in the same run: BM_X/<case> by the
// fastest of its reference benchmarks with the same case. With repetitions, medians are compared.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifndef TEVGN_BENCH_BUILD_TYPE
#define TEVGN_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

struct Ratio {
  const char* measured;
  std::vector<const char*> floors;  // the fastest of these divides
  const char* other;                // a second reference, shown beside (may be null)
  bool realTime = false;            // wall-clock times (benchmarks of child processes) instead of CPU
  const char* counter = nullptr;    // a counter divided the same way, shown beside (may be null)
};

const std::vector<Ratio> kRatios = {
    {"BM_CreateGNName", {"BM_Md5Nettle", "BM_Md5OpenSslLow"}, "BM_Md5Evp"},
    {"BM_ComputeHashKey", {"BM_StdHash"}, nullptr},
    {"BM_IsEqual_Equal", {"BM_UnorderedSetEqual"}, nullptr},
    {"BM_ToolDumpJson", {"BM_ToolDumpText"}, nullptr, true, "max RSS MB"},
};

// What one benchmark case measured: its times per iteration and its counters.
struct Measure {
  double cpuNs = 0;
  double realNs = 0;
  std::map<std::string, double> counters;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions iOptions) : ConsoleReporter(iOptions) {}

  void ReportRuns(const std::vector<Run>& iRuns) override {
    for (const Run& run : iRuns) {
      if (run.error_occurred) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      Measure measure;
      measure.cpuNs = run.GetAdjustedCPUTime() * Scale(run.time_unit);
      measure.realNs = run.GetAdjustedRealTime() * Scale(run.time_unit);
      for (const auto& [counter, value] : run.counters) measure.counters[counter] = value.value;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") _median[name] = measure;
      } else {
        _single[name] = measure;
      }
    }
    ConsoleReporter::ReportRuns(iRuns);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Ratio& ratio : kRatios) {
      const auto time = [&](const Measure& iMeasure) {
        return ratio.realTime ? iMeasure.realNs : iMeasure.cpuNs;
      };
      bool header = false;
      for (const auto& [name, measure] : Measures()) {
        const std::string prefix = std::string(ratio.measured) + "/";
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string label = name.substr(prefix.size());
        const double ns = time(measure);
        const Measure* floor = nullptr;
        std::string floorName;
        for (const char* f : ratio.floors) {
          const Measure* candidate = Lookup(std::string(f) + "/" + label);
          if (candidate && time(*candidate) > 0 && (!floor || time(*candidate) < time(*floor))) {
            floor = candidate;
            floorName = f;
          }
        }
        if (!floor) continue;
        if (!header) {
          std::printf("\n%-24s %12s %12s %7s  (floor)", ratio.measured, "ns", "floor ns", "ratio");
          if (ratio.other) std::printf(" %12s %7s", ratio.other, "ratio");
          if (ratio.counter) std::printf(" %12s %12s %7s", ratio.counter, "floor", "ratio");
          std::printf("\n");
          header = true;
        }
        std::printf("%-24s %12.1f %12.1f %7.2f  (%s)", label.c_str(), ns, time(*floor), ns / time(*floor),
                    floorName.c_str());
        if (ratio.other) {
          const Measure* other = Lookup(std::string(ratio.other) + "/" + label);
          if (other && time(*other) > 0) std::printf(" %12.1f %7.2f", time(*other), ns / time(*other));
        }
        if (ratio.counter) {
          const double value = Counter(measure, ratio.counter);
          const double reference = Counter(*floor, ratio.counter);
          if (reference > 0) std::printf(" %12.1f %12.1f %7.2f", value, reference, value / reference);
        }
        std::printf("\n");
      }
    }
    std::fflush(stdout);
  }

 private:
  static double Scale(benchmark::TimeUnit iUnit) {
    switch (iUnit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      case benchmark::kNanosecond:
        return 1;
    }
    return 1;
  }
  static double Counter(const Measure& iMeasure, const char* iName) {
    const auto it = iMeasure.counters.find(iName);
    return it == iMeasure.counters.end() ? 0 : it->second;
  }
  // Medians when the run had repetitions, single runs otherwise.
  const std::map<std::string, Measure>& Measures() const { return _median.empty() ? _single : _median; }
  const Measure* Lookup(const std::string& iName) const {
    const auto& measures = Measures();
    const auto it = measures.find(iName);
    return it == measures.end() ? nullptr : &it->second;
  }

  std::map<std::string, Measure> _single;
  std::map<std::string, Measure> _median;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("TEVGNModel build type", TEVGN_BENCH_BUILD_TYPE);
#ifdef NDEBUG
  benchmark::AddCustomContext("TEVGNModel assertions", "off (NDEBUG)");
#else
  benchmark::AddCustomContext("TEVGNModel assertions", "on: timings are not representative");
#endif
#ifdef TEVGN_BENCH_OCCT
  benchmark::AddCustomContext("OCCT peer", TEVGN_BENCH_OCCT);
#else
  benchmark::AddCustomContext("OCCT peer", "not built (CMake did not find OpenCASCADE)");
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colours only on a terminal: the output is often kept in files.
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
