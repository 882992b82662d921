/*
 * Opens a second X connection on the default display and acts as an outside client toward the
 * window manager. It creates and maps windows on the chosen screen's root, and sends EWMH and
 * ICCCM client messages to the root to activate, restack, move or iconify a window. It also
 * defines and deletes RandR monitors on that root. Every request ends with a round trip, so its
 * effects have reached the server before the call returns. The constructor stores the connection
 * only after every step has succeeded, so a failed setup leaves ok() false and the destructor with
 * nothing to undo.
 */
#include "linux/x_test_client.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>

namespace orvel::test {

XTestClient::XTestClient() {
  // xcb_connect fills screenNumber_ from the display name, for example 0 for ":1.0"; the same
  // number picks the screen below and addresses the EWMH requests later.
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber_);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    ADD_FAILURE() << "the test client cannot open the display";
    return;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber_; ++i) xcb_screen_next(&it);
  screen_ = it.data;
  // If the atoms cannot be read, connection_ stays null, so ok() is false and the destructor skips
  // the wipe and the disconnect.
  if (!xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(c, &ewmh_), nullptr)) {
    xcb_disconnect(c);
    ADD_FAILURE() << "the test client cannot read the EWMH atoms";
    return;
  }
  connection_ = c;
}

XTestClient::~XTestClient() {
  if (!connection_) return;
  // Windows this client made are destroyed before the disconnect, in the order they were made.
  for (xcb_window_t w : made_) xcb_destroy_window(connection_, w);
  xcb_ewmh_connection_wipe(&ewmh_);
  xcb_disconnect(connection_);
}

xcb_atom_t XTestClient::atom(const std::string& name) {
  // only_if_exists is 0, so a name the server has not seen yet is interned rather than answered
  // with no atom; only a failed reply gives XCB_ATOM_NONE.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return value;
}

void XTestClient::flush() {
  // A round trip, so that everything sent has reached the server (and the window manager may act).
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

xcb_window_t XTestClient::makeWindow(const TestWindowLook& look) {
  xcb_connection_t* c = connection_;
  xcb_window_t w = xcb_generate_id(c);
  // The values must follow the ascending bit order of the mask given below, with BACK_PIXEL before
  // OVERRIDE_REDIRECT.
  const std::uint32_t values[] = {look.pixel, look.overrideRedirect ? 1u : 0u};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen_->root, static_cast<std::int16_t>(look.x),
                    static_cast<std::int16_t>(look.y), look.width, look.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  // Recorded before any property is set, so the destructor removes the window even if a later step
  // fails the test.
  made_.push_back(w);
  xcb_ewmh_set_wm_pid(&ewmh_, w, static_cast<std::uint32_t>(getpid()));
  xcb_ewmh_set_wm_name(&ewmh_, w, static_cast<std::uint32_t>(look.title.size()), look.title.c_str());
  static const char kClass[] = "orvel-test\0OrvelTest";
  // sizeof counts both terminating NULs (10 + 1 + 9 + 1 = 21 bytes), which WM_CLASS needs as two
  // NUL-ended strings, instance then class.
  xcb_icccm_set_wm_class(c, w, sizeof kClass, kClass);
  if (!look.windowType.empty()) {
    xcb_atom_t type = atom(look.windowType);
    xcb_ewmh_set_wm_window_type(&ewmh_, w, 1, &type);
  }
  // Placed where asked: the position is the user's, not the window manager's to choose.
  xcb_size_hints_t hints{};
  // The 1 marks the position as user-specified.
  xcb_icccm_size_hints_set_position(&hints, 1, look.x, look.y);
  xcb_icccm_set_wm_normal_hints(c, w, &hints);
  xcb_map_window(c, w);
  flush();
  return w;
}

void XTestClient::activate(xcb_window_t window) {
  // XCB_CURRENT_TIME and the OTHER source type present the request the way a pager would.
  xcb_ewmh_request_change_active_window(&ewmh_, screenNumber_, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                        XCB_CURRENT_TIME, XCB_WINDOW_NONE);
  flush();
}

void XTestClient::raise(xcb_window_t window) {
  xcb_ewmh_request_restack_window(&ewmh_, screenNumber_, window, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE);
  flush();
}

void XTestClient::moveTo(xcb_window_t window, int x, int y) {
  // Only the X and Y flags are set, so the zero width and height are ignored and the size stays as
  // it is.
  xcb_ewmh_request_moveresize_window(
      &ewmh_, screenNumber_, window, XCB_GRAVITY_NORTH_WEST, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
      static_cast<xcb_ewmh_moveresize_window_opt_flags_t>(XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y),
      static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0);
  flush();
}

void XTestClient::minimize(xcb_window_t window) {
  // ICCCM: a WM_CHANGE_STATE message asking for the iconic state.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom("WM_CHANGE_STATE");
  message.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
  // Sent to the root with the substructure masks, so the client that redirects the root's
  // substructure, the window manager, receives it; propagate is 0.
  xcb_send_event(connection_, 0, screen_->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  flush();
}

void XTestClient::addMonitor(const std::string& name, int x, int y, std::uint16_t width, std::uint16_t height) {
  xcb_randr_monitor_info_t monitor{};
  monitor.name = atom(name);
  monitor.x = static_cast<std::int16_t>(x);
  monitor.y = static_cast<std::int16_t>(y);
  monitor.width = width;
  monitor.height = height;
  // The physical size is derived from the pixels, for example a 1920×1080 monitor gets 480×270 mm.
  monitor.width_in_millimeters = width / 4u;
  monitor.height_in_millimeters = height / 4u;
  // The server takes monitor requests only from clients that said they speak RandR 1.5.
  std::free(xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
  // Put together here: Debian's libxcb-randr 1.15 leaves one part of this request uninitialised
  // (a length from the stack), which fails an assertion in libxcb at random.
  xcb_randr_set_monitor_request_t header{};
  header.window = screen_->root;
  // Two iovecs follow the request (count 2) under the RandR extension; the last field marks a
  // request with no reply.
  static const xcb_protocol_request_t kSetMonitor = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
  // xcb_send_request uses the two iovecs before the vector it receives for its own header data, so
  // parts[0] and parts[1] are left free and the request starts at parts[2].
  iovec parts[4];
  parts[2] = {&header, sizeof header};
  parts[3] = {&monitor, sizeof monitor};
  xcb_void_cookie_t cookie{xcb_send_request(connection_, XCB_REQUEST_CHECKED, &parts[2], &kSetMonitor)};
  // Because the request is checked, this waits for the server's answer, and a refusal arrives here
  // as an error rather than as an event.
  xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
  EXPECT_EQ(error, nullptr) << "the server refused the monitor";
  std::free(error);
}

void XTestClient::removeMonitor(const std::string& name) {
  // atom(name) interns the same name that addMonitor used, so it finds that monitor.
  xcb_generic_error_t* error =
      xcb_request_check(connection_, xcb_randr_delete_monitor_checked(connection_, screen_->root, atom(name)));
  EXPECT_EQ(error, nullptr) << "the server refused to remove the monitor";
  std::free(error);
}

}  // namespace orvel::test
