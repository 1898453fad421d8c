#include "Reports.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <unordered_map>

#include "TEVGNName.h"

namespace tevgn {

namespace {

using nlohmann::ordered_json;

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

ordered_json LabelArray(const std::vector<const CellView*>& iCells) {
  ordered_json labels = ordered_json::array();
  for (const CellView* cell : iCells) labels.push_back(cell->label);
  return labels;
}

std::string NameText(const CellView& iCell) {
  if (!iCell.name) return "(no name)";
  return std::string(iCell.simple ? "simple   " : "composed ") + JoinStrings(iCell.strings);
}

ordered_json NameJson(const CellView& iCell) {
  if (!iCell.name) return nullptr;
  return ordered_json{{"kind", iCell.simple ? "simple" : "composed"}, {"strings", iCell.strings}};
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
  // Attributes are numbered in the order they first appear; a number shown on several cells is one
  // attribute object, and so one name object, shared by them.
  std::map<const TEVNUVAttribute*, std::size_t> numbers;
  std::vector<std::vector<const CellView*>> carriers;
  std::vector<const BodyView*> bodies;
  for (const BodyView& body : iModel.Bodies())
    if (!iOnly || &body == iOnly) bodies.push_back(&body);
  for (const BodyView* body : bodies)
    for (const CellView& cell : body->cells) {
      if (!cell.attribute) continue;
      const auto [it, inserted] = numbers.emplace(cell.attribute, numbers.size() + 1);
      if (inserted) carriers.emplace_back();
      carriers[it->second - 1].push_back(&cell);
    }

  if (iJson) {
    ordered_json document{{"model", iModel.Path()}, {"bodies", ordered_json::array()}};
    for (const BodyView* body : bodies) {
      ordered_json cells = ordered_json::array();
      for (const CellView& cell : body->cells) {
        ordered_json entry{{"cell", cell.label},
                           {"position", cell.position},
                           {"kind", DimensionName(cell.dimension)},
                           {"name", NameJson(cell)}};
        entry["attribute"] =
            cell.attribute ? ordered_json(numbers.at(cell.attribute)) : ordered_json(nullptr);
        cells.push_back(std::move(entry));
      }
      document["bodies"].push_back({{"body", body->name}, {"position", body->position}, {"cells", cells}});
    }
    ordered_json shared = ordered_json::array();
    for (std::size_t a = 0; a < carriers.size(); ++a)
      if (carriers[a].size() > 1)
        shared.push_back({{"attribute", a + 1}, {"cells", LabelArray(carriers[a])}});
    document["shared"] = std::move(shared);
    iOut << document.dump(2) << "\n";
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
      if (cell.attribute) {
        const std::size_t number = numbers.at(cell.attribute);
        attribute = "a" + std::to_string(number) + (carriers[number - 1].size() > 1 ? "*" : "");
      }
      iOut << "  " << Padded(cell.label, width) << "  " << Padded(DimensionName(cell.dimension), 6) << "  "
           << Padded(attribute, 6) << "  " << NameText(cell) << "\n";
    }
  }
  bool header = false;
  for (std::size_t a = 0; a < carriers.size(); ++a) {
    if (carriers[a].size() < 2) continue;
    if (!header) iOut << "shared name attributes (*):\n";
    header = true;
    iOut << "  a" << a + 1 << ": " << Labels(carriers[a]) << "\n";
  }
}

void WriteResolve(const ModelView& iModel, const std::vector<NameQuery>& iQueries, const BodyView* iOnly,
                  bool iJson, std::ostream& iOut) {
  std::vector<std::pair<const BodyView*, NameIndex>> indexes;
  for (const BodyView& body : iModel.Bodies())
    if (!iOnly || &body == iOnly) indexes.emplace_back(&body, NameIndex(body));

  ordered_json document{{"model", iModel.Path()}, {"names", ordered_json::array()}};
  for (const NameQuery& query : iQueries) {
    ordered_json found = ordered_json::array();
    if (!iJson)
      iOut << query.shown << ": " << (query.name->IsSimple() ? "simple " : "composed ")
           << JoinStrings(query.strings) << "\n";
    bool any = false;
    for (const auto& [body, index] : indexes) {
      const std::vector<const CellView*> equal = index.Equal(query.name.Get(), query.strings);
      const std::vector<const CellView*> matching = index.Matching(query.name.Get(), query.strings, equal);
      if (equal.empty() && matching.empty()) continue;
      any = true;
      if (iJson) {
        found.push_back({{"body", body->name},
                         {"equal", LabelArray(equal)},
                         {"matching", LabelArray(matching)},
                         {"ambiguous", equal.size() > 1}});
        continue;
      }
      std::string line;
      if (equal.size() == 1) line = "equal " + Labels(equal);
      if (equal.size() > 1)
        line = "ambiguous, " + std::to_string(equal.size()) + " equal cells " + Labels(equal);
      if (equal.empty()) line = "no equal cell";
      if (!matching.empty()) line += "; matching " + Labels(matching);
      iOut << "  " << body->name << ": " << line << "\n";
    }
    if (!iJson && !any) iOut << "  no cell has this name or shares a string with it\n";
    if (iJson)
      document["names"].push_back({{"query", query.shown},
                                   {"kind", query.name->IsSimple() ? "simple" : "composed"},
                                   {"strings", query.strings},
                                   {"bodies", std::move(found)}});
  }
  if (iJson) iOut << document.dump(2) << "\n";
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
  const auto countsJson = [](const std::array<std::size_t, 5>& iCounts) {
    ordered_json counts;
    for (std::size_t s = 0; s < iCounts.size(); ++s)
      counts[StabilityName(static_cast<Stability>(s))] = iCounts[s];
    return counts;
  };
  const auto countsText = [](const std::array<std::size_t, 5>& iCounts) {
    std::string text;
    for (std::size_t s = 0; s < iCounts.size(); ++s)
      text += (s ? ", " : "") + std::string(StabilityName(static_cast<Stability>(s))) + " " +
              std::to_string(iCounts[s]);
    return text;
  };

  if (iJson) {
    ordered_json document{{"old", iOld.Path()}, {"new", iNew.Path()}, {"bodies", ordered_json::array()}};
    for (const BodyStability& body : iBodies) {
      ordered_json cells = ordered_json::array();
      for (const StabilityLine& line : body.lines) {
        ordered_json entry{{"status", StabilityName(line.status)}};
        entry["old"] = line.oldCell ? ordered_json(line.oldCell->label) : ordered_json(nullptr);
        entry["new"] = LabelArray(line.newCells);
        cells.push_back(std::move(entry));
      }
      document["bodies"].push_back(
          {{"old", body.oldBody ? ordered_json(body.oldBody->name) : ordered_json(nullptr)},
           {"new", body.newBody ? ordered_json(body.newBody->name) : ordered_json(nullptr)},
           {"cells", std::move(cells)},
           {"unnamed_old", body.unnamedOld},
           {"counts", countsJson(body.counts)}});
    }
    document["counts"] = countsJson(totals);
    iOut << document.dump(2) << "\n";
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

}  // namespace tevgn
