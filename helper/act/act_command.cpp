#include "act/act_command.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "act/act_args.h"
#include "act/act_context.h"
#include "act/step_args.h"
#include "apps/app_refs.h"
#include "apps/guards.h"
#include "apps/names.h"
#include "apps/screen_lock.h"
#include "ax/readers.h"
#include "ax/windows.h"
#include "input/event_route.h"
#include "input/post_mouse.h"
#include "input/user_idle.h"
#include "job/exit_hold.h"
#include "job/job.h"
#include "job/lines.h"
#include "observe/look_command.h"
#include "observe/snapshot_store.h"
#include "overlay/overlay.h"
#include "platform/clocks.h"
#include "platform/json_string.h"
#include "platform/system_facts.h"
#include "verify/front.h"
#include "verify/step_outcome.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

// The wait before the final front check of a run without real input, and before the `after`
// reading: the application's reaction to the last step usually lands within them.
constexpr int kFinalFrontWaitMs = 200;
constexpr int kAfterReadingWaitMs = 350;

const char* const kSnapshotGone = "That snapshot is gone; look again with computer_look";

bool fail(ErrorValue& err, const std::string& code, const std::string& message) {
  err = uiFail(code, message);
  return false;
}

// An expired snapshot may be replaced by finding the approved elements again, but only for runs
// that name elements: a point of an image nobody can see any more means nothing.
bool canRebindWithout(const ActArgs& request) {
  if (!request.expect.hasPid || request.expect.window <= 0 || request.rebindCount == 0) return false;
  for (const Step& step : request.steps) {
    if (!step.isObject) continue;
    if (step.target.xGiven || (step.to && step.to->xGiven)) return false;
  }
  return true;
}

std::optional<RunningApp> chooseApp(const ActArgs& request, const SnapshotRef& snap) {
  if (snap && snap->pid != 0) return runningAppForPid(snap->pid);
  if (request.snapshot && request.expect.hasPid) {
    if (request.expect.pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return runningAppForPid(static_cast<pid_t>(request.expect.pid));
  }
  if (request.app) return findRunningApp(*request.app);
  return frontApp();
}

bool sameBundle(const std::optional<std::string>& approved, const std::optional<std::string>& now) {
  if (!approved || !now) return !approved && !now;
  return equalsIgnoringCase(*approved, *now);
}

// What the user approved is still what the run would act on.
bool checkApproval(const ActArgs& request, const SnapshotRef& snap, const RunningApp& app, ErrorValue& err) {
  const ActExpect& expect = request.expect;
  if (expect.hasPid && (app.pid != expect.pid || !sameBundle(expect.bundleId, app.bundleIdentifier))) {
    return fail(err, "element-stale", "The app changed since approval; look again");
  }
  if (expect.window <= 0) return true;
  const char* windowChanged = "The window changed since approval; look again";
  if (expect.window > std::numeric_limits<std::uint32_t>::max()) return fail(err, "element-stale", windowChanged);
  auto number = static_cast<std::uint32_t>(expect.window);
  if (snap && snap->pid != 0 && snap->windowNumber != 0 && snap->windowNumber != number) {
    return fail(err, "element-stale", windowChanged);
  }
  ElementRef window = axWindowWithNumber(app.pid, number);
  if (!window || axWindowTitle(window) != expect.title) return fail(err, "element-stale", windowChanged);
  return true;
}

// Everything before the first step: permission, lock, snapshot, application, approval.
std::optional<RunningApp> checkBeforeSteps(const ActArgs& request, SnapshotRef& snap, ErrorValue& err) {
  if (!systemFacts().axIsProcessTrusted()) {
    fail(err, "not-trusted", "Orvel doesn't have the Accessibility permission on this Mac");
    return std::nullopt;
  }
  if (!systemFacts().desktopFacts().input) {
    fail(err, "not-available", "Acting isn't available on this desktop yet; look and peek work");
    return std::nullopt;
  }
  if (screenLocked()) {
    fail(err, "locked", "The Mac is locked; ask the user to unlock it");
    return std::nullopt;
  }
  if (request.snapshot) {
    snap = snapshotGet(*request.snapshot);
    if (!snap && !canRebindWithout(request)) {
      fail(err, "snapshot-gone", kSnapshotGone);
      return std::nullopt;
    }
  }
  std::optional<RunningApp> app = chooseApp(request, snap);
  if (!app || app->terminated) {
    fail(err, "app-not-found", request.app.value_or("The app") + " isn't running; open it with computer_open first");
    return std::nullopt;
  }
  if (isOrvelPid(app->pid)) {
    err = notAllowedError();
    return std::nullopt;
  }
  if (isSystemPrompt(app->pid)) {
    err = systemPromptError();
    return std::nullopt;
  }
  if (!checkApproval(request, snap, *app, err)) return std::nullopt;
  return app;
}

struct StepReport {
  std::optional<Outcome> outcome;
  std::string evidence;
  ErrorValue err;
};

StepReport runStep(const Step& step, ActContext& ctx) {
  StepReport report;
  if (auto reason = jobInterrupt()) {
    report.err = uiFail(*reason, "stopped before this step");
  } else if (step.n > 1 && screenLocked()) {
    report.err = uiFail("locked", "The Mac got locked");
  } else if (!step.isObject) {
    report.err = uiFail("bad-request", "not a step");
  } else if (step.unreadable) {
    report.err = *step.unreadable;
  } else {
    report.outcome = doStepChecked(step, ctx, report.evidence, report.err);
    // A step that fails sets its error; one that reports neither an outcome nor an error failed
    // without saying why.
    if (!report.outcome && !report.err.set) report.err = uiFail("internal");
  }
  if (report.err.set) report.outcome.reset();
  if (report.outcome == Outcome::NoChange) report.err = uiFail("no-change", report.evidence);
  return report;
}

rj::Value stepRecord(const Step& step, const StepReport& report, Via via, rj::Document::AllocatorType& a) {
  rj::Value record(rj::kObjectType);
  record.AddMember("n", step.n, a);
  record.AddMember("ok", !report.err.set, a);
  record.AddMember("via", rj::StringRef(viaName(via)), a);
  if (report.outcome) record.AddMember("outcome", rj::StringRef(outcomeName(*report.outcome)), a);
  if (report.outcome && !report.evidence.empty()) record.AddMember("evidence", stringValue(report.evidence, a), a);
  if (report.err.set) record.AddMember("error", stringValue(report.err.code.empty() ? "internal" : report.err.code, a), a);
  return record;
}

std::string localizedNameOf(pid_t pid) {
  auto app = workspace().runningApplication(pid);
  return app && app->localizedName ? *app->localizedName : std::string();
}

}  // namespace

Result cmdAct(const rj::Value& args, ErrorValue& err) {
  const ActArgs request = readActArgs(args);
  SnapshotRef snap;
  std::optional<RunningApp> app = checkBeforeSteps(request, snap, err);
  if (!app) return std::nullopt;

  // A signal that ends the process while the run goes on stops it at its next question (an exit
  // counts as a cancel), and the exit waits for this hold while the run gives back the front and
  // the pointer. Once an exit has begun no hold is granted: every step is stopped before it starts.
  ExitHold running;
  ActContext ctx;
  ctx.snap = snap;
  ctx.app = *app;
  ctx.args = &request;
  overlayBegin(request.overlay, app, runWindowNumber(ctx));
  const FrontMark baseline = frontBegin();

  rj::Document result(rj::kObjectType);
  auto& a = result.GetAllocator();
  rj::Value records(rj::kArrayType);
  rj::Value stopped;
  bool activated = false;
  std::optional<pid_t> restored;
  const Step* last = nullptr;
  for (const Step& step : request.steps) {
    last = &step;
    const FrontMark mark = frontBegin();
    StepReport report = runStep(step, ctx);
    // After an activation the steps chose the front application: it is never put back.
    if (step.kind == StepKind::Activate) {
      activated = true;
    } else if (!activated && !ctx.realUsed && !jobInterrupt() && frontEnd(ctx, mark)) {
      restored = mark.pid;
    }
    records.PushBack(stepRecord(step, report, ctx.via, a), a);
    if (report.err.set) {
      stopped.SetObject();
      stopped.AddMember("step", step.n, a);
      stopped.AddMember("code", stringValue(report.err.code.empty() ? "internal" : report.err.code, a), a);
      stopped.AddMember("message", stringValue(report.err.message, a), a);
      break;
    }
    emitStep(step.n, viaName(ctx.via));
  }

  // A cancel or the deadline leaves the front and the pointer as they are; the end of the process
  // does not: the user gets them back before the helper goes (without the wait, which only gives
  // the last step's reaction time to land).
  const bool ending = running.held() && exitPending();
  if (!activated && (!jobInterrupt() || ending)) {
    if (ctx.realUsed) {
      bool userActed = userInputWithin(clocks().absoluteTime() - ctx.realSince);
      if (frontEnd(ctx, FrontMark{ctx.frontBeforeReal, ctx.realSince})) restored = ctx.frontBeforeReal;
      if (!userActed) restorePointer(ctx.pointerBeforeReal);
    } else if (!restored) {
      if (!ending) pauseMs(kFinalFrontWaitMs);
      if (frontEnd(ctx, baseline)) restored = baseline.pid;
    }
  }

  result.AddMember("steps", records, a);
  if (stopped.IsObject()) result.AddMember("stopped", stopped, a);
  if (restored) {
    rj::Value front(rj::kObjectType);
    front.AddMember("app", stringValue(localizedNameOf(*restored), a), a);
    result.AddMember("restoredFront", front, a);
  }
  // The last step attempted decides: a run stopped before its final "quit" still reads the window.
  bool quitLast = last && last->kind == StepKind::Quit;
  if (request.observe && !quitLast && !jobInterrupt()) {
    pauseMs(kAfterReadingWaitMs);
    ErrorValue ignored;
    Result after = lookApp(*app, 0, request.look, ignored);
    if (after) result.AddMember("after", rj::Value(*after, a), a);
  }
  overlayEnd(jobInterrupt().has_value());
  return result;
}

}  // namespace orvel
