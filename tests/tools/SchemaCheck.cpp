/*
 * Checks a JSON document against the small part of JSON Schema that the documented formats use,
 * and collects the mismatches instead of stopping at the first. The checker walks schema and value
 * together, going down through members, array elements and references into the root's definitions,
 * and extends a path that tells where each error lies. An unsupported keyword, type or reference
 * throws, so a schema cannot pass with a rule left unchecked.
 */
#include "SchemaCheck.h"

#include <set>
#include <stdexcept>

#include "ToolRunner.h"

namespace tevgn_test {

namespace {

using nlohmann::json;

// Keywords that only annotate, or hold definitions reached through $ref.
const std::set<std::string> kAnnotations = {"$schema", "$id", "title", "description", "$defs"};

bool HasType(const json& iValue, const std::string& iType) {
  if (iType == "object") return iValue.is_object();
  if (iType == "array") return iValue.is_array();
  if (iType == "string") return iValue.is_string();
  // The stored form decides: 1.0 is parsed as floating point and is no integer here, while
  // "number" takes both.
  if (iType == "integer") return iValue.is_number_integer();
  if (iType == "number") return iValue.is_number();
  if (iType == "boolean") return iValue.is_boolean();
  if (iType == "null") return iValue.is_null();
  throw std::invalid_argument("unknown type " + iType);
}

class Checker {
 public:
  explicit Checker(const json& iRoot) : _root(iRoot) {}

  void Check(const json& iSchema, const json& iValue, const std::string& iPointer) {
    for (const auto& [keyword, argument] : iSchema.items()) {
      if (kAnnotations.count(keyword)) continue;
      if (keyword == "$ref") {
        const std::string prefix = "#/$defs/";
        const std::string reference = argument.get<std::string>();
        if (reference.rfind(prefix, 0) != 0) throw std::invalid_argument("unsupported $ref " + reference);
        // The root is needed here because a nested call holds only its subschema. For
        // "#/$defs/item" the 8 characters of the prefix are dropped and "item" is looked up; an
        // unknown name throws.
        Check(_root.at("$defs").at(reference.substr(prefix.size())), iValue, iPointer);
      } else if (keyword == "type") {
        const std::vector<std::string> types = argument.is_array() ? argument.get<std::vector<std::string>>()
                                                                   : std::vector<std::string>{argument};
        bool any = false;
        for (const std::string& type : types) any = any || HasType(iValue, type);
        if (!any) Error(iPointer, "is " + std::string(iValue.type_name()) + ", not " + argument.dump());
      } else if (keyword == "const") {
        if (iValue != argument) Error(iPointer, "is " + iValue.dump() + ", not " + argument.dump());
      } else if (keyword == "enum") {
        bool any = false;
        for (const json& allowed : argument) any = any || iValue == allowed;
        if (!any) Error(iPointer, "is " + iValue.dump() + ", not one of " + argument.dump());
      } else if (keyword == "minimum") {
        // Values of other types pass, as a wrong type is the business of "type".
        if (iValue.is_number() && iValue.get<double>() < argument.get<double>())
          Error(iPointer, "is " + iValue.dump() + ", below " + argument.dump());
      } else if (keyword == "required") {
        if (!iValue.is_object()) continue;
        for (const json& key : argument)
          if (!iValue.contains(key.get<std::string>())) Error(iPointer, "lacks the key " + key.dump());
      } else if (keyword == "properties") {
        if (!iValue.is_object()) continue;
        for (const auto& [key, member] : iValue.items()) {
          // Stricter than JSON Schema, which allows unlisted members by default: each key must be
          // documented. Skipping it avoids the lookup below, which would throw.
          if (!argument.contains(key)) {
            Error(iPointer, "has the undocumented key \"" + key + "\"");
            continue;
          }
          Check(argument.at(key), member, iPointer + "/" + key);
        }
      } else if (keyword == "items") {
        if (!iValue.is_array()) continue;
        for (std::size_t i = 0; i < iValue.size(); ++i)
          Check(argument, iValue[i], iPointer + "/" + std::to_string(i));
      } else {
        throw std::invalid_argument("the check does not know the keyword " + keyword);
      }
    }
  }

  std::vector<std::string> errors;

 private:
  void Error(const std::string& iPointer, const std::string& iWhat) {
    errors.push_back((iPointer.empty() ? "/" : iPointer) + " " + iWhat);
  }
  // Held by reference, so the schema must outlive the checker.
  const json& _root;
};

}  // namespace

std::vector<std::string> SchemaErrors(const json& iSchema, const json& iDocument) {
  Checker checker(iSchema);
  // The root's path is empty, and errors print it as "/".
  checker.Check(iSchema, iDocument, "");
  return checker.errors;
}

json LoadSchema(const std::string& iName) {
  return json::parse(ReadFile(std::string(TEVGN_DOCS_DIR) + "/" + iName));
}

}  // namespace tevgn_test
