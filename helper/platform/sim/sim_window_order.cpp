/*
 * Reorders the desktop's front-to-back window list and an application's element children, and sets
 * which application is active. reorderLayer is the single primitive for windows: it collects the
 * list indices a layer occupies, asks a callback for a permutation of them, and moves the windows
 * into those same indices. bringWindowsForward and raiseWithinApp build their permutations with
 * stable_partition and rotate. bringAppForward and passActivationOn also set the active flags;
 * passActivationOn chooses the next application by scanning the list from the front.
 */
#include "platform/sim/sim_window_order.h"

#include <algorithm>
#include <map>
#include <vector>

namespace orvel::sim {

namespace {

bool isWindowElement(const SimApp& app, std::uint64_t serial) {
  auto it = app.elements.find(serial);
  if (it == app.elements.end()) return false;
  auto role = it->second.attrs.find("AXRole");
  return role != it->second.attrs.end() && role->second.asString() && *role->second.asString() == "AXWindow";
}

// Puts the windows of one layer in a new order within the places that layer holds in the list:
// `order` gets the layer's windows front to back and answers them in their new order.
void reorderLayer(Desktop& desktop, long layer,
                  const std::function<std::vector<std::size_t>(const std::vector<std::size_t>&)>& order) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < desktop.windows.size(); ++i) {
    if (desktop.windows[i].layer == layer) places.push_back(i);
  }
  // The answer must be a permutation of `places`: the k-th index returned lands in places[k]. For
  // example, places {1, 4, 6} with answer {4, 1, 6} swaps the windows at 1 and 4.
  std::vector<std::size_t> from = order(places);
  std::vector<SimWindow> moved;
  moved.reserve(from.size());
  // All windows are moved out before any is written back, so no index is read after it has been
  // overwritten.
  for (std::size_t i : from) moved.push_back(std::move(desktop.windows[i]));
  for (std::size_t k = 0; k < places.size(); ++k) desktop.windows[places[k]] = std::move(moved[k]);
}

}  // namespace

void bringWindowsForward(Desktop& desktop, const std::function<bool(const SimWindow&)>& moving) {
  std::map<long, bool> layers;  // layer → whether a window of it moves
  // Each layer is recorded once; a layer with no moving window is skipped below and left
  // untouched.
  for (const auto& w : desktop.windows) layers[w.layer] = layers[w.layer] || moving(w);
  for (const auto& [layer, moves] : layers) {
    if (!moves) continue;
    reorderLayer(desktop, layer, [&](const std::vector<std::size_t>& places) {
      std::vector<std::size_t> order = places;
      // stable_partition keeps the relative order within the moving windows and within the rest.
      std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return moving(desktop.windows[i]); });
      return order;
    });
  }
}

void raiseWithinApp(Desktop& desktop, std::uint32_t number) {
  const SimWindow* raised = desktop.window(number);
  if (!raised) return;
  pid_t owner = raised->owner;
  reorderLayer(desktop, raised->layer, [&](const std::vector<std::size_t>& places) {
    std::vector<std::size_t> order = places;
    auto self = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return desktop.windows[i].number == number; });
    // This is the owner's first window in this layer, possibly the raised window itself, in which
    // case nothing rotates.
    auto appFront = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return desktop.windows[i].owner == owner; });
    // The application's front window comes first, so it is at the raised window or before it.
    if (appFront < self) std::rotate(appFront, self, self + 1);
    return order;
  });
}

void makeFirstWindowElement(SimApp& app, std::uint64_t window) {
  auto root = app.elements.find(app.root);
  if (root == app.elements.end() || !isWindowElement(app, window)) return;
  auto& children = root->second.children;
  auto self = std::find(children.begin(), children.end(), window);
  // A window that is not one of the root's children is left where it is.
  if (self == children.end()) return;
  auto first = std::find_if(children.begin(), children.end(), [&](std::uint64_t s) { return isWindowElement(app, s); });
  // Only the span from the first window element to this one rotates; children that are not windows
  // and stand before it keep their places.
  if (first < self) std::rotate(first, self, self + 1);
}

void bringAppForward(Desktop& desktop, SimApp& app, bool allWindows) {
  // Exactly one application ends up active: every other application's flag is cleared.
  for (auto& other : desktop.apps) other.info.active = &other == &app;
  app.info.hidden = false;
  pid_t pid = app.info.pid;
  if (allWindows) {
    bringWindowsForward(desktop, [pid](const SimWindow& w) { return w.owner == pid && !w.panel; });
    return;
  }
  auto front = std::find_if(desktop.windows.begin(), desktop.windows.end(),
                            [pid](const SimWindow& w) { return w.owner == pid && !w.panel && w.onScreen; });
  if (front == desktop.windows.end()) return;
  std::uint32_t number = front->number;
  bringWindowsForward(desktop, [number](const SimWindow& w) { return w.number == number; });
}

void passActivationOn(Desktop& desktop, pid_t quit) {
  for (const auto& w : desktop.windows) {
    // Only normal windows count: layer 0, on screen, not a panel, and not owned by the quitting
    // application.
    if (w.owner == quit || w.layer != 0 || !w.onScreen || w.panel) continue;
    SimApp* next = desktop.app(w.owner);
    // Windows of a missing, terminated or hidden application are passed over; when none qualifies,
    // no application's active flag changes.
    if (!next || next->info.terminated || next->info.hidden) continue;
    for (auto& other : desktop.apps) other.info.active = &other == next;
    return;
  }
}

}  // namespace orvel::sim
