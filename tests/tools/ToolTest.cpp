// The tevgn command on the example histories: run, dump, check, resolve, diff and the demo, their JSON
// outputs parsed back and checked against their schemas; naming failures with their trace chains;
// damaged model files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "SchemaCheck.h"
#include "ToolRunner.h"

namespace {

using nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using testing::UnorderedElementsAre;
using tevgn_test::ExampleHistory;
using tevgn_test::LoadSchema;
using tevgn_test::ReadFile;
using tevgn_test::RunTool;
using tevgn_test::RunToolIntoClosedPipe;
using tevgn_test::RunToolWithFileSizeLimit;
using tevgn_test::RunToolWithInput;
using tevgn_test::RunToolWithMemoryLimit;
using tevgn_test::SchemaErrors;
using tevgn_test::TempFolder;
using tevgn_test::ToolResult;
using tevgn_test::WriteFile;

// The two example models, made once for the suite.
class ToolTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TempFolder();
    before = folder->File("before.model");
    after = folder->File("after.model");
    RunTool({"run", ExampleHistory("block-pad-fillet.json"), "-o", before});
    RunTool({"run", ExampleHistory("block-pad-fillet-changed.json"), "-o", after});
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }

  static json Json(const ToolResult& iResult) {
    EXPECT_EQ(iResult.exitCode, 0) << iResult.err;
    return json::parse(iResult.out);
  }

  // The cells of a body in a dump, by label.
  static std::map<std::string, json> Cells(const json& iDump, const std::string& iBody) {
    std::map<std::string, json> cells;
    for (const json& body : iDump["bodies"])
      if (body["body"] == iBody)
        for (const json& cell : body["cells"]) cells[cell["cell"].get<std::string>()] = cell;
    return cells;
  }

  static TempFolder* folder;
  static std::string before;
  static std::string after;
};

TempFolder* ToolTest::folder = nullptr;
std::string ToolTest::before;
std::string ToolTest::after;

TEST_F(ToolTest, RunNamesEveryCellAndSavesEveryBody) {
  const TempFolder local;
  const ToolResult result = RunTool({"run", ExampleHistory("block-pad-fillet.json"), "-o", local.File("m")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "named 132 cells of 3 operations; saved " + local.File("m") + "\n");
  EXPECT_EQ(result.err, "");  // not a terminal: no progress

  const json dump = Json(RunTool({"dump", local.File("m"), "--json"}));
  ASSERT_EQ(dump["bodies"].size(), 3u);
  std::vector<std::pair<std::string, std::size_t>> bodies;
  for (const json& body : dump["bodies"]) {
    bodies.emplace_back(body["body"], body["cells"].size());
    for (const json& cell : body["cells"]) {
      SCOPED_TRACE(cell["cell"].get<std::string>());
      ASSERT_TRUE(cell["name"].is_object());
      for (const json& text : cell["name"]["strings"])
        EXPECT_THAT(text.get<std::string>(), testing::MatchesRegex("[0-9a-f]{32}"));
    }
  }
  EXPECT_THAT(bodies, ElementsAre(std::pair<std::string, std::size_t>{"Block", 26},
                                  std::pair<std::string, std::size_t>{"Pad", 50},
                                  std::pair<std::string, std::size_t>{"Fillet", 56}));

  // The same history gives the same names.
  const TempFolder again;
  RunTool({"run", ExampleHistory("block-pad-fillet.json"), "-o", again.File("m")});
  const json second = Json(RunTool({"dump", again.File("m"), "--json"}));
  EXPECT_EQ(second["bodies"], dump["bodies"]);

  const ToolResult quiet =
      RunTool({"--quiet", "run", ExampleHistory("block-pad-fillet.json"), "-o", local.File("q")});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out, "");
}

TEST_F(ToolTest, DumpShowsKindsCompositionAndSharedAttributes) {
  const json dump = Json(RunTool({"dump", before, "--json", "--body", "Pad"}));
  ASSERT_EQ(dump["bodies"].size(), 1u);
  const std::map<std::string, json> pad = Cells(dump, "Pad");
  // The block's front face merged with the pad's front side: a name composed of both.
  EXPECT_EQ(pad.at("Pad.f3")["kind"], "face");
  EXPECT_EQ(pad.at("Pad.f3")["name"]["kind"], "composed");
  EXPECT_EQ(pad.at("Pad.f3")["name"]["strings"].size(), 2u);
  // The block's top-front edge, split by the pad: both pieces carry the one attribute of the edge.
  EXPECT_EQ(pad.at("Pad.e12")["attribute"], pad.at("Pad.e13")["attribute"]);
  EXPECT_NE(pad.at("Pad.e12")["attribute"], pad.at("Pad.e11")["attribute"]);
  EXPECT_EQ(pad.at("Pad.v1")["kind"], "vertex");
  json shared =
      json::array({{{"attribute", pad.at("Pad.e12")["attribute"]}, {"cells", {"Pad.e12", "Pad.e13"}}}});
  EXPECT_EQ(dump["shared"], shared);

  // Over the whole model, a kept cell shares its attribute with the cell it came from.
  const json whole = Json(RunTool({"dump", before, "--json"}));
  bool found = false;
  for (const json& group : whole["shared"])
    found = found || group["cells"] == json::array({"Block.f1", "Pad.f1", "Fillet.f1"});
  EXPECT_TRUE(found) << whole["shared"].dump();

  const ToolResult text = RunTool({"dump", before, "--body", "Pad"});
  EXPECT_THAT(text.out, StartsWith("body 2 Pad: 50 cells, 50 named\n"));
  EXPECT_THAT(text.out, HasSubstr("shared name attributes (*):\n  a"));
  EXPECT_EQ(RunTool({"dump", before, "--body", "Nope"}).exitCode, 2);
}

// The attribute column of a text dump, by cell label, without the mark of sharing.
std::map<std::string, std::string> TextAttributes(const std::string& iDump) {
  std::map<std::string, std::string> attributes;
  std::istringstream lines(iDump);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("  ", 0) != 0 || line.rfind("  a", 0) == 0) continue;  // cells only, not shared lines
    std::istringstream fields(line);
    std::string label, kind, attribute;
    fields >> label >> kind >> attribute;
    if (!attribute.empty() && attribute.back() == '*') attribute.pop_back();
    attributes[label] = attribute;
  }
  return attributes;
}

TEST_F(ToolTest, AttributeLabelsAreTheModelsWhateverIsShown) {
  const json whole = Json(RunTool({"dump", before, "--json"}));
  const std::map<std::string, std::string> wholeText = TextAttributes(RunTool({"dump", before}).out);
  ASSERT_EQ(wholeText.size(), 132u);
  std::size_t compared = 0;
  for (const char* body : {"Block", "Pad", "Fillet", "@2"}) {
    SCOPED_TRACE(body);
    const json only = Json(RunTool({"dump", before, "--json", "--body", body}));
    const std::map<std::string, std::string> onlyText =
        TextAttributes(RunTool({"dump", before, "--body", body}).out);
    ASSERT_EQ(only["bodies"].size(), 1u);
    const std::string name = only["bodies"][0]["body"];
    const std::map<std::string, json> all = Cells(whole, name);
    for (const auto& [label, cell] : Cells(only, name)) {
      SCOPED_TRACE(label);
      EXPECT_EQ(cell["attribute"], all.at(label)["attribute"]);
      EXPECT_EQ(onlyText.at(label), wholeText.at(label));
      EXPECT_EQ(onlyText.at(label), "a" + cell["attribute"].dump());
      ++compared;
    }
    // A shared group lists the cells shown under the model's number of the attribute.
    for (const json& group : only["shared"])
      for (const json& label : group["cells"]) EXPECT_EQ(all.at(label)["attribute"], group["attribute"]);
  }
  EXPECT_EQ(compared, 132u + 50u);
}

TEST_F(ToolTest, CheckPassesOnSavedModels) {
  const ToolResult result = RunTool({"check", before});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "body 1 Block: ok\nbody 2 Pad: ok\nbody 3 Fillet: ok\n3 of 3 bodies checked ok\n");

  const json checked = Json(RunTool({"check", before, "--json"}));
  EXPECT_EQ(checked["checked"], 3);
  EXPECT_EQ(checked["failed"], 0);
  std::vector<std::string> bodies;
  for (const json& body : checked["bodies"]) {
    bodies.push_back(body["body"]);
    EXPECT_EQ(body["ok"], true);
    EXPECT_EQ(body["traces"], json::array());
  }
  EXPECT_THAT(bodies, ElementsAre("Block", "Pad", "Fillet"));
}

// Replaces every occurrence of a text of the file by another of the same length and writes the checksum
// the file then needs: the damage reaches the structure, not the checksum test.
void Rewrite(const std::string& iPath, const std::string& iFrom, const std::string& iTo) {
  std::string bytes = ReadFile(iPath);
  for (std::size_t at = bytes.find(iFrom); at != std::string::npos; at = bytes.find(iFrom, at + 1))
    bytes.replace(at, iFrom.size(), iTo);
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size() - 4));
  for (int i = 0; i < 4; ++i)
    bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xff);
  WriteFile(iPath, bytes);
}

TEST_F(ToolTest, DamagedModelFilesSayWhatAndWhere) {
  const TempFolder local;
  const std::string model = local.File("m");

  // A flipped byte: the checksum no longer holds.
  std::string bytes = ReadFile(before);
  bytes[20] = static_cast<char>(bytes[20] ^ 0x5a);
  WriteFile(model, bytes);
  for (const char* command : {"dump", "check"}) {
    const ToolResult result = RunTool({command, model});
    EXPECT_EQ(result.exitCode, 2) << command;
    EXPECT_THAT(result.err, StartsWith("tevgn: cannot load the model " + model + ": checksum mismatch"));
    EXPECT_THAT(result.err, HasSubstr("at byte"));
  }
  WriteFile(model, bytes.substr(0, 10));
  EXPECT_THAT(RunTool({"dump", model}).err, HasSubstr("file too short"));
  // Cut short: the structure runs past the end, and the message gives both sizes.
  const std::string whole = ReadFile(before);
  const std::string size = std::to_string(whole.size());
  for (const std::size_t cut : {std::size_t{4}, std::size_t{1}, whole.size() / 2}) {
    SCOPED_TRACE(cut);
    WriteFile(model, whole.substr(0, whole.size() - cut));
    const ToolResult truncated = RunTool({"check", model});
    EXPECT_EQ(truncated.exitCode, 2);
    EXPECT_THAT(truncated.err, StartsWith("tevgn: cannot load the model " + model + ": file truncated: " +
                                          std::to_string(whole.size() - cut) + " bytes found, at least "));
    if (cut == 4) {
      EXPECT_THAT(truncated.err, HasSubstr("at least " + size + " expected"));
    }
  }
  EXPECT_EQ(RunTool({"diff", before, local.File("none")}).exitCode, 2);

  // Name records under an identifier nothing registers: the names are dropped, the check fails with the
  // library's trace chain.
  WriteFile(model, ReadFile(before));
  Rewrite(model, "TEVGNNameAttribute", "TEVGNNameAttributX");
  const ToolResult check = RunTool({"check", model});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_THAT(check.err, HasSubstr("attribute TEVGNNameAttributX dropped at byte"));
  EXPECT_THAT(check.out, HasSubstr("body 1 Block: FAILED"));
  EXPECT_THAT(check.err,
              HasSubstr("    200 TEVGNAttributeManager::GetNameOfCell: the cell carries no name\n"
                        "    300 TEVGNAttributeManager::BatchGet: an expected cell of the body "
                        "carries no name\n"
                        "    100 TEVGNJournalTranslator::CheckNaming: an expected cell of the body "
                        "carries no name\n"
                        "    200 TEVGNSession::CheckNaming: an expected cell of the body carries no "
                        "name\n"));
  // With --trace the traces come as they happen, and are not repeated after the failure.
  const ToolResult traced = RunTool({"--trace", "check", model});
  EXPECT_EQ(traced.exitCode, 1);
  EXPECT_THAT(traced.err,
              HasSubstr("trace: 200 TEVGNSession::CheckNaming: an expected cell of the body carries no "
                        "name\ntevgn: body 1 Block: a cell that must carry a name has none\n  (its "
                        "failure traces are the trace lines above, innermost first)\n"));
  EXPECT_THAT(traced.err, testing::Not(HasSubstr("    200 TEVGNSession::CheckNaming")));
  const ToolResult checkJson = RunTool({"check", model, "--json"});
  EXPECT_EQ(checkJson.exitCode, 1);
  const json checked = json::parse(checkJson.out);
  EXPECT_EQ(checked["failed"], 3);
  EXPECT_EQ(checked["bodies"][0]["body"], "Block");
  EXPECT_EQ(checked["bodies"][0]["ok"], false);
  EXPECT_EQ(checked["bodies"][0]["traces"],
            json::parse(R"([{"code": 200, "name": "TEVGNAttributeManager::GetNameOfCell"},
                            {"code": 300, "name": "TEVGNAttributeManager::BatchGet"},
                            {"code": 100, "name": "TEVGNJournalTranslator::CheckNaming"},
                            {"code": 200, "name": "TEVGNSession::CheckNaming"}])"));
  EXPECT_THAT(SchemaErrors(LoadSchema("check.schema.json"), checked), IsEmpty());
  const ToolResult dump = RunTool({"dump", model, "--body", "Block"});
  EXPECT_EQ(dump.exitCode, 0);
  EXPECT_THAT(dump.out, HasSubstr("(no name)"));

  // Without the tool's labels the cells go by their positions, and so do references to them.
  WriteFile(model, ReadFile(before));
  Rewrite(model, "TEVGNToolBodyLabels", "TEVGNToolBodyLabelX");
  const ToolResult unlabeled = RunTool({"dump", model, "--body", "@2"});
  EXPECT_EQ(unlabeled.exitCode, 0) << unlabeled.err;
  EXPECT_THAT(unlabeled.out, StartsWith("body 2 @2: 50 cells, 50 named\n  @2.1 "));
  EXPECT_THAT(unlabeled.err, HasSubstr("attribute TEVGNToolBodyLabelX dropped"));
  const json found = Json(RunTool({"resolve", before, "@2.3", "--from", model, "--json", "--body", "Pad"}));
  EXPECT_EQ(found["names"][0]["bodies"][0]["equal"], json::array({"Pad.f3"}));
}

struct FailingJournal {
  const char* what;
  const char* journal;    // the second operation's journal
  const char* entry;      // where the failing entry is and what the message calls it
  const char* innermost;  // the chain's traces before the translator's and the session's, with meanings
};

TEST_F(ToolTest, NamingFailuresNameTheEntryAndMeaningAndWriteNothing) {
  // The first operation names f1 but leaves f2 without a name ("named" lists f1 only).
  const std::string head =
      "{\"version\": 1, \"operations\": [\n"
      " {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": \"A\", \"cells\": {\"faces\": "
      "[\"f1\", "
      "\"f2\"]},\n  \"named\": [\"f1\"], \"journal\": [{\"type\": 21, \"outputs\": [\"A.f1\"]}]},\n"
      " {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c9\", \"body\": \"B\", \"cells\": {\"faces\": "
      "[\"g1\", \"g2\"]},\n"
      "  \"objects\": [\"axis\"], \"journal\": ";
  const std::string operation = "operation 2 (B, 6ba7b810-9dad-11d1-80b4-00c04fd430c9)";
  const FailingJournal cases[] = {
      {"keep with two inputs", "[{\"type\": 23, \"inputs\": [\"A.f1\", \"A.f1\"], \"outputs\": [\"B.g1\"]}]",
       ":5:36: OP, journal entry 1 (keep)",
       "700 TEVGNJournalTranslator::ConvertItemToNaming: a keep or modify item needs exactly one input"},
      {"keep of a cell without name, after an entry without item and a good item",
       "[null, {\"type\": \"create\", \"outputs\": [\"B.g2\"]},\n"
       "   {\"type\": \"keep\", \"inputs\": [\"A.f2\"], \"outputs\": [\"B.g1\"]}]",
       ":6:4: OP, journal entry 3 (keep)",
       "300 TEVGNAttributeManager::TransferName: the input cell carries no name to pass on (keep or modify "
       "item)\n    1000 TEVGNJournalTranslator::ConvertItemToNaming: the input's name cannot be passed on to "
       "an "
       "output (keep or modify item)"},
      {"create from an object, after a text of a two-byte character (columns count characters)",
       "[{\"type\": 21, \"outputs\": [\"B.g2\"], \"text\": \"Fl\u00e4che\"}, {\"type\": 21, \"inputs\": "
       "[\"B.axis\"], \"outputs\": [\"B.g1\"]}]",
       ":5:89: OP, journal entry 2 (create)",
       "200 TEVGNJournalTranslator::GetNamesOf: an input is not a cell or carries no name\n"
       "    100 TEVGNJournalTranslator::ConvertItemToNaming: an input of a create or merge item is not a "
       "cell or "
       "carries no name"},
      {"an object as output, an unnamed type",
       "[{\"type\": 21, \"inputs\": [\"A.f1\"], \"outputs\": [\"B.g1\", \"B.g2\"]}, {\"type\": 7}, "
       "{\"type\": 25, \"inputs\": [\"A.f1\", \"B.g1\"], \"outputs\": [\"B.axis\"]}]",
       ":5:112: OP, journal entry 3 (merge)",
       "500 TEVGNJournalTranslator::ConvertItemToNaming: an output of a create or merge item is not a cell"},
  };
  const TempFolder local;
  const std::string model = local.File("m");
  const std::string history = local.File("h.json");
  WriteFile(model, "previous model");
  for (const FailingJournal& failing : cases) {
    SCOPED_TRACE(failing.what);
    WriteFile(history, head + failing.journal + "}]}");
    const ToolResult result = RunTool({"run", history, "-o", model});
    EXPECT_EQ(result.exitCode, 1);
    std::string entry = failing.entry;
    entry.replace(entry.find("OP"), 2, operation);
    EXPECT_EQ(result.err,
              history + entry +
                  ": naming failed\n"
                  "  failure traces, innermost first:\n    " +
                  failing.innermost +
                  "\n"
                  "    100 TEVGNJournalTranslator::ConvertJournalToNaming: a journal item could not "
                  "be turned into names\n"
                  "    300 TEVGNSession::CreateNaming: the journal could not be turned into names\n");
    EXPECT_EQ(ReadFile(model), "previous model");
  }

  // Asked for, the traces come as they happen, by the option or by the environment, and only then.
  WriteFile(history, head + cases[0].journal + "}]}");
  for (const ToolResult& result : {RunTool({"--trace", "run", history, "-o", model}),
                                   RunTool({"run", history, "-o", model}, {"ACTIVATE_GN_TRACES=1"})}) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        result.err,
        "trace: " + std::string(cases[0].innermost) +
            "\n"
            "trace: 100 TEVGNJournalTranslator::ConvertJournalToNaming: a journal item could not be turned "
            "into names\n"
            "trace: 300 TEVGNSession::CreateNaming: the journal could not be turned into names\n" +
            history + ":5:36: " + operation +
            ", journal entry 1 (keep): naming failed\n"
            "  (its failure traces are the trace lines above, innermost first)\n");
  }

  // The history from the standard input is named so.
  const ToolResult piped = RunToolWithInput({"run", "-", "-o", model}, head + cases[0].journal + "}]}");
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_THAT(piped.err,
              StartsWith("<stdin>:5:36: " + operation + ", journal entry 1 (keep): naming failed\n"));
}

// A history of two operations: the second names one face by an item and leaves three expected cells to
// the identifier-only name (one forgotten item too many); the first leaves only one. (A create item
// without inputs or text would give its outputs the identifier-only name too.)
constexpr const char* kForgotten = R"({"version": 1, "operations": [
 {"uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "body": "A", "cells": {"faces": ["f1", "f2"]},
  "journal": [{"type": "create", "outputs": ["A.f1"], "text": "top"}]},
 {"uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c9", "body": "B",
  "cells": {"faces": ["g1", "g2", "g3"], "edges": ["e1"]},
  "journal": [{"type": "keep", "inputs": ["A.f1"], "outputs": ["B.g1"]}]}]})";

TEST_F(ToolTest, CellsLeftToTheIdentifierOnlyNameAreReported) {
  const TempFolder local;
  const std::string history = local.File("h.json");
  WriteFile(history, kForgotten);
  const std::string cells =
      "3 expected cells carry only the operation's identifier-only name (no journal item named them), so "
      "they cannot be told apart: B.g2 B.g3 B.e1\n";
  const std::string operation = "operation 2 (B, 6ba7b810-9dad-11d1-80b4-00c04fd430c9): ";

  const ToolResult warned = RunTool({"run", history, "-o", local.File("m")});
  EXPECT_EQ(warned.exitCode, 0);
  EXPECT_EQ(warned.err, history + ":4:2: warning: " + operation + cells);
  const ToolResult check = RunTool({"check", local.File("m")});
  EXPECT_EQ(check.exitCode, 0);
  EXPECT_EQ(check.out, "body 1 A: ok\nbody 2 B: ok, but " + cells +
                           "2 of 2 bodies checked ok\n1 body has expected cells that cannot be told apart\n");
  EXPECT_EQ(RunTool({"check", "--strict", local.File("m")}).exitCode, 1);
  const json checked = Json(RunTool({"check", local.File("m"), "--json"}));
  EXPECT_EQ(checked["bodies"][0]["identifier_only"], json::array());
  EXPECT_EQ(checked["bodies"][1]["identifier_only"], json::parse(R"(["B.g2", "B.g3", "B.e1"])"));

  const ToolResult strict = RunTool({"run", "--strict", history, "-o", local.File("s")});
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_EQ(strict.err,
            history + ":4:2: error: " + operation + cells + "tevgn: --strict: no model written\n");
  EXPECT_FALSE(std::filesystem::exists(local.File("s")));

  // A large body that no item named: the first cells, then how many more.
  std::string faces;
  for (int f = 1; f <= 30; ++f) faces += std::string(f > 1 ? ", " : "") + "\"f" + std::to_string(f) + "\"";
  WriteFile(history,
            "{\"version\": 1, \"operations\": [{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", "
            "\"body\": \"A\", \"cells\": {\"faces\": [" +
                faces + "]}, \"journal\": []}]}");
  const ToolResult many = RunTool({"run", history, "-o", local.File("n")});
  EXPECT_THAT(many.err, HasSubstr("30 expected cells carry only the operation's identifier-only name"));
  EXPECT_THAT(many.err, HasSubstr(" A.f19 A.f20 and 10 more\n"));

  // The example histories name every cell by an item: nothing to say.
  EXPECT_EQ(RunTool({"run", "--strict", ExampleHistory("block-pad-fillet.json"), "-o", local.File("e")}).err,
            "");
}

// The labels of the cells that a resolve found in one body, equal and matching.
struct Found {
  std::vector<std::string> equal;
  std::vector<std::string> matching;
  bool ambiguous = false;
};

std::map<std::string, Found> FoundByBody(const json& iResolve, std::size_t iName = 0) {
  std::map<std::string, Found> found;
  for (const json& body : iResolve["names"][iName]["bodies"])
    found[body["body"].get<std::string>()] = {body["equal"].get<std::vector<std::string>>(),
                                              body["matching"].get<std::vector<std::string>>(),
                                              body["ambiguous"]};
  return found;
}

TEST_F(ToolTest, ResolveFindsEqualAmbiguousAndMatchingCells) {
  const std::map<std::string, json> oldPad = Cells(Json(RunTool({"dump", before, "--json"})), "Pad");
  const std::map<std::string, json> newPad = Cells(Json(RunTool({"dump", after, "--json"})), "Pad");

  // The merged front face, taken from the old model, is one renumbered cell of the new one.
  std::map<std::string, Found> found =
      FoundByBody(Json(RunTool({"resolve", after, "Pad.f3", "--from", before, "--json"})));
  ASSERT_EQ(found["Pad"].equal.size(), 1u);
  EXPECT_NE(found["Pad"].equal[0], "Pad.f3");
  EXPECT_EQ(newPad.at(found["Pad"].equal[0])["name"], oldPad.at("Pad.f3")["name"]);
  EXPECT_FALSE(found["Pad"].ambiguous);
  EXPECT_EQ(found["Fillet"].equal.size(), 1u);

  // Written as strings: the top face of the block, kept by the pad as a modified face.
  const std::map<std::string, json> block = Cells(Json(RunTool({"dump", before, "--json"})), "Block");
  const std::string top = block.at("Block.f2")["name"]["strings"][0];
  found = FoundByBody(Json(RunTool({"resolve", before, top, "--json"})));
  EXPECT_THAT(found["Block"].equal, ElementsAre("Block.f2"));
  EXPECT_THAT(found["Pad"].equal, ElementsAre("Pad.f2"));

  // The split edge: two equal cells.
  found =
      FoundByBody(Json(RunTool({"resolve", before, "Pad.e12", "--from", before, "--json", "--body", "Pad"})));
  EXPECT_THAT(found["Pad"].equal, ElementsAre("Pad.e12", "Pad.e13"));
  EXPECT_TRUE(found["Pad"].ambiguous);
  EXPECT_EQ(found.count("Block"), 0u);

  // One string of the composed face: the block's front face is equal to it, the merged face only matches.
  const std::string front = block.at("Block.f3")["name"]["strings"][0];
  found = FoundByBody(Json(RunTool({"resolve", before, front, "--json"})));
  EXPECT_THAT(found["Block"].equal, ElementsAre("Block.f3"));
  EXPECT_THAT(found["Pad"].equal, ElementsAre());
  EXPECT_THAT(found["Pad"].matching, ElementsAre("Pad.f3"));

  const ToolResult text = RunTool({"resolve", before, "Pad.e12", "--from", before, "--body", "Pad"});
  EXPECT_THAT(text.out, HasSubstr("  Pad: ambiguous, 2 equal cells Pad.e12, Pad.e13\n"));
  EXPECT_THAT(RunTool({"resolve", before, "0123"}).out, HasSubstr("no cell has this name"));

  // Spaces around the strings (and around a cell reference) do not count.
  const json& f3 = oldPad.at("Pad.f3")["name"]["strings"];
  const std::string spaced = " " + f3[0].get<std::string>() + " ,\t" + f3[1].get<std::string>() + " ";
  EXPECT_THAT(FoundByBody(Json(RunTool({"resolve", before, spaced, "--json"})))["Pad"].equal,
              ElementsAre("Pad.f3"));
  EXPECT_THAT(
      FoundByBody(Json(RunTool({"resolve", before, " Pad.f3 ", "--from", before, "--json"})))["Pad"].equal,
      ElementsAre("Pad.f3"));
  EXPECT_EQ(RunTool({"resolve", after, "a, ,b"}).exitCode, 2);

  EXPECT_EQ(RunTool({"resolve", after, "Pad.f99", "--from", before}).exitCode, 2);
  EXPECT_EQ(RunTool({"resolve", after, "a,,b"}).exitCode, 2);
  EXPECT_EQ(RunTool({"resolve", after, "a", "--body", "Nope"}).exitCode, 2);
}

// The reference's file, written by `tevgn ref` with the arguments after the cell.
std::string WriteReference(const TempFolder& iFolder, const std::string& iFile, const std::string& iModel,
                           const std::string& iCell, const std::vector<std::string>& iMore = {}) {
  std::vector<std::string> arguments{"ref", iModel, iCell};
  arguments.insert(arguments.end(), iMore.begin(), iMore.end());
  const ToolResult result = RunTool(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  WriteFile(iFolder.File(iFile), result.out);
  return iFolder.File(iFile);
}

// Each piece of the split edge carries the one name of the edge it came from; its reference, made in the
// first model, finds in the changed one the piece with its own vertices, and says which decided.
TEST_F(ToolTest, ReferencesTellTheSplitEdgesPiecesApart) {
  const TempFolder local;
  const std::map<std::string, json> newPad = Cells(Json(RunTool({"dump", after, "--json"})), "Pad");
  std::set<std::string> resolved;
  for (const char* piece : {"Pad.e12", "Pad.e13"}) {
    SCOPED_TRACE(piece);
    const std::string file = WriteReference(local, std::string(piece) + ".json", before, piece, {"--json"});
    const json reference = json::parse(ReadFile(file));
    EXPECT_THAT(SchemaErrors(LoadSchema("ref.schema.json"), reference), IsEmpty());
    EXPECT_EQ(reference["body"], "Pad");
    EXPECT_EQ(reference["kind"], "edge");
    EXPECT_EQ(reference["strong"], true);

    const json answer = Json(RunTool({"resolve", after, "--ref", file, "--json"}));
    EXPECT_THAT(SchemaErrors(LoadSchema("resolve-ref.schema.json"), answer), IsEmpty());
    EXPECT_EQ(answer["body"], "Pad");
    ASSERT_EQ(answer["verdict"], "resolved");
    EXPECT_EQ(answer["basis"], "equal_name");
    ASSERT_TRUE(answer["cell"].is_string());
    const std::string cell = answer["cell"];
    resolved.insert(cell);
    // Both pieces are candidates (one name); the one found leads by the margin.
    ASSERT_EQ(answer["candidates"].size(), 2u);
    EXPECT_EQ(answer["candidates"][0]["cell"], cell);
    EXPECT_GE(answer["margin"].get<double>(), 0.1);
    EXPECT_EQ(newPad.at(cell)["name"]["strings"], reference["name"]);
    // The cell found has the vertices the reference stored, by name.
    std::multiset<json> stored;
    std::multiset<json> found;
    for (const json& group : reference["neighbourhood"])
      if (group["role"] == "vertices")
        for (const json& name : group["names"]) stored.insert(name);
    for (const json& vertex : newPad.at(cell)["boundary"][0])
      found.insert(newPad.at(vertex)["name"]["strings"]);
    EXPECT_EQ(found, stored);
    EXPECT_FALSE(answer["deciders"].empty());
    for (const json& decider : answer["deciders"]) EXPECT_TRUE(stored.count(decider["name"])) << decider;
    EXPECT_THAT(answer["why"].get<std::string>(), HasSubstr("decided"));

    const ToolResult text = RunTool({"resolve", after, "--ref", file});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("  in body Pad of " + after + ": resolved " + cell + "\n"));
    EXPECT_THAT(text.out, HasSubstr("\n  why: " + answer["why"].get<std::string>() + "\n"));
    // Then the deciders by the labels of the cell's vertices, with the operations that made their names.
    const json& vertices = newPad.at(cell)["boundary"][0];
    EXPECT_THAT(text.out, testing::ContainsRegex(
                              "\n  decided by its vertices (" + vertices[0].get<std::string>() + " and " +
                              vertices[1].get<std::string>() + "|" + vertices[1].get<std::string>() +
                              " and " + vertices[0].get<std::string>() +
                              "); names made by (Block|Pad) \\([0-9a-f-]{36}\\) and (Block|Pad) "
                              "\\([0-9a-f-]{36}\\)\n"));
  }
  EXPECT_EQ(resolved.size(), 2u);
}

// A face's reference through its record, its hex and its JSON form: one reference, resolved alike; in
// its own model, to its own cell.
TEST_F(ToolTest, ReferencesRoundTripThroughRecordHexAndJson) {
  const TempFolder local;
  ASSERT_EQ(RunTool({"ref", before, "Pad.f3", "-o", local.File("f3.rec")}).exitCode, 0);
  const std::string hex = WriteReference(local, "f3.hex", before, "Pad.f3");
  const std::string form = WriteReference(local, "f3.json", before, "Pad.f3", {"--json"});
  const json reference = json::parse(ReadFile(form));
  EXPECT_EQ(reference["kind"], "face");
  EXPECT_EQ(reference["neighbourhood"][0]["role"], "outer_loop");
  EXPECT_FALSE(reference["neighbourhood"][0]["names"].empty());
  std::string record;
  for (const unsigned char byte : ReadFile(local.File("f3.rec"))) {
    static const char digits[] = "0123456789abcdef";
    record += digits[byte >> 4];
    record += digits[byte & 0xf];
  }
  EXPECT_EQ(ReadFile(hex), record + "\n");
  EXPECT_EQ(reference["record"], record);

  std::vector<json> answers;
  for (const std::string& file : {local.File("f3.rec"), hex, form}) {
    SCOPED_TRACE(file);
    json answer = Json(RunTool({"resolve", before, "--ref", file, "--json", "--body", "Pad"}));
    EXPECT_EQ(answer["verdict"], "resolved");
    EXPECT_EQ(answer["cell"], "Pad.f3");
    EXPECT_EQ(answer["candidates"][0]["score"], 1.0);
    answer.erase("reference");
    answers.push_back(answer);
  }
  EXPECT_EQ(answers[0], answers[1]);
  EXPECT_EQ(answers[0], answers[2]);
  EXPECT_EQ(answers[0]["kind"], "face");
  EXPECT_EQ(answers[0]["name"], reference["name"]);
  // The JSON form says the body it was made in; a record does not, and the model has three.
  EXPECT_EQ(Json(RunTool({"resolve", before, "--ref", form, "--json"}))["body"], "Pad");
  EXPECT_EQ(Json(RunTool({"resolve", before, "--ref", form, "--json", "--body", "Fillet"}))["body"],
            "Fillet");
  // The library's form alone (none of the tool's members, keys in another order), and a form written
  // before the tool wrote "version" (its record says it), read as the same reference.
  json bare = reference;
  for (const char* key : {"format", "model", "body", "cell"}) bare.erase(key);
  json unversioned = reference;
  unversioned.erase("version");
  for (const auto& [file, document] :
       {std::pair{"bare.json", bare}, std::pair{"unversioned.json", unversioned}}) {
    SCOPED_TRACE(file);
    WriteFile(local.File(file), document.dump(1));
    json answer = Json(RunTool({"resolve", before, "--ref", local.File(file), "--json", "--body", "Pad"}));
    answer.erase("reference");
    EXPECT_EQ(answer, answers[0]);
  }
  const ToolResult which = RunTool({"resolve", before, "--ref", hex});
  EXPECT_EQ(which.exitCode, 2);
  EXPECT_EQ(which.err, "tevgn: " + before + " has 3 bodies: say which with --body\n");
}

TEST_F(ToolTest, DamagedReferencesAreRefusedWithTheirMessage) {
  const TempFolder local;
  const std::string record = ReadFile(WriteReference(local, "f3.hex", before, "Pad.f3"));
  const std::string form = ReadFile(WriteReference(local, "f3.json", before, "Pad.f3", {"--json"}));
  ASSERT_EQ(RunTool({"ref", before, "Pad.f3", "-o", local.File("f3.rec")}).exitCode, 0);
  const std::string bytes = ReadFile(local.File("f3.rec"));
  const auto edited = [&](const std::string& iFrom, const std::string& iTo) {
    std::string text = form;
    const std::size_t at = text.find(iFrom);
    EXPECT_NE(at, std::string::npos) << iFrom;
    return text.replace(at, iFrom.size(), iTo);
  };
  std::string flipped = bytes;
  flipped[30] = static_cast<char>(flipped[30] ^ 1);
  std::string digitChanged = record;
  digitChanged[60] = digitChanged[60] == '0' ? '1' : '0';
  const json parsed = json::parse(form);
  const std::string strong = parsed["strong"] ? "\"strong\": true" : "\"strong\": false";
  const std::string weak = parsed["strong"] ? "\"strong\": false" : "\"strong\": true";
  // Where the record's value starts in the JSON form.
  const long recordLine =
      std::count(form.begin(), form.begin() + static_cast<long>(form.find("\"record\"")), '\n') + 1;
  const std::string atRecord = ":" + std::to_string(recordLine) + ":13: ";
  struct Damage {
    const char* what;
    std::string content;
    std::string message;  // after "tevgn: damaged reference: FILE"
  };
  const Damage damages[] = {
      {"a flipped byte", flipped, ": reference record damaged (checksum mismatch) at byte"},
      {"a record cut short", bytes.substr(0, 40), ": reference record damaged"},
      {"a hex digit changed", digitChanged, ": reference record damaged (checksum mismatch)"},
      {"hex of odd length", record.substr(0, 41),
       ": neither a reference record, nor its hex, nor its JSON form"},
      {"text", "Pad.f3\n", ": neither a reference record, nor its hex, nor its JSON form"},
      {"nothing", "\n", ": empty: no reference"},
      {"JSON cut short", form.substr(0, 30), ":3:12: a string without its closing quote"},
      {"another format", edited("\"format\": 1", "\"format\": 2"),
       ":2:13: the JSON form needs \"format\": 1"},
      {"an unknown member", edited("\"record\"", "\"recorde\""),
       ":" + std::to_string(recordLine) + ":3: an unknown member \"recorde\""},
      {"a member twice", edited("\"strong\"", "\"kind\": \"edge\",\n  \"strong\""),
       ":12:3: the member \"kind\" a second time"},
      {"a record that is not hex", edited("\"record\": \"", "\"record\": \"zz"),
       atRecord + "the \"record\" is not hex (pairs of 0-9, a-f)"},
      {"a damaged record", edited("\"record\": \"5445", "\"record\": \"5444"),
       atRecord + "the \"record\" is refused: not a reference record (bad magic) at byte 0 of the record"},
      {"an edited name", edited(parsed["name"][0].get<std::string>(), std::string(32, 'a')),
       ":8:11: \"name\" does not say what the record says"},
      {"an edited strength", edited(strong, weak), ":12:13: \"strong\" does not say what the record says"},
      {"a number beyond a double", edited("\"format\": 1", "\"format\": 1e999"),
       ":2:13: \"format\" must be a whole number, without fraction or exponent"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    WriteFile(local.File("damaged"), damage.content);
    const ToolResult result = RunTool({"resolve", before, "--ref", local.File("damaged"), "--body", "Pad"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err,
                StartsWith("tevgn: damaged reference: " + local.File("damaged") + damage.message));
  }
  const ToolResult missing = RunTool({"resolve", before, "--ref", local.File("none")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "tevgn: cannot open the reference " + local.File("none") + "\n");
  // Names or a reference, and a cell that exists.
  EXPECT_EQ(RunTool({"resolve", before, "x", "--ref", local.File("f3.hex")}).err,
            "tevgn: resolve takes names or --ref FILE, not both given\n");
  EXPECT_EQ(RunTool({"resolve", before}).exitCode, 2);
  const ToolResult noCell = RunTool({"ref", before, "Pad.f99"});
  EXPECT_EQ(noCell.exitCode, 2);
  EXPECT_EQ(noCell.err, "tevgn: " + before + ": no cell Pad.f99\n");
}

TEST_F(ToolTest, DiffReportsEveryVerdictByQualifiedReferences) {
  const json diff = Json(RunTool({"diff", before, after, "--json"}));
  ASSERT_EQ(diff["bodies"].size(), 3u);
  std::map<std::string, json> counts;
  for (const json& body : diff["bodies"]) {
    EXPECT_EQ(body["old"], body["new"]);
    counts[body["old"].get<std::string>()] = body["counts"];
    std::map<std::string, std::size_t> tally;
    for (const json& line : body["cells"]) ++tally[line["status"].get<std::string>()];
    for (const auto& [status, count] : body["counts"].items())
      EXPECT_EQ(tally[status], count.get<std::size_t>()) << status;
  }
  // The block and the pad are the same but numbered anew: every name is kept, the two pieces of the
  // split edge too (their references tell them apart by their vertices). The fillet loses the edge that
  // is filleted now and its two vertices, and gains the new fillet's face, four edges and four vertices;
  // the cells around them are kept with changes.
  const auto counts6 = [](int iKept, int iChanged, int iAmbiguous, int iLost, int iNew) {
    return json({{"kept", iKept},
                 {"kept_with_changes", iChanged},
                 {"ambiguous", iAmbiguous},
                 {"related", 0},
                 {"lost", iLost},
                 {"new", iNew}});
  };
  EXPECT_EQ(counts["Block"], counts6(26, 0, 0, 0, 0));
  EXPECT_EQ(counts["Pad"], counts6(50, 0, 0, 0, 0));
  EXPECT_EQ(counts["Fillet"], counts6(45, 8, 0, 3, 9));
  EXPECT_EQ(diff["counts"], counts6(121, 8, 0, 3, 9));
  std::vector<std::string> pairings;
  for (const json& body : diff["bodies"]) pairings.push_back(body["pairing"]);
  EXPECT_THAT(pairings, ElementsAre("operation", "operation", "final_result"));
  std::map<std::string, json> pad, fillet;
  for (const json& line : diff["bodies"][1]["cells"]) pad[line["old"]] = line;
  for (const json& line : diff["bodies"][2]["cells"])
    if (!line["old"].is_null()) fillet[line["old"]] = line;
  // The pieces swap ids in the recompute; each comes back to itself the other way.
  EXPECT_EQ(pad["Pad.e12"]["new"], json::array({"Pad.e13"}));
  EXPECT_EQ(pad["Pad.e13"]["new"], json::array({"Pad.e12"}));
  EXPECT_EQ(pad["Pad.e12"]["back"],
            json({{"outcome", "resolved"}, {"cell", "Pad.e12"}, {"one_to_one", true}}));
  // A face beside the filleted edge: that edge changed, the fillet face and its edge are added.
  EXPECT_EQ(fillet["Fillet.f9"]["status"], "kept_with_changes");
  EXPECT_THAT(fillet["Fillet.f9"]["changed"], testing::Contains("Fillet.e19"));
  EXPECT_THAT(fillet["Fillet.f9"]["added"], testing::Contains("Fillet.f2"));
  EXPECT_EQ(fillet["Fillet.e19"]["status"], "lost");
  EXPECT_EQ(fillet["Fillet.e19"]["candidates"].size(), 8u);  // its suggestions, with scores
  EXPECT_FALSE(fillet["Fillet.e19"].contains("why"));        // only with --explain

  // Kept cells keep their name under another id.
  const std::map<std::string, json> oldBlock = Cells(Json(RunTool({"dump", before, "--json"})), "Block");
  const std::map<std::string, json> newBlock = Cells(Json(RunTool({"dump", after, "--json"})), "Block");
  for (const json& line : diff["bodies"][0]["cells"]) {
    ASSERT_EQ(line["new"].size(), 1u);
    EXPECT_EQ(newBlock.at(line["new"][0])["name"], oldBlock.at(line["old"])["name"]);
  }

  const ToolResult text = RunTool({"diff", before, after, "--body", "Fillet"});
  EXPECT_THAT(text.out, StartsWith("Fillet: body 3 of " + before + " -> body 3 of " + after +
                                   " (paired by final_result)\n"));
  EXPECT_THAT(text.out,
              HasSubstr("\n  kept 45, kept_with_changes 8, ambiguous 0, related 0, lost 3, new 9\n"));
  EXPECT_THAT(text.out,
              HasSubstr("\n  kept_with_changes Fillet.f9   = Fillet.f11  one-to-one; changed Fillet.e19 "
                        "Fillet.f10; added Fillet.e6 Fillet.f2\n"));
  EXPECT_THAT(text.out, HasSubstr("\n  lost              Fillet.e19  suggested Fillet.e1 0.135, "));
  EXPECT_THAT(text.out, testing::Not(HasSubstr("total:")));
  EXPECT_THAT(text.out, testing::Not(HasSubstr("why:")));
  // --explain: the why of each line, and of the way back.
  const ToolResult explained = RunTool({"diff", before, after, "--body", "Pad", "--explain"});
  EXPECT_THAT(explained.out,
              HasSubstr("\n  kept              Pad.e12  = Pad.e13  one-to-one\n      why: equal name, 2 "
                        "candidate(s), best score 1.000"));
  // Under each why, the neighbours that decided, by the labels of the cells where they were found (the
  // vertices of the piece found, which the other piece lacks), then the operations that made their
  // names, as the first body that carries each says: a corner of the block, and a vertex the pad made.
  std::map<std::string, std::string> uuids;
  const json history = json::parse(ReadFile(ExampleHistory("block-pad-fillet-changed.json")));
  for (const json& operation : history["operations"])
    uuids[operation["body"].get<std::string>()] = operation["uuid"].get<std::string>();
  const std::map<std::string, json> padCells = Cells(Json(RunTool({"dump", after, "--json"})), "Pad");
  const json& vertices = padCells.at("Pad.e13")["boundary"][0];
  ASSERT_EQ(vertices.size(), 2u);
  EXPECT_THAT(
      explained.out,
      HasSubstr(" decided\n      decided by its vertices " + vertices[0].get<std::string>() + " and " +
                vertices[1].get<std::string>() + "; names made by Block (" + uuids.at("Block") +
                ") and Pad (" + uuids.at("Pad") + ")\n      back: equal name, 2 candidate(s)"));
  const json explainedJson =
      Json(RunTool({"diff", before, after, "--body", "Fillet", "--explain", "--json"}));
  for (const json& line : explainedJson["bodies"][0]["cells"]) {
    EXPECT_EQ(line.contains("why"), line["status"] != "new");
    if (line.contains("back")) {
      EXPECT_TRUE(line["back"].contains("why"));
    }
  }

  // A model against itself: nothing lost, nothing new, every line one-to-one.
  const json same = Json(RunTool({"diff", before, before, "--json"}));
  EXPECT_EQ(same["counts"], counts6(132, 0, 0, 0, 0));
  for (const json& body : same["bodies"])
    for (const json& line : body["cells"]) EXPECT_TRUE(line["back"]["one_to_one"]) << line["old"];
}

TEST_F(ToolTest, DemoRunsTheExampleHistories) {
  const TempFolder local;
  const ToolResult result = RunTool({"demo", "--dir", local.Path()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFile(local.File("block-pad-fillet.json")), ReadFile(ExampleHistory("block-pad-fillet.json")));
  EXPECT_EQ(ReadFile(local.File("block-pad-fillet-changed.json")),
            ReadFile(ExampleHistory("block-pad-fillet-changed.json")));
  EXPECT_THAT(result.out, HasSubstr("body 3 Fillet: 56 cells, 56 named"));
  EXPECT_THAT(result.out, HasSubstr("kept 45, kept_with_changes 8, ambiguous 0, related 0, lost 3, new 9"));
  const json dump = Json(RunTool({"dump", local.File("block-pad-fillet-changed.model"), "--json"}));
  EXPECT_EQ(dump["bodies"][2]["cells"].size(), 62u);
  // Where the files stay, and the hint runs the tool as it was run (by its path here).
  EXPECT_THAT(result.out, HasSubstr("\nThe histories and models stay in " + local.Path() + ".\n"));
  EXPECT_THAT(result.out, HasSubstr("Inspect the models with: " + std::string(TEVGN_TOOL_PATH) + " dump " +
                                    local.File("block-pad-fillet.model") + "\n"));
  EXPECT_THAT(result.out, HasSubstr(std::string(TEVGN_TOOL_PATH) + " diff "));

  // Each piece of the cut edge, which share one name: the report keeps each, one-to-one, and the demo
  // says where its reference, made before the change, resolves after it, as `resolve --ref` answers,
  // and why (the vertices of the cell found, which the other piece lacks, and the margin).
  EXPECT_THAT(result.out, HasSubstr("  kept              Fillet.e12  = Fillet.e20  one-to-one\n"));
  EXPECT_THAT(result.out, HasSubstr("  kept              Fillet.e13  = Fillet.e21  one-to-one\n"));
  const std::string made = local.File("block-pad-fillet.model");
  const std::string recomputed = local.File("block-pad-fillet-changed.model");
  const std::map<std::string, json> cells = Cells(Json(RunTool({"dump", recomputed, "--json"})), "Fillet");
  std::set<std::string> found;
  for (const char* piece : {"Fillet.e12", "Fillet.e13"}) {
    SCOPED_TRACE(piece);
    const std::string file = WriteReference(local, std::string(piece) + ".json", made, piece, {"--json"});
    const json answer = Json(RunTool({"resolve", recomputed, "--ref", file, "--json"}));
    ASSERT_EQ(answer["verdict"], "resolved");
    ASSERT_EQ(answer["candidates"].size(), 2u);
    const std::string cell = answer["cell"];
    const std::string other = answer["candidates"][1]["cell"];
    found.insert(cell);
    const auto three = [](const json& iValue) {
      char text[16];
      std::snprintf(text, sizeof text, "%.3f", iValue.get<double>());
      return std::string(text);
    };
    const json& vertices = cells.at(cell)["boundary"][0];
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_THAT(result.out, HasSubstr("  " + std::string(piece) + " (edge, strong) -> resolved " + cell +
                                      ": score " + three(answer["candidates"][0]["score"]) + " against " +
                                      three(answer["candidates"][1]["score"]) + " (" + other + "), margin " +
                                      three(answer["margin"]) + "\n    decided by its vertices " +
                                      vertices[0].get<std::string>() + " and " +
                                      vertices[1].get<std::string>() + ", which " + other + " lacks\n"));
  }
  EXPECT_EQ(found.size(), 2u);

  // In a new temporary folder: the output says it stays.
  const ToolResult temporary = RunTool({"demo"}, {"TMPDIR=" + local.Path()});
  EXPECT_EQ(temporary.exitCode, 0) << temporary.err;
  EXPECT_THAT(temporary.out, testing::ContainsRegex("The histories and models stay in " + local.Path() +
                                                    "/tevgn-demo-[A-Za-z0-9]+ \\(a new temporary folder: "
                                                    "remove it when done\\)\\.\n"));
}

TEST_F(ToolTest, SystemFailuresExitWithTheirOwnCode) {
  const ToolResult demo = RunTool({"demo"}, {"TMPDIR=/nonexistent"});
  EXPECT_EQ(demo.exitCode, 3);
  EXPECT_EQ(
      demo.err,
      "tevgn: cannot find the temporary folder (TMPDIR=/nonexistent): No such file or directory; set TMPDIR "
      "to an existing folder or give one with --dir FOLDER\n");

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators do not run under a memory limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  GTEST_SKIP() << "the sanitizers' allocators do not run under a memory limit";
#endif
#endif
  // Out of memory in 60 MB of data: reading one 64 MiB string, and keeping four million cells (whose
  // freeing runs as the failure unwinds).
  struct Exhausting {
    const char* what;
    std::string history;
  };
  std::string cells;
  for (int i = 0; i < 4000000; ++i) cells += (i ? ",\"c" : "\"c") + std::to_string(i) + "\"";
  const Exhausting cases[] = {
      {"a long string",
       "{\"version\": 1, \"description\": \"" + std::string(64u << 20, 'x') + "\", \"operations\": []}"},
      {"many cells",
       "{\"version\": 1, \"operations\": [{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
       "\"A\", "
       "\"cells\": {\"faces\": [" +
           cells + "]}, \"journal\": []}]}"},
  };
  const TempFolder local;
  for (const Exhausting& exhausting : cases) {
    SCOPED_TRACE(exhausting.what);
    WriteFile(local.File("h.json"), exhausting.history);
    const ToolResult memory =
        RunToolWithMemoryLimit({"run", local.File("h.json"), "-o", local.File("m")}, 60000);
    EXPECT_EQ(memory.exitCode, 3) << memory.err;
    EXPECT_EQ(memory.err, "tevgn: out of memory\n");
    EXPECT_FALSE(std::filesystem::exists(local.File("m")));
  }
}

TEST_F(ToolTest, CommandLineMistakesAreNamed) {
  struct Mistake {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Mistake mistakes[] = {
      {{"dmp", "x.model"}, "tevgn: unknown command \"dmp\"; did you mean \"dump\"?\n"},
      {{"--trace", "chek"}, "tevgn: unknown command \"chek\"; did you mean \"check\"?\n"},
      {{"-q", "res", "x"}, "tevgn: unknown command \"res\"; did you mean \"resolve\"?\n"},
      {{"frobnicate"}, "tevgn: unknown command \"frobnicate\"\n"},
  };
  for (const Mistake& mistake : mistakes) {
    SCOPED_TRACE(mistake.arguments[0]);
    const ToolResult result = RunTool(mistake.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, std::string(mistake.message) + "Run with --help for more information.\n");
  }
  // A known command's own errors stay CLI11's.
  EXPECT_THAT(RunTool({"dump"}).err, HasSubstr("model is required"));

  // --from takes a model file, and the help says so.
  const ToolResult help = RunTool({"resolve", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("--from OTHER"));
  EXPECT_THAT(help.out, HasSubstr("the model file OTHER"));
}

// Every trace point written in the library's sources: "Class::Function CODE".
std::set<std::string> TracePointsOfTheSources() {
  const std::regex call(R"(TEVGN(?:Fail|Trace)\(\s*([0-9]+)\s*,\s*"([^"]+)\"\s*\))");
  std::set<std::string> points;
  for (const char* layer : {"names", "attributes", "session", "resolve"})
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(TEVGN_SOURCE_DIR) + "/" + layer)) {
      const std::string text = ReadFile(entry.path().string());
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
        points.insert((*it)[2].str() + " " + (*it)[1].str());
    }
  return points;
}

TEST_F(ToolTest, TraceTableAndDocumentHoldEveryTracePointOfTheLibrary) {
  const std::set<std::string> sources = TracePointsOfTheSources();
  ASSERT_GT(sources.size(), 50u);  // the scan found the library

  // The tool's table: one line per trace point, "NAME CODE MEANING".
  const ToolResult traces = RunTool({"traces"});
  ASSERT_EQ(traces.exitCode, 0);
  std::istringstream lines(traces.out);
  std::set<std::string> table;
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t name = line.find(' ');
    const std::size_t code = line.find(' ', name + 1);
    ASSERT_NE(code, std::string::npos) << line;
    EXPECT_TRUE(table.insert(line.substr(0, code)).second) << "listed twice: " << line;
    rows.push_back("| `" + line.substr(0, name) + "` | " + line.substr(name + 1, code - name - 1) + " | " +
                   line.substr(code + 1) + " |");
  }
  EXPECT_EQ(table, sources) << "the trace table of tools/Traces.cpp and the library's trace points differ";

  // docs/traces.md holds the same rows, meanings included, in the same order.
  std::istringstream doc(ReadFile(std::string(TEVGN_SOURCE_DIR) + "/docs/traces.md"));
  std::vector<std::string> documented;
  for (std::string line; std::getline(doc, line);)
    if (line.rfind("| `", 0) == 0) documented.push_back(line);
  EXPECT_EQ(documented, rows) << "docs/traces.md differs from `tevgn traces`";
}

// The options of a help text's "Options:" section ("-o,--output TEXT ..." gives -o and --output), or its
// subcommands' names.
std::vector<std::string> HelpEntries(const std::string& iHelp, const std::string& iSection) {
  std::vector<std::string> entries;
  std::istringstream lines(iHelp);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != ' ') {
      inside = line == iSection + ":";
      continue;
    }
    if (!inside) continue;
    const std::size_t start = line.find_first_not_of(' ');
    // A wrapped description continues on a line of its own, deeper in; entries start near the margin.
    if (start > 4) continue;
    std::string word = line.substr(start, line.find(' ', start) - start);
    for (std::size_t comma; (comma = word.find(',')) != std::string::npos; word.erase(0, comma + 1))
      entries.push_back(word.substr(0, comma));
    entries.push_back(word);
  }
  return entries;
}

TEST_F(ToolTest, ManPageHoldsEveryCommandAndOptionOfTheHelp) {
  std::string page = ReadFile(std::string(TEVGN_SOURCE_DIR) + "/docs/tevgn.1");
  for (std::size_t at; (at = page.find("\\-")) != std::string::npos;) page.replace(at, 2, "-");
  // The page's parts: before the commands, then one part per command, from its ".SS tevgn CMD" line.
  const auto part = [&](const std::string& iCommand) {
    std::size_t start = 0;
    if (!iCommand.empty()) {
      start = page.find("\n.SS tevgn " + iCommand + " ");
      if (start == std::string::npos) start = page.find("\n.SS tevgn " + iCommand + "\n");
    }
    if (start == std::string::npos) return std::string();
    const std::size_t end = page.find(iCommand.empty() ? "\n.SH COMMANDS" : "\n.S", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };

  const ToolResult help = RunTool({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  const std::vector<std::string> commands = HelpEntries(help.out, "Subcommands");
  EXPECT_THAT(commands, testing::Contains("traces"));
  for (const std::string& option : HelpEntries(help.out, "Options"))
    EXPECT_THAT(part(""), HasSubstr(option)) << "the man page's OPTIONS lack " << option;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string section = part(command);
    EXPECT_NE(section, "") << "the man page has no section \".SS tevgn " << command << " ...\"";
    const ToolResult commandHelp = RunTool({command, "--help"});
    ASSERT_EQ(commandHelp.exitCode, 0);
    for (const std::string& option : HelpEntries(commandHelp.out, "Options")) {
      if (option == "-h" || option == "--help") continue;  // the same for every command: in OPTIONS
      EXPECT_THAT(section, HasSubstr(option)) << "the man page's " << command << " lacks " << option;
    }
  }
  // The exit codes of the help, each in EXIT STATUS.
  const std::size_t status = page.find(".SH EXIT STATUS");
  ASSERT_NE(status, std::string::npos);
  for (const char* code : {"0", "1", "2", "3"}) {
    EXPECT_THAT(help.out, HasSubstr(std::string(code) + " "));
    EXPECT_THAT(page.substr(status), HasSubstr(".B " + std::string(code) + "\n"));
  }
}

struct FailOn {
  const char* list;
  const char* newModel;  // "after" or "before"
  int exitCode;
};

TEST_F(ToolTest, DiffFailsOnTheVerdictsAsked) {
  // Before -> after: kept with changes 8, lost 3, new 9, nothing ambiguous or related. A model against
  // itself: kept only.
  const FailOn cases[] = {
      {"lost", "after", 1},
      {"new", "after", 1},
      {"ambiguous", "after", 0},
      {"kept_with_changes", "after", 1},
      {"related", "after", 0},
      {"related,new", "after", 1},
      {"lost,new,kept_with_changes,ambiguous", "before", 0},
      {"kept", "after", 2},
      {"lost,bogus", "after", 2},
  };
  for (const FailOn& failOn : cases) {
    SCOPED_TRACE(std::string(failOn.list) + " against " + failOn.newModel);
    const std::string other = std::string(failOn.newModel) == "after" ? after : before;
    const ToolResult result = RunTool({"diff", before, other, "--fail-on", failOn.list});
    EXPECT_EQ(result.exitCode, failOn.exitCode) << result.err;
    if (failOn.exitCode == 2) continue;
    EXPECT_THAT(result.out, HasSubstr("total: kept "));  // the report is printed either way
    EXPECT_EQ(result.err.empty(), failOn.exitCode == 0) << result.err;
  }
  const ToolResult lost = RunTool({"diff", before, after, "--fail-on", "lost,new", "--json"});
  EXPECT_EQ(lost.exitCode, 1);
  EXPECT_EQ(lost.err, "tevgn: diff: 3 lost, 9 new (--fail-on)\n");
  EXPECT_EQ(json::parse(lost.out)["counts"]["lost"], 3);
  EXPECT_EQ(RunTool({"diff", before, after}).exitCode, 0);
}

struct JsonOutput {
  const char* what;
  std::vector<std::string> arguments;  // "BEFORE" and "AFTER" stand for the suite's models
  const char* schema;
  int exitCode;
};

TEST_F(ToolTest, JsonOutputsCarryTheirFormatAndFollowTheirSchemas) {
  const TempFolder local;
  const std::string unchecked = local.File("unchecked.model");
  WriteFile(unchecked, ReadFile(before));
  Rewrite(unchecked, "TEVGNNameAttribute", "TEVGNNameAttributX");
  // A piece of the split edge, found again, and the edge that the changed fillet loses, with suggestions.
  const std::string split = WriteReference(local, "split.json", before, "Pad.e12", {"--json"});
  const std::string lost = WriteReference(local, "lost.json", before, "Fillet.e19", {"--json"});
  const std::vector<JsonOutput> outputs = {
      {"dump", {"dump", "BEFORE", "--json"}, "dump.schema.json", 0},
      {"dump of one body", {"dump", "AFTER", "--json", "--body", "Pad"}, "dump.schema.json", 0},
      {"dump without names", {"dump", unchecked, "--json"}, "dump.schema.json", 0},
      {"resolve",
       {"resolve", "AFTER", "Pad.f3", "Pad.e12", "--from", "BEFORE", "--json"},
       "resolve.schema.json",
       0},
      {"resolve of nothing", {"resolve", "AFTER", "0123", "--json"}, "resolve.schema.json", 0},
      {"ref", {"ref", "BEFORE", "Pad.f3", "--json"}, "ref.schema.json", 0},
      {"resolve --ref", {"resolve", "AFTER", "--ref", split, "--json"}, "resolve-ref.schema.json", 0},
      {"resolve --ref, lost", {"resolve", "AFTER", "--ref", lost, "--json"}, "resolve-ref.schema.json", 0},
      {"diff", {"diff", "BEFORE", "AFTER", "--json"}, "diff.schema.json", 0},
      {"diff of one body", {"diff", "BEFORE", "AFTER", "--json", "--body", "Fillet"}, "diff.schema.json", 0},
      {"diff explained", {"diff", "BEFORE", "AFTER", "--json", "--explain"}, "diff.schema.json", 0},
      {"check", {"check", "BEFORE", "--json"}, "check.schema.json", 0},
      {"failed check", {"check", unchecked, "--json"}, "check.schema.json", 1},
  };
  for (const JsonOutput& output : outputs) {
    SCOPED_TRACE(output.what);
    std::vector<std::string> arguments = output.arguments;
    for (std::string& argument : arguments)
      argument = argument == "BEFORE" ? before : argument == "AFTER" ? after : argument;
    const ToolResult result = RunTool(arguments);
    ASSERT_EQ(result.exitCode, output.exitCode) << result.err;
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(result.out);
    ASSERT_FALSE(document.empty());
    EXPECT_EQ(document.begin().key(), "format");
    // The diff's layout has its own number since its verdicts come from qualified references.
    EXPECT_EQ(document.value("format", 0), std::string(output.schema) == "diff.schema.json" ? 2 : 1);
    EXPECT_THAT(SchemaErrors(LoadSchema(output.schema), json(document)), IsEmpty());
    // The layout of an indented dump, member order as written.
    EXPECT_EQ(document.dump(2) + "\n", result.out);
  }

  // The check finds what is missing, mistyped or undocumented.
  json dump = Json(RunTool({"dump", before, "--json", "--body", "Block"}));
  dump.erase("format");
  dump["bodies"][0]["cells"][0]["attribute"] = "a1";
  dump["bodies"][0]["cells"][1]["name"].erase("strings");
  dump["bodies"][0]["extra"] = true;
  EXPECT_THAT(
      SchemaErrors(LoadSchema("dump.schema.json"), dump),
      UnorderedElementsAre("/ lacks the key \"format\"", "/bodies/0 has the undocumented key \"extra\"",
                           "/bodies/0/cells/0/attribute is string, not [\"integer\",\"null\"]",
                           "/bodies/0/cells/1/name lacks the key \"strings\""));
}

TEST_F(ToolTest, JsonStringsAreEscapedAndAlwaysUtf8) {
  // A model file name with a quote, a backslash, control characters, a non-ASCII letter and a byte that
  // is not UTF-8.
  const TempFolder local;
  const std::string name = "m \"q\" back\\slash\ttab\x01 \xc3\xa9t\xc3\xa9 \xff end.model";
  const std::string model = local.File(name);
  WriteFile(model, ReadFile(before));
  for (const char* command : {"dump", "check"}) {
    SCOPED_TRACE(command);
    const ToolResult result = RunTool({command, model, "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(
        result.out,
        HasSubstr("m \\\"q\\\" back\\\\slash\\ttab\\u0001 \xc3\xa9t\xc3\xa9 \xef\xbf\xbd end.model\""));
    const json document = json::parse(result.out);
    EXPECT_EQ(document["model"],
              local.File("m \"q\" back\\slash\ttab\x01 \xc3\xa9t\xc3\xa9 \xef\xbf\xbd end.model"));
  }
  const ToolResult diff = RunTool({"diff", model, model, "--json", "--body", "Block"});
  ASSERT_EQ(diff.exitCode, 0) << diff.err;
  EXPECT_EQ(json::parse(diff.out)["old"], json::parse(diff.out)["new"]);
}

// Labels and names come from the model file: a damaged one can hold a terminal's escape sequences, other
// control bytes and bytes that are not UTF-8. The text outputs and warnings show them escaped, the JSON
// outputs stay valid JSON; resolve's arguments and --from labels likewise.
TEST_F(ToolTest, HostileBytesInLabelsNamesAndArgumentsAreEscaped) {
  const TempFolder local;
  const std::string model = local.File("m");
  WriteFile(model, ReadFile(before));
  // The body label "Fillet" becomes ESC "[31m" and a backslash; the label "Pad" a byte that is not UTF-8.
  Rewrite(model, "Fillet", "\x1b[31m\\");
  Rewrite(model, "Pad", "P\xff\x07");
  const std::string fillet = "\\x1b[31m\\";
  const std::string pad = "P\\xff\\x07";
  struct Command {
    std::vector<std::string> arguments;
    std::string shown;  // a piece of the text output
  };
  const Command commands[] = {
      {{"dump", model}, "body 3 " + fillet + ": 56 cells, 56 named\n  " + fillet + ".f1 "},
      {{"check", model}, "body 2 " + pad + ": ok\n"},
      {{"diff", model, model},
       pad + ": body 2 of " + model + " -> body 2 of " + model +
           " (paired by operation)\n  kept              " + pad + ".f1"},
      {{"resolve", model, "P\xff\x07.f3", "--from", model}, "P\\xff\\x07.f3: composed "},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.arguments[0]);
    const ToolResult text = RunTool(command.arguments);
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr(command.shown));
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\xff'), std::string::npos);
    std::vector<std::string> arguments = command.arguments;
    arguments.push_back("--json");
    const ToolResult structured = RunTool(arguments);
    EXPECT_EQ(structured.exitCode, 0) << structured.err;
    EXPECT_TRUE(json::accept(structured.out)) << structured.out.substr(0, 200);
  }
  const json dump = Json(RunTool({"dump", model, "--json", "--body", "@2"}));
  EXPECT_EQ(dump["bodies"][0]["body"], "P\xef\xbf\xbd\x07");
  const json found =
      Json(RunTool({"resolve", before, "P\xff\x07.f3", "--from", model, "--json", "--body", "Pad"}));
  EXPECT_EQ(found["names"][0]["query"], "P\xef\xbf\xbd\x07.f3");
  EXPECT_EQ(found["names"][0]["bodies"][0]["equal"], json::array({"Pad.f3"}));

  // A name's strings and a resolve argument: escaped in text, replaced in JSON.
  const std::string digest = Cells(Json(RunTool({"dump", before, "--json"})), "Block")
                                 .at("Block.f1")["name"]["strings"][0]
                                 .get<std::string>();
  std::string hostile = digest;
  hostile.replace(0, 2, "\x1b\xfe");
  Rewrite(model, digest, hostile);
  const ToolResult named = RunTool({"dump", model, "--body", "Block"});
  EXPECT_THAT(named.out, HasSubstr("simple   \\x1b\\xfe" + digest.substr(2) + "\n"));
  const json names = Json(RunTool({"dump", model, "--json", "--body", "Block"}));
  EXPECT_EQ(Cells(names, "Block").at("Block.f1")["name"]["strings"][0],
            "\x1b\xef\xbf\xbd" + digest.substr(2));
  const ToolResult query = RunTool({"resolve", model, "\x1b\xfe" + digest.substr(2), "x\\y"});
  EXPECT_THAT(query.out, HasSubstr("\\x1b\\xfe" + digest.substr(2) + ": simple "));
  EXPECT_THAT(query.out, HasSubstr("\n  Block: equal Block.f1\n"));
  EXPECT_THAT(query.out, HasSubstr("\nx\\y: simple x\\y\n"));
  const json queried = Json(RunTool({"resolve", model, "\x1b\xfe" + digest.substr(2), "--json"}));
  EXPECT_EQ(queried["names"][0]["bodies"][0]["equal"], json::array({"Block.f1"}));
  // The why of --explain holds the neighbours' names (this one among them): escaped too.
  const ToolResult explained = RunTool({"diff", model, model, "--body", "Block", "--explain"});
  EXPECT_EQ(explained.exitCode, 0) << explained.err;
  EXPECT_THAT(explained.out, HasSubstr("face \\x1b\\xfe" + digest.substr(2) + " decided"));
  EXPECT_EQ(explained.out.find('\x1b'), std::string::npos);

  // Warnings name what the file holds, escaped too.
  Rewrite(model, "TEVGNNameAttribute", "TEVGN\x1bNameAttribut");
  const ToolResult warned = RunTool({"dump", model});
  EXPECT_THAT(warned.err, HasSubstr("attribute TEVGN\\x1bNameAttribut dropped at byte"));
  EXPECT_EQ(warned.err.find('\x1b'), std::string::npos);
}

// No input ends the tool through a signal: output beyond the file size limit and output into a pipe
// that its reader closed.
TEST_F(ToolTest, OutputThatCannotBeWrittenEndsWithoutASignal) {
  const TempFolder local;
  // 8 blocks of 512 bytes: less than a dump of the example model, or the model file itself.
  const ToolResult dump = RunToolWithFileSizeLimit({"dump", before}, 8);
  EXPECT_EQ(dump.exitCode, 3);
  EXPECT_EQ(dump.err, "tevgn: cannot write the output: File too large\n");
  EXPECT_EQ(dump.out.size(), 4096u);
  const ToolResult run =
      RunToolWithFileSizeLimit({"run", ExampleHistory("block-pad-fillet.json"), "-o", local.File("m")}, 8);
  EXPECT_EQ(run.exitCode, 2) << run.err;  // a save that fails is reported as such, whatever the cause
  EXPECT_EQ(run.err, "tevgn: cannot save the model: cannot write the temporary file of " + local.File("m") +
                         ": File too large\n");
  EXPECT_TRUE(std::filesystem::is_empty(local.Path()));  // neither the model nor its temporary

  for (const char* format : {"text", "json"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> arguments{"diff", before, after};
    if (std::string(format) == "json") arguments.push_back("--json");
    const ToolResult closed = RunToolIntoClosedPipe(arguments, 10);
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_EQ(closed.err, "");
    EXPECT_EQ(closed.out.size(), 10u);
  }
}

// The inspecting commands' memory is linear in the cells whatever the sharing: one name of 2,000 strings
// on 2,000 cells (each cell's copy of it took 300 MB), and 2,000 cells of one name in a diff (each line's
// list of every equal cell took 32 MB), both within 30 MB of address space.
TEST_F(ToolTest, InspectingSharedNamesTakesMemoryLinearInTheCells) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators do not run under a memory limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  GTEST_SKIP() << "the sanitizers' allocators do not run under a memory limit";
#endif
#endif
  constexpr int kCells = 2000;
  std::string faces;
  std::string created;
  std::string merged;
  for (int i = 0; i < kCells; ++i) {
    const std::string id = std::to_string(i);
    faces += (i ? ", \"f" : "\"f") + id + "\"";
    created += (i ? ",\n" : "") + std::string("{\"type\": \"create\", \"outputs\": [\"A.f") + id +
               "\"], \"text\": \"t" + id + "\"}";
    merged += (i ? ", \"" : "\"") + std::string("A.f") + id + "\"";
  }
  std::string outputs = merged;
  for (std::size_t at = outputs.find("A.f"); at != std::string::npos; at = outputs.find("A.f", at))
    outputs[at] = 'B';
  const std::string operation = "{\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c";
  const std::string shared = "{\"version\": 1, \"operations\": [" + operation + "8\", \"body\": \"A\", " +
                             "\"cells\": {\"faces\": [" + faces + "]}, \"journal\": [" + created + "]},\n" +
                             operation + "9\", \"body\": \"B\", \"cells\": {\"faces\": [" + faces +
                             "]}, \"journal\": [{\"type\": \"merge\", \"inputs\": [" + merged +
                             "], \"outputs\": [" + outputs + "]}]}]}";
  const std::string untreated = "{\"version\": 1, \"operations\": [" + operation +
                                "8\", \"body\": \"A\", \"cells\": {\"faces\": [" + faces +
                                "]}, \"journal\": []}]}";
  const TempFolder local;
  WriteFile(local.File("shared.json"), shared);
  WriteFile(local.File("untreated.json"), untreated);
  ASSERT_EQ(RunTool({"run", local.File("shared.json"), "-o", local.File("shared")}).exitCode, 0);
  ASSERT_EQ(RunTool({"run", local.File("untreated.json"), "-o", local.File("untreated")}).exitCode, 0);

  const ToolResult check = RunToolWithMemoryLimit({"check", local.File("shared")}, 30000);
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out, "body 1 A: ok\nbody 2 B: ok\n2 of 2 bodies checked ok\n");
  const ToolResult diff =
      RunToolWithMemoryLimit({"diff", local.File("untreated"), local.File("untreated")}, 30000);
  EXPECT_EQ(diff.exitCode, 0) << diff.err;
  EXPECT_THAT(diff.out, HasSubstr("\n  ambiguous         A.f1     = A.f0, A.f1, A.f2, "));
  EXPECT_THAT(
      diff.out,
      HasSubstr(", A.f1999\n  kept 0, kept_with_changes 0, ambiguous 2000, related 0, lost 0, new 0\n"));
}

}  // namespace

// Boundaries never reach a name: the demo's histories with and without their boundaries give the same
// dump, byte for byte, and the same run messages.
TEST_F(ToolTest, BoundariesLeaveEveryNameAsItIs) {
  for (const char* name : {"block-pad-fillet.json", "block-pad-fillet-changed.json"}) {
    SCOPED_TRACE(name);
    json history = json::parse(ReadFile(ExampleHistory(name)));
    std::size_t recorded = 0;
    for (json& operation : history["operations"]) recorded += operation.erase("boundaries");
    EXPECT_EQ(recorded, history["operations"].size());  // every operation of the demo records them
    const std::string without = folder->File("without.json");
    WriteFile(without, history.dump(2));
    const ToolResult withRun = RunTool({"run", ExampleHistory(name), "-o", folder->File("with.model")});
    const ToolResult withoutRun = RunTool({"run", without, "-o", folder->File("without.model")});
    ASSERT_EQ(withRun.exitCode, 0) << withRun.err;
    ASSERT_EQ(withoutRun.exitCode, 0) << withoutRun.err;
    const ToolResult withDump = RunTool({"dump", folder->File("with.model")});
    const ToolResult withoutDump = RunTool({"dump", folder->File("without.model")});
    EXPECT_EQ(withDump.exitCode, 0);
    EXPECT_FALSE(withDump.out.empty());
    EXPECT_EQ(withDump.out, withoutDump.out);
  }
}

// A face with a hole, a closed edge with one vertex and one without, and a face and an edge left without
// boundary: the topology dump shows loops apart and neighbours both ways, check names what is missing.
TEST_F(ToolTest, TopologyIsShownAndIncompleteBoundariesReported) {
  const TempFolder local;
  WriteFile(local.File("h.json"), R"({"version": 1, "operations": [
    {"uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "body": "A",
     "cells": {"faces": ["f1", "f2", "f3", "f4"], "edges": ["e1", "e2", "e3"], "vertices": ["v1"]},
     "boundaries": {"f1": [["e1"], ["e2"]], "f2": [["e1"]], "f3": [["e2"]], "e1": ["v1"], "e2": []},
     "journal": []}]})");
  ASSERT_EQ(RunTool({"run", local.File("h.json"), "-o", local.File("m"), "--quiet"}).exitCode, 0);
  const ToolResult text = RunTool({"dump", local.File("m"), "--topology"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_THAT(text.out, HasSubstr("\n      bounded by: A.e1 | A.e2\n      neighbours: A.f2 A.f3\n"));
  EXPECT_THAT(
      text.out,
      HasSubstr("c86230ae0f81ecaf7f0e516275e9260a\n      bounded by: A.v1\n      neighbours: A.f1 A.f2\n"));
  EXPECT_THAT(text.out, HasSubstr("\n      bounded by: (none)\n      neighbours: A.f1 A.f3\n"));
  EXPECT_THAT(text.out,
              HasSubstr("  A.f4  face    a1*     simple   c86230ae0f81ecaf7f0e516275e9260a\n  A.e1"));
  EXPECT_THAT(RunTool({"dump", local.File("m")}).out, testing::Not(HasSubstr("bounded by")));

  const std::map<std::string, json> cells = Cells(Json(RunTool({"dump", local.File("m"), "--json"})), "A");
  EXPECT_EQ(cells.at("A.f1")["boundary"], json::parse(R"([["A.e1"], ["A.e2"]])"));
  EXPECT_EQ(cells.at("A.f1")["neighbours"], json::parse(R"(["A.f2", "A.f3"])"));
  EXPECT_EQ(cells.at("A.e2")["boundary"], json::parse("[[]]"));
  EXPECT_EQ(cells.at("A.e2")["neighbours"], json::parse(R"(["A.f1", "A.f3"])"));
  EXPECT_EQ(cells.at("A.v1")["neighbours"], json::parse(R"(["A.e1"])"));
  EXPECT_TRUE(cells.at("A.f4")["boundary"].is_null());

  const ToolResult check = RunTool({"check", local.File("m")});
  EXPECT_EQ(check.exitCode, 0);
  EXPECT_THAT(check.out, HasSubstr("its boundaries are incomplete: faces without loops: A.f4; edges without "
                                   "vertices: A.e3\n"));
  EXPECT_THAT(check.out, HasSubstr("1 body has incomplete boundaries\n"));
  const json checked = Json(RunTool({"check", local.File("m"), "--json"}));
  EXPECT_EQ(checked["bodies"][0]["without_boundary"], json::parse(R"(["A.f4", "A.e3"])"));
  // The demo's bodies are complete.
  EXPECT_THAT(RunTool({"check", before}).out, testing::Not(HasSubstr("incomplete")));
}
