// The application toolkit: the shared application, its screens and the overlay's panels.
//
// Contract:
// - Threads: every call here runs on the main thread only (the thread that runs the shared
//   application's event loop); other threads post work to it.
// - Blocking: calls do not wait for other applications.
// - Ownership: panels live until the process ends; a PanelId stays valid and 0 is never one.
// - Coordinates: screen frames and panel frames are toolkit coordinates, origin at the
//   bottom-left corner of the first screen, y upwards — not the global top-left points the
//   other facilities use.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/value.h"

namespace orvel {

// A screen of the toolkit, in bottom-left coordinates (origin at the bottom-left of the first
// screen, y upwards).
struct Screen {
  std::uint32_t displayID = 0;
  Rect frame;
  Rect visibleFrame;
};

using PanelId = std::uint32_t;

// A press or release of the user's mouse button on a panel that takes the mouse. `local` is in
// points from the panel's top-left corner, y downwards. A release goes to the panel that got the
// press, wherever the pointer is then (as a button tracks the mouse while it is held down).
struct PanelMouse {
  bool down = false;
  Point local;
};
using PanelMouseHandler = std::function<void(const PanelMouse&)>;

struct PanelStyle {
  long level = 0;
  bool ignoresMouse = true;
  Rect frame;  // bottom-left coordinates
};

class Toolkit {
 public:
  virtual void appCreateShared() = 0;
  virtual void appSetAccessoryPolicy() = 0;  // no Dock icon, no menu bar
  virtual std::vector<Screen> screens() = 0;
  virtual PanelId panelCreate(const PanelStyle& style) = 0;
  virtual void panelSetFrame(PanelId panel, Rect frame) = 0;  // bottom-left coordinates
  virtual void panelSetLevel(PanelId panel, long level) = 0;
  virtual void panelSetAlpha(PanelId panel, double alpha) = 0;
  virtual void panelSetImage(PanelId panel, const Bitmap& image) = 0;  // copied; the caller keeps its own
  virtual void panelOrderFront(PanelId panel) = 0;
  virtual void panelOrderAbove(PanelId panel, std::uint32_t window) = 0;
  virtual void panelOrderOut(PanelId panel) = 0;
  virtual bool panelVisible(PanelId panel) = 0;
  // The handler runs on the main thread for each press and release on the panel; a panel that
  // ignores the mouse never gets one (clicks go through it to what lies below).
  virtual void panelSetMouseHandler(PanelId panel, PanelMouseHandler handler) = 0;
  // The panel's window-server number (0 until it has one).
  virtual std::uint32_t panelWindowNumber(PanelId panel) = 0;

 protected:
  // The installed platform owns its facilities; nobody deletes one through this interface.
  virtual ~Toolkit() = default;
};

// The installed backend's toolkit.
Toolkit& toolkit();

}  // namespace orvel
