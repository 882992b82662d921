#include "platform/sim/sim_render.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/drawing.h"

namespace orvel::sim {
namespace {

// Larger than any screen: a scene may ask for absurd sizes, which must not exhaust memory.
constexpr std::size_t kMaxSide = 16384;

Rgba rgba(Rgb c, double alpha = 1) { return Rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha}; }

const std::string* stringAttr(const SimElement& e, const char* name) {
  auto it = e.attrs.find(name);
  if (it == e.attrs.end()) return nullptr;
  const std::string* s = it->second.asString();
  return s && !s->empty() ? s : nullptr;
}

std::optional<Rect> elementFrame(const SimElement& e) {
  auto pos = e.attrs.find("AXPosition");
  auto size = e.attrs.find("AXSize");
  if (pos == e.attrs.end() || size == e.attrs.end() || !pos->second.asPoint() || !size->second.asSize()) {
    return std::nullopt;
  }
  return Rect{pos->second.asPoint()->x, pos->second.asPoint()->y, size->second.asSize()->width,
              size->second.asSize()->height};
}

// Text inside the box, cut at its edges: one centred line, or (when the box has room for more
// than one line) lines wrapped from the top left.
void drawText(Canvas& canvas, const std::string& text, Rect box, double pointSize, bool centred, Rgb colour) {
  if (text.empty() || box.width <= 2 || box.height <= 2) return;
  TextLayout layout;
  layout.text = text;
  layout.points = std::max(1.0, pointSize);
  layout.width = box.width - 8;
  layout.wrap = !centred && box.height >= pointSize * 3 && box.width >= pointSize * 4;
  layout.centred = centred;
  double height = canvas.textSize(layout).height;
  canvas.save();
  canvas.clip(box);
  double top = layout.wrap ? box.y + 4 : box.y + (box.height - height) / 2;
  canvas.drawText(layout, Point{box.x + 4, top}, rgba(colour));
  canvas.restore();
}

std::optional<Rgb> parseColour(const std::string& image) {
  if (image.size() != 7 || image[0] != '#') return std::nullopt;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  auto hex = [&](std::size_t i) { return static_cast<std::uint8_t>(nibble(image[i]) * 16 + nibble(image[i + 1])); };
  return Rgb{hex(1), hex(3), hex(5)};
}

// What an element's box says: its title, its value, both, or at least its role.
std::string labelOf(const SimElement& e) {
  const std::string* title = stringAttr(e, "AXTitle");
  const std::string* value = stringAttr(e, "AXValue");
  const std::string* description = stringAttr(e, "AXDescription");
  const std::string* role = stringAttr(e, "AXRole");
  std::string roleName = role ? (role->rfind("AX", 0) == 0 ? role->substr(2) : *role) : "";
  if (title && value) return *title + ": " + *value;
  if (title) return *title;
  if (value) return *value;
  if (description) return *description;
  return roleName;
}

// What an element's box shows, read from the element while the desktop's lock is held.
ElementPicture elementPicture(const SimElement& e, Rect box, std::uint64_t serial) {
  auto number = [&](const char* name) -> std::optional<double> {
    auto it = e.attrs.find(name);
    if (it == e.attrs.end() || !it->second.isNumber()) return std::nullopt;
    return it->second.asNumber().value();
  };
  const std::string* role = stringAttr(e, "AXRole");
  return ElementPicture{box,         serial,           e.image,         role ? *role : "", labelOf(e),
                        number("AXValue"), number("AXMinValue"), number("AXMaxValue")};
}

void drawElement(Canvas& canvas, const ElementPicture& e) {
  const std::string& role = e.role;
  Rect box = e.box;
  if (e.image == "noise") {
    canvas.noise(box, e.serial);  // the same for the same element
    return;
  }
  if (auto colour = parseColour(e.image)) {
    canvas.fill(Shape::rectangle(box), Paint::solid(rgba(*colour)));
    return;
  }
  bool button = role == "AXButton" || role == "AXMenuBarItem" || role == "AXPopUpButton";
  bool field = role == "AXTextField" || role == "AXTextArea" || role == "AXSearchField";
  Rgb fill = button ? Rgb{214, 226, 244} : field ? Rgb{255, 255, 255} : Rgb{246, 246, 246};
  Shape outline = Shape::rectangle(
      Rect{box.x + 0.5, box.y + 0.5, std::max(0.0, box.width - 1), std::max(0.0, box.height - 1)});
  canvas.fill(outline, Paint::solid(rgba(fill)));
  canvas.stroke(outline, Line{rgba(Rgb{150, 150, 150}), 1});
  // Check boxes and sliders show their value, so that a picture changes with it.
  Rect textBox = box;
  if (role == "AXCheckBox" && box.height > 8) {
    double side = std::min(14.0, box.height - 6);
    Rect mark{box.x + 4, box.y + (box.height - side) / 2, side, side};
    canvas.fill(Shape::rectangle(mark), Paint::solid(rgba(e.value.value_or(0) != 0 ? Rgb{40, 100, 200} : Rgb{255, 255, 255})));
    canvas.stroke(Shape::rectangle(mark), Line{rgba(Rgb{110, 110, 110}), 1});
    textBox.x += side + 4;
    textBox.width = std::max(0.0, textBox.width - side - 4);
  }
  if (role == "AXSlider" && box.width > 16) {
    double low = e.low.value_or(0), high = e.high.value_or(1);
    double at = high > low ? std::clamp((e.value.value_or(low) - low) / (high - low), 0.0, 1.0) : 0;
    double y = box.y + box.height - 4, left = box.x + 6, width = box.width - 12;
    canvas.fill(Shape::rectangle(Rect{left, y - 1, width, 2}), Paint::solid(rgba(Rgb{150, 150, 150})));
    canvas.fill(Shape::circle(Point{left + width * at, y}, 3.5), Paint::solid(rgba(Rgb{40, 100, 200})));
    textBox.height = std::max(0.0, textBox.height - 6);
  }
  drawText(canvas, e.label, textBox, std::min(12.0, box.height * 0.7), button, Rgb{20, 20, 20});
}

// The accessibility window element that stands for the window, if its application has one.
const SimElement* windowElement(const SimApp& app, const SimWindow& window, std::uint64_t& serial) {
  const SimElement* byTitle = nullptr;
  const std::string* name = window.name.asString();
  for (const auto& [s, e] : app.elements) {
    const std::string* role = stringAttr(e, "AXRole");
    if (!role || *role != "AXWindow") continue;
    if (e.windowNumber == window.number) {
      serial = s;
      return &e;
    }
    const std::string* title = stringAttr(e, "AXTitle");
    if (!byTitle && name && title && *title == *name) {
      byTitle = &e;
      serial = s;
    }
  }
  return byTitle;
}

// A panel shows its image, stretched over its bounds, at the panel's opacity.
void drawPanel(Canvas& canvas, const WindowPicture& window) {
  const Bitmap* image = window.image.get();
  Rect b = window.bounds;
  if (!image || image->width == 0 || image->height == 0 || image->width > kMaxSide || image->height > kMaxSide ||
      image->rgba.size() < image->width * image->height * 4 || b.width <= 0 || b.height <= 0) {
    return;
  }
  canvas.drawImage(*image, b, ImageFilter::Smooth, std::clamp(window.alpha, 0.0, 1.0));
}

// What the window shows, read from the desktop while its lock is held; bounds must be given.
WindowPicture windowPicture(const Desktop& desktop, const SimWindow& window) {
  WindowPicture picture;
  picture.number = window.number;
  picture.layer = window.layer;
  picture.bounds = *window.bounds;
  picture.alpha = window.alpha;
  picture.panel = window.panel;
  if (window.panel) {
    picture.image = window.image;
    return picture;
  }
  const SimApp* app = desktop.app(window.owner);
  std::uint64_t rootSerial = 0;
  const SimElement* root = app ? windowElement(*app, window, rootSerial) : nullptr;
  if (root && stringAttr(*root, "AXTitle")) {
    picture.title = *stringAttr(*root, "AXTitle");
  } else if (window.name.asString()) {
    picture.title = *window.name.asString();
  } else if (window.ownerName) {
    picture.title = *window.ownerName;
  }
  // Children before their parents would hide them, so draw in tree order: parents first.
  if (root) {
    std::vector<std::uint64_t> todo(root->children.rbegin(), root->children.rend());
    while (!todo.empty()) {
      std::uint64_t s = todo.back();
      todo.pop_back();
      auto it = app->elements.find(s);
      if (it == app->elements.end()) continue;
      if (auto frame = elementFrame(it->second); frame && frame->width > 0 && frame->height > 0) {
        picture.elements.push_back(elementPicture(it->second, *frame, s));
      }
      todo.insert(todo.end(), it->second.children.rbegin(), it->second.children.rend());
    }
  }
  return picture;
}

void drawWindow(Canvas& canvas, const WindowPicture& window) {
  if (window.panel) {
    drawPanel(canvas, window);
    return;
  }
  Rect b = window.bounds;
  canvas.save();
  canvas.clip(b);
  canvas.beginGroup();
  // Desktop pictures (below layer 0) and bars above the windows (menu bar, status items) have no
  // title bar; ordinary windows do.
  bool titled = window.layer == 0;
  canvas.paint(Paint::solid(rgba(window.layer < 0 ? kDesktopColour : Rgb{236, 236, 236})));
  // The title bar and its title first: the elements go on top, so that every element with a frame
  // (the close, minimise and full-screen buttons among them) shows where its frame says.
  Rect bar{b.x, b.y, b.width, std::min(kTitleBarHeight, b.height)};
  if (titled) canvas.fill(Shape::rectangle(bar), Paint::solid(rgba(titleBarColour(window.number))));
  if (window.layer > 0) drawText(canvas, window.title, bar, 13, false, Rgb{20, 20, 20});
  if (titled) drawText(canvas, window.title, bar, 13, true, Rgb{255, 255, 255});
  for (const ElementPicture& e : window.elements) drawElement(canvas, e);
  // The window's edge last, as the system draws its frame around the content.
  if (titled) {
    canvas.stroke(Shape::rectangle(Rect{b.x + 0.5, b.y + 0.5, std::max(0.0, b.width - 1), std::max(0.0, b.height - 1)}),
                  Line{rgba(Rgb{90, 90, 90}), 1});
  }

  canvas.endGroup(std::clamp(window.alpha, 0.0, 1.0));
  canvas.restore();
}

// A canvas of width × height pixels whose user space is `area` in points; nullptr when the size
// is empty or above kMaxSide, or the drawing module is not loaded.
std::unique_ptr<Canvas> canvasOver(Rect area, std::size_t width, std::size_t height) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  auto canvas = newCanvas(width, height);
  if (!canvas) return nullptr;
  if (area.width > 0 && area.height > 0) {
    canvas->scale(static_cast<double>(width) / area.width, static_cast<double>(height) / area.height);
  }
  canvas->translate(-area.x, -area.y);
  return canvas;
}

}  // namespace

Rgb titleBarColour(std::uint32_t windowNumber) {
  static constexpr Rgb kPalette[] = {{52, 101, 164}, {78, 154, 6}, {164, 0, 0}, {117, 80, 123}, {206, 92, 0}};
  // Mixed first: scenes number windows in steps (2001, 3001, …) that a plain remainder would map
  // to one colour.
  std::uint32_t h = windowNumber * 2654435761u;
  h ^= h >> 15;
  return kPalette[h % (sizeof kPalette / sizeof kPalette[0])];
}

double displayScale(const SimDisplay& display) {
  if (!display.pixelWidth || display.bounds.width <= 0) return 1;
  return static_cast<double>(*display.pixelWidth) / display.bounds.width;
}

std::size_t pixelsFor(double points, double scale) {
  double px = std::round(points * scale);
  if (!(px >= 1)) return 1;
  return px > static_cast<double>(kMaxSide) ? kMaxSide : static_cast<std::size_t>(px);
}

std::optional<Bitmap> renderWindow(const Desktop& desktop, const SimWindow& window, std::size_t width,
                                   std::size_t height) {
  if (!window.bounds || window.bounds->width <= 0 || window.bounds->height <= 0 || window.panel) return std::nullopt;
  auto canvas = canvasOver(*window.bounds, width, height);
  if (!canvas) return std::nullopt;
  WindowPicture picture = windowPicture(desktop, window);
  picture.alpha = 1;  // a capture of the window alone shows its own pixels
  drawWindow(*canvas, picture);
  return canvas->bitmap();
}

std::optional<Bitmap> renderArea(const Desktop& desktop, Rect area, const std::vector<std::uint32_t>& excluded,
                                 std::size_t width, std::size_t height, bool withPanels, FrameCache* cache) {
  // Higher layers are in front whatever the list says; within a layer the list's order holds.
  std::vector<const SimWindow*> order;
  for (auto w = desktop.windows.rbegin(); w != desktop.windows.rend(); ++w) {
    if (!w->onScreen || !w->bounds || (w->panel && !withPanels)) continue;
    if (std::find(excluded.begin(), excluded.end(), w->number) != excluded.end()) continue;
    order.push_back(&*w);
  }
  std::stable_sort(order.begin(), order.end(), [](const SimWindow* a, const SimWindow* b) { return a->layer < b->layer; });
  std::vector<WindowPicture> pictures;
  pictures.reserve(order.size());
  for (const SimWindow* w : order) pictures.push_back(windowPicture(desktop, *w));
  // Nothing the frame shows has changed: the last frame is the answer, as a compositing window
  // server redraws only what changed.
  if (cache && cache->frame && cache->area == area && cache->width == width && cache->height == height &&
      cache->windows == pictures) {
    return cache->frame;
  }
  auto canvas = canvasOver(area, width, height);
  if (!canvas) return std::nullopt;
  canvas->paint(Paint::solid(rgba(kDesktopColour)));
  for (const WindowPicture& w : pictures) drawWindow(*canvas, w);
  Bitmap frame = canvas->bitmap();
  if (cache) *cache = FrameCache{area, width, height, std::move(pictures), frame};
  return frame;
}

}  // namespace orvel::sim
