// The faults of a real desktop as the accessibility facility reports them: an application that
// ends between two reads, one that stops answering (SIGSTOP), and notifications reaching an
// observer when an application changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <systemd/sd-bus.h>

#include <chrono>

#include "ax/readers.h"
#include "ax/windows.h"
#include "linux/real_session.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/linux/atspi_element.h"
#include "platform/run_loop.h"

namespace orvel::test {
namespace {

// Polls until the window resolved for the application has a frame of positive width and at least
// one child, giving false if that does not happen within the given seconds (20 by default).
bool waitAccessible(pid_t pid, double seconds = 20) {
  return waitUntil(
      [&] {
        ElementRef window = resolveWindow(accessibility().axCreateApplication(pid), pid, 0);
        Rect frame;
        return window && axFrame(window, frame) && frame.width > 0 && !childrenOf(window).empty();
      },
      seconds);
}

// The first element with this role below `root`, depth first.
ElementRef findRole(const ElementRef& root, const std::string& role) {
  std::vector<ElementRef> stack{root};
  while (!stack.empty()) {
    ElementRef e = stack.back();
    stack.pop_back();
    if (axRole(e) == role) return e;
    const ValueList children = childrenOf(e);
    // Children are pushed last to first so the first child is popped next: children a, b, c go on
    // as c, b, a, and a is searched before its siblings.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (const ElementRef* c = it->asElement()) stack.push_back(*c);
    }
  }
  // An empty reference when no element has the role, which the tests' ASSERT_TRUE on the result
  // catches.
  return {};
}

std::string documentFile() { return std::string(ORVEL_LINUX_TEST_DATA) + "/mousepad_document.txt"; }

TEST(AtspiFaults, AnApplicationThatEndedGivesInvalidElements) {
  ORVEL_NEED_REAL_DESKTOP();
  // Held by a unique_ptr so the test can end the application part way through by resetting it.
  auto app = std::make_unique<RealApp>("/usr/bin/mousepad", std::vector<std::string>{documentFile()});
  pid_t pid = app->pid();
  ASSERT_TRUE(waitAccessible(pid));
  ElementRef window = resolveWindow(accessibility().axCreateApplication(pid), pid, 0);
  ElementRef text = findRole(window, kAXTextAreaRole);
  ASSERT_TRUE(text);
  Value role;
  // A successful read while the application runs, so the failure expected later is due to its
  // ending.
  ASSERT_EQ(accessibility().axCopyAttributeValue(text, kAXRoleAttribute, role), kAXErrorSuccess);
  app.reset();  // the process group ends
  Value value;
  // The ending is not seen at once, so the read is retried for up to 10 seconds until it gives the
  // invalid-element error.
  EXPECT_TRUE(waitUntil(
      [&] { return accessibility().axCopyAttributeValue(text, kAXValueAttribute, value) == kAXErrorInvalidUIElement; },
      10));
  // The multiple read of the window fails as a whole with the same error, not attribute by
  // attribute.
  std::vector<Value> values;
  EXPECT_EQ(accessibility().axCopyMultipleAttributeValues(window, {kAXRoleAttribute, kAXChildrenAttribute}, values),
            kAXErrorInvalidUIElement);
}

TEST(AtspiFaults, AStoppedApplicationEndsAReadWithinTheTimeout) {
  ORVEL_NEED_REAL_DESKTOP();
  RealApp app("/usr/bin/mousepad", {documentFile()});
  ASSERT_TRUE(waitAccessible(app.pid()));
  ElementRef appElement = accessibility().axCreateApplication(app.pid());
  ElementRef text = findRole(resolveWindow(appElement, app.pid(), 0), kAXTextAreaRole);
  ASSERT_TRUE(text);
  // Half a second per request; the bounds checked below, from 0.4 up to but not including 2.0
  // seconds, leave slack around it.
  ASSERT_EQ(accessibility().axSetMessagingTimeout(text, 0.5f), kAXErrorSuccess);
  // The stopped process stays on the bus but never answers, so only the timeout can end the read.
  ASSERT_EQ(kill(app.pid(), SIGSTOP), 0);
  // The selection is always asked of the application itself.
  auto start = std::chrono::steady_clock::now();
  Value range;
  AXError result = accessibility().axCopyAttributeValue(text, kAXSelectedTextRangeAttribute, range);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Resumed right after the timed read and before any check, so the re-read below can succeed.
  kill(app.pid(), SIGCONT);
  EXPECT_EQ(result, kAXErrorCannotComplete);
  EXPECT_GE(seconds, 0.4);
  EXPECT_LT(seconds, 2.0);
  // Answering again, it is read again.
  EXPECT_TRUE(waitUntil(
      [&] { return accessibility().axCopyAttributeValue(text, kAXSelectedTextRangeAttribute, range) == kAXErrorSuccess; },
      5));
}

// Inserts text into an editable text object with a direct call of the accessibility bus.
bool insertText(const ElementRef& element, const std::string& text) {
  const auto* e = linux_desktop::atspiElement(element);
  if (!e || !e->app()) return false;
  sd_bus* session = nullptr;
  // The session bus is used only to ask for the accessibility bus's address; the call itself goes
  // over a second connection to that address.
  if (sd_bus_open_user(&session) < 0) return false;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // Points into the reply's memory, so the reply is released only after sd_bus_set_address has
  // used it.
  const char* address = nullptr;
  bool ok = sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", &error, &reply,
                               "") >= 0 &&
            sd_bus_message_read(reply, "s", &address) > 0;
  sd_bus* a11y = nullptr;
  if (ok) {
    sd_bus_new(&a11y);
    sd_bus_set_address(a11y, address);
    sd_bus_set_bus_client(a11y, 1);
    ok = sd_bus_start(a11y) >= 0;
  }
  sd_bus_message_unref(reply);
  // Cleared so the reply can serve again as the out-parameter of the second call without the first
  // reply being released twice.
  reply = nullptr;
  if (ok) {
    // Arguments are position 0, the text and its length in bytes, so the text goes in front: a
    // document holding "abc" becomes "Hello abc", as the last check expects.
    ok = sd_bus_call_method(a11y, e->app()->busName().c_str(), e->path().c_str(), "org.a11y.atspi.EditableText",
                            "InsertText", &error, &reply, "isi", 0, text.c_str(), static_cast<int>(text.size())) >= 0;
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  // The accessibility connection exists only if the address was read, hence the check; the session
  // connection always exists by this point.
  if (a11y) sd_bus_flush_close_unref(a11y);
  sd_bus_flush_close_unref(session);
  return ok;
}

TEST(AtspiFaults, AnObserverHearsTheDocumentChange) {
  ORVEL_NEED_REAL_DESKTOP();
  RealApp app("/usr/bin/mousepad", {documentFile()});
  ASSERT_TRUE(waitAccessible(app.pid()));
  ElementRef appElement = accessibility().axCreateApplication(app.pid());
  ElementRef text = findRole(resolveWindow(appElement, app.pid(), 0), kAXTextAreaRole);
  ASSERT_TRUE(text);
  Value before;
  ASSERT_EQ(accessibility().axCopyAttributeValue(text, kAXValueAttribute, before), kAXErrorSuccess);

  // Filled by the observer's callback, which runs only while the run loop below runs.
  std::vector<std::pair<ElementRef, std::string>> heard;
  AXObserverRef observer;
  ASSERT_EQ(accessibility().axObserverCreate(
                app.pid(), [&](const ElementRef& e, const std::string& n) { heard.emplace_back(e, n); }, observer),
            kAXErrorSuccess);
  // Registered on the application element, yet the first notification is expected to carry the
  // text element itself.
  ASSERT_EQ(accessibility().axObserverAddNotification(observer, appElement, kAXValueChangedNotification),
            kAXErrorSuccess);
  accessibility().axObserverAddToCurrentRunLoop(observer);
  ASSERT_TRUE(insertText(text, "Hello "));
  auto loop = RunLoop::current();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (heard.empty() && std::chrono::steady_clock::now() < end) loop->runFor(0.2);
  // Removed before the assertions, so a failing one leaves no callback on the loop that refers to
  // the local list.
  accessibility().axObserverRemoveFromCurrentRunLoop(observer);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0].first, text);
  EXPECT_EQ(heard[0].second, kAXValueChangedNotification);
  // The change reached the cache too: the value read now is the new text.
  Value after;
  ASSERT_EQ(accessibility().axCopyAttributeValue(text, kAXValueAttribute, after), kAXErrorSuccess);
  ASSERT_TRUE(after.asString());
  EXPECT_EQ(*after.asString(), "Hello " + *before.asString());
}

}  // namespace
}  // namespace orvel::test
