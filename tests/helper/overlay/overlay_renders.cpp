// Writes pictures of the overlay for the documentation: the bar with its Stop button (at rest and
// pressed), the agent cursor at rest and in the middle of a click pulse, and the glow on a small
// screen, each over a plain backdrop so that white and translucent parts show.
//
// Usage: overlay-renders <folder>   (writes overlay-bar.png, overlay-cursor.png, overlay-glow.png)
#include <cstdio>
#include <string>
#include <vector>

#include "overlay/bar_drawing.h"
#include "overlay/controller.h"
#include "overlay/cursor_drawing.h"
#include "overlay/glow_drawing.h"
#include "platform/drawing.h"
#include "platform/sim/png_file.h"

namespace {

using orvel::Bitmap;

struct Placed {
  Bitmap image;
  double x, y;  // pixels
};

// The images over a light grey-blue backdrop of width × height pixels; empty without the drawing module.
Bitmap compose(int width, int height, const std::vector<Placed>& items) {
  auto canvas = orvel::newCanvas(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
  if (!canvas) return Bitmap{};
  canvas->paint(orvel::Paint::solid(orvel::Rgba{0.80, 0.84, 0.89, 1}));
  for (const auto& item : items) {
    orvel::Rect at{item.x, item.y, static_cast<double>(item.image.width), static_cast<double>(item.image.height)};
    canvas->drawImage(item.image, at, orvel::ImageFilter::Nearest, 1);
  }
  return canvas->bitmap();
}

bool write(const Bitmap& image, const std::string& path) {
  std::string error;
  if (orvel::sim::writePngFile(image, path, error)) return true;
  std::fprintf(stderr, "overlay-renders: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: overlay-renders <absolute folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  const double scale = orvel::OverlayController::kPanelScale;

  orvel::BarLook bar;
  bar.text = "Orvel is using TextEdit";
  bar.stopLabel = "Stop";
  bar.layout = orvel::layoutBar(bar.text, bar.stopLabel);
  Bitmap atRest = orvel::drawBar(bar, scale);
  bar.pressed = true;
  Bitmap pressed = orvel::drawBar(bar, scale);
  int barWidth = static_cast<int>(atRest.width) + 48;
  bool ok = write(compose(barWidth, static_cast<int>(atRest.height) * 2 + 72,
                          {{atRest, 24, 24}, {pressed, 24, 48.0 + static_cast<double>(atRest.height)}}),
                  folder + "/overlay-bar.png");

  // The cursor at rest and at the middle of a pulse, twice the panel scale so the detail shows.
  Bitmap rest = orvel::drawCursor(0, 2 * scale);
  Bitmap mid = orvel::drawCursor(0.5, 2 * scale);
  ok = write(compose(static_cast<int>(rest.width) * 2, static_cast<int>(rest.height),
                     {{rest, 0, 0}, {mid, static_cast<double>(rest.width), 0}}),
             folder + "/overlay-cursor.png") && ok;

  Bitmap glow = orvel::drawGlow(orvel::Size{480, 300}, scale);
  ok = write(compose(static_cast<int>(glow.width), static_cast<int>(glow.height), {{glow, 0, 0}}),
             folder + "/overlay-glow.png") && ok;
  return ok ? 0 : 1;
}
