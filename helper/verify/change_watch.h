// Watching one step: a compact fingerprint of the application (its focused element with its value
// and selection, the focused window's title, the number of windows, the step's target), the
// target's value and position before the step, and a count of the application's accessibility
// notifications; then waiting until the application has finished reacting.
//
// Contract: one Watch per step, on the work queue's thread: watchBegin, any number of watchSettle
// calls, then watchEnd, all on that thread (the observer's source is attached to its event loop,
// and notifications arrive only while watchSettle runs the loop, so the count needs no lock). A
// Watch is not copied or moved once begun (the observer's callback points at it); its destructor
// ends it if watchEnd was not called. Blocking: a fingerprint is at most eight reads, those on the
// application bounded by 0.25 s; watchSettle runs 1 s when nothing changes, at most 6 s.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/value.h"

namespace orvel {

inline constexpr double kWatchPollSeconds = 0.05;
inline constexpr int kWatchQuietPolls = 2;
inline constexpr double kWatchLongest = 6.0;
inline constexpr double kWatchShortest = 1.0;
inline constexpr int kWatchWebAncestors = 30;
inline constexpr double kWatchAppTimeout = 0.25;
inline constexpr std::size_t kBriefChars = 2000;

struct Watch {
  Watch() = default;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  ~Watch();

  pid_t pid = 0;
  ElementRef app;
  ElementRef target;
  AXObserverRef observer;
  std::optional<std::string> fingerprint;
  std::optional<std::string> valueBefore;
  ElementRef watched;
  int notifications = 0;
  std::optional<std::string> positionBefore;
  bool secure = false;
  bool wasFocusedApp = false;
};

void watchBegin(Watch& watch, pid_t pid, const ElementRef& target);
// The fingerprint now; nothing when a read did not complete in time.
std::optional<std::string> fingerprint(Watch& watch);
// "gone" for an element that no longer exists, "x,y" rounded to whole points, nothing otherwise.
std::optional<std::string> positionOf(const ElementRef& element);
// "-" for nothing; a text up to 2000 UTF-16 units whole; a longer one cut to 2000 units, then
// U+2026 and its full length in UTF-16 units.
std::string brief(const std::optional<std::string>& text);
// Whether a fingerprint taken while the application settled differed from the start one.
bool watchSettle(Watch& watch);
void watchEnd(Watch& watch);

}  // namespace orvel
