// Headless renders checked by pixel probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <fstream>
#include <limits>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/render/camera.h"
#include "pp/render/frame.h"
#include "pp/render/painter.h"
#include "pp/render/particles.h"
#include "pp/render/render_system.h"
#include "pp/render/renderer.h"
#include "pp/testsupport/shared_data.h"

namespace pp {
namespace {

// Builds a solid square as a complete SVG document. Its pixel size also sets its natural world
// size: 100 pixels make one unit in these tests.
std::string SquareSvg(const char* fill, int size = 100) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(size) + "' height='" +
         std::to_string(size) + "'><rect width='100%' height='100%' fill='" + fill + "'/></svg>";
}

// Left half red, right half blue.
const char* kHalvesSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
    "<rect width='50' height='100' fill='#ff0000'/><rect x='50' width='50' height='100' fill='#0000ff'/></svg>";

// Each channel, alpha included, may differ by up to tol; one channel beyond that fails the match.
bool Near(Rgba8 a, Rgba8 b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
         std::abs(a.a - b.a) <= tol;
}

::testing::AssertionResult PixelIs(const FrameBuffer& f, Vec2 screen, Rgba8 want, int tol = 6) {
  // Screen points have y up from the bottom; frame rows count from the top.
  const int x = static_cast<int>(screen.x), y = f.height() - 1 - static_cast<int>(screen.y);
  // On a 720-row frame, screen y 360 becomes row 719 - 360 = 359. Fractions are cut off, so probes
  // should stay clear of edges.
  const Rgba8 got = f.At(x, y);
  if (Near(got, want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(got.r) << "," << int(got.g)
                                       << "," << int(got.b) << "," << int(got.a) << " want " << int(want.r) << ","
                                       << int(want.g) << "," << int(want.b) << "," << int(want.a);
}

/// A 1280x720 world with a main camera of half-height 3.6 (100 pixels per unit).
struct Scene {
  World world;
  // Initialised from world, so world has to stay declared before it.
  RenderSystem& render = world.AddSystem<RenderSystem>();
  Camera* camera = nullptr;
  Scene() {
    world.screen().width = 1280;
    world.screen().height = 720;
    Object& cam = world.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    camera = &cam.AddComponent<Camera>();
    camera->orthographicSize = 3.6f;
    camera->backgroundColor = Color::Hex(0xffffff);
  }
  // The returned reference lets a test change the component between frames; the world owns the
  // object and its component.
  SpriteRenderer& AddSprite(SpritePtr s, Vec3 pos, int order = 0) {
    Object& o = world.CreateObject("sprite");
    o.transform().SetPosition(pos);
    auto& r = o.AddComponent<SpriteRenderer>(std::move(s));
    r.sortingOrder = order;
    return r;
  }
  // Advances the world by one sixtieth of a second and renders it. The reference is to the
  // system's single frame buffer, so a later call changes what an earlier result shows.
  const FrameBuffer& Frame() {
    world.Frame(1.0 / 60.0);
    return render.frame();
  }
  Vec2 ToScreen(Vec3 p) const { return camera->WorldToScreenPoint(p); }
};

TEST(Render, SpriteShowsItsColourAtItsPosition) {
  Scene s;
  // 100 pixels make one unit, so the square reaches from 1.5 to 2.5 across. The probe at 2.45 is
  // just inside its edge and the one at 2.6 just outside.
  s.AddSprite(Sprite::FromSvgText(SquareSvg("#ff8800"), "orange"), {2, 1, 0});
  const FrameBuffer& f = s.Frame();
  EXPECT_TRUE(PixelIs(f, s.ToScreen({2, 1, 0}), {255, 136, 0, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({2.45f, 1.45f, 0}), {255, 136, 0, 255}));  // inside the 1x1 unit square
  EXPECT_TRUE(PixelIs(f, s.ToScreen({2.6f, 1, 0}), {255, 255, 255, 255}));     // outside: background
  EXPECT_TRUE(PixelIs(f, s.ToScreen({0, 0, 0}), {255, 255, 255, 255}));
}

TEST(Render, HigherSortingOrderDrawsOnTopWhateverTheCreationOrder) {
  for (bool redFirst : {true, false}) {
    Scene s;
    auto red = Sprite::FromSvgText(SquareSvg("#ff0000"), "red");
    auto blue = Sprite::FromSvgText(SquareSvg("#0000ff"), "blue");
    if (redFirst) {
      s.AddSprite(red, {0, 0, 0}, 5);
      // Red spans -0.5 to 0.5 and blue -0.2 to 0.8. At 0.4 both are present and the order decides;
      // at 0.7 there is only blue.
      s.AddSprite(blue, {0.3f, 0, 0}, 2);
    } else {
      s.AddSprite(blue, {0.3f, 0, 0}, 2);
      s.AddSprite(red, {0, 0, 0}, 5);
    }
    const FrameBuffer& f = s.Frame();
    EXPECT_TRUE(PixelIs(f, s.ToScreen({0.4f, 0, 0}), {255, 0, 0, 255})) << "overlap shows the order-5 sprite";
    EXPECT_TRUE(PixelIs(f, s.ToScreen({0.7f, 0, 0}), {0, 0, 255, 255}));
  }
}

TEST(Render, SvgIsRasterisedOncePerSizeAndTintMultiplies) {
  Scene s;
  auto sprite = Sprite::FromSvgText(SquareSvg("#ffffff"), "white");
  auto& r = s.AddSprite(sprite, {0, 0, 0});
  r.color = Color::Hex(0x40c080);
  // Several identical frames show that drawing again reuses the cached rasters instead of making
  // new ones.
  for (int i = 0; i < 5; ++i) s.Frame();
  EXPECT_EQ(sprite->rasterCount(), 2);  // the plain raster and its tinted copy
  EXPECT_TRUE(PixelIs(s.render.frame(), s.ToScreen({0, 0, 0}), {0x40, 0xc0, 0x80, 255}));
  s.AddSprite(sprite, {-3, 0, 0}).color = Color::Hex(0x40c080);  // same size and tint: cache hit
  s.Frame();
  EXPECT_EQ(sprite->rasterCount(), 2);
  r.transform().SetLocalScale({2, 2, 1});  // a new size is rasterised crisp at that size
  s.Frame();
  // The doubled sprite needs a plain and a tinted raster at 200 x 200, which makes 2 + 2. The
  // other sprite still finds its 100 x 100 raster in the cache.
  EXPECT_EQ(sprite->rasterCount(), 4);
  // The point (0.9, 0.9) lies in the square only after doubling, when its half extent has grown
  // from 0.5 to 1.
  EXPECT_TRUE(PixelIs(s.render.frame(), s.ToScreen({0.9f, 0.9f, 0}), {0x40, 0xc0, 0x80, 255}));
}

TEST(Render, OnlyThePaintedPartOfARasterIsDrawnWithTheSamePixels) {
  // A shape in the middle of a transparent artboard, against the same artboard with two
  // almost invisible corner pixels, whose painted part is the whole raster.
  const std::string shape = "<circle cx='45' cy='40' r='18' fill='#3070e0'/><rect x='38' y='52' width='30' height='14' fill='#f0a020'/>";
  // An opacity of 0.004 is about 1 of 255. That is enough for the crop to count the corner pixels
  // as painted, yet too faint to change the picture noticeably.
  auto svg = [&](bool corners) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>" + shape +
           (corners ? "<rect width='1' height='1' fill='#000' fill-opacity='0.004'/><rect x='99' y='99' width='1' height='1' "
                      "fill='#000' fill-opacity='0.004'/>"
                    : "") +
           "</svg>";
  };
  auto part = Sprite::FromSvgText(svg(false), "part");
  auto whole = Sprite::FromSvgText(svg(true), "whole");
  const Sprite::Painted p = part->PaintedRaster(100, 100, {255, 255, 255, 255});
  // The circle starts at 45 - 18 = 27 across and 40 - 18 = 22 down. The bar ends at 38 + 30 = 68
  // and 52 + 14 = 66, beyond the circle on both axes.
  EXPECT_NEAR(p.x, 27, 1);  // the circle's left and top, antialiased
  EXPECT_NEAR(p.y, 22, 1);
  EXPECT_NEAR(p.x + p.width, 68, 1);  // the bar's right and bottom
  EXPECT_NEAR(p.y + p.height, 66, 1);
  EXPECT_FALSE(p.opaque);
  // The faint corners stretch the painted part over the whole artboard, so this sprite takes the
  // path without a crop.
  EXPECT_EQ(whole->PaintedRaster(100, 100, {255, 255, 255, 255}).width, 100);
  struct Case {
    const char* what;
    Affine2 map;
    Color tint;
    bool flip;
  };
  // Each case places the cropped raster differently: on whole pixels, between pixels, turned,
  // resampled, and mirrored with a tint. A wrong crop offset would show in at least the moved and
  // flipped ones.
  const Case cases[] = {
      {"pixel aligned", Affine2::Translate(20, 10), Color::White(), false},
      {"fractional offset", Affine2::Translate(20.4, 10.7), Color::White(), false},
      {"rotated and grown", Affine2::Translate(80, 60) * Affine2::Rotate(0.5) * Affine2::Scale(1.7, 1.7), Color::White(), false},
      {"shrunk", Affine2::Translate(10, 10) * Affine2::Scale(0.4, 0.3), Color::White(), false},
      {"tinted, half transparent, flipped", Affine2::Translate(30, 20) * Affine2::Rotate(-0.2), Color(0.5f, 1, 0.25f, 0.5f), true},
  };
  for (const Case& c : cases) {
    FrameBuffer a(220, 200), b(220, 200);
    // Both frames get the same background, map and tint, so any difference comes from how the
    // raster was cropped.
    for (auto [frame, sprite] : {std::pair{&a, part}, std::pair{&b, whole}}) {
      Painter painter(*frame);
      painter.Clear(Color::Hex(0xe0e0e0));
      painter.SetTransform(c.map);
      painter.DrawSprite(*sprite, {0, 0, 100, 100}, c.tint, c.flip);
    }
    int worst = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 220; ++x) {
        const Rgba8 pa = a.At(x, y), pb = b.At(x, y);
        // Keeps the largest difference of any colour channel over the frame, so one misplaced
        // pixel is enough to fail the case.
        worst = std::max({worst, std::abs(pa.r - pb.r), std::abs(pa.g - pb.g), std::abs(pa.b - pb.b)});
      }
    // The slack of 2 allows for the faint corner pixels and for rounding while resampling.
    EXPECT_LE(worst, 2) << c.what;
  }
  // Nothing painted: nothing drawn, no failure.
  auto empty = Sprite::FromSvgText("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>", "empty");
  // The document is valid and has a size, so it loads; only its raster is empty, which is reported
  // through a null surface.
  EXPECT_EQ(empty->PaintedRaster(10, 10, {255, 255, 255, 255}).surface, nullptr);
}

TEST(Render, AFullScreenBackdropStandsInForTheClearOnlyWhereItCoversEverything) {
  // 1280 x 720 at 100 pixels per unit: a 12.8 x 7.2 sprite covers the frame exactly.
  Scene s;
  auto& backdrop = s.AddSprite(Sprite::FromSvgText(SquareSvg("#ff0000", 1280), "backdrop"), {0, 0, 0});
  // Both components are set, so the explicit size replaces the natural 12.8 x 12.8 of the square
  // document.
  backdrop.size = {12.8f, 7.2f};
  // A probe close to the bottom-left corner shows that the backdrop reaches the edge of the frame.
  EXPECT_TRUE(PixelIs(s.Frame(), {5, 5}, {255, 0, 0, 255}));
  // Moved, faded or holed, it no longer covers: the camera's clear shows, never the last frame.
  backdrop.transform().SetPosition({1, 0, 0});
  // One unit to the right is 100 pixels, which uncovers columns 0 to 99. Red at column 50 would
  // mean that the clear was wrongly left out and the previous frame shows through.
  EXPECT_TRUE(PixelIs(s.Frame(), {50, 360}, {255, 255, 255, 255})) << "the strip it left";
  backdrop.transform().SetPosition({0, 0, 0});
  backdrop.color = Color(1, 1, 1, 0.5f);
  // Half of red over white gives 0.5 * 0 + 0.5 * 255, about 128, in green and blue. Without a
  // clear the red of the earlier frames would lie underneath.
  EXPECT_TRUE(PixelIs(s.Frame(), {640, 360}, {255, 128, 128, 255}, 3)) << "half over the white clear";
  backdrop.color = Color::White();
  // Size, position and colour still fit the frame here, so only the transparent pixels of the
  // raster can rule out skipping the clear.
  backdrop.sprite = Sprite::FromSvgText(
      "<svg xmlns='http://www.w3.org/2000/svg' width='1280' height='720'><path fill-rule='evenodd' fill='#ff0000' "
      "d='M0 0H1280V720H0Z M600 320H680V400H600Z'/></svg>",
      "holed");
  EXPECT_TRUE(PixelIs(s.Frame(), {640, 360}, {255, 255, 255, 255})) << "the hole";
  // Reads the frame rendered by the line above without rendering another one.
  EXPECT_TRUE(PixelIs(s.render.frame(), {5, 5}, {255, 0, 0, 255}));
}

TEST(Render, ASingularTransformSkipsThatSpriteAndNothingElse) {
  // Zero collapses the sprite to a point, while NaN and infinity make the matrix unusable; none of
  // the three can be inverted.
  for (float bad : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Scene s;
    s.AddSprite(Sprite::FromSvgText(SquareSvg("#ff0000"), "red"), {0, 0, 0}, 1).transform().SetLocalScale({bad, bad, 1});
    // The higher order makes blue draw after the faulty sprite, so an error left behind in the
    // painter would make it vanish.
    s.AddSprite(Sprite::FromSvgText(SquareSvg("#0000ff"), "blue"), {2, 0, 0}, 2);
    const FrameBuffer& f = s.Frame();
    EXPECT_TRUE(PixelIs(f, s.ToScreen({2, 0, 0}), {0, 0, 255, 255})) << "scale " << bad;
    EXPECT_TRUE(PixelIs(f, s.ToScreen({0, 0, 0}), {255, 255, 255, 255})) << "scale " << bad;
  }
  // Straight on the painter: a singular map skips the drawing until Restore.
  FrameBuffer frame(40, 40);
  Painter p(frame);
  p.Clear(Color::White());
  p.Save();
  // A zero scale has no inverse. Both fills below would turn the whole frame red if the map were
  // ignored rather than the drawing.
  p.SetTransform(Affine2::Scale(0, 0));
  p.FillRect({0, 0, 40, 40}, Color::Hex(0xff0000));
  // Multiplying a singular map by a scale leaves it singular, so this must not switch drawing back
  // on.
  p.Transform(Affine2::Scale(2, 2));
  p.FillRect({0, 0, 40, 40}, Color::Hex(0xff0000));
  p.Restore();
  // Fills only the left half after Restore: green at column 10 shows that drawing works again, and
  // white at column 30 shows that neither red fill got through.
  p.FillRect({0, 0, 20, 40}, Color::Hex(0x00ff00));
  EXPECT_TRUE(p.ok());
  EXPECT_TRUE(Near(frame.At(10, 10), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(frame.At(30, 10), {255, 255, 255, 255}));
}

TEST(Render, FlipAndPivotMoveTheImage) {
  Scene s;
  auto halves = Sprite::FromSvgText(kHalvesSvg, "halves");
  auto& plain = s.AddSprite(halves, {-3, 0, 0});
  auto& flipped = s.AddSprite(halves, {0, 0, 0});
  // The image is mirrored within the same rectangle, so red and blue change sides while the sprite
  // stays at -0.5 to 0.5.
  flipped.flipX = true;
  auto& pivoted = s.AddSprite(halves, {3, 0, 0});
  pivoted.overridePivot = true;
  // The sprite now spans 3 to 4 across and 0 to 1 up. The probe at y -0.3 would hit it with a
  // centred pivot and has to show background.
  pivoted.pivot = {0, 0};  // bottom-left corner at the position
  (void)plain;
  const FrameBuffer& f = s.Frame();
  EXPECT_TRUE(PixelIs(f, s.ToScreen({-3.25f, 0, 0}), {255, 0, 0, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({-2.75f, 0, 0}), {0, 0, 255, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({-0.25f, 0, 0}), {0, 0, 255, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({0.25f, 0, 0}), {255, 0, 0, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({3.25f, 0.5f, 0}), {255, 0, 0, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({3.75f, 0.5f, 0}), {0, 0, 255, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({3.25f, -0.3f, 0}), {255, 255, 255, 255}));
}

TEST(Render, CutoutDiscsLeaveHolesInASpriteEvenWhereTheyOverlap) {
  Scene s;
  // Centred at (1, 0), the sprite covers 0 to 2 across and -1 to 1 up.
  auto& r = s.AddSprite(Sprite::FromSvgText(SquareSvg("#ff8800", 200), "orange"), {1, 0, 0});  // 2 x 2 units
  // With the object at (1, 0) the discs lie around (1.6, 0.6) and (1.9, 0.9) in the world.
  r.cutouts = {{0.6f, 0.6f, 0.5f}, {0.9f, 0.9f, 0.5f}};  // local units, overlapping near the top-right corner
  const FrameBuffer& f = s.Frame();
  const Rgba8 orange{255, 136, 0, 255}, white{255, 255, 255, 255};
  EXPECT_TRUE(PixelIs(f, s.ToScreen({1.6f, 0.6f, 0}), white)) << "first disc";
  // This point is about 0.21 from both centres, well within the radius of 0.5. Cutting both discs
  // with a single even-odd path would paint the overlap again.
  EXPECT_TRUE(PixelIs(f, s.ToScreen({1.75f, 0.75f, 0}), white)) << "where both discs lie";
  EXPECT_TRUE(PixelIs(f, s.ToScreen({1.9f, 0.9f, 0}), white)) << "second disc";
  EXPECT_TRUE(PixelIs(f, s.ToScreen({0.4f, -0.6f, 0}), orange)) << "the rest is drawn";
  // If the discs were mirrored, the first would lie around (1.6, -0.6), only 0.3 from this point,
  // and leave it white.
  EXPECT_TRUE(PixelIs(f, s.ToScreen({1.9f, -0.6f, 0}), orange)) << "y is not mirrored";
}

TEST(Render, BitmapSpritesMeshesAndDebugShapes) {
  Scene s;
  Image img(4, 4, {0, 200, 0, 255});
  auto bitmap = Sprite::FromImage(img, "green");
  // Four pixels at four per unit make the sprite one unit wide.
  bitmap->pixelsPerUnit = 4;  // one world unit
  s.AddSprite(bitmap, {-4, 2, 0});

  Object& m = s.world.CreateObject("mesh");
  auto& mesh = m.AddComponent<MeshRenderer>();
  mesh.vertices = {{0, 0}, {2, 0}, {0, 2}};
  mesh.triangles = {0, 1, 2, 0, 1, 7};  // the second face has a bad index and is skipped
  mesh.colors = {Color::Red(), Color::Red(), Color::Red()};

  Object& t = s.world.CreateObject("textured");
  t.transform().SetPosition({-4, -2, 0});
  auto& tex = t.AddComponent<MeshRenderer>();
  Image checker(2, 1);
  checker.set(0, 0, {255, 0, 255, 255});
  checker.set(1, 0, {0, 255, 255, 255});
  // Two texels over a quad two units wide: magenta fills x -4 to -3 and cyan -3 to -2.
  tex.texture = std::make_shared<Texture>(checker);
  tex.vertices = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  tex.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // Two faces share the diagonal from vertex 0 to vertex 2 and together make up the rectangle.
  tex.triangles = {0, 1, 2, 0, 2, 3};

  s.render.debug().Line({4, -3}, {4, 3}, Color::Blue(), 6.0f);
  s.render.debug().Point({-5, -3}, Color::Hex(0xff00ff), 8.0f, 10.0f);
  const FrameBuffer& f = s.Frame();
  EXPECT_TRUE(PixelIs(f, s.ToScreen({-4, 2, 0}), {0, 200, 0, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({0.5f, 0.5f, 0}), {255, 0, 0, 255}));
  // The sloping edge runs along x + y = 2, so (0.5, 0.5) is inside the triangle and (1.5, 1.5)
  // outside.
  EXPECT_TRUE(PixelIs(f, s.ToScreen({1.5f, 1.5f, 0}), {255, 255, 255, 255}));  // outside the triangle
  // Both texture probes stay 0.6 units away from the seam at x -3; the wide tolerance leaves room
  // for filtering between the two texels.
  EXPECT_TRUE(PixelIs(f, s.ToScreen({-3.6f, -1.5f, 0}), {255, 0, 255, 255}, 40));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({-2.4f, -1.5f, 0}), {0, 255, 255, 255}, 40));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({4, 0, 0}), {0, 0, 255, 255}));
  EXPECT_TRUE(PixelIs(f, s.ToScreen({-5, -3, 0}), {255, 0, 255, 255}));
  // A one-frame line is gone next frame; the point with a duration stays.
  s.Frame();
  EXPECT_TRUE(PixelIs(s.render.frame(), s.ToScreen({4, 0, 0}), {255, 255, 255, 255}));
  EXPECT_TRUE(PixelIs(s.render.frame(), s.ToScreen({-5, -3, 0}), {255, 0, 255, 255}));
}

TEST(Render, CullingMaskAndCameraPosition) {
  Scene s;
  auto& r = s.AddSprite(Sprite::FromSvgText(SquareSvg("#ff0000"), "red"), {1, 0, 0});
  // With the camera at x 1 the sprite falls on the centre of the frame, pixel (640, 360), although
  // it is not at the world origin.
  s.camera->transform().SetPosition({1, 0, -10});
  EXPECT_TRUE(PixelIs(s.Frame(), {640, 360}, {255, 0, 0, 255}));  // the camera looks at the sprite
  r.object().SetLayer(3);
  // Every bit but that of layer 3 is set. The sprite is the only renderer, so once it is masked
  // out the camera's clear colour remains.
  s.camera->cullingMask = ~(1u << 3);
  EXPECT_TRUE(PixelIs(s.Frame(), {640, 360}, {255, 255, 255, 255}));
}

TEST(Render, ScreenToWorldAndBackIsTheIdentity) {
  Scene s;
  s.camera->transform().SetPosition({2.5f, -1.25f, -10});
  s.camera->orthographicSize = 4.0f;
  // Landscape, portrait and an odd narrow size are passed explicitly, so the conversion is tested
  // apart from the world's own screen size.
  for (Vec2 size : {Vec2{1280, 720}, Vec2{720, 1280}, Vec2{333, 999}}) {
    for (Vec2 p : {Vec2{0, 0}, Vec2{size.x, size.y}, Vec2{17.5f, 401.25f}}) {
      const Vec2 back = s.camera->WorldToScreenPoint(s.camera->ScreenToWorldPoint(p, size), size);
      EXPECT_NEAR(back.x, p.x, 1e-3);
      EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    // The middle of the screen has to land on the camera position whatever the aspect ratio.
    const Vec3 centre = s.camera->ScreenToWorldPoint(size * 0.5f, size);
    EXPECT_NEAR(centre.x, 2.5f, 1e-5);
    EXPECT_NEAR(centre.y, -1.25f, 1e-5);
    // The top edge lies one orthographicSize above the centre, here 4 units, for each of the
    // screen shapes.
    EXPECT_NEAR(s.camera->ScreenToWorldPoint({0, size.y}, size).y - centre.y, 4.0f, 1e-4);
  }
}

TEST(Particles, BurstLoopAndOverrideColour) {
  Scene s;
  Object& o = s.world.CreateObject("burst");
  auto& ps = o.AddComponent<ParticleSystem>();
  ps.bursts = {{0.0f, 25}};
  ps.duration = 0.5f;
  ps.startLifetime = {0.3f, 0.3f};
  // Without speed the particles stay on the origin, where the pixel is probed.
  ps.startSpeed = 0.0f;
  ps.startSize = 0.5f;
  ps.endColorMultiplier = Color::White();
  ps.SetColorOverride(Color::Hex(0x00ff00));
  s.Frame();
  EXPECT_EQ(ps.particleCount(), 25);
  EXPECT_TRUE(PixelIs(s.render.frame(), s.ToScreen({0, 0, 0}), {0, 255, 0, 255}));
  // Thirty steps make half a second, longer than the 0.3 second lifetime and as long as the
  // duration, so the system has nothing left alive or to emit.
  s.world.Run(30, 1.0 / 60.0);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isAlive());

  Object& l = s.world.CreateObject("loop");
  auto& loop = l.AddComponent<ParticleSystem>();
  loop.looping = true;
  loop.duration = 0.5f;
  loop.rateOverTime = 60.0f;
  loop.bursts = {{0.25f, 10}};
  // Lifetime and particle limit lie far beyond this test, so the count below equals the number
  // emitted.
  loop.startLifetime = 10.0f;
  loop.maxParticles = 1000;
  s.world.Run(60, 1.0 / 60.0);  // one second: two cycles
  // One second at a rate of 60 gives 60, and the bursts at 0.25 and 0.75 seconds add 10 each, 80
  // in total. The slack covers particles that fall on a step boundary.
  EXPECT_NEAR(loop.particleCount(), 60 + 2 * 10, 2);
  EXPECT_TRUE(loop.isPlaying());
  // Stopping ends emission but leaves the living particles alone, so the count neither grows nor
  // drops to zero.
  loop.Stop();
  s.world.Run(2, 1.0 / 60.0);
  EXPECT_NEAR(loop.particleCount(), 60 + 2 * 10, 2);  // no new ones
}

TEST(Particles, TemplateEffectPlaysAndRemovesItself) {
  Scene s;
  Object& fx = PlayEffect(s.world, ConfettiBurstEffect(), {1, 1, 0}, Color::Hex(0x123456));
  // The id is copied now because the object is destroyed later, after which the reference fx must
  // not be used.
  const uint64_t id = fx.id();
  s.Frame();
  int live = 0;
  // One effect may hold several particle systems, so the counts are added up across all of them.
  for (auto* ps : fx.GetComponents<ParticleSystem>()) {
    live += ps->particleCount();
    for (const auto& p : ps->particles()) EXPECT_EQ(p.color, Color::Hex(0x123456));
  }
  EXPECT_EQ(live, 50);
  s.world.Run(120, 1.0 / 60.0);
  // Compares ids instead of addresses, since a new object could be given the memory of the removed
  // one.
  for (Object* o : s.world.Objects()) EXPECT_NE(o->id(), id) << "the finished effect is removed";
}

TEST(Presenter, HeadlessWritesEveryNthFrameAndTurnsForPortrait) {
  const auto dir = testsupport::MakeTempFolder("headless");
  // The options are folder, interval, width and height. The shots folder does not exist yet and is
  // created with the first picture. The presenter is declared before the scene and so outlives the
  // system that points to it.
  HeadlessPresenter presenter({dir / "shots", 3, 1280, 720});
  Scene s;
  s.render.SetPresenter(&presenter);
  s.AddSprite(Sprite::FromSvgText(SquareSvg("#ff0000"), "red"), {0, 0, 0});
  s.world.Run(7, 1.0 / 60.0);
  EXPECT_EQ(presenter.presentedFrames(), 7);
  // Of seven frames with an interval of 3, frames 3 and 6 are written.
  EXPECT_EQ(presenter.writtenFiles(), 2);
  std::string error;
  auto img = LoadImageFile(dir / "shots" / "frame_000006.png", &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->width(), 1280);
  EXPECT_EQ(img->height(), 720);
  // The sprite at the origin covers the centre of the picture, so the saved file holds the
  // rendered frame and not an empty one.
  EXPECT_EQ(img->at(640, 360), (Rgba8{255, 0, 0, 255}));
  EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "frame_000007.png"));

  // Prepare reads the orientation at the start of each frame, so the change takes effect in frames
  // 8 and 9. Frame 9 is the next one written.
  s.world.screen().orientation = ScreenOrientation::Portrait;
  s.world.Run(2, 1.0 / 60.0);
  img = LoadImageFile(dir / "shots" / "frame_000009.png", &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->width(), 720);
  EXPECT_EQ(img->height(), 1280);
  std::filesystem::remove_all(dir);
}

TEST(Sprites, NineSliceKeepsBordersAndReadsThemFromTheFile) {
  // A 100x100 sprite: a red 20 px frame around blue, borders declared on the root element.
  const char* svg =
      "<svg data-border='20 20 20 20' xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
      "<rect width='100' height='100' fill='#ff0000'/><rect x='20' y='20' width='60' height='60' fill='#0000ff'/></svg>";
  auto sprite = Sprite::FromSvgText(svg, "frame");
  ASSERT_NE(sprite, nullptr);
  // Shows that single quotes around the attribute are accepted and that all four numbers were
  // read.
  EXPECT_EQ(sprite->border, (Vec4{20, 20, 20, 20}));
  FrameBuffer f(500, 300);
  Painter p(f);
  p.Clear(Color::White());
  // The target starts at 50 and is 400 wide, so the side borders should cover 50 to 70 and 430 to
  // 450. A plain stretch by 4 would widen the left one to 50 to 130.
  p.DrawSpriteSliced(*sprite, {50, 50, 400, 200}, sprite->border);
  EXPECT_EQ(f.At(60, 150), (Rgba8{255, 0, 0, 255}));   // left border: 20 px wide whatever the width
  EXPECT_EQ(f.At(80, 150), (Rgba8{0, 0, 255, 255}));   // a plain stretch would still be red here
  EXPECT_EQ(f.At(440, 150), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(f.At(420, 150), (Rgba8{0, 0, 255, 255}));
  // The height is doubled, yet the top border should still end at 70: row 60 is red and row 80
  // already blue.
  EXPECT_EQ(f.At(250, 60), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(f.At(250, 80), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(f.At(30, 150), (Rgba8{255, 255, 255, 255}));
  // Too small for its borders: they shrink together and stay symmetric.
  p.Clear(Color::White());
  // Borders of 20 + 20 do not fit into 20 pixels. Shrunk by the same factor they get 10 each, so
  // columns 2 and 17 are both red.
  p.DrawSpriteSliced(*sprite, {0, 0, 20, 20}, sprite->border);
  EXPECT_EQ(f.At(2, 10), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(f.At(17, 10), (Rgba8{255, 0, 0, 255}));
}

TEST(Render, WorldTextIsDrawnAroundItsObject) {
  Scene s;
  Object& o = s.world.CreateObject("label");
  o.transform().SetPosition({-2, 1, 0});
  auto& t = o.AddComponent<TextRenderer>();
  t.text = "Hi!";
  // At 100 pixels per unit the layout is made at 80 pixels.
  t.style.size = 0.8f;  // world units
  t.style.color = Color::Black();
  const FrameBuffer& f = s.Frame();
  const Vec2 c = s.ToScreen({-2, 1, 0});
  int ink = 0, far = 0;
  // The window of 181 x 121 pixels is larger than the text should be; its outer ring counts as far
  // and has to stay free of dark pixels.
  for (int dy = -60; dy <= 60; ++dy)
    for (int dx = -90; dx <= 90; ++dx) {
      const Rgba8 px = f.At(static_cast<int>(c.x) + dx, f.height() - 1 - static_cast<int>(c.y) + dy);
      if (px.r < 100) ++((std::abs(dx) < 70 && std::abs(dy) < 45) ? ink : far);
    }
  // A minimum number of dark pixels proves that glyphs were drawn without depending on the exact
  // shapes of the font.
  EXPECT_GT(ink, 200);
  EXPECT_EQ(far, 0) << "centred on the object, about 0.8 units tall";
  EXPECT_EQ(t.layout().MissingGlyphs(), 0);
}

TEST(Sprites, BadFilesAreRefusedWithAClearError) {
  const auto dir = testsupport::MakeTempFolder("sprites");
  // The temporary stream is closed at the end of the statement, so the text is on disk before Load
  // opens the file.
  std::ofstream(dir / "broken.svg") << "<svg this is not xml";
  std::ofstream(dir / "broken.png") << "not a png";
  std::string error;
  EXPECT_EQ(Sprite::Load(dir / "broken.svg", &error), nullptr);
  // LoadSvg passes the path on as the sprite's name, which puts the file name into the parser's
  // message.
  EXPECT_NE(error.find("broken.svg"), std::string::npos) << error;
  error.clear();
  EXPECT_EQ(Sprite::Load(dir / "broken.png", &error), nullptr);
  EXPECT_FALSE(error.empty());
  error.clear();
  // Fails already at the size query, before any attempt to read or parse.
  EXPECT_EQ(Sprite::Load(dir / "missing.svg", &error), nullptr);
  EXPECT_FALSE(error.empty());
  // Has to exist before the first request, because a failing asset path is logged only once per
  // process.
  LogCapture logs;
  SpritePtr placeholder = Assets::GetSprite("no/such/sprite.svg");
  ASSERT_NE(placeholder, nullptr);  // a visible stand-in keeps the scene drawable
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "no/such/sprite.svg"));
  // TryGetSprite passes the failure on as null, whereas GetSprite would have returned the
  // placeholder.
  EXPECT_EQ(Assets::TryGetSprite("../outside.svg"), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pp
