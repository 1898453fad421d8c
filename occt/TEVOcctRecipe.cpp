/*
 * Turns a JSON recipe into a series of named OCCT bodies. The text is parsed and its parameters
 * are overridden by the caller's, then the steps run in order, each building a shape and having
 * its cells named from face roles or from the history of the OCCT operation. A body joins the run
 * once it is named, so a later step can refer to it by name but an earlier one cannot. Refusals
 * are thrown as RecipeError with the source and, once steps run, the step. The finished run can be
 * written out as a JSON history of its bodies and journals.
 */
#include "TEVOcctRecipe.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>

#include "TEVGNName.h"
#include "TEVGNQualifiedReference.h"
#include "TEVGNResolver.h"

namespace tevocct {

namespace {

using nlohmann::json;

// Numbers of a recipe: a JSON number, or an expression of numbers, $parameters, + - * / and
// parentheses.
class Expression {
 public:
  Expression(const std::string& iText, const std::map<std::string, double>& iParameters)
      : _text(iText), _parameters(iParameters) {}

  // Runs the recursive descent once: Sum calls Product, Product calls Factor, and Factor calls Sum
  // again for parentheses. The reading position is not reset, so an Expression serves for a single
  // evaluation.
  double Evaluate() {
    const double value = Sum();
    Skip();
    // Sum stops quietly at the first character it cannot use, so leftover text has to be refused
    // here. For "2 3" it returns 2 and leaves "3".
    if (_at != _text.size()) Fail("unexpected \"" + _text.substr(_at) + "\"");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& iWhy) const {
    throw RecipeError("expression \"" + _text + "\": " + iWhy);
  }
  void Skip() {
    while (_at < _text.size() && std::isspace(static_cast<unsigned char>(_text[_at]))) ++_at;
  }
  // Consumes the character if it comes next after blanks. On a mismatch the blanks stay skipped
  // but the character is kept, so callers can try one operator after another.
  bool Take(char iChar) {
    Skip();
    if (_at < _text.size() && _text[_at] == iChar) {
      ++_at;
      return true;
    }
    return false;
  }
  // Loops instead of recursing on the right, which makes + and - group from the left: "10 - 4 - 3"
  // gives 6, then 3. Its operands are whole products, so * and / bind tighter.
  double Sum() {
    double value = Product();
    while (true) {
      if (Take('+'))
        value += Product();
      else if (Take('-'))
        value -= Product();
      else
        return value;
    }
  }
  // Groups from the left like Sum: "12 / 2 * 3" gives 6, then 18.
  double Product() {
    double value = Factor();
    while (true) {
      if (Take('*')) {
        value *= Factor();
      } else if (Take('/')) {
        const double divisor = Factor();
        // Refused here because floating-point division would go on with an infinity or a NaN
        // instead of stopping.
        if (divisor == 0) Fail("division by zero");
        value /= divisor;
      } else {
        return value;
      }
    }
  }
  double Factor() {
    // The sign applies to the next factor alone and may be repeated: "-2 * 3" is (-2) * 3, "2 *
    // -3" is accepted, and "--2" is 2.
    if (Take('-')) return -Factor();
    if (Take('(')) {
      const double value = Sum();
      if (!Take(')')) Fail("missing \")\"");
      return value;
    }
    Skip();
    if (Take('$')) {
      // The name ends at the first character that is no letter, digit or underscore, so "$a-1"
      // reads parameter a and leaves "-1" for Sum to subtract.
      const std::size_t start = _at;
      while (_at < _text.size() &&
             (std::isalnum(static_cast<unsigned char>(_text[_at])) || _text[_at] == '_'))
        ++_at;
      const std::string name = _text.substr(start, _at - start);
      const auto found = _parameters.find(name);
      if (found == _parameters.end()) Fail("no parameter \"" + name + "\"");
      return found->second;
    }
    const char* begin = _text.c_str() + _at;
    char* end = nullptr;
    // strtod takes the longest number it can, exponent included, and leaves its end pointer at the
    // start when there is none. In "1.5-0.5" it stops before the minus, which Sum then takes as an
    // operator.
    const double value = std::strtod(begin, &end);
    if (end == begin)
      Fail(_at < _text.size() ? "unexpected \"" + _text.substr(_at) + "\"" : "a value is missing");
    _at += static_cast<std::size_t>(end - begin);
    return value;
  }

  // References, not copies: the text and the parameters have to outlive the Expression. Value()
  // builds it as a temporary and evaluates it in the same statement.
  const std::string& _text;
  const std::map<std::string, double>& _parameters;
  std::size_t _at = 0;
};

// Two lower-case digits per byte, the high half first: 47 becomes "2f". FromHex reads this form
// back.
std::string Hex(const std::vector<std::uint8_t>& iBytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : iBytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// The bytes of a hex text; false for an odd length or a character that is no hex digit.
bool FromHex(const std::string& iText, std::vector<std::uint8_t>& oBytes) {
  const auto digit = [](char iChar) {
    if (iChar >= '0' && iChar <= '9') return iChar - '0';
    if (iChar >= 'a' && iChar <= 'f') return iChar - 'a' + 10;
    if (iChar >= 'A' && iChar <= 'F') return iChar - 'A' + 10;
    return -1;
  };
  // An odd length returns before the output is touched, while a bad digit further on leaves the
  // bytes decoded so far in it. An empty text succeeds with no bytes.
  if (iText.size() % 2 != 0) return false;
  oBytes.clear();
  for (std::size_t i = 0; i < iText.size(); i += 2) {
    const int high = digit(iText[i]);
    const int low = digit(iText[i + 1]);
    if (high < 0 || low < 0) return false;
    // The first digit is the high half: "1F" gives 1 * 16 + 15 = 31.
    oBytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

// "LINE:COLUMN" of a byte offset of the text (1-based both; the column counts bytes).
std::string LineColumn(const std::string& iText, std::size_t iOffset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < iOffset && i < iText.size(); ++i) {
    if (iText[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

// Decides which step ids are allowed. The dot stays out, so in the history text the first dot of
// "plate.f2" separates the body from its cell.
bool IsIdentifier(const std::string& iText) {
  if (iText.empty()) return false;
  for (const char c : iText)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

// Carries one recipe from text to RecipeRun. Parameters, the current step and the bodies built so
// far are shared by the step methods, and Run moves the result out at its end, so a Runner is used
// for one run.
class Runner {
 public:
  Runner(const std::string& iSource, const std::map<std::string, double>& iOverrides)
      : _source(iSource), _overrides(iOverrides) {}

  RecipeRun Run(const std::string& iText) {
    json document;
    try {
      document = json::parse(iText);
    } catch (const json::parse_error& error) {
      // The parser's byte is the one it stopped at (1-based): the place the text goes wrong.
      throw RecipeError(_source + ":" + LineColumn(iText, error.byte == 0 ? 0 : error.byte - 1) + ": " +
                        error.what());
    } catch (const json::exception& error) {
      // A number too large for a double (out_of_range 406): refused like any text that is no recipe.
      throw RecipeError(_source + ": " + error.what());
    }
    if (!document.is_object()) Fail("a recipe is an object");
    CheckKeys(document, {"version", "description", "parameters", "steps"});
    // Comes before anything else in the document is interpreted, so a recipe of another version is
    // refused for its version and not for some later detail.
    if (!document.contains("version") || document["version"] != 1) Fail("\"version\" must be 1");
    if (document.contains("description")) _run.description = Text(document["description"], "description");
    if (document.contains("parameters")) {
      if (!document["parameters"].is_object()) Fail("\"parameters\" is an object of numbers");
      for (const auto& [name, value] : document["parameters"].items()) {
        if (!value.is_number()) Fail("parameter \"" + name + "\" is not a number");
        _parameters[name] = value.get<double>();
      }
    }
    // An override may replace a declared parameter but not add one, so a mistyped name is an error
    // instead of being ignored. This has to happen before the steps, whose expressions read
    // _parameters.
    for (const auto& [name, value] : _overrides) {
      if (!_parameters.count(name)) Fail("no parameter \"" + name + "\" to set");
      _parameters[name] = value;
    }
    if (!document.contains("steps") || !document["steps"].is_array() || document["steps"].empty())
      Fail("\"steps\" is a non-empty array");
    for (std::size_t s = 0; s < document["steps"].size(); ++s) {
      _step = s;
      // Cleared so that an error raised before the new id is read does not carry the id of the
      // step before.
      _stepId.clear();
      RunStep(document["steps"][s]);
    }
    // A member is not moved by a plain return, hence the explicit move. The named shapes are held
    // through pointers and stay where they are, so pointers between them remain valid.
    return std::move(_run);
  }

 private:
  // Builds messages such as "plate.json: step 2 (hole): the cut failed". The step is counted from
  // 1, and left out while _step is still npos, that is while the head of the recipe is read.
  [[noreturn]] void Fail(const std::string& iWhy) const {
    std::string where = _source + ": ";
    if (_step != std::string::npos)
      where += "step " + std::to_string(_step + 1) + (_stepId.empty() ? "" : " (" + _stepId + ")") + ": ";
    throw RecipeError(where + iWhy);
  }

  // Refuses keys outside the list. Without this a misspelled optional key would pass unnoticed and
  // its default be used: "orgin" in a box would leave the box at 0, 0, 0.
  void CheckKeys(const json& iObject, std::initializer_list<const char*> iKeys) const {
    for (const auto& [key, value] : iObject.items()) {
      bool known = false;
      for (const char* allowed : iKeys) known = known || key == allowed;
      if (!known) Fail("unknown key \"" + key + "\"");
    }
  }

  std::string Text(const json& iValue, const std::string& iWhat) const {
    if (!iValue.is_string()) Fail("\"" + iWhat + "\" is a string");
    return iValue.get<std::string>();
  }

  // The default stands in for an absent key only. A key that is present with a wrong value, null
  // included, still fails in Value.
  double Number(const json& iObject, const char* iKey, std::optional<double> iDefault = std::nullopt) const {
    if (!iObject.contains(iKey)) {
      if (iDefault) return *iDefault;
      Fail(std::string("\"") + iKey + "\" is missing");
    }
    return Value(iObject[iKey], iKey);
  }

  // Reads a number directly and a string as an Expression over the parameters, so {"radius": 5}
  // and {"radius": "$d / 2"} both work.
  double Value(const json& iValue, const std::string& iWhat) const {
    if (iValue.is_number()) return iValue.get<double>();
    if (!iValue.is_string()) Fail("\"" + iWhat + "\" is a number or an expression");
    try {
      return Expression(iValue.get_ref<const std::string&>(), _parameters).Evaluate();
    } catch (const RecipeError& error) {
      // The expression's error knows nothing of the recipe, so it is thrown again with the key,
      // the step and the source in front.
      Fail("\"" + iWhat + "\": " + error.what());
    }
  }

  // Reads an array of exactly iCount values, of which each may be an expression. As in Number, the
  // default applies to an absent key only.
  std::vector<double> Numbers(const json& iObject, const char* iKey, std::size_t iCount,
                              std::optional<std::vector<double>> iDefault = std::nullopt) const {
    if (!iObject.contains(iKey)) {
      if (iDefault) return *iDefault;
      Fail(std::string("\"") + iKey + "\" is missing");
    }
    const json& array = iObject[iKey];
    if (!array.is_array() || array.size() != iCount)
      Fail(std::string("\"") + iKey + "\" is an array of " + std::to_string(iCount) + " numbers");
    std::vector<double> values;
    for (const json& value : array) values.push_back(Value(value, iKey));
    return values;
  }

  // Finds a body by name among those already added, so a step can refer neither to itself nor to a
  // later one. The reference points into the vector and can be invalidated by the next Add;
  // callers that add bodies keep the NamedShape instead.
  const RecipeBody& Body(const json& iValue, const std::string& iWhat) const {
    const std::string name = Text(iValue, iWhat);
    for (const RecipeBody& body : _run.bodies)
      if (body.name == name) return body;
    Fail("\"" + iWhat + "\": no earlier step \"" + name + "\"");
  }

  // The operation id depends on the body's name alone, not on the step's position or its numbers,
  // so inserting a step or changing a parameter leaves it as it was. Renaming a step changes it.
  TEVUuid Operation(const std::string& iBody) const { return OperationFromText("tevgn-occt-step:" + iBody); }

  void Add(const std::string& iName, const std::string& iKind, std::unique_ptr<NamedShape> iNamed) {
    _run.bodies.push_back({iName, iKind, std::move(iNamed)});
  }

  // Names a body that has no inputs: its faces get the given roles, which "between" references
  // look up later. The body is added after naming succeeded, so the run holds no half-named one.
  void NamePrimitiveStep(const TopoDS_Shape& iShape, const std::vector<FaceRole>& iRoles, const char* iKind) {
    auto named = std::make_unique<NamedShape>();
    if (FAILED(NamePrimitive(iShape, iRoles, Operation(_stepId), *named)))
      Fail("the library could not name it");
    Add(_stepId, iKind, std::move(named));
  }

  // Names a body made from others by following iHistory from the cells of iInputs to those of
  // iShape, so the history must end at exactly this shape. The name is passed in because a pattern
  // adds several bodies within one step.
  void NameHistoryStep(const TopoDS_Shape& iShape, const BRepTools_History& iHistory,
                       const std::vector<const NamedShape*>& iInputs, const std::string& iName,
                       const std::string& iKind) {
    auto named = std::make_unique<NamedShape>();
    if (FAILED(NameStep(iShape, iHistory, iInputs, iKind, Operation(iName), *named)))
      Fail("the library could not name it");
    Add(iName, iKind, std::move(named));
  }

  void RunStep(const json& iStep) {
    if (!iStep.is_object() || !iStep.contains("id")) Fail("a step is an object with an \"id\"");
    _stepId = Text(iStep["id"], "id");
    if (!IsIdentifier(_stepId)) Fail("an id is letters, digits, \"_\" and \"-\"");
    // Looks at every body and not just at steps: after a pattern "p" of three, the ids "p-copy-2"
    // and "p-copy-3" are taken too.
    for (const RecipeBody& body : _run.bodies)
      if (body.name == _stepId) Fail("another body is named \"" + _stepId + "\"");
    // With "id" known to be present, a size of 2 leaves exactly one other key, so the search below
    // cannot run to the end.
    if (iStep.size() != 2) Fail("a step has its \"id\" and one operation");
    // The position of the operation is not fixed, because the JSON object iterates its keys in
    // sorted order: "box" comes before "id" and "pattern" after it.
    const auto operation = std::find_if(iStep.items().begin(), iStep.items().end(),
                                        [](const auto& iItem) { return iItem.key() != "id"; });
    const std::string kind = operation.key();
    const json& arguments = operation.value();
    try {
      if (kind == "box") {
        Box(arguments);
      } else if (kind == "cylinder") {
        Cylinder(arguments);
      } else if (kind == "prism") {
        Prism(arguments);
      } else if (kind == "cut" || kind == "fuse" || kind == "common") {
        Boolean(kind, arguments);
      } else if (kind == "fillet" || kind == "chamfer") {
        Blend(kind, arguments);
      } else if (kind == "pattern") {
        Pattern(arguments);
      } else {
        Fail("unknown operation \"" + kind +
             "\" (box, cylinder, prism, cut, fuse, common, fillet, chamfer, pattern)");
      }
    } catch (const Standard_Failure& failure) {
      // OCCT may throw from deep inside a build, so its failures are turned into a RecipeError
      // that names the step, like the other refusals.
      Fail("OCCT failed: " + std::string(failure.GetMessageString()));
    }
  }

  void Box(const json& iArguments) {
    if (!iArguments.is_object()) Fail("\"box\" is an object");
    CheckKeys(iArguments, {"origin", "size"});
    const std::vector<double> origin = Numbers(iArguments, "origin", 3, std::vector<double>{0, 0, 0});
    const std::vector<double> size = Numbers(iArguments, "size", 3);
    for (const double length : size)
      if (!(length > 0)) Fail("a box's sizes are positive");
    BRepPrimAPI_MakeBox box(gp_Pnt(origin[0], origin[1], origin[2]), size[0], size[1], size[2]);
    const TopoDS_Shape shape = box.Shape();
    NamePrimitiveStep(shape,
                      {{box.BottomFace(), "bottom"},
                       {box.TopFace(), "top"},
                       {box.FrontFace(), "front"},
                       {box.BackFace(), "back"},
                       {box.LeftFace(), "left"},
                       {box.RightFace(), "right"}},
                      "box");
  }

  void Cylinder(const json& iArguments) {
    if (!iArguments.is_object()) Fail("\"cylinder\" is an object");
    CheckKeys(iArguments, {"origin", "axis", "radius", "height"});
    const std::vector<double> origin = Numbers(iArguments, "origin", 3, std::vector<double>{0, 0, 0});
    const std::vector<double> axis = Numbers(iArguments, "axis", 3, std::vector<double>{0, 0, 1});
    const double radius = Number(iArguments, "radius");
    const double height = Number(iArguments, "height");
    if (!(radius > 0) || !(height > 0)) Fail("a cylinder's radius and height are positive");
    // gp_Dir normalizes the axis and cannot do so without a length; checking first gives a clear
    // message. The length itself does not matter: [0, 0, 5] is the same axis as [0, 0, 1].
    if (std::hypot(axis[0], axis[1], axis[2]) < 1e-12) Fail("the axis has no direction");
    BRepPrimAPI_MakeCylinder cylinder(
        gp_Ax2(gp_Pnt(origin[0], origin[1], origin[2]), gp_Dir(axis[0], axis[1], axis[2])), radius, height);
    const TopoDS_Shape shape = cylinder.Shape();
    NamePrimitiveStep(shape,
                      {{cylinder.Cylinder().BottomFace(), "bottom"},
                       {cylinder.Cylinder().TopFace(), "top"},
                       {cylinder.Cylinder().LateralFace(), "lateral"}},
                      "cylinder");
  }

  // A polygon in the plane z = "z", extruded by "height" along +Z: its bottom, top and the side of each
  // polygon edge ("side-1" from the first point to the second, ...).
  void Prism(const json& iArguments) {
    if (!iArguments.is_object()) Fail("\"prism\" is an object");
    CheckKeys(iArguments, {"polygon", "z", "height"});
    if (!iArguments.contains("polygon") || !iArguments["polygon"].is_array() ||
        iArguments["polygon"].size() < 3)
      Fail("\"polygon\" is an array of at least 3 points [x, y]");
    const double z = Number(iArguments, "z", 0.0);
    const double height = Number(iArguments, "height");
    if (!(height > 0)) Fail("a prism's height is positive");
    BRepBuilderAPI_MakePolygon polygon;
    for (const json& point : iArguments["polygon"]) {
      if (!point.is_array() || point.size() != 2) Fail("a polygon point is [x, y]");
      polygon.Add(gp_Pnt(Value(point[0], "polygon"), Value(point[1], "polygon"), z));
    }
    // Adds the edge from the last point back to the first, so a recipe does not repeat its first
    // point.
    polygon.Close();
    if (!polygon.IsDone()) Fail("the polygon is degenerate");
    // Standard_True accepts a planar wire only. The points share one z, so a failure here comes
    // from the outline itself.
    BRepBuilderAPI_MakeFace face(polygon.Wire(), Standard_True);
    if (!face.IsDone()) Fail("the polygon bounds no face");
    BRepPrimAPI_MakePrism prism(face.Face(), gp_Vec(0, 0, height));
    if (!prism.IsDone()) Fail("the prism could not be made");
    // FirstShape is the face at z and LastShape the one at z + height. A positive height, checked
    // above, is what makes them bottom and top.
    std::vector<FaceRole> roles{{prism.FirstShape(), "bottom"}, {prism.LastShape(), "top"}};
    int side = 0;
    // The wire explorer follows the edges as they connect, which the side numbers rely on. A
    // polygon of four points gives side-1 to side-4, the last being the closing edge.
    for (BRepTools_WireExplorer edge(polygon.Wire()); edge.More(); edge.Next()) {
      // Counted per edge and not per generated face, so a number stays tied to its polygon edge.
      ++side;
      for (TopTools_ListIteratorOfListOfShape it(prism.Generated(edge.Current())); it.More(); it.Next())
        roles.push_back({it.Value(), "side-" + std::to_string(side)});
    }
    const TopoDS_Shape shape = prism.Shape();
    NamePrimitiveStep(shape, roles, "prism");
  }

  // A boolean of two or more bodies, the first the argument, the others the tools; faces that end up on
  // one surface are merged, and their names composed.
  void Boolean(const std::string& iKind, const json& iArguments) {
    if (!iArguments.is_array() || iArguments.size() < 2)
      Fail("\"" + iKind + "\" is an array of two or more steps");
    std::vector<const NamedShape*> inputs;
    // The inputs are kept in recipe order and handed on to naming, where the histories are read
    // against them. For a cut the order decides the result: ["plate", "a", "b"] removes a and b
    // from the plate.
    for (const json& argument : iArguments) inputs.push_back(Body(argument, iKind).named.get());
    TopTools_ListOfShape arguments;
    arguments.Append(inputs[0]->Shape());
    TopTools_ListOfShape tools;
    for (std::size_t i = 1; i < inputs.size(); ++i) tools.Append(inputs[i]->Shape());
    std::unique_ptr<BRepAlgoAPI_BooleanOperation> boolean;
    if (iKind == "cut")
      boolean = std::make_unique<BRepAlgoAPI_Cut>();
    else if (iKind == "fuse")
      boolean = std::make_unique<BRepAlgoAPI_Fuse>();
    else
      boolean = std::make_unique<BRepAlgoAPI_Common>();
    // The tools go into a single build instead of one boolean after another, so there is one
    // history from all inputs to the result.
    boolean->SetArguments(arguments);
    boolean->SetTools(tools);
    boolean->Build();
    if (!boolean->IsDone()) Fail("the " + iKind + " failed");
    // The flags unify edges and faces but do not join B-splines. Two boxes fused side by side with
    // level tops end up with one top face instead of two.
    ShapeUpgrade_UnifySameDomain unify(boolean->Shape(), Standard_True, Standard_True, Standard_False);
    unify.Build();
    // The boolean's history ends at its own shape, before the merge. Chaining the merge's history
    // after it, in this order, leads from the input cells to the cells of the final shape that is
    // named next.
    const BRepTools_History history =
        ComposeHistories({HistoryOf(*boolean, inputs), *unify.History()}, inputs);
    NameHistoryStep(unify.Shape(), history, inputs, _stepId, iKind);
  }

  // The edges of the body "of" that a blend takes, each once: by name, every edge that carries the name
  // of the edge between two faces of a primitive step; by qualified reference ({"ref": RECORD in hex}),
  // the one edge of "of" that the reference resolves to, refused when it is ambiguous or lost. Every
  // edge taken is kept in the run with its reference made in "of" (RecipeRun::edges).
  std::vector<TopoDS_Shape> Edges(const NamedShape& iOf, const json& iReferences) {
    if (!iReferences.is_array() || iReferences.empty()) Fail("\"edges\" is a non-empty array of references");
    // Indexed once for this body and then shared by the whole call, both to resolve incoming
    // references and to make the outgoing ones.
    TEVGNResolver resolver;
    if (!iOf.Manager() || FAILED(resolver.Index(iOf.Body(), *iOf.Manager())))
      Fail("the body's names cannot be read");
    std::vector<TopoDS_Shape> edges;
    const auto take = [&](const TopoDS_Shape& iEdge) {
      bool seen = false;
      // IsSame ignores orientation, so an edge reached from both its faces, or asked for by two
      // references, is still taken once.
      for (const TopoDS_Shape& other : edges) seen = seen || other.IsSame(iEdge);
      if (seen || iEdge.ShapeType() != TopAbs_EDGE) return;
      edges.push_back(iEdge);
      TEVGNQualifiedReference reference;
      std::vector<std::uint8_t> record;
      const int cell = iOf.CellIndex(iEdge);
      // Cell indexes start at 0 and the resolver's positions at 1, hence the + 1.
      if (FAILED(resolver.CreateReference(cell + 1, reference)) || FAILED(reference.Write(record)))
        Fail("no reference can be made to the edge \"" + iOf.NameText(cell) + "\"");
      _run.edges.push_back({_stepId, iOf.NameText(cell), Hex(record), reference.strong});
    };
    for (const json& reference : iReferences) {
      if (reference.is_object() && reference.contains("ref")) {
        CheckKeys(reference, {"ref"});
        take(Resolved(iOf, resolver, Text(reference["ref"], "ref")));
        continue;
      }
      if (!reference.is_object())
        Fail("an edge reference is {\"step\": ID, \"between\": [ROLE, ROLE]} or {\"ref\": RECORD}");
      CheckKeys(reference, {"step", "between"});
      if (!reference.contains("step")) Fail("an edge reference has a \"step\"");
      const RecipeBody& body = Body(reference["step"], "step");
      if (!reference.contains("between") || !reference["between"].is_array() ||
          reference["between"].size() != 2)
        Fail("\"between\" is two face roles");
      int faces[2];
      for (int f = 0; f < 2; ++f) {
        const std::string role = Text(reference["between"][static_cast<std::size_t>(f)], "between");
        faces[f] = -1;
        for (const RecordedItem& item : body.named->Journal())
          if (item.text == role && item.inputs.empty()) faces[f] = item.outputs.front();
        if (faces[f] < 0) Fail("step \"" + body.name + "\" has no face \"" + role + "\"");
      }
      TopoDS_Shape between;
      // Compares the edges of both faces pairwise and stops at the first they share. This works
      // because neighbouring faces of one shape hold the same edge, differing at most in
      // orientation.
      for (TopExp_Explorer a(body.named->CellShape(faces[0]), TopAbs_EDGE); a.More() && between.IsNull();
           a.Next())
        for (TopExp_Explorer b(body.named->CellShape(faces[1]), TopAbs_EDGE); b.More(); b.Next())
          if (a.Current().IsSame(b.Current())) between = a.Current();
      if (between.IsNull()) Fail("the faces do not meet in step \"" + body.name + "\"");
      // The edge is found in the primitive step's own shape, which later steps may have replaced,
      // so it is carried over to iOf by name and not by shape. An edge cut in two by a slot may be
      // found as two pieces.
      const std::vector<TopoDS_Shape> found = iOf.ShapesNamed(body.named->NameOf(between));
      if (found.empty()) Fail("no edge of the body carries the name of the referenced edge");
      for (const TopoDS_Shape& edge : found) take(edge);
    }
    return edges;
  }

  // The edge of iOf that the reference record (hex) resolves to. Never a guess: an ambiguous reference
  // is refused with its candidates, a lost one with what was looked for.
  TopoDS_Shape Resolved(const NamedShape& iOf, const TEVGNResolver& iResolver,
                        const std::string& iHex) const {
    std::vector<std::uint8_t> record;
    if (!FromHex(iHex, record)) Fail("\"ref\" is a reference record in hex");
    TEVGNQualifiedReference reference;
    std::string error;
    if (FAILED(TEVGNQualifiedReference::Read(record, reference, error))) Fail("\"ref\": " + error);
    // Checked before resolving, so a record made for a face or a vertex is refused for what it is
    // and not as a lost edge.
    if (reference.kind != 1) Fail("\"ref\" is not the reference of an edge");
    TEVGNResolution resolution;
    if (FAILED(iResolver.Resolve(reference, resolution))) Fail("the reference cannot be resolved");
    if (resolution.outcome == TEVGNResolution::Outcome::kAmbiguous) {
      std::string candidates;
      for (const TEVGNResolution::Candidate& candidate : resolution.candidates) {
        std::ostringstream score;
        // A stream prints a score briefly, 0.5 as "0.5", where to_string would give "0.500000".
        score << candidate.score;
        candidates += (candidates.empty() ? "" : ", ") + std::string("cell ") +
                      std::to_string(candidate.position) + " \"" + iOf.NameText(candidate.position - 1) +
                      "\" (score " + score.str() + ")";
      }
      Fail("the edge reference is ambiguous: " + candidates + "; " + resolution.why);
    }
    if (resolution.outcome != TEVGNResolution::Outcome::kResolved)
      Fail("the edge reference finds no edge: " + resolution.why);
    // The resolver's position counts from 1 and the cells from 0. The cell's shape type is still
    // tested, so that a blend is handed nothing but edges.
    const TopoDS_Shape& edge = iOf.CellShape(resolution.position - 1);
    if (edge.ShapeType() != TopAbs_EDGE) Fail("the reference resolves to a cell that is no edge");
    return edge;
  }

  void Blend(const std::string& iKind, const json& iArguments) {
    if (!iArguments.is_object()) Fail("\"" + iKind + "\" is an object");
    // The size key follows the operation and is the one put on the list of allowed keys: a fillet
    // with "distance" is refused as having an unknown key.
    const char* size = iKind == "fillet" ? "radius" : "distance";
    CheckKeys(iArguments, {"of", size, "edges"});
    if (!iArguments.contains("of")) Fail("\"of\" is missing");
    // Bound to the NamedShape and not to its list entry, so it does not depend on the list staying
    // in place.
    const NamedShape& of = *Body(iArguments["of"], "of").named;
    const double value = Number(iArguments, size);
    if (!(value > 0)) Fail(std::string("the ") + size + " is positive");
    const std::vector<TopoDS_Shape> edges =
        Edges(of, iArguments.contains("edges") ? iArguments["edges"] : json());
    const std::vector<const NamedShape*> inputs{&of};
    if (iKind == "fillet") {
      BRepFilletAPI_MakeFillet fillet(of.Shape());
      // The edges go into one builder with one size, so blends that meet at a corner are worked
      // out together.
      for (const TopoDS_Shape& edge : edges) fillet.Add(value, TopoDS::Edge(edge));
      fillet.Build();
      if (!fillet.IsDone()) Fail("the fillet failed");
      // The history is taken from the builder while it still exists, and leads straight to its
      // shape, as no merge of faces follows here.
      NameHistoryStep(fillet.Shape(), HistoryOf(fillet, inputs), inputs, _stepId, iKind);
    } else {
      BRepFilletAPI_MakeChamfer chamfer(of.Shape());
      for (const TopoDS_Shape& edge : edges) chamfer.Add(value, TopoDS::Edge(edge));
      chamfer.Build();
      if (!chamfer.IsDone()) Fail("the chamfer failed");
      NameHistoryStep(chamfer.Shape(), HistoryOf(chamfer, inputs), inputs, _stepId, iKind);
    }
  }

  // "count" copies of the body "of", each "spacing" further along "direction" (the first is the body
  // itself), fused into one. Each copy is a body of its own, named from the original with the copy's
  // number, so copies are told apart and keep their names when the count grows.
  void Pattern(const json& iArguments) {
    if (!iArguments.is_object()) Fail("\"pattern\" is an object");
    CheckKeys(iArguments, {"of", "direction", "spacing", "count"});
    if (!iArguments.contains("of")) Fail("\"of\" is missing");
    // The body itself, not its entry: the copies are added to the list of bodies.
    const NamedShape* original = Body(iArguments["of"], "of").named.get();
    const std::vector<double> direction = Numbers(iArguments, "direction", 3);
    const double spacing = Number(iArguments, "spacing");
    const double countValue = Number(iArguments, "count");
    // NaN fails the comparison with its own floor, and the limits are checked before the cast to
    // int, which is undefined for values out of range. The count must be exactly whole, also when
    // an expression yields it.
    if (countValue < 1 || countValue != std::floor(countValue) || countValue > 1000)
      Fail("\"count\" is a whole number from 1 to 1000");
    const double length = std::hypot(direction[0], direction[1], direction[2]);
    if (length < 1e-12) Fail("the direction has no length");
    const int count = static_cast<int>(countValue);
    // The original counts as the first copy, so the loop starts at 2 and a count of 3 adds two
    // bodies.
    std::vector<const NamedShape*> copies{original};
    const std::string copyOf = _stepId;
    for (int k = 2; k <= count; ++k) {
      gp_Trsf move;
      // Dividing by the length makes spacing a true distance. With direction [0, 0, 2], spacing 10
      // and k = 3 the factor is 10 * 2 / 2 = 10 and the move is 20 along Z. Placing each copy from
      // the original keeps rounding errors from adding up.
      move.SetTranslation(gp_Vec(direction[0], direction[1], direction[2]) * (spacing * (k - 1) / length));
      // Standard_True copies the geometry, so the copy does not share it with the original.
      BRepBuilderAPI_Transform transform(original->Shape(), move, Standard_True);
      const std::vector<const NamedShape*> from{original};
      // A copy's cells are generated from the original's: Modified is what the transform reports.
      BRepTools_History history;
      const BRepTools_History moved = HistoryOf(transform, from);
      for (int c = 0; c < original->CellCount(); ++c)
        for (TopTools_ListIteratorOfListOfShape it(moved.Modified(original->CellShape(c))); it.More();
             it.Next())
          history.AddGenerated(original->CellShape(c), it.Value());
      NameHistoryStep(transform.Shape(), history, from, copyOf + "-copy-" + std::to_string(k),
                      "copy-" + std::to_string(k));
      // NameHistoryStep has just appended the copy, so it is the last body. The pointer to its
      // NamedShape stays good while the list grows.
      copies.push_back(_run.bodies.back().named.get());
    }
    if (count == 1) {
      // One copy: the body itself, every cell kept.
      BRepTools_History none;
      // An empty history reports no cell as changed or removed. The step still adds a body under
      // its own id, and returns before the fuse, which would have no tool.
      NameHistoryStep(original->Shape(), none, copies, _stepId, "pattern");
      return;
    }
    TopTools_ListOfShape arguments;
    arguments.Append(copies[0]->Shape());
    TopTools_ListOfShape tools;
    for (std::size_t i = 1; i < copies.size(); ++i) tools.Append(copies[i]->Shape());
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(arguments);
    fuse.SetTools(tools);
    fuse.Build();
    if (!fuse.IsDone()) Fail("the pattern's fuse failed");
    ShapeUpgrade_UnifySameDomain unify(fuse.Shape(), Standard_True, Standard_True, Standard_False);
    unify.Build();
    // Taken over the copies and not over the original alone, so a cell of the result can be traced
    // to the copy it came from.
    const BRepTools_History history = ComposeHistories({HistoryOf(fuse, copies), *unify.History()}, copies);
    NameHistoryStep(unify.Shape(), history, copies, _stepId, "pattern");
  }

  const std::string& _source;
  const std::map<std::string, double>& _overrides;
  std::map<std::string, double> _parameters;
  // npos until the first step starts, which tells Fail that the error lies in the head of the
  // recipe.
  std::size_t _step = std::string::npos;
  std::string _stepId;
  // The bodies here are both the result and the list that Body searches while the steps run.
  RecipeRun _run;
};

// The id of a cell in a history: s, f, e or v and its number among the cells of its kind.
std::vector<std::string> CellIds(const NamedShape& iNamed) {
  // Indexed by dimension, 0 for a vertex up to 3 for a solid. Cells of dimension 3, 2, 2, 1 in
  // that order get the ids s1, f1, f2, e1.
  static const char kPrefix[] = {'v', 'e', 'f', 's'};
  int counts[4] = {0, 0, 0, 0};
  std::vector<std::string> ids;
  for (int c = 0; c < iNamed.CellCount(); ++c) {
    const int dimension = iNamed.Dimension(c);
    ids.push_back(kPrefix[dimension] + std::to_string(++counts[dimension]));
  }
  return ids;
}

}  // namespace

// Writes one operation for each body in the order they were added, so inputs come before the
// bodies made from them. A pattern's copies appear as operations of their own.
std::string RecipeRun::HistoryText() const {
  json operations = json::array();
  std::map<const NamedShape*, std::pair<std::string, std::vector<std::string>>> ids;
  // Prepared for all bodies first, because a journal refers to cells of other bodies. The key is
  // the NamedShape's address, the same pointer that was handed to naming as an input.
  for (const RecipeBody& body : bodies) ids[body.named.get()] = {body.name, CellIds(*body.named)};
  for (const RecipeBody& body : bodies) {
    const NamedShape& named = *body.named;
    const std::vector<std::string>& own = ids[&named].second;
    json cells = json::object();
    static const char* const kKinds[] = {"vertices", "edges", "faces", "volumes"};
    for (const int dimension : {3, 2, 1, 0}) {
      json list = json::array();
      for (int c = 0; c < named.CellCount(); ++c)
        if (named.Dimension(c) == dimension) list.push_back(own[static_cast<std::size_t>(c)]);
      if (!list.empty()) cells[kKinds[dimension]] = list;
    }
    json journal = json::array();
    for (const RecordedItem& item : named.Journal()) {
      json entry = json::object();
      entry["type"] = item.type == kTEVNUVItemCreate   ? "create"
                      : item.type == kTEVNUVItemKeep   ? "keep"
                      : item.type == kTEVNUVItemModify ? "modify"
                                                       : "merge";
      if (!item.inputs.empty()) {
        json inputs = json::array();
        for (const auto& [shape, cell] : item.inputs) {
          // A null shape stands for a cell of the body itself, so its own ids are used.
          const auto& [bodyName, cellIds] = ids[shape ? shape : &named];
          inputs.push_back(bodyName + "." + cellIds[static_cast<std::size_t>(cell)]);
        }
        entry["inputs"] = inputs;
      }
      json outputs = json::array();
      for (const int cell : item.outputs)
        outputs.push_back(body.name + "." + own[static_cast<std::size_t>(cell)]);
      entry["outputs"] = outputs;
      if (!item.text.empty()) entry["text"] = item.text;
      journal.push_back(entry);
    }
    // What bounds each cell, as the bridge recorded it on the body (shells, loops with the outer wire
    // first, an edge's vertices): a model named from the history then carries the same topology.
    json boundaries = json::object();
    const TEVBody& modelBody = *named.Body().GetPointer();
    for (int c = 0; c < named.CellCount(); ++c) {
      const int position = c + 1;
      const int groups = modelBody.GetBoundaryGroupCount(position);
      // Cells with nothing recorded are left out instead of being written with an empty list.
      if (groups == 0) continue;
      const auto idsOf = [&](std::span<const std::uint32_t> iPositions) {
        json list = json::array();
        for (const std::uint32_t p : iPositions) list.push_back(own[p - 1]);
        return list;
      };
      // An edge gets a flat list of its vertices, such as ["v1", "v2"], while faces and solids get
      // a list per group, so that separate loops or shells stay apart.
      if (named.Dimension(c) == 1) {
        boundaries[own[static_cast<std::size_t>(c)]] = idsOf(modelBody.GetBoundaryCells(position));
      } else {
        json lists = json::array();
        for (int g = 1; g <= groups; ++g) lists.push_back(idsOf(modelBody.GetBoundaryGroup(position, g)));
        boundaries[own[static_cast<std::size_t>(c)]] = lists;
      }
    }
    json operation = json::object();
    if (!boundaries.empty()) operation["boundaries"] = boundaries;
    operation["description"] = body.kind;
    operation["uuid"] = named.Operation().ToCanonical();
    operation["body"] = body.name;
    operation["cells"] = cells;
    operation["journal"] = journal;
    operations.push_back(operation);
  }
  json document = json::object();
  document["version"] = 1;
  if (!description.empty()) document["description"] = description;
  document["operations"] = operations;
  // Indented by one space. The JSON library sorts object keys, so the order of the assignments
  // above does not show in the text; the order within arrays does.
  return document.dump(1) + "\n";
}

// Splits "hole=4.5" at the first equal sign into "hole" and 4.5. The outputs are set only on
// success. Whether the recipe declares such a parameter is checked later, when Run applies the
// overrides.
bool ParseParameter(const std::string& iText, std::string& oName, double& oValue) {
  const std::size_t equal = iText.find('=');
  if (equal == std::string::npos || equal == 0) return false;
  const std::string value = iText.substr(equal + 1);
  // strtod reads nothing from an empty text but leaves its end pointer on the terminator, so
  // "hole=" would otherwise pass as 0.
  if (value.empty()) return false;
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // The number has to use up the text, so "4mm" is refused. The second test refuses "inf", "nan"
  // and values such as 1e999 that overflow.
  if (*end != '\0' || !std::isfinite(number)) return false;
  oName = iText.substr(0, equal);
  oValue = number;
  return true;
}

// iSource serves only as the prefix of error messages. The Runner keeps references to the
// arguments, which is sound because it ends with this statement.
RecipeRun RunRecipe(const std::string& iText, const std::string& iSource,
                    const std::map<std::string, double>& iParameters) {
  return Runner(iSource, iParameters).Run(iText);
}

RecipeRun RunRecipeFile(const std::string& iPath, const std::map<std::string, double>& iParameters) {
  // Binary mode keeps the bytes as they are in the file, so the positions in parse errors match
  // it.
  std::ifstream file(iPath, std::ios::binary);
  std::ostringstream text;
  // Inserting a stream buffer that yields no characters sets the fail bit, so an empty file is
  // refused here too and does not reach the parser.
  if (!file || !(text << file.rdbuf())) throw RecipeError(iPath + ": cannot read the file");
  return RunRecipe(text.str(), iPath, iParameters);
}

}  // namespace tevocct
