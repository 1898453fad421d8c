// The C++ side of the Python crossing benchmark: reads a history file, then parses and names it as
// tevgn.run_history does (the tool's ParseHistory and NameHistory), REPEATS times, and prints each run's
// seconds on one line.
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "History.h"
#include "Run.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tevgn_python_bench_baseline HISTORY.json REPEATS\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string history = text.str();
  const int repeats = std::stoi(argv[2]);
  tevgn::RunOptions options;
  options.quiet = true;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream err;
    TEVModel model;
    const int code = tevgn::NameHistory(tevgn::ParseHistory(history, argv[1]), options, err, model);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != tevgn::kSuccess) {
      std::cerr << err.str();
      return code;
    }
    std::cout << (r ? " " : "") << seconds;
  }
  std::cout << "\n";
  return 0;
}
