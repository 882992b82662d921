#include "act/click.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "act/targeting.h"
#include "apps/own_site.h"
#include "ax/readers.h"
#include "ax/windows.h"
#include "input/post_mouse.h"
#include "input/sky.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/workspace.h"

namespace orvel {
namespace {

// How long pressAt waits for the application under the point.
constexpr float kPressAtWait = 0.5f;

// The accessibility calls of one press, noting whether the application let one of them time out.
// Once one has, the rest are not made: an application that does not answer gets no input by
// another route either, since what it was asked may still happen.
class PressCalls {
 public:
  bool noAnswer() const { return noAnswer_; }

  AXError note(AXError result) {
    if (result == kAXErrorCannotComplete) noAnswer_ = true;
    return result;
  }
  std::optional<std::vector<std::string>> actionNames(const ElementRef& element) {
    std::vector<std::string> names;
    if (noAnswer_ || note(accessibility().axCopyActionNames(element, names)) != kAXErrorSuccess) return std::nullopt;
    return names;
  }
  bool hasAction(const ElementRef& element, const std::string& action) {
    auto names = actionNames(element);
    return names && std::find(names->begin(), names->end(), action) != names->end();
  }
  bool settable(const ElementRef& element, const char* attribute) {
    bool settable = false;
    if (noAnswer_) return false;
    return note(accessibility().axIsAttributeSettable(element, attribute, settable)) == kAXErrorSuccess && settable;
  }
  ElementRef elementAttribute(const ElementRef& element, const char* attribute) {
    Value value;
    if (noAnswer_ || note(accessibility().axCopyAttributeValue(element, attribute, value)) != kAXErrorSuccess) return {};
    const ElementRef* found = value.asElement();
    return found ? *found : ElementRef();
  }
  bool isTextInput(const ElementRef& element) {
    Value role;
    if (noAnswer_ || note(accessibility().axCopyAttributeValue(element, kAXRoleAttribute, role)) != kAXErrorSuccess) {
      return false;
    }
    return role.asString() && isTextInputRole(*role.asString());
  }
  bool editable(const ElementRef& element) { return isTextInput(element) && settable(element, kAXValueAttribute); }

 private:
  bool noAnswer_ = false;
};

PressResult pressWith(PressCalls& calls, const ElementRef& element, const std::string& action, bool focusTextField) {
  if (!element) return PressResult::NotDone;
  if (calls.hasAction(element, action)) {
    AXError result = calls.note(accessibility().axPerformAction(element, action));
    if (result == kAXErrorSuccess) return PressResult::Done;
  }
  if (!calls.noAnswer() && focusTextField && calls.editable(element)) {
    AXError result = calls.note(accessibility().axSetAttributeValue(element, kAXFocusedAttribute, Value::boolean(true)));
    if (result == kAXErrorSuccess) return PressResult::Done;
  }
  return calls.noAnswer() ? PressResult::NoAnswer : PressResult::NotDone;
}

// What a click at the point would press: the element there when it takes a press or text, else
// its parent when that does, else its grandparent untested (a label inside a button inside a cell).
ElementRef pressableAround(PressCalls& calls, const ElementRef& hit) {
  auto pressable = [&](const ElementRef& e) { return calls.hasAction(e, kAXPressAction) || calls.editable(e); };
  if (!hit || pressable(hit)) return hit;
  ElementRef parent = calls.elementAttribute(hit, kAXParentAttribute);
  if (!parent || pressable(parent)) return parent;
  return calls.elementAttribute(parent, kAXParentAttribute);
}

ErrorValue noAnswerError() {
  return uiFail("timeout", "The app didn't answer the click, so it wasn't sent again (it may have happened); look to check");
}

// Sets `via` for an accessibility press and answers whether the click is settled (done or failed).
bool settledByPress(PressResult result, ActContext& ctx, bool& ok, ErrorValue& err) {
  if (result == PressResult::NotDone) return false;
  ctx.via = Via::Ax;
  ok = result == PressResult::Done;
  if (!ok) err = noAnswerError();
  return true;
}

bool appHidden(pid_t pid) {
  auto app = workspace().runningApplication(pid);
  return app && app->hidden;
}

}  // namespace

PressResult press(const ElementRef& element, const std::string& action, bool focusTextField) {
  PressCalls calls;
  return pressWith(calls, element, action, focusTextField);
}

PressResult pressAt(const ActContext& ctx, Point point) {
  PressCalls calls;
  ElementRef app = accessibility().axCreateApplication(eventTarget(ctx));
  accessibility().axSetMessagingTimeout(app, kPressAtWait);
  ElementRef hit;
  if (calls.note(accessibility().axCopyElementAtPosition(app, static_cast<float>(point.x), static_cast<float>(point.y),
                                                         hit)) != kAXErrorSuccess) {
    hit = {};
  }
  ElementRef candidate = pressableAround(calls, hit);
  if (calls.noAnswer()) return PressResult::NoAnswer;
  // A point of the run's window presses only what lies in that window, never a window in front.
  if (ElementRef window = runWindow(ctx)) {
    if (!candidate) return PressResult::NotDone;
    ElementRef itsWindow = calls.elementAttribute(candidate, kAXWindowAttribute);
    if (calls.noAnswer()) return PressResult::NoAnswer;
    if (!itsWindow || itsWindow != window) return PressResult::NotDone;
  }
  // Web content often answers a press differently from a click; it gets the click.
  if (!candidate || axInWebArea(candidate)) return PressResult::NotDone;
  return pressWith(calls, candidate, kAXPressAction, true);
}

void appClick(const ActContext& ctx, bool rightButton, int count, Point point) {
  std::uint32_t window = runWindowNumber(ctx);
  if (window != 0 && ctx.pointPid == 0 && !rightButton && count < 3) {
    auto record = cgWindowInfo(window);
    if (record && record->bounds && skyClick(ctx.app.pid, window, count, point.x, point.y, *record->bounds)) return;
  }
  postClick(targetFor(ctx, false).target, window, rightButton ? 1 : 0, count, point);
}

bool doClick(const Step& step, ActContext& ctx, ErrorValue& err) {
  Located at;
  if (!locate(step.target, ctx, at, err)) return false;
  bool ok = false;
  if (!step.real && step.count == 1 && at.element) {
    PressResult pressed = step.rightButton ? press(at.element, kAXShowMenuAction, false)
                                           : press(at.element, kAXPressAction, true);
    if (settledByPress(pressed, ctx, ok, err)) return ok;
  }
  if (!at.hasPoint) {
    err = uiFail("element-unsupported", "That element has no position on screen to click");
    return false;
  }
  int button = step.rightButton ? 1 : 0;
  if (step.real) {
    if (!prepareReal(ctx, err) || !checkPoint(ctx, true, at.point, err)) return false;
    StepInput input = targetFor(ctx, true);
    Point saved = pointerLocation();
    postClick(input.target, input.window, button, step.count, at.point);
    restorePointer(saved);
    ctx.via = Via::Pointer;
    return true;
  }
  if (!checkPoint(ctx, false, at.point, err)) return false;
  if (ctx.pointPid == 0) {
    ElementRef window = runWindow(ctx);
    if (appHidden(ctx.app.pid) || (window && axWindowMinimized(window))) {
      err = uiFail("app-hidden",
                   "That app is hidden or its window is minimized, so a click at a point can't reach it; click an "
                   "element, ask the user to show it, or use activate");
      return false;
    }
  }
  if (!step.rightButton && step.count == 1 && settledByPress(pressAt(ctx, at.point), ctx, ok, err)) return ok;
  ctx.via = Via::App;
  appClick(ctx, step.rightButton, step.count, at.point);
  return true;
}

}  // namespace orvel
