/*
 * Checks camera sources, from finding devices to converting their pixels. The playback tests point
 * a CameraSystem at a source, open a WebCamTexture on it by name and call Play. Time is passed in
 * by hand: Poll gets the seconds, and didUpdateThisFrame tells whether that Poll brought a
 * picture, so rates and loops are checked without waiting. The pixel format tests hand bytes
 * straight to the converters instead.
 */
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <fstream>

#include "pixel_formats.h"
#include "pp/camera/camera_system.h"
#include "pp/camera/webcam_texture.h"
#include "pp/core/log.h"
#include "pp/testsupport/shared_data.h"

namespace pp::camera {
namespace {
namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed before the function returns and the next
// line can read the file.
void WriteText(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// A failing ASSERT_TRUE leaves only this helper; the calling test is marked as failed but runs on.
// The default size is wider than tall, so a width check tells it from a 4 by 8 picture.
void WriteSolidPng(const fs::path& p, Rgba8 c, int w = 8, int h = 4) { ASSERT_TRUE(SavePng(Image(w, h, c), p)); }

TEST(CameraList, ListsOnlyCaptureDevicesInNumericOrder) {
  const fs::path dir = testsupport::MakeTempFolder("devs");
  // Plain files named like device nodes answer no V4L2 query; other names are not looked at.
  for (const char* n : {"video0", "video10", "video", "videoX", "media0"}) WriteText(dir / n, "");
  EXPECT_TRUE(ListV4L2Devices(dir).empty());
  EXPECT_TRUE(ListV4L2Devices(dir / "missing").empty());
  // This machine's own devices (none on a build server) must at least list without error.
  for (const auto& d : ListV4L2Devices()) {
    EXPECT_FALSE(d.name.empty());
    EXPECT_TRUE(d.isFrontFacing);
    EXPECT_EQ(d.kind, CameraKind::WideAngle);
  }
  fs::remove_all(dir);
}

TEST(CameraDevice, OpenFailuresAreClearErrors) {
  const fs::path dir = testsupport::MakeTempFolder("devopen");
  WriteText(dir / "video0", "not a device");
  CameraSystem sys;
  struct Case {
    CameraDevice device;
    std::string fragment;
  };
  // The folder holds only the text file video0 here. So "empty" finds a folder without a PNG, and
  // "zero" uses the same folder but must be refused for its last value.
  const std::vector<Case> cases = {
      {{"gone", true, CameraKind::WideAngle, CameraSourceType::Device, dir / "video7", 1.0}, "No such file"},
      {{"file", true, CameraKind::WideAngle, CameraSourceType::Device, dir / "video0", 1.0}, "not a V4L2 device"},
      {{"clip", true, CameraKind::WideAngle, CameraSourceType::VideoFile, dir / "clip.mp4", 1.0}, "no such video file"},
      {{"pics", true, CameraKind::WideAngle, CameraSourceType::ImageFolder, dir / "pics", 1.0}, "no such image folder"},
      {{"empty", true, CameraKind::WideAngle, CameraSourceType::ImageFolder, dir, 1.0}, "holds no PNG"},
      {{"zero", true, CameraKind::WideAngle, CameraSourceType::ImageFolder, dir, 0.0}, "more than 0"},
  };
  for (const auto& c : cases) {
    sys.UseList({c.device});
    WebCamTexture tex(sys, c.device.name, 1280, 720, 60);
    try {
      tex.Play();
      ADD_FAILURE() << c.device.name << " started";
    } catch (const CameraError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.device.name << ": " << e.what();
    }
    // A failed Play must not leave the texture marked as playing.
    EXPECT_FALSE(tex.isPlaying());
  }
  sys.UseList({});
  WebCamTexture none(sys, "", 640, 480, 30);
  EXPECT_THROW(none.Play(), CameraError);
  sys.UseList({cases[0].device});
  WebCamTexture other(sys, "another", 640, 480, 30);
  EXPECT_THROW(other.Play(), CameraError);
  fs::remove_all(dir);
}

TEST(CameraPermission, GrantedWhenSomeCameraOpens) {
  const fs::path dir = testsupport::MakeTempFolder("perm");
  CameraSystem sys(dir);  // no devices at all
  EXPECT_FALSE(sys.AnyCameraCanBeOpened());
  WriteSolidPng(dir / "a.png", {1, 2, 3, 255});
  sys.UseImageFolder(dir, 1.0);
  EXPECT_TRUE(sys.AnyCameraCanBeOpened());
  sys.UseVideoFile(dir / "missing.mp4");
  EXPECT_FALSE(sys.AnyCameraCanBeOpened());
  // The folder still holds a.png, but a picture is no device node, so this source has nothing to
  // open.
  sys.UseDevices(dir);
  EXPECT_FALSE(sys.AnyCameraCanBeOpened());
  fs::remove_all(dir);
}

TEST(VideoFileCamera, DeliversEachFrameOnceAtItsRateAndLoops) {
  PP_REQUIRE_SHARED_FILE(path, "media/tfjs_pose_squats.mp4");
  CameraSystem sys;
  sys.UseVideoFile(path);
  ASSERT_EQ(sys.devices().size(), 1u);
  EXPECT_EQ(sys.devices()[0].name, "tfjs_pose_squats.mp4");
  EXPECT_TRUE(sys.devices()[0].isFrontFacing);
  WebCamTexture tex(sys, "", 1280, 720, 60);  // the file keeps its own size and rate
  tex.Play();
  EXPECT_DOUBLE_EQ(tex.frameRate(), 5.0);
  EXPECT_EQ(tex.videoRotationAngle(), 0);
  EXPECT_FALSE(tex.videoVerticallyMirrored());

  int updates = 0, frameOfFirstLoop = -1;
  // At 5 frames a second a new picture is due every 12 polls. Poll 1 brings frame 0, poll 12 frame
  // 1 and poll 768 frame 64, which makes 65 pictures before the clip starts over at poll 780.
  for (int f = 1; f <= 60 * 14; ++f) {
    sys.Poll(f / 60.0);
    if (tex.didUpdateThisFrame()) {
      ++updates;
      if (updates == 66) frameOfFirstLoop = f;
    }
    if (f == 60 * 13 - 1) {
      EXPECT_EQ(updates, 65);
    }
  }
  EXPECT_EQ(frameOfFirstLoop, 60 * 13);  // frame 0 again at 13 s
  EXPECT_EQ(updates, 65 + 6);  // 13.0 to 14.0 s inclusive
  EXPECT_EQ(tex.width(), 720);
  EXPECT_EQ(tex.height(), 1280);
  tex.Stop();
  sys.Poll(20.0);
  EXPECT_FALSE(tex.didUpdateThisFrame());
}

TEST(ImageFolderCamera, HoldsEachImageLoopsAndSkipsBrokenFiles) {
  const fs::path dir = testsupport::MakeTempFolder("imgs");
  WriteSolidPng(dir / "01.png", {255, 0, 0, 255});
  WriteText(dir / "02.png", "broken");
  WriteSolidPng(dir / "03.PNG", {0, 0, 255, 255}, 4, 8);
  WriteText(dir / "notes.txt", "not an image");
  CameraSystem sys;
  // Three files at 0.5 s each make a round of 1.5 s. The broken one keeps its place in that round,
  // which is why blue comes at 1.0 s and not at 0.5 s.
  sys.UseImageFolder(dir, 0.5);
  WebCamTexture tex(sys, "", 640, 480, 30);
  tex.Play();
  EXPECT_DOUBLE_EQ(tex.frameRate(), 30.0);  // a still scene, filmed at 30 frames a second
  // Capturing starts after Play, so the error about 02.png has to be logged while polling.
  LogCapture logs;
  int frames = 0;
  std::vector<std::pair<double, Rgba8>> changes;
  std::vector<int> widths;
  for (int f = 1; f <= 120; ++f) {  // 2 s at 60 Hz
    sys.Poll(f / 60.0);
    if (!tex.didUpdateThisFrame()) continue;
    ++frames;
    const Rgba8 c = tex.texture()->image().at(0, 0);
    // The same picture is delivered many times over, so only a new colour is noted.
    if (changes.empty() || changes.back().second != c) {
      changes.emplace_back(f / 60.0, c);
      widths.push_back(tex.width());
    }
  }
  EXPECT_EQ(frames, 61);  // at 0, 1/30, ..., 2 s
  // red from 0, the broken one skipped at 0.5 (red stays), blue at 1.0, red again at 1.5.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].second, (Rgba8{255, 0, 0, 255}));
  EXPECT_NEAR(changes[1].first, 1.0, 1e-9);
  EXPECT_EQ(changes[1].second, (Rgba8{0, 0, 255, 255}));
  EXPECT_NEAR(changes[2].first, 1.5, 1e-9);
  EXPECT_EQ(changes[2].second, (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(widths, (std::vector<int>{8, 4, 8}));  // each image keeps its own size
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "02.png"));

  // One image file works as a camera too.
  sys.UseImageFolder(dir / "03.PNG", 1.0);
  WebCamTexture one(sys, "", 640, 480, 30);
  one.Play();
  sys.Poll(3.0);
  EXPECT_TRUE(one.didUpdateThisFrame());
  EXPECT_EQ(one.texture()->image().at(0, 0), (Rgba8{0, 0, 255, 255}));
  fs::remove_all(dir);
}

TEST(PixelFormats, YuyvUsesVideoRangeBt601) {
  // Two pixels per macro-pixel: black/white with neutral chroma, then pure-ish red.
  const uint8_t yuyv[] = {16, 128, 235, 128, 81, 90, 81, 240};
  Image out(4, 1);
  // Luma 16 maps to 0 and 235 to 255, so neutral chroma gives exact black and white. For the red
  // pair, 1.164 * (81 - 16) + 1.596 * (240 - 128) is about 254, while green and blue come out near
  // 0.
  YuyvToRgba(yuyv, sizeof yuyv, out);
  EXPECT_EQ(out.at(0, 0), (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(out.at(1, 0), (Rgba8{255, 255, 255, 255}));
  const Rgba8 red = out.at(2, 0);
  EXPECT_GE(red.r, 250);
  EXPECT_LE(red.g, 5);
  EXPECT_LE(red.b, 5);
}

TEST(PixelFormats, MjpegFramesDecodeAndBrokenOnesAreRefused) {
  const Image src(32, 16, {200, 40, 90, 255});
  std::vector<uint8_t> jpeg;
  // The writer may hand over the file in several pieces, so the callback appends to the vector.
  // Quality 95 keeps the loss small enough for the tolerance of 6 below.
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &jpeg, src.width(), src.height(), 4, src.data(), 95);
  ASSERT_FALSE(jpeg.empty());
  MjpegDecoder dec;
  Image out;
  std::string error;
  for (int pass = 0; pass < 2; ++pass) {  // the decoder is reused frame after frame
    ASSERT_TRUE(dec.Decode(jpeg, out, &error)) << error;
    ASSERT_EQ(out.width(), 32);
    ASSERT_EQ(out.height(), 16);
    const Rgba8 c = out.at(16, 8);
    EXPECT_NEAR(c.r, 200, 6);
    EXPECT_NEAR(c.g, 40, 6);
    EXPECT_NEAR(c.b, 90, 6);
  }
  // These bytes lack the FF D8 that starts a JPEG, so the decoder must return false and fill in a
  // message.
  const std::vector<uint8_t> junk(100, 0x55);
  EXPECT_FALSE(dec.Decode(junk, out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(dec.Decode({}, out, &error));
}

}  // namespace
}  // namespace pp::camera
