/*
 * Maps a platform attribute name to an internal Attr and answers it from one cached AT-SPI record,
 * plus the matched window list when one is needed. Callers first ask fieldsFor, reachesChildren
 * and needsWindows what to load, then build an AnswerContext and call answerAttribute.
 * answerAttribute derives the role once through roleOf, then dispatches on Attr to small helpers
 * that read the record, the surrounding cache contents or the window facts. Application-only
 * attributes sit at the end of the enum, so a single comparison separates them. settable and
 * actionNamesOf serve the write and action paths from the same record.
 */
#include "platform/linux/atspi_attributes.h"

#include <atspi/atspi-constants.h>

#include <cmath>

#include "platform/ax_names.h"
#include "platform/linux/atspi_element.h"

namespace orvel::linux_desktop {
namespace {

// Order matters: isApplicationAttr treats every value from Windows onward as application-only, so
// element attributes must stay before Windows.
enum class Attr {
  Unsupported,
  Role, Subrole, Title, Value, Description, Placeholder, Children, Parent, Window, Position, Size,
  Enabled, Focused, Selected, Minimized, Main, Url, Busy,
  // The application element's own.
  Windows, FocusedWindow, MainWindow, FocusedElement, MenuBar, Frontmost, Hidden,
};

// Linear scan of a fixed table in which the window and top-level names share Attr::Window; an
// unknown name gives Unsupported.
Attr attrOf(const std::string& name) {
  static const struct {
    const char* name;
    Attr attr;
  } kNames[] = {
      {kAXRoleAttribute, Attr::Role},
      {kAXSubroleAttribute, Attr::Subrole},
      {kAXTitleAttribute, Attr::Title},
      {kAXValueAttribute, Attr::Value},
      {kAXDescriptionAttribute, Attr::Description},
      {kAXPlaceholderValueAttribute, Attr::Placeholder},
      {kAXChildrenAttribute, Attr::Children},
      {kAXParentAttribute, Attr::Parent},
      {kAXWindowAttribute, Attr::Window},
      {kAXTopLevelUIElementAttribute, Attr::Window},
      {kAXPositionAttribute, Attr::Position},
      {kAXSizeAttribute, Attr::Size},
      {kAXEnabledAttribute, Attr::Enabled},
      {kAXFocusedAttribute, Attr::Focused},
      {kAXSelectedAttribute, Attr::Selected},
      {kAXMinimizedAttribute, Attr::Minimized},
      {kAXMainAttribute, Attr::Main},
      {kAXURLAttribute, Attr::Url},
      {kAXElementBusyAttribute, Attr::Busy},
      {kAXWindowsAttribute, Attr::Windows},
      {kAXFocusedWindowAttribute, Attr::FocusedWindow},
      {kAXMainWindowAttribute, Attr::MainWindow},
      {kAXFocusedUIElementAttribute, Attr::FocusedElement},
      {kAXMenuBarAttribute, Attr::MenuBar},
      {kAXFrontmostAttribute, Attr::Frontmost},
      {kAXHiddenAttribute, Attr::Hidden},
  };
  for (const auto& entry : kNames) {
    if (name == entry.name) return entry.attr;
  }
  return Attr::Unsupported;
}

// Depends on the enum order above.
bool isApplicationAttr(Attr attr) { return attr >= Attr::Windows; }

// Matched by path; null when no windows were loaded or the path is not among them.
const WindowFacts* windowFacts(const AnswerContext& c) {
  if (!c.windows) return nullptr;
  for (const WindowFacts& w : c.windows->windows) {
    if (w.path == c.path) return &w;
  }
  return nullptr;
}

// A number as the platform keeps it: whole values stay integers.
Value numberValue(double d) {
  // For example, 3.0 becomes integer 3, while 2.5, infinities and NaN stay real. The 9e15 bound
  // keeps the cast within int64 and below the range where doubles skip integers.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return Value::integer(static_cast<std::int64_t>(d));
  return Value::real(d);
}

// GTK pads menu items' names with spaces where their shortcut is drawn.
std::string trimmedEnd(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  // For example, "Open\t  " becomes "Open".
  return text;
}

bool isStaticText(const RoleNames& role) { return role.role == kAXStaticTextRole; }
bool isCheckLike(const RoleNames& role) {
  return role.role == kAXCheckBoxRole || role.role == kAXRadioButtonRole;
}

// The window list's frame, which includes decorations, wins for windows. Otherwise the cached
// extents are used, with no frame when extents are missing or either coordinate is the unmapped
// marker.
std::optional<Rect> frameOf(const AnswerContext& c) {
  if (const WindowFacts* w = windowFacts(c); w && w->frame) return w->frame;
  const auto& extents = c.record.extents.value;
  if (!extents || extents->x == kUnmappedPosition || extents->y == kUnmappedPosition) return std::nullopt;
  return Rect{static_cast<double>(extents->x), static_cast<double>(extents->y), static_cast<double>(extents->width),
              static_cast<double>(extents->height)};
}

// The record's top-level ancestor (a window), or none.
std::string topLevelOf(const AppCache::Contents& contents, const std::string& path) {
  // Follows parent links until the parent is the root, returning the object just below it; a path
  // whose parent is the root returns itself. Empty when a record on the way is not cached, parents
  // run out, or 4096 steps pass, which bounds a parent cycle.
  std::string current = path;
  for (int steps = 0; steps < 4096; ++steps) {
    const Record* r = contents.find(current);
    if (!r || r->parent.empty()) return {};
    if (r->parent == kRootPath) return current;
    current = r->parent;
  }
  return {};
}

// An empty path gives kAXErrorNoValue, so not-found results from the helpers pass straight
// through.
AXError element(const AnswerContext& c, const std::string& path, Value& out) {
  if (path.empty()) return kAXErrorNoValue;
  out = Value::element(makeElement(c.app, path));
  return kAXErrorSuccess;
}

// The first matching rule wins. Check-like roles come first: tab buttons report selection, the
// others their check state. Then static text reads name, else text, and pop-up buttons read their
// name. Text-like roles read text, then any numeric value is used, then editable text. For
// example, a text field whose text is not cached falls through to its numeric value.
AXError valueOf(const AnswerContext& c, const RoleNames& role, Value& out) {
  const Record& r = c.record;
  if (isCheckLike(role)) {
    out = Value::integer(role.subrole && *role.subrole == "AXTabButton" ? (axSelected(r.states) ? 1 : 0)
                                                                      : axCheckValue(r.states));
    return kAXErrorSuccess;
  }
  if (isStaticText(role)) {
    if (!r.name.empty()) {
      out = Value::string(r.name);
    } else if (r.text.value) {
      out = Value::string(*r.text.value);
    } else {
      return kAXErrorNoValue;
    }
    return kAXErrorSuccess;
  }
  // The name is returned even when empty.
  if (role.role == kAXPopUpButtonRole) {
    out = Value::string(r.name);
    return kAXErrorSuccess;
  }
  if (role.role == kAXTextFieldRole || role.role == kAXTextAreaRole || role.role == kAXComboBoxRole) {
    if (r.text.value) {
      out = Value::string(*r.text.value);
      return kAXErrorSuccess;
    }
  }
  if (r.value.value) {
    out = numberValue(r.value.value->current);
    return kAXErrorSuccess;
  }
  if (r.text.value && (r.interfaces & kIfEditableText)) {
    out = Value::string(*r.text.value);
    return kAXErrorSuccess;
  }
  return kAXErrorNoValue;
}

// The name is used, with trailing padding trimmed for menu items; when it is empty, the window
// list's title is used if the path is a listed window.
AXError titleOf(const AnswerContext& c, const RoleNames& role, Value& out) {
  const Record& r = c.record;
  // Texts and pop-up buttons show their text as their value, as on the platform.
  if (isStaticText(role) || role.role == kAXPopUpButtonRole) return kAXErrorNoValue;
  std::string title = r.name;
  if (role.role == kAXMenuItemRole || role.role == kAXMenuBarItemRole) title = trimmedEnd(std::move(title));
  if (title.empty()) {
    // A window drawn by the application itself may leave its object unnamed; the window list has
    // the title the window manager shows.
    if (const WindowFacts* w = windowFacts(c)) title = w->title;
  }
  if (title.empty()) return kAXErrorNoValue;
  out = Value::string(std::move(title));
  return kAXErrorSuccess;
}

// Scans every cached record for a focused one, skipping records without basic fields, the root,
// windows, and, when a focused window is known, records outside it. A later match replaces the
// pick only when the pick is its ancestor.
std::string focusedElementOf(const AnswerContext& c) {
  const std::string& focusedWindow = c.windows ? c.windows->focused : std::string();
  std::string found;
  for (const auto& [path, record] : c.contents.records) {
    if (!record.haveBasic || !axFocused(record.states) || path == kRootPath || isTopLevel(record)) continue;
    if (!focusedWindow.empty() && topLevelOf(c.contents, path) != focusedWindow) continue;
    // Of several (a focused cell inside a focused table) the deepest is the one typed into.
    if (found.empty() || topLevelOf(c.contents, found).empty()) {
      found = path;
      continue;
    }
    // Walks the new record's ancestors. If the current pick is among them, the new record is
    // deeper and wins; an unrelated record leaves the pick as it is.
    for (std::string up = record.parent; !up.empty();) {
      if (up == found) {
        found = path;
        break;
      }
      const Record* u = c.contents.find(up);
      up = u ? u->parent : std::string();
    }
  }
  return found;
}

// Returns the menu bar inside the focused window when there is one; otherwise the first menu bar
// found under any window, or empty.
std::string menuBarOf(const AnswerContext& c) {
  std::string any;
  const std::string& focusedWindow = c.windows ? c.windows->focused : std::string();
  for (const auto& [path, record] : c.contents.records) {
    if (!record.haveBasic || record.role != ATSPI_ROLE_MENU_BAR) continue;
    std::string top = topLevelOf(c.contents, path);
    if (!focusedWindow.empty() && top == focusedWindow) return path;
    if (any.empty() && !top.empty()) any = path;
  }
  return any;
}

}  // namespace

// Needs both: a window role directly under the root.
bool isTopLevel(const Record& record) { return record.parent == kRootPath && isWindowRole(record.role); }

// Feeds axRoleFor the record's role and states, whether it sits under the root, its parent's role,
// and, for a table cell, whether any cached child is itself a table cell.
RoleNames roleOf(const AppCache::Contents& contents, const std::string& path, const Record& record) {
  RoleFacts facts;
  facts.role = record.role;
  facts.states = record.states;
  facts.topLevel = record.parent == kRootPath;
  if (const Record* parent = contents.find(record.parent)) facts.parentRole = parent->role;
  if (record.role == ATSPI_ROLE_TABLE_CELL) {
    for (const std::string& child : contents.childrenOf(path, record)) {
      const Record* r = contents.find(child);
      if (r && r->role == ATSPI_ROLE_TABLE_CELL) {
        facts.hasCellChildren = true;
        break;
      }
    }
  }
  return axRoleFor(facts);
}

// Role, subrole and title also need children because roleOf looks for child cells; Value needs
// text and value because valueOf may read either.
std::uint32_t fieldsFor(const std::string& attribute) {
  switch (attrOf(attribute)) {
    case Attr::Role:
    case Attr::Subrole:
    case Attr::Title:
      return kFieldBasic | kFieldChildren;  // a tree view's row is a cell holding cells
    case Attr::Value: return kFieldBasic | kFieldChildren | kFieldText | kFieldValue;
    case Attr::Placeholder: return kFieldBasic | kFieldAttributes;
    case Attr::Children: return kFieldBasic | kFieldChildren;
    case Attr::Position:
    case Attr::Size: return kFieldBasic | kFieldExtents;
    case Attr::Url: return kFieldBasic | kFieldDocument;
    default: return kFieldBasic;
  }
}

bool reachesChildren(const std::string& attribute) { return attrOf(attribute) == Attr::Children; }

// On the application every application-only attribute needs the windows; on other elements only
// those answered partly from the window list do.
bool needsWindows(const std::string& attribute, bool isApplication) {
  Attr attr = attrOf(attribute);
  if (isApplication) return isApplicationAttr(attr);
  return attr == Attr::Position || attr == Attr::Size || attr == Attr::Title || attr == Attr::Minimized ||
         attr == Attr::Main || attr == Attr::Focused;
}

// Selection and identifier are never held in the cache.
bool isLiveAttribute(const std::string& attribute) {
  return attribute == kAXSelectedTextAttribute || attribute == kAXSelectedTextRangeAttribute ||
         attribute == kAXIdentifierAttribute;
}

// Application-only attributes asked of an element are unsupported. The role is derived once, and
// window marks a top-level window record.
AXError answerAttribute(const AnswerContext& c, const std::string& attribute, Value& out) {
  const Record& r = c.record;
  const bool isApp = c.path == kRootPath;
  Attr attr = attrOf(attribute);
  if (isApplicationAttr(attr) && !isApp) return kAXErrorAttributeUnsupported;
  // The application root gets a fixed application role and no subrole instead of roleOf.
  RoleNames role = isApp ? RoleNames{kAXApplicationRole, std::nullopt} : roleOf(c.contents, c.path, r);
  const bool window = !isApp && isTopLevel(r);
  switch (attr) {
    case Attr::Unsupported: return kAXErrorAttributeUnsupported;
    case Attr::Role:
      out = Value::string(role.role);
      return kAXErrorSuccess;
    case Attr::Subrole:
      if (!role.subrole) return kAXErrorNoValue;
      out = Value::string(*role.subrole);
      return kAXErrorSuccess;
    case Attr::Title:
      if (isApp) {
        if (r.name.empty()) return kAXErrorNoValue;
        out = Value::string(r.name);
        return kAXErrorSuccess;
      }
      return titleOf(c, role, out);
    case Attr::Value:
      // Neither the application nor a window offers a value.
      if (isApp || window) return kAXErrorAttributeUnsupported;
      return valueOf(c, role, out);
    case Attr::Description:
      if (r.description.empty()) return kAXErrorNoValue;
      out = Value::string(r.description);
      return kAXErrorSuccess;
    case Attr::Placeholder:
      if (!r.placeholder.value || r.placeholder.value->empty()) return kAXErrorNoValue;
      out = Value::string(*r.placeholder.value);
      return kAXErrorSuccess;
    case Attr::Children: {
      ValueList children;
      for (const std::string& child : c.contents.drawnChildren(c.path, r)) {
        children.push_back(Value::element(makeElement(c.app, child)));
      }
      out = Value::list(std::move(children));
      return kAXErrorSuccess;
    }
    case Attr::Parent:
      if (isApp) return kAXErrorNoValue;
      return element(c, r.parent, out);
    case Attr::Window:
      if (isApp) return kAXErrorNoValue;
      // A window is its own window; other elements use their top-level ancestor, and get
      // kAXErrorNoValue when it cannot be traced in the cache.
      return element(c, window ? c.path : topLevelOf(c.contents, c.path), out);
    case Attr::Position:
    case Attr::Size: {
      if (isApp) return kAXErrorAttributeUnsupported;
      auto frame = frameOf(c);
      if (!frame) return kAXErrorNoValue;
      out = attr == Attr::Position ? Value::point({frame->x, frame->y}) : Value::size({frame->width, frame->height});
      return kAXErrorSuccess;
    }
    case Attr::Enabled:
      out = Value::boolean(axEnabled(r.states));
      return kAXErrorSuccess;
    case Attr::Focused:
      // A window is focused when it is the active one.
      if (window) {
        // True when either the window list names it as focused or AT-SPI reports it active.
        out = Value::boolean((c.windows && c.windows->focused == c.path) ||
                             hasState(r.states, ATSPI_STATE_ACTIVE));
        return kAXErrorSuccess;
      }
      out = Value::boolean(axFocused(r.states));
      return kAXErrorSuccess;
    case Attr::Selected:
      out = Value::boolean(axSelected(r.states));
      return kAXErrorSuccess;
    case Attr::Minimized: {
      if (!window) return kAXErrorAttributeUnsupported;
      const WindowFacts* w = windowFacts(c);
      // True when either the window list or the object's states say minimized.
      out = Value::boolean((w && w->minimized) || axMinimized(r.states));
      return kAXErrorSuccess;
    }
    case Attr::Main:
      if (!window) return kAXErrorAttributeUnsupported;
      out = Value::boolean(c.windows && c.windows->focused == c.path);
      return kAXErrorSuccess;
    case Attr::Url:
      // Only web documents carry a URL.
      if (r.role != ATSPI_ROLE_DOCUMENT_WEB) return kAXErrorAttributeUnsupported;
      if (!r.document.value || r.document.value->empty()) return kAXErrorNoValue;
      out = Value::url(*r.document.value);
      return kAXErrorSuccess;
    case Attr::Busy:
      out = Value::boolean(axBusy(r.states));
      return kAXErrorSuccess;
    case Attr::Windows: {
      ValueList windows;
      if (c.windows) {
        for (const WindowFacts& w : c.windows->windows) windows.push_back(Value::element(makeElement(c.app, w.path)));
      }
      out = Value::list(std::move(windows));
      return kAXErrorSuccess;
    }
    case Attr::FocusedWindow:
    case Attr::MainWindow:
      // The focused and the main window are the same path here.
      return element(c, c.windows ? c.windows->focused : std::string(), out);
    case Attr::FocusedElement:
      return element(c, focusedElementOf(c), out);
    case Attr::MenuBar:
      return element(c, menuBarOf(c), out);
    case Attr::Frontmost:
      out = Value::boolean(c.windows && c.windows->frontmost);
      return kAXErrorSuccess;
    case Attr::Hidden:
      // Applications are never hidden as a whole here; their windows are minimized one by one.
      out = Value::boolean(false);
      return kAXErrorSuccess;
  }
  return kAXErrorAttributeUnsupported;
}

// Empty when the actions were not cached.
std::vector<std::string> actionNamesOf(const Record& record) {
  return record.actions ? axActionsFor(*record.actions) : std::vector<std::string>{};
}

// Value is writable on editable text in the EDITABLE state, or on an enabled Value object that is
// not a progress or level bar. Selected text needs editable text, and focus needs FOCUSABLE; every
// other attribute is read-only.
bool settable(const Record& record, const std::string& attribute) {
  const bool editable = (record.interfaces & kIfEditableText) && hasState(record.states, ATSPI_STATE_EDITABLE);
  if (attribute == kAXValueAttribute) {
    if (editable) return true;
    // A range the user sets (not a progress or level bar, which only show one).
    return (record.interfaces & kIfValue) && record.role != ATSPI_ROLE_PROGRESS_BAR &&
           record.role != ATSPI_ROLE_LEVEL_BAR && axEnabled(record.states);
  }
  if (attribute == kAXSelectedTextAttribute) return editable;
  if (attribute == kAXFocusedAttribute) return hasState(record.states, ATSPI_STATE_FOCUSABLE);
  return false;
}

}  // namespace orvel::linux_desktop
