// The shrink factor and the capture size asked for under the edge and pixel limits.
#include "observe/shrink.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvel::test {
namespace {

TEST(Shrink, FactorIsTheTighterOfTheEdgeAndPixelLimitsAndNeverEnlarges) {
  struct Case {
    int maxEdge, maxPixels;
    double width, height;
    double factor;
  };
  const Case cases[] = {
      {1456, 1150000, 1000, 800, 1.0},                   // within both limits
      {1456, 1150000, 2912, 1000, 0.5},                  // the edge is tighter
      {1456, 1150000, 2000, 2000, std::sqrt(0.2875)},    // the pixel count is tighter
      {1456, 0, 2000, 2000, 0.728},                      // 0: no pixel limit
      {1456, -5, 2000, 2000, 0.728},                     // below 0: no pixel limit either
      {1456, 1150000, 1000, 2912, 0.5},                  // the longest side, whichever it is
      {1456, 1150000, 0, 0, 1.0},                        // empty: nothing to shrink, no division by 0
      {1456, 1150000, 100, 100, 1.0},                    // small images stay as they are
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(shrinkFor(c.maxEdge, c.maxPixels, c.width, c.height), c.factor, 1e-12)
        << c.maxEdge << " " << c.maxPixels << " " << c.width << " x " << c.height;
  }
}

TEST(Shrink, RequestedSizeRoundsEachSideHalvesAwayFromZeroAndKeepsAtLeastOnePixel) {
  struct Case {
    int maxEdge, maxPixels;
    double width, height;
    PixelSize size;
  };
  const Case cases[] = {
      // 1000 x 700 points at 2 pixels per point: the pixel limit (0.641) beats the edge (0.728).
      {1456, 1150000, 2000, 1400, {1282, 897}},
      {1456, 1150000, 1000, 800, {1000, 800}},
      {1456, 0, 2912, 5, {1456, 3}},     // 2.5 becomes 3, not the even 2
      {1456, 0, 2912, 1, {1456, 1}},     // 0.5 becomes 1
      {100, 0, 100000, 3, {100, 1}},     // 0.003 still keeps one pixel
      {1456, 1150000, 0, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requestedSize(c.maxEdge, c.maxPixels, c.width, c.height), c.size)
        << c.maxEdge << " " << c.maxPixels << " " << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace orvel::test
