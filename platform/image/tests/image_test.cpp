#include <gtest/gtest.h>

#include "pp/image/image.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"

namespace pp {
namespace {

TEST(Image, PngRoundTripKeepsEveryPixel) {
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
    huge[16 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
    huge[20 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
  }
  EXPECT_FALSE(DecodeImage(huge, &error));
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
