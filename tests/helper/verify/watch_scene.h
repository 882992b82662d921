// What the tests of the change watch and the step outcome share: reaching a scene's elements,
// changing them with or without the notifications an application would send, and pressing
// buttons whose behaviours change the scene while a settle runs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ax/scene_elements.h"
#include "platform/accessibility.h"
#include "platform/sim/control_channel.h"
#include "platform/sim/sim_platform.h"

namespace orvel::test {

// Runs a control-channel command and expects it to succeed (it sends the notifications the
// change would send on a Mac).
inline void control(sim::SimPlatform& sim, const std::string& line) {
  EXPECT_EQ(sim::controlCommand(sim, line), R"({"ok":true})") << line;
}

// Changes an attribute behind the observers' backs: no notification goes out, as when an
// application changes something without announcing it.
inline void setQuietly(sim::SimPlatform& sim, pid_t pid, const std::string& id, const std::string& attribute,
                       Value value) {
  sim.withDesktop([&](sim::Desktop& d) {
    sim::SimApp* app = d.app(pid);
    ASSERT_NE(app, nullptr);
    auto it = app->ids.find(id);
    ASSERT_NE(it, app->ids.end()) << id;
    app->elements.at(it->second).attrs[attribute] = std::move(value);
  });
}

// The application element's focused element, as the application reports it now.
inline ElementRef focusedIn(pid_t pid) {
  Value focused;
  accessibility().axCopyAttributeValue(accessibility().axCreateApplication(pid), "AXFocusedUIElement", focused);
  return focused.asElement() ? *focused.asElement() : ElementRef();
}

// Presses a button as an accessibility action would (its behaviours start now).
inline void press(sim::SimPlatform& sim, pid_t pid, const std::string& id) {
  EXPECT_EQ(accessibility().axPerformAction(sceneElement(sim, pid, id), "AXPress"), kAXErrorSuccess) << id;
}

}  // namespace orvel::test
