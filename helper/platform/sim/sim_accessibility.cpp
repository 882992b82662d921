// The accessibility interface of the simulated desktop.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/sim/sim_element.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_text_entry.h"
#include "platform/sim/sim_window_order.h"
#include "platform/text.h"

namespace orvel::sim {

struct SimPlatform::Observer final : AXObserver {
  // Dropping the last reference takes the observer off its run loop, so that a loop does not go
  // on waiting for an observer nobody holds. No other reference exists by then, so `loop` needs
  // no lock here.
  ~Observer() override {
    if (loop) loop->detachSource();
  }

  pid_t pid = 0;
  AXObserverCallback callback;
  std::set<std::pair<std::uint64_t, std::string>> registrations;  // (element serial, notification)
  std::shared_ptr<RunLoop> loop;                                  // set while attached
};

// The attributes the desktop computes when an element has no value of its own. Those from
// FirstOfApplication on are answered by the application element only.
enum class ComputedAttribute : int {
  None,
  Children,
  Parent,
  Position,
  Size,
  Window,
  SelectedText,
  FirstOfApplication,
  Windows = FirstOfApplication,
  MenuBar,
  FocusedWindow,
  FocusedElement,
  Frontmost,
  Hidden,
};

namespace {
// A reference to the element: its shared handle, made once (a copied element made elsewhere may
// carry another's handle, so the handle is checked before it is reused).
ElementRef handleOf(pid_t pid, std::uint64_t serial, SimElement& element) {
  if (!element.handle || element.handle->pid() != pid || element.handle->serial() != serial) {
    element.handle = std::make_shared<const SimElementHandle>(pid, serial);
  }
  return ElementRef(element.handle);
}

ValueList refs(SimApp& app, const std::vector<std::uint64_t>& serials) {
  ValueList list;
  list.reserve(serials.size());
  for (auto s : serials) {
    auto it = app.elements.find(s);
    list.push_back(Value::element(it == app.elements.end() ? simElement(app.info.pid, s)
                                                           : handleOf(app.info.pid, s, it->second)));
  }
  return list;
}

// The children list of the element as references: the one made last time while the listed
// serials are the same (an application answers the same tree with the same references), else a
// new one.
std::shared_ptr<const ValueList> childList(SimApp& app, SimElement& element, const std::vector<std::uint64_t>& listed) {
  if (!element.childList || element.childListPid != app.info.pid || element.childListOf != listed) {
    element.childList = std::make_shared<const ValueList>(refs(app, listed));
    element.childListOf = listed;
    element.childListPid = app.info.pid;
  }
  return element.childList;
}

bool hasRole(const SimElement* e, std::string_view role) {
  if (!e) return false;
  auto it = e->attrs.find("AXRole");
  return it != e->attrs.end() && it->second.asString() && *it->second.asString() == role;
}

// The element with that serial, or null; reading never makes one.
const SimElement* elementOf(const SimApp& app, std::uint64_t serial) {
  auto it = app.elements.find(serial);
  return it == app.elements.end() ? nullptr : &it->second;
}

const std::vector<std::uint64_t>& childrenOf(const SimApp& app, std::uint64_t serial) {
  static const std::vector<std::uint64_t> kNone;
  const SimElement* e = elementOf(app, serial);
  return e ? e->children : kNone;
}

// Attribute names share their "AX" and often their length: the last letter tells most of them
// apart before the bytes are compared.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a.back() == b.back() && a == b));
}

// The element's own value for the attribute, or null. Elements hold a handful of attributes: a
// pass that compares lengths and last letters first settles most entries without comparing bytes.
const Value* ownValue(const SimAttributes& attrs, std::string_view name) {
  if (!attrs.mayHave(name)) return nullptr;
  constexpr std::size_t kScanLimit = 12;
  if (attrs.size() > kScanLimit) {
    auto it = attrs.find(name);
    return it == attrs.end() ? nullptr : &it->second;
  }
  for (const auto& [key, value] : attrs) {
    if (sameName(key, name)) return &value;
  }
  return nullptr;
}

bool markedFocused(const SimElement& e) {
  const Value* focused = ownValue(e.attrs, "AXFocused");
  return focused && focused->truthy();
}

// Whether following parents from the element reaches the application element through elements
// that list it among their children, i.e. whether a walk of the tree from the root meets it.
bool inTree(const SimApp& app, std::uint64_t serial) {
  for (std::size_t steps = 0; steps <= app.elements.size(); ++steps) {
    if (serial == app.root) return true;
    const SimElement* e = elementOf(app, serial);
    const SimElement* parent = e && e->parent ? elementOf(app, e->parent) : nullptr;
    if (!parent || std::find(parent->children.begin(), parent->children.end(), serial) == parent->children.end()) {
      return false;
    }
    serial = e->parent;
  }
  return false;  // a cycle
}

// The element marked focused, first in tree order. Usually none or one element is marked: a pass
// over the elements without ordering them settles those cases; only several candidates need the
// ordered walk of the tree.
AXError focusedElementOf(const SimApp& app, Value& out) {
  std::uint64_t candidate = 0;
  std::size_t candidates = 0;
  for (const auto& [serial, e] : app.elements) {
    if (serial == app.root || !markedFocused(e) || !inTree(app, serial)) continue;
    candidate = serial;
    if (++candidates > 1) break;
  }
  if (candidates == 0) return kAXErrorNoValue;
  if (candidates > 1) {
    candidate = 0;
    std::vector<std::uint64_t> stack{app.root};
    while (!stack.empty() && !candidate) {
      std::uint64_t s = stack.back();
      stack.pop_back();
      const SimElement* e = elementOf(app, s);
      if (!e) continue;
      if (s != app.root && markedFocused(*e)) {
        candidate = s;
        break;
      }
      for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) stack.push_back(*it);
    }
    if (!candidate) return kAXErrorNoValue;
  }
  out = Value::element(simElement(app.info.pid, candidate));
  return kAXErrorSuccess;
}


// A walk reads about fifteen attributes of every element: the length decides first, so most names
// are told apart by one integer compare and at most a few string compares.
ComputedAttribute computedAttribute(std::string_view name) {
  switch (name.size()) {
    case 6: return name == "AXSize" ? ComputedAttribute::Size : ComputedAttribute::None;
    case 8:
      if (name == "AXParent") return ComputedAttribute::Parent;
      if (name == "AXWindow") return ComputedAttribute::Window;
      if (name == "AXHidden") return ComputedAttribute::Hidden;
      return ComputedAttribute::None;
    case 9:
      if (name == "AXWindows") return ComputedAttribute::Windows;
      if (name == "AXMenuBar") return ComputedAttribute::MenuBar;
      return ComputedAttribute::None;
    case 10:
      if (name == "AXChildren") return ComputedAttribute::Children;
      if (name == "AXPosition") return ComputedAttribute::Position;
      return ComputedAttribute::None;
    case 12: return name == "AXMainWindow" ? ComputedAttribute::FocusedWindow : ComputedAttribute::None;
    case 14: return name == "AXSelectedText" ? ComputedAttribute::SelectedText : ComputedAttribute::None;
    case 11: return name == "AXFrontmost" ? ComputedAttribute::Frontmost : ComputedAttribute::None;
    case 15: return name == "AXFocusedWindow" ? ComputedAttribute::FocusedWindow : ComputedAttribute::None;
    case 18: return name == "AXFocusedUIElement" ? ComputedAttribute::FocusedElement : ComputedAttribute::None;
    case 19: return name == "AXTopLevelUIElement" ? ComputedAttribute::Window : ComputedAttribute::None;
    default: return ComputedAttribute::None;
  }
}

// Whether the application takes a write of the attribute on the element: those the scene lists in
// `settable`, and an insertion (AXSelectedText) into a native text entry.
bool settableOn(const SimApp& app, std::uint64_t serial, const SimElement& element, std::string_view attribute) {
  return element.settable.count(attribute) > 0 ||
         (attribute == "AXSelectedText" && takesSelectedTextByDefault(app, serial, element));
}
}  // namespace

SimPlatform::Lookup SimPlatform::find(const ElementRef& ref, SimApp*& app, SimElement*& element) {
  const SimElementHandle* h = simHandle(ref);
  if (!h) return Lookup::Illegal;
  if (!desktop_.system.accessibility) return Lookup::Disabled;
  if (h->systemWide()) return Lookup::Illegal;
  app = desktop_.app(h->pid());
  if (!app || app->info.terminated) return Lookup::Invalid;
  ++app->axCalls;
  auto it = app->elements.find(h->serial());
  if (it == app->elements.end()) return Lookup::Invalid;
  element = &it->second;
  return app->answering ? Lookup::Found : Lookup::NotAnswering;
}

AXError SimPlatform::failLookup(Lookup lookup, const ElementRef& ref, std::unique_lock<std::mutex>& lock) {
  switch (lookup) {
    case Lookup::Disabled: return kAXErrorAPIDisabled;
    case Lookup::Invalid: return kAXErrorInvalidUIElement;
    case Lookup::Illegal: return kAXErrorIllegalArgument;
    case Lookup::NotAnswering: {
      double timeout = timeoutFor(simHandle(ref)->serial());
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::duration<double>(timeout));
      return kAXErrorCannotComplete;
    }
    case Lookup::Found: break;
  }
  return kAXErrorSuccess;
}

double SimPlatform::timeoutFor(std::uint64_t serial) {
  auto it = desktop_.elementTimeouts.find(serial);
  return it != desktop_.elementTimeouts.end() ? it->second : desktop_.globalTimeout;
}

AXError SimPlatform::findAgain(const ElementRef& ref, SimApp*& app, SimElement*& element) {
  // The desktop may have changed meanwhile; this is still the same call, so it is not counted again.
  const SimElementHandle* h = simHandle(ref);
  app = desktop_.app(h->pid());
  if (!app || app->info.terminated) return kAXErrorInvalidUIElement;
  auto found = app->elements.find(h->serial());
  if (found == app->elements.end()) return kAXErrorInvalidUIElement;
  element = &found->second;
  return kAXErrorSuccess;
}

AXError SimPlatform::answerSlowly(const ElementRef& ref, SimApp*& app, SimElement*& element,
                                  std::unique_lock<std::mutex>& lock) {
  double delay = element->delay;
  if (delay <= 0) return kAXErrorSuccess;
  double timeout = timeoutFor(simHandle(ref)->serial());
  lock.unlock();
  std::this_thread::sleep_for(std::chrono::duration<double>(std::min(delay, timeout)));
  lock.lock();
  if (delay >= timeout) return kAXErrorCannotComplete;
  if (AXError gone = findAgain(ref, app, element); gone != kAXErrorSuccess) return gone;
  return app->answering ? kAXErrorSuccess : failLookup(Lookup::NotAnswering, ref, lock);
}

SimPlatform::Reply SimPlatform::replyFor(const ElementRef& ref, SimApp*& app, SimElement*& element,
                                         const std::string& name, std::unique_lock<std::mutex>& lock) {
  if (element->refused.count(name)) return Reply::Refused;
  if (!element->unanswered.count(name)) return Reply::Answered;
  // The application is busy with it past the caller's patience, and then does it all the same.
  double timeout = timeoutFor(simHandle(ref)->serial());
  lock.unlock();
  std::this_thread::sleep_for(std::chrono::duration<double>(timeout));
  lock.lock();
  return findAgain(ref, app, element) == kAXErrorSuccess ? Reply::Late : Reply::LateAndGone;
}

std::optional<Rect> SimPlatform::frameOf(const SimElement& element) {
  auto pos = element.attrs.find("AXPosition");
  auto size = element.attrs.find("AXSize");
  if (pos != element.attrs.end() && size != element.attrs.end() && pos->second.asPoint() && size->second.asSize()) {
    return Rect{pos->second.asPoint()->x, pos->second.asPoint()->y, size->second.asSize()->width,
                size->second.asSize()->height};
  }
  if (element.windowNumber) {
    if (SimWindow* w = desktop_.window(element.windowNumber)) return w->bounds;
  }
  return std::nullopt;
}

AXError SimPlatform::readAttribute(SimApp& app, SimElement& element, std::uint64_t serial, const std::string& name,
                                   Value& out) {
  if (const Value* own = ownValue(element.attrs, name)) {
    if (own->isNull()) return kAXErrorNoValue;
    out = *own;
    return kAXErrorSuccess;
  }
  return readComputed(app, element, serial, computedAttribute(name), out);
}

AXError SimPlatform::readComputed(SimApp& app, SimElement& element, std::uint64_t serial, ComputedAttribute computed,
                                  Value& out) {
  pid_t pid = app.info.pid;
  bool isApp = serial == app.root;
  auto windowsOfApp = [&] {
    std::vector<std::uint64_t> windows;
    for (auto child : childrenOf(app, app.root)) {
      if (hasRole(elementOf(app, child), "AXWindow")) windows.push_back(child);
    }
    return windows;
  };
  if (!isApp && computed >= ComputedAttribute::FirstOfApplication) return kAXErrorAttributeUnsupported;
  switch (computed) {
    case ComputedAttribute::Children: {
      std::vector<std::uint64_t> filtered;
      out = Value::list(childList(app, element, listedChildren(app, serial, element, filtered)));
      return kAXErrorSuccess;
    }
    case ComputedAttribute::Parent:
      if (!element.parent) return kAXErrorNoValue;
      out = Value::element(simElement(pid, element.parent));
      return kAXErrorSuccess;
    case ComputedAttribute::Position:
    case ComputedAttribute::Size: {
      auto frame = frameOf(element);
      if (!frame) return kAXErrorNoValue;
      out = computed == ComputedAttribute::Position ? Value::point({frame->x, frame->y})
                                           : Value::size({frame->width, frame->height});
      return kAXErrorSuccess;
    }
    case ComputedAttribute::Window: {
      std::uint64_t s = serial;
      for (const SimElement* e = &element; e; s = e->parent, e = s ? elementOf(app, s) : nullptr) {
        if (hasRole(e, "AXWindow")) {
          out = Value::element(simElement(pid, s));
          return kAXErrorSuccess;
        }
      }
      return kAXErrorNoValue;
    }
    case ComputedAttribute::SelectedText: {
      auto selected = selectedTextOf(element);
      if (!selected) return kAXErrorAttributeUnsupported;
      out = Value::string(std::move(*selected));
      return kAXErrorSuccess;
    }
    case ComputedAttribute::Windows:
      out = Value::list(refs(app, windowsOfApp()));
      return kAXErrorSuccess;
    case ComputedAttribute::MenuBar:
      for (auto child : element.children) {
        if (hasRole(elementOf(app, child), "AXMenuBar")) {
          out = Value::element(simElement(pid, child));
          return kAXErrorSuccess;
        }
      }
      return kAXErrorNoValue;
    case ComputedAttribute::FocusedWindow:
      for (auto w : windowsOfApp()) {
        const SimAttributes& attrs = elementOf(app, w)->attrs;  // windowsOfApp lists only elements that exist
        auto minimized = attrs.find("AXMinimized");
        if (minimized != attrs.end() && minimized->second.truthy()) continue;
        out = Value::element(simElement(pid, w));
        return kAXErrorSuccess;
      }
      return kAXErrorNoValue;
    case ComputedAttribute::FocusedElement:
      return focusedElementOf(app, out);
    case ComputedAttribute::Frontmost:
      out = Value::boolean(app.info.active);
      return kAXErrorSuccess;
    case ComputedAttribute::Hidden:
      out = Value::boolean(app.info.hidden);
      return kAXErrorSuccess;
    case ComputedAttribute::None: break;
  }
  return kAXErrorAttributeUnsupported;
}

ElementRef SimPlatform::axCreateApplication(pid_t pid) {
  std::lock_guard<std::mutex> lock(simLock_);
  SimApp* app = desktop_.app(pid);
  // An element for a process without accessibility is still made; every call on it fails.
  return simElement(pid, app ? app->root : 0);
}

ElementRef SimPlatform::axCreateSystemWide() {
  return ElementRef(std::make_shared<const SimElementHandle>(0, 0, true));
}

AXError SimPlatform::axSetMessagingTimeout(const ElementRef& element, float seconds) {
  const SimElementHandle* h = simHandle(element);
  if (!h || seconds < 0) return kAXErrorIllegalArgument;
  std::lock_guard<std::mutex> lock(simLock_);
  if (h->systemWide()) {
    desktop_.globalTimeout = seconds > 0 ? seconds : 6.0f;
  } else if (seconds > 0) {
    desktop_.elementTimeouts[h->serial()] = seconds;
  } else {
    desktop_.elementTimeouts.erase(h->serial());
  }
  return kAXErrorSuccess;
}

AXError SimPlatform::axCopyAttributeValue(const ElementRef& ref, const std::string& attribute, Value& out) {
  std::unique_lock<std::mutex> lock(simLock_);
  const SimElementHandle* h = simHandle(ref);
  if (h && h->systemWide() && desktop_.system.accessibility && attribute == "AXFocusedApplication") {
    for (auto& app : desktop_.apps) {
      if (app.info.active && !app.info.terminated) {
        out = Value::element(simElement(app.info.pid, app.root));
        return kAXErrorSuccess;
      }
    }
    return kAXErrorNoValue;
  }
  SimApp* app = nullptr;
  SimElement* element = nullptr;
  Lookup lookup = find(ref, app, element);
  if (lookup != Lookup::Found) return failLookup(lookup, ref, lock);
  if (AXError slow = answerSlowly(ref, app, element, lock); slow != kAXErrorSuccess) return slow;
  return readAttribute(*app, *element, h->serial(), attribute, out);
}

AXError SimPlatform::axCopyMultipleAttributeValues(const ElementRef& ref, const std::vector<std::string>& attributes,
                                                   std::vector<Value>& out) {
  std::unique_lock<std::mutex> lock(simLock_);
  SimApp* app = nullptr;
  SimElement* element = nullptr;
  Lookup lookup = find(ref, app, element);
  if (lookup != Lookup::Found) return failLookup(lookup, ref, lock);
  if (AXError slow = answerSlowly(ref, app, element, lock); slow != kAXErrorSuccess) return slow;
  // The values are assigned into the caller's slots: a walk reads element after element into the
  // same list, and a slot that held the same kind of value before is overwritten in place.
  out.resize(attributes.size());
  std::uint64_t serial = simHandle(ref)->serial();
  for (std::size_t slot = 0; slot < attributes.size(); ++slot) {
    const std::string& name = attributes[slot];
    Value& v = out[slot];
    if (const Value* mine = ownValue(element->attrs, name)) {
      if (mine->isNull()) {
        v = Value::error(kAXErrorNoValue);
      } else {
        v = *mine;
      }
      continue;
    }
    // Most names of a read are neither the element's own nor computed: settled without the call.
    ComputedAttribute computed = computedAttribute(name);
    if (computed == ComputedAttribute::None) {
      v = Value::error(kAXErrorAttributeUnsupported);
      continue;
    }
    Value read;
    AXError e = readComputed(*app, *element, serial, computed, read);
    v = e == kAXErrorSuccess ? std::move(read) : Value::error(e);
  }
  return kAXErrorSuccess;
}

AXError SimPlatform::axCopyActionNames(const ElementRef& ref, std::vector<std::string>& out) {
  std::unique_lock<std::mutex> lock(simLock_);
  SimApp* app = nullptr;
  SimElement* element = nullptr;
  Lookup lookup = find(ref, app, element);
  if (lookup != Lookup::Found) return failLookup(lookup, ref, lock);
  if (AXError slow = answerSlowly(ref, app, element, lock); slow != kAXErrorSuccess) return slow;
  out = element->actions;
  return kAXErrorSuccess;
}

AXError SimPlatform::axPerformAction(const ElementRef& ref, const std::string& action) {
  std::unique_lock<std::mutex> lock(simLock_);
  SimApp* app = nullptr;
  SimElement* element = nullptr;
  Lookup lookup = find(ref, app, element);
  if (lookup != Lookup::Found) return failLookup(lookup, ref, lock);
  Reply reply = replyFor(ref, app, element, action, lock);
  if (reply == Reply::Refused) return kAXErrorFailure;
  if (reply == Reply::LateAndGone) return kAXErrorCannotComplete;
  AXError answer = reply == Reply::Late ? kAXErrorCannotComplete : kAXErrorSuccess;
  if (std::find(element->actions.begin(), element->actions.end(), action) == element->actions.end()) {
    return reply == Reply::Late ? answer : kAXErrorActionUnsupported;
  }
  pid_t pid = app->info.pid;
  std::uint64_t serial = simHandle(ref)->serial();
  if (action == "AXRaise") {
    // The window comes in front of its application's other windows, not over other applications'.
    if (const SimWindow* window = serverWindowOf(*app, serial)) raiseWithinApp(desktop_, window->number);
    makeFirstWindowElement(*app, serial);
  }
  lock.unlock();
  runBehaviours(pid, serial, action == "AXPress" ? "press" : action);
  return answer;
}

AXError SimPlatform::axSetAttributeValue(const ElementRef& ref, const std::string& attribute, const Value& value) {
  std::unique_lock<std::mutex> lock(simLock_);
  SimApp* app = nullptr;
  SimElement* element = nullptr;
  Lookup lookup = find(ref, app, element);
  if (lookup != Lookup::Found) return failLookup(lookup, ref, lock);
  Reply reply = replyFor(ref, app, element, attribute, lock);
  if (reply == Reply::Refused) return kAXErrorFailure;
  if (reply == Reply::LateAndGone) return kAXErrorCannotComplete;
  AXError written = writeAttribute(*app, *element, simHandle(ref)->serial(), attribute, value, lock);
  return reply == Reply::Late ? kAXErrorCannotComplete : written;
}

AXError SimPlatform::writeAttribute(SimApp& app, SimElement& element, std::uint64_t serial,
                                    const std::string& attribute, const Value& value,
                                    std::unique_lock<std::mutex>& lock) {
  bool isApp = serial == app.root;
  if (isApp && attribute == "AXFrontmost") {
    if (!value.truthy()) return kAXErrorIllegalArgument;
    // As an activation request with all windows; an application that does not come forward
    // accepts the write and stays where it is.
    if (app.comesForward) bringAppForward(desktop_, app, true);
    return kAXErrorSuccess;
  }
  if (lazyAttributeWrite(app, serial, attribute, value)) return kAXErrorSuccess;
  if (!settableOn(app, serial, element, attribute)) return kAXErrorAttributeUnsupported;
  pid_t pid = app.info.pid;
  if (attribute == "AXFocused" && value.truthy()) {
    // The application moves its focus there, as the focus command does; on the element that has
    // it already nothing changes and nothing is announced.
    InputEffects effects;
    moveFocus(app, serial, effects);
    lock.unlock();
    finish(effects);
    return kAXErrorSuccess;
  }
  if (attribute == "AXSelectedText") {
    // The application replaces the selection with the text, or inserts it at the caret, as typing
    // the text would.
    const std::string* text = value.asString();
    if (!text) return kAXErrorIllegalArgument;
    TextSelection selection = selectionOf(element);
    bool changed = replaceText(element, selection.start, selection.length, toUtf16(*text));
    lock.unlock();
    if (!changed) return kAXErrorSuccess;
    notify(pid, serial, "AXValueChanged");
    notify(pid, serial, "AXSelectedTextChanged");
    runBehaviours(pid, serial, "setValue");
    return kAXErrorSuccess;
  }
  if (attribute == "AXValue" && !element.format.empty() && value.asString()) {
    std::u16string text = toUtf16(*value.asString());
    std::size_t caret = text.size();
    applyFormat(element.format, text, caret);
    element.attrs[attribute] = Value::string(toUtf8(text));
  } else {
    element.attrs[attribute] = value;
  }
  lock.unlock();
  if (attribute == "AXValue") notify(pid, serial, "AXValueChanged");
  if (attribute == "AXValue") runBehaviours(pid, serial, "setValue");
  return kAXErrorSuccess;
}

AXError SimPlatform::axIsAttributeSettable(const ElementRef& ref, const std::string& attribute, bool& settable) {
  std::unique_lock<std::mutex> lock(simLock_);
  SimApp* app = nullptr;
  SimElement* element = nullptr;
  Lookup lookup = find(ref, app, element);
  if (lookup != Lookup::Found) return failLookup(lookup, ref, lock);
  if (AXError slow = answerSlowly(ref, app, element, lock); slow != kAXErrorSuccess) return slow;
  settable = settableOn(*app, simHandle(ref)->serial(), *element, attribute);
  return kAXErrorSuccess;
}

std::uint64_t SimPlatform::deepestAt(SimApp& app, std::uint64_t window, Point p) {
  // Screenshots draw a window's elements in tree order (an element before its children, siblings
  // in order), so the element seen at the point is the last one in that order whose frame holds
  // it, whether or not the elements around it have frames. Searching in the reverse order (the
  // last child and everything under it first, an element after its children) meets it first.
  // A stack, not recursion: trees may be thousands deep.
  struct Entry {
    std::uint64_t serial;
    bool childrenSearched;
  };
  std::vector<Entry> stack{{window, false}};
  std::vector<std::uint64_t> filtered;
  while (!stack.empty()) {
    Entry entry = stack.back();
    const SimElement* element = elementOf(app, entry.serial);
    if (!element) {
      stack.pop_back();
      continue;
    }
    if (entry.childrenSearched) {
      stack.pop_back();
      auto frame = frameOf(*element);
      if (entry.serial != window && frame && frame->contains(p)) return entry.serial;
      continue;
    }
    stack.back().childrenSearched = true;
    for (std::uint64_t child : listedChildren(app, entry.serial, *element, filtered)) stack.push_back({child, false});
  }
  return window;  // no element of the window holds the point: the window itself answers
}

const SimWindow* SimPlatform::windowAt(Point p, pid_t onlyPid, SimApp*& app, std::uint64_t& axWindow) {
  // The topmost window that is drawn at the point decides, as in the window server's hit test:
  // windows of hidden applications and minimized windows are not drawn, so points pass them.
  app = nullptr;
  axWindow = 0;
  for (const SimWindow& w : desktop_.windows) {
    if (!w.onScreen || !w.bounds || !w.bounds->contains(p) || w.alpha <= 0) continue;
    if (onlyPid && w.owner != onlyPid) continue;
    SimApp* owner = desktop_.app(w.owner);
    if (owner && owner->info.hidden) continue;
    if (!owner || owner->info.terminated) return nullptr;
    std::uint64_t window = 0;
    for (auto child : childrenOf(*owner, owner->root)) {
      const SimElement* e = elementOf(*owner, child);
      if (e && hasRole(e, "AXWindow") && serverWindowOf(*owner, child) == &w) {
        window = child;
        break;
      }
    }
    const SimElement* e = window ? elementOf(*owner, window) : nullptr;
    const Value* minimized = e ? ownValue(e->attrs, "AXMinimized") : nullptr;
    if (minimized && minimized->truthy()) continue;
    app = owner;
    axWindow = window;
    return &w;
  }
  return nullptr;
}

ElementRef SimPlatform::elementAt(Point p, pid_t onlyPid) {
  SimApp* app = nullptr;
  std::uint64_t window = 0;
  if (!windowAt(p, onlyPid, app, window) || !window) return {};
  return simElement(app->info.pid, deepestAt(*app, window, p));
}

AXError SimPlatform::axCopyElementAtPosition(const ElementRef& ref, float x, float y, ElementRef& out) {
  std::unique_lock<std::mutex> lock(simLock_);
  const SimElementHandle* h = simHandle(ref);
  if (!h) return kAXErrorIllegalArgument;
  if (!desktop_.system.accessibility) return kAXErrorAPIDisabled;
  Point p{x, y};
  if (!h->systemWide()) {
    SimApp* app = nullptr;
    SimElement* element = nullptr;
    Lookup lookup = find(ref, app, element);
    if (lookup != Lookup::Found) return failLookup(lookup, ref, lock);
    out = elementAt(p, app->info.pid);
  } else {
    out = elementAt(p, 0);
    if (out) {
      SimApp* app = desktop_.app(simHandle(out)->pid());
      if (app && !app->answering) {
        out = ElementRef();
        return failLookup(Lookup::NotAnswering, ref, lock);
      }
    }
  }
  return out ? kAXErrorSuccess : kAXErrorNoValue;
}

AXError SimPlatform::axGetPid(const ElementRef& ref, pid_t& out) {
  const SimElementHandle* h = simHandle(ref);
  if (!h || h->systemWide()) return kAXErrorIllegalArgument;
  out = h->pid();
  return kAXErrorSuccess;
}

AXError SimPlatform::axGetWindow(const ElementRef& ref, std::uint32_t& windowNumber) {
  std::lock_guard<std::mutex> lock(simLock_);
  SimApp* app = nullptr;
  SimElement* element = nullptr;
  if (!desktop_.system.privateWindowGetter) return kAXErrorFailure;
  if (find(ref, app, element) != Lookup::Found || !element->windowNumber) return kAXErrorFailure;
  windowNumber = element->windowNumber;
  return kAXErrorSuccess;
}

AXError SimPlatform::axObserverCreate(pid_t pid, AXObserverCallback callback, AXObserverRef& out) {
  std::lock_guard<std::mutex> lock(simLock_);
  if (!desktop_.system.accessibility) return kAXErrorAPIDisabled;
  SimApp* app = desktop_.app(pid);
  if (!app || app->info.terminated) return kAXErrorIllegalArgument;
  auto observer = std::make_shared<Observer>();
  observer->pid = pid;
  observer->callback = std::move(callback);
  // Held weakly: the caller's reference is what keeps an observer alive.
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [](const std::weak_ptr<Observer>& o) { return o.expired(); }),
                   observers_.end());
  observers_.push_back(observer);
  out = observer;
  return kAXErrorSuccess;
}

AXError SimPlatform::axObserverAddNotification(const AXObserverRef& ref, const ElementRef& element,
                                               const std::string& notification) {
  auto observer = std::dynamic_pointer_cast<Observer>(ref);
  const SimElementHandle* h = simHandle(element);
  if (!observer || !h || h->pid() != observer->pid) return kAXErrorIllegalArgument;
  std::lock_guard<std::mutex> lock(simLock_);
  observer->registrations.emplace(h->serial(), notification);
  return kAXErrorSuccess;
}

void SimPlatform::axObserverAddToCurrentRunLoop(const AXObserverRef& ref) {
  auto observer = std::dynamic_pointer_cast<Observer>(ref);
  if (!observer) return;
  auto loop = RunLoop::current();
  std::lock_guard<std::mutex> lock(simLock_);
  if (observer->loop) return;
  observer->loop = loop;
  loop->attachSource();
}

void SimPlatform::axObserverRemoveFromCurrentRunLoop(const AXObserverRef& ref) {
  auto observer = std::dynamic_pointer_cast<Observer>(ref);
  if (!observer) return;
  std::lock_guard<std::mutex> lock(simLock_);
  if (!observer->loop) return;
  // The observer keeps its registrations: added to a run loop again, it is notified again.
  observer->loop->detachSource();
  observer->loop.reset();
}

void SimPlatform::notify(pid_t pid, std::uint64_t serial, const std::string& notification) {
  std::lock_guard<std::mutex> lock(simLock_);
  SimApp* app = desktop_.app(pid);
  if (!app || app->exited) return;  // a process that has ended tells nobody anything
  for (auto& weakObserver : observers_) {
    auto observer = weakObserver.lock();
    if (!observer || observer->pid != pid || !observer->loop) continue;
    // Registered on the element itself or on the application element, which hears about all.
    if (!observer->registrations.count({serial, notification}) &&
        !observer->registrations.count({app->root, notification})) {
      continue;
    }
    std::weak_ptr<Observer> weak = observer;
    ElementRef element = simElement(pid, serial);
    observer->loop->post([weak, element, notification] {
      if (auto o = weak.lock()) o->callback(element, notification);
    });
  }
}

}  // namespace orvel::sim
