// Writes the seed corpus of the model-loading fuzzer: the files that the saver writes for the seed
// models, one per file, into the directory given.
#include <cstdio>
#include <string>

#include "FuzzModelAttribute.h"
#include "TEVModelFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed-directory>\n", argv[0]);
    return 2;
  }
  int index = 0;
  for (const TEVModel& model : FuzzSeedModels(true)) {
    const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(++index) + ".tev";
    std::string error;
    if (TEVModelFile::Save(model, path, error) < 0) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  std::printf("wrote %d seed models\n", index);
  return 0;
}
