// The platform's attributes ("AXRole", "AXTitle", "AXPosition", ...) answered from one cached
// record of an AT-SPI object, and what each attribute needs the cache to hold first.
//
// Contract: pure functions of the cache's contents; called with the cache's lock held
// (AppCache::with), so they never block and never call out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/linux/atspi_app.h"
#include "platform/linux/atspi_cache.h"
#include "platform/linux/atspi_tables.h"

namespace orvel::linux_desktop {

// One top-level window of the application as the user sees it.
struct WindowFacts {
  std::string path;
  std::optional<Rect> frame;  // with the window manager's decorations when the window list has it
  std::string title;          // the window list's title (used when the object has no name)
  bool minimized = false;
};

// The application's windows, matched against the window list (atspi_windows.h).
struct AppWindows {
  std::vector<WindowFacts> windows;  // front to back when the window list is known
  std::string focused;               // the focused (and main) window's path; empty when none
  bool frontmost = false;            // the application owns the active window
};

struct AnswerContext {
  const std::shared_ptr<AtspiApp>& app;
  const AppCache::Contents& contents;
  const std::string& path;
  const Record& record;
  const AppWindows* windows;  // set when the attribute needs the windows (needsWindows)
};

// What an attribute needs the cache to hold, and how far it reaches.
std::uint32_t fieldsFor(const std::string& attribute);
bool reachesChildren(const std::string& attribute);
// Whether answering needs the application's windows matched with the window list.
bool needsWindows(const std::string& attribute, bool isApplication);
// Attributes read from the application at each read, never from the cache.
bool isLiveAttribute(const std::string& attribute);

// The answer to one attribute: kAXErrorSuccess with `out` set, kAXErrorNoValue, or
// kAXErrorAttributeUnsupported.
AXError answerAttribute(const AnswerContext& context, const std::string& attribute, Value& out);

// The object's role and subrole in its context (its parent, its children).
RoleNames roleOf(const AppCache::Contents& contents, const std::string& path, const Record& record);
bool isTopLevel(const Record& record);

// The element's actions as the helper names them.
std::vector<std::string> actionNamesOf(const Record& record);
// Whether the attribute can be written.
bool settable(const Record& record, const std::string& attribute);

}  // namespace orvel::linux_desktop
