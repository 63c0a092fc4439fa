/*
 * Tests image decoding and encoding through files and memory: a lossless PNG round trip, a BMP cut
 * short, errors for missing, foreign and oversized input, and two shared photos. The BMP is built
 * by hand, so its exact size is known and one row can be cut off.
 */
#include <gtest/gtest.h>

#include "pp/image/image.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"

namespace pp {
namespace {

TEST(Image, PngRoundTripKeepsEveryPixel) {
  // Pixels not set below stay (0, 0, 0, 0). With the half-transparent one, they would reveal a
  // round trip that alters colour by alpha.
  Image img(3, 2);
  img.set(0, 0, {200, 10, 20, 255});
  img.set(2, 1, {1, 2, 3, 128});
  const auto dir = testsupport::MakeTempFolder("image");
  ASSERT_TRUE(SavePng(img, dir / "a.png"));
  std::string error;
  auto back = LoadImageFile(dir / "a.png", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, img);
  std::filesystem::remove_all(dir);
}

// A 4 x 4, 24-bit uncompressed BMP, all pixels (10, 20, 30).
std::vector<uint8_t> SmallBmp() {
  // 54 bytes of headers, then 4 rows of 4 * 3 = 12 bytes. 12 is already a multiple of 4, so no
  // padding is needed, and the total is 102.
  std::vector<uint8_t> b(54 + 4 * 12, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 4);
  b[26] = 1;   // planes
  b[28] = 24;  // bits per pixel
  for (size_t p = 54; p < b.size(); p += 3) b[p] = 30, b[p + 1] = 20, b[p + 2] = 10;  // BGR
  return b;
}

TEST(Image, ATruncatedBmpIsRefusedNotFilledWithBlack) {
  const auto whole = SmallBmp();
  std::string error;
  const auto img = DecodeImage(whole, &error);
  ASSERT_TRUE(img) << error;
  // Red is stored last in each pixel, so 10 here also shows that the channels were swapped into
  // RGBA order.
  EXPECT_EQ(img->at(3, 0).r, 10);
  // 90 bytes remain, while the header still calls for 54 + 4 * 12 = 102.
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - 12);  // the last row is missing
  EXPECT_FALSE(DecodeImage(cut, &error));
  EXPECT_NE(error.find("truncated BMP"), std::string::npos) << error;
}

TEST(Image, BadFilesGiveClearErrors) {
  std::string error;
  EXPECT_FALSE(LoadImageFile("/nonexistent/x.png", &error));
  EXPECT_NE(error.find("no such file"), std::string::npos);
  const std::vector<uint8_t> junk{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_FALSE(DecodeImage(junk, &error));
  EXPECT_NE(error.find("not a supported image"), std::string::npos);
  // A PNG header claiming 100000 x 100000 pixels is refused before decoding.
  auto png = EncodePng(Image(1, 1));
  ASSERT_TRUE(png);
  std::vector<uint8_t> huge = *png;
  const uint32_t side = 100000;
  for (int i = 0; i < 4; ++i) {
    // The PNG header holds the width at byte 16 and the height at byte 20, high byte first: 100000
    // becomes 0, 1, 134, 160.
    huge[16 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
    huge[20 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
  }
  EXPECT_FALSE(DecodeImage(huge, &error));
  // The wording is left open, since either the decoder or the side limit may refuse it.
  EXPECT_FALSE(error.empty());
}

TEST(Image, DecodesTheSharedPhotos) {
  PP_REQUIRE_SHARED_FILE(bmp, "media/coral_squat.bmp");
  PP_REQUIRE_SHARED_FILE(jpg, "media/tfex_standing_businessman.jpeg");
  auto a = LoadImageFile(bmp);
  auto b = LoadImageFile(jpg);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->width(), 500);
  EXPECT_EQ(a->height(), 610);
  EXPECT_EQ(b->width(), 399);
  EXPECT_EQ(b->height(), 640);
}

}  // namespace
}  // namespace pp
