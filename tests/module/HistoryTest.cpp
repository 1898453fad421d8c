// A realistic history of three operations, named through the module: recomputing it gives every cell
// the same name, in this process and in others, and the names are pinned.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NamingHistory.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "TEVModel.h"
#include "TEVModelFile.h"
#include "TraceFixture.h"
#include "VORSysHash.h"

using ::testing::IsEmpty;

namespace {

class HistoryTest : public TraceFixture {};

// The lowercase hexadecimal md5 of the text.
std::string Md5(const std::string& iText) {
  unsigned char* digest = nullptr;
  int length = 0;
  if (VORSysHash_Digest(0, iText.data(), static_cast<int>(iText.size()), digest, length) < 0) return {};
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(
      digest, [](unsigned char* p) { ::operator delete(p); });
  std::string hex;
  char byte[3];
  for (int i = 0; i < length; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

// The listing line of one cell.
std::string Line(const std::string& iListing, const std::string& iPrefix) {
  std::istringstream in(iListing);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(iPrefix + " ", 0) == 0) return line;
  }
  return "(no line " + iPrefix + ")";
}

// Runs the history in a process of its own; its listing, and the model file it saved.
std::string RunElsewhere(const std::string& iModelPath) {
  const std::string command = std::string("'") + TEVGN_HISTORY_TOOL + "' '" + iModelPath + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
  const int status = pclose(pipe.release());
  EXPECT_EQ(status, 0) << "the history tool failed";
  return output;
}

}  // namespace

TEST_F(HistoryTest, RecomputingGivesEveryCellTheSameName) {
  NamingHistory first, second;
  ASSERT_EQ(first.Run(), S_OK);
  ASSERT_EQ(second.Run(), S_OK);
  EXPECT_THAT(traces.All(), IsEmpty());

  TEVGNNameManager* created = nullptr;
  ASSERT_EQ(TEVGNSession().CreateNameManager(created), S_OK);
  const TEVGNRefPtr<TEVGNNameManager> manager(created);
  ASSERT_EQ(first.Steps().size(), 3u);
  for (std::size_t s = 0; s < first.Steps().size(); ++s) {
    const NamingHistory::Step& a = first.Steps()[s];
    const NamingHistory::Step& b = second.Steps()[s];
    SCOPED_TRACE(a.operation);
    ASSERT_EQ(a.body->GetCellCount(), b.body->GetCellCount());
    for (int i = 1; i <= a.body->GetCellCount(); ++i) {
      TEVGNName* x = nullptr;
      TEVGNName* y = nullptr;
      ASSERT_EQ(manager->GetNameOfCell(TEVCell_var(a.body->GetCell(i)), x), S_OK);
      ASSERT_EQ(manager->GetNameOfCell(TEVCell_var(b.body->GetCell(i)), y), S_OK);
      bool equal = false;
      EXPECT_EQ(x->IsEqual(y, equal), S_OK);
      EXPECT_TRUE(equal) << a.labels[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(x->IsSimple(), y->IsSimple());
    }
  }
  EXPECT_EQ(first.Listing(), second.Listing());
}

// Every name that a model saves was made this way: a change to any of them breaks saved models.
TEST_F(HistoryTest, GoldenNames) {
  NamingHistory history;
  ASSERT_EQ(history.Run(), S_OK);
  const std::string listing = history.Listing();
  EXPECT_EQ(history.Steps()[0].body->GetCellCount(), 27);
  EXPECT_EQ(history.Steps()[1].body->GetCellCount(), 52);
  EXPECT_EQ(history.Steps()[2].body->GetCellCount(), 64);

  // Worked out apart from the library: md5 of the block identifier's text followed by the item text,
  // and of the identifier's text alone (the volume, which no item treats).
  EXPECT_EQ(Line(listing, "Block Top"), "Block Top simple f3787b86304b8b6b82ab61d61af0cdec");
  EXPECT_EQ(Line(listing, "Block Volume"), "Block Volume simple ef79b0bd7bf53e0894919561fade7e79");
  // Derived from other names.
  EXPECT_EQ(Line(listing, "Block Bottom|Front"),
            "Block Bottom|Front composed 0cd938dd638bdaefea6445d083b7fb4c");
  EXPECT_EQ(Line(listing, "Block Top|Front|Left"),
            "Block Top|Front|Left composed e56771a1d85885149c758476e681c81d");
  EXPECT_EQ(Line(listing, "Pad Top"), "Pad Top simple f3787b86304b8b6b82ab61d61af0cdec");
  EXPECT_EQ(Line(listing, "Pad Pad.Cap"), "Pad Pad.Cap simple 68bf92185a2d60b6c115f4cccaa7ac4a");
  EXPECT_EQ(Line(listing, "Pad Pad.Front|Pad.Right"),
            "Pad Pad.Front|Pad.Right composed de2c4ecc595528c93988f9e6fceb3eb4");
  EXPECT_EQ(Line(listing, "Pad Volume"),
            "Pad Volume composed ef79b0bd7bf53e0894919561fade7e79,68bf92185a2d60b6c115f4cccaa7ac4a");
  EXPECT_EQ(Line(listing, "Fillet Fillet.Pad.Front"),
            "Fillet Fillet.Pad.Front simple f7792834e658a9c3660ab1fa93c191ad");
  EXPECT_EQ(Line(listing, "Fillet Corner.Pad.Front|Pad.Right"),
            "Fillet Corner.Pad.Front|Pad.Right composed dfd8d6e59a451c8439c7be7259624c03");
  // md5 of the fillet identifier's text alone, worked out apart from the library.
  EXPECT_EQ(Line(listing, "Fillet Cap.Pad.Front|Pad.Right"),
            "Fillet Cap.Pad.Front|Pad.Right simple cf028b83fe0db0a4d7e86e073f7f0826");
  EXPECT_EQ(Line(listing, "Fillet Volume"),
            "Fillet Volume composed ef79b0bd7bf53e0894919561fade7e79,68bf92185a2d60b6c115f4cccaa7ac4a");
  // Every other name, through the digest of the whole listing.
  EXPECT_EQ(Md5(listing), "8532af61bc64e8a89329e6d128e74851");
}

// Two other processes name the same history: their names equal this process's, and the model files
// they saved load here with those same names.
TEST_F(HistoryTest, OtherProcessesGiveTheSameNames) {
  NamingHistory here;
  ASSERT_EQ(here.Run(), S_OK);
  const std::string listing = here.Listing();

  // A folder of this process's own, removed on every return.
  struct Folder {
    Folder() : path(std::filesystem::temp_directory_path() / ("tevgn-history-" + std::to_string(getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  } folder;

  std::vector<std::string> operations;
  std::vector<std::vector<std::string>> labels;
  for (const NamingHistory::Step& step : here.Steps()) {
    operations.push_back(step.operation);
    labels.push_back(step.labels);
  }
  for (const char* run : {"first", "second"}) {
    SCOPED_TRACE(run);
    const std::string path = (folder.path / (std::string(run) + ".model")).string();
    EXPECT_EQ(RunElsewhere(path), listing);

    TEVModel model;
    TEVModelLoadReport report;
    ASSERT_EQ(TEVModelFile::Load(path, model, report), S_OK) << report.error;
    EXPECT_THAT(report.dropped, IsEmpty());
    ASSERT_EQ(model.GetBodyCount(), 3);
    std::vector<TEVBody_var> bodies;
    for (int b = 1; b <= model.GetBodyCount(); ++b) {
      bodies.push_back(model.GetBody(b));
      EXPECT_EQ(TEVGNSession().CheckNaming(model.GetBody(b)), S_OK);
    }
    EXPECT_EQ(NamingHistory::Listing(operations, labels, bodies), listing);
  }
  EXPECT_THAT(traces.All(), IsEmpty());
}
