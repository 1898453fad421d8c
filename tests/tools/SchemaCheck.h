// A check of JSON documents against the JSON Schemas of docs/, for the keywords those schemas use: type,
// const, enum, minimum, required, properties, items and $ref to "#/$defs/...". A schema that uses any
// other keyword that constrains values is refused, so that nothing a schema says goes unchecked. Beyond
// the schema, a member that an object's "properties" do not list is reported too: every key the tool
// writes is documented.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tevgn_test {

// What is wrong with the document, one message per fault with its JSON pointer; empty when it conforms.
std::vector<std::string> SchemaErrors(const nlohmann::json& iSchema, const nlohmann::json& iDocument);

// The schema file of docs/ (for example "dump.schema.json"), parsed.
nlohmann::json LoadSchema(const std::string& iName);

}  // namespace tevgn_test
