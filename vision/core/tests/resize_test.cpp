/*
 * Checks the resizer from its parts up to whole pictures: first the uv scale and offset for each
 * aspect mode and the vertex transform, then Resize with exact pixel moves, cropping, blending,
 * wrap modes and texture reuse, and last a general transform against a mapping computed here. A
 * resizer keeps one texture and draws into it again while the size stays the same. Results that
 * must outlive the next Resize are therefore copied into an Image, while those read at once are
 * held by reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "pp/math/quat.h"
#include "pp/vision/texture_resizer.h"

namespace pp::vision {
namespace {

void ExpectVec4(Vec4 got, Vec4 want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.z, want.z);
  EXPECT_FLOAT_EQ(got.w, want.w);
}

// Distinct colour per pixel: r = x * 40, g = y * 40, b = 7.
Image Gradient(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.set(x, y, {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 40), 7, 255});
  return img;
}

TEST(TextureResizer, TextureSTForEachMode) {
  // x and y are the scale, z and w the offset that centres it: (1 - scale) / 2. Source aspect 2
  // into 1 shows half the width for Fill, offset (1 - 0.5) / 2 = 0.25; Fit doubles the height,
  // offset (1 - 2) / 2 = -0.5.
  ExpectVec4(TextureResizer::GetTextureST(2.0f, 1.0f, AspectMode::Fill), {0.5f, 1, 0.25f, 0});
  ExpectVec4(TextureResizer::GetTextureST(2.0f, 1.0f, AspectMode::Fit), {1, 2, 0, -0.5f});
  ExpectVec4(TextureResizer::GetTextureST(0.5f, 1.0f, AspectMode::Fill), {1, 0.5f, 0, 0.25f});
  ExpectVec4(TextureResizer::GetTextureST(0.5f, 1.0f, AspectMode::Fit), {2, 1, -0.5f, 0});
  ExpectVec4(TextureResizer::GetTextureST(3.0f, 0.7f, AspectMode::None), {1, 1, 0, 0});
  try {
    TextureResizer::GetTextureST(1.0f, 1.0f, static_cast<AspectMode>(7));
    // Reached only if nothing was thrown; the try block is used so that the message can be
    // compared too.
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown aspect mode");
  }
}

TEST(TextureResizer, VertexTransformMirrorsThenRotatesAboutTheCentre) {
  EXPECT_TRUE(TextureResizer::GetVertTransform(0, false, false) == Mat4::Identity());
  auto at = [](const Mat4& m, Vec3 p) { return m.MultiplyPoint3x4(p); };
  const Vec3 h = at(TextureResizer::GetVertTransform(0, true, false), {0, 0, 0});
  EXPECT_NEAR(h.x, 1, 1e-6);
  EXPECT_NEAR(h.y, 0, 1e-6);
  // Relative to the centre (0.5, 0.5) the point is (0.5, 0), which a quarter turn takes to (0,
  // 0.5), so it lands on (0.5, 1).
  const Vec3 r = at(TextureResizer::GetVertTransform(90, false, false), {1, 0.5f, 0});
  EXPECT_NEAR(r.x, 0.5, 1e-6);
  EXPECT_NEAR(r.y, 1, 1e-6);
  // Mirror first: (1, 0) -> (0, 0) -> turned 90 degrees about the centre -> (1, 0).
  const Vec3 mr = at(TextureResizer::GetVertTransform(90, true, false), {1, 0, 0});
  EXPECT_NEAR(mr.x, 1, 1e-6);
  EXPECT_NEAR(mr.y, 0, 1e-6);
}

TEST(TextureResizer, IdentityMirrorAndRotationMovePixelsExactly) {
  const Image src = Gradient(4, 3);
  TextureResizer rz;
  ResizeOptions o{4, 3, 0, false, false, AspectMode::None};
  EXPECT_TRUE(rz.Resize(src, o)->image() == src);

  o.mirrorHorizontal = true;
  const Image& m = rz.Resize(src, o)->image();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(m.at(x, y), src.at(3 - x, y));

  o = {4, 3, 0, false, true, AspectMode::None};
  const Image& v = rz.Resize(src, o)->image();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(v.at(x, y), src.at(x, 2 - y));

  // A half turn (the general path) equals mirroring both ways (the axis-aligned path).
  const Image half = rz.Resize(src, ResizeOptions{4, 3, 180, false, false, AspectMode::None})->image();
  // half has to be a copy: this call draws into the same 4 x 3 texture, and a reference would
  // compare the picture with itself.
  EXPECT_TRUE(half == rz.Resize(src, ResizeOptions{4, 3, 0, true, true, AspectMode::None})->image());

  // Counter-clockwise quarter turn of a square: the top-left pixel goes to the bottom-left.
  const Image sq = Gradient(3, 3);
  o = {3, 3, 90, false, false, AspectMode::None};
  const Image& r = rz.Resize(sq, o)->image();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(r.at(x, y), sq.at(2 - y, x)) << x << "," << y;
}

TEST(TextureResizer, FillCropsAndDownscalingBlends) {
  const Image src = Gradient(4, 2);
  TextureResizer rz;
  const Image& c = rz.Resize(src, ResizeOptions{2, 2, 0, false, false, AspectMode::Fill})->image();
  for (int y = 0; y < 2; ++y) {
    // Target column 0 has its centre at 0.25; 0.25 * 0.5 + 0.25 = 0.375 of 4 columns, less the
    // half-pixel centre, is exactly column 1.
    EXPECT_EQ(c.at(0, y), src.at(1, y));  // the middle two columns, sampled on their centres
    EXPECT_EQ(c.at(1, y), src.at(2, y));
  }
  Image two(2, 1);
  two.set(0, 0, {0, 0, 0, 255});
  two.set(1, 0, {255, 100, 1, 255});
  const Rgba8 mid = rz.Resize(two, ResizeOptions{1, 1, 0, false, false, AspectMode::None})->image().at(0, 0);
  // The sample lies halfway between both pixels, and halves round up: 127.5 gives 128 and 0.5
  // gives 1.
  EXPECT_EQ(mid, (Rgba8{128, 50, 1, 255}));
}

TEST(TextureResizer, WrapBackgroundAndTextureReuse) {
  Image src(2, 2);
  src.set(0, 0, {10, 0, 0, 255});
  src.set(1, 0, {20, 0, 0, 255});
  src.set(0, 1, {30, 0, 0, 255});
  src.set(1, 1, {40, 0, 0, 255});
  TextureResizer rz;
  // Letterboxed 2x2 source in a 2x4 target: rows outside the source follow the wrap mode.
  const Vec4 fit = TextureResizer::GetTextureST(1.0f, 0.5f, AspectMode::Fit);
  // The fit is scale 2, offset -0.5 in y. Target row 0 has its centre at height 0.875, which maps
  // to 1.25, one whole row above the source: Clamp takes row 0, Repeat takes row 1. Target row 1
  // falls exactly on source row 0, so the modes agree there.
  const Image clamp = rz.Resize(src, 2, 4, false, Mat4::Identity(), fit, WrapMode::Clamp)->image();
  const Image repeat = rz.Resize(src, 2, 4, false, Mat4::Identity(), fit, WrapMode::Repeat)->image();
  EXPECT_EQ(clamp.at(0, 0).r, 10);   // top edge row stretched
  EXPECT_EQ(repeat.at(0, 0).r, 30);  // wraps around to the bottom row
  EXPECT_EQ(clamp.at(0, 1), repeat.at(0, 1));
  const Image border = rz.Resize(src, 2, 4, false, Mat4::Identity(), fit, WrapMode::Border)->image();
  EXPECT_EQ(border.at(0, 0), (Rgba8{0, 0, 0, 255}));  // black bars
  EXPECT_EQ(border.at(0, 1), clamp.at(0, 1));

  // A 45 degree turn leaves the corners uncovered: kept, or black with the background fill.
  auto& out = rz.Resize(src, 8, 8, false, Mat4::Identity(), {1, 1, 0, 0});
  const RenderTexture* first = out.get();
  // A marker colour, so that pixels the turned quad leaves alone can be recognised.
  out->mutableImage().Fill({1, 2, 3, 4});
  const Mat4 turn = TextureResizer::GetVertTransform(45, false, false);
  // This call must come before the one with the background fill, which overwrites the marker in
  // the corners.
  EXPECT_EQ(rz.Resize(src, 8, 8, false, turn, {1, 1, 0, 0})->image().at(0, 0), (Rgba8{1, 2, 3, 4}));
  EXPECT_EQ(rz.Resize(src, 8, 8, true, turn, {1, 1, 0, 0})->image().at(0, 0), (Rgba8{0, 0, 0, 255}));
  // The centre is covered by the quad, so the black corner above does not come from an empty
  // picture.
  EXPECT_NE(rz.texture()->image().at(4, 4).r, 0);
  EXPECT_EQ(rz.texture().get(), first);  // same size: same texture
  rz.Resize(src, 4, 8, false, turn, {1, 1, 0, 0});
  EXPECT_NE(rz.texture().get(), first);
  EXPECT_EQ(rz.texture()->width(), 4);
  EXPECT_THROW(rz.Resize(src, 0, 8, false, turn, {1, 1, 0, 0}), std::invalid_argument);
}

// A turned, scaled and shifted crop (the face and pose crops) against the mapping evaluated
// pixel by pixel: target centre q, quad point p = A^-1 (q - t), texture point p * uvRect.xy +
// uvRect.zw, bilinear with 8-bit weights; pixels outside the quad keep their colour.
TEST(TextureResizer, TurnedCropMatchesThePerPixelMapping) {
  std::mt19937 rng(7);
  Image src(37, 23);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.set(x, y, {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), 255});
  // The rightmost factor acts first: scale, then shift, then mirror and turn.
  const Mat4 m = TextureResizer::GetVertTransform(33, true, false) * Mat4::Translate({0.1f, -0.2f, 0}) *
                 Mat4::TRS({0, 0, 0}, Quat::Euler(0, 0, 0), {1.3f, 0.8f, 1});
  const Vec4 uvRect{0.7f, 1.2f, 0.2f, -0.1f};
  const double a = m.at(0, 0), b = m.at(0, 1), c = m.at(1, 0), d = m.at(1, 1), det = a * d - b * c;
  for (WrapMode wrap : {WrapMode::Clamp, WrapMode::Repeat, WrapMode::Border}) {
    TextureResizer rz;
    // The first call only creates the 19 x 17 texture so that it can be filled with the marker;
    // the second, at the same size, draws over it.
    rz.Resize(src, 19, 17, false, m, uvRect, wrap)->mutableImage().Fill({1, 2, 3, 4});
    const Image got = rz.Resize(src, 19, 17, false, m, uvRect, wrap)->image();
    auto index = [&](int i, int n) {
      if (wrap == WrapMode::Border) return i < 0 || i >= n ? -1 : i;
      if (wrap == WrapMode::Clamp) return std::clamp(i, 0, n - 1);
      // The second modulo handles negative indices: -1 % 37 is -1 in C++, and adding 37 gives 36,
      // the last column.
      return (i % n + n) % n;
    };
    // Index -1 from Border reads as opaque black, hence 255 for channel 3.
    auto texel = [&](int x, int y, int ch) { return x < 0 || y < 0 ? (ch == 3 ? 255 : 0) : src.data()[y * src.stride() + x * 4 + ch]; };
    int covered = 0, blended = 0;
    for (int py = 0; py < 17; ++py)
      for (int px = 0; px < 19; ++px) {
        // Row 0 is the top of the image while quad y points up, so y is flipped here and again for
        // the source row below.
        const double qx = (px + 0.5) / 19 - m.at(0, 3), qy = 1.0 - (py + 0.5) / 17 - m.at(1, 3);
        // Inverse of the 2 x 2 part of m, applied after the shift was taken off.
        const double u = d / det * qx + -b / det * qy, v = -c / det * qx + a / det * qy;
        if (u < 0 || u > 1 || v < 0 || v > 1) {
          EXPECT_EQ(got.at(px, py), (Rgba8{1, 2, 3, 4})) << px << "," << py;
          continue;
        }
        ++covered;
        const double sx = (u * uvRect.x + uvRect.z) * 37 - 0.5, sy = (1.0 - (v * uvRect.y + uvRect.w)) * 23 - 0.5;
        // floor, not a plain cast: a cast would turn -0.3 into 0 and pick the wrong pair of texels
        // left of or above the picture.
        const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
        // Weights run from 0 to 256 inclusive; a fraction of 0.999 rounds to 256 and gives the
        // second texel everything.
        const int wx = static_cast<int>((sx - x0) * 256.0 + 0.5), wy = static_cast<int>((sy - y0) * 256.0 + 0.5);
        blended += wx != 0 && wx != 256 && wy != 0 && wy != 256;
        const int xa = index(x0, 37), xb = index(x0 + 1, 37), ya = index(y0, 23), yb = index(y0 + 1, 23);
        for (int ch = 0; ch < 4; ++ch) {
          const int top = texel(xa, ya, ch) * (256 - wx) + texel(xb, ya, ch) * wx;
          const int bottom = texel(xa, yb, ch) * (256 - wx) + texel(xb, yb, ch) * wx;
          // Both weight pairs sum to 256, so the total is scaled by 65536; adding 32768 rounds to
          // nearest before the shift.
          const uint8_t want = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
          ASSERT_EQ(got.data()[py * got.stride() + px * 4 + ch], want) << px << "," << py << " ch " << ch;
        }
      }
    // Keeps the comparison from passing emptily: enough of the 323 target pixels must lie inside
    // the quad, and enough must blend in both directions.
    EXPECT_GT(covered, 100);
    EXPECT_GT(blended, 100);
  }
}

}  // namespace
}  // namespace pp::vision
