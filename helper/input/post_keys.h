// Typing: one key with its modifier flags, and text carried by key events.
//
// Contract: runs on the calling thread (the work queue in serve) and blocks for the waits between
// events (8 ms per key; 10 ms per text chunk); returns when every event has been posted. Nothing
// checks that the events had an effect.
#pragma once

#include <cstdint>
#include <string>

#include "input/event_route.h"

namespace orvel {

// Key-down, 8 ms, key-up, both carrying exactly `flags` (no separate modifier key events).
void postKey(const InputTarget& target, std::uint16_t keyCode, std::uint64_t flags);

// The text in chunks of at most 20 UTF-16 units, each a key-down and key-up of key 0 carrying the
// chunk as its string, 10 ms apart. A chunk never ends between the halves of a surrogate pair.
void postText(const InputTarget& target, const std::u16string& text);

}  // namespace orvel
