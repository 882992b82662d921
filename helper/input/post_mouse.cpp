#include "input/post_mouse.h"

#include "job/exit_hold.h"
#include "job/job.h"

namespace orvel {

namespace {

InputEvent mouseEvent(EventSourceState source, EventType type, Point point, int clickState, std::uint32_t window) {
  InputEvent event;
  event.source = source;
  event.type = type;
  event.location = point;
  if (clickState != 0) event.fields.emplace_back(kEventFieldClickState, clickState);
  if (window != 0) {
    event.fields.emplace_back(kEventFieldWindowUnderPointer, window);
    event.fields.emplace_back(kEventFieldWindowThatCanHandle, window);
  }
  return event;
}

}  // namespace

void postClick(const InputTarget& target, std::uint32_t window, int button, int count, Point point) {
  EventSourceState source = sourceFor(target);
  EventType press = button == 1 ? EventType::RightMouseDown : EventType::LeftMouseDown;
  EventType release = button == 1 ? EventType::RightMouseUp : EventType::LeftMouseUp;
  if (count < 1) count = 1;
  // A multiple click is one gesture: an application that got only the first click of a double
  // click would select where it was asked to open. So the interrupt is tested before it begins,
  // and once the first press is out the rest follows.
  if (jobInterrupt()) return;
  if (target.global) postEvent(target, mouseEvent(source, EventType::MouseMoved, point, 0, window));
  for (int click = 1; click <= count; ++click) {
    postEvent(target, mouseEvent(source, press, point, click, window));
    pauseMs(30);
    postEvent(target, mouseEvent(source, release, point, click, window));
    pauseMs(60);
  }
}

void postScroll(const InputTarget& target, std::uint32_t window, const std::string& direction, int amount,
                Point point) {
  int vertical = -1;
  int horizontal = 0;
  if (direction == "up") {
    vertical = 1;
  } else if (direction == "left") {
    vertical = 0;
    horizontal = 1;
  } else if (direction == "right") {
    vertical = 0;
    horizontal = -1;
  }
  if (amount < 1) amount = 1;
  EventSourceState source = sourceFor(target);
  if (target.global) postEvent(target, mouseEvent(source, EventType::MouseMoved, point, 0, window));
  for (int line = 0; line < amount; ++line) {
    if (line > 0 && jobInterrupt()) return;
    InputEvent event = mouseEvent(source, EventType::ScrollWheel, point, 0, 0);
    event.scrollVertical = vertical;
    event.scrollHorizontal = horizontal;
    postEvent(target, event);
    pauseMs(15);
  }
}

void postDrag(Point from, Point to) {
  // Taken before anything moves: once the process is ending, nothing would wait for the release,
  // so the drag does not begin.
  ExitHold holdingTheButton;
  if (!holdingTheButton.held()) return;
  const InputTarget target{0, true};
  const EventSourceState source = EventSourceState::HIDSystem;
  postEvent(target, mouseEvent(source, EventType::MouseMoved, from, 0, 0));
  if (exitAwarePause(std::chrono::milliseconds(50))) return;  // not pressed yet: nothing to put back
  postEvent(target, mouseEvent(source, EventType::LeftMouseDown, from, 1, 0));
  Point at = from;
  bool exiting = exitAwarePause(std::chrono::milliseconds(80));
  for (int k = 1; k <= 12 && !exiting; ++k) {
    at = k == 12 ? to : Point{from.x + (to.x - from.x) * k / 12, from.y + (to.y - from.y) * k / 12};
    postEvent(target, mouseEvent(source, EventType::LeftMouseDragged, at, 1, 0));
    exiting = exitAwarePause(std::chrono::milliseconds(16));
  }
  if (!exiting) exitAwarePause(std::chrono::milliseconds(80));
  postEvent(target, mouseEvent(source, EventType::LeftMouseUp, at, 1, 0));
}

Point pointerLocation() { return events().cgPointerLocation(); }

void restorePointer(Point point) {
  events().cgWarpMouseCursorPosition(point);
  events().cgAssociateMouseAndMouseCursorPosition(true);
}

}  // namespace orvel
