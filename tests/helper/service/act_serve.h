// Act runs through the real program over a small desktop of the test's own: a look to get a
// snapshot and element numbers, then an act whose step events and reply are collected, and the
// desktop's record of what the helper sent. Test thread only.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "service/scene_serve.h"

namespace orvel::test {

// One act: the step events that came before the reply, and the reply.
struct ActRun {
  std::vector<std::string> events;  // each event line as JSON text
  rapidjson::Document reply;
  const rapidjson::Value& result() const { return reply["result"]; }
  const rapidjson::Value& step(rapidjson::SizeType i) const { return reply["result"]["steps"][i]; }
};

class ActServe : public SceneServe {
 public:
  using SceneServe::SceneServe;

  // A look at the application; remembers its snapshot and nodes.
  void look(const std::string& app) {
    lookReply_ = ask("look", R"({"app":")" + app + R"("})");
    ASSERT_TRUE(lookReply_["ok"].GetBool()) << toJson(lookReply_);
    snapshot_ = lookReply_["result"]["snapshot"].GetString();
  }
  const std::string& snapshot() const { return snapshot_; }
  const rapidjson::Value& looked() const { return lookReply_["result"]; }
  // The number of the node with that name in the last look; 0 when none.
  int number(const std::string& name) const {
    for (const auto& node : lookReply_["result"]["nodes"].GetArray()) {
      if (node.HasMember("name") && node["name"].GetString() == name && node.HasMember("n")) return node["n"].GetInt();
    }
    ADD_FAILURE() << "no numbered node named " << name;
    return 0;
  }
  // The number of the first node with that subrole (a password field is shown without its name).
  int numberWithSubrole(const std::string& subrole) const {
    for (const auto& node : lookReply_["result"]["nodes"].GetArray()) {
      if (node.HasMember("sub") && node["sub"].GetString() == subrole && node.HasMember("n")) return node["n"].GetInt();
    }
    ADD_FAILURE() << "no numbered node with subrole " << subrole;
    return 0;
  }
  // Sends an act with id 5 and the arguments, and collects its events up to the reply.
  ActRun act(const std::string& args, double seconds = 30) {
    send(R"({"id":5,"cmd":"act","args":)" + args + "}");
    return collect(seconds);
  }
  // The act's arguments with the last look's snapshot and the given steps (and more members).
  std::string withSnapshot(const std::string& steps, const std::string& more = "") const {
    return R"({"snapshot":")" + snapshot_ + R"(","steps":)" + steps + more + "}";
  }
  ActRun collect(double seconds = 30) {
    ActRun run;
    for (;;) {
      auto line = nextWithin(seconds);
      if (!line) {
        ADD_FAILURE() << "no reply within " << seconds << " s";
        run.reply.Parse("{}");
        return run;
      }
      if (line->HasMember("event")) {
        run.events.push_back(toJson(*line));
        continue;
      }
      run.reply = std::move(*line);
      return run;
    }
  }
  // What the helper sent to the window server since the last call.
  rapidjson::Document sent() { return control(R"({"cmd":"events","forget":true})"); }
  size_t sentEvents() {
    auto reply = sent();
    return reply["events"].Size() + reply["records"].Size();
  }
  // An attribute of an element as the desktop holds it now (from a dump, which writes every
  // attribute in the scene's typed-value form), as JSON text; empty when it has none.
  std::string attribute(int pid, const std::string& id, const std::string& attr) {
    auto dump = control(R"({"cmd":"dump"})");
    std::string found;
    for (const auto& app : dump["scene"]["apps"].GetArray()) {
      if (app["pid"].GetInt() == pid && app.HasMember("ax")) find(app["ax"], id, attr, found);
    }
    return found;
  }

 private:
  static void find(const rapidjson::Value& element, const std::string& id, const std::string& attr, std::string& out) {
    if (element.HasMember("id") && element["id"].GetString() == id) {
      if (element.HasMember("attrs") && element["attrs"].HasMember(attr.c_str())) out = toJson(element["attrs"][attr.c_str()]);
      return;
    }
    if (element.HasMember("children")) {
      for (const auto& child : element["children"].GetArray()) find(child, id, attr, out);
    }
  }

  rapidjson::Document lookReply_;
  std::string snapshot_;
};

}  // namespace orvel::test
