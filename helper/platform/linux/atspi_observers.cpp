// The bus's events: each keeps its application's cache true and becomes the platform's
// notification for the observers of that application, delivered on each observer's run loop.
//
// An observer registered on an element hears that element's notifications; one registered on the
// application element hears every element's (as on the platform).
#include <atspi/atspi-constants.h>

#include <set>

#include "platform/ax_names.h"
#include "platform/linux/atspi_desktop_impl.h"
#include "platform/run_loop.h"

namespace orvel::linux_desktop {

// The platform observer for one application. The desktop's observers_ holds it only weakly, so the
// references held outside decide how long it lives; notify, and each closure it posts, lock the
// weak pointer before use.
class AtspiObserver final : public AXObserver {
 public:
  // Dropping the last reference takes the observer off its run loop, so that a loop does not go
  // on waiting for an observer nobody holds. Nobody else holds it by then: no lock is needed.
  ~AtspiObserver() override {
    // This detach balances the attachSource done in observerAddToCurrentRunLoop.
    // observerRemoveFromCurrentRunLoop resets loop after detaching, so one attach is never
    // detached twice.
    if (loop) loop->detachSource();
  }

  // Set once by observerCreate to a positive pid. notify delivers only the events of the
  // application with this pid.
  pid_t pid = 0;
  // Called on the observer's run loop with the element and the notification name, and only if the
  // observer still exists when the loop runs the posted closure.
  AXObserverCallback callback;
  // Guarded by the desktop's observersLock_.
  std::set<std::pair<std::string, std::string>> registrations;  // (object path, notification)
  // Non-null is also what lets notify deliver, so an observer that was never added to a loop hears
  // nothing, whatever it registered.
  std::shared_ptr<RunLoop> loop;                                // set while attached
};

namespace {

// Null for a null reference or for any observer not made by observerCreate, so the entry points
// below reject or ignore such references.
std::shared_ptr<AtspiObserver> observerOf(const AXObserverRef& ref) {
  return std::dynamic_pointer_cast<AtspiObserver>(ref);
}

// AT-SPI's state names ("focused", "showing") as state numbers.
int stateNumber(const std::string& name) {
  static const struct {
    const char* name;
    int state;
  } kStates[] = {
      {"active", ATSPI_STATE_ACTIVE},       {"busy", ATSPI_STATE_BUSY},
      {"checked", ATSPI_STATE_CHECKED},     {"defunct", ATSPI_STATE_DEFUNCT},
      {"editable", ATSPI_STATE_EDITABLE},   {"enabled", ATSPI_STATE_ENABLED},
      {"expanded", ATSPI_STATE_EXPANDED},   {"focusable", ATSPI_STATE_FOCUSABLE},
      {"focused", ATSPI_STATE_FOCUSED},     {"iconified", ATSPI_STATE_ICONIFIED},
      {"indeterminate", ATSPI_STATE_INDETERMINATE}, {"pressed", ATSPI_STATE_PRESSED},
      {"selected", ATSPI_STATE_SELECTED},   {"sensitive", ATSPI_STATE_SENSITIVE},
      {"showing", ATSPI_STATE_SHOWING},     {"visible", ATSPI_STATE_VISIBLE},
      {"armed", ATSPI_STATE_ARMED},         {"modal", ATSPI_STATE_MODAL},
      {"read-only", ATSPI_STATE_READ_ONLY}, {"selectable", ATSPI_STATE_SELECTABLE},
  };
  // Linear search by exact name. A name absent from the table gives -1, and onEvent then neither
  // updates the cache nor notifies for it.
  for (const auto& entry : kStates) {
    if (name == entry.name) return entry.state;
  }
  return -1;
}

}  // namespace

AXError AtspiDesktopImpl::observerCreate(pid_t pid, AXObserverCallback callback, AXObserverRef& out) {
  // Both checks happen before anything is stored, so a failed create leaves observers_ untouched.
  if (pid <= 0 || !callback) return kAXErrorIllegalArgument;
  // The application's events are followed from now on (those of applications never read are not).
  if (!appOfPid(pid)) return kAXErrorIllegalArgument;
  auto observer = std::make_shared<AtspiObserver>();
  observer->pid = pid;
  observer->callback = std::move(callback);
  std::lock_guard<std::mutex> lock(observersLock_);
  // Pruning expired entries on each create keeps the list from growing with observers their owners
  // have dropped; notify skips such entries in between.
  std::erase_if(observers_, [](const std::weak_ptr<AtspiObserver>& o) { return o.expired(); });
  observers_.push_back(observer);
  out = observer;
  return kAXErrorSuccess;
}

AXError AtspiDesktopImpl::observerAddNotification(const AXObserverRef& ref, const ElementRef& element,
                                                  const std::string& notification) {
  auto observer = observerOf(ref);
  const AtspiElement* e = atspiElement(element);
  // The element must belong to the observer's own application; the system-wide element has none.
  // The notification name itself is not checked, so an unknown name is stored and simply never
  // matches.
  if (!observer || !e || e->isSystemWide() || e->pid() != observer->pid) return kAXErrorIllegalArgument;
  std::lock_guard<std::mutex> lock(observersLock_);
  // Under the lock because notify reads registrations from the thread that delivers the bus's
  // events.
  observer->registrations.emplace(e->path(), notification);
  return kAXErrorSuccess;
}

void AtspiDesktopImpl::observerAddToCurrentRunLoop(const AXObserverRef& ref) {
  auto observer = observerOf(ref);
  if (!observer) return;
  // Taken before the lock. A second add is ignored even from another thread's loop: the observer
  // stays on its first loop until it is removed.
  auto loop = RunLoop::current();
  std::lock_guard<std::mutex> lock(observersLock_);
  if (observer->loop) return;
  observer->loop = loop;
  loop->attachSource();
}

void AtspiDesktopImpl::observerRemoveFromCurrentRunLoop(const AXObserverRef& ref) {
  auto observer = observerOf(ref);
  if (!observer) return;
  std::lock_guard<std::mutex> lock(observersLock_);
  // Removal detaches from the loop the observer was added to, whichever thread calls it, and does
  // nothing when the observer is not attached.
  if (!observer->loop) return;
  // The observer keeps its registrations: added to a run loop again, it is notified again.
  observer->loop->detachSource();
  observer->loop.reset();
}

// Runs under observersLock_ for the whole walk, so registrations and loops cannot change
// mid-delivery. Each matching observer gets its own element and its own closure on its own loop.
void AtspiDesktopImpl::notify(const std::shared_ptr<AtspiApp>& app, const std::string& path,
                              const char* notification) {
  std::lock_guard<std::mutex> lock(observersLock_);
  for (const auto& weak : observers_) {
    auto observer = weak.lock();
    if (!observer || observer->pid != app->pid() || !observer->loop) continue;
    // Example: an observer registered for the title notification on path P only; an event on
    // another path Q matches neither (Q, title) nor (kRootPath, title), so it is skipped.
    if (!observer->registrations.count({path, notification}) &&
        !observer->registrations.count({kRootPath, notification})) {
      continue;
    }
    ElementRef element = makeElement(app, path);
    // The closure holds the observer weakly: if the last outside reference goes before the loop
    // runs it, the callback is not called.
    std::weak_ptr<AtspiObserver> target = observer;
    // Copied into a std::string so that the closure owns the name.
    std::string name = notification;
    observer->loop->post([target, element, name] {
      if (auto o = target.lock()) o->callback(element, name);
    });
  }
}

// Every branch first brings the cache up to date, either by marking a field stale with changed or
// by storing the event's new value, and only then notifies.
void AtspiDesktopImpl::onEvent(const AtspiEvent& event) {
  std::shared_ptr<AtspiApp> app = knownApp(event.sender);
  if (!app) return;  // nobody read this application yet: nothing cached, nobody observing
  AppCache& cache = app->cache();
  const std::string& path = event.path;
  const std::string& member = event.member;
  if (event.kind == "Object") {
    if (member == "ChildrenChanged") {
      cache.changed(path, Change::Children);
      // A prefix test: a detail starting with "add" counts as a creation, and any other detail as
      // a removal.
      bool added = event.detail.rfind("add", 0) == 0;
      // Without an object in the event, the notification falls back to the changed container
      // itself.
      const std::string& child = event.object.empty() ? path : event.object;
      notify(app, child, added ? kAXCreatedNotification : kAXUIElementDestroyedNotification);
      notify(app, path, kAXLayoutChangedNotification);
    } else if (member == "PropertyChange") {
      // Name and description events carry the new text, so the cache takes it directly. Value,
      // role and parent changes are only marked stale and are fetched again on the next read.
      if (event.detail == "accessible-name") {
        cache.nameChanged(path, event.text);
        notify(app, path, kAXTitleChangedNotification);
      } else if (event.detail == "accessible-description") {
        cache.descriptionChanged(path, event.text);
      } else if (event.detail == "accessible-value") {
        cache.changed(path, Change::Value);
        notify(app, path, kAXValueChangedNotification);
      } else if (event.detail == "accessible-role") {
        cache.changed(path, Change::Role);
      } else if (event.detail == "accessible-parent") {
        cache.changed(path, Change::Parent);
      }
    } else if (member == "StateChanged") {
      // For an unknown name, state is -1 and matches none of the branches below.
      int state = stateNumber(event.detail);
      bool on = event.detail1 != 0;
      if (state >= 0) cache.stateChanged(path, state, on);
      // A defunct object leaves the cache at once. Checked and indeterminate notify a value change
      // whether the state turns on or off.
      if (state == ATSPI_STATE_DEFUNCT && on) {
        cache.removeObject(path);
        notify(app, path, kAXUIElementDestroyedNotification);
      } else if (state == ATSPI_STATE_FOCUSED && on) {
        notify(app, path, kAXFocusedUIElementChangedNotification);
      } else if (state == ATSPI_STATE_CHECKED || state == ATSPI_STATE_INDETERMINATE) {
        notify(app, path, kAXValueChangedNotification);
      } else if (state == ATSPI_STATE_SHOWING && on) {
        // Only showing menus and popup menus announce an opening; an object with no cached record
        // announces nothing.
        bool menu = cache.with([&](const AppCache::Contents& contents) {
          const Record* r = contents.find(path);
          return r && (r->role == ATSPI_ROLE_MENU || r->role == ATSPI_ROLE_POPUP_MENU);
        });
        if (menu) notify(app, path, kAXMenuOpenedNotification);
      }
    } else if (member == "TextChanged") {
      cache.changed(path, Change::Text);
      notify(app, path, kAXValueChangedNotification);
    } else if (member == "BoundsChanged") {
      cache.changed(path, Change::Bounds);
    } else if (member == "TextSelectionChanged") {
      notify(app, path, kAXSelectedTextChangedNotification);
    } else if (member == "SelectionChanged") {
      notify(app, path, kAXSelectedChildrenChangedNotification);
    } else if (member == "ActiveDescendantChanged") {
      // Focus goes to the descendant the event names, or to the container when it names none.
      notify(app, event.object.empty() ? path : event.object, kAXFocusedUIElementChangedNotification);
    }
  } else if (event.kind == "Window") {
    if (member == "Create") {
      // A window appearing or going changes the root's children, which windowsOf reads to list the
      // windows.
      cache.changed(kRootPath, Change::Children);
      notify(app, path, kAXWindowCreatedNotification);
    } else if (member == "Destroy") {
      cache.changed(kRootPath, Change::Children);
      notify(app, path, kAXUIElementDestroyedNotification);
    }
  } else if (event.kind == "Focus") {
    notify(app, path, kAXFocusedUIElementChangedNotification);
  } else if (event.kind == "Document") {
    cache.changed(path, Change::Document);
  }
}

void AtspiDesktopImpl::onObjectAdded(const std::string& sender, CacheItem item) {
  // Objects announced by a known application go straight into its cache; those of applications
  // never read are dropped.
  if (auto app = knownApp(sender)) app->cache().addItem(std::move(item));
}

void AtspiDesktopImpl::onObjectRemoved(const std::string& sender, const std::string& path) {
  if (auto app = knownApp(sender)) app->cache().removeObject(path);
}

void AtspiDesktopImpl::onNameGone(const std::string& name) {
  // Only a known application is forgotten; other names that leave the bus are ignored.
  if (!knownApp(name)) return;
  forgetApp(name);
}

}  // namespace orvel::linux_desktop
