/*
 * Loads the protocol schema once and validates values against its definitions, compiling each
 * definition on first use and caching it by its URI fragment. A check runs RapidJSON's validator,
 * then turns the first failure into a member pointer and a reason. When the failing keyword is
 * oneOf, anyOf or allOf, explain re-checks the same member against each branch, up to ten levels
 * deep, and reports the closest branch's fault wrapped in the combination's own.
 */
#include "support/serve_schema.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <rapidjson/error/en.h>
#include <rapidjson/pointer.h>

#include "support/json.h"

namespace orvel::test {
namespace rj = rapidjson;

namespace {

// Text over 80 characters keeps its first 77 plus "...", so the result is at most 80 characters.
std::string shortJson(const rj::Value& value) {
  std::string text = toJson(value);
  return text.size() > 80 ? text.substr(0, 77) + "..." : text;
}

// Counts the slashes, so "/result/items/0" has depth 3; a deeper pointer means the branch matched
// more of the value before failing.
std::size_t depthOf(const std::string& pointer) {
  std::size_t depth = 0;
  for (char c : pointer) depth += c == '/';
  return depth;
}

bool isCombination(const std::string& keyword) { return keyword == "oneOf" || keyword == "anyOf" || keyword == "allOf"; }

}  // namespace

// A fault on a discriminator always loses to one that is not; otherwise the deeper fault wins.
// Ties return false, so the earliest branch is kept.
bool ServeSchema::closer(const Fault& a, const Fault& b) {
  if (a.discriminator != b.discriminator) return !a.discriminator;
  return depthOf(a.at) > depthOf(b.at);
}

ServeSchema& ServeSchema::shared() {
  static ServeSchema schema(SERVE_SCHEMA_PATH);
  return schema;
}

ServeSchema::ServeSchema(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) throw std::runtime_error("cannot read the schema " + path);
  schema_.Parse(text.str().c_str());
  if (schema_.HasParseError() || !schema_.IsObject()) {
    throw std::runtime_error("the schema " + path + " is not JSON: " + rj::GetParseError_En(schema_.GetParseError()) +
                             " at offset " + std::to_string(schema_.GetErrorOffset()));
  }
}

bool ServeSchema::has(const std::string& definition) const {
  rj::Pointer pointer(definition.c_str());
  return pointer.IsValid() && pointer.Get(schema_);
}

const rj::SchemaDocument& ServeSchema::compiled(const std::string& definition) {
  // The map entry is created before has() may throw; its schema stays null, so a later call tries
  // again.
  Compiled& entry = compiled_[definition];
  if (entry.schema) return *entry.schema;
  if (!has(definition)) throw std::runtime_error("the schema has no definition " + definition);
  if (definition == "#") {
    entry.schema = std::make_unique<rj::SchemaDocument>(schema_);
    return *entry.schema;
  }
  // RapidJSON compiles a document's root: the root here refers to the definition, and carries the
  // schema's definitions so that every reference resolves as it does in the schema itself.
  auto& a = entry.source.GetAllocator();
  // Copying the definitions under the same key means failure pointers such as "#/definitions/x"
  // resolve in schema_ too.
  entry.source.SetObject();
  entry.source.AddMember("$ref", rj::Value(definition.c_str(), a), a);
  entry.source.AddMember("definitions", rj::Value(schema_["definitions"], a), a);
  entry.schema = std::make_unique<rj::SchemaDocument>(entry.source);
  return *entry.schema;
}

std::string ServeSchema::check(const rj::Value& value, const std::string& definition) {
  std::optional<Fault> fault = explain(value, definition, 0);
  if (!fault) return "";
  return (fault->at.empty() ? "(the value)" : fault->at) + ": " + fault->why;
}

std::optional<ServeSchema::Fault> ServeSchema::explain(const rj::Value& value, const std::string& definition, int depth) {
  rj::SchemaValidator validator(compiled(definition));
  if (value.Accept(validator)) return std::nullopt;
  rj::StringBuffer schemaText, memberText;
  validator.GetInvalidSchemaPointer().StringifyUriFragment(schemaText);
  validator.GetInvalidDocumentPointer().Stringify(memberText);
  std::string keyword = validator.GetInvalidSchemaKeyword();
  std::string schemaAt = schemaText.GetString();
  // The compiled root is only {"$ref": definition}, so "#" is mapped back to make the pointer
  // resolve in schema_.
  if (schemaAt == "#") schemaAt = definition;  // the compiled root stands for the definition
  Fault fault{memberText.GetString(), "fails \"" + keyword + "\" of " + schemaAt};
  const rj::Value* node = rj::Pointer(schemaAt.c_str()).Get(schema_);
  // An enum with exactly one value, such as [true] for `ok`, marks a member that selects a branch.
  if (node && node->IsObject() && keyword == "enum") {
    auto values = node->FindMember("enum");
    fault.discriminator = values != node->MemberEnd() && values->value.IsArray() && values->value.Size() == 1;
  }
  const rj::Value* member = rj::Pointer(fault.at.c_str()).Get(value);
  if (member && !member->IsObject() && !member->IsArray()) fault.why += " (the value is " + shortJson(*member) + ")";

  // A combination names no member of its own: say why its closest branch failed: one that does
  // not differ in a member that tells the branches apart (such as a reply's `ok`), and among
  // those the one that got deepest into the value.
  const rj::Value* branches = nullptr;
  if (node && node->IsObject()) {
    auto found = node->FindMember(keyword.c_str());
    if (found != node->MemberEnd() && found->value.IsArray()) branches = &found->value;
  }
  // Recursion stops at depth 10, when the failing member cannot be found, or when the keyword has
  // no branch array.
  if (!member || !branches || !isCombination(keyword) || depth >= 10) return fault;
  std::optional<Fault> closest;
  std::size_t matched = 0;
  for (rj::SizeType i = 0; i < branches->Size(); ++i) {
    // Each branch is checked against the member alone, so its pointer is relative. A member
    // "/result" and an inner "/name" join to "/result/name".
    auto inner = explain(*member, schemaAt + "/" + keyword + "/" + std::to_string(i), depth + 1);
    if (!inner) {
      ++matched;
      continue;
    }
    inner->at = fault.at + inner->at;
    if (!closest || closer(*inner, *closest)) closest = inner;
  }
  // A oneOf that fits several branches fails for that reason, so no single branch's fault explains
  // it.
  if (keyword == "oneOf" && matched > 1) {
    fault.why += ": it fits more than one branch";
  } else if (closest) {
    // The result reads like `fails "type" of …/oneOf/1, in fails "oneOf" of …`.
    closest->why += ", in " + fault.why;
    return closest;
  }
  return fault;
}

}  // namespace orvel::test
