#include "History.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "JsonText.h"
#include "TEVNUVJournalList.h"

namespace tevgn {

namespace {

using nlohmann::json;

// The cell groups of an operation, in creation order, with their dimensions.
struct CellGroup {
  const char* key;
  int dimension;
};
constexpr CellGroup kCellGroups[] = {{"volumes", 3}, {"faces", 2}, {"edges", 1}, {"vertices", 0}};

bool IsIdentifier(std::string_view iText) {
  if (iText.empty()) return false;
  for (const char c : iText) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string Quoted(std::string_view iText) {
  return json(std::string(iText)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The elements of one operation by id: open addressing over positions, so that a history of a million
// cells costs a million small probes rather than a million allocated nodes.
class IdTable {
 public:
  // Indexes the operation's elements; the position of the first element whose id an earlier one
  // already has, or npos.
  std::size_t Build(const Operation& iOperation) {
    _operation = &iOperation;
    std::size_t capacity = 16;
    while (capacity < 2 * iOperation.ElementCount()) capacity *= 2;
    _slots.assign(capacity, 0);
    for (std::size_t e = 0; e < iOperation.ElementCount(); ++e) {
      std::size_t slot = Slot(iOperation.ElementId(e));
      for (; _slots[slot] != 0; slot = (slot + 1) & (capacity - 1))
        if (iOperation.ElementId(_slots[slot] - 1) == iOperation.ElementId(e)) return e;
      _slots[slot] = static_cast<std::uint32_t>(e + 1);
    }
    return std::string::npos;
  }

  // The element of the id, or npos.
  std::size_t Find(std::string_view iId) const {
    if (_slots.empty()) return std::string::npos;
    for (std::size_t slot = Slot(iId); _slots[slot] != 0; slot = (slot + 1) & (_slots.size() - 1))
      if (_operation->ElementId(_slots[slot] - 1) == iId) return _slots[slot] - 1;
    return std::string::npos;
  }

 private:
  std::size_t Slot(std::string_view iId) const {
    return std::hash<std::string_view>()(iId) & (_slots.size() - 1);
  }

  const Operation* _operation = nullptr;
  std::vector<std::uint32_t> _slots;  // element + 1; 0 for an empty slot
};

bool NamesCells(int iType) {
  return iType == kTEVNUVItemCreate || iType == kTEVNUVItemKeep || iType == kTEVNUVItemModify ||
         iType == kTEVNUVItemMerge;
}

class Loader {
 public:
  Loader(std::string_view iText, const std::string& iSource) : _text(iText), _source(iSource) {}

  History Load() {
    Parse();
    const JsonPath root;
    if (!_doc.is_object()) Fail(root, "expected the history, an object, found " + Kind(_doc));
    CheckKeys(_doc, root, {"version", "description", "operations"});
    const json& version = Required(_doc, root, "version");
    if (!version.is_number_integer() || version.get<long long>() != 1)
      Fail(root.Key("version"), "expected the format version 1, found " + Shown(version));
    if (_doc.contains("description")) String(_doc["description"], root.Key("description"), "a description");
    const json& operations = Required(_doc, root, "operations");
    if (!operations.is_array())
      Fail(root.Key("operations"), "expected an array of operations, found " + Kind(operations));

    History history;
    history.operations.resize(operations.size());
    _ids.resize(operations.size());
    for (std::size_t o = 0; o < operations.size(); ++o) {
      _current = o;
      LoadOperation(operations[o], root.Key("operations").Index(o), history.operations[o]);
    }
    history.source = _source;
    KeepPositions(history);
    return history;
  }

 private:
  void Parse() {
    try {
      _doc = json::parse(_text);
    } catch (const json::parse_error& error) {
      // The parser's own text says what it expected; its position is replaced by ours.
      std::string what = error.what();
      const std::size_t column = what.find("column ");
      const std::size_t colon = column == std::string::npos ? column : what.find(": ", column);
      if (colon != std::string::npos) what = what.substr(colon + 2);
      // A character the scanner refused is shown where it is; an unexpected token where it starts.
      std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
      if (what.find("; last read:") == std::string::npos) offset = StartOfTokenAt(_text, offset);
      throw HistoryError(Where(offset) + what);
    } catch (const json::exception& error) {
      const std::size_t number = OffsetOfOverflowingNumber(_text);
      throw HistoryError(Where(number == std::string_view::npos ? 0 : number) +
                         "a number is too large: " + error.what());
    }
  }

  // Where each operation and journal entry starts, for messages about them after loading: one scan of
  // the text, which the checks above proved to hold the arrays these are elements of.
  void KeepPositions(History& ioHistory) const {
    PositionCounter counter(_text);
    const std::vector<ElementOffsets> operations = OffsetsOfNestedElements(_text, "operations", "journal");
    for (std::size_t o = 0; o < operations.size() && o < ioHistory.operations.size(); ++o) {
      Operation& operation = ioHistory.operations[o];
      operation.position = counter.At(operations[o].offset);
      const std::vector<std::size_t>& entries = operations[o].inner;
      for (std::size_t e = 0; e < entries.size() && e < operation.journal.size(); ++e)
        operation.journal[e].position = counter.At(entries[e]);
    }
  }

  std::string Where(std::size_t iOffset) const {
    const TextPosition position = PositionOfOffset(_text, iOffset);
    return _source + ":" + std::to_string(position.line) + ":" + std::to_string(position.column) + ": ";
  }

  // What a message is about: the operation, and the journal entry when there is one.
  std::string Context() const {
    if (!_inOperation) return "";
    std::string context = "operation " + std::to_string(_current + 1);
    if (!_body.empty()) context += " (" + _body + ")";
    if (_entry) context += ", journal entry " + std::to_string(*_entry + 1);
    return context + ": ";
  }

  [[noreturn]] void Fail(const JsonPath& iPath, const std::string& iWhat) const {
    throw HistoryError(Where(OffsetOfPath(_text, iPath)) + Context() + iWhat);
  }

  static std::string Kind(const json& iValue) {
    if (iValue.is_number_integer()) return "an integer";
    if (iValue.is_number()) return "a number";
    const std::string name = iValue.type_name();
    if (name == "null") return "null";
    return (name == "object" || name == "array" ? "an " : "a ") + name;
  }

  static std::string Shown(const json& iValue) {
    if (iValue.is_object() || iValue.is_array()) return Kind(iValue);
    return iValue.dump(-1, ' ', false, json::error_handler_t::replace);
  }

  void CheckKeys(const json& iObject, const JsonPath& iPath, std::initializer_list<const char*> iKeys) const {
    for (auto it = iObject.begin(); it != iObject.end(); ++it) {
      const std::string& key = it.key();
      if (std::any_of(iKeys.begin(), iKeys.end(), [&](const char* iKey) { return key == iKey; })) continue;
      std::string expected;
      for (const char* known : iKeys) expected += (expected.empty() ? "" : ", ") + std::string(known);
      Fail(iPath.KeyItself(key), "unknown key " + Quoted(key) + " (expected " + expected + ")");
    }
  }

  const json& Required(const json& iObject, const JsonPath& iPath, const char* iKey) const {
    const auto it = iObject.find(iKey);
    if (it == iObject.end()) Fail(iPath, std::string("missing key \"") + iKey + "\"");
    return *it;
  }

  const std::string& String(const json& iValue, const JsonPath& iPath, const char* iWhat) const {
    if (!iValue.is_string())
      Fail(iPath, std::string("expected ") + iWhat + ", a string, found " + Kind(iValue));
    return iValue.get_ref<const std::string&>();
  }

  const std::string& Identifier(const json& iValue, const JsonPath& iPath, const char* iWhat) const {
    const std::string& text = String(iValue, iPath, iWhat);
    if (!IsIdentifier(text))
      Fail(iPath,
           std::string("expected ") + iWhat + " of letters, digits, '_' and '-', found " + Quoted(text));
    return text;
  }

  void LoadOperation(const json& iValue, const JsonPath& iPath, Operation& oOperation) {
    _inOperation = true;
    _body.clear();
    _entry.reset();
    if (!iValue.is_object()) Fail(iPath, "expected an operation, an object, found " + Kind(iValue));
    CheckKeys(iValue, iPath, {"description", "uuid", "body", "cells", "named", "objects", "journal"});

    oOperation.body =
        Identifier(Required(iValue, iPath, "body"), iPath.Key("body"), "the result body's name");
    const auto earlier = _bodies.find(oOperation.body);
    if (earlier != _bodies.end())
      Fail(iPath.Key("body"), "body " + Quoted(oOperation.body) + " is already the result of operation " +
                                  std::to_string(earlier->second + 1));
    _body = oOperation.body;

    if (iValue.contains("description"))
      String(iValue["description"], iPath.Key("description"), "a description");
    oOperation.uuidText = String(Required(iValue, iPath, "uuid"), iPath.Key("uuid"), "the operation's UUID");
    std::string why;
    if (!TEVUuid::Parse(oOperation.uuidText, oOperation.uuid, &why))
      Fail(iPath.Key("uuid"), "bad UUID " + Quoted(oOperation.uuidText) + ": " + why);

    LoadCells(Required(iValue, iPath, "cells"), iPath.Key("cells"), oOperation);
    _currentCellCount = oOperation.cells.size();
    if (iValue.contains("objects")) {
      const json& objects = iValue["objects"];
      const JsonPath path = iPath.Key("objects");
      if (!objects.is_array()) Fail(path, "expected an array of object ids, found " + Kind(objects));
      oOperation.objects.reserve(objects.size());
      for (std::size_t i = 0; i < objects.size(); ++i)
        oOperation.objects.push_back(Identifier(objects[i], path.Index(i), "an object id"));
    }
    // The id table reads the operation's lists, which no longer grow.
    const std::size_t duplicate = _ids[_current].Build(oOperation);
    if (duplicate != std::string::npos)
      Fail(ElementPath(iPath, oOperation, duplicate),
           "duplicate cell or object id " + Quoted(oOperation.ElementId(duplicate)));

    LoadNamed(iValue, iPath, oOperation);
    _bodies.emplace(oOperation.body, _current);

    const json& journal = Required(iValue, iPath, "journal");
    if (!journal.is_array())
      Fail(iPath.Key("journal"), "expected the journal, an array, found " + Kind(journal));
    std::vector<bool> named(oOperation.ElementCount(), false);
    oOperation.journal.resize(journal.size());
    for (std::size_t e = 0; e < journal.size(); ++e) {
      _entry = e;
      LoadEntry(journal[e], iPath.Key("journal").Index(e), named, oOperation.journal[e]);
    }
    _entry.reset();
  }

  // Where an element's id was written, for messages about it.
  static JsonPath ElementPath(const JsonPath& iOperation, const Operation& iOp, std::size_t iElement) {
    if (!iOp.IsCell(iElement)) return iOperation.Key("objects").Index(iElement - iOp.cells.size());
    std::size_t first = 0;
    for (const CellGroup& group : kCellGroups) {
      std::size_t count = 0;
      for (const CellEntry& cell : iOp.cells) count += cell.dimension == group.dimension ? 1 : 0;
      if (iElement < first + count) return iOperation.Key("cells").Key(group.key).Index(iElement - first);
      first += count;
    }
    return iOperation.Key("cells");
  }

  void LoadCells(const json& iCells, const JsonPath& iPath, Operation& oOperation) const {
    if (!iCells.is_object())
      Fail(iPath,
           "expected the cells, an object of \"volumes\", \"faces\", \"edges\" and \"vertices\", found " +
               Kind(iCells));
    CheckKeys(iCells, iPath, {"volumes", "faces", "edges", "vertices"});
    std::size_t total = 0;
    for (const CellGroup& group : kCellGroups) {
      const auto it = iCells.find(group.key);
      if (it == iCells.end()) continue;
      if (!it->is_array()) Fail(iPath.Key(group.key), "expected an array of cell ids, found " + Kind(*it));
      total += it->size();
    }
    oOperation.cells.reserve(total);
    for (const CellGroup& group : kCellGroups) {
      const auto it = iCells.find(group.key);
      if (it == iCells.end()) continue;
      for (std::size_t i = 0; i < it->size(); ++i)
        oOperation.cells.push_back(
            {Identifier((*it)[i], iPath.Key(group.key).Index(i), "a cell id"), group.dimension});
    }
  }

  void LoadNamed(const json& iValue, const JsonPath& iPath, Operation& oOperation) const {
    if (!iValue.contains("named")) {
      oOperation.named.resize(oOperation.cells.size());
      for (std::size_t c = 0; c < oOperation.cells.size(); ++c) oOperation.named[c] = c;
      return;
    }
    const json& named = iValue["named"];
    const JsonPath path = iPath.Key("named");
    if (!named.is_array()) Fail(path, "expected an array of cell ids, found " + Kind(named));
    const IdTable& ids = _ids[_current];
    std::vector<bool> seen(oOperation.cells.size(), false);
    oOperation.named.reserve(named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
      const std::string& id = Identifier(named[i], path.Index(i), "a cell id");
      const std::size_t element = ids.Find(id);
      if (element == std::string::npos || !oOperation.IsCell(element))
        Fail(path.Index(i), Quoted(id) + " is not a cell of this operation's result");
      if (seen[element]) Fail(path.Index(i), "cell " + Quoted(id) + " is listed twice");
      seen[element] = true;
      oOperation.named.push_back(element);
    }
  }

  void LoadEntry(const json& iValue, const JsonPath& iPath, std::vector<bool>& ioNamed,
                 JournalEntry& oEntry) {
    if (iValue.is_null()) return;
    if (!iValue.is_object())
      Fail(iPath, "expected a journal item, an object, or null, found " + Kind(iValue));
    CheckKeys(iValue, iPath, {"type", "inputs", "outputs", "text"});
    JournalItem& item = oEntry.item.emplace();

    const json& type = Required(iValue, iPath, "type");
    if (type.is_string()) {
      item.type = ItemTypeOfName(type.get_ref<const std::string&>());
      if (item.type == 0)
        Fail(iPath.Key("type"), "unknown item type " + Quoted(type.get_ref<const std::string&>()) +
                                    " (expected create, keep, modify, merge or an integer)");
    } else if (type.is_number_integer() && type.get<long long>() >= INT32_MIN &&
               type.get<long long>() <= INT32_MAX) {
      item.type = type.get<int>();
    } else {
      Fail(iPath.Key("type"),
           "expected an item type, an integer or create, keep, modify, merge, found " + Shown(type));
    }

    if (iValue.contains("text")) {
      const std::string& text = String(iValue["text"], iPath.Key("text"), "the item's text");
      if (text.find('\0') != std::string::npos)
        Fail(iPath.Key("text"), "the item's text holds a NUL character");
      item.text = text;
    }
    LoadReferences(iValue, iPath, "inputs", ioNamed, item.inputs);
    LoadReferences(iValue, iPath, "outputs", ioNamed, item.outputs);
    if (NamesCells(item.type))
      for (const ElementRef& output : item.outputs) ioNamed[output.element] = true;
  }

  void LoadReferences(const json& iItem, const JsonPath& iPath, const char* iKey,
                      const std::vector<bool>& iNamed, std::vector<ElementRef>& oRefs) const {
    if (!iItem.contains(iKey)) return;
    const json& refs = iItem[iKey];
    const JsonPath path = iPath.Key(iKey);
    if (!refs.is_array()) Fail(path, "expected an array of references Body.id, found " + Kind(refs));
    const bool inputs = std::string_view(iKey) == "inputs";
    oRefs.reserve(refs.size());
    for (std::size_t r = 0; r < refs.size(); ++r) {
      const JsonPath at = path.Index(r);
      const std::string& text = String(refs[r], at, "a reference Body.id");
      const std::size_t dot = text.find('.');
      if (dot == std::string::npos || !IsIdentifier(std::string_view(text).substr(0, dot)) ||
          !IsIdentifier(std::string_view(text).substr(dot + 1)))
        Fail(at, "expected a reference Body.id, found " + Quoted(text));
      const std::string_view body = std::string_view(text).substr(0, dot);
      const std::string_view id = std::string_view(text).substr(dot + 1);
      std::size_t operation = _current;
      if (body != _body) {
        const auto it = _bodies.find(body);
        if (it == _bodies.end())
          Fail(at, "unknown reference " + Quoted(text) + ": no earlier operation has a result body " +
                       Quoted(body));
        if (!inputs)
          Fail(at, "output " + Quoted(text) + " is not in this operation's result " + Quoted(_body));
        operation = it->second;
      }
      const std::size_t element = _ids[operation].Find(id);
      if (element == std::string::npos)
        Fail(at, "unknown reference " + Quoted(text) + ": body " + Quoted(body) + " has no cell or object " +
                     Quoted(id));
      if (inputs && operation == _current && element < _currentCellCount && !iNamed[element])
        Fail(at,
             "unknown reference " + Quoted(text) +
                 ": a cell of this operation's own result is an input only after an earlier item named it");
      oRefs.push_back({operation, element});
    }
  }

  std::string_view _text;
  std::string _source;
  json _doc;
  std::size_t _current = 0;
  bool _inOperation = false;
  std::string _body;
  std::optional<std::size_t> _entry;
  std::size_t _currentCellCount = 0;
  std::map<std::string, std::size_t, std::less<>> _bodies;
  std::vector<IdTable> _ids;
};

}  // namespace

std::size_t History::CellCount() const {
  std::size_t count = 0;
  for (const Operation& operation : operations) count += operation.cells.size();
  return count;
}

History ParseHistory(std::string_view iText, const std::string& iSource) {
  return Loader(iText, iSource).Load();
}

History LoadHistoryFile(const std::string& iPath) {
  if (iPath == "-") {
    std::string text(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>{});
    if (std::cin.bad()) throw HistoryError("<stdin>: cannot read the history");
    return ParseHistory(text, "<stdin>");
  }
  std::error_code error;
  if (std::filesystem::is_directory(iPath, error))
    throw HistoryError(iPath + ": is a directory, not a history");
  std::ifstream file(iPath, std::ios::binary);
  if (!file) throw HistoryError(iPath + ": cannot open the history: " + std::strerror(errno));
  std::string text;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    file.read(text.data(), size);
  }
  if (!file) throw HistoryError(iPath + ": cannot read the history");
  return ParseHistory(text, iPath);
}

std::string Where(const History& iHistory, const TextPosition& iPosition) {
  return iHistory.source + ":" + std::to_string(iPosition.line) + ":" + std::to_string(iPosition.column) +
         ": ";
}

int ItemTypeOfName(std::string_view iName) {
  if (iName == "create") return kTEVNUVItemCreate;
  if (iName == "keep") return kTEVNUVItemKeep;
  if (iName == "modify") return kTEVNUVItemModify;
  if (iName == "merge") return kTEVNUVItemMerge;
  return 0;
}

const char* NameOfItemType(int iType) {
  switch (iType) {
    case kTEVNUVItemCreate:
      return "create";
    case kTEVNUVItemKeep:
      return "keep";
    case kTEVNUVItemModify:
      return "modify";
    case kTEVNUVItemMerge:
      return "merge";
    default:
      return nullptr;
  }
}

}  // namespace tevgn
