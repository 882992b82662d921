// Turning a step's target into an element and a screen point, finding approved elements again,
// the checks of what lies under a point, and readying real input.
#include "act/targeting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "act/act_fixture.h"
#include "input/post_mouse.h"
#include "service/job_control.h"

namespace orvel::test {
namespace {

class TargetingTest : public ActTest {};

// Each case starts a fresh scene and snapshot, so no case sees another's state. Element 1 is
// expected at the centre of "ok". Element 6 ("ghost") has no frame, so hasPoint is false and point
// stays {0, 0}. The window-image point (30, 60) is expected at (130, 110), moved 100 right and 50
// down, while a screen reading's point (700, 100) comes back unchanged.
TEST_F(TargetingTest, LocateGivesTheElementsCentreOrTheImagePointOnTheScreen) {
  struct Case {
    const char* name;
    StepTarget target;
    bool screen;
    Point point;
    bool hasPoint;
    // A null id means at.element must stay an empty ElementRef.
    const char* element;  // scene id; null for none
  };
  const Case cases[] = {
      {"element", elementTarget(1), false, {160, 115}, true, "ok"},
      {"element without a frame", elementTarget(6), false, {0, 0}, false, "ghost"},
      {"point of the window's image", pointTarget(30, 60), false, {130, 110}, true, nullptr},
      {"point of the screen's image", pointTarget(700, 100), true, {700, 100}, true, nullptr},
  };
  for (const Case& c : cases) {
    start(kEditorScene);
    useEditorSnapshot();
    // Replacing the editor snapshot with a screen reading makes the target's x and y screen
    // coordinates.
    if (c.screen) ctx_.snap = screenSnapshot();
    Located at;
    ErrorValue err;
    ASSERT_TRUE(locate(c.target, ctx_, at, err)) << c.name << ": " << err.code << " " << err.message;
    EXPECT_EQ(at.point, c.point) << c.name;
    EXPECT_EQ(at.hasPoint, c.hasPoint) << c.name;
    // Elements are compared as references to the scene element with that id in the process with
    // pid 10.
    EXPECT_EQ(at.element, c.element ? element(10, c.element) : ElementRef()) << c.name;
  }
}

// Every failing case must leave at.element empty and the simulator with no posted events.
TEST_F(TargetingTest, LocateFailsBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    StepTarget target;
    bool withSnapshot;
    const char* code;
    const char* message;
  };
  const char* gone = "That snapshot is gone; look again with computer_look";
  // The case of 2^32 + 1 would become the valid number 1 if it were cut to 32 bits, so an
  // element-stale result shows the whole 64-bit number is checked against the list.
  const Case cases[] = {
      {"a number past the list", elementTarget(9), true, "element-stale",
       "Element 9 is no longer what the snapshot showed; look again"},
      {"a number that would wrap onto 1 in 32 bits", elementTarget((std::int64_t{1} << 32) + 1), true,
       "element-stale", "Element 4294967297 is no longer what the snapshot showed; look again"},
      {"an element whose name changed", elementTarget(2), true, "element-stale",
       "Element 2 is no longer what the snapshot showed; look again"},
      {"an element without a snapshot", elementTarget(1), false, "snapshot-gone", gone},
      {"a point without a snapshot", pointTarget(30, 60), false, "snapshot-gone", gone},
      {"neither", StepTarget{}, true, "bad-request", "This step needs an element or x and y"},
  };
  for (const Case& c : cases) {
    auto& sim = start(kEditorScene);
    // Without this call ctx_ holds no snapshot, which is what the snapshot-gone cases need.
    if (c.withSnapshot) useEditorSnapshot();
    // The rename to "Less" runs in every case, but only the case about element 2, whose recorded
    // name no longer matches, depends on it.
    sim.withDesktop([](sim::Desktop& d) {
      sim::SimApp* app = d.app(10);
      app->elements.at(app->ids.at("more")).attrs["AXTitle"] = Value::string("Less");
      return 0;
    });
    Located at;
    ErrorValue err;
    EXPECT_FALSE(locate(c.target, ctx_, at, err)) << c.name;
    EXPECT_EQ(err.code, c.code) << c.name;
    EXPECT_EQ(err.message, c.message) << c.name;
    EXPECT_FALSE(at.element) << c.name;
    // A failed locate must not have posted any input.
    EXPECT_TRUE(sim.postedEvents().empty()) << c.name;
  }
}

// The job is cancelled before locate runs, so even a valid element target fails, and the message
// says no input went out.
TEST_F(TargetingTest, ACancelThatCameInWhileTheCursorMovedStopsTheStep) {
  start(kEditorScene);
  useEditorSnapshot();
  cancelJob(job_->id);
  Located at;
  ErrorValue err;
  EXPECT_FALSE(locate(elementTarget(1), ctx_, at, err));
  EXPECT_EQ(err.code, "cancelled");
  EXPECT_EQ(err.message, "stopped before this step; nothing was sent");
  EXPECT_FALSE(at.element);
}

// The approved window: one OK, one Cancel, two buttons named Same.
constexpr const char* kApprovedScene = R"({
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 501, "children": [
      {"id": "cancel", "role": "AXButton", "title": "Cancel", "frame": [120, 100, 80, 30]},
      {"id": "ok", "role": "AXButton", "title": "OK", "frame": [220, 100, 80, 30]},
      {"id": "same1", "role": "AXButton", "title": "Same", "frame": [120, 150, 80, 30]},
      {"id": "same2", "role": "AXButton", "title": "Same", "frame": [220, 150, 80, 30]}]}]}}],
  "windows": [{"number": 501, "owner": 10, "bounds": [100, 50, 400, 300], "title": "Doc"}]
})";

// Sets up an approval for pid 10 and one window, plus the list of numbered role-and-name pairs
// that may be found again when the snapshot is gone.
class RebindTest : public ActTest {
 protected:
  void approve(std::int64_t window) {
    args_.expect.hasPid = true;
    args_.expect.pid = 10;
    args_.expect.window = window;
    // Numbers 3, 4 and 5 stand for OK, Cancel and Same; rebindCount must equal the list's length.
    args_.rebind = {{3, "AXButton", "OK"}, {4, "AXButton", "Cancel"}, {5, "AXButton", "Same"}};
    args_.rebindCount = args_.rebind.size();
  }
  // The check is non-fatal, so the Located value is returned even on failure, and err is the
  // caller's so its code and message stay readable.
  Located locateOk(std::int64_t n, ErrorValue& err) {
    Located at;
    EXPECT_TRUE(locate(elementTarget(n), ctx_, at, err)) << n << ": " << err.code << " " << err.message;
    return at;
  }
  // Only the error code is checked, not the message.
  void expectFails(std::int64_t n, const char* code) {
    Located at;
    ErrorValue err;
    EXPECT_FALSE(locate(elementTarget(n), ctx_, at, err)) << n;
    EXPECT_EQ(err.code, code) << n;
  }
};

// No snapshot is set up, so locating number 3 must read window 501 again. ctx_.rebound keeps that
// reading, and rebindTried records that the attempt was made.
TEST_F(RebindTest, AnExpiredSnapshotIsReadAgainOnceAndEachApprovedElementFoundByItsRoleAndName) {
  start(kApprovedScene);
  approve(501);
  ErrorValue err;
  Located ok = locateOk(3, err);
  EXPECT_EQ(ok.element, element(10, "ok"));
  // OK's frame is [220, 100, 80, 30], so its centre is 220 + 40 = 260 and 100 + 15 = 115.
  EXPECT_EQ(ok.point, (Point{260, 115}));
  ASSERT_TRUE(ctx_.rebound);
  EXPECT_TRUE(ctx_.rebindTried);
  EXPECT_EQ(ctx_.rebound->windowNumber, 501u);
  EXPECT_EQ(locateOk(4, err).element, element(10, "cancel"));

  // Same matches two elements, so either could be the approved one: it is left out, and looking
  // for it neither reads the window again nor asks the application anything.
  EXPECT_EQ(ctx_.renumber.count(5), 0u);
  // Both failures below must leave the application's accessibility call count unchanged: 5 was
  // left out as ambiguous and 9 was never approved.
  std::uint64_t calls = axCalls(10);
  expectFails(5, "snapshot-gone");
  expectFails(9, "snapshot-gone");
  EXPECT_EQ(axCalls(10), calls);
}

// The snapshot is still there, but its elements point at ids the application no longer has. Number
// 3 is recorded as an AXButton named OK, so it is matched to the approved OK button.
TEST_F(RebindTest, ALiveSnapshotThatLostTheElementFallsBackToTheApprovedOne) {
  start(kApprovedScene);
  approve(501);
  // The snapshot recorded an OK button that the application has since replaced with a new one.
  auto s = std::make_shared<Snapshot>(*windowSnapshot(10, "win", {}));
  // These three references name elements that do not exist in the scene, so each recorded element
  // counts as lost.
  s->elements = {sim::simElement(10, 999999), sim::simElement(10, 999998), sim::simElement(10, 999997)};
  s->roles = {"AXButton", "AXButton", "AXButton"};
  s->names = {"X", "Y", "OK"};
  s->descs = {"", "", ""};
  ctx_.snap = s;
  ErrorValue err;
  EXPECT_EQ(locateOk(3, err).element, element(10, "ok"));
  expectFails(1, "element-stale");  // not approved: stale, and the snapshot is still there
}

// Each case makes the approval unusable: window 502 is absent, a window number past 32 bits must
// not wrap onto 501, pid 11 was approved instead of 10, or the snapshot is a screen reading. With
// no snapshot the failure is snapshot-gone. With a screen snapshot it is element-stale, because a
// snapshot exists.
TEST_F(RebindTest, NothingIsFoundAgainWithoutAUsableApproval) {
  struct Case {
    const char* name;
    std::int64_t window;
    pid_t expectPid;
    bool screenSnapshot;
  };
  const Case cases[] = {
      {"the approved window is not there", 502, 10, false},
      {"a window number beyond 32 bits", (std::int64_t{1} << 32) + 501, 10, false},
      {"another process was approved", 501, 11, false},
      {"a screen reading", 501, 10, true},
  };
  for (const Case& c : cases) {
    start(kApprovedScene);
    approve(c.window);
    args_.expect.pid = c.expectPid;
    if (c.screenSnapshot) ctx_.snap = screenSnapshot();
    expectFails(3, c.screenSnapshot ? "element-stale" : "snapshot-gone");
    // The attempt is marked even though it failed.
    EXPECT_TRUE(ctx_.rebindTried) << c.name;
    EXPECT_FALSE(ctx_.rebound) << c.name;
    std::uint64_t calls = axCalls(10);
    expectFails(4, c.screenSnapshot ? "element-stale" : "snapshot-gone");
    // A second lookup after a failed attempt must not read the application again.
    EXPECT_EQ(axCalls(10), calls) << c.name << ": read again";
  }
}

// Editor's window lies under three others: Orvel's own (left), a security prompt (middle) and
// Other's (right); its bottom strip is uncovered.
constexpr const char* kCoveredScene = R"({
  "apps": [
    {"pid": 10, "name": "Editor", "ax": {"children": [
      {"id": "win", "role": "AXWindow", "title": "Doc", "windowNumber": 501}]}},
    {"pid": 20, "name": "Other", "bundleId": "com.example.other"},
    {"pid": 30, "name": "Orvel", "bundleId": "ai.orvel.desktop"},
    {"pid": 40, "name": "SecurityAgent", "bundleId": "com.apple.SecurityAgent"}],
  "windows": [
    {"number": 701, "owner": 30, "bounds": [100, 50, 100, 100], "title": "Orvel"},
    {"number": 801, "owner": 40, "bounds": [200, 50, 100, 100], "title": "Prompt"},
    {"number": 601, "owner": 20, "bounds": [300, 50, 100, 100], "title": "Other"},
    {"number": 501, "owner": 10, "bounds": [100, 50, 400, 300], "title": "Doc"}]
})";

// The windows are listed front to back. Across y 50–150, windows 701, 801 and 601 cover x 100–200,
// 200–300 and 300–400, and (150, 300) lies only in Doc. When real is false the point is checked
// only against the process, so the window on top does not matter there. For another application,
// the message depends on whether a process was approved. A window reading never sets
// ctx_.pointPid.
TEST_F(TargetingTest, WhatLiesUnderAPointIsCheckedInOrder) {
  const Point orvel{150, 100}, prompt{250, 100}, other{350, 100}, uncovered{150, 300};
  const char* stale = "element-stale";
  struct Case {
    const char* name;
    Point point;
    bool real, approved;
    const char* code;  // null: passes
    const char* message;
  };
  const Case cases[] = {
      {"Orvel's own window, approved process elsewhere", orvel, true, true, "app-not-allowed",
       "That point is on Orvel's own window; Orvel can't operate its own windows"},
      {"a security prompt, approved process elsewhere", prompt, true, true, "system-prompt",
       "That's a macOS security or privacy prompt; Orvel doesn't answer those for the user. Tell the user to "
       "handle it themselves"},
      {"another application, approved", other, true, true, stale,
       "The app at that point changed since approval; look again"},
      {"another application, not approved", other, true, false, stale, "Another window is on top at that point; look again"},
      {"the approved application", uncovered, true, true, nullptr, nullptr},
      {"the application, not approved", uncovered, true, false, nullptr, nullptr},
      {"Orvel's window, to the process only", orvel, false, true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    start(kCoveredScene);
    ctx_.snap = windowSnapshot(10, "win", {});
    // An unapproved case clears hasPid and sets pid to 0.
    args_.expect.hasPid = c.approved;
    args_.expect.pid = c.approved ? 10 : 0;
    ErrorValue err;
    bool ok = checkPoint(ctx_, c.real, c.point, err);
    EXPECT_EQ(ok, c.code == nullptr) << c.name;
    if (c.code) {
      EXPECT_EQ(err.code, c.code) << c.name;
      EXPECT_EQ(err.message, c.message) << c.name;
    }
    EXPECT_EQ(ctx_.pointPid, 0) << c.name;
  }
}

// With a screen reading, (350, 100) lies in window 601, owned by pid 20. pointOwner gives 20 for a
// point target and 0 for an element target. With real false, checkPoint stores 20 over the preset
// 99. With real true it stores 0, and targetFor then gives pid 10 with global input instead of pid
// 20.
TEST_F(TargetingTest, APointOfAScreenReadingGoesToTheProcessUnderIt) {
  struct Case {
    bool real;
    pid_t pointPid;
  };
  for (const Case& c : {Case{false, 20}, Case{true, 0}}) {
    start(kCoveredScene);
    ctx_.snap = screenSnapshot();
    ctx_.pointPid = 99;
    EXPECT_EQ(pointOwner(ctx_, pointTarget(350, 100)), 20);
    EXPECT_EQ(pointOwner(ctx_, elementTarget(1)), 0);
    ErrorValue err;
    EXPECT_TRUE(checkPoint(ctx_, c.real, {350, 100}, err)) << err.message;
    EXPECT_EQ(ctx_.pointPid, c.pointPid) << c.real;
    EXPECT_EQ(targetFor(ctx_, c.real).target.pid, c.real ? 10 : 20);
    EXPECT_EQ(targetFor(ctx_, c.real).target.global, c.real);
  }
  start(kCoveredScene);
  ctx_.snap = windowSnapshot(10, "win", {});
  // (250, 50) lies in the pid-40 prompt window, yet a window reading gives 0.
  EXPECT_EQ(pointOwner(ctx_, pointTarget(250, 50)), 0);  // a window reading's points belong to it
}

// prepareReal must bring pid 10 forward over the focused pid 20. It saves the previous front pid
// and the pointer (200, 200), stamps realSince and raises window 501 to the front of the list.
TEST_F(TargetingTest, RealInputBringsTheApplicationForwardAndSavesWhatToPutBackOnlyOnce) {
  auto& sim = start(kEditorScene);
  useEditorSnapshot();
  ASSERT_EQ(focusedAppPid(), 20);
  ErrorValue err;
  ASSERT_TRUE(prepareReal(ctx_, err)) << err.code << " " << err.message;
  EXPECT_EQ(focusedAppPid(), 10);
  EXPECT_TRUE(ctx_.realUsed);
  EXPECT_EQ(ctx_.frontBeforeReal, 20);
  EXPECT_EQ(ctx_.pointerBeforeReal, (Point{200, 200}));
  double since = ctx_.realSince;
  EXPECT_GT(since, 0);
  EXPECT_EQ(sim.withDesktop([](sim::Desktop& d) { return d.windows.front().number; }), 501u) << "raised";

  // After the pointer moves and pid 20 is active again, a second call brings pid 10 forward again
  // but keeps the first saved pointer and time.
  restorePointer({5, 5});
  workspace().activateApplication(20, true);
  ASSERT_TRUE(prepareReal(ctx_, err)) << err.code << " " << err.message;
  EXPECT_EQ(focusedAppPid(), 10);
  EXPECT_EQ(ctx_.pointerBeforeReal, (Point{200, 200}));
  EXPECT_EQ(ctx_.realSince, since);
}

// The user stays busy for 60 seconds past now, longer than the job allows. prepareReal gives up
// with user-active, leaves realUsed false and leaves pid 20 focused.
TEST_F(TargetingTest, RealInputWaitsForTheUserAndTouchesNothingWhileTheyKeepGoing) {
  auto& sim = start(kEditorScene);
  job_.reset();
  job_ = std::make_unique<RunningJob>(2, 1.6);  // the wait ends half a second before the deadline
  double now = clocks().absoluteTime();
  sim.withDesktop([&](sim::Desktop& d) {
    d.system.lastInputTime = now;
    d.system.userBusyUntil = now + 60;
    return 0;
  });
  ErrorValue err;
  EXPECT_FALSE(prepareReal(ctx_, err));
  EXPECT_EQ(err.code, "user-active");
  EXPECT_EQ(err.message, "The user is using the pointer or keyboard; nothing was done; try again shortly");
  EXPECT_FALSE(ctx_.realUsed);
  EXPECT_EQ(focusedAppPid(), 20);
}

}  // namespace
}  // namespace orvel::test
