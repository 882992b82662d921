// JPEG encoding with libjpeg-turbo.
//
// Contract: drawing.h's JpegCompressor: one TurboJPEG handle and one output buffer per compressor,
// used by one thread at a time (a handle is not thread-safe).
#pragma once

#include <memory>

#include "platform/drawing.h"

namespace orvel::pictures {

// nullptr when the library cannot make a handle.
std::unique_ptr<JpegCompressor> newTurboJpegCompressor();

}  // namespace orvel::pictures
