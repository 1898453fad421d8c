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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "History.h"
#include "ModelView.h"
#include "Naming.h"
#include "References.h"
#include "Reports.h"
#include "Run.h"
#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNNameManager.h"
#include "TEVGNQualifiedReference.h"
#include "TEVGNRefPtr.h"
#include "TEVGNResolver.h"
#include "TEVGNSession.h"
#include "TEVMathStream.h"
#include "TEVModel.h"
#include "TEVModelFile.h"
#include "TEVNUVAttrId.h"
#include "TEVNUVStreamAttribute.h"
#include "Traces.h"
#ifdef TEVGN_WITH_OCCT
#include "TEVOcctRecipe.h"
#endif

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
// Raised as tevgn.RecipeError: an OCCT recipe that cannot be run (which step and why).
struct RecipeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The traces as the tool prints them under a failure.
std::string Chain(const std::vector<TEVSysTrace>& iTraces) {
  // An empty chain still adds a line, so that a message built with Chain tells whether the library
  // reported anything at all.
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
  // Takes over the caller's reference. Both constructors count one up and the destructor one down,
  // so temporaries count too while they live. The counter is a plain long: it relies on the GIL
  // being held around every call.
  explicit Name(TEVGNRefPtr<TEVGNName> iName) : _name(std::move(iName)) { ++gLiveNames; }
  // With a copy constructor declared, the class has no move constructor: moving a Name also comes
  // here, shares the same library name through a further reference and counts a further object.
  Name(const Name& iOther) : _name(TEVGNRefPtr<TEVGNName>::Share(iOther._name.Get())) { ++gLiveNames; }
  Name& operator=(const Name&) = delete;
  ~Name() { --gLiveNames; }

  // Builds the name through the library, so that its rules on content hold for Python too. A
  // failure result and a success that brings no name both end in NamingError.
  static Name FromStrings(const std::vector<std::string>& iStrings) {
    TEVListValTEVUnicodeString content;
    for (const std::string& text : iStrings) content.Append(TEVUnicodeString(std::string_view(text)));
    // Set up before the library is called, so that the traces of that call are there when the
    // message is built.
    tevgn::TraceCapture capture;
    TEVGNRefPtr<TEVGNName> name;
    if (FAILED(TEVGNName::BuildFromContent(content, name.Out())) || !name)
      throw NamingError("the library refused the name " + Shown(iStrings) + Chain(capture.Traces()));
    return Name(std::move(name));
  }

  // A name record (what to_bytes gives, what a model file holds for a name attribute) read through the
  // registered name attribute, as a model file's loader reads it.
  static Name FromBytes(const py::bytes& iRecord) {
    // A copy that lasts for the whole call: the stream below is given a pointer into it.
    const std::string bytes = iRecord;
    const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
    TEVNUVAttribute* made = definition ? definition->CreateAttribute() : nullptr;
    // The cast gives null for a null pointer as well as for an attribute of another class, so the
    // one test below covers both.
    auto* attribute = dynamic_cast<TEVNUVStreamAttribute*>(made);
    if (!attribute) {
      // The guard that releases the attribute is not in place yet, so an attribute of the wrong
      // class is released by hand.
      if (made) made->Release();
      throw NamingError("the library's name attribute is not registered");
    }
    // Gives back the creator's reference on each way out from here, exceptions included. The
    // returned Name is built before any local is destroyed, so its own reference is taken while
    // the body and the attribute still exist.
    struct Release {
      TEVNUVAttribute* attribute;
      ~Release() { attribute->Release(); }
    } release{attribute};
    tevgn::TraceCapture capture;
    TEVMathStream record(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    try {
      // Only the stream's own errors become NamingError. Another exception passes on as it is,
      // with the attribute still released by the guard.
      attribute->UnStream(record);
    } catch (const TEVMathStreamError& error) {
      throw NamingError(std::string("name record: ") + error.what());
    }
    // The record must be used up. Two records joined together, for instance, are refused here
    // instead of being read as the first one alone.
    if (record.Remaining() != 0)
      throw NamingError("name record: " + std::to_string(record.Remaining()) + " bytes left after the name");
    // The name reader takes a cell, not an attribute, so the attribute is put on a cell of a body
    // made just for this call.
    const TEVBody_var body = TEVBody::Create();
    TEVCell* cell = body ? body->CreateCell(2) : nullptr;
    // A body or cell that cannot be made, or an attribute that cannot be put on the cell, is
    // reported as lack of memory; pybind11 raises it as MemoryError.
    if (!cell || FAILED(cell->PutAttribute(attribute))) throw std::bad_alloc();
    const tevgn::NameReader reader;
    TEVGNName* name = reader.NameOf(cell);
    // The capture has been open since before the record was read, so the chain may also hold
    // traces left by that step.
    if (!name) throw NamingError("name record: the library refused it" + Chain(capture.Traces()));
    return Name(TEVGNRefPtr<TEVGNName>::Share(name));
  }

  // Borrowed: the pointer is good while this Name lives. A caller that keeps it longer takes its
  // own reference with Share, as Model::Resolve does.
  TEVGNName* Get() const { return _name.Get(); }
  bool IsSimple() const { return _name->IsSimple(); }

  // Gives the strings' bytes unchanged, in the name's order. pybind11 makes Python strings of them
  // later and expects UTF-8 there: a name with other bytes passes here but raises
  // UnicodeDecodeError at that conversion.
  std::vector<std::string> Content() const {
    TEVListValTEVUnicodeString content;
    if (FAILED(_name->GetContent(content))) throw NamingError("the name cannot list its strings");
    std::vector<std::string> strings;
    strings.reserve(static_cast<std::size_t>(content.Size()));
    for (const TEVUnicodeString& text : content.View()) strings.emplace_back(text.View());
    return strings;
  }

  // The answer comes through the output argument and the result tells only whether the comparison
  // worked, so a failed comparison raises instead of counting as unequal.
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
  // Serves as Python's __hash__. Dicts and sets need two names that Equal finds equal to give the
  // same key here, so the two methods must change together.
  unsigned int Hash() const {
    unsigned int key = 0;
    tevgn::TraceCapture capture;
    if (FAILED(_name->ComputeHashKey(key))) throw NamingError("hash failed" + Chain(capture.Traces()));
    return key;
  }
  // The counterpart of FromBytes. py::bytes copies the data, so the result does not depend on the
  // stream, which ends with this call.
  py::bytes ToBytes() const {
    TEVMathStream stream;
    tevgn::TraceCapture capture;
    if (FAILED(_name->Stream(stream)))
      throw NamingError("the name cannot be written" + Chain(capture.Traces()));
    const std::vector<unsigned char>& data = stream.Data();
    return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
  }
  // A simple name of the string a gives Name(['a']); one of a and b gives Name(composed, ['a',
  // 'b']).
  std::string Repr() const {
    return std::string(IsSimple() ? "Name(" : "Name(composed, ") + Shown(Content()) + ")";
  }

 private:
  static std::string Shown(const std::vector<std::string>& iStrings) {
    std::string text = "[";
    // Control characters (a NUL, which the library refuses, among them) are written as \xNN, so that the
    // message stays one C string.
    for (std::size_t s = 0; s < iStrings.size(); ++s) {
      // The first string only opens its quote; each later one is preceded by a comma and a blank.
      text += s ? ", '" : "'";
      for (const char c : iStrings[s]) {
        // The cast is needed where char is signed: the bytes of a UTF-8 sequence, 0x80 and up,
        // would be negative there, pass for control characters and be escaped.
        if (static_cast<unsigned char>(c) >= 0x20) {
          text += c;
          continue;
        }
        const char* digits = "0123456789abcdef";
        // Only bytes below 0x20 come here, so the first digit is 0 or 1: a newline, 0x0a, is
        // written as \x0a in the text.
        text += std::string("\\x") + digits[(c >> 4) & 0xf] + digits[c & 0xf];
      }
      text += "'";
    }
    return text + "]";
  }
  // Never null: FromStrings, FromBytes and Cell::GetName deal with a missing name before they make
  // a Name, and the methods above use the pointer without a test.
  TEVGNRefPtr<TEVGNName> _name;
};

// A model: the bodies of a run (until they are first looked at) or of a loaded file, seen as the tool's
// inspecting commands see them. A run's model is viewed through its saved form, in a temporary file
// removed at once, so that its bodies read exactly as `tevgn dump` reads the saved file.
struct ModelState {
  // Filled by NameModel and emptied by View once the view exists. For a loaded model it stays
  // empty, since Load sets the view at once.
  TEVModel run;
  std::unique_ptr<tevgn::ModelView> view;
  std::string history;  // the history text a recipe's run wrote, empty for any other model
  // The references' index of each body, made on first use: the model never changes once viewed, so an
  // index stays valid as long as the model. Declared after the view, so that they go before it.
  TEVGNRefPtr<TEVGNNameManager> manager;
  // One entry per body, in the order of the view's Bodies(); an entry is null until ResolverOf is
  // first asked for that body.
  std::vector<std::unique_ptr<TEVGNResolver>> resolvers;

  // Lets saving and counting work without making the view: the run's own bodies until the first
  // View(), the loaded ones after it. Do not keep the result across a first call of View(), which
  // empties run.
  const TEVModel& Model() const { return view ? view->Model() : run; }

  // Makes the view on the first call and returns it at once on later ones; it is never replaced,
  // so references into it last as long as this state. The view is set and the run emptied only
  // after saving and loading have both worked, so a failure leaves the run whole and a later call
  // tries again.
  const tevgn::ModelView& View() {
    if (view) return *view;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::string path = (folder / "tevgn-python-XXXXXX").string();
    // mkstemp writes the final name over the X's in the path's own buffer and creates the file, so
    // no other process can take that name in between. Only the name is needed, so the descriptor
    // is closed at once.
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0) throw ModelFileError("cannot make a temporary file in " + folder.string());
    close(descriptor);
    // Stands before the save and the load, so that the file is removed when either of them throws
    // as well as on success. It refers to the path, which is declared earlier and therefore
    // outlives it.
    struct Remove {
      const std::string& path;
      ~Remove() { std::remove(path.c_str()); }
    } remove{path};
    std::string error;
    if (FAILED(TEVModelFile::Save(run, path, error))) throw ModelFileError("cannot save the model: " + error);
    auto loaded = std::make_unique<tevgn::ModelView>();
    if (!loaded->Load(path, error)) throw ModelFileError(error);
    view = std::move(loaded);
    // Model() answers from the view from here on; the run's bodies would only be held a second
    // time.
    run.RemoveAll();
    return *view;
  }

  // The index of one body's cells, built on demand. iBody counts from 0 in the view's Bodies() and
  // is not checked here, so callers must take it from that list.
  const TEVGNResolver& ResolverOf(std::size_t iBody) {
    const tevgn::ModelView& models = View();
    // Runs once in effect, as the number of bodies in a view does not change. The resolvers are
    // held by pointer, so references given out earlier do not depend on the vector's storage.
    if (resolvers.size() != models.Bodies().size()) resolvers.resize(models.Bodies().size());
    if (resolvers[iBody]) return *resolvers[iBody];
    tevgn::TraceCapture capture;
    // One name manager serves the indexes of all the model's bodies; it is made with the first of
    // them and kept beside them.
    if (!manager) {
      TEVGNSession session;
      if (FAILED(session.CreateNameManager(manager.Out())) || !manager)
        throw NamingError("the library gave no name manager" + Chain(capture.Traces()));
    }
    auto resolver = std::make_unique<TEVGNResolver>();
    // Two ways of counting meet here: iBody is an index from 0 into the view, while GetBody takes
    // the position in the model, which the body view records.
    const tevgn::BodyView& body = models.Bodies()[iBody];
    if (FAILED(resolver->Index(models.Model().GetBody(body.position), *manager)))
      throw NamingError("the cells of body " + body.name + " cannot be indexed" + Chain(capture.Traces()));
    // Stored only after indexing has worked. A resolver that failed goes with the exception, and
    // the next call for this body starts afresh.
    resolvers[iBody] = std::move(resolver);
    return *resolvers[iBody];
  }
};
using State = std::shared_ptr<ModelState>;

std::string KindOf(int iDimension) {
  return tevgn::DimensionName(iDimension);
}

// The roles of a reference's groups in the words the tool writes them (its JSON form), so that Python
// and the tool spell them alike.
using tevgn::RoleName;

// A group of a reference's neighbourhood: its role and one entry per neighbour (empty: unnamed).
struct ReferenceGroup {
  std::string role;
  std::vector<std::vector<std::string>> names;
};

// A qualified reference held by Python: the library's value, and the body it was made in (not part of
// the record: a reference read from bytes has none).
class Reference {
 public:
  Reference(TEVGNQualifiedReference iValue, std::string iBody)
      : _value(std::move(iValue)), _body(std::move(iBody)) {}

  // The record carries no body name, so the reference gets an empty one. Model::ResolveReference
  // then needs a body given by the caller or a model that has just one.
  static Reference FromBytes(const py::bytes& iRecord) {
    // The span passed to Read only points into this copy, which therefore has to last until Read
    // returns.
    const std::string bytes = iRecord;
    TEVGNQualifiedReference value;
    std::string error;
    tevgn::TraceCapture capture;
    if (FAILED(TEVGNQualifiedReference::Read(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), value, error)))
      throw NamingError(error + Chain(capture.Traces()));
    return Reference(std::move(value), std::string());
  }

  // The JSON form, as the tool reads it: the library's form, after the tool's members when it has them
  // (the body it was made in is kept).
  static Reference FromJson(const std::string& iText) {
    TEVGNQualifiedReference value;
    std::string body;
    std::string error;
    tevgn::TraceCapture capture;
    if (!tevgn::ReadReferenceJson(iText, "<json>", value, body, error))
      throw NamingError(error + Chain(capture.Traces()));
    return Reference(std::move(value), std::move(body));
  }

  // The counterpart of FromJson: unlike the binary record, this form carries the body's name
  // along.
  std::string ToJson() const {
    std::vector<TEVGNQualifiedReference::JsonMember> own;
    // The body's name is not part of the library's value, so it is handed over as an extra member.
    // An unknown one is left out instead of being written as an empty string.
    if (!_body.empty()) own.push_back({"body", _body});
    std::string text;
    tevgn::TraceCapture capture;
    if (FAILED(_value.WriteJson(text, own)))
      throw NamingError("the reference has no JSON form" + Chain(capture.Traces()));
    return text;
  }

  py::bytes ToBytes() const {
    std::vector<std::uint8_t> record;
    tevgn::TraceCapture capture;
    if (FAILED(_value.Write(record)))
      throw NamingError("the reference cannot be written" + Chain(capture.Traces()));
    return py::bytes(reinterpret_cast<const char*>(record.data()), record.size());
  }

  const TEVGNQualifiedReference& Value() const { return _value; }
  const std::string& BodyName() const { return _body; }
  // The empty string stands for an unknown body inside this class; Python sees None for it.
  std::optional<std::string> Body() const {
    return _body.empty() ? std::nullopt : std::optional<std::string>(_body);
  }
  // Copies the groups in the order the value holds them, with the roles turned into words.
  // Changing the list in Python leaves the reference as it was.
  std::vector<ReferenceGroup> Neighbourhood() const {
    std::vector<ReferenceGroup> groups;
    for (const TEVGNQualifiedReference::Group& group : _value.neighbourhood)
      groups.push_back({RoleName(group.role), group.names});
    return groups;
  }
  std::string Repr() const {
    std::size_t neighbours = 0;
    // names has one entry per neighbour, unnamed ones included: a group of 4 edges and one of 4
    // faces show as 8 neighbours.
    for (const TEVGNQualifiedReference::Group& group : _value.neighbourhood) neighbours += group.names.size();
    return "<Reference " + KindOf(_value.kind) + " " + tevgn::JoinStrings(_value.name) +
           (_value.strong ? " strong, " : " weak, ") + std::to_string(neighbours) + " neighbours>";
  }

 private:
  TEVGNQualifiedReference _value;
  std::string _body;
};

class Body;

// A cell of a model's body; it keeps the model alive.
class Cell {
 public:
  // Both numbers are indexes from 0 into the view's lists, one less than the positions that Python
  // is shown. They are not checked here: whoever makes a Cell takes them from the same model's
  // view.
  Cell(State iState, std::size_t iBody, std::size_t iCell)
      : _state(std::move(iState)), _body(iBody), _cell(iCell) {}
  // Looked up on each call, which also makes the view if there is none yet. The reference lasts as
  // long as the shared state.
  const tevgn::CellView& View() const { return _state->View().Bodies()[_body].cells[_cell]; }
  std::string Label() const { return View().label; }
  int Position() const { return View().position; }
  int Dimension() const { return View().dimension; }
  std::string Kind() const { return KindOf(View().dimension); }
  std::optional<Name> GetName() const {
    const tevgn::CellView& cell = View();
    if (!cell.name) return std::nullopt;
    // The pointer in the cell view belongs to the model. The Name takes a reference of its own, so
    // Python may keep it after the model is gone.
    return Name(TEVGNRefPtr<TEVGNName>::Share(cell.name));
  }
  std::size_t Attribute() const { return View().attributeNumber; }
  // Shells, loops or the vertex list, by the labels of the cells they list; None without a recorded one.
  std::optional<std::vector<std::vector<std::string>>> Boundary() const {
    const tevgn::BodyView& bodyView = _state->View().Bodies()[_body];
    const TEVBody_var& body = _state->View().Model().GetBody(bodyView.position);
    const int position = View().position;
    // Asked first, so that Python can tell a cell without a recorded boundary (None) from one
    // whose boundary has no group (an empty list).
    if (!body->HasBoundary(position)) return std::nullopt;
    std::vector<std::vector<std::string>> groups;
    // Groups are numbered from 1, and so are the cells that a group lists: cell 3 of the body is
    // entry 2 of the view's cells.
    for (int g = 1; g <= body->GetBoundaryGroupCount(position); ++g) {
      std::vector<std::string>& labels = groups.emplace_back();
      for (const std::uint32_t cell : body->GetBoundaryGroup(position, g))
        labels.push_back(bodyView.cells[cell - 1].label);
    }
    return groups;
  }
  // The cell's qualified reference, with its strength among the cells of its body.
  Reference MakeReference() const {
    // The first reference made in a body indexes its cells and may raise NamingError for that;
    // later ones use the same index.
    const TEVGNResolver& resolver = _state->ResolverOf(_body);
    TEVGNQualifiedReference value;
    tevgn::TraceCapture capture;
    // A cell without a name reaches this point as a failure of the library. The view shows whether
    // that is so, and the message then says it in words.
    if (FAILED(resolver.CreateReference(Position(), value)))
      throw NamingError("no reference to " + Label() + (View().name ? "" : " (it has no name)") +
                        Chain(capture.Traces()));
    // The body's name goes with the reference, so that resolving it in another model can pick the
    // body of the same name without being told.
    return Reference(std::move(value), _state->View().Bodies()[_body].name);
  }
  std::string Repr() const {
    const tevgn::CellView& cell = View();
    // An unnamed face labelled Box.f3 shows as <Cell Box.f3 face unnamed>.
    return "<Cell " + cell.label + " " + KindOf(cell.dimension) +
           (cell.name ? " " + tevgn::JoinStrings(*cell.strings) : " unnamed") + ">";
  }

 private:
  State _state;
  std::size_t _body;
  std::size_t _cell;
};

// A body of the model, held like a Cell as the shared state and an index from 0 into the view's
// bodies, so it too keeps the model alive.
class Body {
 public:
  Body(State iState, std::size_t iBody) : _state(std::move(iState)), _body(iBody) {}
  const tevgn::BodyView& View() const { return _state->View().Bodies()[_body]; }
  std::string GetName() const { return View().name; }
  int Position() const { return View().position; }
  std::optional<std::string> Operation() const {
    // An empty text means that the model records no operation for the body; Python gets None.
    const std::string& operation = View().operation;
    return operation.empty() ? std::nullopt : std::optional<std::string>(operation);
  }
  std::size_t Size() const { return View().cells.size(); }
  // Counts from 0 as Python does, while a cell's own position counts from 1: index 0 is the cell
  // at position 1. A negative index does not convert to an unsigned number, so pybind11 refuses it
  // before this code runs.
  Cell At(std::size_t iIndex) const {
    if (iIndex >= Size()) throw py::index_error("cell index out of range");
    return Cell(_state, _body, iIndex);
  }
  // The cell of an id ("f3") or a label ("Body.f3", "@1.3").
  Cell Find(const std::string& iId) const {
    // FindCell searches the whole model, so a hit counts only if it lies in this body's array of
    // cells. The text is tried as given first, then with the body's name in front: in a body Box,
    // "f3" that is not found here as it stands is looked up as "Box.f3".
    const tevgn::CellView* cell = _state->View().FindCell(iId);
    if (!cell || cell < View().cells.data() || cell >= View().cells.data() + Size())
      cell = _state->View().FindCell(View().name + "." + iId);
    // The second result gets the same test, so a cell of another body is never returned; the
    // caller gets a KeyError instead.
    if (!cell || cell < View().cells.data() || cell >= View().cells.data() + Size())
      throw py::key_error("body " + View().name + " has no cell " + iId);
    // The pointer lies in the array, as the test above has made sure, so its distance from the
    // start is the cell's index.
    return Cell(_state, _body, static_cast<std::size_t>(cell - View().cells.data()));
  }
  // Made anew on each call, and once for each iteration over the body. The cells in it share the
  // model's state and copy nothing of it.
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

// A reference's resolution in Python's terms: the cells, not their positions.
struct Candidate {
  Cell cell;
  double score = 0.0;  // 0 to 1: the weight of the stored neighbourhood found around the cell
  int found = 0;       // stored named neighbours found around it
  int stored = 0;      // stored named neighbours
};
struct Decider {
  std::string role;
  std::vector<std::string> name;
  double weight = 0.0;
};
struct Resolution {
  std::string verdict;  // "resolved", "ambiguous" or "lost"
  std::string basis;    // "equal_name", "related_name" or "neighbourhood"
  // Set only when the library chose one cell; otherwise it is empty and Python sees None.
  std::optional<Cell> cell;
  double margin = 0.0;
  std::vector<Candidate> candidates;
  std::vector<Candidate> suggestions;
  std::vector<Decider> deciders;
  std::string why;
};

// Python's handle on a ModelState. Copies share the state, and so do the bodies and cells taken
// from it: a view or an index made through one of them serves the others.
class Model {
 public:
  explicit Model(State iState) : _state(std::move(iState)) {}

  static Model Load(const std::string& iPath) {
    // A loaded file becomes the view directly, so View() never takes it through a temporary file.
    // If loading fails, the exception leaves before any Model exists.
    auto state = std::make_shared<ModelState>();
    auto view = std::make_unique<tevgn::ModelView>();
    std::string error;
    if (!view->Load(iPath, error)) throw ModelFileError(error);
    state->view = std::move(view);
    return Model(std::move(state));
  }

  // Asks for Model(), not View(): a run that has not been looked at yet is saved straight from its
  // own bodies, and no view is made for it.
  void Save(const std::string& iPath) const {
    std::string error;
    if (FAILED(TEVModelFile::Save(_state->Model(), iPath, error)))
      throw ModelFileError("cannot save the model: " + error);
  }

  // Gives a changeable state from a const Model, because reading a model may have to make its view
  // or an index first.
  ModelState& Shared() const { return *_state; }
  // The history a recipe's run wrote, as a dict of the history format; None for any other model.
  py::object History() const {
    // The text is parsed again on each call, so a caller may change the dict it gets without
    // touching the history that is kept.
    if (_state->history.empty()) return py::none();
    return py::module_::import("json").attr("loads")(_state->history);
  }
  // Counted in the model itself, so that len() does not make the view.
  std::size_t Size() const { return static_cast<std::size_t>(_state->Model().GetBodyCount()); }
  std::vector<Body> Bodies() const {
    std::vector<Body> bodies;
    for (std::size_t b = 0; b < _state->View().Bodies().size(); ++b) bodies.emplace_back(_state, b);
    return bodies;
  }
  Body GetBody(const std::string& iName) const {
    const tevgn::BodyView* body = _state->View().FindBody(iName);
    if (!body) throw py::key_error("the model has no body " + iName);
    // FindBody points into the view's list of bodies, so the distance from its start is the index
    // a Body needs.
    return Body(_state, static_cast<std::size_t>(body - _state->View().Bodies().data()));
  }
  Cell GetCell(const std::string& iLabel) const {
    const tevgn::ModelView& view = _state->View();
    const tevgn::CellView* cell = view.FindCell(iLabel);
    if (!cell) throw py::key_error("the model has no cell " + iLabel);
    // FindCell gives the cell but not its body. The body is the one whose array of cells holds the
    // pointer, and the place in that array is the cell's index.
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
    // Stays null unless the caller named a body; a name that the model lacks raises KeyError
    // before any query is built.
    const tevgn::BodyView* only = nullptr;
    if (iBody) {
      only = view.FindBody(*iBody);
      if (!only) throw py::key_error("the model has no body " + *iBody);
    }
    std::vector<tevgn::NameQuery> queries;
    for (const py::handle item : iNames) {
      tevgn::NameQuery query;
      // An item may take three forms: a str is one simple name, a Name is used as it is, and
      // anything else must convert to a list of strings. ["a", ["b", "c"]] thus asks for the
      // simple name a and for the composed name of b and c.
      const Name name = py::isinstance<py::str>(item) ? Name::FromStrings({item.cast<std::string>()})
                        : py::isinstance<Name>(item)
                            ? item.cast<Name>()
                            : Name::FromStrings(item.cast<std::vector<std::string>>());
      // Read back from the library's name and not from the caller's item, so the strings stand in
      // the order the name holds them.
      query.strings = name.Content();
      query.shown = tevgn::JoinStrings(query.strings);
      // The local name ends with this turn of the loop, so the query takes a reference of its own.
      query.name = TEVGNRefPtr<TEVGNName>::Share(name.Get());
      queries.push_back(std::move(query));
    }
    std::ostringstream out;
    // The flag asks for the JSON form, which the next line parses to hand its "names" member to
    // Python.
    tevgn::WriteResolve(view, queries, only, true, out);
    return py::module_::import("json").attr("loads")(out.str())["names"];
  }

  // The reference resolved in one body: the one named, else the body of the reference's own name, else
  // the model's only body.
  Resolution ResolveReference(const Reference& iReference, const std::optional<std::string>& iBody) const {
    const tevgn::ModelView& view = _state->View();
    const tevgn::BodyView* body = nullptr;
    if (iBody) {
      // A body that the caller names must exist: there is no falling back to another one.
      body = view.FindBody(*iBody);
      if (!body) throw py::key_error("the model has no body " + *iBody);
    } else if (!iReference.BodyName().empty() && view.FindBody(iReference.BodyName())) {
      // A reference whose body is not in this model is not refused for that. It goes on to the
      // next case and is resolved in the only body, if there is just one.
      body = view.FindBody(iReference.BodyName());
    } else if (view.Bodies().size() == 1) {
      body = &view.Bodies().front();
    } else {
      // Also reached for a model without bodies. With 3 bodies and a reference made in Box, the
      // message reads: the model has 3 bodies, none named Box: say which with body=.
      throw py::value_error("the model has " + std::to_string(view.Bodies().size()) + " bodies" +
                            (iReference.BodyName().empty() ? "" : ", none named " + iReference.BodyName()) +
                            ": say which with body=");
    }
    // The resolvers and the cells go by index from 0, which is the distance of the chosen body
    // from the start of the list.
    const std::size_t index = static_cast<std::size_t>(body - view.Bodies().data());
    TEVGNResolution resolution;
    tevgn::TraceCapture capture;
    if (FAILED(_state->ResolverOf(index).Resolve(iReference.Value(), resolution)))
      throw NamingError("the reference cannot be resolved in body " + body->name + Chain(capture.Traces()));
    // Turns the library's positions, which count from 1, into cells, which go by index from 0:
    // position 5 becomes index 4. The order is kept, and with it the ranking.
    const auto cells = [&](const std::vector<TEVGNResolution::Candidate>& iCandidates) {
      std::vector<Candidate> list;
      for (const TEVGNResolution::Candidate& candidate : iCandidates)
        list.push_back({Cell(_state, index, static_cast<std::size_t>(candidate.position - 1)),
                        candidate.score, candidate.found, candidate.stored});
      return list;
    };
    Resolution result;
    result.verdict = tevgn::VerdictName(resolution.outcome);
    result.basis = tevgn::BasisName(resolution.basis);
    // A position of 0 means that no single cell was chosen; subtracting 1 from it would give no
    // valid index, so the cell is left empty.
    if (resolution.position > 0)
      result.cell = Cell(_state, index, static_cast<std::size_t>(resolution.position - 1));
    result.margin = resolution.margin;
    result.candidates = cells(resolution.candidates);
    result.suggestions = cells(resolution.suggestions);
    for (const TEVGNResolution::Decider& decider : resolution.deciders)
      result.deciders.push_back({RoleName(decider.role), decider.name, decider.weight});
    result.why = resolution.why;
    return result;
  }

 private:
  std::shared_ptr<ModelState> _state;
};

// The stability of every name between two models, from the tool's CompareModels (the library's report).
py::list Diff(const Model& iOld, const Model& iNew, const std::optional<std::string>& iBody) {
  // Fetches both views before comparing, which makes them for models that were run and not yet
  // looked at. The two arguments keep them alive for the whole call.
  const tevgn::ModelView& before = iOld.Shared().View();
  const tevgn::ModelView& after = iNew.Shared().View();
  const std::vector<tevgn::BodyStability> bodies =
      tevgn::CompareModels(before, after, iBody ? &*iBody : nullptr);
  py::list result;
  for (const tevgn::BodyStability& body : bodies) {
    // Tested before the report is used. One pair that cannot be compared ends the whole diff: the
    // list built so far is dropped and Python gets a plain RuntimeError.
    if (!body.error.empty()) throw std::runtime_error(body.error);
    // Position 1 is the first entry of the cells, so 0 must not be passed: where a line's position
    // may be 0, the code below tests it first and gives None.
    const auto oldLabel = [&](int iPosition) {
      return py::str(body.oldBody->cells[static_cast<std::size_t>(iPosition - 1)].label);
    };
    const auto newLabel = [&](int iPosition) {
      return py::str(body.newBody->cells[static_cast<std::size_t>(iPosition - 1)].label);
    };
    py::dict entry;
    // A body may be present on one side only; its partner is then null and shows as None.
    entry["old_body"] = body.oldBody ? py::object(py::str(body.oldBody->name)) : py::object(py::none());
    entry["new_body"] = body.newBody ? py::object(py::str(body.newBody->name)) : py::object(py::none());
    entry["pairing"] = tevgn::PairingName(body.pairing);
    py::list lines;
    const TEVGNStabilityReport& report = *body.report;
    for (const TEVGNStabilityLine& line : report.Lines()) {
      py::dict item;
      item["verdict"] = tevgn::StabilityName(line.verdict);
      item["old"] = line.oldPosition ? py::object(oldLabel(line.oldPosition)) : py::object(py::none());
      py::list cells;
      py::list candidates;
      // For a lost cell the report offers suggestions in place of candidates. Both go into
      // "candidates", so it takes the verdict to tell which of the two they are.
      const bool lost = line.verdict == TEVGNVerdict::kLost;
      for (const TEVGNResolution::Candidate& candidate :
           lost ? report.Suggestions(line) : report.Candidates(line))
        candidates.append(py::make_tuple(newLabel(candidate.position), candidate.score));
      // "new" has three cases: the one cell that the line gives; without one, each of the
      // candidates when the line is not lost; and an empty list when it is lost, since suggestions
      // are not taken.
      if (line.newPosition) {
        cells.append(newLabel(line.newPosition));
      } else if (!lost) {
        for (const TEVGNResolution::Candidate& candidate : report.Candidates(line))
          cells.append(newLabel(candidate.position));
      }
      item["new"] = std::move(cells);
      item["candidates"] = std::move(candidates);
      py::list claimed;
      // The line's own cell is among the claimants and is left out: for old cell 2 with claimants
      // 2 and 5, only the label of cell 5 is listed.
      for (const int cell : line.claimants)
        if (cell != line.oldPosition) claimed.append(oldLabel(cell));
      item["claimed_with"] = std::move(claimed);
      item["one_to_one"] = line.OneToOne();
      item["back"] = line.backPosition ? py::object(oldLabel(line.backPosition)) : py::object(py::none());
      TEVGNResolution resolution;
      // A line may have no resolution to explain it. That is no error here: its "why" is None.
      item["why"] = SUCCEEDED(report.GetResolution(line, false, resolution))
                        ? py::object(py::str(resolution.why))
                        : py::object(py::none());
      lines.append(std::move(item));
    }
    entry["lines"] = std::move(lines);
    py::dict counts;
    // Goes through the verdicts and not through the lines, so one that never occurred still has
    // its entry, with a count of 0.
    for (std::size_t s = 0; s < tevgn::kStabilityCount; ++s)
      counts[tevgn::StabilityName(static_cast<tevgn::Stability>(s))] = body.counts[s];
    entry["counts"] = std::move(counts);
    entry["unnamed_old"] = body.unnamedOld;
    result.append(std::move(entry));
  }
  return result;
}

// Every operation of the history named and checked, as `tevgn run` does; iText is kept as the model's
// history (a recipe's run).
Model NameModel(const tevgn::History& iHistory, bool iStrict, std::string iText) {
  // The common end of RunHistory and RunRecipe. The run is filled in place inside the state; if
  // naming fails, the state goes with the exception and no partly named model reaches Python.
  auto state = std::make_shared<ModelState>();
  state->history = std::move(iText);
  tevgn::RunOptions options;
  options.quiet = true;
  options.strict = iStrict;
  std::ostringstream err;
  const int code = tevgn::NameHistory(iHistory, options, err, state->run);
  std::string message = err.str();
  while (!message.empty() && message.back() == '\n') message.pop_back();
  // A failure of the system is a plain RuntimeError, while other failures are NamingError. Code
  // that catches tevgn.Error therefore sees only the latter.
  if (code == tevgn::kSystemFailure) throw std::runtime_error(message);
  if (code != tevgn::kSuccess) throw NamingError(message);
  // Text left after a success is a warning, not a failure. The class is looked up under the name
  // that the module's initialisation gives it, so the two must agree.
  if (!message.empty()) {
    const py::object warning = py::module_::import("tevgn").attr("IdentifierOnlyWarning");
    // The call gives a negative result when the user's filters turn the warning into an error. The
    // Python exception is then already set and only has to be passed on; no model is returned.
    if (PyErr_WarnEx(warning.ptr(), message.c_str(), 1) < 0) throw py::error_already_set();
  }
  return Model(std::move(state));
}

// A history from a path (str or os.PathLike), JSON text (a str whose first non-blank character is "{")
// or a dict of the history format; then every operation named and checked, as `tevgn run` does.
Model RunHistory(const py::object& iHistory, bool iStrict, const std::optional<std::string>& iSource) {
  // The caller's source name replaces the default for texts and dicts. A history from a file does
  // not use it, as LoadHistoryFile is given the path alone.
  const auto parse = [&](const std::string& iText, const char* iDefault) {
    return tevgn::ParseHistory(iText, iSource ? *iSource : iDefault);
  };
  tevgn::History history;
  if (py::isinstance<py::dict>(iHistory)) {
    // A dict is written out as JSON first, so that it goes through the same parser and the same
    // checks as a text. A line and column in an error then refer to that written text.
    history = parse(py::module_::import("json").attr("dumps")(iHistory).cast<std::string>(), "<dict>");
  } else if (py::isinstance<py::str>(iHistory)) {
    const std::string text = iHistory.cast<std::string>();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // The test for npos comes first because a blank text has no such character; it is taken as a
    // path. Leading blanks do not matter: "  {...}" is a text and "box.json" a path. A path that
    // itself starts with a brace can still be given as an os.PathLike.
    history = first != std::string::npos && text[first] == '{' ? parse(text, "<string>")
                                                               : tevgn::LoadHistoryFile(text);
  } else if (py::hasattr(iHistory, "__fspath__")) {
    history = tevgn::LoadHistoryFile(py::module_::import("os").attr("fspath")(iHistory).cast<std::string>());
  } else {
    throw py::type_error("a history is a path, a JSON text or a dict");
  }
  // With no text kept, the model's history property gives None.
  return NameModel(history, iStrict, std::string());
}

#ifdef TEVGN_WITH_OCCT
// A recipe from a path, a JSON text or a dict, built with OCCT by the bridge with the parameters set;
// the model is named from the history the steps wrote, as `tevgn occt` saves it.
Model RunRecipe(const py::object& iRecipe, const py::object& iParameters, bool iStrict,
                const std::optional<std::string>& iSource) {
  std::map<std::string, double> parameters;
  if (!iParameters.is_none()) {
    for (const auto& [key, value] : py::dict(iParameters)) {
      if (!py::isinstance<py::str>(key)) throw py::type_error("a recipe's parameter names are strings");
      // bool is tested first because it is a subclass of int in Python: True would otherwise pass
      // as a number and be taken as 1.0.
      if (py::isinstance<py::bool_>(value) ||
          !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value)))
        throw py::type_error("the recipe's parameter " + key.cast<std::string>() + " takes a number");
      parameters[key.cast<std::string>()] = value.cast<double>();
    }
  }
  // Names a text or a dict in messages: the caller's name if given, else the default. A recipe
  // from a path is named by the path.
  const auto source = [&](const char* iDefault) { return iSource ? *iSource : std::string(iDefault); };
  tevocct::RecipeRun run;
  std::string shown;
  try {
    if (py::isinstance<py::dict>(iRecipe)) {
      shown = source("<dict>");
      // As for a history, a dict is written as JSON so that both forms share one parser.
      run = tevocct::RunRecipe(py::module_::import("json").attr("dumps")(iRecipe).cast<std::string>(), shown,
                               parameters);
    } else if (py::isinstance<py::str>(iRecipe)) {
      const std::string text = iRecipe.cast<std::string>();
      const std::size_t first = text.find_first_not_of(" \t\r\n");
      // The same rule as in RunHistory: a first non-blank brace means a JSON text, anything else a
      // path.
      const bool json = first != std::string::npos && text[first] == '{';
      shown = json ? source("<string>") : text;
      run = json ? tevocct::RunRecipe(text, shown, parameters) : tevocct::RunRecipeFile(text, parameters);
    } else if (py::hasattr(iRecipe, "__fspath__")) {
      shown = py::module_::import("os").attr("fspath")(iRecipe).cast<std::string>();
      run = tevocct::RunRecipeFile(shown, parameters);
    } else {
      throw py::type_error("a recipe is a path, a JSON text or a dict");
    }
  } catch (const tevocct::RecipeError& error) {
    // The bridge's own exception type is not registered with pybind11, so it is exchanged for the
    // one that Python knows as tevgn.RecipeError. The type_error thrown above is not caught here
    // and stays a TypeError.
    throw RecipeError(error.what());
  }
  std::string text = run.HistoryText();
  // The steps' history is parsed from the very text that the model keeps, so what the history
  // property shows is what the names were made from. The text is moved into the model only after
  // this.
  const tevgn::History history = tevgn::ParseHistory(text, shown + " (its history)");
  return NameModel(history, iStrict, std::move(text));
}
#endif

}  // namespace

PYBIND11_MODULE(tevgn, m) {
  m.doc() =
      "Persistent names of the faces, edges and vertices of solid-model bodies: names, modeling "
      "histories, models, resolve and diff, as the tevgn command gives them.";

  // Made first, as the parent of the error classes below; it derives from RuntimeError, so code
  // that catches that still works. This line makes only the Python class and translates no C++
  // type: other standard exceptions keep pybind11's usual mapping and are not a tevgn.Error.
  const py::object base = py::exception<std::exception>(m, "Error", PyExc_RuntimeError);
  base.attr("__doc__") = "Base of the errors of tevgn.";
  // Makes the Python class and has pybind11 raise it when a bound function throws the C++ type.
  py::register_exception<NamingError>(m, "NamingError", base).attr("__doc__") =
      "A name, naming or check that the library refused; the message holds its failure traces, innermost "
      "first.";
  py::register_exception<tevgn::HistoryError>(m, "HistoryError", base).attr("__doc__") =
      "A history that cannot be used; the message starts with SOURCE:LINE:COLUMN.";
  py::register_exception<ModelFileError>(m, "ModelFileError", base).attr("__doc__") =
      "A model file that cannot be read or saved, or that is refused (what is wrong and at which byte).";
  // Registered in a build without OCCT as well, so that code which catches tevgn.RecipeError runs
  // with either build.
  py::register_exception<RecipeError>(m, "RecipeError", base).attr("__doc__") =
      "An OCCT recipe that cannot be run: \"SOURCE: step N (ID): what is wrong\".";
  // The C call returns a new reference, which is taken over without counting it again. As a
  // UserWarning, the class obeys Python's warning filters.
  m.attr("IdentifierOnlyWarning") = py::reinterpret_steal<py::object>(
      PyErr_NewExceptionWithDoc("tevgn.IdentifierOnlyWarning",
                                "Two or more expected cells of an operation carry only its identifier-only "
                                "name and cannot be told apart.",
                                PyExc_UserWarning, nullptr));

  py::class_<Name>(m, "Name",
                   "A persistent name: one string (simple) or several (composed). Immutable and hashable.")
      .def(py::init([](const py::object& iStrings) {
             // A str needs its own branch: it means one string, and pybind11 refuses to convert it
             // to a vector.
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
             // Not False but NotImplemented: Python then asks the other object and falls back to
             // identity, so that comparing a Name with a number gives False without an exception.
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
      .def("reference", &Cell::MakeReference,
           "Its qualified reference: its kind, its name's strings and the names of its neighbourhood, strong "
           "when they tell it apart from every other cell of its body. Raises NamingError for a cell "
           "without a name.")
      .def("__repr__", &Cell::Repr);

  py::class_<ReferenceGroup>(m, "ReferenceGroup", "A group of a reference's neighbourhood.")
      .def_readonly("role", &ReferenceGroup::role,
                    "\"outer_loop\", \"inner_loop\", \"adjacent_faces\", \"faces\", \"edges\", "
                    "\"vertices\" or \"shell\".")
      .def_readonly("names", &ReferenceGroup::names,
                    "One entry per neighbour, its name's strings; an empty list for an unnamed one.")
      .def("__repr__", [](const ReferenceGroup& iGroup) {
        return "<ReferenceGroup " + iGroup.role + ": " + std::to_string(iGroup.names.size()) + " neighbours>";
      });

  py::class_<Reference>(
      m, "Reference",
      "A qualified reference to a cell: what a feature keeps to find the cell again after a "
      "recompute. Made by Cell.reference(); to_bytes() gives its versioned record, to_json() its JSON "
      "form.")
      .def_static("from_bytes", &Reference::FromBytes, py::arg("record"),
                  "The reference of a record written by to_bytes. Raises NamingError, saying what is wrong "
                  "at which byte, for a damaged record.")
      .def("to_bytes", &Reference::ToBytes, "Its versioned record (with a checksum).")
      .def_static("from_json", &Reference::FromJson, py::arg("text"),
                  "The reference of a JSON form written by to_json or by `tevgn ref --json` (its body "
                  "kept). Raises NamingError, saying what is wrong at which line and column, for a damaged "
                  "form, one with a member unknown or twice, or one whose members do not say what its "
                  "record says.")
      .def("to_json", &Reference::ToJson,
           "Its JSON form: its body (when known), version, kind, name, strength, neighbourhood and record "
           "in hex. Raises NamingError for a name that is not UTF-8 (its record holds it, JSON cannot).")
      .def_property_readonly(
          "kind", [](const Reference& iReference) { return KindOf(iReference.Value().kind); },
          "\"vertex\", \"edge\", \"face\" or \"volume\".")
      .def_property_readonly(
          "dimension", [](const Reference& iReference) { return iReference.Value().kind; },
          "0 vertex, 1 edge, 2 face, 3 volume.")
      .def_property_readonly(
          "name", [](const Reference& iReference) { return py::tuple(py::cast(iReference.Value().name)); },
          "The cell's name's strings.")
      .def_property_readonly("neighbourhood", &Reference::Neighbourhood,
                             "Its groups of neighbours (ReferenceGroup), in the order the kind gives them.")
      .def_property_readonly(
          "strong", [](const Reference& iReference) { return iReference.Value().strong; },
          "Whether, where it was made, no other cell of its kind with an equal name had the same "
          "neighbourhood; a weak one (a symmetric split) resolves as ambiguous.")
      .def_property_readonly("body", &Reference::Body,
                             "The name of the body it was made in; None for one read from bytes (the record "
                             "holds no body).")
      .def("__eq__",
           [](const Reference& iReference, const py::object& iOther) -> py::object {
             // Another type gets NotImplemented here too, for the same reason as in Name.
             if (!py::isinstance<Reference>(iOther))
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             // Only the library's values are compared. Two references that differ just in the body
             // they were made in are equal.
             return py::bool_(iReference.Value() == iOther.cast<const Reference&>().Value());
           })
      .def("__repr__", &Reference::Repr);

  py::class_<Candidate>(m, "Candidate", "A cell that a reference may mean, with its score.")
      .def_readonly("cell", &Candidate::cell)
      .def_readonly("score", &Candidate::score,
                    "0 to 1: the weight of the stored neighbourhood found around it.")
      .def_readonly("found", &Candidate::found, "Stored named neighbours found around it.")
      .def_readonly("stored", &Candidate::stored, "Stored named neighbours.")
      .def("__repr__", [](const Candidate& iCandidate) {
        return "<Candidate " + iCandidate.cell.Label() + " " + std::to_string(iCandidate.score) + ">";
      });
  py::class_<Decider>(m, "Decider", "A stored neighbour that the leader has and the next candidate lacks.")
      .def_readonly("role", &Decider::role)
      .def_readonly("name", &Decider::name)
      .def_readonly("weight", &Decider::weight)
      .def("__repr__", [](const Decider& iDecider) {
        return "<Decider " + iDecider.role + " " + tevgn::JoinStrings(iDecider.name) + " " +
               std::to_string(iDecider.weight) + ">";
      });
  py::class_<Resolution>(m, "Resolution", "How a reference resolved in a body, and why.")
      .def_readonly("verdict", &Resolution::verdict,
                    "\"resolved\" (one cell), \"ambiguous\" (ranked candidates) or \"lost\".")
      .def_readonly("basis", &Resolution::basis,
                    "What found the candidates: \"equal_name\", \"related_name\" (a shared string) or "
                    "\"neighbourhood\" (suggestions by neighbours alone).")
      .def_readonly("cell", &Resolution::cell, "The cell when resolved, else None.")
      .def_readonly("margin", &Resolution::margin, "The leader's score less the next one's.")
      .def_readonly("candidates", &Resolution::candidates, "Ranked, best first.")
      .def_readonly("suggestions", &Resolution::suggestions,
                    "For a lost reference: cells offered, ranked, never taken.")
      .def_readonly("deciders", &Resolution::deciders)
      .def_readonly("why", &Resolution::why, "All of the above in one line of words.")
      .def("__repr__", [](const Resolution& iResolution) {
        // Shows the cell when there is one, else the number of candidates, as in <Resolution
        // ambiguous 2 candidates>. Suggestions are not counted, so a lost reference may show 0
        // candidates and still have some to offer.
        return "<Resolution " + iResolution.verdict +
               (iResolution.cell ? " " + iResolution.cell->Label()
                                 : " " + std::to_string(iResolution.candidates.size()) + " candidates") +
               ">";
      });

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
      .def("resolve_reference", &Model::ResolveReference, py::arg("reference"), py::arg("body") = py::none(),
           "Finds the reference's cell in a body: the one named, else the body of the name the reference was "
           "made in, else the model's only body (ValueError when that leaves several). A Resolution.")
      .def_property_readonly("history", &Model::History,
                             "The history a recipe's run wrote (a dict of the history format), else None.")
      .def("__len__", &Model::Size)
      .def("__iter__", [](const Model& iModel) { return py::iter(py::cast(iModel.Bodies())); });

  // What follows kw_only must be named by the caller: strict given by place is a TypeError.
  m.def("run_history", &RunHistory, py::arg("history"), py::kw_only(), py::arg("strict") = false,
        py::arg("source") = py::none(),
        "Runs a history: a path (str or os.PathLike), a JSON text (a str starting with '{') or a dict. Every "
        "operation is named and checked as `tevgn run` does. Raises HistoryError, NamingError; warns "
        "IdentifierOnlyWarning (an error with strict=True). `source` names a text or dict in messages.");
  // The same function as Model.load, under a name of the module.
  m.def("load_model", &Model::Load, py::arg("path"), "Loads a model file. Raises ModelFileError.");
  m.def("diff", &Diff, py::arg("old"), py::arg("new"), py::arg("body") = py::none(),
        "For every body pair (final results, then by operation, by label where a model records none): each "
        "named cell of `old` kept, kept_with_changes, ambiguous, related or lost by its qualified reference, "
        "then the new cells, and the counts: the verdicts of `tevgn diff`, with candidates, claims, the way "
        "back and the why.");
  m.def(
      "describe_trace",
      [](int iCode, const std::string& iName) {
        return tevgn::DescribeTrace({iCode, iName});
      },
      py::arg("code"), py::arg("name"), "A failure trace in words, as the tool prints it.");
  // Names that Python has not freed yet still count, so a test has to drop its references and
  // collect garbage before it compares two readings.
  m.def(
      "_live_names", [] { return gLiveNames; }, "How many Name objects exist (for leak tests).");
#ifdef TEVGN_WITH_OCCT
  // Tells Python code whether run_recipe is there: in a build without OCCT this is False and the
  // function is not defined.
  m.attr("HAS_OCCT") = true;
  m.def("run_recipe", &RunRecipe, py::arg("recipe"), py::arg("params") = py::none(), py::kw_only(),
        py::arg("strict") = false, py::arg("source") = py::none(),
        "Builds an OCCT recipe (docs/occt-recipe.md: a path, a JSON text or a dict) with `params` setting "
        "some of its parameters (a dict of numbers), names every step and gives the model, as `tevgn occt` "
        "saves it; its `history` is the history the steps wrote. Raises RecipeError, NamingError.");
#else
  m.attr("HAS_OCCT") = false;
#endif
}
