// Control-channel lines of the simulated desktop: the input is what a client writes to the control
// socket, split into lines as the channel splits them, each answered in turn by a fresh copy of a
// desktop loaded from a small scene (so that every input starts from the same desktop). Every
// reply is one JSON object saying whether the command worked, and after the last line the
// desktop's dump must still load as a scene. Pictures are drawn but never written: see
// no_png_files.cpp.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "fuzz_check.h"
#include "generated_elements.h"
#include "platform/sim/control_channel.h"
#include "platform/sim/json_text.h"
#include "platform/sim/scene_loader.h"
#include "platform/sim/sim_platform.h"

namespace {

// One small display, one application with a window holding the kinds of elements the commands
// name (a text field, a check box, a button whose press changes others, a delayed behaviour), a
// second application to switch to, and the pasteboard.
constexpr const char* kScene = R"({
  "system": {"os": "14.5", "idleSeconds": 30},
  "displays": [{"id": 1, "bounds": [0, 0, 160, 100], "pixelWidth": 160, "main": true}],
  "apps": [
    {"pid": 410, "name": "TextEdit", "bundleId": "com.apple.TextEdit", "active": true,
     "ax": {"children": [
       {"id": "doc", "role": "AXWindow", "title": "Notes", "windowNumber": 2001, "frame": [10, 10, 120, 80],
        "children": [
          {"id": "field", "role": "AXTextField", "value": "hello", "focused": true, "frame": [20, 30, 80, 20],
           "settable": ["AXValue"], "on": {"submit": [{"cmd": "set-attr", "element": "status", "attr": "AXValue",
                                                        "value": "sent {{field}}"}]}},
          {"id": "check", "role": "AXCheckBox", "value": 0, "frame": [20, 55, 20, 20], "actions": ["AXPress"],
           "on": {"press": [{"cmd": "toggle", "element": "check"}]}},
          {"id": "save", "role": "AXButton", "title": "Save", "frame": [60, 55, 40, 20], "actions": ["AXPress"],
           "on": {"press": [{"cmd": "set-attr", "element": "doc", "attr": "AXTitle", "value": "Saved"},
                            {"cmd": "set-window", "number": 2001, "set": {"name": "Saved"}},
                            {"cmd": "set-attr", "element": "status", "attr": "AXValue", "value": "later",
                             "delayMs": 1, "notify": ["AXValueChanged"]}]}},
          {"id": "status", "role": "AXStaticText", "value": "", "frame": [20, 80, 80, 10]}
        ]}
     ]}},
    {"pid": 420, "name": "Notes", "bundleId": "com.apple.Notes",
     "ax": {"children": [{"id": "list", "role": "AXWindow", "title": "All", "windowNumber": 2002}]}}
  ],
  "windows": [
    {"number": 2001, "owner": 410, "bounds": [10, 10, 120, 80], "title": "Notes"},
    {"number": 2002, "owner": 420, "bounds": [40, 20, 100, 60], "title": "All"}
  ],
  "pasteboard": {"items": [{"public.utf8-plain-text": "copied"}], "changeCount": 1}
})";

void checkReply(const std::string& line, const std::string& reply) {
  rapidjson::Document json;
  orvel::sim::parseJsonText(reply, json);
  auto ok = json.IsObject() ? json.FindMember("ok") : rapidjson::Value::MemberIterator();
  if (json.HasParseError() || !json.IsObject() || ok == json.MemberEnd() || !ok->value.IsBool()) {
    std::fprintf(stderr, "line: %s\nreply: %s\n", line.c_str(), reply.c_str());
    FUZZ_CHECK(false, "a control line got a reply that is not {\"ok\": ...}");
  }
}

void checkDumpLoads(orvel::sim::SimPlatform& sim) {
  std::string reply = orvel::sim::controlCommand(sim, R"({"cmd":"dump"})");
  rapidjson::Document json;
  orvel::sim::parseJsonText(reply, json);
  FUZZ_CHECK(!json.HasParseError() && json.IsObject() && json.HasMember("scene"), "the dump gave no scene");
  orvel::sim::Desktop again;
  std::string error;
  if (!orvel::sim::loadSceneJson(json["scene"], sim.absoluteTime(), again, error)) {
    std::fprintf(stderr, "the dump does not load: %s\n%s\n", error.c_str(), reply.c_str());
    FUZZ_CHECK(false, "the desktop's dump does not load back as a scene");
  }
}

// The desktop every input starts from, loaded once: a copy is quicker than loading the scene again.
orvel::sim::Desktop* startingDesktop = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startingDesktop = new orvel::sim::Desktop;
  std::string error;
  double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (!orvel::sim::loadScene(kScene, now, *startingDesktop, error)) std::fprintf(stderr, "%s\n", error.c_str());
  FUZZ_CHECK(error.empty(), "the fuzzer's scene does not load");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The "generate" keys of all the lines together (each line is a JSON text of its own).
  std::uint64_t generated = 0;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = std::min(input.find('\n', start), input.size());
    rapidjson::Document line;
    orvel::sim::parseJsonText(input.substr(start, end - start), line);
    if (!line.HasParseError()) {
      generated += std::min(orvel::fuzz::generatedElements(line), orvel::fuzz::kMaxFuzzGeneratedElements + 1);
    }
    start = end + 1;
  }
  if (generated > orvel::fuzz::kMaxFuzzGeneratedElements) return -1;  // not worth keeping: see generated_elements.h

  auto sim = std::make_unique<orvel::sim::SimPlatform>(*startingDesktop);
  // Lines as the channel reads them: split at line breaks, blank ones skipped.
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::string line(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    checkReply(line, orvel::sim::controlCommand(*sim, line));
  }
  checkDumpLoads(*sim);
  return 0;
}
