#include "platform/drawing/pango_text.h"

namespace orvel::pictures {
namespace {

struct FontFree {
  void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};

}  // namespace

Layout makeLayout(cairo_t* cr, const TextLayout& text) {
  Layout layout(pango_cairo_create_layout(cr));
  if (text.unroundedGlyphs) {
    pango_context_set_round_glyph_positions(pango_layout_get_context(layout.get()), FALSE);
    pango_layout_context_changed(layout.get());
  }
  std::unique_ptr<PangoFontDescription, FontFree> font(pango_font_description_from_string("DejaVu Sans"));
  pango_font_description_set_absolute_size(font.get(), text.points * PANGO_SCALE);
  // DejaVu Sans comes in book and bold only, which is what fontconfig would pick for medium and
  // semibold; asking for those faces directly spares it a synthesised near match.
  pango_font_description_set_weight(font.get(), text.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout.get(), font.get());
  // Pango wants valid UTF-8; a text from a request or a scene may not be.
  gchar* valid = g_utf8_make_valid(text.text.data(), static_cast<gssize>(text.text.size()));
  pango_layout_set_text(layout.get(), valid, -1);
  g_free(valid);
  if (text.width >= 0) pango_layout_set_width(layout.get(), static_cast<int>(text.width * PANGO_SCALE));
  if (text.wrap) {
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  pango_layout_set_alignment(layout.get(), text.centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
  return layout;
}

Size layoutSize(PangoLayout* layout) {
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  return Size{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

}  // namespace orvel::pictures
