#include "platform/linux/x_window_layers.h"

#include <optional>

namespace orvel::linux_desktop {
namespace {

std::optional<long> layerOfType(const xcb_ewmh_connection_t& e, xcb_atom_t type) {
  if (type == e._NET_WM_WINDOW_TYPE_NORMAL || type == e._NET_WM_WINDOW_TYPE_DIALOG ||
      type == e._NET_WM_WINDOW_TYPE_SPLASH) {
    return kNormalLayer;
  }
  if (type == e._NET_WM_WINDOW_TYPE_DESKTOP) return kDesktopLayer;
  // EWMH's "menu" is a torn-off menu; toolbars and utility windows are palettes that float over
  // their application's windows, like the Mac's floating panels.
  if (type == e._NET_WM_WINDOW_TYPE_TOOLBAR || type == e._NET_WM_WINDOW_TYPE_UTILITY ||
      type == e._NET_WM_WINDOW_TYPE_MENU) {
    return kFloatingLayer;
  }
  if (type == e._NET_WM_WINDOW_TYPE_DOCK) return kDockLayer;
  if (type == e._NET_WM_WINDOW_TYPE_NOTIFICATION) return kStatusLayer;
  if (type == e._NET_WM_WINDOW_TYPE_DROPDOWN_MENU || type == e._NET_WM_WINDOW_TYPE_POPUP_MENU ||
      type == e._NET_WM_WINDOW_TYPE_COMBO) {
    return kPopUpMenuLayer;
  }
  if (type == e._NET_WM_WINDOW_TYPE_TOOLTIP) return kHelpLayer;
  if (type == e._NET_WM_WINDOW_TYPE_DND) return kDraggingLayer;
  return std::nullopt;
}

}  // namespace

long windowLayer(const xcb_ewmh_connection_t& ewmh, std::span<const xcb_atom_t> types, bool above) {
  long layer = kNormalLayer;
  for (xcb_atom_t type : types) {
    if (auto known = layerOfType(ewmh, type)) {
      layer = *known;
      break;
    }
  }
  // "Always on top" lifts an ordinary window to the floating panels, never a higher one down.
  if (above && layer == kNormalLayer) layer = kFloatingLayer;
  return layer;
}

bool isPopUpType(const xcb_ewmh_connection_t& ewmh, std::span<const xcb_atom_t> types) {
  for (xcb_atom_t type : types) {
    if (auto known = layerOfType(ewmh, type)) return *known >= kStatusLayer;
  }
  return false;
}

}  // namespace orvel::linux_desktop
