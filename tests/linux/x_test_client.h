// A second X client for the tests of the X session: it makes plain windows of its own (one
// colour, a given EWMH type, managed or override-redirect) and asks the window manager to
// activate, raise, move and minimize windows, the way a pager or a task bar does; it also adds
// and removes RandR monitors.
//
// Thread: the test thread. Blocking: round trips to the X server only; nothing waits for the
// window manager to act (tests poll the window list for that). Ownership: the client owns its
// connection and the windows it made, which go with it.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::test {

struct TestWindowLook {
  int x = 100, y = 100;
  std::uint16_t width = 300, height = 200;
  std::uint32_t pixel = 0xff0000;  // the server's 24-bit TrueColor pixel: 0xRRGGBB
  std::string title = "orvel test window";
  std::string windowType;  // "_NET_WM_WINDOW_TYPE_…"; empty: none set
  bool overrideRedirect = false;
};

class XTestClient {
 public:
  XTestClient();  // fails the running test (and leaves ok() false) without a display
  ~XTestClient();
  XTestClient(const XTestClient&) = delete;
  XTestClient& operator=(const XTestClient&) = delete;

  bool ok() const { return connection_ != nullptr; }
  // Makes and maps a window that says it belongs to this process (_NET_WM_PID, WM_CLASS
  // "orvel-test"/"OrvelTest").
  xcb_window_t makeWindow(const TestWindowLook& look);

  void activate(xcb_window_t window);
  // Raises the window to the top of its layer without giving it the focus.
  void raise(xcb_window_t window);
  void moveTo(xcb_window_t window, int x, int y);
  void minimize(xcb_window_t window);
  // A RandR monitor of the given name over part of the screen (as `xrandr --setmonitor` makes
  // one), and its removal.
  void addMonitor(const std::string& name, int x, int y, std::uint16_t width, std::uint16_t height);
  void removeMonitor(const std::string& name);

 private:
  xcb_atom_t atom(const std::string& name);
  void flush();

  xcb_connection_t* connection_ = nullptr;
  xcb_ewmh_connection_t ewmh_{};
  int screenNumber_ = 0;
  xcb_screen_t* screen_ = nullptr;
  std::vector<xcb_window_t> made_;
};

}  // namespace orvel::test
