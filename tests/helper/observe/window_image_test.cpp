// The command-line window image: PNG up to its size cap, else JPEG.
#include "observe/window_image.h"

#include <gtest/gtest.h>

#include "observe/jpeg_encoder.h"
#include "observe/png_encoder.h"
#include "test_images.h"

namespace orvel::test {
namespace {

TEST(WindowImage, SmallImageIsAPngThatDecodesToTheSamePixels) {
  // Half-transparent pixels: a PNG keeps alpha as it is.
  const Bitmap image = makeBitmap(300, 200, [](std::size_t x, std::size_t y, std::uint8_t* px) {
    px[0] = static_cast<std::uint8_t>(x);
    px[1] = static_cast<std::uint8_t>(y);
    px[2] = 7;
    // The right half has alpha 128, so the byte-for-byte comparison below also checks that alpha
    // survives.
    px[3] = x < 150 ? 255 : 128;
  });
  // windowImageBytes picks the format itself; decodePng succeeding shows that it chose PNG.
  auto bytes = windowImageBytes(image);
  ASSERT_TRUE(bytes);
  auto decoded = decodePng(*bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 300u);
  EXPECT_EQ(decoded->height, 200u);
  EXPECT_TRUE(decoded->rgba == image.rgba);
}

TEST(WindowImage, ImageWhosePngIsTooLargeIsAJpegAtQuality082) {
  // 1024 x 512 of noise: about 2 MiB of PNG.
  const Bitmap image = noiseBitmap(1024, 512);
  // Checks the premise: the PNG exceeds kMaxWindowPngBytes, so windowImageBytes has to fall back
  // to JPEG.
  ASSERT_FALSE(encodePng(image, kMaxWindowPngBytes));
  auto bytes = windowImageBytes(image);
  ASSERT_TRUE(bytes);
  // The expected bytes come from the same thread encoder at quality 0.82, so the result must match
  // byte for byte.
  auto expected = threadJpegEncoder().encode(image, 0.82);
  ASSERT_TRUE(expected);
  EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), expected->begin(), expected->end()));
  // jpegSize decodes the whole stream, so this also checks that the JPEG is complete and kept at
  // full size.
  EXPECT_EQ(jpegSize(*bytes), (PixelSize{1024, 512}));
}

TEST(PngEncoder, CapIncludesTheLimit) {
  const Bitmap image = noiseBitmap(40, 30);
  // A 1 MiB cap leaves a 40 × 30 image uncapped in practice, giving the reference size and bytes.
  auto uncapped = encodePng(image, 1 << 20);
  ASSERT_TRUE(uncapped);
  struct Case {
    std::size_t cap;
    bool fits;
  };
  // A cap equal to the encoded size still fits, so the limit is inclusive; one byte less fails.
  for (const Case& c : {Case{uncapped->size(), true}, Case{uncapped->size() + 1, true}, Case{uncapped->size() - 1, false}}) {
    auto capped = encodePng(image, c.cap);
    EXPECT_EQ(capped.has_value(), c.fits) << c.cap;
    if (capped) {
      // When the image fits, the capped output equals the uncapped one: the cap only decides
      // whether a result is returned.
      EXPECT_TRUE(*capped == *uncapped) << c.cap;
    }
  }
}

}  // namespace
}  // namespace orvel::test
