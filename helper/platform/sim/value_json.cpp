/*
 * Converts between rapidjson values and Value in two dialects. In the scene dialect, values other
 * than plain scalars and arrays are one-key tagged objects, and element references go through a
 * resolver or a namer. In the property-list dialect, JSON objects are plain dictionaries. The
 * scene reader counts list and dictionary depth as it recurses, and fails with an error text at
 * kMaxValueNesting. The plist reader checks depth once with nestedWithin and then recurses without
 * counting. Plist leaves are read by the scene reader and written by valueToJson, so both dialects
 * share one scalar form.
 */
#include "platform/sim/value_json.h"

#include "platform/json_string.h"
#include "platform/sim/json_text.h"

namespace orvel::sim {
namespace rj = rapidjson;

namespace {
// The error text shared by both depth checks, built once.
const std::string kTooDeep = "nested deeper than " + std::to_string(kMaxValueNesting) + " levels";

std::optional<Value> valueAt(const rj::Value& json, const RefResolver& resolve, std::size_t depth,
                             std::string& error);
}  // namespace

// The caller must provide room for count doubles. On failure the entries before the bad one are
// already stored in out. Integers are accepted and widened to double.
bool numbersFromJson(const rj::Value& json, std::size_t count, double* out) {
  if (!json.IsArray() || json.Size() != count) return false;
  for (rj::SizeType i = 0; i < count; ++i) {
    if (!json[i].IsNumber()) return false;
    out[i] = json[i].GetDouble();
  }
  return true;
}

std::optional<Value> valueFromJson(const rj::Value& json, const RefResolver& resolve, std::string& error) {
  return valueAt(json, resolve, 0, error);
}

namespace {
// `depth`: how many lists and dictionaries enclose this value.
std::optional<Value> valueAt(const rj::Value& json, const RefResolver& resolve, std::size_t depth,
                             std::string& error) {
  // IsInt64 is tested before IsNumber because integers also answer IsNumber. Whole numbers that
  // fit in int64 stay integers; others, such as 3.5 or an unsigned value above the int64 range,
  // become reals.
  if (json.IsNull()) return Value();
  if (json.IsString()) return Value::string(jsonString(json));
  if (json.IsBool()) return Value::boolean(json.GetBool());
  if (json.IsInt64()) return Value::integer(json.GetInt64());
  if (json.IsNumber()) return Value::real(json.GetDouble());
  if (json.IsArray()) {
    // The check comes before any child is read, so even an empty list at depth kMaxValueNesting is
    // refused.
    if (depth >= kMaxValueNesting) {
      error = kTooDeep;
      return std::nullopt;
    }
    ValueList list;
    for (auto& entry : json.GetArray()) {
      auto value = valueAt(entry, resolve, depth + 1, error);
      if (!value) return std::nullopt;
      list.push_back(std::move(*value));
    }
    return Value::list(std::move(list));
  }
  // Only objects remain at this point; an empty object also gets this error.
  if (json.MemberCount() != 1) {
    error = "a typed value is an object with exactly one key";
    return std::nullopt;
  }
  const auto& member = *json.MemberBegin();
  std::string kind = jsonString(member.name);
  const rj::Value& body = member.value;
  // The buffer is sized for the largest form, rect. A body of the wrong shape fails every branch
  // and reaches the unknown-or-malformed error.
  double n[4];
  if (kind == "point" && numbersFromJson(body, 2, n)) return Value::point({n[0], n[1]});
  if (kind == "size" && numbersFromJson(body, 2, n)) return Value::size({n[0], n[1]});
  if (kind == "rect" && numbersFromJson(body, 4, n)) return Value::rect({n[0], n[1], n[2], n[3]});
  if (kind == "range" && numbersFromJson(body, 2, n)) {
    // The casts truncate toward zero, so [2.9, 3.0] gives location 2, length 3.
    return Value::range({static_cast<long>(n[0]), static_cast<long>(n[1])});
  }
  if (kind == "url" && body.IsString()) return Value::url(jsonString(body));
  if (kind == "rich" && body.IsString()) return Value::richText(jsonString(body));
  if (kind == "error" && body.IsInt()) return Value::error(body.GetInt());
  if (kind == "ref" && (body.IsString() || body.IsNull())) {
    std::string id = body.IsNull() ? std::string() : jsonString(body);
    // A null body asks the resolver for the empty id, meaning an element that is gone. An empty
    // string is refused without asking the resolver and gets the "no element" error.
    auto ref = body.IsNull() || !id.empty() ? resolve(id) : std::nullopt;
    if (!ref) {
      error = "no element with id \"" + id + "\"";
      return std::nullopt;
    }
    return Value::element(*ref);
  }
  if (kind == "dict" && body.IsObject()) {
    if (depth >= kMaxValueNesting) {
      error = kTooDeep;
      return std::nullopt;
    }
    ValueDict dict;
    // Each entry is one level deeper; if a JSON object repeats a key, emplace keeps the first.
    for (auto& entry : body.GetObject()) {
      auto value = valueAt(entry.value, resolve, depth + 1, error);
      if (!value) return std::nullopt;
      dict.emplace(jsonString(entry.name), std::move(*value));
    }
    return Value::dictionary(std::move(dict));
  }
  error = "unknown or malformed typed value \"" + kind + "\"";
  return std::nullopt;
}

// Objects and arrays are always taken here as plain containers, so {"point":[1,2]} becomes a
// one-key dictionary, not a point. Scalars go through valueAt with a resolver that knows no ids;
// value_or turns a failure into null.
Value plistAt(const rj::Value& json) {
  if (json.IsObject()) {
    ValueDict dict;
    for (auto& m : json.GetObject()) dict.emplace(jsonString(m.name), plistAt(m.value));
    return Value::dictionary(std::move(dict));
  }
  if (json.IsArray()) {
    ValueList list;
    for (auto& entry : json.GetArray()) list.push_back(plistAt(entry));
    return Value::list(std::move(list));
  }
  std::string unused;
  return valueAt(json, [](const std::string&) { return std::nullopt; }, 0, unused).value_or(Value());
}
}  // namespace

std::optional<Value> plistFromJson(const rj::Value& json, std::string& error) {
  // Checked once up front, so the conversion below recurses at most this deep.
  if (!nestedWithin(json, kMaxValueNesting)) {
    error = kTooDeep;
    return std::nullopt;
  }
  return plistAt(json);
}

// Dictionaries and lists are written bare, mirroring plistAt. Every other kind goes to
// valueToJson, so a point comes out tagged, and an element comes out as {"ref":null} because this
// namer knows no ids.
void plistToJson(const Value& value, rj::Value& out, rj::Document::AllocatorType& a) {
  if (const ValueDict* dict = value.asDictionary()) {
    out.SetObject();
    for (const auto& [key, entry] : *dict) {
      rj::Value item;
      plistToJson(entry, item, a);
      out.AddMember(stringValue(key, a), item, a);
    }
  } else if (const ValueList* list = value.asList()) {
    out.SetArray();
    for (const auto& entry : *list) {
      rj::Value item;
      plistToJson(entry, item, a);
      out.PushBack(item, a);
    }
  } else {
    valueToJson(value, [](const ElementRef&) { return std::nullopt; }, out, a);
  }
}

namespace {
void numbers(rj::Value& out, std::initializer_list<double> values, rj::Document::AllocatorType& a) {
  out.SetArray();
  for (double v : values) out.PushBack(v, a);
}

// AddMember moves body into out, leaving the caller's copy null.
void tagged(const char* kind, rj::Value body, rj::Value& out, rj::Document::AllocatorType& a) {
  out.SetObject();
  out.AddMember(rj::Value(kind, a), body, a);
}
}  // namespace

// Lists are written as bare arrays, while dictionaries get the "dict" tag; on reading, a bare
// object is therefore always a typed value.
void valueToJson(const Value& value, const RefNamer& name, rj::Value& out, rj::Document::AllocatorType& a) {
  rj::Value body;
  switch (value.kind()) {
    case Value::Kind::Null: out.SetNull(); return;
    case Value::Kind::String: out = stringValue(*value.asString(), a); return;
    case Value::Kind::Boolean: out.SetBool(value.truthy()); return;
    case Value::Kind::Number: {
      Number n = value.asNumber();
      // Integers are written as JSON integers, so on reading, IsInt64 catches them and they come
      // back as integers.
      if (n.integer) out.SetInt64(n.i); else out.SetDouble(n.d);
      return;
    }
    case Value::Kind::Point:
      numbers(body, {value.asPoint()->x, value.asPoint()->y}, a);
      return tagged("point", std::move(body), out, a);
    case Value::Kind::Size:
      numbers(body, {value.asSize()->width, value.asSize()->height}, a);
      return tagged("size", std::move(body), out, a);
    case Value::Kind::Rect: {
      const Rect& r = *value.asRect();
      numbers(body, {r.x, r.y, r.width, r.height}, a);
      return tagged("rect", std::move(body), out, a);
    }
    case Value::Kind::Range:
      // Location and length are written as doubles; valueAt truncates them back to long.
      numbers(body, {static_cast<double>(value.asRange()->location), static_cast<double>(value.asRange()->length)},
              a);
      return tagged("range", std::move(body), out, a);
    case Value::Kind::Url: body = stringValue(*value.asUrl(), a); return tagged("url", std::move(body), out, a);
    case Value::Kind::RichText:
      body = stringValue(*value.asRichText(), a);
      return tagged("rich", std::move(body), out, a);
    case Value::Kind::Error: body.SetInt(value.errorCode()); return tagged("error", std::move(body), out, a);
    case Value::Kind::Element: {
      // An element that is gone is written as null, which reads back as such an element.
      auto id = name(*value.asElement());
      if (id) body = stringValue(*id, a);
      return tagged("ref", std::move(body), out, a);
    }
    case Value::Kind::List:
      out.SetArray();
      for (const Value& entry : *value.asList()) {
        rj::Value item;
        valueToJson(entry, name, item, a);
        out.PushBack(item, a);
      }
      return;
    case Value::Kind::Dictionary:
      body.SetObject();
      for (const auto& [key, entry] : *value.asDictionary()) {
        rj::Value item;
        valueToJson(entry, name, item, a);
        body.AddMember(stringValue(key, a), item, a);
      }
      return tagged("dict", std::move(body), out, a);
  }
}

}  // namespace orvel::sim
