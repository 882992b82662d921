/*
 * Answers a look request. cmdLook checks permission and screen lock, picks the application by
 * name, by window number or in front, and hands it to readWindow. readWindow finds the window and
 * its frame, may capture and encode a screenshot, and walks the accessibility tree, again after a
 * warm-up and repeatedly while lazy web content is missing. It refuses this program's own process
 * and sites, then builds the snapshot and the JSON result. answeredLook stores the snapshot after
 * the reply goes out, and lookApp stores it at once. rewalkApp runs lookApp without a screenshot
 * and reads the snapshot back.
 */
#include "observe/look_command.h"

#include <algorithm>
#include <memory>

#include "apps/app_refs.h"
#include "apps/guards.h"
#include "apps/own_site.h"
#include "ax/readers.h"
#include "ax/walk.h"
#include "ax/windows.h"
#include "input/event_route.h"
#include "input/sky.h"
#include "job/after_reply.h"
#include "job/job.h"
#include "observe/capture.h"
#include "observe/jpeg_image.h"
#include "observe/nodes_json.h"
#include "observe/shrink.h"
#include "observe/warm_up.h"
#include "platform/accessibility.h"
#include "platform/clocks.h"
#include "platform/json_string.h"
#include "platform/site_address.h"
#include "platform/system_facts.h"
#include "apps/screen_lock.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

constexpr const char* kWindowGone = "That window isn't open any more; look with what: \"apps\" for the current ones";

std::string notRunning(const std::string& name) { return name + " isn't running; open it with computer_open first"; }

// Everything decided before the walk, shared by every walk of one look.
struct LookPlan {
  pid_t pid = 0;
  // The window server's number; stays 0 when neither accessibility nor the frame match yields one.
  std::uint32_t number = 0;
  Rect frame;
  // Snapshot pixels per screen point: the display scale times the shrink factor, replaced by the
  // encoded image's width over the frame width when a screenshot succeeds.
  double scale = 1;
};

void walkWindow(NodeWalk& walk, const ElementRef& window, const WalkLimits& limits, const LookPlan& plan) {
  // Resetting first makes a repeated walk replace the earlier one's elements rather than add to
  // them.
  walk = NodeWalk();
  newNodeWalk(walk, limits, plan.pid, plan.number, plan.scale, plan.frame);
  walkNodes(window, 0, walk);
}

// Reads the window into the look result and makes the snapshot it names, leaving the storing to
// the caller; nothing with `err` set on failure.
Result readWindow(const RunningApp& app, std::uint32_t w, const LookOptions& options, SnapshotRef& made,
                  ErrorValue& err);

// The look a request asked for: its snapshot is stored only once the reply carrying its id is out,
// so a look whose result cannot be written leaves the store as it was.
Result answeredLook(const RunningApp& app, std::uint32_t w, const LookOptions& options, ErrorValue& err) {
  SnapshotRef made;
  Result result = readWindow(app, w, options, made, err);
  // The lambda holds its own copy of the shared pointer, so the snapshot lives until the callback
  // stores it; a failed read queues nothing.
  if (result) afterReply([made] { snapshotPut(made); });
  return result;
}

// A requested window number that cannot be a window names nothing; the own-application check
// still comes first, as for any window of that application.
Result lookUnrepresentable(const RunningApp& app, ErrorValue& err) {
  // The own-process check comes first, so a bad window number in this program's own application
  // reports not-allowed rather than not-found.
  err = isOrvelPid(app.pid) ? notAllowedError() : uiFail("window-not-found", kWindowGone);
  return std::nullopt;
}

}  // namespace

Result cmdLook(const rj::Value& args, ErrorValue& err) {
  const LookArgs request = readLookArgs(args);
  if (!systemFacts().axIsProcessTrusted()) {
    err = uiFail("not-trusted", "Orvel doesn't have the Accessibility permission on this Mac");
    return std::nullopt;
  }
  if (screenLocked()) {
    err = uiFail("locked", "The Mac is locked; ask the user to unlock it");
    return std::nullopt;
  }
  const RequestedId& window = request.window;
  if (request.app) {
    auto app = findRunningApp(*request.app);
    if (!app) {
      err = uiFail("app-not-found", notRunning(*request.app));
      return std::nullopt;
    }
    // With an application named, an out-of-range window fails here; a number of 0 asks for the
    // app's focused, main or first window.
    if (!window.inRange) return lookUnrepresentable(*app, err);
    return answeredLook(*app, window.number, request.options, err);
  }
  if (window.given) {
    // Without an application, the window's owner comes from its number; an out-of-range number
    // skips the lookup and is reported gone.
    auto owner = window.inRange ? ownerOfWindow(window.number) : std::nullopt;
    if (!owner) {
      err = uiFail("window-not-found", kWindowGone);
      return std::nullopt;
    }
    return answeredLook(*owner, window.number, request.options, err);
  }
  auto front = frontApp();
  if (!front) {
    err = uiFail("app-not-found", notRunning("No app"));
    return std::nullopt;
  }
  // Neither given: the front application, window 0.
  return answeredLook(*front, 0, request.options, err);
}

Result lookApp(const RunningApp& app, std::uint32_t w, const LookOptions& options, ErrorValue& err) {
  SnapshotRef made;
  Result result = readWindow(app, w, options, made, err);
  // Stored at once, unlike answeredLook, because rewalkApp reads the snapshot back from the store
  // right after this returns.
  if (result) snapshotPut(made);
  return result;
}

namespace {

Result readWindow(const RunningApp& app, std::uint32_t w, const LookOptions& options, SnapshotRef& made,
                  ErrorValue& err) {
  // Refused before any accessibility call is made on the process.
  if (isOrvelPid(app.pid)) {
    err = notAllowedError();
    return std::nullopt;
  }
  LookPlan plan;
  plan.pid = app.pid;
  ElementRef appElement = accessibility().axCreateApplication(app.pid);
  ElementRef window = resolveWindow(appElement, app.pid, w);
  // An unresolved window and an unreadable frame fail alike; a window requested by number is
  // reported gone, else the app (or "The app" with no shown name) has no window.
  if (!window || !axFrame(window, plan.frame)) {
    std::string name = shownName(app);
    if (name.empty()) name = "The app";
    err = uiFail("window-not-found", w ? std::string(kWindowGone) : name + " has no open window");
    return std::nullopt;
  }
  plan.number = axWindowNumber(window);
  // Falls back to matching the frame against the app's windows when accessibility gives no number.
  if (!plan.number) plan.number = windowNumberByFrame(app.pid, plan.frame);

  double pixels = pixelScaleAt(plan.frame);
  // Example: a 1000 by 800 point frame at 2 pixels per point is 2000 by 1600 pixels; if shrinkFor
  // gives 0.5, the scale is 1.
  plan.scale = pixels * shrinkFor(options.maxEdge, options.maxPixels, plan.frame.width * pixels,
                                  plan.frame.height * pixels);

  const char* concealed = nullptr;
  // A hidden application takes precedence over a minimized window.
  if (app.hidden) concealed = "hidden";
  else if (axWindowMinimized(window)) concealed = "minimized";

  rj::Document result(rj::kObjectType);
  auto& a = result.GetAllocator();
  std::optional<rj::Value> image;
  const char* imageError = nullptr;
  // The first failing reason wins; a failed screenshot only sets imageError and never fails the
  // look.
  if (options.screenshot) {
    if (concealed) {
      imageError = "WINDOW_HIDDEN";
    } else if (!systemFacts().cgPreflightScreenCaptureAccess()) {
      imageError = "NO_SCREEN_RECORDING";
    } else if (systemFacts().osVersion().major < 14) {
      imageError = "MACOS_13";
    } else if (!plan.number) {
      imageError = "CAPTURE_FAILED";
    } else {
      auto bitmap = captureWindow(plan.number, options.maxEdge, options.maxPixels);
      if (bitmap) image = jpegImage(*bitmap, kLookJpegBytes, a);
      if (!image) {
        imageError = "CAPTURE_FAILED";
      } else {
        // Snapshot coordinates are then exactly the image's pixels.
        plan.scale = (*image)["width"].GetDouble() / std::max(plan.frame.width, 1.0);
      }
    }
  }

  bool covered = concealed != nullptr || skyKeepVisible(plan.number, plan.frame) == kKeepVisibleCovered;
  // True only when this call did the warm-up, which is what allows the second walk below.
  bool warmedNow = warmUpApp(app.pid, window);

  NodeWalk walk;
  walkWindow(walk, window, options.walk, plan);
  // A freshly warmed app whose first walk found at most 199 characters, uncut and uninterrupted,
  // is walked again after 400 ms, replacing the first walk.
  if (warmedNow && walk.chars <= kSecondWalkMaxChars && !walk.cut && !walk.interrupted) {
    pauseMs(kSecondWalkWaitMs);
    walkWindow(walk, window, options.walk, plan);
  }

  auto running = workspace().runningApplication(app.pid);
  // No further waiting is needed when the app isn't running, has no lazy web content, already
  // showed a web area, or the walk was cut or interrupted.
  bool settled = !running || !appHasLazyWeb(*running) || walk.sawWebArea || walk.cut || walk.interrupted;
  bool webHidden = false;
  if (!settled && !covered) {
    // Up to 30 rewalks 100 ms apart, ending early on a web area, an interruption, or jobInterrupt
    // before a wait.
    for (int poll = 0; poll < kLazyWebPolls && !jobInterrupt(); ++poll) {
      pauseMs(kLazyWebPollMs);
      walkWindow(walk, window, options.walk, plan);
      if (walk.sawWebArea || walk.interrupted) break;
    }
  } else if (!settled) {
    webHidden = true;  // a covered window's web content would never appear
  }

  // Menus are added only to a walk that is complete.
  if (!walk.cut && !walk.interrupted) walkMenus(appElement, walk);
  std::string title = windowTitleOf(window);
  // An interrupted walk fails the look, with the walk's reason as the error code.
  if (walk.interrupted) {
    err = uiFail(*walk.interrupted, "stopped while reading the window");
    return std::nullopt;
  }
  // These checks need the walk's URL and site flag; the title check on the window applies only to
  // a cut walk.
  if (walk.onOwnSite || isOrvelSite(walk.url) || focusedOnOrvelSite(appElement, window) ||
      (walk.cut && axWindowShowsOrvelSite(window))) {
    err = siteNotAllowedError();
    return std::nullopt;
  }

  auto snapshot = std::make_shared<Snapshot>();
  // The snapshot id is derived from the walk's hash.
  snapshot->sid = snapshotId(walk.walkHash);
  snapshot->pid = app.pid;
  snapshot->windowNumber = plan.number;
  snapshot->window = window;
  snapshot->origin = {plan.frame.x, plan.frame.y};
  snapshot->scale = plan.scale;
  // Element lists move into the snapshot; walk.nodes and walk.url stay for the result below.
  snapshot->elements = std::move(walk.elements);
  snapshot->roles = std::move(walk.roles);
  snapshot->names = std::move(walk.names);
  snapshot->descs = std::move(walk.descs);
  snapshot->url = walk.url;
  snapshot->created = clocks().absoluteTime();
  made = snapshot;

  result.AddMember("snapshot", stringValue(snapshot->sid, a), a);
  result.AddMember("app", appRef(app, a), a);
  rj::Value windowRecord(rj::kObjectType), frame(rj::kArrayType);
  // x, y, width, height in global points.
  frame.PushBack(plan.frame.x, a).PushBack(plan.frame.y, a).PushBack(plan.frame.width, a).PushBack(plan.frame.height, a);
  windowRecord.AddMember("number", plan.number, a);
  windowRecord.AddMember("title", stringValue(title, a), a);
  windowRecord.AddMember("frame", frame, a);
  result.AddMember("window", windowRecord, a);
  result.AddMember("scale", plan.scale, a);
  result.AddMember("nodes", nodesJson(walk.nodes, a), a);
  if (walk.url) result.AddMember("url", stringValue(*walk.url, a), a);
  if (walk.cut) result.AddMember("cut", stringValue(*walk.cut, a), a);
  // concealed and webHidden are reported exclusively, concealed first.
  if (concealed) {
    result.AddMember("concealed", rj::StringRef(concealed), a);
  } else if (webHidden) {
    result.AddMember("webHidden", true, a);
  }
  if (image) result.AddMember("image", *image, a);
  if (imageError) result.AddMember("imageError", rj::StringRef(imageError), a);
  return result;
}

}  // namespace

SnapshotRef rewalkApp(const RunningApp& app, std::uint32_t window, const LookOptions& options, ErrorValue& err) {
  // Window 0 gives null without reading anything.
  if (!window) return nullptr;
  LookOptions withoutScreenshot = options;
  // Only the screenshot is dropped; every other option is kept as given.
  withoutScreenshot.screenshot = false;
  Result result = lookApp(app, window, withoutScreenshot, err);
  if (!result) return nullptr;
  // lookApp has already stored the snapshot under this id.
  return snapshotGet((*result)["snapshot"].GetString());
}

}  // namespace orvel
