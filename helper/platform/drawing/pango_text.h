// Text laid out with Pango for a cairo context.
//
// Contract: any thread (Pango's cairo font map is per thread); the first layout on a thread reads
// the fonts. A layout is made for the context's transformation at the time and belongs to the
// caller. Coordinates: the context's user space.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

#include "platform/drawing.h"

namespace orvel::pictures {

struct LayoutFree {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutFree>;

Layout makeLayout(cairo_t* cr, const TextLayout& text);

// The layout's logical extent in user space.
Size layoutSize(PangoLayout* layout);

}  // namespace orvel::pictures
