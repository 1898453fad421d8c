// Fuzzes model loading. Each input is loaded as it is, and again with its checksum made right, so
// that damage past the checksum reaches the structure and record readers. A load either refuses the
// file (with a message and an empty model) or gives a model that saves, and whose saved file loads
// back, without dropping anything, into a model that saves to the very same bytes.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzModelAttribute.h"
#include "TEVModelFile.h"

namespace {

[[noreturn]] void Fail(const char* iWhat, const std::string& iDetail) {
  std::fprintf(stderr, "model load fuzzer: %s: %s\n", iWhat, iDetail.c_str());
  std::abort();
}

void Check(const unsigned char* iBytes, std::size_t iSize) {
  TEVModel model;
  TEVModelLoadReport report;
  if (TEVModelFile::LoadFromBytes(iBytes, iSize, model, report) < 0) {
    if (report.error.empty() || model.GetBodyCount() != 0 || !report.dropped.empty())
      Fail("a refused file left state behind", report.error);
    return;
  }
  std::vector<unsigned char> saved;
  std::string error;
  if (TEVModelFile::SaveToBytes(model, saved, error) < 0) Fail("a loaded model does not save", error);
  TEVModel again;
  TEVModelLoadReport againReport;
  if (TEVModelFile::LoadFromBytes(saved.data(), saved.size(), again, againReport) < 0)
    Fail("a saved model does not load", againReport.error);
  if (!againReport.dropped.empty()) Fail("a saved model drops attributes", againReport.dropped[0].Describe());
  std::vector<unsigned char> resaved;
  if (TEVModelFile::SaveToBytes(again, resaved, error) < 0) Fail("a reloaded model does not save", error);
  if (resaved != saved) Fail("save, load, save does not give the same bytes", "");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzModelAttribute::Register();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  Check(iData, iSize);
  if (iSize >= 16) {
    std::vector<unsigned char> fixed(iData, iData + iSize);
    const std::uint32_t crc =
        static_cast<std::uint32_t>(crc32(0L, fixed.data(), static_cast<uInt>(iSize - 4)));
    for (int i = 0; i < 4; ++i)
      fixed[iSize - 4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(crc >> (8 * i));
    Check(fixed.data(), fixed.size());
  }
  return 0;
}
