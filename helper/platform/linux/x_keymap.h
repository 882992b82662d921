// The core keyboard's layout as the X server holds it (XKB), read through xkbcommon: which text a
// key gives with or without shift in the layout (group) in use. The keymap is read once and read
// again when the server says it changed; the layout in use follows the server's state events.
//
// Contract:
// - Threads: not thread-safe; the X session calls it under its connection lock.
// - Blocking: text() answers from memory after draining the events already on the connection
//   (no round trip); reading the keymap anew takes a few round trips, only after a change.
// - The connection's events: this class selects XKB's keyboard, map and layout events, and it is
//   the only reader of events on the connection: it drops anything else that arrives (errors of
//   requests nobody checked).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace orvel::linux_desktop {

class XKeymap {
 public:
  explicit XKeymap(xcb_connection_t* connection);
  ~XKeymap();
  XKeymap(const XKeymap&) = delete;
  XKeymap& operator=(const XKeymap&) = delete;

  // Whether the server has XKB and a keymap could be read.
  bool available();
  // The text of the key with X key code `keycode` (evdev code + 8) in the layout in use, shift
  // down or not and no other modifier; nullopt when it gives none (arrows, modifiers, dead keys).
  std::optional<std::u16string> text(std::uint32_t keycode, bool shift);

 private:
  void takeEvents();
  void loadKeymap();
  void freeKeymap();
  void setLayout(std::uint32_t layout);

  xcb_connection_t* connection_;
  xkb_context* context_ = nullptr;
  std::int32_t device_ = -1;  // the core keyboard's XKB device; -1 when XKB is missing
  std::uint8_t firstEvent_ = 0;
  xkb_keymap* keymap_ = nullptr;
  std::uint32_t layout_ = 0;   // the effective group
  xkb_state* plain_ = nullptr;    // that layout without modifiers
  xkb_state* shifted_ = nullptr;  // that layout with shift
};

}  // namespace orvel::linux_desktop
