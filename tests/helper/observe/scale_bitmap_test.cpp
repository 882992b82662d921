// Shrinking bitmaps: sizes, colour kept, alpha dropped, and every source pixel counted.
#include "observe/scale_bitmap.h"

#include <gtest/gtest.h>

#include "test_images.h"

namespace orvel::test {
namespace {

TEST(ScaleBitmap, GivesTheAskedSizeAndKeepsAFlatColourOpaque) {
  struct Case {
    std::size_t fromW, fromH, toW, toH;
  };
  const Case cases[] = {
      {2912, 2000, 1456, 1000},  // one exact halving
      {2000, 1400, 1282, 897},   // one bilinear step, no halving
      {1000, 1000, 123, 77},     // halvings, then the rest
      {640, 480, 640, 480},      // same size
      {7, 5, 3, 2},              // odd sizes
      {1, 1, 1, 1},
      {300, 1, 10, 1},           // one row: only the width halves, never to 0 rows
  };
  // Half-transparent source pixels: the result is made for JPEG and carries no alpha.
  for (const Case& c : cases) {
    Bitmap source = flatBitmap(c.fromW, c.fromH, 200, 100, 50, 128);
    auto scaled = scaleBitmap(source, c.toW, c.toH);
    ASSERT_TRUE(scaled) << c.fromW << "x" << c.fromH << " to " << c.toW << "x" << c.toH;
    EXPECT_EQ(scaled->width, c.toW);
    EXPECT_EQ(scaled->height, c.toH);
    ASSERT_EQ(scaled->rgba.size(), c.toW * c.toH * 4);
    bool same = true;
    for (std::size_t i = 0; i < scaled->rgba.size(); i += 4) {
      same = same && scaled->rgba[i] == 200 && scaled->rgba[i + 1] == 100 && scaled->rgba[i + 2] == 50 &&
             scaled->rgba[i + 3] == 255;
    }
    EXPECT_TRUE(same) << c.fromW << "x" << c.fromH << " to " << c.toW << "x" << c.toH;
  }
}

TEST(ScaleBitmap, EverySourcePixelCountsWhenShrinkingByMoreThanTwo) {
  // A white line every 8 columns on black: an eighth of the light. Shrunk 8 times across, each
  // result pixel should be about 255 / 8; a single bilinear step would read only columns 3 and 4
  // of each group and give black. The height shrinks less, or not at all: each side halves on
  // its own.
  Bitmap lines = makeBitmap(64, 64, [](std::size_t x, std::size_t, std::uint8_t* px) {
    px[0] = px[1] = px[2] = x % 8 == 0 ? 255 : 0;
  });
  for (std::size_t height : {8u, 40u, 64u}) {
    auto scaled = scaleBitmap(lines, 8, height);
    ASSERT_TRUE(scaled);
    for (std::size_t i = 0; i < scaled->rgba.size(); i += 4) {
      EXPECT_NEAR(scaled->rgba[i], 32, 2) << "to 8x" << height << ", pixel " << i / 4;
    }
  }
}

TEST(ScaleBitmap, HalvingAveragesEachTwoByTwoBlock) {
  // A one-pixel checkerboard: every 2 x 2 block holds two black and two white pixels.
  Bitmap board = makeBitmap(6, 4, [](std::size_t x, std::size_t y, std::uint8_t* px) {
    px[0] = px[1] = px[2] = (x + y) % 2 ? 255 : 0;
  });
  auto half = halveBitmap(board);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->width, 3u);
  EXPECT_EQ(half->height, 2u);
  for (std::size_t i = 0; i < half->rgba.size(); i += 4) EXPECT_NEAR(half->rgba[i], 128, 1) << "pixel " << i / 4;

  struct Case {
    std::size_t w, h, halfW, halfH;
  };
  for (const Case& c : {Case{5, 3, 2, 1}, Case{1, 1, 1, 1}, Case{1, 9, 1, 4}}) {
    auto halved = halveBitmap(flatBitmap(c.w, c.h, 1, 2, 3));
    ASSERT_TRUE(halved) << c.w << "x" << c.h;
    EXPECT_EQ(halved->width, c.halfW) << c.w << "x" << c.h;
    EXPECT_EQ(halved->height, c.halfH) << c.w << "x" << c.h;
  }
}

TEST(ScaleBitmap, RefusesSizesItCannotDraw) {
  const Bitmap ok = flatBitmap(4, 4, 0, 0, 0);
  Bitmap shortBuffer = ok;
  shortBuffer.rgba.pop_back();
  EXPECT_FALSE(scaleBitmap(ok, 0, 2));
  EXPECT_FALSE(scaleBitmap(ok, 2, 0));
  EXPECT_FALSE(scaleBitmap(ok, kMaxScaleSide + 1, 2));
  EXPECT_FALSE(scaleBitmap(Bitmap{}, 2, 2));
  EXPECT_FALSE(scaleBitmap(shortBuffer, 2, 2));
}

}  // namespace
}  // namespace orvel::test
