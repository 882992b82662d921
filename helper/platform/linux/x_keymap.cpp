/*
 * Tracks the core keyboard's XKB keymap to turn key codes into text. The constructor sets up XKB,
 * selects keyboard, map and group events, and loads the keymap. From the keymap, setLayout builds
 * two states, one without modifiers and one with shift, both locked to the group in use.
 * available() and text() first drain queued events in takeEvents, which either reloads the keymap
 * or only rebuilds the two states, as the events require.
 */
#include "platform/linux/x_keymap.h"

// xcb's XKB header names a member `explicit`, a C++ keyword: renamed while it is read.
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/linux/x_reply.h"
#include "platform/text.h"

namespace orvel::linux_desktop {
namespace {

// XKB sends all its events under one event code, told apart by this header.
struct XkbEventHeader {
  // The generic event code, which equals firstEvent_ for every XKB event.
  std::uint8_t responseType;
  // The XKB subtype that the switch in takeEvents dispatches on.
  std::uint8_t xkbType;
  std::uint16_t sequence;
  xcb_timestamp_t time;
  // Compared with device_ so that events of other keyboards are skipped.
  std::uint8_t deviceID;
};

// The keymap and the layout in use: new keyboards (a new key code range), changes of the map, and
// changes of the group (a layout switch).
bool selectKeyboardEvents(xcb_connection_t* c, std::int32_t device) {
  constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                    XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr std::uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                      XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                      XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                      XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  constexpr std::uint16_t kGroupParts =
      XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
  xcb_xkb_select_events_details_t details{};
  // The affect and detail masks are equal, so each named detail is selected rather than
  // deselected; the map parts go in the same pair of arguments.
  details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = kGroupParts;
  details.stateDetails = kGroupParts;
  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_xkb_select_events_aux_checked(c, static_cast<xcb_xkb_device_spec_t>(device), kEvents, 0, 0, kMapParts,
                                           kMapParts, &details));
  std::free(error);
  // The error is freed before the return; only whether it was null is used.
  return error == nullptr;
}

}  // namespace

XKeymap::XKeymap(xcb_connection_t* connection) : connection_(connection) {
  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context_) return;
  std::uint16_t major = 0, minor = 0;
  std::uint8_t firstError = 0;
  if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &firstEvent_,
                                   &firstError)) {
    return;
  }
  // Events are selected before the keymap is read, so a change made after the read still reaches
  // takeEvents.
  device_ = xkb_x11_get_core_keyboard_device_id(connection);
  // Each early return leaves device_ negative or no keymap loaded, and available() then reports
  // false.
  if (device_ < 0) return;
  selectKeyboardEvents(connection, device_);
  loadKeymap();
}

XKeymap::~XKeymap() {
  freeKeymap();
  if (context_) xkb_context_unref(context_);
}

void XKeymap::freeKeymap() {
  if (plain_) xkb_state_unref(plain_);
  if (shifted_) xkb_state_unref(shifted_);
  if (keymap_) xkb_keymap_unref(keymap_);
  // Nulling the pointers lets loadKeymap and the destructor call this repeatedly.
  plain_ = shifted_ = nullptr;
  keymap_ = nullptr;
}

void XKeymap::loadKeymap() {
  freeKeymap();
  keymap_ = xkb_x11_keymap_new_from_device(context_, connection_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap_) return;
  std::uint32_t layout = 0;
  if (xkb_state* current = xkb_x11_state_new_from_device(keymap_, connection_, device_)) {
    // The server's current effective group; when the state cannot be read, the first group, 0, is
    // used.
    layout = xkb_state_serialize_layout(current, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_unref(current);
  }
  setLayout(layout);
}

void XKeymap::setLayout(std::uint32_t layout) {
  if (!keymap_) return;
  if (plain_) xkb_state_unref(plain_);
  if (shifted_) xkb_state_unref(shifted_);
  plain_ = xkb_state_new(keymap_);
  shifted_ = xkb_state_new(keymap_);
  layout_ = layout;
  xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
  // If Shift's index is 0, the mask is 1; a keymap without Shift gives 0, and shifted_ then
  // matches plain_.
  xkb_mod_mask_t shiftMask = shift == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << shift;
  // The arguments are depressed, latched and locked modifiers, then depressed, latched and locked
  // layout, so the group is set as locked.
  if (plain_) xkb_state_update_mask(plain_, 0, 0, 0, 0, 0, layout);
  if (shifted_) xkb_state_update_mask(shifted_, shiftMask, 0, 0, 0, 0, layout);
}

void XKeymap::takeEvents() {
  bool reload = false;
  std::optional<std::uint32_t> layout;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    XReply<xcb_generic_event_t> owned(event);
    // 0x7f drops the sent-event bit; errors and other events are freed by `owned` and discarded.
    if (device_ < 0 || (event->response_type & 0x7f) != firstEvent_) continue;
    const auto* header = reinterpret_cast<const XkbEventHeader*>(event);
    if (header->deviceID != device_) continue;
    switch (header->xkbType) {
      case XCB_XKB_NEW_KEYBOARD_NOTIFY:
        // A new keyboard whose key codes differ; others keep the keymap.
        if (reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(event)->changed &
            XCB_XKB_NKN_DETAIL_KEYCODES) {
          reload = true;
        }
        break;
      case XCB_XKB_MAP_NOTIFY:
        reload = true;
        break;
      case XCB_XKB_STATE_NOTIFY:
        // The effective group; when several state events are queued, the last one wins.
        layout = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event)->group;
        break;
      default:
        break;
    }
  }
  if (reload) {
    // Many queued map events cost one reload, and a pending group change is dropped because
    // loadKeymap reads the group afresh.
    loadKeymap();  // reads the layout in use too
  } else if (layout && *layout != layout_) {
    // The states are rebuilt only when the group actually changed.
    setLayout(*layout);
  }
}

bool XKeymap::available() {
  if (device_ < 0) return false;
  takeEvents();
  return plain_ && shifted_;
}

std::optional<std::u16string> XKeymap::text(std::uint32_t keycode, bool shift) {
  if (!available()) return std::nullopt;
  char utf8[16];
  int length = xkb_state_key_get_utf8(shift ? shifted_ : plain_, keycode, utf8, sizeof utf8);
  // The return value is the length needed without the terminator: 16 or more means the text was
  // cut off, and 0 means the key gives none.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof utf8) return std::nullopt;
  return toUtf16(validUtf8(std::string_view(utf8, static_cast<std::size_t>(length))));
}

}  // namespace orvel::linux_desktop
