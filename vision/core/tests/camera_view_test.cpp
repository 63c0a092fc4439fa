// The camera view draws the camera picture through its material like a CPU resample of the
// whole picture drawn into the rectangle (the reference here), for the materials the pose and
// face drivers use and for those it resamples on the CPU; a new picture replaces the old one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/render/frame.h"
#include "pp/render/painter.h"
#include "pp/render/sprite.h"
#include "pp/vision/camera_view.h"

namespace pp::vision {
namespace {

constexpr int kFrame = 100;                                  // pixels, square
const Affine2 kWorldToFrame{20, 0, 0, -20, 50, 50};          // 20 pixels a unit, y down, centred
constexpr float kViewSize = 4.0f;                            // units: 80 pixels

// A 160 x 90 picture: four quadrants of their own colour, each with a gentle gradient.
std::shared_ptr<RenderTexture> Picture() {
  auto t = std::make_shared<RenderTexture>(160, 90);
  Image& img = t->mutableImage();
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool right = x >= 80, bottom = y >= 45;
      const uint8_t ramp = static_cast<uint8_t>(40 + x / 2 + y / 2);
      img.set(x, y, {right ? uint8_t(230) : ramp, bottom ? uint8_t(210) : ramp, right == bottom ? uint8_t(20) : uint8_t(240), 255});
    }
  t->MarkUpdated();
  return t;
}

Image Drawn(CameraView& view) {
  FrameBuffer frame(kFrame, kFrame);
  Painter painter(frame);
  painter.Clear(Color{0.5f, 0.5f, 0.5f, 1});
  painter.Save();
  view.Draw(painter, kWorldToFrame);
  painter.Restore();
  return frame.ToImage();
}

// What the view showed when it resampled the whole picture on the CPU and drew that.
Image Reference(CameraView& view) {
  FrameBuffer frame(kFrame, kFrame);
  Painter painter(frame);
  painter.Clear(Color{0.5f, 0.5f, 0.5f, 1});
  const Texture shown(view.shownImage());
  painter.Transform(kWorldToFrame);
  painter.Transform(Affine2::Scale(1, -1));
  painter.DrawTexture(shown, Rect{-kViewSize / 2, -kViewSize / 2, kViewSize, kViewSize});
  return frame.ToImage();
}

double MeanDifference(const Image& a, const Image& b) {
  double sum = 0;
  for (int y = 0; y < kFrame; ++y)
    for (int x = 0; x < kFrame; ++x) {
      const Rgba8 p = a.at(x, y), q = b.at(x, y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return sum / (3.0 * kFrame * kFrame);
}

struct Case {
  const char* name;
  float rotation;
  bool mirror;
  AspectMode aspect;
  WrapMode wrap;
};

TEST(CameraView, DrawsThePictureThroughItsMaterialLikeTheWholePictureResampled) {
  const Case cases[] = {
      {"as it is", 0, false, AspectMode::None, WrapMode::Clamp},
      {"centre square, mirrored (the pose driver)", 0, true, AspectMode::Fill, WrapMode::Clamp},
      {"quarter turn", 90, false, AspectMode::Fill, WrapMode::Clamp},
      {"letterboxed, black bars", 0, true, AspectMode::Fit, WrapMode::Border},
      {"letterboxed, edges repeated", 0, false, AspectMode::Fit, WrapMode::Clamp},
      {"turned 30 degrees (resampled on the CPU)", 30, false, AspectMode::Fill, WrapMode::Border},
      {"tiled (resampled on the CPU)", 0, false, AspectMode::Fit, WrapMode::Repeat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    auto& view = world.CreateObject("view").AddComponent<CameraView>();
    view.size = {kViewSize, kViewSize};
    view.texture = Picture();
    view.wrap = c.wrap;
    view.material.vertTransform = TextureResizer::GetVertTransform(c.rotation, c.mirror, false);
    view.material.uvRect = TextureResizer::GetTextureST(160.0f / 90.0f, 1.0f, c.aspect);
    const Image drawn = Drawn(view);
    const Image reference = Reference(view);
    EXPECT_LT(MeanDifference(drawn, reference), 2.0);
    // Outside the rectangle nothing is drawn.
    EXPECT_EQ(drawn.at(5, 5), (Rgba8{128, 128, 128, 255}));
    EXPECT_EQ(drawn.at(94, 50), (Rgba8{128, 128, 128, 255}));
    if (c.wrap == WrapMode::Border && c.aspect == AspectMode::Fit) {
      EXPECT_EQ(drawn.at(50, 14), (Rgba8{0, 0, 0, 255}));
    }
    const char* dir = std::getenv("PP_BINARY_DIR");
    const std::filesystem::path out = dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
    const std::string stem = "camera_view_" + std::to_string(&c - cases);
    EXPECT_TRUE(SavePng(drawn, out / (stem + ".png")));
    EXPECT_TRUE(SavePng(reference, out / (stem + "_reference.png")));

    // A new camera picture replaces the old one at once.
    view.texture->mutableImage().Fill({10, 200, 90, 255});
    view.texture->MarkUpdated();
    EXPECT_EQ(Drawn(view).at(50, 50), (Rgba8{10, 200, 90, 255}));
  }
}

}  // namespace
}  // namespace pp::vision
