// The serve protocol's schema (docs/serve.schema.json) and checks of JSON values against its
// definitions, with RapidJSON's validator.
//
// Thread: one thread at a time (each test binary checks lines on its test thread). Blocking: the
// first check of a definition compiles it; nothing waits. Ownership: the schema and the compiled
// definitions live as long as the object; `shared()` lives as long as the program.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/schema.h>

namespace orvel::test {

class ServeSchema {
 public:
  // The schema of this source tree, loaded on first use.
  static ServeSchema& shared();
  explicit ServeSchema(const std::string& path);
  ServeSchema(const ServeSchema&) = delete;
  ServeSchema& operator=(const ServeSchema&) = delete;

  // Empty when `value` is valid against the definition at `definition`, a URI fragment such as
  // "#/definitions/reply/look" ("#" is the whole schema: any line the helper writes). Otherwise
  // where and why it is not: the member of the value (a JSON pointer, "" for the value itself),
  // the keyword that failed, and the definition that holds it; for a failed oneOf, anyOf or allOf,
  // why the closest of its branches failed.
  std::string check(const rapidjson::Value& value, const std::string& definition);
  // Whether the schema has a definition there.
  bool has(const std::string& definition) const;
  // The schema itself, for tests that read its lists (the error codes, the commands).
  const rapidjson::Document& document() const { return schema_; }

 private:
  // Where a value failed: the member (a JSON pointer into the value checked) and why.
  struct Fault {
    std::string at;
    std::string why;
    bool discriminator = false;  // a member differs from the one value its branch allows
  };
  static bool closer(const Fault& a, const Fault& b);
  struct Compiled {
    rapidjson::Document source;  // {"$ref": definition, "definitions": the schema's}
    std::unique_ptr<rapidjson::SchemaDocument> schema;
  };
  const rapidjson::SchemaDocument& compiled(const std::string& definition);
  std::optional<Fault> explain(const rapidjson::Value& value, const std::string& definition, int depth);

  rapidjson::Document schema_;
  std::map<std::string, Compiled> compiled_;
};

}  // namespace orvel::test
