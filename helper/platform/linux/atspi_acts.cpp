// Actions, attribute writes and the element at a point: live calls to the application, never
// answered from the cache.
#include <atspi/atspi-constants.h>

#include "platform/ax_names.h"
#include "platform/linux/atspi_desktop_impl.h"
#include "platform/linux/atspi_fetch.h"

namespace orvel::linux_desktop {
namespace {

// A hit test descends one level per call; trees are rarely deeper than this.
constexpr int kMaxHitDepth = 64;

}  // namespace

// Makes sure the element's basic and action fields are cached, and looks the action name up in the
// cached action list to get its index. It then calls DoAction live with that index. A name not in
// the list gives kAXErrorActionUnsupported. Only a true boolean reply gives success; a false,
// missing or unreadable reply gives kAXErrorFailure.
AXError AtspiDesktopImpl::performAction(const ElementRef& ref, const std::string& action) {
  const AtspiElement* element = atspiElement(ref);
  // The system-wide element has no application behind it, so it cannot be acted on.
  if (!element || element->isSystemWide()) return kAXErrorIllegalArgument;
  std::shared_ptr<AtspiApp> app = appOf(*element);
  if (!app || app->gone()) return kAXErrorInvalidUIElement;
  const double patience = patienceFor(ref);
  const std::string& path = element->path();
  // Filling the cache first lets the index lookup below read the action list under the cache's
  // lock without calling out.
  if (AXError e = app->ensure(path, kFieldBasic | kFieldActions, Reach::Element, patience); e != kAXErrorSuccess) {
    return e;
  }
  // The lambda runs under the cache's lock and copies out only the index, so that lock is released
  // before the live call takes the connection's.
  std::optional<int> index = app->cache().with([&](const AppCache::Contents& contents) -> std::optional<int> {
    const Record* r = contents.find(path);
    if (!r || !r->actions) return std::nullopt;
    return atspiActionIndex(*r->actions, action);
  });
  if (!index) return kAXErrorActionUnsupported;
  // Stays false unless a boolean reply is read, so a batch that ran but answered with an error
  // still ends in kAXErrorFailure.
  bool done = false;
  CallBatch batch(app->busName());
  batch.call(
      path, "org.a11y.atspi.Action", "DoAction", [i = *index](sd_bus_message* m) { return sd_bus_message_append(m, "i", i); },
      [&done](sd_bus_message* reply, CallError) {
        int accepted = 0;
        if (reply && sd_bus_message_read(reply, "b", &accepted) > 0) done = accepted != 0;
      });
  if (AXError e = app->run(batch, patience); e != kAXErrorSuccess) return e;
  return done ? kAXErrorSuccess : kAXErrorFailure;
}

// Chooses one live call by attribute and value type. Focus becomes GrabFocus. A string value on
// editable text becomes SetTextContents. A number on a Value object becomes a Properties.Set of
// CurrentValue. Selected text becomes delete-then-insert. settable gates each write on the cached
// record before anything is sent.
AXError AtspiDesktopImpl::setAttributeValue(const ElementRef& ref, const std::string& attribute, const Value& value) {
  const AtspiElement* element = atspiElement(ref);
  if (!element || element->isSystemWide()) return kAXErrorIllegalArgument;
  std::shared_ptr<AtspiApp> app = appOf(*element);
  if (!app || app->gone()) return kAXErrorInvalidUIElement;
  const double patience = patienceFor(ref);
  const std::string& path = element->path();
  if (AXError e = app->ensure(path, kFieldBasic, Reach::Element, patience); e != kAXErrorSuccess) return e;
  // The record is copied out so the interface checks below run without holding the cache's lock.
  std::optional<Record> record = app->cache().with([&](const AppCache::Contents& contents) -> std::optional<Record> {
    const Record* r = contents.find(path);
    return r ? std::optional<Record>(*r) : std::nullopt;
  });
  // For example, a progress bar with the Value interface is refused here with
  // kAXErrorAttributeUnsupported, before any call.
  if (!record || !settable(*record, attribute)) return kAXErrorAttributeUnsupported;

  bool accepted = false;
  // Shared by the methods that answer with a boolean; accepted stays false when the reply is
  // missing or not a boolean.
  auto boolean = [&accepted](sd_bus_message* reply, CallError) {
    int b = 0;
    if (reply && sd_bus_message_read(reply, "b", &b) > 0) accepted = b != 0;
  };
  CallBatch batch(app->busName());
  if (attribute == kAXFocusedAttribute) {
    // Focus can only be given, not taken away: a false value is refused instead of sent.
    if (!value.truthy()) return kAXErrorIllegalArgument;
    batch.call(path, "org.a11y.atspi.Component", "GrabFocus", nullptr, boolean);
  } else if (attribute == kAXValueAttribute && value.asString() && (record->interfaces & kIfEditableText)) {
    std::string text = *value.asString();
    batch.call(
        path, "org.a11y.atspi.EditableText", "SetTextContents",
        [text](sd_bus_message* m) { return sd_bus_message_append(m, "s", text.c_str()); }, boolean);
  } else if (attribute == kAXValueAttribute && value.isNumber() && (record->interfaces & kIfValue)) {
    double d = value.asNumber().value();
    batch.call(
        path, "org.freedesktop.DBus.Properties", "Set",
        [d](sd_bus_message* m) {
          // Set takes the interface name, the property name and a variant holding a double. Its
          // reply carries no boolean, so any reply at all counts as accepted.
          return sd_bus_message_append(m, "ssv", "org.a11y.atspi.Value", "CurrentValue", "d", d);
        },
        [&accepted](sd_bus_message* reply, CallError) { accepted = reply != nullptr; });
  } else if (attribute == kAXSelectedTextAttribute && value.asString()) {
    // Typing over the selection: the selection goes, the text comes in at the caret.
    std::string text = *value.asString();
    // If a reply is missing these stay 0: nothing is deleted and the text goes in at offset 0.
    int start = 0, end = 0, caret = 0;
    // The selection and the caret are read in their own batch, run before the edit batch, because
    // the delete and insert offsets depend on their answers.
    CallBatch where(app->busName());
    where.call(
        path, "org.a11y.atspi.Text", "GetSelection", [](sd_bus_message* m) { return sd_bus_message_append(m, "i", 0); },
        [&](sd_bus_message* m, CallError) {
          // Asks for selection number 0, the first one, and reads its start and end offsets.
          if (m) sd_bus_message_read(m, "ii", &start, &end);
        });
    where.getProperty(path, "org.a11y.atspi.Text", "CaretOffset", [&](sd_bus_message* m, CallError) {
      if (m) sd_bus_message_read(m, "i", &caret);
    });
    if (AXError e = app->run(where, patience); e != kAXErrorSuccess) return e;
    // For example, a selection read as (9, 4) is deleted as 4..9, and the text goes in at 4.
    if (end < start) std::swap(start, end);
    // With no selection the text goes at the caret: start = end = 2 with the caret at 7 inserts at
    // 7 and deletes nothing.
    int at = start != end ? start : caret;
    if (start != end) {
      // DeleteText's reply is ignored; only InsertText's answer decides the result.
      batch.call(
          path, "org.a11y.atspi.EditableText", "DeleteText",
          [start, end](sd_bus_message* m) { return sd_bus_message_append(m, "ii", start, end); },
          [](sd_bus_message*, CallError) {});
    }
    batch.call(
        path, "org.a11y.atspi.EditableText", "InsertText",
        [at, text](sd_bus_message* m) {
          // The length argument is text.size(), the byte count of the std::string.
          return sd_bus_message_append(m, "isi", at, text.c_str(), static_cast<int>(text.size()));
        },
        boolean);
  } else {
    // Any other attribute and value pair that passed settable is refused without a call.
    return kAXErrorIllegalArgument;
  }
  if (AXError e = app->run(batch, patience); e != kAXErrorSuccess) return e;
  // Text and Value changes are both reported to the cache for this path, whichever branch ran.
  app->cache().changed(path, Change::Text);
  app->cache().changed(path, Change::Value);
  return accepted ? kAXErrorSuccess : kAXErrorFailure;
}

// First picks a window containing the point. Then it asks GetAccessibleAtPoint one level at a
// time, starting from that window, until no deeper child comes back. The deepest path reached is
// returned as an element. The system-wide element searches across applications; any other element
// limits the search to its own application.
AXError AtspiDesktopImpl::copyElementAtPosition(const ElementRef& ref, float x, float y, ElementRef& out) {
  const AtspiElement* element = atspiElement(ref);
  // Unlike the two writes above, the system-wide element is accepted here.
  if (!element) return kAXErrorIllegalArgument;
  const double patience = patienceFor(ref);
  const Point point{x, y};
  // The window under the point: the window manager's stacking decides; without its list, the
  // applications' own windows, the active one first.
  std::shared_ptr<AtspiApp> app;
  std::string window;
  // Takes the first listed window that is not minimized and whose frame contains the point. On a
  // hit it sets both app and window, so a non-null app means a window was found.
  auto windowAt = [&](const std::shared_ptr<AtspiApp>& candidate) -> AXError {
    AppWindows windows;
    if (AXError e = windowsOf(*candidate, patience, windows); e != kAXErrorSuccess) return e;
    for (const WindowFacts& w : windows.windows) {
      if (!w.minimized && w.frame && w.frame->contains(point)) {
        app = candidate;
        window = w.path;
        return kAXErrorSuccess;
      }
    }
    // The candidate answered, but none of its windows covers the point; errors from windowsOf are
    // passed through unchanged.
    return kAXErrorNoValue;
  };
  if (!element->isSystemWide()) {
    std::shared_ptr<AtspiApp> own = appOf(*element);
    if (!own || own->gone()) return kAXErrorInvalidUIElement;
    if (AXError e = windowAt(own); e != kAXErrorSuccess) return e;
  } else {
    std::vector<pid_t> order;
    // Only the first qualifying X client, walked front to back, is taken, and only when its pid is
    // known.
    for (const XClientWindow& client : x_.clientsFrontToBack()) {
      if (client.viewable && !client.minimized && client.frame.contains(point) && client.pid > 0) {
        order.push_back(client.pid);
        break;
      }
    }
    // With no match in the X stacking list, every application is tried in applicationPids' order.
    if (order.empty()) order = applicationPids();
    for (pid_t pid : order) {
      std::shared_ptr<AtspiApp> candidate = appOfPid(pid);
      // Pids with no application object are skipped.
      if (!candidate) continue;
      AXError e = windowAt(candidate);
      if (e == kAXErrorSuccess) break;
      // A timeout is returned only when a single candidate was named; among several, a slow one is
      // passed over and the next is tried.
      if (e == kAXErrorCannotComplete && order.size() == 1) return e;
    }
    // No candidate had a window under the point.
    if (!app) return kAXErrorNoValue;
  }
  std::string current = window;
  // The cap ends the walk even if an application keeps returning new children.
  for (int depth = 0; depth < kMaxHitDepth; ++depth) {
    std::string child;
    CallBatch batch(app->busName());
    batch.call(
        current, "org.a11y.atspi.Component", "GetAccessibleAtPoint",
        [x, y](sd_bus_message* m) {
          // x and y are truncated to whole pixels, e.g. 10.7 becomes 10.
          return sd_bus_message_append(m, "iiu", static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0u);
        },
        [&child](sd_bus_message* reply, CallError) {
          std::string bus;
          // Only the object path is kept; the reply's bus name is dropped, so the walk stays in
          // the same application.
          if (reply) readObjectRef(reply, bus, child);
        });
    if (AXError e = app->run(batch, patience); e != kAXErrorSuccess) return e;
    // An empty path, or the same object again, means there is no deeper child, so current is the
    // hit.
    if (child.empty() || child == current) break;
    current = child;
  }
  // If the first call found nothing, the window itself is the answer.
  out = makeElement(app, current);
  return kAXErrorSuccess;
}

}  // namespace orvel::linux_desktop
