#include "platform/sim/json_text.h"

#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace orvel::sim {
namespace rj = rapidjson;

void parseJsonText(std::string_view text, rj::Document& out) {
  out.Parse<rj::kParseIterativeFlag | rj::kParseNanAndInfFlag>(text.data(), text.size());
}

std::string jsonText(const rj::Value& root) {
  rj::StringBuffer buffer;
  // Plain JSON has no spelling for a number that is not finite, and a writer without one would
  // stop in the middle of the text.
  rj::Writer<rj::StringBuffer, rj::UTF8<>, rj::UTF8<>, rj::CrtAllocator, rj::kWriteNanAndInfFlag> writer(buffer);
  // One frame per open array or object: the container and the index of its next entry.
  struct Frame {
    const rj::Value* container;
    rj::SizeType next;
  };
  std::vector<Frame> open;
  auto write = [&](const rj::Value& v) {
    if (v.IsObject()) {
      writer.StartObject();
      open.push_back({&v, 0});
    } else if (v.IsArray()) {
      writer.StartArray();
      open.push_back({&v, 0});
    } else {
      v.Accept(writer);  // a scalar: no recursion
    }
  };
  write(root);
  while (!open.empty()) {
    Frame& top = open.back();
    const rj::Value& c = *top.container;
    if (c.IsObject()) {
      if (top.next == c.MemberCount()) {
        writer.EndObject(top.next);
        open.pop_back();
        continue;
      }
      const auto& member = *(c.MemberBegin() + top.next++);
      writer.Key(member.name.GetString(), member.name.GetStringLength(), true);
      write(member.value);  // may grow `open`; `top` is not used after this
    } else {
      if (top.next == c.Size()) {
        writer.EndArray(top.next);
        open.pop_back();
        continue;
      }
      write(c[top.next++]);
    }
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}

bool nestedWithin(const rj::Value& value, std::size_t levels) {
  std::vector<std::pair<const rj::Value*, std::size_t>> todo{{&value, 0}};
  while (!todo.empty()) {
    auto [v, depth] = todo.back();
    todo.pop_back();
    if (!v->IsObject() && !v->IsArray()) continue;
    if (depth + 1 > levels) return false;
    if (v->IsObject()) {
      for (const auto& m : v->GetObject()) todo.emplace_back(&m.value, depth + 1);
    } else {
      for (const auto& entry : v->GetArray()) todo.emplace_back(&entry, depth + 1);
    }
  }
  return true;
}

}  // namespace orvel::sim
