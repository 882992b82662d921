// The records are handed to a document as parse events rather than added member by member: the
// document then makes every object exactly as large as its members, where adding members one by
// one gives each object room for 16 (a look of 20000 elements would carry about 7 MB of unused
// room), and nothing is moved as objects grow.
#include "observe/nodes_json.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

// Keys are constants: the document keeps a reference to them instead of a copy.
template <std::size_t N>
void key(rj::Document& out, const char (&name)[N], rj::SizeType& members) {
  out.Key(name, N - 1, false);
  ++members;
}

void text(rj::Document& out, const std::string& s) { out.String(s.data(), static_cast<rj::SizeType>(s.size()), true); }

template <std::size_t N>
void optionalText(rj::Document& out, const char (&name)[N], const std::optional<std::string>& s, rj::SizeType& members) {
  if (!s) return;
  key(out, name, members);
  text(out, *s);
}

template <std::size_t N>
void trueFlag(rj::Document& out, const char (&name)[N], bool set, rj::SizeType& members) {
  if (!set) return;
  key(out, name, members);
  out.Bool(true);
}

void emitRecord(const ElementRecord& record, rj::Document& out) {
  rj::SizeType members = 0;
  out.StartObject();
  key(out, "d", members);
  out.Int(record.depth);
  key(out, "role", members);
  text(out, record.role);
  optionalText(out, "sub", record.subrole, members);
  optionalText(out, "name", record.name, members);
  optionalText(out, "value", record.value, members);
  optionalText(out, "desc", record.desc, members);
  trueFlag(out, "focused", record.focused, members);
  trueFlag(out, "selected", record.selected, members);
  if (record.disabled) {
    key(out, "enabled", members);
    out.Bool(false);
  }
  if (record.at) {
    key(out, "at", members);
    out.StartArray();
    out.Int64(record.at->x);
    out.Int64(record.at->y);
    out.EndArray(2);
  }
  if (!record.actions.empty()) {
    key(out, "actions", members);
    out.StartArray();
    for (const std::string& action : record.actions) text(out, action);
    out.EndArray(static_cast<rj::SizeType>(record.actions.size()));
  }
  if (record.n > 0) {
    key(out, "n", members);
    out.Int(record.n);
  }
  out.EndObject(members);
}

// Runs the generator into a document that allocates from `allocator`, and hands out its value.
template <typename Generator>
rj::Value populated(Generator generate, rj::Document::AllocatorType& allocator) {
  rj::Document document(&allocator);
  auto run = [&](rj::Document& out) {
    generate(out);
    return true;
  };
  document.Populate(run);
  return rj::Value(std::move(static_cast<rj::Value&>(document)));
}

}  // namespace

rj::Value recordJson(const ElementRecord& record, rj::Document::AllocatorType& allocator) {
  return populated([&](rj::Document& out) { emitRecord(record, out); }, allocator);
}

rj::Value nodesJson(const std::vector<ElementRecord>& nodes, rj::Document::AllocatorType& allocator) {
  return populated(
      [&](rj::Document& out) {
        out.StartArray();
        for (const ElementRecord& record : nodes) emitRecord(record, out);
        out.EndArray(static_cast<rj::SizeType>(nodes.size()));
      },
      allocator);
}

}  // namespace orvel
