// The visible text of one window for the "window-text" subcommand: a depth-first walk of its own,
// lighter than a look's (seven attributes per element, no numbering), with its own limits.
//
// Contract: the main thread of the one-shot tool. Blocking: one multi-attribute read per element,
// each bounded by the accessibility messaging timeout, within a 4-second deadline per walk; the
// second walk after switching on an application's tree waits 0.4 s first. Ownership: the result
// is the caller's. Coordinates: the rectangle is in global screen points, top-left origin.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/value.h"

namespace orvel {

inline constexpr int kTextWalkMaxDepth = 120;          // depths 0 to 120 are walked
inline constexpr std::size_t kTextWalkMaxElements = 20000;
inline constexpr std::uint64_t kTextWalkMaxChars = 200000;
inline constexpr double kTextWalkSeconds = 4;

// One walk's state.
struct TextWalk {
  std::vector<std::string> texts;  // values, titles and descriptions in walk order
  std::optional<std::string> url;  // the first web-area address that starts with "http"
  std::unordered_set<ElementRef, ElementRefHash> visited;
  std::uint64_t chars = 0;         // UTF-16 units collected
  double deadline = 0;             // monotonic seconds (Clocks::mediaTime)
  bool stopped = false;            // an element, character or time limit was reached
  bool depthCut = false;           // something lay deeper than the depth limit
};

// What the subcommand prints.
struct WindowText {
  std::string title;
  std::optional<std::string> url;
  std::vector<std::string> texts;
  bool cut = false;
};

// Walks the element and its children at `depth` into the state.
void textWalk(const ElementRef& element, int depth, TextWalk& walk);
// Finds the process's window matching the rectangle (else its main window) and collects its
// text, walking a second time when switching the application's tree on may have filled it.
// An empty result when there is no such window.
WindowText windowText(pid_t pid, const Rect& frame);

}  // namespace orvel
