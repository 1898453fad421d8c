// Names the history of NamingHistory.h in a process of its own: prints the listing of every cell's name
// and, given a path, saves the three named bodies as one model file there. Exits with 0 on success.
#include <iostream>
#include <string>

#include "NamingHistory.h"
#include "TEVModel.h"
#include "TEVModelFile.h"

int main(int argc, char** argv) {
  NamingHistory history;
  if (FAILED(history.Run())) {
    std::cerr << "naming the history failed\n";
    return 1;
  }
  if (argc > 1) {
    TEVModel model;
    for (const NamingHistory::Step& step : history.Steps()) model.AddBody(step.body);
    std::string error;
    if (FAILED(TEVModelFile::Save(model, argv[1], error))) {
      std::cerr << "saving failed: " << error << "\n";
      return 1;
    }
  }
  std::cout << history.Listing();
  return 0;
}
