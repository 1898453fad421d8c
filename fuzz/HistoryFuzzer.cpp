// Fuzzes the reading of modeling histories: any text either loads or is refused with a HistoryError
// whose message names a place in it. What loads is built with the modeler and named by the module, so
// that hostile journals (objects where cells belong, inputs of own cells, any item type) reach the
// library too; nothing is saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "History.h"
#include "Run.h"
#include "TEVModel.h"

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
  return 0;
}
