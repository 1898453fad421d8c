// The Python module `tevgn`: names, histories, models, resolve and diff in Python's own terms. It calls
// the library through its exported interface and the platform only, and the tool's core (tevgn_core) for
// what the tool does (running a history, reading a model's names, resolve, diff), so that Python and the
// command give the same answers. Failures become exceptions whose message holds the library's trace
// chain, innermost first, as the tool prints it.
//
// The library takes no lock and the trace capture is process-wide: every call runs with the GIL held.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "History.h"
#include "ModelView.h"
#include "Naming.h"
#include "Reports.h"
#include "Run.h"
#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNRefPtr.h"
#include "TEVMathStream.h"
#include "TEVModel.h"
#include "TEVModelFile.h"
#include "TEVNUVAttrId.h"
#include "TEVNUVStreamAttribute.h"
#include "Traces.h"

namespace py = pybind11;

namespace {

// Raised as tevgn.NamingError (a name, a naming or a check the library refused) and
// tevgn.ModelFileError (a model file that cannot be read, saved or is refused); tevgn::HistoryError
// is raised as tevgn.HistoryError.
struct NamingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct ModelFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The traces as the tool prints them under a failure.
std::string Chain(const std::vector<TEVSysTrace>& iTraces) {
  if (iTraces.empty()) return "\n  (the library reported no failure trace)";
  std::string text = "\n  failure traces, innermost first:";
  for (const TEVSysTrace& trace : iTraces) text += "\n    " + tevgn::DescribeTrace(trace);
  return text;
}

// How many Name objects Python holds: the leak test watches it beside the process's memory.
long gLiveNames = 0;

// A name held by Python: one reference of the library's counted name.
class Name {
 public:
  explicit Name(TEVGNRefPtr<TEVGNName> iName) : _name(std::move(iName)) { ++gLiveNames; }
  Name(const Name& iOther) : _name(TEVGNRefPtr<TEVGNName>::Share(iOther._name.Get())) { ++gLiveNames; }
  Name& operator=(const Name&) = delete;
  ~Name() { --gLiveNames; }

  static Name FromStrings(const std::vector<std::string>& iStrings) {
    TEVListValTEVUnicodeString content;
    for (const std::string& text : iStrings) content.Append(TEVUnicodeString(std::string_view(text)));
    tevgn::TraceCapture capture;
    TEVGNRefPtr<TEVGNName> name;
    if (FAILED(TEVGNName::BuildFromContent(content, name.Out())) || !name)
      throw NamingError("the library refused the name " + Shown(iStrings) + Chain(capture.Traces()));
    return Name(std::move(name));
  }

  // A name record (what to_bytes gives, what a model file holds for a name attribute) read through the
  // registered name attribute, as a model file's loader reads it.
  static Name FromBytes(const py::bytes& iRecord) {
    const std::string bytes = iRecord;
    const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
    TEVNUVAttribute* made = definition ? definition->CreateAttribute() : nullptr;
    auto* attribute = dynamic_cast<TEVNUVStreamAttribute*>(made);
    if (!attribute) {
      if (made) made->Release();
      throw NamingError("the library's name attribute is not registered");
    }
    struct Release {
      TEVNUVAttribute* attribute;
      ~Release() { attribute->Release(); }
    } release{attribute};
    tevgn::TraceCapture capture;
    TEVMathStream record(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    try {
      attribute->UnStream(record);
    } catch (const TEVMathStreamError& error) {
      throw NamingError(std::string("name record: ") + error.what());
    }
    if (record.Remaining() != 0)
      throw NamingError("name record: " + std::to_string(record.Remaining()) + " bytes left after the name");
    const TEVBody_var body = TEVBody::Create();
    TEVCell* cell = body ? body->CreateCell(2) : nullptr;
    if (!cell || FAILED(cell->PutAttribute(attribute))) throw std::bad_alloc();
    const tevgn::NameReader reader;
    TEVGNName* name = reader.NameOf(cell);
    if (!name) throw NamingError("name record: the library refused it" + Chain(capture.Traces()));
    return Name(TEVGNRefPtr<TEVGNName>::Share(name));
  }

  TEVGNName* Get() const { return _name.Get(); }
  bool IsSimple() const { return _name->IsSimple(); }

  std::vector<std::string> Content() const {
    TEVListValTEVUnicodeString content;
    if (FAILED(_name->GetContent(content))) throw NamingError("the name cannot list its strings");
    std::vector<std::string> strings;
    strings.reserve(static_cast<std::size_t>(content.Size()));
    for (const TEVUnicodeString& text : content.View()) strings.emplace_back(text.View());
    return strings;
  }

  bool Equal(const Name& iOther) const {
    bool equal = false;
    tevgn::TraceCapture capture;
    if (FAILED(_name->IsEqual(iOther.Get(), equal)))
      throw NamingError("comparison failed" + Chain(capture.Traces()));
    return equal;
  }
  bool Match(const Name& iOther) const {
    bool match = false;
    tevgn::TraceCapture capture;
    if (FAILED(_name->Match(iOther.Get(), match)))
      throw NamingError("match failed" + Chain(capture.Traces()));
    return match;
  }
  unsigned int Hash() const {
    unsigned int key = 0;
    tevgn::TraceCapture capture;
    if (FAILED(_name->ComputeHashKey(key))) throw NamingError("hash failed" + Chain(capture.Traces()));
    return key;
  }
  py::bytes ToBytes() const {
    TEVMathStream stream;
    tevgn::TraceCapture capture;
    if (FAILED(_name->Stream(stream)))
      throw NamingError("the name cannot be written" + Chain(capture.Traces()));
    const std::vector<unsigned char>& data = stream.Data();
    return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
  }
  std::string Repr() const {
    return std::string(IsSimple() ? "Name(" : "Name(composed, ") + Shown(Content()) + ")";
  }

 private:
  static std::string Shown(const std::vector<std::string>& iStrings) {
    std::string text = "[";
    // Control characters (a NUL, which the library refuses, among them) are written as \xNN, so that the
    // message stays one C string.
    for (std::size_t s = 0; s < iStrings.size(); ++s) {
      text += s ? ", '" : "'";
      for (const char c : iStrings[s]) {
        if (static_cast<unsigned char>(c) >= 0x20) {
          text += c;
          continue;
        }
        const char* digits = "0123456789abcdef";
        text += std::string("\\x") + digits[(c >> 4) & 0xf] + digits[c & 0xf];
      }
      text += "'";
    }
    return text + "]";
  }
  TEVGNRefPtr<TEVGNName> _name;
};

// A model: the bodies of a run (until they are first looked at) or of a loaded file, seen as the tool's
// inspecting commands see them. A run's model is viewed through its saved form, in a temporary file
// removed at once, so that its bodies read exactly as `tevgn dump` reads the saved file.
struct ModelState {
  TEVModel run;
  std::unique_ptr<tevgn::ModelView> view;

  const TEVModel& Model() const { return view ? view->Model() : run; }

  const tevgn::ModelView& View() {
    if (view) return *view;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::string path = (folder / "tevgn-python-XXXXXX").string();
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0) throw ModelFileError("cannot make a temporary file in " + folder.string());
    close(descriptor);
    struct Remove {
      const std::string& path;
      ~Remove() { std::remove(path.c_str()); }
    } remove{path};
    std::string error;
    if (FAILED(TEVModelFile::Save(run, path, error))) throw ModelFileError("cannot save the model: " + error);
    auto loaded = std::make_unique<tevgn::ModelView>();
    if (!loaded->Load(path, error)) throw ModelFileError(error);
    view = std::move(loaded);
    run.RemoveAll();
    return *view;
  }
};
using State = std::shared_ptr<ModelState>;

std::string KindOf(int iDimension) {
  return tevgn::DimensionName(iDimension);
}

class Body;

// A cell of a model's body; it keeps the model alive.
class Cell {
 public:
  Cell(State iState, std::size_t iBody, std::size_t iCell)
      : _state(std::move(iState)), _body(iBody), _cell(iCell) {}
  const tevgn::CellView& View() const { return _state->View().Bodies()[_body].cells[_cell]; }
  std::string Label() const { return View().label; }
  int Position() const { return View().position; }
  int Dimension() const { return View().dimension; }
  std::string Kind() const { return KindOf(View().dimension); }
  std::optional<Name> GetName() const {
    const tevgn::CellView& cell = View();
    if (!cell.name) return std::nullopt;
    return Name(TEVGNRefPtr<TEVGNName>::Share(cell.name));
  }
  std::size_t Attribute() const { return View().attributeNumber; }
  // Shells, loops or the vertex list, by the labels of the cells they list; None without a recorded one.
  std::optional<std::vector<std::vector<std::string>>> Boundary() const {
    const tevgn::BodyView& bodyView = _state->View().Bodies()[_body];
    const TEVBody_var& body = _state->View().Model().GetBody(bodyView.position);
    const int position = View().position;
    if (!body->HasBoundary(position)) return std::nullopt;
    std::vector<std::vector<std::string>> groups;
    for (int g = 1; g <= body->GetBoundaryGroupCount(position); ++g) {
      std::vector<std::string>& labels = groups.emplace_back();
      for (const std::uint32_t cell : body->GetBoundaryGroup(position, g))
        labels.push_back(bodyView.cells[cell - 1].label);
    }
    return groups;
  }
  std::string Repr() const {
    const tevgn::CellView& cell = View();
    return "<Cell " + cell.label + " " + KindOf(cell.dimension) +
           (cell.name ? " " + tevgn::JoinStrings(*cell.strings) : " unnamed") + ">";
  }

 private:
  State _state;
  std::size_t _body;
  std::size_t _cell;
};

class Body {
 public:
  Body(State iState, std::size_t iBody) : _state(std::move(iState)), _body(iBody) {}
  const tevgn::BodyView& View() const { return _state->View().Bodies()[_body]; }
  std::string GetName() const { return View().name; }
  int Position() const { return View().position; }
  std::optional<std::string> Operation() const {
    const std::string& operation = View().operation;
    return operation.empty() ? std::nullopt : std::optional<std::string>(operation);
  }
  std::size_t Size() const { return View().cells.size(); }
  Cell At(std::size_t iIndex) const {
    if (iIndex >= Size()) throw py::index_error("cell index out of range");
    return Cell(_state, _body, iIndex);
  }
  // The cell of an id ("f3") or a label ("Body.f3", "@1.3").
  Cell Find(const std::string& iId) const {
    const tevgn::CellView* cell = _state->View().FindCell(iId);
    if (!cell || cell < View().cells.data() || cell >= View().cells.data() + Size())
      cell = _state->View().FindCell(View().name + "." + iId);
    if (!cell || cell < View().cells.data() || cell >= View().cells.data() + Size())
      throw py::key_error("body " + View().name + " has no cell " + iId);
    return Cell(_state, _body, static_cast<std::size_t>(cell - View().cells.data()));
  }
  std::vector<Cell> Cells() const {
    std::vector<Cell> cells;
    cells.reserve(Size());
    for (std::size_t c = 0; c < Size(); ++c) cells.emplace_back(_state, _body, c);
    return cells;
  }
  std::string Repr() const {
    return "<Body " + std::to_string(Position()) + " " + GetName() + ": " + std::to_string(Size()) +
           " cells>";
  }

 private:
  State _state;
  std::size_t _body;
};

class Model {
 public:
  explicit Model(State iState) : _state(std::move(iState)) {}

  static Model Load(const std::string& iPath) {
    auto state = std::make_shared<ModelState>();
    auto view = std::make_unique<tevgn::ModelView>();
    std::string error;
    if (!view->Load(iPath, error)) throw ModelFileError(error);
    state->view = std::move(view);
    return Model(std::move(state));
  }

  void Save(const std::string& iPath) const {
    std::string error;
    if (FAILED(TEVModelFile::Save(_state->Model(), iPath, error)))
      throw ModelFileError("cannot save the model: " + error);
  }

  ModelState& Shared() const { return *_state; }
  std::size_t Size() const { return static_cast<std::size_t>(_state->Model().GetBodyCount()); }
  std::vector<Body> Bodies() const {
    std::vector<Body> bodies;
    for (std::size_t b = 0; b < _state->View().Bodies().size(); ++b) bodies.emplace_back(_state, b);
    return bodies;
  }
  Body GetBody(const std::string& iName) const {
    const tevgn::BodyView* body = _state->View().FindBody(iName);
    if (!body) throw py::key_error("the model has no body " + iName);
    return Body(_state, static_cast<std::size_t>(body - _state->View().Bodies().data()));
  }
  Cell GetCell(const std::string& iLabel) const {
    const tevgn::ModelView& view = _state->View();
    const tevgn::CellView* cell = view.FindCell(iLabel);
    if (!cell) throw py::key_error("the model has no cell " + iLabel);
    for (std::size_t b = 0; b < view.Bodies().size(); ++b) {
      const std::vector<tevgn::CellView>& cells = view.Bodies()[b].cells;
      if (cell >= cells.data() && cell < cells.data() + cells.size())
        return Cell(_state, b, static_cast<std::size_t>(cell - cells.data()));
    }
    throw py::key_error("the model has no cell " + iLabel);
  }

  // The tool's resolve, read from its JSON output, so that the verdicts are the command's.
  py::object Resolve(const py::iterable& iNames, const std::optional<std::string>& iBody) const {
    const tevgn::ModelView& view = _state->View();
    const tevgn::BodyView* only = nullptr;
    if (iBody) {
      only = view.FindBody(*iBody);
      if (!only) throw py::key_error("the model has no body " + *iBody);
    }
    std::vector<tevgn::NameQuery> queries;
    for (const py::handle item : iNames) {
      tevgn::NameQuery query;
      const Name name = py::isinstance<py::str>(item) ? Name::FromStrings({item.cast<std::string>()})
                        : py::isinstance<Name>(item)
                            ? item.cast<Name>()
                            : Name::FromStrings(item.cast<std::vector<std::string>>());
      query.strings = name.Content();
      query.shown = tevgn::JoinStrings(query.strings);
      query.name = TEVGNRefPtr<TEVGNName>::Share(name.Get());
      queries.push_back(std::move(query));
    }
    std::ostringstream out;
    tevgn::WriteResolve(view, queries, only, true, out);
    return py::module_::import("json").attr("loads")(out.str())["names"];
  }

 private:
  std::shared_ptr<ModelState> _state;
};

// The stability of every name between two models, from the tool's CompareModels.
py::list Diff(const Model& iOld, const Model& iNew, const std::optional<std::string>& iBody) {
  const tevgn::ModelView& before = iOld.Shared().View();
  const tevgn::ModelView& after = iNew.Shared().View();
  const std::vector<tevgn::BodyStability> bodies =
      tevgn::CompareModels(before, after, iBody ? &*iBody : nullptr);
  const auto labels = [](const std::vector<const tevgn::CellView*>& iCells) {
    py::list list;
    for (const tevgn::CellView* cell : iCells) list.append(cell->label);
    return list;
  };
  py::list result;
  for (const tevgn::BodyStability& body : bodies) {
    py::dict entry;
    entry["old_body"] = body.oldBody ? py::object(py::str(body.oldBody->name)) : py::object(py::none());
    entry["new_body"] = body.newBody ? py::object(py::str(body.newBody->name)) : py::object(py::none());
    py::list lines;
    for (const tevgn::StabilityLine& line : body.lines) {
      py::dict item;
      item["verdict"] = tevgn::StabilityName(line.status);
      item["old"] = line.oldCell ? py::object(py::str(line.oldCell->label)) : py::object(py::none());
      item["new"] = labels(tevgn::NewCells(body, line));
      lines.append(std::move(item));
    }
    entry["lines"] = std::move(lines);
    py::dict counts;
    for (const tevgn::Stability status :
         {tevgn::Stability::kKept, tevgn::Stability::kAmbiguous, tevgn::Stability::kRelated,
          tevgn::Stability::kLost, tevgn::Stability::kNew})
      counts[tevgn::StabilityName(status)] = body.counts[static_cast<std::size_t>(status)];
    entry["counts"] = std::move(counts);
    entry["unnamed_old"] = body.unnamedOld;
    result.append(std::move(entry));
  }
  return result;
}

// A history from a path (str or os.PathLike), JSON text (a str whose first non-blank character is "{")
// or a dict of the history format; then every operation named and checked, as `tevgn run` does.
Model RunHistory(const py::object& iHistory, bool iStrict, const std::optional<std::string>& iSource) {
  const auto parse = [&](const std::string& iText, const char* iDefault) {
    return tevgn::ParseHistory(iText, iSource ? *iSource : iDefault);
  };
  tevgn::History history;
  if (py::isinstance<py::dict>(iHistory)) {
    history = parse(py::module_::import("json").attr("dumps")(iHistory).cast<std::string>(), "<dict>");
  } else if (py::isinstance<py::str>(iHistory)) {
    const std::string text = iHistory.cast<std::string>();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    history = first != std::string::npos && text[first] == '{' ? parse(text, "<string>")
                                                               : tevgn::LoadHistoryFile(text);
  } else if (py::hasattr(iHistory, "__fspath__")) {
    history = tevgn::LoadHistoryFile(py::module_::import("os").attr("fspath")(iHistory).cast<std::string>());
  } else {
    throw py::type_error("a history is a path, a JSON text or a dict");
  }
  auto state = std::make_shared<ModelState>();
  tevgn::RunOptions options;
  options.quiet = true;
  options.strict = iStrict;
  std::ostringstream err;
  const int code = tevgn::NameHistory(history, options, err, state->run);
  std::string message = err.str();
  while (!message.empty() && message.back() == '\n') message.pop_back();
  if (code == tevgn::kSystemFailure) throw std::runtime_error(message);
  if (code != tevgn::kSuccess) throw NamingError(message);
  if (!message.empty()) {
    const py::object warning = py::module_::import("tevgn").attr("IdentifierOnlyWarning");
    if (PyErr_WarnEx(warning.ptr(), message.c_str(), 1) < 0) throw py::error_already_set();
  }
  return Model(std::move(state));
}

}  // namespace

PYBIND11_MODULE(tevgn, m) {
  m.doc() =
      "Persistent names of the faces, edges and vertices of solid-model bodies: names, modeling "
      "histories, models, resolve and diff, as the tevgn command gives them.";

  const py::object base = py::exception<std::exception>(m, "Error", PyExc_RuntimeError);
  base.attr("__doc__") = "Base of the errors of tevgn.";
  py::register_exception<NamingError>(m, "NamingError", base).attr("__doc__") =
      "A name, naming or check that the library refused; the message holds its failure traces, innermost "
      "first.";
  py::register_exception<tevgn::HistoryError>(m, "HistoryError", base).attr("__doc__") =
      "A history that cannot be used; the message starts with SOURCE:LINE:COLUMN.";
  py::register_exception<ModelFileError>(m, "ModelFileError", base).attr("__doc__") =
      "A model file that cannot be read or saved, or that is refused (what is wrong and at which byte).";
  m.attr("IdentifierOnlyWarning") = py::reinterpret_steal<py::object>(
      PyErr_NewExceptionWithDoc("tevgn.IdentifierOnlyWarning",
                                "Two or more expected cells of an operation carry only its identifier-only "
                                "name and cannot be told apart.",
                                PyExc_UserWarning, nullptr));

  py::class_<Name>(m, "Name",
                   "A persistent name: one string (simple) or several (composed). Immutable and hashable.")
      .def(py::init([](const py::object& iStrings) {
             if (py::isinstance<py::str>(iStrings)) return Name::FromStrings({iStrings.cast<std::string>()});
             return Name::FromStrings(iStrings.cast<std::vector<std::string>>());
           }),
           py::arg("strings"),
           "A name from one string or from an iterable of strings (several make a composed name). Raises "
           "NamingError when the library refuses the content (empty, an empty string, a NUL).")
      .def_static("from_bytes", &Name::FromBytes, py::arg("record"),
                  "The name of a record written by to_bytes (or saved in a model file). Raises NamingError.")
      .def("to_bytes", &Name::ToBytes, "The name's record, as model files save it.")
      .def_property_readonly("is_simple", &Name::IsSimple, "Whether the name holds one string.")
      .def_property_readonly(
          "content", [](const Name& iName) { return py::tuple(py::cast(iName.Content())); },
          "The name's strings, in the order the name holds them.")
      .def("match", &Name::Match, py::arg("other"), "Whether the two names share a string.")
      .def("__eq__",
           [](const Name& iName, const py::object& iOther) -> py::object {
             if (!py::isinstance<Name>(iOther)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(iName.Equal(iOther.cast<const Name&>()));
           })
      .def("__hash__", &Name::Hash)
      .def("__str__", [](const Name& iName) { return tevgn::JoinStrings(iName.Content()); })
      .def("__repr__", &Name::Repr);

  py::class_<Cell>(m, "Cell", "A face, edge, vertex or volume of a body; it keeps its model alive.")
      .def_property_readonly("label", &Cell::Label, "\"Body.id\", or \"@B.C\" for a cell without label.")
      .def_property_readonly("position", &Cell::Position, "1-based, in its body.")
      .def_property_readonly("dimension", &Cell::Dimension, "0 vertex, 1 edge, 2 face, 3 volume.")
      .def_property_readonly("kind", &Cell::Kind, "\"vertex\", \"edge\", \"face\" or \"volume\".")
      .def_property_readonly("name", &Cell::GetName, "Its Name, or None.")
      .def_property_readonly(
          "attribute", &Cell::Attribute,
          "The model's number of its name attribute (a<N> of `tevgn dump`), 0 without one.")
      .def_property_readonly(
          "boundary", &Cell::Boundary,
          "Its shells, loops or vertices as lists of cell labels, or None when none is recorded.")
      .def("__repr__", &Cell::Repr);

  py::class_<Body>(m, "Body",
                   "A body of a model: its cells in order. Iterable; indexed by position or by cell id.")
      .def_property_readonly("name", &Body::GetName)
      .def_property_readonly("position", &Body::Position, "1-based, in its model.")
      .def_property_readonly("operation", &Body::Operation,
                             "The UUID of the operation that made it, or None.")
      .def_property_readonly("cells", &Body::Cells)
      .def("__len__", &Body::Size)
      .def("__getitem__", &Body::At, py::arg("index"))
      .def("__getitem__", &Body::Find, py::arg("id"))
      .def("__iter__", [](const Body& iBody) { return py::iter(py::cast(iBody.Cells())); })
      .def("__repr__", &Body::Repr);

  py::class_<Model>(m, "Model", "The bodies of a history's run or of a model file. Iterable over its bodies.")
      .def_static("load", &Model::Load, py::arg("path"), "Loads a model file. Raises ModelFileError.")
      .def("save", &Model::Save, py::arg("path"),
           "Saves the model file (replacing it safely). Raises ModelFileError.")
      .def_property_readonly("bodies", &Model::Bodies)
      .def("body", &Model::GetBody, py::arg("name"), "The body of that name; KeyError without one.")
      .def("cell", &Model::GetCell, py::arg("label"),
           "The cell of a label \"Body.id\" or \"@B.C\"; KeyError without one.")
      .def("resolve", &Model::Resolve, py::arg("names"), py::arg("body") = py::none(),
           "For each name (a Name, a string or a list of strings): per body, the labels of the cells whose "
           "name "
           "equals it (several: ambiguous) and of those that only match it, as `tevgn resolve --json` gives "
           "them.")
      .def("__len__", &Model::Size)
      .def("__iter__", [](const Model& iModel) { return py::iter(py::cast(iModel.Bodies())); });

  m.def("run_history", &RunHistory, py::arg("history"), py::kw_only(), py::arg("strict") = false,
        py::arg("source") = py::none(),
        "Runs a history: a path (str or os.PathLike), a JSON text (a str starting with '{') or a dict. Every "
        "operation is named and checked as `tevgn run` does. Raises HistoryError, NamingError; warns "
        "IdentifierOnlyWarning (an error with strict=True). `source` names a text or dict in messages.");
  m.def("load_model", &Model::Load, py::arg("path"), "Loads a model file. Raises ModelFileError.");
  m.def("diff", &Diff, py::arg("old"), py::arg("new"), py::arg("body") = py::none(),
        "For every body pair (by name): each named cell of `old` kept, ambiguous, related or lost, then the "
        "new "
        "names, and the counts: the verdicts of `tevgn diff`.");
  m.def(
      "describe_trace",
      [](int iCode, const std::string& iName) {
        return tevgn::DescribeTrace({iCode, iName});
      },
      py::arg("code"), py::arg("name"), "A failure trace in words, as the tool prints it.");
  m.def(
      "_live_names", [] { return gLiveNames; }, "How many Name objects exist (for leak tests).");
  // The OCCT bridge's recipes and qualified references will sit here, as submodules, once they land.
}
