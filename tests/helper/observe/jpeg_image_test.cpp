// The JPEG image record within a byte budget: which quality and size is taken, and what the
// record holds.
#include "observe/jpeg_image.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <thread>
#include <vector>

#include "observe/base64.h"
#include "observe/jpeg_encoder.h"
#include "observe/scale_bitmap.h"
#include "test_images.h"
#include "support/base64_decode.h"

namespace orvel::test {
namespace {

// Encodes with the calling thread's encoder. A failed encode marks the test failed and returns no
// bytes, so the case goes on and shows its own mismatch.
std::vector<std::uint8_t> jpegOf(const Bitmap& image, double quality) {
  auto bytes = threadJpegEncoder().encode(image, quality);
  EXPECT_TRUE(bytes);
  return bytes ? std::vector<std::uint8_t>(bytes->begin(), bytes->end()) : std::vector<std::uint8_t>{};
}

// The steps tried are quality 0.8 at full size, then 0.6 at full, half and quarter size. The
// budget counts as met when the size equals it, and when the quarter at 0.6 is still too big there
// is no record.
TEST(JpegImage, TakesTheFirstQualityAndSizeThatFitsTheBudget) {
  // Noise compresses badly, so each step down in quality or size is clearly smaller.
  const Bitmap full = noiseBitmap(256, 192);
  // Each halving halves both sides: 256 x 192 becomes 128 x 96, then 64 x 48.
  const Bitmap half = *halveBitmap(full);
  const Bitmap quarter = *halveBitmap(half);
  const auto first = jpegOf(full, 0.8), fullAt06 = jpegOf(full, 0.6), halfAt06 = jpegOf(half, 0.6),
             quarterAt06 = jpegOf(quarter, 0.6);
  // These guards make each "size - 1" budget rule out exactly the steps before the expected one.
  // Without them two cases could pick the same bytes and still pass.
  ASSERT_GT(first.size(), fullAt06.size());
  ASSERT_GT(fullAt06.size(), halfAt06.size());
  ASSERT_GT(halfAt06.size(), quarterAt06.size());

  struct Case {
    const char* name;
    std::size_t budget;
    const std::vector<std::uint8_t>* expected;  // null: no record
    std::size_t width, height;
  };
  const Case cases[] = {
      {"0.8 fits", first.size(), &first, 256, 192},
      {"0.6 at full size", first.size() - 1, &fullAt06, 256, 192},
      {"0.6 at half size", fullAt06.size() - 1, &halfAt06, 128, 96},
      {"only a quarter fits", halfAt06.size() - 1, &quarterAt06, 64, 48},
      {"only a quarter fits, the limit included", quarterAt06.size(), &quarterAt06, 64, 48},
      // An eighth would fit, but is never tried.
      {"never fits", quarterAt06.size() - 1, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    rapidjson::Document doc;
    // Each case gets a fresh document, and the record's strings are allocated in its pool.
    auto record = jpegImage(full, c.budget, doc.GetAllocator());
    if (!c.expected) {
      EXPECT_FALSE(record) << c.name;
      continue;
    }
    ASSERT_TRUE(record) << c.name;
    EXPECT_STREQ((*record)["mime"].GetString(), "image/jpeg") << c.name;
    EXPECT_EQ((*record)["width"].GetUint64(), c.width) << c.name;
    EXPECT_EQ((*record)["height"].GetUint64(), c.height) << c.name;
    // The base64 text must be exactly the expected encode, which fixes the step taken. Decoding
    // its header then checks that the width and height fields describe the image actually sent.
    const std::string data((*record)["data"].GetString(), (*record)["data"].GetStringLength());
    EXPECT_EQ(data, base64String(*c.expected)) << c.name;
    auto decoded = jpegSize(base64Decode(data));
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(*decoded, (PixelSize{c.width, c.height})) << c.name;
  }
}

TEST(JpegImage, FlatColourFitsAtFullSizeAndQuality) {
  rapidjson::Document doc;
  // A flat colour compresses so well that the first step, 0.8 at full size, fits the default
  // budget.
  auto record = jpegImage(flatBitmap(1456, 1000, 30, 60, 90), kDefaultMaxJpegBytes, doc.GetAllocator());
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["width"].GetUint64(), 1456u);
  EXPECT_EQ((*record)["height"].GetUint64(), 1000u);
  const std::string data((*record)["data"].GetString(), (*record)["data"].GetStringLength());
  // The data equals a direct 0.8 encode of the same bitmap, so no resizing or second quality was
  // tried.
  EXPECT_EQ(data, base64String(jpegOf(flatBitmap(1456, 1000, 30, 60, 90), 0.8)));
}

TEST(JpegImage, RecordSerialisesAsOneLineObjectThatLivesInTheDocument) {
  rapidjson::Document doc(rapidjson::kObjectType);
  const std::vector<std::uint8_t> bytes = {'f', 'o', 'o', 'b', 'a'};
  {
    // The record's text lives in the document's pool, not in anything local to this scope.
    rapidjson::Value record = imageRecord(3, 2, bytes, doc.GetAllocator());
    // AddMember moves the record into the document, leaving the local value null before the scope
    // ends.
    doc.AddMember("image", record, doc.GetAllocator());
  }
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  doc.Accept(writer);
  // The members come in the order mime, width, height, data, and "Zm9vYmE=" is the base64 of the
  // five bytes "fooba".
  EXPECT_STREQ(out.GetString(), R"({"image":{"mime":"image/jpeg","width":3,"height":2,"data":"Zm9vYmE="}})");
}

TEST(JpegImage, EncoderRefusesBitmapsWhoseBufferDoesNotMatchTheirSize) {
  Bitmap bad = flatBitmap(8, 8, 0, 0, 0);
  // Ten bytes instead of the 8 x 8 x 4 = 256 an 8 x 8 RGBA bitmap needs.
  bad.rgba.resize(10);
  EXPECT_FALSE(threadJpegEncoder().encode(bad, 0.8));
  EXPECT_FALSE(threadJpegEncoder().encode(Bitmap{}, 0.8));
  rapidjson::Document doc;
  // A refused encode leaves jpegImage with no record, not a record of zero bytes.
  EXPECT_FALSE(jpegImage(bad, kDefaultMaxJpegBytes, doc.GetAllocator()));
}

TEST(JpegImage, ThreadsEncodingAtOnceEachGetTheirOwnEncoder) {
  // Each thread encodes a different image over and over: a shared handle or output buffer would
  // mix their bytes (and shows as a race under the thread sanitizer).
  const Bitmap images[] = {noiseBitmap(96, 64, 1), noiseBitmap(64, 96, 2), flatBitmap(80, 80, 9, 99, 199)};
  std::vector<std::vector<std::uint8_t>> expected;
  // The expected bytes are encoded once on this thread, before any worker starts.
  for (const Bitmap& image : images) expected.push_back(jpegOf(image, 0.8));
  // Each thread counts into its own slot, so the counts themselves are never shared between
  // threads.
  std::vector<int> mismatches(std::size(images));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < std::size(images); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        rapidjson::Document doc;
        auto record = jpegImage(images[t], kDefaultMaxJpegBytes, doc.GetAllocator());
        // Comparing the record's text with a std::string compares the characters, not the
        // pointers.
        if (!record || (*record)["data"].GetString() != base64String(expected[t])) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < std::size(images); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace orvel::test
