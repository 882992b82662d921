// What simulated applications do when their elements are pressed, get an action, have their value
// set or get Return: the scene's behaviour steps, run at once or after their delay.
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/json_string.h"
#include "platform/sim/control_channel.h"
#include "platform/sim/json_text.h"
#include "platform/sim/sim_platform.h"

namespace orvel::sim {
namespace rj = rapidjson;

namespace {

// An element's value as a behaviour step quotes it: a text as it is, a number in its shortest
// form, anything else as nothing.
std::string valueText(const SimElement& element) {
  auto it = element.attrs.find("AXValue");
  if (it == element.attrs.end()) return "";
  const Value& v = it->second;
  for (const std::string* text : {v.asString(), v.asRichText(), v.asUrl()}) {
    if (text) return *text;
  }
  if (v.kind() != Value::Kind::Number) return "";
  Number n = v.asNumber();
  if (n.integer) return std::to_string(n.i);
  char out[32];
  std::snprintf(out, sizeof out, "%g", n.d);
  return out;
}

// "{{id}}" in a text: the value of the application's element with that id when the step runs.
// Names of no element are left as they stand.
std::string filledIn(const std::string& text, const SimApp& app) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    std::size_t open = text.find("{{", at);
    std::size_t close = open == std::string::npos ? std::string::npos : text.find("}}", open + 2);
    if (close == std::string::npos) break;
    auto id = app.ids.find(text.substr(open + 2, close - open - 2));
    auto element = id == app.ids.end() ? app.elements.end() : app.elements.find(id->second);
    out.append(text, at, open - at);
    if (element == app.elements.end()) {
      out.append(text, open, close + 2 - open);
    } else {
      out += valueText(element->second);
    }
    at = close + 2;
  }
  out.append(text, at, std::string::npos);
  return out;
}

// Fills in every string of the step (keys stay as they are). A loop with a stack of its own: a
// step may carry an element tree thousands of levels deep.
void fillInValues(rj::Value& step, const SimApp& app, rj::Document::AllocatorType& a) {
  std::vector<rj::Value*> todo{&step};
  while (!todo.empty()) {
    rj::Value& json = *todo.back();
    todo.pop_back();
    if (json.IsString()) {
      std::string text = jsonString(json);
      if (text.find("{{") != std::string::npos) json = stringValue(filledIn(text, app), a);
    } else if (json.IsArray()) {
      for (auto& entry : json.GetArray()) todo.push_back(&entry);
    } else if (json.IsObject()) {
      for (auto& member : json.GetObject()) todo.push_back(&member.value);
    }
  }
}

}  // namespace

void SimPlatform::moveFocus(SimApp& app, std::uint64_t serial, InputEffects& effects) {
  for (auto& [s, element] : app.elements) {
    auto focused = element.attrs.find("AXFocused");
    if (s != serial && focused != element.attrs.end() && focused->second.truthy()) {
      element.attrs["AXFocused"] = Value::boolean(false);
    }
  }
  auto it = app.elements.find(serial);
  if (it == app.elements.end() || serial == app.root) return;
  auto focused = it->second.attrs.find("AXFocused");
  if (focused != it->second.attrs.end() && focused->second.truthy()) return;
  it->second.attrs["AXFocused"] = Value::boolean(true);
  effects.notices.push_back({app.info.pid, serial, "AXFocusedUIElementChanged"});
}

void SimPlatform::focusElement(pid_t pid, std::uint64_t serial) {
  InputEffects effects;
  {
    std::lock_guard<std::mutex> lock(simLock_);
    if (SimApp* app = desktop_.app(pid)) moveFocus(*app, serial, effects);
  }
  finish(effects);
}

void SimPlatform::typeInto(pid_t pid, const std::u16string& text) {
  InputEffects effects;
  {
    std::lock_guard<std::mutex> lock(simLock_);
    InputEvent typed;
    typed.type = EventType::KeyDown;
    typed.unicode = text;
    SimApp* app = desktop_.app(pid);
    if (app && !text.empty()) deliverKey(*app, typed, effects);
  }
  finish(effects);
}

void SimPlatform::finish(InputEffects& effects) {
  for (const auto& n : effects.notices) notify(n.pid, n.serial, n.name);
  for (const auto& f : effects.fired) runBehaviours(f.pid, f.serial, f.trigger);
}

void SimPlatform::runBehaviours(pid_t pid, std::uint64_t serial, const std::string& trigger) {
  // Behaviours this thread is running inside each other (see kMaxBehaviourNesting).
  thread_local int nesting = 0;
  if (nesting >= kMaxBehaviourNesting) return;
  ++nesting;
  struct Leave {
    ~Leave() { --nesting; }
  } leave;
  std::vector<std::string> steps = withDesktop([&](Desktop& d) {
    const SimApp* app = d.app(pid);
    if (!app) return std::vector<std::string>{};
    auto element = app->elements.find(serial);
    if (element == app->elements.end()) return std::vector<std::string>{};
    auto it = element->second.on.find(trigger);
    return it == element->second.on.end() ? std::vector<std::string>{} : it->second;
  });
  for (const auto& step : steps) {
    rj::Document json;
    parseJsonText(step, json);
    auto delay = json.IsObject() ? json.FindMember("delayMs") : rj::Value::MemberIterator();
    if (json.IsObject() && delay != json.MemberEnd() && delay->value.IsNumber() && delay->value.GetDouble() > 0) {
      std::lock_guard<std::mutex> lock(timerLock_);
      if (stopping_) return;
      timed_.push_back({mediaTime() + delay->value.GetDouble() / 1000, pid, serial, step});
      if (!timer_.joinable()) timer_ = std::thread([this] { timerLoop(); });
      timerWake_.notify_all();
      continue;
    }
    runStep(pid, serial, step);
  }
}

void SimPlatform::runStep(pid_t pid, std::uint64_t serial, const std::string& step) {
  rj::Document json;
  parseJsonText(step, json);
  if (!json.IsObject()) return;
  auto& a = json.GetAllocator();
  if (!json.HasMember("pid")) json.AddMember("pid", pid, a);
  // "notify" and "delayMs" belong to the step, not to the command it runs.
  std::vector<std::string> notifications;
  if (auto n = json.FindMember("notify"); n != json.MemberEnd() && n->value.IsArray()) {
    for (auto& name : n->value.GetArray()) {
      if (name.IsString()) notifications.push_back(jsonString(name));
    }
  }
  json.RemoveMember("notify");
  json.RemoveMember("delayMs");
  if (step.find("{{") != std::string::npos) {
    withDesktop([&](Desktop& d) {
      if (const SimApp* app = d.app(json["pid"].IsInt() ? json["pid"].GetInt() : pid)) fillInValues(json, *app, a);
    });
  }
  controlCommand(*this, jsonText(json));
  if (notifications.empty()) return;
  // Notifications go to the element the step names, else to the element that behaved.
  pid_t target = json["pid"].IsInt() ? json["pid"].GetInt() : pid;
  std::uint64_t about = serial;
  if (auto e = json.FindMember("element"); e != json.MemberEnd() && e->value.IsString()) {
    std::string id = jsonString(e->value);
    about = withDesktop([&](Desktop& d) -> std::uint64_t {
      const SimApp* app = d.app(target);
      if (!app) return 0;
      auto it = app->ids.find(id);
      return it == app->ids.end() ? 0 : it->second;
    });
  }
  for (const auto& name : notifications) notify(target, about, name);
}

void SimPlatform::timerLoop() {
  std::unique_lock<std::mutex> lock(timerLock_);
  while (!stopping_) {
    if (timed_.empty()) {
      timerWake_.wait(lock);
      continue;
    }
    auto next = std::min_element(timed_.begin(), timed_.end(),
                                 [](const TimedStep& x, const TimedStep& y) { return x.due < y.due; });
    double wait = next->due - mediaTime();
    if (wait > 0) {
      timerWake_.wait_for(lock, std::chrono::duration<double>(wait));
      continue;
    }
    TimedStep due = *next;
    timed_.erase(next);
    lock.unlock();
    runStep(due.pid, due.serial, due.step);
    lock.lock();
  }
}

}  // namespace orvel::sim
