// Histories the tool refuses: each error class with its position, what was expected, the operation and
// the entry it concerns, and exit code 2; and nothing written over an existing model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>

#include "ToolRunner.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;
using tevgn_test::ReadFile;
using tevgn_test::RunTool;
using tevgn_test::TempFolder;
using tevgn_test::WriteFile;

// One row of the table of refusals. The message is appended straight to the history's path, so it
// has to begin with the colon before the line and column, both counted from 1. The text is a
// std::string because some rows are put together at run time, by WithBoundaries or from 100000
// repeated brackets.
struct BadHistory {
  const char* what;
  std::string text;
  const char* message;  // what stderr starts with, after the history's path
};

// One operation, a face made by a type-21 item and an edge named from it.
constexpr const char* kGood = R"({
  "version": 1,
  "operations": [
    {"uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "body": "A",
     "cells": {"faces": ["f1"], "edges": ["e1"]},
     "journal": [{"type": "create", "outputs": ["A.f1"], "text": "top"},
                 {"type": 21, "inputs": ["A.f1"], "outputs": ["A.e1"]}]}
  ]
})";

// A history whose one operation has a volume, two faces, three edges and three vertices, with the given
// "boundaries" value on line 4 from column 17 on; with iFirst, the boundaries come before the cells, on
// line 3.
std::string WithBoundaries(const char* iBoundaries, bool iFirst = false) {
  // The boundary rows depend on these ids and their kinds: s1 is a volume, f1 a face, e1 an edge
  // and v1 a vertex, while x1 and e9 are absent and so serve as unknown cells. Adding or renaming
  // an id here can change what those rows test.
  const std::string cells =
      "\"cells\": {\"volumes\": [\"s1\"], \"faces\": [\"f1\", \"f2\"], \"edges\": [\"e1\", \"e2\", "
      "\"e3\"], \"vertices\": [\"v1\", \"v2\", \"v3\"]}";
  // Two blanks, the quoted key of 12 characters, a colon and a blank take 16 columns, so the value
  // starts at column 17. In {"f1": [["e1", "v1"]]} the loop's bracket is then at column 25 and
  // "v1" at column 32, which is the position its row expects. Other spacing here would shift the
  // column in the rows made this way.
  const std::string boundaries = std::string("  \"boundaries\": ") + iBoundaries;
  // The two line breaks before the cells or boundaries fix the line numbers in the expected
  // messages. With iFirst the same boundaries only move up a line: the vertex in a loop reported
  // at 4:32 is reported at 3:32. The journal is empty, so no item can cause a refusal in these
  // rows.
  return "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", "
         "\"body\": "
         "\"A\", \"journal\": [],\n" +
         (iFirst ? boundaries + ",\n  " + cells : "  " + cells + ",\n" + boundaries) + "}]}";
}

// JSON syntax errors inside a string point at the bad byte or escape: column 32 when the opening
// quote is at 31. Other refusals point at the start of the value, key or object concerned, and a
// duplicate at its second writing. Entries and loops count from 1, null entries included. The type
// 4294967317 is 2 to the 32nd plus 21, so cutting it to 32 bits would yield the valid 21. The row
// of the unclosed loop writes e1 and e2 after f1, so closure can be judged only once the edges'
// boundaries are read.
const BadHistory kBadHistories[] = {
    {"truncated", "{\n  \"version\": 1,\n  \"operations\": [\n",
     ":4:1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
    {"missing comma", "{\"version\": 1 \"operations\": []}",
     ":1:15: syntax error while parsing object - unexpected string literal; expected '}'"},
    {"bad UTF-8", "{\"version\": 1, \"description\": \"\xff\"}",
     ":1:32: syntax error while parsing value - invalid string"},
    {"number too large", "{\"version\": 1,\n \"operations\": [1e999]}", ":2:17: a number is too large"},
    {"not an object", "[]", ":1:1: expected the history, an object, found an array"},
    {"no version", "{\"operations\": []}", ":1:1: missing key \"version\""},
    {"wrong version", "{\"version\": 2, \"operations\": []}",
     ":1:13: expected the format version 1, found 2"},
    {"unknown key", "{\"version\": 1, \"operations\": [], \"operation\": []}",
     ":1:34: unknown key \"operation\" (expected version, description, operations)"},
    {"operations not an array", "{\"version\": 1, \"operations\": {}}",
     ":1:30: expected an array of operations, found an object"},
    {"bad UUID",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4\", \"body\": \"A\", "
     "\"cells\": {}, "
     "\"journal\": []}]}",
     ":2:11: operation 1 (A): bad UUID \"6ba7b810-9dad-11d1-80b4\""},
    {"bad body name",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A.B\", "
     "\"cells\": {}, \"journal\": []}]}",
     ":2:59: operation 1: expected the result body's name of letters, digits, '_' and '-', found \"A.B\""},
    {"duplicate body",
     "{\"version\": 1, \"operations\": [\n"
     " {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": \"A\", \"cells\": {}, \"journal\": "
     "[]},\n"
     " {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c9\", \"body\": \"A\", \"cells\": {}, \"journal\": "
     "[]}]}",
     ":3:59: operation 2: body \"A\" is already the result of operation 1"},
    {"duplicate cell id",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"], \"edges\": [\"e1\", \"f1\"]}, \"journal\": []}]}",
     ":3:46: operation 1 (A): duplicate cell or object id \"f1\""},
    {"object id clashes with a cell",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"]}, \"objects\": [\"f1\"], \"journal\": []}]}",
     ":3:43: operation 1 (A): duplicate cell or object id \"f1\""},
    {"unknown cell kind",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"face\": [\"f1\"]}, \"journal\": []}]}",
     ":3:13: operation 1 (A): unknown key \"face\" (expected volumes, faces, edges, vertices)"},
    {"named cell unknown",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"]}, \"objects\": [\"o1\"], \"named\": [\"o1\"], \"journal\": []}]}",
     ":3:60: operation 1 (A): \"o1\" is not a cell of this operation's result"},
    {"named twice",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"]}, \"named\": [\"f1\", \"f1\"], \"journal\": []}]}",
     ":3:47: operation 1 (A): cell \"f1\" is listed twice"},
    {"entry not an item",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {}, \"journal\": [null, 21]}]}",
     ":3:34: operation 1 (A), journal entry 2: expected a journal item, an object, or null, found an "
     "integer"},
    {"misspelt item key",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"]}, \"journal\": [{\"type\": 21, \"ouputs\": [\"A.f1\"]}]}]}",
     ":3:56: operation 1 (A), journal entry 1: unknown key \"ouputs\" (expected type, inputs, outputs, "
     "text)"},
    {"unknown type name",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {}, \"journal\": [{\"type\": \"make\"}]}]}",
     ":3:37: operation 1 (A), journal entry 1: unknown item type \"make\""},
    {"type out of range",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {}, \"journal\": [{\"type\": 4294967317}]}]}",
     ":3:37: operation 1 (A), journal entry 1: expected an item type, an integer or create, keep, modify, "
     "merge, "
     "found 4294967317"},
    {"reference without body",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"]}, \"journal\": [{\"type\": 21, \"outputs\": [\"f1\"]}]}]}",
     ":3:68: operation 1 (A), journal entry 1: expected a reference Body.id, found \"f1\""},
    {"unknown body",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"]}, \"journal\": [null, {\"type\": 23, \"inputs\": [\"B.f1\"], "
     "\"outputs\": "
     "[\"A.f1\"]}]}]}",
     ":3:73: operation 1 (A), journal entry 2: unknown reference \"B.f1\": no earlier operation has a result "
     "body "
     "\"B\""},
    {"unknown cell",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"]}, \"journal\": [{\"type\": 21, \"outputs\": [\"A.f2\"]}]}]}",
     ":3:68: operation 1 (A), journal entry 1: unknown reference \"A.f2\": body \"A\" has no cell or object "
     "\"f2\""},
    {"own cell before it is named",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {\"faces\": [\"f1\"], \"edges\": [\"e1\"]}, \"journal\": [\n"
     "   {\"type\": 22, \"outputs\": [\"A.f1\"]},\n   {\"type\": 21, \"inputs\": [\"A.f1\"], \"outputs\": "
     "[\"A.e1\"]}]}]}",
     ":5:28: operation 1 (A), journal entry 2: unknown reference \"A.f1\": a cell of this operation's own "
     "result is "
     "an input only after an earlier item named it"},
    {"output in an earlier body",
     "{\"version\": 1, \"operations\": [\n"
     " {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": \"A\", \"cells\": {\"faces\": "
     "[\"f1\"]}, "
     "\"journal\": []},\n"
     " {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c9\", \"body\": \"B\", \"cells\": {\"faces\": "
     "[\"f1\"]},\n"
     "  \"journal\": [{\"type\": 23, \"inputs\": [\"A.f1\"], \"outputs\": [\"A.f1\"]}]}]}",
     ":4:60: operation 2 (B), journal entry 1: output \"A.f1\" is not in this operation's result \"B\""},
    {"text with a NUL",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n"
     "  \"cells\": {}, \"journal\": [{\"type\": 21, \"text\": \"a\\u0000b\"}]}]}",
     ":3:49: operation 1 (A), journal entry 1: the item's text holds a NUL character"},
    // A key written twice used to let the last one win silently, dropping a whole list.
    {"duplicate operations", "{\"version\": 1, \"operations\": [],\n \"operations\": []}",
     ":2:2: duplicate key \"operations\": a key is written once in an object"},
    {"duplicate journal",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n  \"cells\": {}, \"journal\": [], \"journal\": []}]}",
     ":3:31: operation 1 (A): duplicate key \"journal\": a key is written once in an object"},
    {"duplicate cell kind",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n  \"cells\": {\"faces\": [\"f1\"], \"faces\": []}, \"journal\": []}]}",
     ":3:30: operation 1 (A): duplicate key \"faces\": a key is written once in an object"},
    {"duplicate item key",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n  \"cells\": {}, \"journal\": [{\"type\": 21, \"type\": 22}]}]}",
     ":3:41: operation 1 (A), journal entry 1: duplicate key \"type\": a key is written once in an object"},
    // Nesting beyond the format's few levels is refused where it starts, without recursion.
    {"deep nesting", "{\"version\": 1, \"operations\": [" + std::string(100000, '[') + "]}",
     ":1:31: operation 1: expected an operation, an object, found an array"},
    {"deep nesting in an item",
     "{\"version\": 1, \"operations\": [\n {\"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"body\": "
     "\"A\",\n  \"cells\": {}, \"journal\": [{\"type\": 21, \"inputs\": " +
         std::string(100000, '[') + "}]}]}",
     ":3:52: operation 1 (A), journal entry 1: expected a reference Body.id, a string, found an array"},
    {"lone low surrogate", "{\"version\": 1, \"description\": \"a\\udc00\"}",
     ":1:33: syntax error while parsing value - invalid string: surrogate U+DC00..U+DFFF"},
    {"trailing text", "{\"version\": 1, \"operations\": []} x",
     ":1:34: syntax error while parsing value - invalid literal"},
    {"boundaries not an object", WithBoundaries("[]"),
     ":4:17: operation 1 (A): expected the boundaries, an object of cell ids, found an array"},
    {"boundary of an unknown cell", WithBoundaries("{\"x1\": []}"),
     ":4:18: operation 1 (A): boundaries: unknown cell \"x1\": not a cell of this operation's result"},
    {"boundary lists an unknown cell", WithBoundaries("{\"f1\": [[\"e1\", \"e9\"]]}"),
     ":4:32: operation 1 (A): boundary of \"f1\": unknown cell \"e9\": not a cell of this operation's "
     "result"},
    {"loop lists a vertex", WithBoundaries("{\"f1\": [[\"e1\", \"v1\"]]}"),
     ":4:32: operation 1 (A): boundary of \"f1\": \"v1\" is a vertex, but a face's boundary lists edges"},
    {"shell lists an edge", WithBoundaries("{\"s1\": [[\"f1\"], [\"e1\"]]}"),
     ":4:34: operation 1 (A): boundary of \"s1\": \"e1\" is an edge, but a volume's boundary lists faces"},
    {"edge lists a face", WithBoundaries("{\"e1\": [\"f1\"]}"),
     ":4:25: operation 1 (A): boundary of \"e1\": \"f1\" is a face, but an edge's boundary lists vertices"},
    {"edge with three vertices", WithBoundaries("{\"e1\": [\"v1\", \"v2\", \"v3\"]}"),
     ":4:37: operation 1 (A): boundary of \"e1\": an edge has at most two vertices, found 3"},
    {"edge with one vertex twice", WithBoundaries("{\"e1\": [\"v1\", \"v1\"]}"),
     ":4:31: operation 1 (A): boundary of \"e1\": vertex \"v1\" is listed twice"},
    {"edge with a list", WithBoundaries("{\"e1\": [[\"v1\"]]}"),
     ":4:25: operation 1 (A): boundary of \"e1\": expected a vertex id, found an array"},
    {"face with an id for a loop", WithBoundaries("{\"f1\": [\"e1\"]}"),
     ":4:25: operation 1 (A): boundary of \"f1\": expected a loop, an array of edge ids, found a string"},
    {"empty loop", WithBoundaries("{\"f1\": [[\"e1\"], []]}"),
     ":4:33: operation 1 (A): boundary of \"f1\": loop 2 is empty"},
    {"vertex with a boundary", WithBoundaries("{\"v1\": []}"),
     ":4:18: operation 1 (A): boundaries: \"v1\" is a vertex: a vertex has no boundary"},
    {"boundary given twice", WithBoundaries("{\"e1\": [],\n  \"e1\": []}"),
     ":5:3: operation 1 (A): boundaries: cell \"e1\" is given twice"},
    {"loop not closed",
     WithBoundaries("{\"f1\": [[\"e1\", \"e2\"]], \"e1\": [\"v1\", \"v2\"], \"e2\": [\"v3\"]}"),
     ":4:25: operation 1 (A): boundary of \"f1\": loop 1 is not closed: edges \"e1\" and \"e2\" share no "
     "vertex"},
    {"loop of one open edge",
     WithBoundaries("{\"f1\": [[\"e1\", \"e2\"], [\"e3\"]], \"e3\": [\"v1\", \"v2\"]}"),
     ":4:39: operation 1 (A): boundary of \"f1\": loop 2 is not closed: its one edge \"e3\" has two "
     "vertices"},
    {"bad boundary before the cells", WithBoundaries("{\"f1\": [[\"e1\", \"v1\"]]}", true),
     ":3:32: operation 1 (A): boundary of \"f1\": \"v1\" is a vertex, but a face's boundary lists edges"},
    {"boundary id not an identifier", WithBoundaries("{\"f1\": [[\"e.1\"]]}"),
     ":4:26: operation 1 (A): expected a cell id of letters, digits, '_' and '-', found \"e.1\""},
};

// Runs the tool once for each row, with the same history path and the same existing model as
// output. The checks are EXPECTs, so one wrong row does not hide the rows after it.
TEST(HistoryErrors, EachClassNamesWhereAndWhatWithExitCode2) {
  const TempFolder folder;
  const std::string model = folder.File("model");
  // Written once, before the loop, and not restored between rows. A row that replaced it would
  // make the rows after it fail their last check as well, so the first failing row is the one to
  // look at.
  WriteFile(model, "previous model");
  for (const BadHistory& bad : kBadHistories) {
    // The rows share the same checks, so without this trace a failure would not name the row it
    // came from.
    SCOPED_TRACE(bad.what);
    const std::string history = folder.File("h.json");
    WriteFile(history, bad.text);
    const tevgn_test::ToolResult result = RunTool({"run", history, "-o", model});
    EXPECT_EQ(result.exitCode, 2);
    // Only the start is compared, so a row may leave the end of the message open: the bad UTF-8
    // row stops at "invalid string". The path must appear just as it was passed on the command
    // line, followed at once by the position.
    EXPECT_THAT(result.err, StartsWith(history + bad.message));
    // A refusal must leave standard output empty, so that a caller reading it never takes an error
    // for a result.
    EXPECT_EQ(result.out, "");
    // Comparing the whole content catches a model that was truncated or partly written before the
    // error was found, which a check that the file exists would miss.
    EXPECT_EQ(ReadFile(model), "previous model");
  }
}

// The control for the table above: if this plain shape were itself refused, a row could fail for a
// reason other than the change it makes.
TEST(HistoryErrors, TheBaseOfTheCasesIsAccepted) {
  // What fails above is the one change each case makes to a history of this shape.
  const TempFolder folder;
  WriteFile(folder.File("h.json"), kGood);
  const tevgn_test::ToolResult result = RunTool({"run", folder.File("h.json"), "-o", folder.File("m")});
  // A message about a place in the history has the file's name and a colon in it. This bars such
  // messages while letting other text on stderr pass, and the exit code is checked separately.
  EXPECT_THAT(result.err, testing::Not(HasSubstr("h.json:")));
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// Boundaries in any key order, with seams, holes, closed edges and edges whose vertices are not
// recorded (their loops are not checked there), are accepted.
TEST(HistoryErrors, ConsistentBoundariesAreAccepted) {
  // Both passes save to the same output path, so the second one also shows that an accepted
  // history may be saved where a model already exists.
  const TempFolder folder;
  // With the boundaries first, their ids are read before the cells that define them, so they can
  // be looked up only after the operation's other keys are known. Both orders must give the same
  // verdict.
  for (const bool first : {false, true}) {
    SCOPED_TRACE(first ? "boundaries first" : "cells first");
    // In the loop e1, e2, e1 the edge e1 is used twice, as a seam. It has vertices v1 and v2 and
    // e2 has only v2, so neighbours meet at v2 and the loop closes. The loop of e3 alone passes
    // because e3 lists no vertices; with two, as in the table's row, it would be refused. The
    // faces are written before the edges whose vertices decide this.
    WriteFile(folder.File("h.json"),
              WithBoundaries("{\"f2\": [[\"e3\"]], \"f1\": [[\"e1\", \"e2\", \"e1\"], [\"e3\"]], "
                             "\"e1\": [\"v1\", \"v2\"], \"e2\": [\"v2\"], \"e3\": [], "
                             "\"s1\": [[\"f1\", \"f2\"]]}",
                             first));
    const tevgn_test::ToolResult result = RunTool({"run", folder.File("h.json"), "-o", folder.File("m")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
}

// The reader reads files of any kind as a stream, in blocks: a pipe, and strings that span blocks,
// with escapes and multi-byte characters, read as they do from memory.
TEST(HistoryErrors, PipesAndLongValuesAreRead) {
  const TempFolder folder;
  const std::string fifo = folder.File("h.fifo");
  // An ASSERT, because going on without the pipe would let the writer create an ordinary file and
  // the test would pass without reading a pipe. It also returns before the thread starts, so no
  // running thread is left behind.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing blocks until a reader opens it, so the writer needs a thread of its
  // own. On the test's thread it would wait forever for a tool that has not been started yet.
  std::thread writer([&] { WriteFile(fifo, kGood); });
  tevgn_test::ToolResult result = RunTool({"run", fifo, "-o", folder.File("m")});
  // The join has to follow the run, since the writer cannot finish before the tool opens the pipe.
  // It also has to come before the end of the scope: destroying a joinable std::thread ends the
  // program, and the lambda uses the path by reference.
  writer.join();
  EXPECT_EQ(result.exitCode, 0) << result.err;

  // Each piece is 35 bytes long, so the loop stops after 8572 pieces, at 300020 bytes. It holds an
  // escaped character, a surrogate pair of two escapes that make one character, the two raw bytes
  // of a UTF-8 character and an escaped newline. As 35 shares no factor with a power of two,
  // blocks of such a size would end at changing places in the piece, also inside an escape or a
  // character.
  std::string description;
  while (description.size() < 300000) description += "plain text \\u00e9\\ud83d\\ude00 \xc3\xa9\\n ";
  std::string history = kGood;
  // The key is inserted right before "operations", with its own trailing comma, so the text stays
  // valid JSON. The backslashes reach the file as they are, and it is the tool that decodes the
  // escapes. If the key were not found, insert would throw and fail the test.
  history.insert(history.find("\"operations\""), "\"description\": \"" + description + "\", ");
  WriteFile(folder.File("h.json"), history);
  result = RunTool({"run", folder.File("h.json"), "-o", folder.File("m2")});
  EXPECT_EQ(result.exitCode, 0) << result.err;

  // Keys in any order: the journal before the cells and objects it refers to.
  const std::string reordered =
      "{\"operations\": [{\"journal\": [{\"outputs\": [\"A.f1\"], \"type\": \"create\", \"text\": \"top\"},\n"
      " {\"type\": 21, \"inputs\": [\"A.f1\"], \"outputs\": [\"A.e1\", \"A.x\"]}],\n"
      " \"cells\": {\"edges\": [\"e1\"], \"faces\": [\"f1\"]}, \"objects\": [\"x\"], \"body\": \"A\",\n"
      " \"uuid\": \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\"}], \"version\": 1}";
  // Here the version comes last and the operation's body and UUID come after its journal, so the
  // references to body A are read before A is known.
  WriteFile(folder.File("r.json"), reordered);
  result = RunTool({"run", folder.File("r.json"), "-o", folder.File("m3")});
  // The object among the create item's outputs fails the naming of entry 2, found where it is written.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, StartsWith(folder.File("r.json") + ":2:2: operation 1 (A, "));
  // The item is written with the number 21, yet the message calls it create: the number and the
  // name stand for the same type.
  EXPECT_THAT(result.err, HasSubstr("journal entry 2 (create): naming failed"));
}

// These failures have no position in a history: a file that cannot be opened, a model that cannot
// be saved, and a wrong command line. They share exit code 2 with the refused histories.
TEST(HistoryErrors, UnreadableFilesAndBadUsage) {
  const TempFolder folder;
  // The output path is valid, so the missing history is the only thing that can fail. The expected
  // text stops at "No such file", short of the system's full wording.
  tevgn_test::ToolResult result = RunTool({"run", folder.File("missing.json"), "-o", folder.File("m")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err,
              StartsWith(folder.File("missing.json") + ": cannot open the history: No such file"));

  WriteFile(folder.File("h.json"), kGood);
  // The history is a good one, so the run gets as far as saving and fails there, because the
  // parent folders do not exist. The message starts with the tool's name instead of the history's
  // path, since the history is not at fault.
  result = RunTool({"run", folder.File("h.json"), "-o", folder.File("no/such/folder/m")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, StartsWith("tevgn: cannot save the model: "));
  EXPECT_THAT(result.err, HasSubstr(folder.File("no/such/folder/m")));

  // A folder can be opened on some systems and fails only when read, so it gets a message of its
  // own instead of a syntax error at the first character.
  result = RunTool({"run", folder.Path(), "-o", folder.File("m")});
  EXPECT_EQ(result.exitCode, 2);
  // Compared whole, newline included, so nothing may be printed before or after this one line.
  EXPECT_EQ(result.err, folder.Path() + ": is a folder, not a history\n");

  // The first element is spelled out because the type of the braced list is deduced from it; the
  // others are converted to it. The cases are no command, an unknown one, a run without an output,
  // a dump without a file, a diff with only one, and an unknown option.
  for (const std::vector<std::string>& usage : {std::vector<std::string>{},
                                                {"frobnicate"},
                                                {"run", "h.json"},
                                                {"dump"},
                                                {"diff", "a"},
                                                {"run", "--nope"}}) {
    result = RunTool(usage);
    EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(usage);
    // Only the presence of a message is checked, so its wording may change freely.
    EXPECT_NE(result.err, "");
  }
  // Help that was asked for is a success: it goes to standard output with exit code 0, unlike the
  // usage errors above.
  result = RunTool({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.out, HasSubstr("resolve"));
}

}  // namespace
