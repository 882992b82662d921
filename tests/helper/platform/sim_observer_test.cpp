// Accessibility observers of the simulated desktop: callbacks arrive on the run loop of the thread
// that added the observer, stop when it is taken off that loop, start again when it is put back,
// and end when the last reference to the observer goes. What applications announce, and what
// they leave unannounced, follows the system.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/run_loop.h"
#include "platform/sim/control_channel.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

// One app, pid 10, with a window whose only child is a text field with a settable AXValue. field()
// relies on this exact nesting.
constexpr const char* kEditor = R"({
  "apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "children": [
      {"id": "field", "role": "AXTextField", "value": "hi", "settable": ["AXValue"]}
    ]}
  ]}}]
})";

// What one observer heard: the thread each callback ran on and the notification.
struct Heard {
  std::mutex lock;  // guards `calls`: written by the loop's thread, read by the test's
  std::vector<std::pair<std::thread::id, std::string>> calls;
  // Takes the lock because the loop's thread may be appending while the test reads.
  std::size_t size() {
    std::lock_guard<std::mutex> guard(lock);
    return calls.size();
  }
};

// Walks from the application to its first window and then to the window's first child. The same
// `children` value is reused for the second read.
ElementRef field() {
  Value children;
  accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXChildren", children);
  ElementRef window = *(*children.asList())[0].asElement();
  accessibility().axCopyAttributeValue(window, "AXChildren", children);
  return *(*children.asList())[0].asElement();
}

// Changes the field's value from a thread of its own, as another part of the program would.
void changeValueElsewhere(const std::string& value) {
  // The target is resolved on the calling thread. The join keeps `target` and `value`, which the
  // thread captures by reference, alive for its whole run.
  ElementRef target = field();
  std::thread([&] { EXPECT_EQ(accessibility().axSetAttributeValue(target, "AXValue", Value::string(value)),
                              kAXErrorSuccess); }).join();
}

// Creates a pid 10 observer whose callback records the calling thread and the notification under
// the lock, then watches AXValueChanged on the application element. The observer is not on any run
// loop yet, so the caller must add it. A failure is only reported through EXPECT.
AXObserverRef watchValues(Heard& heard) {
  AXObserverRef observer;
  EXPECT_EQ(accessibility().axObserverCreate(
                10,
                [&heard](const ElementRef&, const std::string& name) {
                  std::lock_guard<std::mutex> guard(heard.lock);
                  heard.calls.emplace_back(std::this_thread::get_id(), name);
                },
                observer),
            kAXErrorSuccess);
  EXPECT_EQ(accessibility().axObserverAddNotification(observer, accessibility().axCreateApplication(10), "AXValueChanged"),
            kAXErrorSuccess);
  return observer;
}

TEST(SimObserver, TheCallbackRunsOnTheLoopOfTheThreadThatAddedIt) {
  useScene(kEditor);
  Heard heard;
  std::thread::id loopThread;
  std::thread([&] {
    loopThread = std::this_thread::get_id();
    AXObserverRef observer = watchValues(heard);
    accessibility().axObserverAddToCurrentRunLoop(observer);
    changeValueElsewhere("one");
    // The setter's thread has already joined, yet no callback has run, so delivery waits for this
    // loop.
    EXPECT_EQ(heard.size(), 0u);  // nothing runs until the loop runs
    EXPECT_EQ(RunLoop::current()->runFor(5), RunLoop::RunResult::HandledSource);
    accessibility().axObserverRemoveFromCurrentRunLoop(observer);
  }).join();
  // These reads come after the join, which orders the loop thread's writes before them.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.calls[0].first, loopThread);
  EXPECT_EQ(heard.calls[0].second, "AXValueChanged");
}

TEST(SimObserver, RemovedItHearsNothingAndAddedAgainItHearsAgain) {
  useScene(kEditor);
  Heard heard;
  std::thread([&] {
    auto loop = RunLoop::current();
    AXObserverRef observer = watchValues(heard);
    accessibility().axObserverAddToCurrentRunLoop(observer);
    changeValueElsewhere("one");
    EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::HandledSource);

    accessibility().axObserverRemoveFromCurrentRunLoop(observer);
    // This change happens while the observer is off the loop.
    changeValueElsewhere("two");
    EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::Finished);  // no source left to wait for
    EXPECT_EQ(heard.size(), 1u);

    accessibility().axObserverAddToCurrentRunLoop(observer);
    changeValueElsewhere("three");
    EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::HandledSource);
    // The count is 2, not 3, so the "two" change was dropped rather than held back until the
    // observer was re-added.
    EXPECT_EQ(heard.size(), 2u);
    accessibility().axObserverRemoveFromCurrentRunLoop(observer);
  }).join();
}

TEST(SimObserver, DroppedItIsNotCalledAndNoLongerKeepsTheLoopRunning) {
  useScene(kEditor);
  Heard heard;
  std::thread([&] {
    auto loop = RunLoop::current();
    AXObserverRef observer = watchValues(heard);
    accessibility().axObserverAddToCurrentRunLoop(observer);
    changeValueElsewhere("one");
    EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::HandledSource);

    observer.reset();  // the caller's only reference; it was never taken off the loop
    changeValueElsewhere("two");
    // Finished shows that dropping the last reference also took the observer's source off the
    // loop.
    EXPECT_EQ(loop->runFor(5), RunLoop::RunResult::Finished);
    EXPECT_EQ(heard.size(), 1u);
  }).join();
}

// Two fields (the first has the focus) and a web page that is still loading.
constexpr const char* kForm = R"({
  "apps": [{"pid": 10, "name": "Browser", "ax": {"children": [
    {"id": "win", "role": "AXWindow", "children": [
      {"id": "first", "role": "AXTextField", "focused": true, "settable": ["AXFocused"]},
      {"id": "second", "role": "AXTextField", "settable": ["AXFocused"]},
      {"id": "page", "role": "AXWebArea", "busy": true}
    ]}
  ]}}]
})";

// Indices follow kForm: 0 is the first field, 1 the second, 2 the web page.
ElementRef formElement(std::size_t index) {
  Value children;
  accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXChildren", children);
  ElementRef window = *(*children.asList())[0].asElement();
  accessibility().axCopyAttributeValue(window, "AXChildren", children);
  return *(*children.asList())[index].asElement();
}

// Returns a default ElementRef when AXFocusedUIElement holds no element.
ElementRef focusedElement() {
  Value focused;
  accessibility().axCopyAttributeValue(accessibility().axCreateApplication(10), "AXFocusedUIElement", focused);
  return focused.asElement() ? *focused.asElement() : ElementRef();
}

TEST(SimObserver, FocusOnTheFocusedElementAndAPageBusyOrNotAnnounceNothing) {
  auto& sim = useScene(kForm);
  // Every notification a change watch counts.
  const char* watched[] = {"AXValueChanged",         "AXTitleChanged",       "AXFocusedUIElementChanged",
                           "AXSelectedChildrenChanged", "AXSelectedTextChanged", "AXUIElementDestroyed",
                           "AXCreated",              "AXLayoutChanged",      "AXWindowCreated",
                           "AXMenuOpened"};
  // A plain vector suffices here, because the callbacks run on this same thread's loop.
  std::vector<std::string> heard;
  std::thread([&] {
    AXObserverRef observer;
    ASSERT_EQ(accessibility().axObserverCreate(
                  10, [&heard](const ElementRef&, const std::string& name) { heard.push_back(name); }, observer),
              kAXErrorSuccess);
    for (const char* name : watched) {
      accessibility().axObserverAddNotification(observer, accessibility().axCreateApplication(10), name);
    }
    accessibility().axObserverAddToCurrentRunLoop(observer);
    // Gives any queued notification time to arrive. The result is ignored, since a quiet loop is
    // the expected outcome.
    auto settle = [] { RunLoop::current()->runFor(0.05); };

    struct Change {
      const char* what;
      std::function<void()> make;
    };
    // Three routes re-focus the already-focused field (the API, the focus command and set-attr),
    // and the page's busy flag is flipped both ways.
    const Change nothingAnnounced[] = {
        {"AXFocused set on the focused field",
         [] { EXPECT_EQ(accessibility().axSetAttributeValue(formElement(0), "AXFocused", Value::boolean(true)),
                        kAXErrorSuccess); }},
        {"focus command on the focused field",
         [&sim] { sim::controlCommand(sim, R"({"cmd":"focus","pid":10,"element":"first"})"); }},
        {"set-attr AXFocused on the focused field",
         [&sim] {
           sim::controlCommand(sim, R"({"cmd":"set-attr","pid":10,"element":"first","attr":"AXFocused","value":true})");
         }},
        {"the page stops loading",
         [&sim] {
           sim::controlCommand(
               sim, R"({"cmd":"set-attr","pid":10,"element":"page","attr":"AXElementBusy","value":false})");
         }},
        {"the page loads again",
         [&sim] {
           sim::controlCommand(
               sim, R"({"cmd":"set-attr","pid":10,"element":"page","attr":"AXElementBusy","value":true})");
         }},
    };
    for (const Change& change : nothingAnnounced) {
      SCOPED_TRACE(change.what);
      change.make();
      settle();
      EXPECT_EQ(heard.size(), 0u);
      // Focus must also stay on the first field after each change.
      EXPECT_TRUE(focusedElement() == formElement(0));
    }

    // Focus set on the other field moves there, once announced.
    EXPECT_EQ(accessibility().axSetAttributeValue(formElement(1), "AXFocused", Value::boolean(true)), kAXErrorSuccess);
    settle();
    // Exactly one notification arrives; no AXValueChanged or AXSelectedTextChanged comes with it.
    EXPECT_EQ(heard, std::vector<std::string>{"AXFocusedUIElementChanged"});
    EXPECT_TRUE(focusedElement() == formElement(1));
    Value firstFocused;
    accessibility().axCopyAttributeValue(formElement(0), "AXFocused", firstFocused);
    // The first field itself no longer reports AXFocused.
    EXPECT_FALSE(firstFocused.truthy());
    accessibility().axObserverRemoveFromCurrentRunLoop(observer);
  }).join();
}

}  // namespace
}  // namespace orvel::test
