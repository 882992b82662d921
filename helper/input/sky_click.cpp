// Clicking a point in a background window through the window server.
#include <iterator>
#include <optional>

#include "input/event_route.h"
#include "input/private_symbols.h"
#include "input/sky.h"
#include "input/sky_records.h"
#include "platform/clocks.h"
#include "platform/events.h"

namespace orvel {
namespace {

// Fields the window server reads to route a background click: the target window, and the tag that
// ties the events of one click together.
constexpr int kFieldWindow = 51;
constexpr int kFieldClickTag = 58;
constexpr std::int64_t kSubtypeBackground = 3;

// One event of the click sequence. Steps without a point carry (-1, -1) as both locations.
struct ClickStep {
  EventType type;
  bool atPoint;
  std::int64_t number;      // field 0
  std::int64_t clickState;  // field 1
  int waitMs;               // after posting, unless it is the last event sent
};

// A move, a press and release away from any point, then the click itself; the last two events are
// the second click of a double click. The wait after the fifth is the gap before a second click, so
// a single click ends without it.
constexpr ClickStep kSequence[] = {
    {EventType::MouseMoved, true, 2, 0, 15},
    {EventType::LeftMouseDown, false, 1, 1, 1},
    {EventType::LeftMouseUp, false, 2, 1, 100},
    {EventType::LeftMouseDown, true, 3, 1, 1},
    {EventType::LeftMouseUp, true, 3, 1, 80},
    {EventType::LeftMouseDown, true, 3, 2, 1},
    {EventType::LeftMouseUp, true, 3, 2, 0},
};

InputEvent skyClickEvent(const ClickStep& step, Point point, Point inWindow, pid_t pid, std::uint32_t window,
                         std::int64_t tag) {
  InputEvent e;
  e.source = EventSourceState::HIDSystem;
  e.type = step.type;
  e.location = step.atPoint ? point : Point{-1, -1};
  e.fields = {
      {kEventFieldMouseEventNumber, step.number},
      {kEventFieldClickState, step.clickState},
      {kEventFieldButtonNumber, 0},
      {kEventFieldMouseSubtype, kSubtypeBackground},
      {kEventFieldTargetPid, pid},
      {kFieldWindow, window},
      {kFieldClickTag, tag},
      {kEventFieldWindowUnderPointer, window},
      {kEventFieldWindowThatCanHandle, window},
  };
  e.windowLocation = step.atPoint ? inWindow : Point{-1, -1};
  return e;
}

}  // namespace

bool skyClick(pid_t pid, std::uint32_t window, int clickCount, double x, double y, Rect bounds) {
  const SpiSlots& slots = spi();
  for (SpiSlot needed : {kSpiPostEventRecordTo, kSpiGetProcessForPID, kSpiEventPostToPid,
                         kSpiEventSetIntegerValueField, kSpiEventSetWindowLocation}) {
    if (!slots.has(needed)) return false;
  }
  if ((clickCount != 1 && clickCount != 2) || window == 0) return false;
  Point inWindow{x - bounds.x, y - bounds.y};
  if (!Rect{0, 0, bounds.width, bounds.height}.contains(inWindow)) return false;
  ProcessSerialNumber psn;
  if (!skyProcess(pid, psn)) return false;
  auto tag = static_cast<std::int64_t>(clocks().uptimeNanoseconds() % 1000000000u);

  // A process that is not frontmost handles the click as the active application, and is told
  // afterwards that it no longer is.
  std::optional<RunningApp> front = workspace().frontmostApplication();
  bool activated = false;
  if (!front || front->pid != pid) {
    activated = skyPostRecord(psn, SkyRecord::Activate, window);
    if (activated) pauseMs(10);
  }
  const std::size_t last = clickCount == 2 ? std::size(kSequence) - 1 : std::size(kSequence) - 3;
  for (std::size_t i = 0; i <= last; ++i) {
    const ClickStep& step = kSequence[i];
    InputEvent event = skyClickEvent(step, Point{x, y}, inWindow, pid, window, tag);
    skyLight().slEventPostToPid(pid, event);
    events().cgEventPostToPid(pid, event);
    if (i < last && step.waitMs > 0) pauseMs(step.waitMs);
  }
  if (activated) {
    pauseMs(100);
    skyPostRecord(psn, SkyRecord::Deactivate, window);
    pauseMs(10);
  }
  return true;
}

}  // namespace orvel
