/*
 * Turns loaded models, checks and comparisons into what the tool prints, as text lines or one JSON
 * document. The dump groups cells by attribute number before writing, so that shared attributes
 * can be marked on the first pass. Resolving builds one NameIndex per body and asks it first for
 * the equal cells, then for the matching ones without them. For a diff, CompareModels pairs the
 * bodies and fills one BodyStability each, which WriteDiff then puts in words through DiffLines.
 * Labels, names and paths pass through Printable in the text, while JSON hands them to JsonWriter
 * as they are. Results and indexes point into the ModelViews, which must outlive them.
 */
#include "Reports.h"

#include <algorithm>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

#include "JsonWriter.h"
#include "Naming.h"
#include "References.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNSession.h"
#include "Traces.h"

namespace tevgn {

// Cells of a body grouped by name: a group holds the cells whose names are equal, in body order, found
// through the content of their names. Equal names hold the same set of strings, so the sorted distinct
// strings are a key under which equal names meet; the library's own IsEqual and Match give the verdict,
// once per group and name looked up (one name on many cells is one group, judged once). The memory is
// linear in the cells and the strings of the distinct names, whatever the sharing.
class NameIndex {
 public:
  // Each named cell takes the cheapest way to its group: by the address of its name object, then
  // by the content key and IsEqual, and a new group is opened only when both find none. Cells
  // without a name are left out, so no lookup can return them.
  explicit NameIndex(const BodyView& iBody) {
    // Keyed by the address of the name object, so cells that share one object skip both the
    // building of the key and the comparison. Needed only while the index is built.
    std::unordered_map<const TEVGNName*, std::size_t> groupOf;
    for (const CellView& cell : iBody.cells) {
      if (!cell.name) continue;
      const auto known = groupOf.find(cell.name);
      if (known != groupOf.end()) {
        _groups[known->second].cells.push_back(&cell);
        continue;
      }
      // Creates an empty list for a key met for the first time. The reference is still good at the
      // push_back below, since nothing else is inserted into _byContent in between.
      std::vector<std::size_t>& sameContent = _byContent[ContentKey(*cell.strings)];
      // One past the last group means "none found yet", and it is also the number the new group
      // gets if the loop finds no equal one.
      std::size_t group = _groups.size();
      for (const std::size_t candidate : sameContent) {
        bool same = false;
        // The front cell can speak for its whole group, because every later cell joined by being
        // equal to it or by sharing a name object with a member. A comparison that fails counts as
        // not equal, so the cell gets a group of its own.
        if (SUCCEEDED(cell.name->IsEqual(_groups[candidate].cells.front()->name, same)) && same) {
          group = candidate;
          break;
        }
      }
      if (group == _groups.size()) {
        // The group starts without cells and gets its first one a few lines below, in the same
        // pass, so front() is valid by the time another cell is compared with it.
        _groups.push_back({{}});
        sameContent.push_back(group);
        for (const std::string& text : *cell.strings) {
          std::vector<std::size_t>& groups = _byString[text];
          // A name may hold one string twice, but its group must be listed once. Looking at the
          // last entry is enough, because groups are added in rising number: for strings A, B, A
          // in group 4, the second A finds 4 at the back and adds nothing.
          if (groups.empty() || groups.back() != group) groups.push_back(group);
        }
      }
      _groups[group].cells.push_back(&cell);
      groupOf.emplace(cell.name, group);
    }
  }

  // Order and repeats drop out: {b, a, b} and {a, b} both give "a\nb\n". The key only narrows the
  // search. A string that itself holds a line break can meet another set under one key, and
  // IsEqual then tells them apart, so callers must not take equal keys for equal names.
  static std::string ContentKey(const std::vector<std::string>& iStrings) {
    std::vector<std::string_view> sorted(iStrings.begin(), iStrings.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string key;
    for (const std::string_view text : sorted) {
      key += text;
      key += '\n';
    }
    return key;
  }

  // The cells whose names equal the name, in body order, or null when none does.
  const std::vector<const CellView*>* Equal(const TEVGNName* iName,
                                            const std::vector<std::string>& iStrings) const {
    // iStrings must be the strings of iName itself, since they choose the bucket that IsEqual is
    // then tried on; other strings would lead to the wrong bucket and a null answer.
    const auto it = _byContent.find(ContentKey(iStrings));
    if (it == _byContent.end()) return nullptr;
    for (const std::size_t group : it->second) {
      bool same = false;
      // What is returned is the address of the group's own list. It stays valid as long as the
      // index does, and Matching recognises the group by that address.
      if (SUCCEEDED(iName->IsEqual(_groups[group].cells.front()->name, same)) && same)
        return &_groups[group].cells;
    }
    return nullptr;
  }

  // Cells whose names share a string with the name but are not among iEqual, in body order; with
  // iFirstOnly, at most the first group found (enough to tell whether there is any).
  std::vector<const CellView*> Matching(const TEVGNName* iName, const std::vector<std::string>& iStrings,
                                        const std::vector<const CellView*>* iEqual,
                                        bool iFirstOnly = false) const {
    // Group numbers are collected string by string, so a group that shares two strings with the
    // name comes in twice until the sort and unique below. Without them its cells would be
    // returned twice.
    std::vector<std::size_t> candidates;
    for (const std::string& text : iStrings) {
      const auto it = _byString.find(text);
      if (it != _byString.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<const CellView*> matching;
    for (const std::size_t group : candidates) {
      const std::vector<const CellView*>& cells = _groups[group].cells;
      // Compared by address, not by content: iEqual has to be the pointer Equal gave from this
      // same index. A copy of that list would not be recognised, and the equal cells would be
      // reported as matching too. Null leaves no group out.
      if (&cells == iEqual) continue;
      bool match = false;
      // A shared string only makes a group a candidate; the library's Match decides. A call that
      // fails drops the group rather than ending the search.
      if (FAILED(iName->Match(cells.front()->name, match)) || !match) continue;
      matching.insert(matching.end(), cells.begin(), cells.end());
      if (iFirstOnly) break;
    }
    // Groups are numbered by their first cell, so joining them does not give body order: a group
    // with cells 1 and 5 followed by one with cell 2 yields 1, 5, 2, which is sorted here to 1, 2,
    // 5.
    std::sort(matching.begin(), matching.end(),
              [](const CellView* iA, const CellView* iB) { return iA->position < iB->position; });
    return matching;
  }

 private:
  // The cells of one distinct name. The front cell's name stands for the group in each IsEqual and
  // Match.
  struct Group {
    std::vector<const CellView*> cells;  // never empty once built
  };
  // A group's number is its index here. The maps below keep numbers and not pointers, because the
  // vector moves its elements when it grows.
  std::vector<Group> _groups;
  // From a content key to the groups with that content: more than one when the library does not
  // call their names equal.
  std::unordered_map<std::string, std::vector<std::size_t>> _byContent;
  // The keys are views of the strings the cells hold, not copies, so those strings must outlive
  // the index. The group numbers in each list rise without repeats.
  std::unordered_map<std::string_view, std::vector<std::size_t>> _byString;
};

namespace {

std::string Labels(const std::vector<const CellView*>& iCells) {
  std::string text;
  for (const CellView* cell : iCells) text += (text.empty() ? "" : ", ") + Printable(cell->label);
  return text;
}

void LabelArray(JsonWriter& ioJson, const std::vector<const CellView*>& iCells) {
  ioJson.BeginArray();
  for (const CellView* cell : iCells) ioJson.String(cell->label);
  ioJson.EndArray();
}

void StringArray(JsonWriter& ioJson, const std::vector<std::string>& iStrings) {
  ioJson.BeginArray();
  for (const std::string& text : iStrings) ioJson.String(text);
  ioJson.EndArray();
}

// The opening of every JSON document the tool writes: the version of its layout (docs/json-output.md).
void BeginDocument(JsonWriter& ioJson) {
  ioJson.BeginObject();
  ioJson.Member("format", kJsonFormat);
}

// Both kind words are filled up to nine characters, so the strings of simple and composed names
// start in the same column of the dump.
std::string NameText(const CellView& iCell) {
  if (!iCell.name) return "(no name)";
  return std::string(iCell.simple ? "simple   " : "composed ") + Printable(JoinStrings(*iCell.strings));
}

// A cell without a name gives null and not an object with no strings, so a reader can tell "no
// name" from an empty one.
void NameJson(JsonWriter& ioJson, const CellView& iCell) {
  if (!iCell.name) {
    ioJson.Null();
    return;
  }
  ioJson.BeginObject();
  ioJson.Member("kind", iCell.simple ? "simple" : "composed");
  ioJson.Key("strings");
  StringArray(ioJson, *iCell.strings);
  ioJson.EndObject();
}

// Measured on the escaped form, because that is what gets padded and printed: a control byte takes
// one byte in the label but four characters as \xHH.
std::size_t LabelWidth(const std::vector<CellView>& iCells) {
  std::size_t width = 0;
  for (const CellView& cell : iCells) width = std::max(width, Printable(cell.label).size());
  return width;
}

// Text longer than the width is kept whole and pushes the rest of its line to the right; nothing
// is cut.
std::string Padded(std::string iText, std::size_t iWidth) {
  if (iText.size() < iWidth) iText.append(iWidth - iText.size(), ' ');
  return iText;
}

}  // namespace

// Makes any bytes fit to print while keeping the output readable back. A bell byte becomes \x07,
// and a backslash is doubled only where it could be taken for the start of an escape: C:\dir stays
// as it is, while a literal \x07 in the text comes out as \\x07. Text with nothing to escape or
// double is returned unchanged.
std::string Printable(std::string_view iText) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The length of the piece at iAt that is shown as it is, or 0 for a byte shown as \xHH: controls,
  // DEL, the C1 controls (U+0080 to U+009F, which some terminals obey too) and bytes that are not UTF-8.
  const auto plain = [&](std::size_t iAt) -> std::size_t {
    const auto byte = static_cast<unsigned char>(iText[iAt]);
    if (byte < 0x20 || byte == 0x7f) return 0;
    if (byte < 0x80) return 1;
    const std::size_t length = Utf8SequenceLength(iText.substr(iAt));
    // U+0080 to U+009F are encoded as c2 80 to c2 9f, so the second byte decides; from c2 a0 on
    // the characters are shown. Reading that byte is within bounds because the length is already
    // known to be 2. Only c2 is refused here; the byte after it is then judged alone, and U+0085
    // ends up as \xc2\x85.
    if (length == 2 && byte == 0xc2 && static_cast<unsigned char>(iText[iAt + 1]) < 0xa0) return 0;
    return length;
  };
  // The first scan stops at any backslash, even one that will turn out to need no doubling, since
  // that depends on what follows it. If it reaches the end, the slower loop is not needed.
  std::size_t at = 0;
  while (at < iText.size() && iText[at] != '\\' && plain(at) != 0) at += plain(at);
  if (at == iText.size()) return std::string(iText);

  std::string shown(iText.substr(0, at));
  while (at < iText.size()) {
    const std::size_t length = plain(at);
    if (length == 0) {
      const auto byte = static_cast<unsigned char>(iText[at]);
      // High half of the byte first, then the low half: 0x1b gives the digits 1 and b. The array
      // has no closing zero, so its size is passed to append.
      const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      shown.append(escape, sizeof escape);
      ++at;
      continue;
    }
    if (iText[at] == '\\') {
      // A backslash is doubled before an x, before another backslash and before a byte that will
      // itself be written as an escape; otherwise the output could be read in two ways. At the end
      // of the text it stays single, so two backslashes at the end come out as three: the first is
      // doubled, the second has nothing after it.
      const bool beforeEscape =
          at + 1 < iText.size() && (iText[at + 1] == 'x' || iText[at + 1] == '\\' || plain(at + 1) == 0);
      shown += beforeEscape ? "\\\\" : "\\";
      ++at;
      continue;
    }
    shown.append(iText.data() + at, length);
    at += length;
  }
  return shown;
}

namespace {

// A cell's neighbours: a face's edge-adjacent faces, an edge's faces, a vertex's edges; none for a volume.
std::span<const std::uint32_t> Neighbours(const TEVBody& iBody, const CellView& iCell) {
  // The span returned here views the body's own data, so the body has to outlive its use.
  if (iCell.dimension == 2) return iBody.GetAdjacentFaces(iCell.position);
  if (iCell.dimension == 3) return {};
  return iBody.GetCellsBoundedBy(iCell.position);
}

// The labels, separated by spaces; "(none)" for none (a closed edge without vertex).
std::string LabelsOf(const BodyView& iBody, std::span<const std::uint32_t> iPositions) {
  if (iPositions.empty()) return "(none)";
  std::string text;
  for (const std::uint32_t position : iPositions) {
    if (!text.empty()) text += ' ';
    // Positions count from 1 and the vector from 0: position 3 is cells[2]. A position of 0 must
    // not get here.
    text += Printable(iBody.cells[position - 1].label);
  }
  return text;
}

void LabelsJson(JsonWriter& ioJson, const BodyView& iBody, std::span<const std::uint32_t> iPositions) {
  ioJson.BeginArray();
  for (const std::uint32_t position : iPositions) ioJson.String(iBody.cells[position - 1].label);
  ioJson.EndArray();
}

}  // namespace

// Reports cells that stand out from their own kind. A dimension is examined only when at least one
// of its cells has a boundary: with loops on two of three faces the third is returned, but when no
// edge has vertices, no edge is. A body without any boundaries gives an empty list.
std::vector<const CellView*> CellsWithoutBoundary(const ModelView& iModel, const BodyView& iBody) {
  std::vector<const CellView*> cells;
  const TEVBody& body = *iModel.Model().GetBody(iBody.position);
  if (!body.HasBoundaries()) return cells;
  // Faces come first, then edges, each in body order. DescribeIncompleteBoundaries needs the cells
  // grouped like this to write each heading once.
  for (const int dimension : {2, 1}) {
    bool some = false;
    for (const CellView& cell : iBody.cells)
      some = some || (cell.dimension == dimension && body.HasBoundary(cell.position));
    if (!some) continue;
    for (const CellView& cell : iBody.cells)
      if (cell.dimension == dimension && !body.HasBoundary(cell.position)) cells.push_back(&cell);
  }
  return cells;
}

// Expects the cells grouped by dimension, as CellsWithoutBoundary returns them, and starts a new
// heading at each change: "its boundaries are incomplete: faces without loops: F1 F2; edges
// without vertices: E3".
std::string DescribeIncompleteBoundaries(const std::vector<const CellView*>& iCells) {
  std::string text = "its boundaries are incomplete:";
  // No cell has dimension -1, so the first cell gets its heading, and without a semicolon before
  // it.
  int shown = -1;
  for (const CellView* cell : iCells) {
    if (cell->dimension != shown) {
      if (shown != -1) text += ";";
      text += cell->dimension == 2 ? " faces without loops:" : " edges without vertices:";
      shown = cell->dimension;
    }
    text += " " + Printable(cell->label);
  }
  return text;
}

// A null iOnly shows all bodies; otherwise it must point to one of this model's own BodyViews,
// because bodies are compared by address. iTopology affects the text alone: the JSON writes
// boundaries and neighbours for every body that has them.
void WriteDump(const ModelView& iModel, const BodyView* iOnly, bool iJson, std::ostream& iOut,
               bool iTopology) {
  // An attribute's number is the model's (CellView::attributeNumber), whatever is shown. A number shown
  // on several of the cells shown is one attribute object, and so one name object, shared by them.
  std::vector<const BodyView*> bodies;
  for (const BodyView& body : iModel.Bodies())
    if (!iOnly || &body == iOnly) bodies.push_back(&body);
  // Counts the shown cells per attribute number, one slot for each number up to AttributeCount.
  // Slot 0 collects the cells without an attribute, which is why the loops over this array start
  // at 1.
  std::vector<std::size_t> carried(iModel.AttributeCount() + 1, 0);
  for (const BodyView* body : bodies)
    for (const CellView& cell : body->cells) ++carried[cell.attributeNumber];
  // The cells of each shared attribute, grouped by number in one array: first[n] is where the cells of
  // attribute n start.
  std::vector<std::size_t> first(carried.size() + 1, 0);
  // Running offsets, in which an attribute on a single cell takes no room. With carried = {4, 1,
  // 3, 2}, first becomes {0, 0, 0, 3, 5}: attribute 2 owns places 0 to 2, attribute 3 owns places
  // 3 and 4, and attribute 1 has an empty range.
  for (std::size_t n = 1; n < carried.size(); ++n)
    first[n + 1] = first[n] + (carried[n] > 1 ? carried[n] : 0);
  std::vector<const CellView*> sharing(first.back());
  {
    // Write cursors, one per attribute, that start where its range starts. They are a copy because
    // first must keep the starts for sharedCells. Cells are placed in the order they are shown, so
    // each range keeps that order.
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    for (const BodyView* body : bodies)
      for (const CellView& cell : body->cells)
        if (cell.attributeNumber && carried[cell.attributeNumber] > 1)
          sharing[next[cell.attributeNumber]++] = &cell;
  }
  // Copies out the range from first[n] up to first[n + 1], so the number must be a real slot of
  // carried.
  const auto sharedCells = [&](std::size_t iNumber) {
    return std::vector<const CellView*>(sharing.begin() + static_cast<std::ptrdiff_t>(first[iNumber]),
                                        sharing.begin() + static_cast<std::ptrdiff_t>(first[iNumber + 1]));
  };

  if (iJson) {
    JsonWriter json(iOut);
    BeginDocument(json);
    json.Member("model", iModel.Path());
    json.Key("bodies");
    json.BeginArray();
    for (const BodyView* body : bodies) {
      const TEVBody& modelBody = *iModel.Model().GetBody(body->position);
      // When the body has no boundaries at all, the keys "boundary" and "neighbours" are left out
      // of its cells. When it has some, a cell without its own gets a null boundary, so the two
      // cases stay distinct for a reader.
      const bool topology = modelBody.HasBoundaries();
      json.BeginObject();
      json.Member("body", body->name);
      json.Member("position", body->position);
      json.Key("cells");
      json.BeginArray();
      for (const CellView& cell : body->cells) {
        if (!iOut) break;  // the output is closed (a pipe whose reader is gone): nothing more is read
        json.BeginObject();
        json.Member("cell", cell.label);
        json.Member("position", cell.position);
        json.Member("kind", DimensionName(cell.dimension));
        json.Key("name");
        NameJson(json, cell);
        json.Key("attribute");
        if (cell.attributeNumber) {
          json.Number(cell.attributeNumber);
        } else {
          json.Null();
        }
        if (topology) {
          json.Key("boundary");
          if (modelBody.HasBoundary(cell.position)) {
            json.BeginArray();
            // Groups count from 1, and each becomes an array of its own inside "boundary", as in
            // [["e1","e2"],["e3"]], so the grouping survives in the JSON.
            for (int g = 1; g <= modelBody.GetBoundaryGroupCount(cell.position); ++g)
              LabelsJson(json, *body, modelBody.GetBoundaryGroup(cell.position, g));
            json.EndArray();
          } else {
            json.Null();
          }
          json.Key("neighbours");
          LabelsJson(json, *body, Neighbours(modelBody, cell));
        }
        json.EndObject();
      }
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.Key("shared");
    json.BeginArray();
    for (std::size_t n = 1; n < carried.size(); ++n) {
      if (carried[n] < 2) continue;
      json.BeginObject();
      json.Member("attribute", n);
      json.Key("cells");
      LabelArray(json, sharedCells(n));
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.Finish();
    return;
  }

  for (const BodyView* body : bodies) {
    std::size_t named = 0;
    for (const CellView& cell : body->cells) named += cell.name ? 1 : 0;
    iOut << "body " << body->position << " " << Printable(body->name) << ": " << body->cells.size()
         << " cells, " << named << " named\n";
    const std::size_t width = LabelWidth(body->cells);
    const TEVBody& modelBody = *iModel.Model().GetBody(body->position);
    const bool topology = iTopology && modelBody.HasBoundaries();
    for (const CellView& cell : body->cells) {
      if (!iOut) break;  // the output is closed (a pipe whose reader is gone): nothing more is read
      // Shows "-" without an attribute, "a7" for attribute 7 on one shown cell and "a7*" when
      // several shown cells carry it. The star refers to the list at the end of the dump, and
      // since carried counts only shown bodies, it can disappear when a single body is dumped.
      std::string attribute = "-";
      if (cell.attributeNumber) {
        attribute = 'a';
        attribute += std::to_string(cell.attributeNumber);
        if (carried[cell.attributeNumber] > 1) attribute += '*';
      }
      iOut << "  " << Padded(Printable(cell.label), width) << "  " << Padded(DimensionName(cell.dimension), 6)
           << "  " << Padded(attribute, 6) << "  " << NameText(cell) << "\n";
      if (!topology) continue;
      if (modelBody.HasBoundary(cell.position)) {
        iOut << "      bounded by:";
        // Groups are set apart by a bar, as in "bounded by: e1 e2 | e3". A group without cells
        // reads "(none)".
        for (int g = 1; g <= modelBody.GetBoundaryGroupCount(cell.position); ++g)
          iOut << (g > 1 ? " |" : "") << " " << LabelsOf(*body, modelBody.GetBoundaryGroup(cell.position, g));
        iOut << "\n";
      }
      const std::span<const std::uint32_t> neighbours = Neighbours(modelBody, cell);
      if (!neighbours.empty()) iOut << "      neighbours: " << LabelsOf(*body, neighbours) << "\n";
    }
  }
  // The heading waits for the first shared attribute, so a dump without any does not end in an
  // empty section.
  bool header = false;
  for (std::size_t n = 1; n < carried.size(); ++n) {
    if (carried[n] < 2) continue;
    if (!header) iOut << "shared name attributes (*):\n";
    header = true;
    iOut << "  a" << n << ": " << Labels(sharedCells(n)) << "\n";
  }
}

// Answers each query in every chosen body, and in both forms leaves out a body with neither an
// equal nor a matching cell. A null iOnly searches all bodies; otherwise it is compared by
// address, as in WriteDump.
void WriteResolve(const ModelView& iModel, const std::vector<NameQuery>& iQueries, const BodyView* iOnly,
                  bool iJson, std::ostream& iOut) {
  // The indexes are built once, before the first query, so further queries cost lookups and not
  // another pass over the cells.
  std::vector<std::pair<const BodyView*, NameIndex>> indexes;
  for (const BodyView& body : iModel.Bodies())
    if (!iOnly || &body == iOnly) indexes.emplace_back(&body, NameIndex(body));

  if (iJson) {
    JsonWriter json(iOut);
    BeginDocument(json);
    json.Member("model", iModel.Path());
    json.Key("names");
    json.BeginArray();
    for (const NameQuery& query : iQueries) {
      json.BeginObject();
      json.Member("query", query.shown);
      json.Member("kind", query.name->IsSimple() ? "simple" : "composed");
      json.Key("strings");
      StringArray(json, query.strings);
      json.Key("bodies");
      json.BeginArray();
      for (const auto& [body, index] : indexes) {
        // found is kept beside the copy made from it, because Matching needs the original address
        // to leave the equal group out.
        const std::vector<const CellView*>* found = index.Equal(query.name.Get(), query.strings);
        const std::vector<const CellView*> equal = found ? *found : std::vector<const CellView*>();
        const std::vector<const CellView*> matching = index.Matching(query.name.Get(), query.strings, found);
        if (equal.empty() && matching.empty()) continue;
        json.BeginObject();
        json.Member("body", body->name);
        json.Key("equal");
        LabelArray(json, equal);
        json.Key("matching");
        LabelArray(json, matching);
        json.Key("ambiguous");
        // One equal cell is an answer, and more than one is a choice the name cannot make. No
        // equal cell, with only matching ones, is not called ambiguous.
        json.Bool(equal.size() > 1);
        json.EndObject();
      }
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.Finish();
    return;
  }

  for (const NameQuery& query : iQueries) {
    iOut << Printable(query.shown) << ": " << (query.name->IsSimple() ? "simple " : "composed ")
         << Printable(JoinStrings(query.strings)) << "\n";
    bool any = false;
    for (const auto& [body, index] : indexes) {
      const std::vector<const CellView*>* found = index.Equal(query.name.Get(), query.strings);
      const std::vector<const CellView*> equal = found ? *found : std::vector<const CellView*>();
      const std::vector<const CellView*> matching = index.Matching(query.name.Get(), query.strings, found);
      if (equal.empty() && matching.empty()) continue;
      any = true;
      // The pieces give lines such as "equal A", "ambiguous, 2 equal cells A, B; matching C" or
      // "no equal cell; matching C". Bodies with neither kind were skipped above, so "no equal
      // cell" is followed by a matching list.
      std::string line;
      if (equal.size() == 1) line = "equal " + Labels(equal);
      if (equal.size() > 1)
        line = "ambiguous, " + std::to_string(equal.size()) + " equal cells " + Labels(equal);
      if (equal.empty()) line = "no equal cell";
      if (!matching.empty()) line += "; matching " + Labels(matching);
      iOut << "  " << Printable(body->name) << ": " << line << "\n";
    }
    if (!any) iOut << "  no cell has this name or shares a string with it\n";
  }
}

// These words are written to the JSON as status values and as the keys of the counts, so changing
// one changes the output format. The switch has no default, which lets a compiler warn when an
// enumerator is added without a word.
const char* StabilityName(Stability iStability) {
  switch (iStability) {
    case Stability::kKept:
      return "kept";
    case Stability::kKeptWithChanges:
      return "kept_with_changes";
    case Stability::kAmbiguous:
      return "ambiguous";
    case Stability::kRelated:
      return "related";
    case Stability::kLost:
      return "lost";
    case Stability::kNew:
      return "new";
  }
  return "?";
}

const char* PairingName(TEVGNStabilityReport::Pairing iPairing) {
  switch (iPairing) {
    case TEVGNStabilityReport::Pairing::kFinalResult:
      return "final_result";
    case TEVGNStabilityReport::Pairing::kOperation:
      return "operation";
    case TEVGNStabilityReport::Pairing::kLabel:
      return "label";
    case TEVGNStabilityReport::Pairing::kUnpaired:
      return "unpaired";
  }
  // Reached only by a value that is none of the enumerators above.
  return "?";
}

// Pairs the bodies of the two models, then judges each pair by itself: a pair that cannot be
// judged keeps its place in the result with an error and no report, and the others go on. The
// entries point into the Bodies of iOld and iNew, so both models must outlive the result.
std::vector<BodyStability> CompareModels(const ModelView& iOld, const ModelView& iNew,
                                         const std::string* iOnly) {
  // The bodies as the library pairs them: label, operation, and the final result (the last body).
  const auto describe = [](const ModelView& iModel) {
    std::vector<TEVGNStabilityReport::BodyInfo> bodies;
    for (const BodyView& body : iModel.Bodies()) bodies.push_back({body.name, body.operation, false});
    // The last body counts as the model's final result; a model without bodies has none to mark.
    if (!bodies.empty()) bodies.back().final = true;
    return bodies;
  };
  const std::vector<TEVGNStabilityReport::BodyInfo> oldBodies = describe(iOld);
  const std::vector<TEVGNStabilityReport::BodyInfo> newBodies = describe(iNew);
  std::vector<BodyStability> result;
  for (const TEVGNStabilityReport::BodyPair& pair : TEVGNStabilityReport::PairBodies(oldBodies, newBodies)) {
    BodyStability body;
    // A negative index from the library means the pair has no body on that side, and the pointer
    // then stays unset.
    if (pair.oldBody >= 0) body.oldBody = &iOld.Bodies()[static_cast<std::size_t>(pair.oldBody)];
    if (pair.newBody >= 0) body.newBody = &iNew.Bodies()[static_cast<std::size_t>(pair.newBody)];
    body.pairing = pair.pairing;
    // The filter comes after the pairing, so that asking for one body cannot change which bodies
    // are paired or which is final. A name on either side is enough, which keeps a pair whose body
    // was renamed.
    if (iOnly && !(body.oldBody && body.oldBody->name == *iOnly) &&
        !(body.newBody && body.newBody->name == *iOnly))
      continue;
    result.push_back(std::move(body));
  }

  TEVGNRefPtr<TEVGNNameManager> manager;
  TEVGNSession session;
  for (BodyStability& body : result) {
    // One capture for each pair, so that the traces added to an error belong to that pair and not
    // to an earlier one.
    TraceCapture capture;
    // The manager is made for the first pair and then reused; if that fails, the next pair tries
    // again.
    if (!manager && (FAILED(session.CreateNameManager(manager.Out())) || !manager)) {
      body.error = "the library gave no name manager";
      continue;
    }
    auto report = std::make_shared<TEVGNStabilityReport>();
    // A side without a body is passed on as an empty TEVBody_var, so bodies found in only one
    // model go through the same Compare.
    const TEVBody_var oldBody = body.oldBody ? iOld.Model().GetBody(body.oldBody->position) : TEVBody_var();
    const TEVBody_var newBody = body.newBody ? iNew.Model().GetBody(body.newBody->position) : TEVBody_var();
    if (FAILED(report->Compare(oldBody, *manager, newBody, *manager))) {
      body.error = "the bodies cannot be judged";
      for (const TEVSysTrace& trace : capture.Traces()) body.error += "; " + DescribeTrace(trace);
      continue;
    }
    // The counts and the unnamed cells have to be read before the move below, after which the
    // local report pointer is empty.
    body.counts = report->Counts();
    body.unnamedOld = report->UnnamedOld();
    body.report = std::move(report);
  }
  return result;
}

namespace {

// What a diff line says, as the text and the JSON write it.
class DiffLines {
 public:
  // Keeps a reference, so the BodyStability must outlive this object. The methods that read the
  // report need it to be set; for a body with an error, only construction is allowed.
  DiffLines(const BodyStability& iBody) : _body(iBody) {}

  // Positions count from 1 and 0 stands for no cell, so callers test for 0 first: Index(0) would
  // wrap round to a huge index.
  const std::string& OldLabel(int iPosition) const { return _body.oldBody->cells[Index(iPosition)].label; }
  const std::string& NewLabel(int iPosition) const { return _body.newBody->cells[Index(iPosition)].label; }

  // The new cells of the line: the cell resolved to or the new cell, else the ranked candidates.
  std::vector<int> NewCells(const TEVGNStabilityLine& iLine) const {
    if (iLine.newPosition) return {iLine.newPosition};
    std::vector<int> cells;
    // A lost line gives no cells here. What the report suggests for it is written separately, so
    // that a suggestion is not taken for an answer.
    if (iLine.verdict != Stability::kLost)
      for (const TEVGNResolution::Candidate& candidate : _body.report->Candidates(iLine))
        cells.push_back(candidate.position);
    return cells;
  }
  // Scores beside the cells when there is a choice to show (several candidates) and a neighbourhood
  // to score by (without one every score is 0).
  bool Scored(const TEVGNStabilityLine& iLine) const {
    const auto candidates = _body.report->Candidates(iLine);
    return !iLine.newPosition && iLine.verdict != Stability::kLost && !candidates.empty() &&
           candidates.front().stored > 0;
  }

  std::string Back(const TEVGNStabilityLine& iLine) const {
    if (!iLine.backJudged) return {};
    // Asked before the back position, so that a line that holds both ways reads "one-to-one" and
    // does not name the cell it leads back to.
    if (iLine.OneToOne()) return "one-to-one";
    if (iLine.backPosition) return "back to " + Printable(OldLabel(iLine.backPosition));
    return iLine.backOutcome == TEVGNResolution::Outcome::kAmbiguous ? "back ambiguous" : "back lost";
  }

  std::string Why(const TEVGNStabilityLine& iLine, bool iBack) const {
    TEVGNResolution resolution;
    // A resolution the report cannot give becomes an empty text, so the JSON still has its "why"
    // member.
    if (FAILED(_body.report->GetResolution(iLine, iBack, resolution))) return {};
    return resolution.why;
  }

  // The text's why of a line, read from the report once: the library's words, then the neighbours
  // that decided, by the labels of the cells that carry them where they were found (the new body
  // forward, the old one back) and the operations that made their names, read from the model the cells
  // are in.
  void WriteWhy(const TEVGNStabilityLine& iLine, bool iBack, const ModelView& iModel,
                std::ostream& iOut) const {
    TEVGNResolution resolution;
    if (FAILED(_body.report->GetResolution(iLine, iBack, resolution))) return;
    iOut << (iBack ? "      back: " : "      why: ") << Printable(resolution.why) << "\n";
    // Slot 0 belongs to the new body and slot 1 to the old one, in both caches. A slot is filled
    // once, so the model passed for a direction must stay the same: the new model forward, the old
    // one back.
    const std::size_t side = iBack ? 1 : 0;
    const BodyView* body = iBack ? _body.oldBody : _body.newBody;
    if (resolution.deciders.empty() || !body) return;
    // Read only when a line has deciders to name, because it goes over all cells of the body.
    // Later lines of the same side reuse it.
    if (!_labels[side]) _labels[side] = std::make_unique<const CellLabels>(*body);
    if (!_origins[side]) _origins[side] = std::make_unique<const NameOrigins>(iModel);
    iOut << "      " << DecidersLine(resolution, *_labels[side], _origins[side].get()) << "\n";
  }

 private:
  static std::size_t Index(int iPosition) { return static_cast<std::size_t>(iPosition - 1); }
  const BodyStability& _body;
  // The labels by name of the new body and of the old one, read on first use.
  mutable std::array<std::unique_ptr<const CellLabels>, 2> _labels;
  // Which body of the new model and of the old one first carries each name, read on first use.
  mutable std::array<std::unique_ptr<const NameOrigins>, 2> _origins;
};

// Three decimals, rounded: two thirds gives "0.667". The size passed to snprintf keeps a longer
// number from running over the buffer.
std::string Score(double iScore) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", iScore);
  return text;
}

}  // namespace

// Writes what CompareModels found. iOld and iNew must be the models it was given, in the same
// order, because labels, paths and origins are read from them. iExplain adds the reasons, forward
// and back.
void WriteDiff(const ModelView& iOld, const ModelView& iNew, const std::vector<BodyStability>& iBodies,
               bool iJson, std::ostream& iOut, bool iExplain) {
  // Starts at zero and adds up the counts of all bodies, slot by slot. A slot number is cast back
  // to Stability for its word, so the enumerators must run from 0 to kStabilityCount - 1.
  std::array<std::size_t, kStabilityCount> totals{};
  for (const BodyStability& body : iBodies)
    for (std::size_t s = 0; s < totals.size(); ++s) totals[s] += body.counts[s];
  const auto countsJson = [](JsonWriter& ioJson, const std::array<std::size_t, kStabilityCount>& iCounts) {
    ioJson.BeginObject();
    for (std::size_t s = 0; s < iCounts.size(); ++s)
      ioJson.Member(StabilityName(static_cast<Stability>(s)), iCounts[s]);
    ioJson.EndObject();
  };
  const auto countsText = [](const std::array<std::size_t, kStabilityCount>& iCounts) {
    std::string text;
    for (std::size_t s = 0; s < iCounts.size(); ++s)
      text += (s ? ", " : "") + std::string(StabilityName(static_cast<Stability>(s))) + " " +
              std::to_string(iCounts[s]);
    return text;
  };
  const auto outcomeName = [](TEVGNResolution::Outcome iOutcome) {
    return iOutcome == TEVGNResolution::Outcome::kResolved    ? "resolved"
           : iOutcome == TEVGNResolution::Outcome::kAmbiguous ? "ambiguous"
                                                              : "lost";
  };

  if (iJson) {
    const auto nameOrNull = [](JsonWriter& ioJson, const BodyView* iBody) {
      if (iBody) {
        ioJson.String(iBody->name);
      } else {
        ioJson.Null();
      }
    };
    JsonWriter json(iOut);
    json.BeginObject();
    // The diff layout has its own version number, so this does not go through BeginDocument, which
    // writes kJsonFormat.
    json.Member("format", kDiffJsonFormat);
    json.Member("old", iOld.Path());
    json.Member("new", iNew.Path());
    json.Key("bodies");
    json.BeginArray();
    for (const BodyStability& body : iBodies) {
      json.BeginObject();
      json.Key("old");
      nameOrNull(json, body.oldBody);
      json.Key("new");
      nameOrNull(json, body.newBody);
      json.Member("pairing", PairingName(body.pairing));
      // The key is present only for a pair that could not be judged. Its report is null, so
      // "cells" is then an empty array, and the document keeps its shape.
      if (!body.error.empty()) json.Member("error", body.error);
      json.Key("cells");
      json.BeginArray();
      const DiffLines lines(body);
      // The report's own lines, never a copy (a conditional between a reference and a temporary would
      // copy them all).
      static const std::vector<TEVGNStabilityLine> kNoLines;
      const std::vector<TEVGNStabilityLine>& all = body.report ? body.report->Lines() : kNoLines;
      for (const TEVGNStabilityLine& line : all) {
        if (!iOut) break;  // the output is closed (a pipe whose reader is gone): nothing more is read
        json.BeginObject();
        json.Member("status", StabilityName(line.verdict));
        json.Key("old");
        if (line.oldPosition) {
          json.String(lines.OldLabel(line.oldPosition));
        } else {
          json.Null();
        }
        json.Key("new");
        json.BeginArray();
        for (const int cell : lines.NewCells(line)) json.String(lines.NewLabel(cell));
        json.EndArray();
        if (line.verdict != Stability::kNew) {
          json.Key("candidates");
          json.BeginArray();
          // One key serves two meanings, told apart by "status": for a lost cell these are
          // suggestions, for the others the ranked candidates.
          const auto candidates = line.verdict == Stability::kLost ? body.report->Suggestions(line)
                                                                   : body.report->Candidates(line);
          for (const TEVGNResolution::Candidate& candidate : candidates) {
            json.BeginObject();
            json.Member("cell", lines.NewLabel(candidate.position));
            json.Key("score");
            json.Fraction(candidate.score);
            json.EndObject();
          }
          json.EndArray();
        }
        if (line.verdict == Stability::kKeptWithChanges || line.verdict == Stability::kRelated) {
          json.Key("changed");
          json.BeginArray();
          // Changed neighbours are cells of the old body and added ones cells of the new body, so
          // each list takes its labels from a different side.
          for (const int cell : body.report->ChangedNeighbours(line)) json.String(lines.OldLabel(cell));
          json.EndArray();
          json.Key("added");
          json.BeginArray();
          for (const int cell : body.report->AddedNeighbours(line)) json.String(lines.NewLabel(cell));
          json.EndArray();
        }
        if (!line.claimants.empty()) {
          json.Key("claimed_with");
          json.BeginArray();
          for (const int cell : line.claimants)
            if (cell != line.oldPosition) json.String(lines.OldLabel(cell));
          json.EndArray();
        }
        if (line.backJudged) {
          json.Key("back");
          json.BeginObject();
          json.Member("outcome", outcomeName(line.backOutcome));
          json.Key("cell");
          if (line.backPosition) {
            json.String(lines.OldLabel(line.backPosition));
          } else {
            json.Null();
          }
          json.Key("one_to_one");
          json.Bool(line.OneToOne());
          if (iExplain) json.Member("why", lines.Why(line, true));
          json.EndObject();
        }
        if (iExplain && line.verdict != Stability::kNew) json.Member("why", lines.Why(line, false));
        json.EndObject();
      }
      json.EndArray();
      json.Member("unnamed_old", body.unnamedOld);
      json.Key("counts");
      countsJson(json, body.counts);
      json.EndObject();
    }
    json.EndArray();
    json.Key("counts");
    countsJson(json, totals);
    json.EndObject();
    json.Finish();
    return;
  }

  for (const BodyStability& body : iBodies) {
    const std::string pairing = std::string(" (paired by ") + PairingName(body.pairing) + ")";
    if (body.oldBody && body.newBody) {
      iOut << Printable(body.oldBody->name) << ": body " << body.oldBody->position << " of "
           << Printable(iOld.Path()) << " -> body " << body.newBody->position << " of "
           << Printable(iNew.Path());
      if (body.newBody->name != body.oldBody->name) iOut << " (" << Printable(body.newBody->name) << ")";
      iOut << pairing << "\n";
    } else if (body.oldBody) {
      iOut << Printable(body.oldBody->name) << ": only in " << Printable(iOld.Path()) << "\n";
    } else {
      // Reads newBody without a test: a pair must have at least one side, and the two branches
      // above have taken those with an old body.
      iOut << Printable(body.newBody->name) << ": only in " << Printable(iNew.Path()) << "\n";
    }
    // Has to come before the lines are read, because a body with an error has no report.
    if (!body.error.empty()) {
      iOut << "  " << body.error << "\n";
      continue;
    }
    const DiffLines lines(body);
    // The widest old label sets the column. Lines of new cells have no old label and are filled
    // with blanks to the same width, so what follows lines up.
    std::size_t width = 0;
    for (const TEVGNStabilityLine& line : body.report->Lines())
      width = std::max(width, line.oldPosition ? Printable(lines.OldLabel(line.oldPosition)).size() : 0);
    for (const TEVGNStabilityLine& line : body.report->Lines()) {
      if (!iOut) break;  // the output is closed (a pipe whose reader is gone): nothing more is read
      // The longest status word, kept_with_changes, has 17 characters, so 18 leaves a space after
      // it.
      std::string text =
          "  " + Padded(StabilityName(line.verdict), 18) +
          Padded(line.oldPosition ? Printable(lines.OldLabel(line.oldPosition)) : std::string(), width);
      const bool scored = lines.Scored(line);
      const std::vector<int> cells = lines.NewCells(line);
      if (!cells.empty())
        text += line.verdict == Stability::kNew       ? "    "
                : line.verdict == Stability::kRelated ? "  ~ "
                                                      : "  = ";
      const auto candidates = body.report->Candidates(line);
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c) text += ", ";
        text += Printable(lines.NewLabel(cells[c]));
        // candidates[c] belongs to cells[c] because Scored is true only when NewCells built its
        // list from these same candidates, in the same order.
        if (scored) text += " " + Score(candidates[c].score);
        if (text.size() >= 1 << 16) {  // a line of 20,000 candidates goes out in pieces
          iOut << text;
          text.clear();
        }
      }
      if (line.verdict == Stability::kLost && !body.report->Suggestions(line).empty()) {
        text += "  suggested ";
        bool first = true;
        for (const TEVGNResolution::Candidate& suggestion : body.report->Suggestions(line)) {
          text += (first ? "" : ", ") + Printable(lines.NewLabel(suggestion.position)) + " " +
                  Score(suggestion.score);
          first = false;
        }
      }
      const std::string back = lines.Back(line);
      if (!back.empty()) text += "  " + back;
      // Narrower than the JSON, which lists changed and added neighbours for every related line:
      // here a related line needs one settled new cell.
      if (line.verdict == Stability::kKeptWithChanges ||
          (line.verdict == Stability::kRelated && line.newPosition)) {
        std::string changed, added;
        for (const int cell : body.report->ChangedNeighbours(line))
          changed += (changed.empty() ? "" : " ") + Printable(lines.OldLabel(cell));
        for (const int cell : body.report->AddedNeighbours(line))
          added += (added.empty() ? "" : " ") + Printable(lines.NewLabel(cell));
        if (!changed.empty()) text += "; changed " + changed;
        if (!added.empty()) text += "; added " + added;
      }
      if (!line.claimants.empty()) {
        text += "; claimed with";
        for (const int cell : line.claimants)
          if (cell != line.oldPosition) text += " " + Printable(lines.OldLabel(cell));
      }
      iOut << text << "\n";
      if (iExplain && line.verdict != Stability::kNew) {
        // Each direction gets the model its answer lies in: the new one for the way forward, the
        // old one for the way back.
        lines.WriteWhy(line, false, iNew, iOut);
        if (line.backJudged) lines.WriteWhy(line, true, iOld, iOut);
      }
    }
    iOut << "  " << countsText(body.counts);
    if (body.unnamedOld) iOut << " (" << body.unnamedOld << " old cells without name)";
    iOut << "\n";
  }
  // With a single body the total would only repeat the line above it.
  if (iBodies.size() > 1) iOut << "total: " << countsText(totals) << "\n";
}

// Writes one object for each check, with its lists present even when empty. "ok" is copied from
// the check and not derived from those lists, and each check must point to its body.
void WriteCheckJson(const ModelView& iModel, const std::vector<BodyCheck>& iChecks, std::ostream& iOut) {
  // Counted before the writing starts, although the number goes out last, beside the number of
  // bodies checked.
  std::size_t failed = 0;
  for (const BodyCheck& check : iChecks) failed += check.ok ? 0 : 1;
  JsonWriter json(iOut);
  BeginDocument(json);
  json.Member("model", iModel.Path());
  json.Key("bodies");
  json.BeginArray();
  for (const BodyCheck& check : iChecks) {
    json.BeginObject();
    json.Member("body", check.body->name);
    json.Member("position", check.body->position);
    json.Key("ok");
    json.Bool(check.ok);
    json.Key("traces");
    json.BeginArray();
    for (const TEVSysTrace& trace : check.traces) {
      json.BeginObject();
      json.Member("code", trace.code);
      json.Member("name", trace.name);
      json.EndObject();
    }
    json.EndArray();
    json.Key("identifier_only");
    json.BeginArray();
    for (const std::string& label : check.identifierOnly) json.String(label);
    json.EndArray();
    json.Key("without_boundary");
    json.BeginArray();
    for (const std::string& label : check.withoutBoundary) json.String(label);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Member("checked", iChecks.size());
  json.Member("failed", failed);
  json.EndObject();
  json.Finish();
}

}  // namespace tevgn
