// Attribute values in scene JSON and back. Plain JSON strings, numbers, booleans, null and arrays
// stand for themselves; typed values are one-key objects: {"point":[x,y]}, {"size":[w,h]},
// {"rect":[x,y,w,h]}, {"range":[location,length]}, {"url":"..."}, {"rich":"..."},
// {"ref":"element id"}, {"error":code}, {"dict":{...}}. {"ref":null} is an element that no longer
// exists, so that a dump that holds such a reference still loads.
// Lists and dictionaries nest at most kMaxValueNesting deep: deeper values are refused when read,
// which also bounds the recursion of every later copy, comparison or write of them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "platform/value.h"

namespace orvel::sim {

inline constexpr std::size_t kMaxValueNesting = 512;

// Turns an element id of the scene into a reference; nullopt when the id is unknown. The empty id
// (which no element has) asks for a reference to an element that no longer exists.
using RefResolver = std::function<std::optional<ElementRef>(const std::string& id)>;

// Reads a value; on failure sets `error` to what is wrong and returns nullopt.
std::optional<Value> valueFromJson(const rapidjson::Value& json, const RefResolver& resolve, std::string& error);

// Turns an element reference into the id the scene uses for it (null when it is gone).
using RefNamer = std::function<std::optional<std::string>(const ElementRef& element)>;

void valueToJson(const Value& value, const RefNamer& name, rapidjson::Value& out,
                 rapidjson::Document::AllocatorType& allocator);

// Reads property-list content (Info.plist, strings tables): objects are dictionaries, arrays are
// lists, and strings, numbers and booleans stand for themselves. Nullopt (and `error`) when it
// nests deeper than kMaxValueNesting.
std::optional<Value> plistFromJson(const rapidjson::Value& json, std::string& error);
void plistToJson(const Value& value, rapidjson::Value& out, rapidjson::Document::AllocatorType& allocator);

// Reads [x, y, w, h] (or a shorter array for points and sizes); false when the form is wrong.
bool numbersFromJson(const rapidjson::Value& json, std::size_t count, double* out);

}  // namespace orvel::sim
