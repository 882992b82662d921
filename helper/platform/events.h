// Synthetic input events and the pointer.
//
// Contract: any thread; posting never waits for the receiving application (the event is queued
// and its effect shows later). Event locations, the pointer location and warp targets are global
// screen points, origin at the top-left corner of the main display, y downwards;
// `windowLocation` is relative to the top-left corner of the target window.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace orvel {

enum class EventType : int {
  Null = 0,
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  MouseMoved = 5,
  LeftMouseDragged = 6,
  KeyDown = 10,
  KeyUp = 11,
  ScrollWheel = 22,
};

// HIDSystem: as if from the hardware; CombinedSession: the login session's combined state; Private: the
// poster's own state, apart from the user's.
enum class EventSourceState { HIDSystem, Private, CombinedSession };

// Integer fields of an event that the helper writes.
inline constexpr int kEventFieldMouseEventNumber = 0;
inline constexpr int kEventFieldClickState = 1;
inline constexpr int kEventFieldButtonNumber = 3;
inline constexpr int kEventFieldMouseSubtype = 7;
inline constexpr int kEventFieldTargetPid = 40;
inline constexpr int kEventFieldWindowUnderPointer = 91;
inline constexpr int kEventFieldWindowThatCanHandle = 92;

// A synthetic input event, as made from an event source and filled in before it is posted.
struct InputEvent {
  EventSourceState source = EventSourceState::Private;
  EventType type = EventType::Null;
  Point location;
  std::optional<Point> windowLocation;
  std::uint64_t flags = 0;
  std::uint16_t keyCode = 0;
  std::u16string unicode;  // text attached to a key event
  int scrollVertical = 0;  // line units
  int scrollHorizontal = 0;
  std::vector<std::pair<int, std::int64_t>> fields;  // in the order they were set
};

class Events {
 public:
  virtual void cgEventPost(const InputEvent& event) = 0;  // at the HID event tap: counts as user input
  virtual void cgEventPostToPid(pid_t pid, const InputEvent& event) = 0;
  virtual Point cgPointerLocation() = 0;
  virtual void cgWarpMouseCursorPosition(Point point) = 0;
  // Whether moving the mouse moves the pointer (false while the helper drives it).
  virtual void cgAssociateMouseAndMouseCursorPosition(bool connected) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~Events() = default;
};

// The installed backend's event poster.
Events& events();

}  // namespace orvel
