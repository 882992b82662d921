// The canvas drawn with cairo: an image surface in cairo's premultiplied ARGB32 pixels.
//
// Contract: drawing.h's Canvas. Each canvas owns its surface and context and is used by one
// thread at a time; canvases on different threads share nothing but the font map of their thread.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/drawing.h"

namespace orvel::pictures {

// nullptr when a side is 0 or above kMaxCanvasSide, or memory is short.
std::unique_ptr<Canvas> newCairoCanvas(std::size_t width, std::size_t height);

}  // namespace orvel::pictures
