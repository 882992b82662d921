#include "platform/linux/x_session.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/linux/x_client_list.h"
#include "platform/linux/x_image_reader.h"
#include "platform/linux/x_keymap.h"
#include "platform/linux/x_reply.h"

namespace orvel::linux_desktop {
namespace {

// When every top-level window is first redirected to a pixmap of its own, the parts other windows
// covered are not in it yet: the server asks each client to paint them (Expose), and the first
// window capture gives the clients this long to do so.
constexpr auto kRepaintAfterRedirect = std::chrono::milliseconds(150);

// The display that stands for the whole root when RandR lists no monitor.
constexpr std::uint32_t kRootDisplayId = 1;

xcb_screen_t* screenNumbered(xcb_connection_t* c, int number) {
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), --number) {
    if (number == 0) return it.data;
  }
  return nullptr;
}

bool extensionPresent(xcb_connection_t* c, xcb_extension_t* extension) {
  const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
  return data && data->present;
}

}  // namespace

struct XSession::State {
  xcb_connection_t* connection = nullptr;
  int screenNumber = 0;
  xcb_window_t root = XCB_WINDOW_NONE;
  xcb_ewmh_connection_t ewmh{};
  bool ewmhAtoms = false;
  bool composite = false;  // Composite 0.2 or later: windows can be redirected and named as pixmaps
  bool monitors = false;   // RandR 1.5 or later: GetMonitors
  std::unique_ptr<XImageReader> images;
  std::unique_ptr<XKeymap> keymap;
  bool redirected = false;  // the root's children have pixmaps of their own

  // Held for every use of the connection, so that one caller's requests and replies, and the
  // state above that they change (the redirection, the image reader's shared segment, the
  // keymap), are never interleaved with another's. Taken last: nothing is called under it that
  // takes another lock.
  std::mutex xLock_;

  ~State() {
    images.reset();  // detaches the shared segment while the connection is open
    keymap.reset();
    if (ewmhAtoms) xcb_ewmh_connection_wipe(&ewmh);
    if (connection) xcb_disconnect(connection);
  }
};

XSession::XSession(std::unique_ptr<State> state) : state_(std::move(state)) {}
XSession::~XSession() = default;

std::unique_ptr<XSession> XSession::open(std::string& error) {
  const char* name = std::getenv("DISPLAY");
  auto state = std::make_unique<State>();
  State& s = *state;
  s.connection = xcb_connect(nullptr, &s.screenNumber);
  xcb_screen_t* screen = xcb_connection_has_error(s.connection) ? nullptr : screenNumbered(s.connection, s.screenNumber);
  if (!screen) {
    error = name && *name ? std::string("cannot open display ") + name : "cannot open display: DISPLAY is not set";
    return nullptr;
  }
  xcb_connection_t* c = s.connection;
  s.root = screen->root;
  xcb_prefetch_extension_data(c, &xcb_composite_id);
  xcb_prefetch_extension_data(c, &xcb_randr_id);

  xcb_intern_atom_cookie_t* atomCookies = xcb_ewmh_init_atoms(c, &s.ewmh);
  s.ewmhAtoms = xcb_ewmh_init_atoms_replies(&s.ewmh, atomCookies, nullptr);
  if (!s.ewmhAtoms) {
    error = std::string("cannot read the window manager's atoms on display ") + (name ? name : "");
    return nullptr;
  }
  if (extensionPresent(c, &xcb_composite_id)) {
    auto version = takeReply(c, xcb_composite_query_version_reply, xcb_composite_query_version(c, 0, 4));
    s.composite = version && (version->major_version > 0 || version->minor_version >= 2);
  }
  if (extensionPresent(c, &xcb_randr_id)) {
    auto version = takeReply(c, xcb_randr_query_version_reply, xcb_randr_query_version(c, 1, 5));
    s.monitors = version && (version->major_version > 1 || version->minor_version >= 5);
  }
  s.images = std::make_unique<XImageReader>(c, *screen);
  s.keymap = std::make_unique<XKeymap>(c);
  return std::unique_ptr<XSession>(new XSession(std::move(state)));
}

std::vector<XClientWindow> XSession::clientsFrontToBack() {
  std::lock_guard<std::mutex> lock(state_->xLock_);
  return readClientWindows(state_->connection, state_->ewmh, state_->screenNumber, state_->root);
}

std::optional<std::uint32_t> XSession::activeWindow() {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.xLock_);
  xcb_window_t active = XCB_WINDOW_NONE;
  xcb_generic_error_t* error = nullptr;
  bool read = xcb_ewmh_get_active_window_reply(&s.ewmh, xcb_ewmh_get_active_window(&s.ewmh, s.screenNumber), &active,
                                               &error);
  std::free(error);
  if (!read || active == XCB_WINDOW_NONE) return std::nullopt;
  return active;
}

std::vector<XDisplay> XSession::displays() {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.xLock_);
  std::vector<XDisplay> out;
  if (s.monitors) {
    auto reply = takeReply(s.connection, xcb_randr_get_monitors_reply, xcb_randr_get_monitors(s.connection, s.root, 1));
    if (reply) {
      std::uint32_t index = 0;
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        ++index;
        if (m.width == 0 || m.height == 0) continue;
        // The monitor's name (an atom) stays the same for the session; a nameless monitor gets
        // its place in the list, which can meet no name: names are atoms past the predefined ones.
        std::uint32_t id = m.name != XCB_ATOM_NONE ? m.name : index;
        out.push_back({id, Rect{double(m.x), double(m.y), double(m.width), double(m.height)}, m.primary != 0});
      }
    }
  }
  if (out.empty()) {
    auto root = takeReply(s.connection, xcb_get_geometry_reply, xcb_get_geometry(s.connection, s.root));
    if (root) out.push_back({kRootDisplayId, Rect{0, 0, double(root->width), double(root->height)}, true});
  }
  std::stable_partition(out.begin(), out.end(), [](const XDisplay& d) { return d.primary; });
  return out;
}

Point XSession::pointer() {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.xLock_);
  auto reply = takeReply(s.connection, xcb_query_pointer_reply, xcb_query_pointer(s.connection, s.root));
  if (!reply) return {};
  return {static_cast<double>(reply->root_x), static_cast<double>(reply->root_y)};
}

std::optional<Bitmap> XSession::captureWindow(std::uint32_t window) {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.xLock_);
  xcb_connection_t* c = s.connection;
  if (s.composite && !s.redirected) {
    // Automatic redirection: the server still draws the screen itself (no compositor needed),
    // and each top-level window, including those mapped later, keeps its own full image.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_composite_redirect_subwindows_checked(c, s.root, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    std::free(error);
    s.redirected = error == nullptr;
    if (s.redirected) std::this_thread::sleep_for(kRepaintAfterRedirect);
  }
  // The window itself must be on screen: while a window manager animates a window away (Openbox
  // shrinks a minimized window's frame), the frame is still mapped around an unmapped client.
  auto attributes = takeReply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, window));
  if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
  auto top = topLevelOf(c, window, s.root);
  if (!top) return std::nullopt;
  auto geometry = takeReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, *top));
  if (!geometry) return std::nullopt;
  const auto width = static_cast<std::uint16_t>(geometry->width + 2 * geometry->border_width);
  const auto height = static_cast<std::uint16_t>(geometry->height + 2 * geometry->border_width);
  if (s.redirected) {
    // Naming fails for a window that is not viewable (minimized, on another desktop).
    xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, *top, pixmap));
    if (error) {
      std::free(error);
      return std::nullopt;
    }
    std::optional<Bitmap> image = s.images->read(pixmap, 0, 0, width, height);
    xcb_free_pixmap(c, pixmap);
    return image;
  }
  // Without Composite only what the screen shows of the window can be read.
  auto screen = takeReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, s.root));
  if (!screen || geometry->x < 0 || geometry->y < 0 || geometry->x + width > screen->width ||
      geometry->y + height > screen->height) {
    return std::nullopt;
  }
  return s.images->read(s.root, geometry->x, geometry->y, width, height);
}

std::optional<Bitmap> XSession::captureRoot(Rect area) {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.xLock_);
  auto root = takeReply(s.connection, xcb_get_geometry_reply, xcb_get_geometry(s.connection, s.root));
  if (!root) return std::nullopt;
  const double left = std::max(0.0, std::round(area.x));
  const double top = std::max(0.0, std::round(area.y));
  const double right = std::min<double>(root->width, std::round(area.x + area.width));
  const double bottom = std::min<double>(root->height, std::round(area.y + area.height));
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  return s.images->read(s.root, static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                        static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(bottom - top));
}

bool XSession::sharedMemoryImages() {
  std::lock_guard<std::mutex> lock(state_->xLock_);
  return state_->images->sharedMemory();
}

bool XSession::keyboardAvailable() {
  std::lock_guard<std::mutex> lock(state_->xLock_);
  return state_->keymap->available();
}

std::optional<std::u16string> XSession::keyText(std::uint32_t evdevCode, bool shift) {
  std::lock_guard<std::mutex> lock(state_->xLock_);
  return state_->keymap->text(evdevCode + 8, shift);
}

}  // namespace orvel::linux_desktop
