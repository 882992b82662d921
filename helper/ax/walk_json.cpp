// Element records as JSON objects of a reply.
#include <rapidjson/document.h>

#include "ax/walk.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

rj::Value text(const std::string& s, rj::Document::AllocatorType& allocator) {
  return rj::Value(s.data(), static_cast<rj::SizeType>(s.size()), allocator);
}

}  // namespace

rj::Value recordJson(const ElementRecord& record, rj::Document::AllocatorType& allocator) {
  rj::Value out(rj::kObjectType);
  // Keys are constants: RapidJSON keeps a reference to them instead of a copy.
  out.AddMember("d", record.depth, allocator);
  out.AddMember("role", text(record.role, allocator), allocator);
  if (record.subrole) out.AddMember("sub", text(*record.subrole, allocator), allocator);
  if (record.name) out.AddMember("name", text(*record.name, allocator), allocator);
  if (record.value) out.AddMember("value", text(*record.value, allocator), allocator);
  if (record.desc) out.AddMember("desc", text(*record.desc, allocator), allocator);
  if (record.focused) out.AddMember("focused", true, allocator);
  if (record.selected) out.AddMember("selected", true, allocator);
  if (record.disabled) out.AddMember("enabled", false, allocator);
  if (record.at) {
    rj::Value at(rj::kArrayType);
    at.Reserve(2, allocator);
    at.PushBack(static_cast<std::int64_t>(record.at->x), allocator);
    at.PushBack(static_cast<std::int64_t>(record.at->y), allocator);
    out.AddMember("at", at, allocator);
  }
  if (!record.actions.empty()) {
    rj::Value actions(rj::kArrayType);
    actions.Reserve(static_cast<rj::SizeType>(record.actions.size()), allocator);
    for (const std::string& action : record.actions) actions.PushBack(text(action, allocator), allocator);
    out.AddMember("actions", actions, allocator);
  }
  if (record.n > 0) out.AddMember("n", record.n, allocator);
  return out;
}

rj::Value nodesJson(const std::vector<ElementRecord>& nodes, rj::Document::AllocatorType& allocator) {
  rj::Value out(rj::kArrayType);
  out.Reserve(static_cast<rj::SizeType>(nodes.size()), allocator);
  for (const ElementRecord& record : nodes) out.PushBack(recordJson(record, allocator), allocator);
  return out;
}

}  // namespace orvel
