#include "platform/sim/sim_render.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace orvel::sim {
namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct LayoutFree {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
struct FontFree {
  void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// Larger than any screen: a scene may ask for absurd sizes, which must not exhaust memory.
constexpr std::size_t kMaxSide = 16384;

void setColour(cairo_t* cr, Rgb c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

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
void drawText(cairo_t* cr, const std::string& text, Rect box, double pointSize, bool centred, Rgb colour) {
  if (text.empty() || box.width <= 2 || box.height <= 2) return;
  bool lines = !centred && box.height >= pointSize * 3 && box.width >= pointSize * 4;
  std::unique_ptr<PangoLayout, LayoutFree> layout(pango_cairo_create_layout(cr));
  std::unique_ptr<PangoFontDescription, FontFree> font(pango_font_description_from_string("DejaVu Sans"));
  pango_font_description_set_absolute_size(font.get(), std::max(1.0, pointSize) * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());
  // Pango wants valid UTF-8; a scene's title may not be, and then shows replacement marks.
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  pango_layout_set_text(layout.get(), valid, -1);
  g_free(valid);
  pango_layout_set_width(layout.get(), static_cast<int>((box.width - 8) * PANGO_SCALE));
  if (lines) {
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  pango_layout_set_alignment(layout.get(), centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
  int w = 0, h = 0;
  pango_layout_get_size(layout.get(), &w, &h);
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip(cr);
  setColour(cr, colour);
  double top = lines ? box.y + 4 : box.y + (box.height - static_cast<double>(h) / PANGO_SCALE) / 2;
  cairo_move_to(cr, box.x + 4, top);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

// Random pixels, the same for the same element, at the device's resolution so they stay noise.
void drawNoise(cairo_t* cr, Rect box, std::uint64_t seed) {
  double w = box.width, h = box.height;
  cairo_user_to_device_distance(cr, &w, &h);
  int pw = static_cast<int>(std::clamp(std::ceil(std::fabs(w)), 1.0, static_cast<double>(kMaxSide)));
  int ph = static_cast<int>(std::clamp(std::ceil(std::fabs(h)), 1.0, static_cast<double>(kMaxSide)));
  Surface noise(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph));
  if (cairo_surface_status(noise.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_surface_flush(noise.get());
  unsigned char* data = cairo_image_surface_get_data(noise.get());
  int stride = cairo_image_surface_get_stride(noise.get());
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (int row = 0; row < ph; ++row) {
    auto* px = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    for (int col = 0; col < pw; ++col) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      px[col] = static_cast<std::uint32_t>(x) & 0xFFFFFFu;
    }
  }
  cairo_surface_mark_dirty(noise.get());
  cairo_save(cr);
  cairo_translate(cr, box.x, box.y);
  cairo_scale(cr, box.width / pw, box.height / ph);
  cairo_set_source_surface(cr, noise.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, pw, ph);
  cairo_fill(cr);
  cairo_restore(cr);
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

void drawElement(cairo_t* cr, const SimElement& e, Rect box, std::uint64_t serial) {
  const std::string* role = stringAttr(e, "AXRole");
  if (e.image == "noise") {
    drawNoise(cr, box, serial);
    return;
  }
  if (auto colour = parseColour(e.image)) {
    setColour(cr, *colour);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_fill(cr);
    return;
  }
  bool button = role && (*role == "AXButton" || *role == "AXMenuBarItem" || *role == "AXPopUpButton");
  bool field = role && (*role == "AXTextField" || *role == "AXTextArea" || *role == "AXSearchField");
  Rgb fill = button ? Rgb{214, 226, 244} : field ? Rgb{255, 255, 255} : Rgb{246, 246, 246};
  setColour(cr, fill);
  cairo_rectangle(cr, box.x + 0.5, box.y + 0.5, std::max(0.0, box.width - 1), std::max(0.0, box.height - 1));
  cairo_fill_preserve(cr);
  setColour(cr, Rgb{150, 150, 150});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  drawText(cr, labelOf(e), box, std::min(12.0, box.height * 0.7), button, Rgb{20, 20, 20});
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
void drawPanel(cairo_t* cr, const SimWindow& window) {
  const Bitmap* image = window.image.get();
  Rect b = *window.bounds;
  if (!image || image->width == 0 || image->height == 0 || image->width > kMaxSide || image->height > kMaxSide ||
      image->rgba.size() < image->width * image->height * 4 || b.width <= 0 || b.height <= 0) {
    return;
  }
  int w = static_cast<int>(image->width), h = static_cast<int>(image->height);
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  // Bitmaps are plain RGBA bytes; cairo wants premultiplied native-endian words.
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &image->rgba[(static_cast<std::size_t>(y) * image->width + static_cast<std::size_t>(x)) * 4];
      std::uint32_t a = p[3];
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(s.get());
  cairo_save(cr);
  cairo_translate(cr, b.x, b.y);
  cairo_scale(cr, b.width / w, b.height / h);
  cairo_set_source_surface(cr, s.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, std::clamp(window.alpha, 0.0, 1.0));
  cairo_restore(cr);
}

void drawWindow(cairo_t* cr, const Desktop& desktop, const SimWindow& window) {
  if (window.panel) {
    drawPanel(cr, window);
    return;
  }
  Rect b = *window.bounds;
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_clip(cr);
  cairo_push_group(cr);
  // Desktop pictures (below layer 0) and bars above the windows (menu bar, status items) have no
  // title bar; ordinary windows do.
  bool titled = window.layer == 0;
  setColour(cr, window.layer < 0 ? kDesktopColour : Rgb{236, 236, 236});
  cairo_paint(cr);

  const SimApp* app = desktop.app(window.owner);
  std::uint64_t rootSerial = 0;
  const SimElement* root = app ? windowElement(*app, window, rootSerial) : nullptr;
  // Children before their parents would hide them, so draw in tree order: parents first.
  if (root) {
    std::vector<std::uint64_t> todo(root->children.rbegin(), root->children.rend());
    while (!todo.empty()) {
      std::uint64_t s = todo.back();
      todo.pop_back();
      auto it = app->elements.find(s);
      if (it == app->elements.end()) continue;
      if (auto frame = elementFrame(it->second); frame && frame->width > 0 && frame->height > 0) {
        drawElement(cr, it->second, *frame, s);
      }
      todo.insert(todo.end(), it->second.children.rbegin(), it->second.children.rend());
    }
  }

  // The title bar goes over the content, as the system draws it.
  Rect bar{b.x, b.y, b.width, std::min(kTitleBarHeight, b.height)};
  if (titled) {
    setColour(cr, titleBarColour(window.number));
    cairo_rectangle(cr, bar.x, bar.y, bar.width, bar.height);
    cairo_fill(cr);
  }
  std::string title;
  if (root && stringAttr(*root, "AXTitle")) {
    title = *stringAttr(*root, "AXTitle");
  } else if (window.name.asString()) {
    title = *window.name.asString();
  } else if (window.ownerName) {
    title = *window.ownerName;
  }
  if (window.layer > 0) drawText(cr, title, bar, 13, false, Rgb{20, 20, 20});
  if (titled) {
    drawText(cr, title, bar, 13, true, Rgb{255, 255, 255});
    setColour(cr, Rgb{90, 90, 90});
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, std::max(0.0, b.width - 1), std::max(0.0, b.height - 1));
    cairo_stroke(cr);
  }

  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, std::clamp(window.alpha, 0.0, 1.0));
  cairo_restore(cr);
}

// A surface of width × height pixels whose user space is `area` in points.
std::optional<Surface> makeSurface(std::size_t width, std::size_t height) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return s;
}

Context contextOver(cairo_surface_t* s, Rect area, std::size_t width, std::size_t height) {
  Context cr(cairo_create(s));
  if (area.width > 0 && area.height > 0) {
    cairo_scale(cr.get(), static_cast<double>(width) / area.width, static_cast<double>(height) / area.height);
  }
  cairo_translate(cr.get(), -area.x, -area.y);
  return cr;
}

// Cairo keeps premultiplied pixels in native-endian 32-bit words; bitmaps are plain RGBA bytes.
Bitmap toBitmap(cairo_surface_t* s) {
  cairo_surface_flush(s);
  Bitmap out;
  out.width = static_cast<std::size_t>(cairo_image_surface_get_width(s));
  out.height = static_cast<std::size_t>(cairo_image_surface_get_height(s));
  out.rgba.resize(out.width * out.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (std::size_t y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::size_t x = 0; x < out.width; ++x) {
      std::uint32_t p = row[x];
      std::uint32_t a = p >> 24;
      std::uint8_t* o = &out.rgba[(y * out.width + x) * 4];
      if (a == 255) {  // opaque, nearly every pixel: nothing to undo, and no divisions
        o[0] = static_cast<std::uint8_t>(p >> 16);
        o[1] = static_cast<std::uint8_t>(p >> 8);
        o[2] = static_cast<std::uint8_t>(p);
        o[3] = 255;
        continue;
      }
      auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0); };
      o[0] = un((p >> 16) & 0xFF);
      o[1] = un((p >> 8) & 0xFF);
      o[2] = un(p & 0xFF);
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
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
  auto surface = makeSurface(width, height);
  if (!surface) return std::nullopt;
  Context cr = contextOver(surface->get(), *window.bounds, width, height);
  SimWindow opaque = window;
  opaque.alpha = 1;  // a capture of the window alone shows its own pixels
  drawWindow(cr.get(), desktop, opaque);
  cr.reset();
  return toBitmap(surface->get());
}

std::optional<Bitmap> renderArea(const Desktop& desktop, Rect area, const std::vector<std::uint32_t>& excluded,
                                 std::size_t width, std::size_t height, bool withPanels) {
  auto surface = makeSurface(width, height);
  if (!surface) return std::nullopt;
  Context cr = contextOver(surface->get(), area, width, height);
  setColour(cr.get(), kDesktopColour);
  cairo_paint(cr.get());
  // Higher layers are in front whatever the list says; within a layer the list's order holds.
  std::vector<const SimWindow*> order;
  for (auto w = desktop.windows.rbegin(); w != desktop.windows.rend(); ++w) {
    if (!w->onScreen || !w->bounds || (w->panel && !withPanels)) continue;
    if (std::find(excluded.begin(), excluded.end(), w->number) != excluded.end()) continue;
    order.push_back(&*w);
  }
  std::stable_sort(order.begin(), order.end(), [](const SimWindow* a, const SimWindow* b) { return a->layer < b->layer; });
  for (const SimWindow* w : order) drawWindow(cr.get(), desktop, *w);
  cr.reset();
  return toBitmap(surface->get());
}

}  // namespace orvel::sim
