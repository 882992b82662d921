/*
 * Decides whether an accessibility element or window shows Orvel's site. webURLOf climbs parent
 * links looking for web areas; scanWindowOf searches a window breadth first, reading role, URL,
 * children and value in one call per element and never descending into web areas or stop roles.
 * elementOnOrvelSite climbs first and scans the element's window only when the climb found no
 * own-site web area. The Unanswered pointer, null in the plain variants, lets a command skip
 * applications that already timed out and record new timeouts.
 */
#include "apps/own_site.h"

#include <deque>
#include <unordered_set>

#include "ax/readers.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/clocks.h"
#include "platform/site_address.h"

namespace orvel {
namespace {

// Caps the parent climb, so a cyclic or very deep parent chain still ends after 120 elements.
constexpr int kMaxAncestors = 120;

// Roles whose children the window scan does not queue; the element itself is still checked as an
// address field before this test.
bool isScanStop(const std::string& role) {
  for (const char* stop : {kAXTableRole, kAXOutlineRole, kAXListRole, kAXBrowserRole, kAXTextAreaRole, kAXMenuBarRole,
                           kAXMenuRole, kAXStaticTextRole}) {
    if (role == stop) return true;
  }
  return false;
}

bool isAddressField(const std::string& role) {
  return role == kAXTextFieldRole || role == kAXComboBoxRole || role == kAXSearchFieldRole;
}

// A web area's address: the absolute string of a URL, else the value as a non-empty string.
std::optional<std::string> webAreaAddress(const Value& url) {
  // A URL value gives its absolute string; otherwise only a non-empty string value counts, through
  // axString.
  if (const std::string* absolute = url.asUrl()) return *absolute;
  return axString(url);
}

// The readers below, with an optional memory of applications that did not answer in time.
Value attributeOf(const ElementRef& element, const std::string& attribute, Unanswered* unanswered) {
  return unanswered ? axAttribute(element, attribute, *unanswered) : axAttribute(element, attribute);
}

ElementRef elementAttributeOf(const ElementRef& element, const std::string& attribute, Unanswered* unanswered) {
  return unanswered ? axElementAttribute(element, attribute, *unanswered) : axElementAttribute(element, attribute);
}

std::optional<std::string> roleOf(const ElementRef& element, Unanswered* unanswered) {
  return unanswered ? axRole(element, *unanswered) : axRole(element);
}

std::optional<std::string> webURLOf(const ElementRef& element, bool* onOwnSite, Unanswered* unanswered) {
  std::optional<std::string> innermost;
  ElementRef current = element;
  // The climb ends at a window or application, at a missing parent, or after 120 elements.
  for (int visited = 0; current && visited < kMaxAncestors; ++visited) {
    auto role = roleOf(current, unanswered);
    if (role == kAXWindowRole || role == kAXApplicationRole) break;
    if (role == kAXWebAreaRole) {
      if (auto address = webAreaAddress(attributeOf(current, kAXURLAttribute, unanswered))) {
        // The first web area met going up is the innermost, so its address is the one returned;
        // outer areas can only set onOwnSite.
        if (!innermost) innermost = address;
        if (onOwnSite && isOrvelSite(address)) *onOwnSite = true;
      }
    }
    current = elementAttributeOf(current, kAXParentAttribute, unanswered);
  }
  return innermost;
}
}  // namespace

std::optional<std::string> axWebURL(const ElementRef& element, bool* onOwnSite) {
  return webURLOf(element, onOwnSite, nullptr);
}

// The same climb without an Unanswered memory, answering only whether a web area comes before the
// window or application.
bool axInWebArea(const ElementRef& element) {
  ElementRef current = element;
  for (int visited = 0; current && visited < kMaxAncestors; ++visited) {
    auto role = axRole(current);
    if (role == kAXWindowRole || role == kAXApplicationRole) return false;
    if (role == kAXWebAreaRole) return true;
    current = axElementAttribute(current, kAXParentAttribute);
  }
  return false;
}

namespace {
bool scanWindowOf(const ElementRef& window, int budget, std::optional<std::string>* address, double seconds,
                  Unanswered* unanswered) {
  if (!window) return false;
  // The deadline is on the media clock; elements dequeued after it are dropped unread, so the
  // queue drains quickly.
  double deadline = clocks().mediaTime() + seconds;
  struct Entry {
    ElementRef element;
    bool inToolbar;
  };
  std::deque<Entry> queue{{window, false}};
  // Keeps an element that appears under several parents from being read twice.
  std::unordered_set<ElementRef, ElementRefHash> seen;
  const std::vector<std::string> attributes{kAXRoleAttribute, kAXURLAttribute, kAXChildrenAttribute,
                                           kAXValueAttribute};
  for (; !queue.empty(); queue.pop_front()) {
    // The budget counts elements marked seen; reaching it ends the scan with false, the same as
    // finding nothing.
    if (static_cast<int>(seen.size()) >= budget) return false;
    const Entry& entry = queue.front();
    if (seen.count(entry.element) || clocks().mediaTime() > deadline) continue;
    seen.insert(entry.element);
    // A skipped element has already been marked seen, so it still uses up budget.
    if (unanswered && unanswered->skips(entry.element)) continue;
    std::vector<Value> values;
    AXError result = accessibility().axCopyMultipleAttributeValues(entry.element, attributes, values);
    if (unanswered) unanswered->note(entry.element, result);
    // An element whose read failed or came back short is neither matched nor expanded.
    if (result != kAXErrorSuccess || values.size() != attributes.size()) continue;
    // The indices follow `attributes`: 0 role, 1 URL, 2 children, 3 value.
    std::string role = axString(values[0]).value_or("");
    if (role == kAXWebAreaRole) {
      if (isOrvelSite(webAreaAddress(values[1]))) return true;
      continue;  // a web page's own elements are not searched
    }
    // Only fields below a toolbar are read as addresses; a text field elsewhere in the window is
    // not.
    if (entry.inToolbar && isAddressField(role)) {
      auto typed = addressURL(axString(values[3]));
      // Only the first toolbar address is kept, and only while the caller's optional is still
      // empty.
      if (address && typed && !*address) *address = typed;
      if (isOrvelSite(typed)) return true;
    }
    const ValueList* children = values[2].asList();
    if (!children || isScanStop(role)) continue;
    // Once inside a toolbar, every descendant inherits the flag.
    bool childInToolbar = entry.inToolbar || role == kAXToolbarRole;
    for (const Value& child : *children) {
      if (const ElementRef* ref = child.asElement()) queue.push_back({*ref, childInToolbar});
    }
  }
  return false;
}
}  // namespace

bool scanWindow(const ElementRef& window, int budget, std::optional<std::string>* address, double seconds) {
  return scanWindowOf(window, budget, address, seconds, nullptr);
}

// Up to 3000 elements within 1.5 seconds, with no address wanted.
bool axWindowShowsOrvelSite(const ElementRef& window) { return scanWindow(window, 3000, nullptr, 1.5); }

namespace {
bool elementOnOrvelSite(const ElementRef& element, std::optional<std::string>* address, Unanswered* unanswered) {
  bool onOwnSite = false;
  auto url = webURLOf(element, &onOwnSite, unanswered);
  // The climb's address takes precedence over the scan's, and an address the caller already holds
  // is never replaced.
  if (address && !*address) *address = url;
  if (onOwnSite) return true;
  bool isWindow = roleOf(element, unanswered) == kAXWindowRole;
  // A window is scanned as itself; any other element is scanned through its window attribute.
  ElementRef window = isWindow ? element : elementAttributeOf(element, kAXWindowAttribute, unanswered);
  if (!window) return false;
  std::optional<std::string> scanned;
  // A smaller scan than axWindowShowsOrvelSite: at most 400 elements within half a second.
  bool shows = scanWindowOf(window, 400, &scanned, 0.5, unanswered);
  if (address && !*address) *address = scanned;
  return shows;
}
}  // namespace

bool axElementOnOrvelSite(const ElementRef& element, std::optional<std::string>* address) {
  return elementOnOrvelSite(element, address, nullptr);
}
bool axElementOnOrvelSite(const ElementRef& element, std::optional<std::string>* address, Unanswered& unanswered) {
  return elementOnOrvelSite(element, address, &unanswered);
}

bool focusedOnOrvelSite(const ElementRef& app, const ElementRef& window) {
  ElementRef focused = axElementAttribute(app, kAXFocusedUIElementAttribute);
  // Only focus inside that very window counts; no focused element, or focus in another window,
  // gives false.
  if (!focused || !(axElementAttribute(focused, kAXWindowAttribute) == window)) return false;
  bool onOwnSite = false;
  axWebURL(focused, &onOwnSite);
  return onOwnSite;
}

}  // namespace orvel
