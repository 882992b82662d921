#include "input/post_keys.h"

#include <algorithm>

namespace orvel {

namespace {
constexpr std::size_t kChunkUnits = 20;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

InputEvent keyEvent(const InputTarget& target, EventType type, std::uint16_t keyCode, std::uint64_t flags) {
  InputEvent event;
  event.source = sourceFor(target);
  event.type = type;
  event.keyCode = keyCode;
  event.flags = flags;
  return event;
}
}  // namespace

void postKey(const InputTarget& target, std::uint16_t keyCode, std::uint64_t flags) {
  postEvent(target, keyEvent(target, EventType::KeyDown, keyCode, flags));
  pauseMs(8);
  postEvent(target, keyEvent(target, EventType::KeyUp, keyCode, flags));
}

void postText(const InputTarget& target, const std::u16string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t length = std::min(kChunkUnits, text.size() - start);
    bool reachesEnd = start + length == text.size();
    if (!reachesEnd && isHighSurrogate(text[start + length - 1])) --length;
    std::u16string chunk = text.substr(start, length);
    InputEvent down = keyEvent(target, EventType::KeyDown, 0, 0);
    down.unicode = chunk;
    InputEvent up = keyEvent(target, EventType::KeyUp, 0, 0);
    up.unicode = chunk;
    postEvent(target, down);
    postEvent(target, up);
    pauseMs(10);
    start += length;
  }
}

}  // namespace orvel
