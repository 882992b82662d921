// The overlay's pictures, read back pixel by pixel: the Stop button's pill and square, the bar's
// cut label, the cursor's pulse ring and the glow's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "overlay/bar_drawing.h"
#include "overlay/cursor_drawing.h"
#include "overlay/glow_drawing.h"
#include "overlay/text.h"

namespace orvel::test {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel at(const Bitmap& b, double x, double y) {
  std::size_t i = (static_cast<std::size_t>(y) * b.width + static_cast<std::size_t>(x)) * 4;
  return Pixel{b.rgba[i], b.rgba[i + 1], b.rgba[i + 2], b.rgba[i + 3]};
}

std::string text(Pixel p) {
  return "rgba(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
         std::to_string(p.a) + ")";
}

// Drawn at 2 pixels per point, so that the 7-point square's half-point edges fall on pixel edges.
constexpr double kScale = 2;

TEST(OverlayDrawing, StopPillBrightensWhilePressed) {
  const Size size{52, 24};
  for (bool pressed : {false, true}) {
    Bitmap b = drawStopButton("Stop", size, pressed, kScale);
    ASSERT_EQ(b.width, 104u);
    ASSERT_EQ(b.height, 48u);
    // Left inside the pill, on its middle line, away from its rounded ends and the content.
    Pixel p = at(b, 3 * kScale, 12 * kScale);
    EXPECT_NEAR(p.a, pressed ? 0.32 * 255 : 0.2 * 255, 1) << (pressed ? "pressed " : "at rest ") << text(p);
    EXPECT_EQ(p.r, 255);
    // The pill is 20 points high, centred in the 24-point bounds: nothing above y 2 or below y 22.
    EXPECT_EQ(at(b, 26 * kScale, 1.5 * kScale).a, 0);
    EXPECT_EQ(at(b, 26 * kScale, 22.5 * kScale).a, 0);
    EXPECT_GT(at(b, 26 * kScale, 2.5 * kScale).a, 0);
  }
}

TEST(OverlayDrawing, StopSquareIsSevenWhitePointsOnThePillsMiddleLine) {
  const Size size{80, 24};
  Bitmap b = drawStopButton("Stop", size, false, kScale);
  double w = measureText("Stop", Font{11, FontWeight::Semibold}).width;
  double x0 = std::round((size.width - (w + 12)) / 2);
  // Its middle, and points just inside each corner (the corners themselves are rounded).
  for (auto [x, y] : {std::pair{x0 + 3.5, 12.0}, {x0 + 1.75, 9.75}, {x0 + 5.25, 14.25}}) {
    Pixel p = at(b, x * kScale, y * kScale);
    EXPECT_EQ(p.a, 255) << x << "," << y << " " << text(p);
    EXPECT_EQ(p.r + p.g + p.b, 3 * 255) << x << "," << y << " " << text(p);
  }
  // Just outside it on every side lies only the pill (above and below, left, and in the 5-point gap).
  for (auto [x, y] : {std::pair{x0 + 3.5, 8.25}, {x0 + 3.5, 15.75}, {x0 - 0.5, 12.0}, {x0 + 7.25, 12.0}, {x0 + 9.5, 12.0}}) {
    EXPECT_EQ(at(b, x * kScale, y * kScale).a, 51) << x << "," << y;
  }
}

TEST(OverlayDrawing, BarLabelIsCutAtItsFrameAndTheButtonFollows) {
  BarLook look;
  look.text = std::string(200, 'M');
  look.stopLabel = "Stop";
  look.layout = layoutBar(look.text, look.stopLabel);
  ASSERT_EQ(look.layout.label.width, 420);
  Bitmap b = drawBar(look, 1);
  ASSERT_EQ(b.width, static_cast<std::size_t>(look.layout.width));
  // Between the label's end (12 + 420) and the button (442) only the capsule shows: grey 0.08 at 0.74.
  int labelLeft = 0;
  for (double x = 433; x < 441; ++x) {
    for (double y = 3; y < 23; ++y) {
      Pixel p = at(b, x, y);
      EXPECT_EQ(p.a, 189) << x << "," << y;  // 0.74 of 255
      EXPECT_LT(p.r, 25) << x << "," << y << " " << text(p);
    }
  }
  // The label's text does reach far right inside its frame (up to its ellipsis).
  for (double x = 380; x < 432; ++x) {
    for (double y = 3; y < 23; ++y) labelLeft += at(b, x, y).r > 128 ? 1 : 0;
  }
  EXPECT_GT(labelLeft, 0) << "white text right up to the cut";
  // The capsule has round ends: its corners are clear.
  EXPECT_EQ(at(b, 0, 0).a, 0);
  EXPECT_EQ(at(b, static_cast<double>(b.width - 1), static_cast<double>(b.height - 1)).a, 0);
}

TEST(OverlayDrawing, AStopLabelOfTwentyThousandCharactersGivesABarThatIsDrawnWhole) {
  BarLook look;
  look.text = "Orvel is using Notes";
  look.stopLabel = shownText(std::string(20000, 'S'));
  look.layout = layoutBar(look.text, look.stopLabel);
  Bitmap b = drawBar(look, kScale);
  // An image of the bar's whole width, well within what cairo can make (32767 pixels a side).
  ASSERT_EQ(b.width, static_cast<std::size_t>(look.layout.width * kScale));
  ASSERT_EQ(b.height, static_cast<std::size_t>(26 * kScale));
  EXPECT_LE(look.layout.width * kScale, 32767);
  Rect button = barToImage(look.layout.button);
  // The pill runs to the button's right end; its last 3 points (past the text) are the pill alone.
  for (double x : {button.x + 3, button.x + button.width - 3}) {
    Pixel p = at(b, x * kScale, 13 * kScale);
    EXPECT_GT(p.a, 200) << x << " " << text(p);
    EXPECT_GT(p.r, 50) << "the light pill over the dark capsule at " << x << " " << text(p);
  }
  // The label is cut in the pill: white letters reach close to its end, and none lie past it.
  int lettersNearTheEnd = 0;
  for (double x = button.x + button.width - 40; x < button.x + button.width - 14; x += 0.5) {
    for (double y = 8; y < 18; y += 0.5) lettersNearTheEnd += at(b, x * kScale, y * kScale).r > 240 ? 1 : 0;
  }
  EXPECT_GT(lettersNearTheEnd, 0);
  EXPECT_LT(at(b, (button.x + button.width + 1) * kScale, 13 * kScale).r, 60) << "the capsule after the button";
}

TEST(OverlayDrawing, CursorRingShowsOnlyWhileAPulseRuns) {
  // A point on the ring at pulse 0.5 (radius 12 left of the tip at 24, 24), where at rest only the
  // halo's faint edge lies.
  Bitmap rest = drawCursor(0, kScale);
  Bitmap middle = drawCursor(0.5, kScale);
  ASSERT_EQ(rest.width, 144u);
  Pixel before = at(rest, 12 * kScale, 24 * kScale);
  Pixel ring = at(middle, 12 * kScale, 24 * kScale);
  EXPECT_LT(before.a, 10) << text(before);
  EXPECT_NEAR(ring.a, 0.45 * 255, 14) << text(ring);
  EXPECT_NEAR(ring.r, 0.72 * 255, 12) << text(ring);
  // The arrow's body is dark and opaque just inside its tip, in both.
  for (const Bitmap* b : {&rest, &middle}) {
    Pixel body = at(*b, 26 * kScale, 30 * kScale);
    EXPECT_EQ(body.a, 255) << text(body);
    EXPECT_LT(body.r, 40) << text(body);
  }
  // Scaled by 0.88 the arrow's lower-left barb (16.4 points below the tip at full size) no longer
  // covers a point 13.75 points down and 1.75 across, which the full-size fill does.
  Pixel full = at(rest, 25.75 * kScale, 37.75 * kScale);
  EXPECT_EQ(full.a, 255) << text(full);
  EXPECT_LT(full.r, 40) << text(full);
  EXPECT_LT(at(middle, 25.75 * kScale, 37.75 * kScale).a, 200) << text(at(middle, 25.75 * kScale, 37.75 * kScale));
}

TEST(OverlayDrawing, GlowIsBlueAtEveryEdgeAndClearInward) {
  Bitmap b = drawGlow(Size{200, 100}, 1);
  ASSERT_EQ(b.width, 200u);
  ASSERT_EQ(b.height, 100u);
  struct Case {
    const char* where;
    double x, y;
    int alpha;  // expected alpha, ±6
  };
  // At the outermost pixel row the gradient is 0.5 / 26 of its way from 0.55 towards 0.16 at 0.35.
  int edge = static_cast<int>(std::lround(255 * (0.55 - 0.39 * (0.5 / 26) / 0.35)));
  // Half way in (13 points) it is 0.15 / 0.65 of its way from 0.16 to 0.
  int half = static_cast<int>(std::lround(255 * 0.16 * (1 - 0.15 / 0.65)));
  const Case cases[] = {
      {"top", 100, 0, edge},   {"bottom", 100, 99, edge}, {"left", 0, 50, edge},     {"right", 199, 50, edge},
      {"half way in", 100, 12.5, half}, {"past the strip", 100, 27, 0}, {"middle", 100, 50, 0}, {"inner side", 30, 50, 0},
  };
  for (const Case& c : cases) {
    Pixel p = at(b, c.x, c.y);
    EXPECT_NEAR(p.a, c.alpha, 6) << c.where << " " << text(p);
    if (c.alpha > 20) {
      EXPECT_NEAR(p.r, 46, 3) << c.where << " " << text(p);
      EXPECT_NEAR(p.g, 139, 3) << c.where << " " << text(p);
      EXPECT_EQ(p.b, 255) << c.where << " " << text(p);
    }
  }
  // The strips span the full width and height, so they overlap and deepen at the corners.
  EXPECT_GT(at(b, 0, 0).a, edge + 30);
}

}  // namespace
}  // namespace orvel::test
