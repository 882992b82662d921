#include "act/targeting.h"

#include <optional>
#include <string>

#include "act/rebind.h"
#include "apps/guards.h"
#include "apps/own_site.h"
#include "ax/readers.h"
#include "job/job.h"
#include "observe/snapshot_element.h"
#include "overlay/overlay.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/workspace.h"

namespace orvel {
namespace {

ErrorValue snapshotGoneError() { return uiFail("snapshot-gone", "That snapshot is gone; look again with computer_look"); }

// Element n of the run's snapshot, or else the approved element n found again.
ElementRef elementNumbered(ActContext& ctx, std::int64_t n) {
  if (ctx.snap) {
    if (ElementRef element = snapshotElement(*ctx.snap, n)) return element;
  }
  return approvedElement(ctx, n);
}

}  // namespace

bool locate(const StepTarget& target, ActContext& ctx, Located& out, ErrorValue& err) {
  out = Located{};
  if (target.element) {
    std::int64_t n = *target.element;
    out.element = elementNumbered(ctx, n);
    if (!out.element) {
      err = ctx.snap ? uiFail("element-stale",
                              "Element " + std::to_string(n) + " is no longer what the snapshot showed; look again")
                     : snapshotGoneError();
      return false;
    }
    if (axElementOnOrvelSite(out.element)) {
      out.element = {};
      err = siteNotAllowedError();
      return false;
    }
    Rect frame;
    if (axFrame(out.element, frame)) {
      out.point = frame.center();
    } else {
      out.hasPoint = false;  // the point stays (0, 0); steps that need a point refuse it
    }
  } else if (target.hasPoint()) {
    if (!ctx.snap) {
      err = snapshotGoneError();
      return false;
    }
    out.point = snapshotPoint(*ctx.snap, *target.x, *target.y);
  } else {
    err = uiFail("bad-request", "This step needs an element or x and y");
    return false;
  }
  // The cursor shows where the step acts; an element without a place on screen gives it nowhere
  // to go (the corner of the screen would mislead the user).
  if (out.hasPoint) overlayMoveTo(runWindowNumber(ctx), out.point.x, out.point.y);
  if (auto reason = jobInterrupt()) {  // a cancel that came in while the cursor moved
    out.element = {};
    err = uiFail(*reason, "stopped before this step; nothing was sent");
    return false;
  }
  return true;
}

StepInput targetFor(const ActContext& ctx, bool real) {
  return StepInput{InputTarget{eventTarget(ctx), real}, runWindowNumber(ctx)};
}

pid_t focusedAppPid() {
  ElementRef focused = axElementAttribute(accessibility().axCreateSystemWide(), kAXFocusedApplicationAttribute);
  pid_t pid = 0;
  if (focused && accessibility().axGetPid(focused, pid) == kAXErrorSuccess && pid != 0) return pid;
  auto front = workspace().frontmostApplication();
  return front ? front->pid : 0;
}

bool focus(const ElementRef& element) {
  if (!element) return false;
  return accessibility().axSetAttributeValue(element, kAXFocusedAttribute, Value::boolean(true)) == kAXErrorSuccess;
}

bool isTextInputRole(const std::string& role) {
  for (const char* textInput : {kAXTextFieldRole, kAXTextAreaRole, kAXComboBoxRole, kAXSearchFieldRole}) {
    if (role == textInput) return true;
  }
  return false;
}

bool isTextInput(const ElementRef& element) {
  auto role = axRole(element);
  return role && isTextInputRole(*role);
}

}  // namespace orvel
