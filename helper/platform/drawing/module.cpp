// The drawing module's entry: the one symbol the program looks up (platform/drawing.h).
#include <type_traits>

#include "platform/drawing.h"
#include "platform/drawing/bilinear_scale.h"
#include "platform/drawing/cairo_canvas.h"
#include "platform/drawing/jpeg_compressor.h"
#include "platform/drawing/png_encoder.h"

namespace orvel::pictures {
namespace {

class LibraryDrawing final : public Drawing {
 public:
  std::unique_ptr<Canvas> newCanvas(std::size_t width, std::size_t height) const override {
    return newCairoCanvas(width, height);
  }
  std::unique_ptr<JpegCompressor> newJpegCompressor() const override { return newTurboJpegCompressor(); }
  std::optional<std::vector<std::uint8_t>> encodePng(const Bitmap& image, std::size_t maxBytes) const override {
    return encodePngBytes(image, maxBytes);
  }
  std::optional<Bitmap> scaleBilinear(const Bitmap& source, std::size_t width, std::size_t height) const override {
    return bilinearScale(source, width, height);
  }
};

}  // namespace
}  // namespace orvel::pictures

// The only symbol the module exports (it is built with hidden visibility).
extern "C" __attribute__((visibility("default"))) const orvel::Drawing* orvelDrawingModule(int interface) {
  static const orvel::pictures::LibraryDrawing module{};
  return interface == orvel::kDrawingInterface ? &module : nullptr;
}
static_assert(std::is_same_v<decltype(&orvelDrawingModule), orvel::DrawingEntry>, "the entry the program looks up");
