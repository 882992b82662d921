// Act steps in-process against a short scene: the run's context over a snapshot made from the
// scene's own elements, under a running job, with the accessibility wait that serve sets.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "act/act_args.h"
#include "act/act_context.h"
#include "act/step_args.h"
#include "ax/identity.h"
#include "ax/readers.h"
#include "ax/windows.h"
#include "input/running_job.h"
#include "observe/snapshot_store.h"
#include "platform/accessibility.h"
#include "platform/clocks.h"
#include "platform/sim/sim_element.h"
#include "platform/workspace.h"
#include "support/sim_fixture.h"

namespace orvel::test {

// On macOS 26, with the window server's background routes: Editor (pid 10) has one window, 501,
// in the back; Other (pid 20) is in front with window 601. Presses and menus write what happened
// into the value of Editor's "log" element; pressing More moves Editor's focus to the Name field.
inline constexpr const char* kEditorScene = R"({
  "system": {"os": "26.0"},
  "displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "main": true}],
  "apps": [
    {"pid": 10, "name": "Editor", "bundleId": "com.example.editor", "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 501, "actions": ["AXRaise"], "children": [
        {"id": "ok", "role": "AXButton", "title": "OK", "frame": [120, 100, 80, 30], "actions": ["AXPress"],
         "on": {"press": [{"cmd": "set-attr", "element": "log", "attr": "AXValue", "value": "pressed"}]}},
        {"id": "more", "role": "AXButton", "title": "More", "frame": [220, 100, 80, 30],
         "actions": ["AXPress", "AXShowMenu"],
         "on": {"AXShowMenu": [{"cmd": "set-attr", "element": "log", "attr": "AXValue", "value": "menu"}],
                "press": [{"cmd": "focus", "element": "name"}]}},
        {"id": "picture", "role": "AXImage", "title": "Picture", "frame": [320, 100, 60, 30]},
        {"id": "name", "role": "AXTextField", "title": "Name", "value": "", "frame": [120, 150, 200, 24],
         "settable": ["AXValue", "AXFocused"]},
        {"id": "amount", "role": "AXSlider", "title": "Amount", "value": 3, "frame": [120, 200, 200, 24],
         "settable": ["AXValue"]},
        {"id": "ghost", "role": "AXButton", "title": "Ghost"},
        {"id": "log", "role": "AXStaticText", "title": "Log", "value": ""},
        {"id": "search", "role": "AXSearchField", "title": "Find", "value": "", "frame": [120, 250, 200, 24],
         "actions": ["AXPress"]}]}]}},
    {"pid": 20, "name": "Other", "bundleId": "com.example.other", "active": true, "ax": {"children": [
      {"id": "owin", "role": "AXWindow", "title": "Other", "windowNumber": 601}]}}],
  "windows": [
    {"number": 601, "owner": 20, "bounds": [600, 50, 300, 300], "title": "Other"},
    {"number": 501, "owner": 10, "bounds": [100, 50, 400, 300], "title": "Doc"}]
})";

// The elements of Editor's window in kEditorScene, numbered 1 to 8 in a snapshot made of them.
inline const std::vector<std::string> kEditorElements = {"ok",    "more",  "picture", "name",
                                                         "amount", "ghost", "log",     "search"};

inline Step stepOf(StepKind kind, const std::string& kindText) {
  Step step;
  step.n = 1;
  step.isObject = true;
  step.kind = kind;
  step.kindText = kindText;
  return step;
}

inline StepTarget elementTarget(std::int64_t n) {
  StepTarget target;
  target.element = n;
  return target;
}

inline StepTarget pointTarget(double x, double y) {
  StepTarget target;
  target.xGiven = true;
  target.x = x;
  target.y = y;
  return target;
}

class ActTest : public ::testing::Test {
 protected:
  // Installs the scene and makes the context act on `pid`, with no snapshot and no approval.
  sim::SimPlatform& start(const std::string& scene, pid_t pid = 10) {
    sim_ = &useScene(scene);
    job_ = std::make_unique<RunningJob>();
    accessibility().axSetMessagingTimeout(accessibility().axCreateSystemWide(), 0.5f);
    ctx_ = ActContext{};
    ctx_.args = &args_;
    if (auto app = workspace().runningApplication(pid)) ctx_.app = *app;
    return *sim_;
  }
  void TearDown() override { job_.reset(); }

  ElementRef element(pid_t pid, const std::string& id) {
    return sim_->withDesktop([&](sim::Desktop& d) {
      sim::SimApp* app = d.app(pid);
      return app && app->ids.count(id) ? sim::simElement(pid, app->ids.at(id)) : ElementRef();
    });
  }
  // A window snapshot of the scene's window element with the listed elements, numbered from 1, as a
  // look at scale 1 would record them.
  SnapshotRef windowSnapshot(pid_t pid, const std::string& windowId, const std::vector<std::string>& ids) {
    auto s = std::make_shared<Snapshot>();
    s->sid = "test0001";
    s->pid = pid;
    s->window = element(pid, windowId);
    s->windowNumber = axWindowNumber(s->window);
    Rect frame;
    if (axFrame(s->window, frame)) s->origin = {frame.x, frame.y};
    for (const std::string& id : ids) {
      ElementRef e = element(pid, id);
      std::optional<std::string> role;
      std::string name, description;
      EXPECT_TRUE(axIdentity(e, role, name, description)) << id;
      s->elements.push_back(e);
      s->roles.push_back(role.value_or(""));
      s->names.push_back(name);
      s->descs.push_back(description);
    }
    s->created = clocks().absoluteTime();
    return s;
  }
  // A reading of the whole main display at one pixel per point.
  SnapshotRef screenSnapshot() {
    auto s = std::make_shared<Snapshot>();
    s->sid = "test0002";
    s->display = 1;
    s->created = clocks().absoluteTime();
    return s;
  }
  // Editor's window with every element of kEditorElements.
  void useEditorSnapshot() { ctx_.snap = windowSnapshot(10, "win", kEditorElements); }

  std::string valueOf(pid_t pid, const std::string& id) { return axValueText(element(pid, id)).value_or("<none>"); }
  bool appAnswering(pid_t pid, bool answering) {
    return sim_->withDesktop([&](sim::Desktop& d) {
      sim::SimApp* app = d.app(pid);
      if (app) app->answering = answering;
      return app != nullptr;
    });
  }

  std::uint64_t axCalls(pid_t pid) {
    return sim_->withDesktop([&](sim::Desktop& d) {
      sim::SimApp* app = d.app(pid);
      return app ? app->axCalls : 0;
    });
  }
  // Runs `run` while application `pid` stops answering during its accessibility call number
  // `call` (counted from now): a watcher turns it off while that call waits out its element's
  // delay, so that call and every later one time out. The element must take long enough to
  // answer for the watcher to see the call begin.
  template <typename Run>
  void stopAnsweringDuringCall(pid_t pid, std::uint64_t call, Run run) {
    std::uint64_t at = axCalls(pid) + call;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done && axCalls(pid) < at) std::this_thread::sleep_for(std::chrono::microseconds(200));
      appAnswering(pid, false);
    });
    run();
    done = true;
    watcher.join();
  }

  sim::SimPlatform* sim_ = nullptr;
  std::unique_ptr<RunningJob> job_;
  ActArgs args_;
  ActContext ctx_;
};

}  // namespace orvel::test
