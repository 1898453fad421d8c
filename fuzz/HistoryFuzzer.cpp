// Fuzzes the reading of modeling histories: any text either loads or is refused with a HistoryError
// whose message names a place in it. What loads is built with the modeler and named by the module, so
// that hostile journals (objects where cells belong, inputs of own cells, any item type) reach the
// library too. A model that was named is then saved, read back as the inspecting commands read it,
// dumped as JSON and compared with itself, so that the writers meet every name a history can make.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "History.h"
#include "ModelView.h"
#include "Reports.h"
#include "Run.h"
#include "TEVModel.h"
#include "TEVModelFile.h"

namespace {

// One file per fuzzing process for the saved model: the model view reads models from files only.
const std::string& ModelPath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("tevgn-history-fuzz-" + std::to_string(::getpid()) + ".model"))
                                      .string();
  static const bool removed = [] {
    std::atexit([] { std::remove(path.c_str()); });
    return true;
  }();
  (void)removed;
  return path;
}

void DumpAndDiff(const TEVModel& iModel) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (FAILED(TEVModelFile::SaveToBytes(iModel, bytes, error))) std::abort();
  std::FILE* file = std::fopen(ModelPath().c_str(), "wb");
  if (!file) std::abort();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) std::abort();
  tevgn::ModelView view;
  if (!view.Load(ModelPath(), error)) std::abort();  // what the tool saved, it reads back
  std::ostringstream out;
  tevgn::WriteDump(view, nullptr, true, out);
  const std::vector<tevgn::BodyStability> bodies = tevgn::CompareModels(view, view, nullptr);
  // A model against itself: every name is kept or ambiguous, never lost or new.
  for (const tevgn::BodyStability& body : bodies)
    if (body.counts[static_cast<std::size_t>(tevgn::Stability::kLost)] != 0 ||
        body.counts[static_cast<std::size_t>(tevgn::Stability::kNew)] != 0)
      std::abort();
  tevgn::WriteDiff(view, view, bodies, true, out);
  if (out.str().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  const std::string_view text(reinterpret_cast<const char*>(iData), iSize);
  tevgn::History history;
  try {
    history = tevgn::ParseHistory(text, "fuzz.json");
  } catch (const tevgn::HistoryError& error) {
    // Every refusal says where: "fuzz.json:LINE:COLUMN: ".
    if (std::string_view(error.what()).rfind("fuzz.json:", 0) != 0) std::abort();
    return 0;
  }
  std::ostringstream err;
  TEVModel model;
  const int code = tevgn::NameHistory(history, tevgn::RunOptions{}, err, model);
  if (code != tevgn::kSuccess && code != tevgn::kNamingFailure) std::abort();
  if (code == tevgn::kSuccess && model.GetBodyCount() != static_cast<int>(history.operations.size()))
    std::abort();
  if (code == tevgn::kSuccess) DumpAndDiff(model);
  return 0;
}
