// copy: presses Command-C in whatever application is in front, as if on the keyboard.
#include "input/key_combo.h"
#include "platform/events.h"
#include "platform/system_facts.h"
#include "service/cli.h"

namespace orvel {

namespace {
constexpr std::uint16_t kKeyC = 8;

InputEvent copyKey(EventType type) {
  InputEvent event;
  event.source = EventSourceState::CombinedSession;
  event.type = type;
  event.keyCode = kKeyC;
  event.flags = kFlagCommand;
  return event;
}
}  // namespace

int toolCopy(const Arguments&) {
  if (!systemFacts().axIsProcessTrusted()) return 3;
  // At the device-level tap, with no pause: the tool only starts the copy; the desktop app reads
  // the pasteboard when it sees fit.
  events().cgEventPost(copyKey(EventType::KeyDown));
  events().cgEventPost(copyKey(EventType::KeyUp));
  return 0;
}

}  // namespace orvel
