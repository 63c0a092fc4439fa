// The "movenet_debug" scene, headless, with a photo as the camera: the skeleton is drawn over
// the picture. Also the camera options of the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "options.h"
#include "pp/image/image.h"
#include "pp/testsupport/shared_data.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

int RunApp(const std::string& env, const std::string& args, std::string* out = nullptr) {
  const std::string cmd = env + " " + std::string(PP_APP_EXE) + " " + args + " 2>&1";
  const auto result = testsupport::RunCommand(cmd);
  if (out) *out = result.out;
  return result.exitCode;
}

TEST(CameraOptions, ParseAndReject) {
  auto r = ParseOptions({"--camera-file", "a.mp4"});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->cameraFile, "a.mp4");
  r = ParseOptions({"--camera-images", "pics", "--camera-image-seconds", "2.5"});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->cameraImages, "pics");
  EXPECT_DOUBLE_EQ(r.options->cameraImageSeconds, 2.5);
  for (auto bad : std::vector<std::vector<std::string>>{{"--camera-file"},
                                                        {"--camera-images", "x", "--camera-file", "y"},
                                                        {"--camera-image-seconds", "0"},
                                                        {"--camera-image-seconds", "abc"}}) {
    EXPECT_FALSE(ParseOptions(bad).options) << bad[0];
  }
  std::string out;
  EXPECT_EQ(RunApp("", "--headless --frames 1 --camera-file /nonexistent/clip.mp4", &out), 1);
  EXPECT_NE(out.find("no such video file"), std::string::npos) << out;
}

TEST(MoveNetDebugScene, DrawsTheSkeletonOverThePhoto) {
  PP_REQUIRE_SHARED_FILE(model, "models/movenet_single_pose_lightning_ptq.tflite");
  PP_REQUIRE_SHARED_FILE(photo, "media/coral_squat.bmp");
  const fs::path dir = testsupport::MakeTempFolder("movenet-debug");
  std::string out;
  const int code = RunApp("PEBBLE_PALS_MODELS=" + model.parent_path().string(),
                          "--headless --data-dir " + (dir / "data").string() +
                              " --scene movenet_debug --frames 40 --screenshot-every 40 --camera-images " +
                              photo.string() + " --screenshot-dir " + (dir / "shots").string(),
                          &out);
  ASSERT_EQ(code, 0) << out;
  std::string error;
  auto shot = LoadImageFile(dir / "shots" / "frame_000040.png", &error);
  ASSERT_TRUE(shot) << error;
  // Skeleton green (0x06d6a0) and joint yellow (0xffd166) pixels inside the picture square.
  int green = 0, yellow = 0;
  for (int y = 0; y < shot->height(); ++y)
    for (int x = 0; x < shot->width(); ++x) {
      const Rgba8 c = shot->at(x, y);
      green += std::abs(c.r - 0x06) < 12 && std::abs(c.g - 0xd6) < 12 && std::abs(c.b - 0xa0) < 12;
      yellow += std::abs(c.r - 0xff) < 12 && std::abs(c.g - 0xd1) < 12 && std::abs(c.b - 0x66) < 12;
    }
  EXPECT_GT(green, 2000);
  EXPECT_GT(yellow, 300);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pp::app
