#include "Reports.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "JsonWriter.h"
#include "TEVGNName.h"

namespace tevgn {

namespace {

// Cells of a body indexed by the content of their names: equal names hold the same set of strings, so
// the sorted distinct strings are a key under which equal names meet; the library's own IsEqual and
// Match give the verdict on the candidates found.
class NameIndex {
 public:
  explicit NameIndex(const BodyView& iBody) {
    for (const CellView& cell : iBody.cells) {
      if (!cell.name) continue;
      _byContent[ContentKey(cell.strings)].push_back(&cell);
      for (const std::string& text : cell.strings) {
        std::vector<const CellView*>& cells = _byString[text];
        if (cells.empty() || cells.back() != &cell) cells.push_back(&cell);
      }
    }
  }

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

  std::vector<const CellView*> Equal(const TEVGNName* iName, const std::vector<std::string>& iStrings) const {
    std::vector<const CellView*> equal;
    const auto it = _byContent.find(ContentKey(iStrings));
    if (it == _byContent.end()) return equal;
    for (const CellView* cell : it->second) {
      bool same = false;
      if (SUCCEEDED(iName->IsEqual(cell->name, same)) && same) equal.push_back(cell);
    }
    return equal;
  }

  // Cells whose names share a string with the name but are not equal to it, in body order.
  std::vector<const CellView*> Matching(const TEVGNName* iName, const std::vector<std::string>& iStrings,
                                        const std::vector<const CellView*>& iEqual) const {
    std::set<const CellView*> candidates;
    for (const std::string& text : iStrings) {
      const auto it = _byString.find(text);
      if (it != _byString.end()) candidates.insert(it->second.begin(), it->second.end());
    }
    std::vector<const CellView*> matching;
    for (const CellView* cell : candidates) {
      if (std::find(iEqual.begin(), iEqual.end(), cell) != iEqual.end()) continue;
      bool match = false;
      if (SUCCEEDED(iName->Match(cell->name, match)) && match) matching.push_back(cell);
    }
    std::sort(matching.begin(), matching.end(),
              [](const CellView* iA, const CellView* iB) { return iA->position < iB->position; });
    return matching;
  }

 private:
  std::unordered_map<std::string, std::vector<const CellView*>> _byContent;
  std::unordered_map<std::string_view, std::vector<const CellView*>> _byString;
};

std::string Labels(const std::vector<const CellView*>& iCells) {
  std::string text;
  for (const CellView* cell : iCells) text += (text.empty() ? "" : ", ") + cell->label;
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

std::string NameText(const CellView& iCell) {
  if (!iCell.name) return "(no name)";
  return std::string(iCell.simple ? "simple   " : "composed ") + JoinStrings(iCell.strings);
}

void NameJson(JsonWriter& ioJson, const CellView& iCell) {
  if (!iCell.name) {
    ioJson.Null();
    return;
  }
  ioJson.BeginObject();
  ioJson.Member("kind", iCell.simple ? "simple" : "composed");
  ioJson.Key("strings");
  StringArray(ioJson, iCell.strings);
  ioJson.EndObject();
}

std::size_t LabelWidth(const std::vector<CellView>& iCells) {
  std::size_t width = 0;
  for (const CellView& cell : iCells) width = std::max(width, cell.label.size());
  return width;
}

std::string Padded(std::string iText, std::size_t iWidth) {
  if (iText.size() < iWidth) iText.append(iWidth - iText.size(), ' ');
  return iText;
}

}  // namespace

void WriteDump(const ModelView& iModel, const BodyView* iOnly, bool iJson, std::ostream& iOut) {
  // An attribute's number is the model's (CellView::attributeNumber), whatever is shown. A number shown
  // on several of the cells shown is one attribute object, and so one name object, shared by them.
  std::vector<const BodyView*> bodies;
  for (const BodyView& body : iModel.Bodies())
    if (!iOnly || &body == iOnly) bodies.push_back(&body);
  std::vector<std::size_t> carried(iModel.AttributeCount() + 1, 0);
  for (const BodyView* body : bodies)
    for (const CellView& cell : body->cells) ++carried[cell.attributeNumber];
  // The cells of each shared attribute, grouped by number in one array: first[n] is where the cells of
  // attribute n start.
  std::vector<std::size_t> first(carried.size() + 1, 0);
  for (std::size_t n = 1; n < carried.size(); ++n)
    first[n + 1] = first[n] + (carried[n] > 1 ? carried[n] : 0);
  std::vector<const CellView*> sharing(first.back());
  {
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    for (const BodyView* body : bodies)
      for (const CellView& cell : body->cells)
        if (cell.attributeNumber && carried[cell.attributeNumber] > 1)
          sharing[next[cell.attributeNumber]++] = &cell;
  }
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
      json.BeginObject();
      json.Member("body", body->name);
      json.Member("position", body->position);
      json.Key("cells");
      json.BeginArray();
      for (const CellView& cell : body->cells) {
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
    iOut << "body " << body->position << " " << body->name << ": " << body->cells.size() << " cells, "
         << named << " named\n";
    const std::size_t width = LabelWidth(body->cells);
    for (const CellView& cell : body->cells) {
      std::string attribute = "-";
      if (cell.attributeNumber) {
        attribute = 'a';
        attribute += std::to_string(cell.attributeNumber);
        if (carried[cell.attributeNumber] > 1) attribute += '*';
      }
      iOut << "  " << Padded(cell.label, width) << "  " << Padded(DimensionName(cell.dimension), 6) << "  "
           << Padded(attribute, 6) << "  " << NameText(cell) << "\n";
    }
  }
  bool header = false;
  for (std::size_t n = 1; n < carried.size(); ++n) {
    if (carried[n] < 2) continue;
    if (!header) iOut << "shared name attributes (*):\n";
    header = true;
    iOut << "  a" << n << ": " << Labels(sharedCells(n)) << "\n";
  }
}

void WriteResolve(const ModelView& iModel, const std::vector<NameQuery>& iQueries, const BodyView* iOnly,
                  bool iJson, std::ostream& iOut) {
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
        const std::vector<const CellView*> equal = index.Equal(query.name.Get(), query.strings);
        const std::vector<const CellView*> matching = index.Matching(query.name.Get(), query.strings, equal);
        if (equal.empty() && matching.empty()) continue;
        json.BeginObject();
        json.Member("body", body->name);
        json.Key("equal");
        LabelArray(json, equal);
        json.Key("matching");
        LabelArray(json, matching);
        json.Key("ambiguous");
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
    iOut << query.shown << ": " << (query.name->IsSimple() ? "simple " : "composed ")
         << JoinStrings(query.strings) << "\n";
    bool any = false;
    for (const auto& [body, index] : indexes) {
      const std::vector<const CellView*> equal = index.Equal(query.name.Get(), query.strings);
      const std::vector<const CellView*> matching = index.Matching(query.name.Get(), query.strings, equal);
      if (equal.empty() && matching.empty()) continue;
      any = true;
      std::string line;
      if (equal.size() == 1) line = "equal " + Labels(equal);
      if (equal.size() > 1)
        line = "ambiguous, " + std::to_string(equal.size()) + " equal cells " + Labels(equal);
      if (equal.empty()) line = "no equal cell";
      if (!matching.empty()) line += "; matching " + Labels(matching);
      iOut << "  " << body->name << ": " << line << "\n";
    }
    if (!any) iOut << "  no cell has this name or shares a string with it\n";
  }
}

const char* StabilityName(Stability iStability) {
  switch (iStability) {
    case Stability::kKept:
      return "kept";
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

std::vector<BodyStability> CompareModels(const ModelView& iOld, const ModelView& iNew,
                                         const std::string* iOnly) {
  std::vector<BodyStability> result;
  std::set<const BodyView*> paired;
  for (const BodyView& oldBody : iOld.Bodies()) {
    if (iOnly && oldBody.name != *iOnly) continue;
    BodyStability body;
    body.oldBody = &oldBody;
    body.newBody = iNew.FindBody(oldBody.name);
    if (body.newBody) paired.insert(body.newBody);
    result.push_back(std::move(body));
  }
  for (const BodyView& newBody : iNew.Bodies()) {
    if ((iOnly && newBody.name != *iOnly) || paired.count(&newBody)) continue;
    BodyStability body;
    body.newBody = &newBody;
    result.push_back(std::move(body));
  }

  for (BodyStability& body : result) {
    const BodyView empty;
    const NameIndex newIndex(body.newBody ? *body.newBody : empty);
    const NameIndex oldIndex(body.oldBody ? *body.oldBody : empty);
    if (body.oldBody) {
      for (const CellView& cell : body.oldBody->cells) {
        if (!cell.name) {
          ++body.unnamedOld;
          continue;
        }
        StabilityLine line;
        line.oldCell = &cell;
        line.newCells = newIndex.Equal(cell.name, cell.strings);
        if (line.newCells.size() == 1) {
          line.status = Stability::kKept;
        } else if (line.newCells.size() > 1) {
          line.status = Stability::kAmbiguous;
        } else {
          line.newCells = newIndex.Matching(cell.name, cell.strings, {});
          line.status = line.newCells.empty() ? Stability::kLost : Stability::kRelated;
        }
        body.lines.push_back(std::move(line));
      }
    }
    if (body.newBody) {
      for (const CellView& cell : body.newBody->cells) {
        if (!cell.name || !oldIndex.Equal(cell.name, cell.strings).empty()) continue;
        body.lines.push_back({Stability::kNew, nullptr, {&cell}});
      }
    }
    for (const StabilityLine& line : body.lines) ++body.counts[static_cast<std::size_t>(line.status)];
  }
  return result;
}

void WriteDiff(const ModelView& iOld, const ModelView& iNew, const std::vector<BodyStability>& iBodies,
               bool iJson, std::ostream& iOut) {
  std::array<std::size_t, 5> totals{};
  for (const BodyStability& body : iBodies)
    for (std::size_t s = 0; s < totals.size(); ++s) totals[s] += body.counts[s];
  const auto countsJson = [](JsonWriter& ioJson, const std::array<std::size_t, 5>& iCounts) {
    ioJson.BeginObject();
    for (std::size_t s = 0; s < iCounts.size(); ++s)
      ioJson.Member(StabilityName(static_cast<Stability>(s)), iCounts[s]);
    ioJson.EndObject();
  };
  const auto countsText = [](const std::array<std::size_t, 5>& iCounts) {
    std::string text;
    for (std::size_t s = 0; s < iCounts.size(); ++s)
      text += (s ? ", " : "") + std::string(StabilityName(static_cast<Stability>(s))) + " " +
              std::to_string(iCounts[s]);
    return text;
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
    BeginDocument(json);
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
      json.Key("cells");
      json.BeginArray();
      for (const StabilityLine& line : body.lines) {
        json.BeginObject();
        json.Member("status", StabilityName(line.status));
        json.Key("old");
        if (line.oldCell) {
          json.String(line.oldCell->label);
        } else {
          json.Null();
        }
        json.Key("new");
        LabelArray(json, line.newCells);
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
    if (body.oldBody && body.newBody) {
      iOut << body.oldBody->name << ": body " << body.oldBody->position << " of " << iOld.Path()
           << " -> body " << body.newBody->position << " of " << iNew.Path() << "\n";
    } else if (body.oldBody) {
      iOut << body.oldBody->name << ": only in " << iOld.Path() << "\n";
    } else {
      iOut << body.newBody->name << ": only in " << iNew.Path() << "\n";
    }
    std::size_t width = 0;
    for (const StabilityLine& line : body.lines)
      width = std::max(width, line.oldCell ? line.oldCell->label.size() : 0);
    for (const StabilityLine& line : body.lines) {
      iOut << "  " << Padded(StabilityName(line.status), 10)
           << Padded(line.oldCell ? line.oldCell->label : std::string(), width);
      if (!line.newCells.empty())
        iOut << (line.status == Stability::kRelated ? "  ~ "
                 : line.status == Stability::kNew   ? "    "
                                                    : "  = ")
             << Labels(line.newCells);
      iOut << "\n";
    }
    iOut << "  " << countsText(body.counts);
    if (body.unnamedOld) iOut << " (" << body.unnamedOld << " old cells without name)";
    iOut << "\n";
  }
  if (iBodies.size() > 1) iOut << "total: " << countsText(totals) << "\n";
}

void WriteCheckJson(const ModelView& iModel, const std::vector<BodyCheck>& iChecks, std::ostream& iOut) {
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
    json.EndObject();
  }
  json.EndArray();
  json.Member("checked", iChecks.size());
  json.Member("failed", failed);
  json.EndObject();
  json.Finish();
}

}  // namespace tevgn
