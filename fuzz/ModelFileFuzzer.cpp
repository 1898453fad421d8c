// Fuzzes the file-level path around the byte loader: each input is written to a file and loaded with
// Load (as it is, and with its checksum made right); a model that loads is saved with Save to
// another file, which loads back, without dropping anything, into a model that saves to the same
// bytes. A refused file leaves an empty model and a message; no temporary file is left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzModelAttribute.h"
#include "TEVModelFile.h"

namespace {

std::filesystem::path gFolder;

[[noreturn]] void Fail(const char* iWhat, const std::string& iDetail) {
  std::fprintf(stderr, "model file fuzzer: %s: %s\n", iWhat, iDetail.c_str());
  std::abort();
}

std::vector<unsigned char> ReadAll(const std::filesystem::path& iPath) {
  std::ifstream in(iPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check(const unsigned char* iBytes, std::size_t iSize) {
  const std::filesystem::path input = gFolder / "input.tev";
  const std::filesystem::path saved = gFolder / "saved.tev";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(iBytes), static_cast<std::streamsize>(iSize));
    if (!out) Fail("cannot write the input file", input.string());
  }
  TEVModel model;
  TEVModelLoadReport report;
  if (TEVModelFile::Load(input.string(), model, report) < 0) {
    if (report.error.empty() || model.GetBodyCount() != 0 || !report.dropped.empty())
      Fail("a refused file left state behind", report.error);
    return;
  }
  std::string error;
  if (TEVModelFile::Save(model, saved.string(), error) < 0) Fail("a loaded model does not save", error);
  std::vector<unsigned char> bytes;
  if (TEVModelFile::SaveToBytes(model, bytes, error) < 0)
    Fail("a loaded model does not save to bytes", error);
  if (ReadAll(saved) != bytes) Fail("the saved file differs from the saved bytes", saved.string());

  TEVModel again;
  TEVModelLoadReport againReport;
  if (TEVModelFile::Load(saved.string(), again, againReport) < 0)
    Fail("a saved file does not load", againReport.error);
  if (!againReport.dropped.empty()) Fail("a saved file drops attributes", againReport.dropped[0].Describe());
  std::vector<unsigned char> resaved;
  if (TEVModelFile::SaveToBytes(again, resaved, error) < 0) Fail("a reloaded model does not save", error);
  if (resaved != bytes) Fail("save, load, save does not give the same bytes", "");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(gFolder)) ++files;
  if (files != 2) Fail("a save left a temporary file", gFolder.string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzModelAttribute::Register();
  // A folder of this process's own, so that parallel jobs share no file; in memory where the machine
  // has a memory file system, so that the saves' flushes cost little.
  std::error_code error;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string folder = (base / "tev-file-fuzz-XXXXXX").string();
  if (!::mkdtemp(folder.data())) Fail("cannot make a folder", folder);
  gFolder = folder;
  std::atexit([] { std::filesystem::remove_all(gFolder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* iData, std::size_t iSize) {
  FuzzWithFixedChecksum(iData, iSize, &Check);
  return 0;
}
