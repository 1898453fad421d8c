/*
 * Loads a model and lays it out as plain views of its bodies and cells, which the lookups then
 * search. Both ways of loading register the label types, fill _model and pass the load report to
 * Build, which makes the views anew. The views point into the model's attributes and into the
 * string lists of _strings, so they must not be used after another load or the end of the
 * ModelView. Bodies and cells are numbered from 1 in the model, but their views sit in vectors
 * from 0.
 */
#include "ModelView.h"

#include <unordered_map>

#include "BodyLabels.h"
#include "Naming.h"
#include "TEVGNName.h"
#include "TEVModelFile.h"
#include "TEVUuid.h"

namespace tevgn {

ModelView::ModelView() = default;
ModelView::~ModelView() {
  // The names are lent by the model's attributes: forget them before the model goes.
  _bodies.clear();
  // Goes after the bodies, whose cells point into these lists.
  _strings.clear();
  _model.RemoveAll();
}

// One shared empty list, so that a reference can be returned without making a new list.
const std::vector<std::string>& CellView::NoStrings() {
  static const std::vector<std::string> none;
  return none;
}

bool ModelView::Load(const std::string& iPath, std::string& oError) {
  BodyLabels::Register();
  OperationLabel::Register();
  _path = iPath;
  TEVModelLoadReport report;
  if (FAILED(TEVModelFile::Load(iPath, _model, report))) {
    oError = iPath + ": " + report.error;
    return false;
  }
  // A load that succeeds may still have dropped attributes; Build turns those in the report into
  // warnings.
  return Build(report, oError);
}

bool ModelView::LoadFromBytes(const unsigned char* iBytes, std::size_t iSize, const std::string& iPath,
                              std::string& oError) {
  BodyLabels::Register();
  OperationLabel::Register();
  // The path is not opened here; it only names the source in messages.
  _path = iPath;
  TEVModelLoadReport report;
  if (FAILED(TEVModelFile::LoadFromBytes(iBytes, iSize, _model, report))) {
    oError = iPath + ": " + report.error;
    return false;
  }
  return Build(report, oError);
}

bool ModelView::Build(const TEVModelLoadReport& iReport, std::string& oError) {
  _bodies.clear();
  _strings.clear();
  _attributeCount = 0;
  _warnings.clear();
  const std::string& iPath = _path;
  for (const TEVModelDroppedAttribute& dropped : iReport.dropped) {
    // The part in parentheses reads, for example, "2 cells lose it, the first body 1 cell 7".
    std::string carriers = "no cell carried it";
    if (!dropped.cells.empty())
      carriers = std::to_string(dropped.cells.size()) +
                 (dropped.cells.size() == 1 ? " cell loses" : " cells lose") + " it, the first body " +
                 std::to_string(dropped.cells.front().body) + " cell " +
                 std::to_string(dropped.cells.front().cell);
    _warnings.push_back(iPath + ": attribute " + dropped.identifier + " dropped at byte " +
                        std::to_string(dropped.offset) + " (" + carriers + "): " + dropped.Describe());
  }

  _reader = std::make_unique<NameReader>();
  // Both maps are keyed by address: cells with the same attribute object get the same number, and
  // cells with the same name object share one list of strings.
  std::unordered_map<const TEVNUVAttribute*, std::size_t> numbers;
  std::unordered_map<const TEVGNName*, const std::vector<std::string>*> contents;
  _bodies.resize(static_cast<std::size_t>(_model.GetBodyCount()));
  for (int b = 1; b <= _model.GetBodyCount(); ++b) {
    const TEVBody_var& body = _model.GetBody(b);
    BodyView& view = _bodies[static_cast<std::size_t>(b - 1)];
    view.position = b;
    view.cells.resize(static_cast<std::size_t>(body->GetCellCount()));
    for (int c = 1; c <= body->GetCellCount(); ++c) {
      TEVCell* cell = body->GetCell(c);
      CellView& cellView = view.cells[static_cast<std::size_t>(c - 1)];
      cellView.position = c;
      cellView.dimension = cell->GetDimension();
      const BodyLabels* labels = BodyLabels::Of(cell);
      // Labels count only if they were made for as many cells as the body has now; otherwise their
      // positions could point at the wrong cells.
      const std::string* id = labels && labels->CellCount() == static_cast<std::size_t>(body->GetCellCount())
                                  ? labels->CellId(c)
                                  : nullptr;
      if (id) {
        cellView.label = labels->Body() + "." + *id;
        // The first labelled cell names the body.
        if (view.name.empty()) view.name = labels->Body();
      } else {
        cellView.label = "@" + std::to_string(b) + "." + std::to_string(c);
      }
      cellView.attribute = _reader->AttributeOf(cell);
      if (cellView.attribute) {
        // Numbers follow first appearance, from 1. The size is read before the insertion, and an
        // attribute already in the map keeps its number.
        cellView.attributeNumber = numbers.try_emplace(cellView.attribute, numbers.size() + 1).first->second;
      }
      cellView.name = _reader->NameOf(cell);
      if (cellView.name) {
        cellView.simple = cellView.name->IsSimple();
        // A reference to the map's slot, null when the name is new. Assigning through it below is
        // what stores the list for later cells.
        const std::vector<std::string>*& strings = contents[cellView.name];
        if (!strings) {
          TEVListValTEVUnicodeString content;
          // One unreadable name fails the whole load, and the views built so far stay incomplete.
          if (FAILED(cellView.name->GetContent(content)))
            return (oError = cellView.label + ": unreadable name"), false;
          auto read = std::make_unique<std::vector<std::string>>();
          read->reserve(static_cast<std::size_t>(content.Size()));
          for (int s = 1; s <= content.Size(); ++s) read->emplace_back(content[s].View());
          strings = read.get();
          // The list lives on the heap, so the pointer taken above stays good when _strings takes
          // it over and grows.
          _strings.push_back(std::move(read));
        }
        cellView.strings = strings;
      }
    }
    // Reached with an empty name only when no cell gave one; the second body is then "@2".
    if (view.name.empty()) view.name = "@" + std::to_string(b);
    if (const std::string* operation = OperationLabel::Of(*body)) view.operation = *operation;
  }
  _attributeCount = numbers.size();
  return true;
}

const BodyView* ModelView::FindBody(const std::string& iName) const {
  // A body really named like "@3" wins over the position 3.
  for (const BodyView& body : _bodies)
    if (body.name == iName) return &body;
  if (iName.size() > 1 && iName[0] == '@') {
    const std::string digits = iName.substr(1);
    // At most nine digits are accepted, so std::stoul cannot overflow and throw.
    if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 10) {
      const std::size_t position = std::stoul(digits);
      if (position >= 1 && position <= _bodies.size()) return &_bodies[position - 1];
    }
  }
  return nullptr;
}

// Compares labels exactly, in body and cell order, so the first match wins. Each call scans the
// cells until then.
const CellView* ModelView::FindCell(const std::string& iReference) const {
  for (const BodyView& body : _bodies)
    for (const CellView& cell : body.cells)
      if (cell.label == iReference) return &cell;
  return nullptr;
}

std::vector<const CellView*> ModelView::IdentifierOnlyCells(const BodyView& iBody) const {
  std::vector<const CellView*> found;
  TEVUuid uuid;
  // Without an operation, or with one that does not parse as a UUID, there is no identifier to
  // compare with and the result is empty.
  if (iBody.operation.empty() || !TEVUuid::Parse(iBody.operation, uuid)) return found;
  const TEVGNRefPtr<TEVGNName> identifier = IdentifierOnlyName(uuid);
  if (!identifier) return found;
  // The body is fetched by position, so iBody has to be a view of this ModelView.
  const TEVBody_var& body = _model.GetBody(iBody.position);
  std::unordered_map<const TEVCell*, std::size_t> positions;
  // Maps each cell to its 0-based index in iBody.cells, which Build filled in the same order.
  for (int c = 1; c <= body->GetCellCount(); ++c) positions.emplace(body->GetCell(c), c - 1);
  TEVListPtrTEVCell expected;
  body->GetExpectedCells(expected);
  for (int e = 1; e <= expected.Size(); ++e) {
    const auto it = positions.find(expected[e]);
    // An expected cell that is not among the body's cells has no view to return.
    if (it == positions.end()) continue;
    const CellView& cell = iBody.cells[it->second];
    bool equal = false;
    // A comparison that fails counts as not equal. The cells found keep the order of the expected
    // ones.
    if (cell.name && SUCCEEDED(identifier->IsEqual(cell.name, equal)) && equal) found.push_back(&cell);
  }
  return found;
}

const char* DimensionName(int iDimension) {
  switch (iDimension) {
    case 0:
      return "vertex";
    case 1:
      return "edge";
    case 2:
      return "face";
    case 3:
      return "volume";
    default:
      return "cell";
  }
}

std::string JoinStrings(const std::vector<std::string>& iStrings) {
  std::string joined;
  for (const std::string& text : iStrings) {
    // The comma goes in front of a text once something has been written, so a and b give "a,b"
    // without a trailing comma.
    if (!joined.empty()) joined += ",";
    joined += text;
  }
  return joined;
}

}  // namespace tevgn
