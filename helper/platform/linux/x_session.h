// One connection to the X server of $DISPLAY, with the atoms and extensions the backend reads:
// EWMH from the window manager (client list in stacking order, active window, each client's pid,
// title, type and state), RandR for the displays, Composite (and MIT-SHM where the server has it)
// for images of windows and displays, and XKB for the keyboard layout.
//
// Contract:
// - Threads: any thread; one lock (xLock_, in x_session.cpp) orders the requests on the connection.
// - Blocking: every call is a round trip to the X server only (never to another application), so
//   it returns promptly unless the server itself is stuck.
// - Coordinates: root-window pixels, origin at the top-left of the root window, y downwards. The
//   session has one point per pixel, so these are also the global screen points of the platform.
// - Text: titles and class names are made valid UTF-8 here, where they enter.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/value.h"

namespace orvel::linux_desktop {

// One top-level window: a client window the window manager manages, or a pop-up it does not
// (an open menu, a tooltip: override-redirect windows that say what they are by their type).
struct XClientWindow {
  std::uint32_t window = 0;  // the client window's id: the number the window list gives
  pid_t pid = 0;             // _NET_WM_PID; 0 when the client does not say
  std::string title;         // _NET_WM_NAME, else WM_NAME
  std::string wmClass;       // the class part of WM_CLASS ("Mousepad")
  std::string wmInstance;    // the instance part of WM_CLASS ("mousepad")
  Rect frame;                // with the window manager's decorations
  Rect client;               // the client area alone
  bool viewable = false;     // mapped (on the current desktop, not minimized)
  bool minimized = false;    // _NET_WM_STATE_HIDDEN
  long layer = 0;            // on the Mac's scale (x_window_layers.h): 0 for ordinary windows and
                             // dialogs, negative for the desktop, higher for docks, menus and tooltips
  bool managed = true;       // false for a pop-up the window manager does not manage
};

// One display (a RandR monitor, or the whole root window when RandR lists none).
struct XDisplay {
  std::uint32_t id = 0;  // stable for the session; never 0
  Rect bounds;
  bool primary = false;
};

class XSession {
 public:
  // Opens $DISPLAY; nullptr with `error` set ("cannot open display :99") when it cannot.
  static std::unique_ptr<XSession> open(std::string& error);
  ~XSession();

  // The managed client windows (_NET_CLIENT_LIST_STACKING) and the pop-ups on screen, front to
  // back in the server's stacking order of their frames.
  std::vector<XClientWindow> clientsFrontToBack();
  // The window manager's active window (_NET_ACTIVE_WINDOW); nullopt when none.
  std::optional<std::uint32_t> activeWindow();
  // The displays, the primary one first.
  std::vector<XDisplay> displays();
  Point pointer();

  // Images in bitmap.h's format (opaque), one pixel per root pixel. A window's image is its
  // frame's whole content (decorations included) even where other windows cover it: every
  // top-level window is redirected to a pixmap of its own (Composite, automatic redirection, made
  // on the first window capture, which waits for the windows to paint their pixmaps); nullopt
  // when the window is gone, not on screen (minimized, another desktop) or cannot be read. The
  // root's image is what the screen shows in `area`, clipped to the root; nullopt when nothing of
  // it is on the root.
  std::optional<Bitmap> captureWindow(std::uint32_t window);
  std::optional<Bitmap> captureRoot(Rect area);
  // Whether images come through shared memory (MIT-SHM) rather than over the socket.
  bool sharedMemoryImages();

  // The text of an evdev key code (X key code minus 8) with or without shift, in the layout in
  // use; nullopt when the layout gives no character. Answered from memory (x_keymap.h).
  bool keyboardAvailable();
  std::optional<std::u16string> keyText(std::uint32_t evdevCode, bool shift);

 private:
  struct State;
  explicit XSession(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orvel::linux_desktop
