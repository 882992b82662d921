// Mouse and scroll events reaching simulated applications, and the routing of every delivered
// event to the application it reaches.
#include <algorithm>

#include "platform/sim/sim_element.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_text_entry.h"
#include "platform/sim/sim_window_order.h"

namespace orvel::sim {

namespace {

constexpr double kPointsPerLine = 10;  // how far one scroll line moves content

std::string roleOf(const SimElement& e) {
  auto it = e.attrs.find("AXRole");
  return it != e.attrs.end() && it->second.asString() ? *it->second.asString() : "";
}

bool isPressable(const SimElement& e) {
  static const char* const kRoles[] = {"AXButton", "AXCheckBox", "AXRadioButton", "AXMenuItem", "AXMenuBarItem",
                                       "AXPopUpButton", "AXMenuButton", "AXLink", "AXDisclosureTriangle"};
  std::string role = roleOf(e);
  return e.on.count("press") || std::any_of(std::begin(kRoles), std::end(kRoles), [&](const char* r) { return role == r; });
}

bool isEnabled(const SimElement& e) {
  auto it = e.attrs.find("AXEnabled");
  return it == e.attrs.end() || it->second.truthy();
}

// The element itself or its nearest ancestor that passes the test; 0 when none does.
template <typename Test>
std::uint64_t upFrom(const SimApp& app, std::uint64_t serial, Test&& test) {
  for (std::uint64_t s = serial; s && s != app.root;) {
    auto it = app.elements.find(s);
    if (it == app.elements.end()) return 0;
    if (test(it->second)) return s;
    s = it->second.parent;
  }
  return 0;
}

// Moves the element and everything under it that has an explicit position.
void shift(SimApp& app, std::uint64_t serial, double dx, double dy) {
  std::vector<std::uint64_t> stack{serial};
  while (!stack.empty()) {
    auto it = app.elements.find(stack.back());
    stack.pop_back();
    if (it == app.elements.end()) continue;
    auto pos = it->second.attrs.find("AXPosition");
    if (pos != it->second.attrs.end() && pos->second.asPoint()) {
      pos->second = Value::point({pos->second.asPoint()->x + dx, pos->second.asPoint()->y + dy});
    }
    stack.insert(stack.end(), it->second.children.begin(), it->second.children.end());
  }
}

}  // namespace

void SimPlatform::deliverInput(PostedEvent& posted, InputEffects& effects) {
  const InputEvent& event = posted.event;
  if (event.type == EventType::KeyDown || event.type == EventType::KeyUp) {
    // Keys go to the target process, or on the device-level stream to the frontmost application.
    SimApp* target = nullptr;
    if (posted.route == PostedEvent::Route::HIDTap) {
      for (auto& app : desktop_.apps) {
        if (app.info.active && !app.info.terminated) target = &app;
      }
    } else {
      target = desktop_.app(posted.pid);
    }
    if (target && !target->info.terminated && target->answering) {
      std::uint64_t reached = deliverKey(*target, event, effects);
      posted.reachedPid = target->info.pid;
      auto it = target->elements.find(reached);
      if (it != target->elements.end()) posted.reachedElement = it->second.id;
    }
    return;
  }
  deliverMouse(posted, effects);
}

void SimPlatform::deliverMouse(PostedEvent& posted, InputEffects& effects) {
  const InputEvent& event = posted.event;
  bool global = posted.route == PostedEvent::Route::HIDTap;
  SimApp* app = nullptr;
  std::uint64_t axWindow = 0;
  const SimWindow* window = windowAt(event.location, global ? 0 : posted.pid, app, axWindow);
  std::uint32_t windowNumber = window ? window->number : 0;
  if (!axWindow || (app && !app->answering)) app = nullptr;
  std::uint64_t serial = app ? deepestAt(*app, axWindow, event.location) : 0;
  int clickState = 0;
  for (auto& [field, value] : event.fields) {
    if (field == kEventFieldClickState) clickState = static_cast<int>(value);
  }
  PointerState& state = desktop_.pointerState;
  if (app) {
    posted.reachedPid = app->info.pid;
    auto it = app->elements.find(serial);
    if (it != app->elements.end()) posted.reachedElement = it->second.id;
  }

  switch (event.type) {
    case EventType::LeftMouseDown:
      // The second press of a double click belongs to the first: one click.
      if (clickState > 1) return;
      state = PointerState{app ? app->info.pid : 0, serial, event.location, false};
      if (app && global) {
        // The user's press brings the application forward and the window it hit to the very front
        // (of its layer); the window becomes the application's main window.
        for (auto& other : desktop_.apps) other.info.active = &other == app;
        bringWindowsForward(desktop_, [windowNumber](const SimWindow& w) { return w.number == windowNumber; });
        makeFirstWindowElement(*app, axWindow);
      }
      return;
    case EventType::LeftMouseDragged:
      if (state.pressSerial) state.dragged = true;
      return;
    case EventType::LeftMouseUp: {
      PointerState pressed = state;
      state = PointerState{};
      if (clickState > 1 || !pressed.pressSerial) return;
      SimApp* pressedApp = desktop_.app(pressed.pressPid);
      if (!pressedApp) return;
      if (pressed.dragged) {
        std::uint64_t moving = upFrom(*pressedApp, pressed.pressSerial, [](const SimElement& e) { return e.draggable; });
        if (!moving) return;
        shift(*pressedApp, moving, event.location.x - pressed.pressAt.x, event.location.y - pressed.pressAt.y);
        effects.notices.push_back({pressed.pressPid, moving, "AXMoved"});
        return;
      }
      // A click: press and release on the same control.
      std::uint64_t control = upFrom(*pressedApp, pressed.pressSerial, isPressable);
      if (control && app == pressedApp && upFrom(*app, serial, isPressable) == control &&
          isEnabled(pressedApp->elements.at(control))) {
        effects.fired.push_back({pressed.pressPid, control, "press"});
        return;
      }
      std::uint64_t entry = upFrom(*pressedApp, pressed.pressSerial, hasTextEntryRole);
      if (entry && app == pressedApp && serial == pressed.pressSerial) moveFocus(*pressedApp, entry, effects);
      return;
    }
    case EventType::RightMouseDown: {
      if (!app || clickState > 1) return;
      std::uint64_t owner = upFrom(*app, serial, [](const SimElement& e) { return e.on.count("AXShowMenu") > 0; });
      if (owner) effects.fired.push_back({app->info.pid, owner, "AXShowMenu"});
      return;
    }
    case EventType::ScrollWheel: {
      if (!app) return;
      std::uint64_t area = upFrom(*app, serial, [](const SimElement& e) { return roleOf(e) == "AXScrollArea"; });
      if (!area) return;
      // Scrolling down (a negative delta) brings later content up: the content moves up.
      double dx = event.scrollHorizontal * kPointsPerLine, dy = event.scrollVertical * kPointsPerLine;
      for (std::uint64_t child : app->elements.at(area).children) shift(*app, child, dx, dy);
      return;
    }
    default:
      return;
  }
}

}  // namespace orvel::sim
