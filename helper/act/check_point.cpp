#include "act/targeting.h"

#include "apps/app_refs.h"
#include "apps/guards.h"
#include "apps/own_site.h"
#include "observe/snapshot_store.h"
#include "overlay/overlay.h"
#include "platform/accessibility.h"

namespace orvel {
namespace {

bool onScreenSnapshot(const ActContext& ctx) { return ctx.snap && ctx.snap->pid == 0; }

}  // namespace

bool checkPoint(ActContext& ctx, bool real, Point point, ErrorValue& err) {
  // Real input lands on whatever is on top there, and so may a point of a screen reading; other
  // input goes to the application's own window at that point.
  bool wide = real || onScreenSnapshot(ctx);
  ElementRef asked = wide ? accessibility().axCreateSystemWide() : accessibility().axCreateApplication(eventTarget(ctx));
  ElementRef there;
  if (accessibility().axCopyElementAtPosition(asked, static_cast<float>(point.x), static_cast<float>(point.y),
                                              there) == kAXErrorSuccess &&
      there && axElementOnOrvelSite(there)) {
    err = siteNotAllowedError();
    return false;
  }
  if (!wide) return true;

  if (real && overlayBarAt(point.x, point.y)) {
    err = uiFail("element-stale", "Orvel's own stop bar is on top at that point; use an element instead of a point there");
    return false;
  }
  pid_t elementOwner = 0;
  pid_t windowOwner = pidAtPoint(point, &elementOwner);
  if (isOrvelPid(windowOwner) || isOrvelPid(elementOwner)) {
    err = uiFail("app-not-allowed", "That point is on Orvel's own window; Orvel can't operate its own windows");
    return false;
  }
  if (isSystemPrompt(windowOwner)) {
    err = systemPromptError();
    return false;
  }
  const bool approvedPid = ctx.args && ctx.args->expect.hasPid;
  if (approvedPid && windowOwner != ctx.args->expect.pid) {
    err = uiFail("element-stale", "The app at that point changed since approval; look again");
    return false;
  }
  if (onScreenSnapshot(ctx)) {
    // Real input goes through the system's input stream, not to one process.
    ctx.pointPid = real ? 0 : windowOwner;
    return true;
  }
  if (!approvedPid && windowOwner != ctx.app.pid && ctx.app.pid != 0) {
    err = uiFail("element-stale", "Another window is on top at that point; look again");
    return false;
  }
  return true;
}

pid_t pointOwner(const ActContext& ctx, const StepTarget& target) {
  if (!onScreenSnapshot(ctx) || target.element || !target.hasPoint()) return 0;
  return pidAtPoint(snapshotPoint(*ctx.snap, *target.x, *target.y));
}

}  // namespace orvel
