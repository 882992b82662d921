// The simulated desktop's toolkit: the shared application, its screens, and panels, which are
// windows of the helper's own process in the window list (at their levels, with their images,
// never shared with screen capture); and the simulated user's mouse button, which reaches a panel
// that takes the mouse.
#include <unistd.h>

#include <algorithm>

#include "platform/sim/sim_platform.h"

namespace orvel::sim {

void SimPlatform::appCreateShared() {
  // Panel mouse handlers run where the toolkit's would: on the thread of the shared application.
  std::lock_guard<std::mutex> lock(simLock_);
  mainLoop_ = RunLoop::current();
}
void SimPlatform::appSetAccessoryPolicy() {}

std::vector<Screen> SimPlatform::screens() {
  std::lock_guard<std::mutex> lock(simLock_);
  // The toolkit counts y upwards from the bottom of the first screen.
  double h = mainDisplayBounds().height;
  std::vector<Screen> list;
  for (auto& d : desktop_.displays) {
    auto flip = [h](Rect r) { return Rect{r.x, h - (r.y + r.height), r.width, r.height}; };
    Rect visible = d.visible.value_or(d.bounds);
    Screen s{d.id, flip(d.bounds), flip(visible)};
    if (d.main) list.insert(list.begin(), s); else list.push_back(s);
  }
  return list;
}

SimWindow* SimPlatform::panelWindow(PanelId id) {
  if (!id || id > panels_.size()) return nullptr;
  return desktop_.window(panels_[id - 1].number);
}

void SimPlatform::placePanelWindow(PanelId id, std::size_t index) {
  SimWindow* found = panelWindow(id);
  if (!found) return;
  SimWindow w = *found;
  w.onScreen = true;
  desktop_.windows.erase(desktop_.windows.begin() + (found - desktop_.windows.data()));
  index = std::min(index, desktop_.windows.size());
  desktop_.windows.insert(desktop_.windows.begin() + static_cast<std::ptrdiff_t>(index), std::move(w));
}

PanelId SimPlatform::panelCreate(const PanelStyle& style) {
  std::lock_guard<std::mutex> lock(simLock_);
  // A number no window of the scene has, so the panel is a window like any other to the list.
  std::uint32_t number = 1;
  for (const auto& w : desktop_.windows) number = std::max(number, w.number + 1);
  SimWindow w;
  w.number = number;
  w.owner = getpid();
  w.ownerName = "orvel-mac-helper";
  w.layer = style.level;
  double h = mainDisplayBounds().height;
  w.bounds = Rect{style.frame.x, h - (style.frame.y + style.frame.height), style.frame.width, style.frame.height};
  w.onScreen = false;
  w.shareable = false;
  w.panel = true;
  desktop_.windows.push_back(std::move(w));  // made at the back, off screen, as a new panel is
  panels_.push_back(Panel{number, style.ignoresMouse, {}});
  return static_cast<PanelId>(panels_.size());
}

void SimPlatform::panelSetFrame(PanelId id, Rect frame) {
  std::lock_guard<std::mutex> lock(simLock_);
  double h = mainDisplayBounds().height;
  if (SimWindow* w = panelWindow(id)) w->bounds = Rect{frame.x, h - (frame.y + frame.height), frame.width, frame.height};
}
void SimPlatform::panelSetLevel(PanelId id, long level) {
  std::lock_guard<std::mutex> lock(simLock_);
  if (SimWindow* w = panelWindow(id)) w->layer = level;
}
void SimPlatform::panelSetAlpha(PanelId id, double alpha) {
  std::lock_guard<std::mutex> lock(simLock_);
  if (SimWindow* w = panelWindow(id)) w->alpha = alpha;
}
void SimPlatform::panelSetImage(PanelId id, const Bitmap& image) {
  auto copy = std::make_shared<const Bitmap>(image);  // copied before the lock: images can be large
  std::lock_guard<std::mutex> lock(simLock_);
  if (SimWindow* w = panelWindow(id)) w->image = std::move(copy);
}
void SimPlatform::panelOrderFront(PanelId id) {
  std::lock_guard<std::mutex> lock(simLock_);
  SimWindow* w = panelWindow(id);
  if (!w) return;
  // In front of every window of its level and below, behind those of higher levels.
  long level = w->layer;
  std::uint32_t number = w->number;
  std::size_t index = 0;
  while (index < desktop_.windows.size() &&
         (desktop_.windows[index].layer > level || desktop_.windows[index].number == number)) {
    ++index;
  }
  std::size_t own = static_cast<std::size_t>(w - desktop_.windows.data());
  placePanelWindow(id, own < index ? index - 1 : index);
}
void SimPlatform::panelOrderAbove(PanelId id, std::uint32_t window) {
  {
    std::lock_guard<std::mutex> lock(simLock_);
    SimWindow* w = panelWindow(id);
    if (!w) return;
    std::size_t own = static_cast<std::size_t>(w - desktop_.windows.data());
    for (std::size_t i = 0; i < desktop_.windows.size(); ++i) {
      if (desktop_.windows[i].number != window || window == w->number) continue;
      placePanelWindow(id, own < i ? i - 1 : i);  // directly in front of it
      return;
    }
  }
  panelOrderFront(id);  // no such window: in front of its level
}
void SimPlatform::panelOrderOut(PanelId id) {
  std::lock_guard<std::mutex> lock(simLock_);
  if (SimWindow* w = panelWindow(id)) w->onScreen = false;
}
bool SimPlatform::panelVisible(PanelId id) {
  std::lock_guard<std::mutex> lock(simLock_);
  SimWindow* w = panelWindow(id);
  return w && w->onScreen;
}
std::uint32_t SimPlatform::panelWindowNumber(PanelId id) {
  std::lock_guard<std::mutex> lock(simLock_);
  return id && id <= panels_.size() ? panels_[id - 1].number : 0u;
}
void SimPlatform::panelSetMouseHandler(PanelId id, PanelMouseHandler handler) {
  std::lock_guard<std::mutex> lock(simLock_);
  if (id && id <= panels_.size()) panels_[id - 1].mouse = std::move(handler);
}

std::uint32_t SimPlatform::userMouse(Point point, UserMouse what) {
  double now = absoluteTime();
  PanelMouseHandler handler;
  PanelMouse event;
  std::shared_ptr<RunLoop> loop;
  std::uint32_t hit = 0;
  {
    std::lock_guard<std::mutex> lock(simLock_);
    pointer_ = point;
    desktop_.system.lastInputTime = now;  // the user's own hand on the mouse
    // The front window under the point: higher layers first, then the list's order. Panels that
    // ignore the mouse let the click through.
    const SimWindow* top = nullptr;
    for (const auto& w : desktop_.windows) {
      if (!w.onScreen || !w.bounds || !w.bounds->contains(point)) continue;
      bool passThrough = false;
      for (const auto& p : panels_) {
        if (p.number == w.number) passThrough = p.ignoresMouse;
      }
      if (passThrough) continue;
      if (!top || w.layer > top->layer) top = &w;
    }
    if (top) hit = top->number;
    PanelId target = 0;
    if (what == UserMouse::Press) {
      for (std::size_t i = 0; i < panels_.size(); ++i) {
        if (top && panels_[i].number == top->number) target = static_cast<PanelId>(i + 1);
      }
      pressedPanel_ = target;
    } else {
      target = pressedPanel_;
      pressedPanel_ = 0;
    }
    const SimWindow* w = panelWindow(target);
    if (w && w->bounds && mainLoop_) {
      handler = panels_[target - 1].mouse;
      event.down = what == UserMouse::Press;
      event.local = Point{point.x - w->bounds->x, point.y - w->bounds->y};
      loop = mainLoop_;
    }
  }
  if (handler) loop->post([handler = std::move(handler), event] { handler(event); });
  return hit;
}

}  // namespace orvel::sim
