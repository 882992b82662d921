#include "overlay/text.h"

#include <pango/pangocairo.h>

#include <memory>

namespace orvel {
namespace {

struct LayoutFree {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutFree>;

Layout makeLayout(cairo_t* cr, const std::string& text, Font font) {
  Layout layout(pango_cairo_create_layout(cr));
  // Glyph positions unrounded: the bar is laid out in points and drawn at any scale.
  pango_context_set_round_glyph_positions(pango_layout_get_context(layout.get()), FALSE);
  pango_layout_context_changed(layout.get());
  PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(description, font.points * PANGO_SCALE);
  // DejaVu Sans comes in book and bold only, which is what fontconfig would pick for medium and
  // semibold; asking for those faces directly spares it a synthesised near match.
  pango_font_description_set_weight(description,
                                    font.weight == FontWeight::Semibold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout.get(), description);
  pango_font_description_free(description);
  // Pango wants valid UTF-8; a request's text may not be, and then shows replacement marks.
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  pango_layout_set_text(layout.get(), valid, -1);
  g_free(valid);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  return layout;
}

}  // namespace

Size measureText(const std::string& text, Font font) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  Layout layout = makeLayout(cr, text, font);
  PangoRectangle logical{};
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  layout.reset();
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return Size{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

void drawText(cairo_t* cr, const std::string& text, Font font, Point at, double maxWidth) {
  Layout layout = makeLayout(cr, text, font);
  if (maxWidth > 0) {
    pango_layout_set_width(layout.get(), static_cast<int>(maxWidth * PANGO_SCALE));
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  cairo_move_to(cr, at.x, at.y);
  pango_cairo_show_layout(cr, layout.get());
}

}  // namespace orvel
