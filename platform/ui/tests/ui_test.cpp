// UI rendered headless and driven by synthetic touches.
#include <gtest/gtest.h>

#include <limits>

#include "pp/render/render_system.h"
#include "pp/ui/ui_system.h"

namespace pp::ui {
namespace {

// Alpha is ignored, and the tolerance leaves room for rounding in blending and edge smoothing.
bool Near(Rgba8 a, Rgba8 b, int tol = 8) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

/// 1280x720 screen, one canvas whose units are screen pixels.
struct Rig {
  // Must stay the first member: the references below are initialised in declaration order and all
  // come from this world.
  World world;
  InputSystem& input = world.AddSystem<InputSystem>();
  RenderSystem& render = world.AddSystem<RenderSystem>();
  UISystem& ui = UISystem::Install(world);
  Canvas& canvas = CreateCanvas(world, "Canvas", {1280, 720});
  Object& root = canvas.object();

  Rig() {
    world.screen().width = 1280;
    world.screen().height = 720;
  }
  void Frame() { world.Frame(1.0 / 60.0); }
  /// Screen point (y up) to a frame pixel probe.
  Rgba8 Pixel(Vec2 screen) const {
    // Frame rows count downwards, so screen y = 0 reads row 719 of a 720 pixel frame.
    return render.frame().At(static_cast<int>(screen.x), render.frame().height() - 1 - static_cast<int>(screen.y));
  }
  void Tap(Vec2 p) {
    // Press and release go into separate frames, so the pressed state exists for one whole frame.
    input.Push(MouseDown{0, p});
    Frame();
    input.Push(MouseUp{0, p});
    Frame();
  }
  Image& AddImage(Object& parent, Vec2 anchor, Vec2 pos, Vec2 size, Color c) {
    auto& rt = CreateRect(parent, "image", anchor, pos, size);
    auto& img = rt.object().AddComponent<Image>();
    img.color = c;
    return img;
  }
  Button& AddButton(Vec2 pos, Vec2 size = {200, 80}) {
    auto& img = AddImage(root, {0, 0}, pos, size, Color::Hex(0x7bd389));
    return img.object().AddComponent<Button>();
  }
};

TEST(UiLayout, AnchorsPivotAndScaleFactor) {
  Rig r;
  auto& stretched = CreateStretched(r.root, "panel", 10, 20, 30, 40);
  auto& corner = CreateRect(stretched.object(), "corner", {1, 1}, {-5, -5}, {100, 50});
  r.Frame();
  // The insets are left, bottom, right and top: 1280 - 10 - 30 = 1240 and 720 - 20 - 40 = 660.
  EXPECT_EQ(stretched.ScreenRect(), (Rect{10, 20, 1240, 660}));
  // The panel's top-right corner is at (1250, 680). The offset moves it to (1245, 675), and the
  // rect extends 100 to the left and 50 down from there.
  EXPECT_EQ(corner.ScreenRect(), (Rect{1145, 625, 100, 50}));
  // A 1920x1080 reference on a 1280x720 screen scales by 2/3 whatever the match.
  r.canvas.referenceResolution = {1920, 1080};
  r.Frame();
  EXPECT_NEAR(r.canvas.scaleFactor(), 2.0f / 3.0f, 1e-5);
  EXPECT_NEAR(corner.ScreenRect().width, 100 * 2.0f / 3.0f, 1e-3);
  r.world.screen().width = 720;  // portrait: match 0.5 balances width and height ratios
  r.world.screen().height = 1280;
  r.Frame();
  // The geometric mean of the ratios 0.375 and 1.185, about 0.667. It equals the landscape factor
  // because swapping width and height keeps their product.
  EXPECT_NEAR(r.canvas.scaleFactor(), std::sqrt((720.0f / 1920) * (1280.0f / 1080)), 1e-4);
}

TEST(UiImage, QuarterRadialFillLeavesThreeQuartersEmpty) {
  Rig r;
  auto& img = r.AddImage(r.root, {0, 0}, {640, 360}, {200, 200}, Color::Hex(0xff0000));
  // Centres the image on (640, 360), so each probe, 50 pixels away along both axes, falls well
  // inside one quarter.
  img.rectTransform()->pivot = {0.5f, 0.5f};
  img.type = ImageType::Filled;
  img.fillMethod = FillMethod::Radial360;
  img.fillOrigin = FillOrigin::Top;
  img.fillClockwise = true;
  img.fillAmount = 0.25f;
  // A white background makes the unfilled quarters distinguishable from the red image.
  r.render.fallbackColor = Color::White();
  r.Frame();
  const Rgba8 red{255, 0, 0, 255}, white{255, 255, 255, 255};
  EXPECT_TRUE(Near(r.Pixel({690, 410}), red)) << "top-right quarter is filled";
  EXPECT_TRUE(Near(r.Pixel({590, 410}), white));
  EXPECT_TRUE(Near(r.Pixel({590, 310}), white));
  EXPECT_TRUE(Near(r.Pixel({690, 310}), white));
  img.fillClockwise = false;  // from the top the other way: the top-left quarter
  r.Frame();
  EXPECT_TRUE(Near(r.Pixel({590, 410}), red));
  EXPECT_TRUE(Near(r.Pixel({690, 410}), white));
  // At zero even the quarter that was just red must show the background.
  img.fillAmount = 0.0f;
  r.Frame();
  EXPECT_TRUE(Near(r.Pixel({590, 410}), white));
}

TEST(UiButton, ATouchClicksOnceAndADisabledButtonNotAtAll) {
  Rig r;
  Button& b = r.AddButton({100, 100});
  int clicks = 0;
  auto c = b.onClick.Subscribe([&] { ++clicks; });
  r.Tap({200, 140});
  EXPECT_EQ(clicks, 1);
  // Idle frames after the release must not repeat the click.
  r.Frame();
  r.Frame();
  EXPECT_EQ(clicks, 1);
  r.Tap({50, 50});  // outside
  EXPECT_EQ(clicks, 1);
  // Down on the button, up elsewhere: no click.
  r.input.Push(MouseDown{0, {200, 140}});
  r.Frame();
  // The press has to be visible while the button is still held, before any release.
  EXPECT_TRUE(b.pressed());
  r.input.Push(MouseMove{{600, 600}});
  // Move and release arrive in the same frame, so the click decision must use the release
  // position.
  r.input.Push(MouseUp{0, {600, 600}});
  r.Frame();
  EXPECT_EQ(clicks, 1);
  // The button gets its release although the pointer is no longer over it; otherwise it would stay
  // pressed.
  EXPECT_FALSE(b.pressed());
  b.interactable = false;
  r.Tap({200, 140});
  EXPECT_EQ(clicks, 1);
  r.Frame();
  // The tint is written in the late update, so it is checked only after a frame has run with the
  // button disabled.
  EXPECT_EQ(b.targetGraphic->stateTint, b.disabledColor);
  b.interactable = true;
  r.input.Push(TouchDown{77, {200, 140}});  // a real finger works as well as the mouse
  r.Frame();
  // One pixel of drift between down and up still counts as a click, not as a drag.
  r.input.Push(TouchUp{77, {201, 141}});
  r.Frame();
  EXPECT_EQ(clicks, 2);
}

TEST(UiCanvasGroup, AnInvisibleBlockingGroupStopsTheTouch) {
  Rig r;
  Button& b = r.AddButton({100, 100});
  int clicks = 0;
  auto c = b.onClick.Subscribe([&] { ++clicks; });
  // Created after the button under the same root, so it lies on top and covers the whole canvas.
  auto& overlay = CreateStretched(r.root, "overlay");
  overlay.object().AddComponent<Image>().color = Color::Hex(0x000000, 0.5f);
  auto& group = overlay.object().AddComponent<CanvasGroup>();
  group.alpha = 0.0f;
  group.blocksRaycasts = true;
  // Visibility and blocking are independent: the overlay is not drawn, yet it takes the touch.
  r.Tap({200, 140});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(Near(r.Pixel({200, 140}), {0x7b, 0xd3, 0x89, 255})) << "alpha 0 draws nothing";
  group.blocksRaycasts = false;
  r.Tap({200, 140});
  EXPECT_EQ(clicks, 1);
  // A non-interactable group around the button disables it.
  b.object().AddComponent<CanvasGroup>().interactable = false;
  // The group sits on the button's own object, which the interactability walk includes along with
  // the parents.
  r.Tap({200, 140});
  EXPECT_EQ(clicks, 1);
}

TEST(UiSlider, DraggingTheHandleChangesTheValue) {
  Rig r;
  auto& bg = r.AddImage(r.root, {0, 0}, {100, 100}, {400, 40}, Color::Hex(0xdddddd));
  // Covers the whole track, so the pointer is measured against 400 pixels starting at x = 100.
  auto& area = CreateStretched(bg.object(), "handle area");
  auto& fill = CreateStretched(area.object(), "fill");
  fill.object().AddComponent<Image>().color = Color::Hex(0x4cc9f0);
  auto& handle = CreateRect(area.object(), "handle", {0, 0.5f}, {0, 0}, {40, 60});
  handle.pivot = {0.5f, 0.5f};
  // The slider stretches the handle's anchors over the area's height, so 20 is added to the 40 of
  // the track and the handle ends up 60 high and 40 wide.
  handle.sizeDelta = {40, 20};
  handle.object().AddComponent<Image>().color = Color::Hex(0xffc93c);
  auto& slider = bg.object().AddComponent<Slider>();
  slider.minValue = 0;
  slider.maxValue = 10;
  // Whole numbers over 0 to 10 make every tenth of the track one step, with rounding in between.
  slider.wholeNumbers = true;
  slider.fillRect = &fill;
  slider.handleRect = &handle;
  std::vector<float> seen;
  auto c = slider.onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
  r.Frame();
  EXPECT_EQ(slider.value(), 0);
  // Take the handle at the left end and drag it 60 % along the track.
  r.input.Push(MouseDown{0, {102, 120}});
  r.Frame();
  EXPECT_EQ(slider.value(), 0) << "grabbing the handle does not jump";
  // The grab was 2 pixels right of the handle's centre and that offset is kept: 150 gives 48 /
  // 400, rounded to 1; 250 gives 3.7, rounded to 4; 342 gives 240 / 400, exactly 6.
  for (float x : {150.0f, 250.0f, 342.0f}) {
    r.input.Push(MouseMove{{x, 125}});
    r.Frame();
  }
  r.input.Push(MouseUp{0, {342, 125}});
  r.Frame();
  EXPECT_EQ(slider.value(), 6);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 6);
  EXPECT_NEAR(handle.ScreenRect().center().x, 100 + 0.6f * 400, 1.0f);
  EXPECT_NEAR(fill.ScreenRect().width, 0.6f * 400, 1.0f);
  // A tap on the track jumps there; values beyond the range clamp.
  r.Tap({495, 120});
  // The handle stands around x = 340, so the tap at 495 misses it and hits the track: 395 / 400 of
  // 10 is 9.875, which rounds to 10.
  EXPECT_EQ(slider.value(), 10);
  slider.SetValue(-4);
  EXPECT_EQ(slider.value(), 0);
}

TEST(UiToggleAndRawImage, ToggleFlipsAndRawImageShowsTheTexture) {
  Rig r;
  auto& box = r.AddImage(r.root, {0, 0}, {100, 100}, {60, 60}, Color::Hex(0xffffff));
  auto& check = r.AddImage(box.object(), {0.5f, 0.5f}, {0, 0}, {40, 40}, Color::Hex(0x7bd389));
  auto& toggle = box.object().AddComponent<Toggle>();
  toggle.graphic = &check;
  std::vector<bool> seen;
  auto c = toggle.onValueChanged.Subscribe([&](bool on) { seen.push_back(on); });
  r.Frame();
  // The toggle starts off, and its start hides the mark, which was created active.
  EXPECT_FALSE(check.object().activeSelf());
  r.Tap({110, 110});  // on the box, beside the hidden mark
  EXPECT_TRUE(toggle.isOn());
  EXPECT_TRUE(check.object().activeSelf());
  r.Tap({130, 130});  // on the mark: the click goes up to the toggle
  // One event per tap, with the new state each time; the first frame, which only shows the initial
  // state, adds none.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  auto tex = std::make_shared<RenderTexture>(2, 2);
  tex->mutableImage().Fill({255, 0, 0, 255});
  // Tells the image that the pixels changed; the second fill below needs its own call for the same
  // reason.
  tex->MarkUpdated();
  auto& raw = CreateRect(r.root, "camera", {0, 0}, {600, 300}, {200, 100}).object().AddComponent<RawImage>();
  raw.texture = tex;
  r.Frame();
  EXPECT_TRUE(Near(r.Pixel({700, 350}), {255, 0, 0, 255}));
  tex->mutableImage().Fill({0, 0, 255, 255});
  tex->MarkUpdated();
  r.Frame();
  EXPECT_TRUE(Near(r.Pixel({700, 350}), {0, 0, 255, 255})) << "a new texture version is shown";
}

TEST(UiScrollView, DraggingScrollsWithinTheEndsAndCancelsTheClick) {
  Rig r;
  auto& view = r.AddImage(r.root, {0, 0}, {100, 100}, {300, 400}, Color::Hex(0xffffff));
  view.object().AddComponent<RectMask>();
  auto& content = CreateRect(view.object(), "content", {0, 1}, {0, 0}, {0, 1000});
  // Anchored along the view's top edge, the content takes the view's width and hangs down 1000
  // units from there.
  content.anchorMax = {1, 1};
  content.pivot = {0.5f, 1};
  Button* first = nullptr;
  for (int i = 0; i < 10; ++i) {
    auto& item = r.AddImage(content.object(), {0.5f, 1}, {0, -50.0f - 100.0f * i}, {280, 90}, Color::Hex(0xffc93c));
    auto& b = item.object().AddComponent<Button>();
    if (i == 0) first = &b;
  }
  auto& scroll = view.object().AddComponent<ScrollRect>();
  scroll.content = &content;
  // Without inertia the position depends on the drags alone and not on the frames that follow.
  scroll.inertia = false;
  int clicks = 0;
  auto c = first->onClick.Subscribe([&] { ++clicks; });
  r.Frame();
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1.0f, 1e-4);
  // 1000 units of content minus the 400 of the view.
  EXPECT_NEAR(scroll.scrollableHeight(), 600.0f, 1e-3);
  // Drag the first item up by 300 px: the content follows and the item is not clicked.
  r.input.Push(MouseDown{0, {250, 450}});
  r.Frame();
  // The pointer travels from 450 to 750, and 300 of the 600 scrollable units move the position
  // from 1 to 0.5.
  for (float y : {470.0f, 600.0f, 750.0f}) {
    r.input.Push(MouseMove{{250, y}});
    r.Frame();
  }
  r.input.Push(MouseUp{0, {250, 750}});
  r.Frame();
  // Press and release both involve the first item's content, but a press that became a drag must
  // not click.
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.5f, 0.01f);
  // Far past the end: clamped at the bottom.
  r.input.Push(MouseDown{0, {250, 200}});
  r.Frame();
  // A single jump of 1800 pixels, three times the scrollable height, so only clamping can stop it
  // at 0.
  r.input.Push(MouseMove{{250, 2000}});
  r.Frame();
  r.input.Push(MouseUp{0, {250, 2000}});
  r.Frame();
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.0f, 1e-3);
  // Brings the first item back under the point that is tapped next.
  scroll.SetVerticalNormalizedPosition(1.0f);
  r.Frame();
  r.Tap({250, 450});
  EXPECT_EQ(clicks, 1) << "a still tap on an item clicks it";
  // Items outside the viewport are clipped from drawing and from touches.
  r.Tap({250, 80});
  // The view ends at y = 100, while the content continues below it, so the tap at 80 must find no
  // item.
  EXPECT_EQ(clicks, 1);
}

TEST(UiText, RightAlignedArabicEndsAtTheRightEdge) {
  Rig r;
  r.render.fallbackColor = Color::White();
  auto& rt = CreateRect(r.root, "label", {0, 0}, {100, 300}, {600, 100});
  // With the pivot at the lower left the box spans x 100 to 700 and y 300 to 400.
  rt.pivot = {0, 0};
  auto& text = rt.object().AddComponent<Text>("أحسنت! هيا نلعب معا", 40);
  text.color = Color::Black();
  text.alignment = TextAnchor::MiddleRight;
  r.Frame();
  // Each Arabic letter needs a glyph; otherwise the edge measured below would belong to
  // placeholders or gaps.
  EXPECT_EQ(text.layout().MissingGlyphs(), 0);
  // Scans the full screen width rather than just the box, so that text running past the right edge
  // is caught too.
  int last = -1;
  for (int y = 300; y < 400; ++y)
    for (int x = 0; x < 1280; ++x)
      if (r.Pixel({float(x), float(y)}).r < 128) last = std::max(last, x);
  // The small tolerance allows for the space a glyph leaves at its side.
  EXPECT_NEAR(last, 700, 6);
}

// A closed speech bubble sits at scale 0 (and a broken tween may leave a scale that is not a
// number); the panels drawn after it must still show, and so must its siblings.
TEST(UiImage, AZeroOrNonFiniteScaleDrawsNothingAndSpoilsNothingAfterIt) {
  // The three values behave differently in checks: zero compares normally, NaN makes every ordered
  // comparison false, and infinity passes any lower bound.
  for (float bad : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Rig r;
    r.render.fallbackColor = Color::White();
    auto& bubble = r.AddImage(r.root, {0, 0}, {100, 100}, {300, 200}, Color::Hex(0xff0000));
    bubble.transform().SetLocalScale({bad, bad, 1});
    // A child inherits the bad scale, so the text path is covered as well as the image path.
    auto& label = CreateRect(bubble.object(), "label", {0, 0}, {10, 10}, {200, 50});
    label.object().AddComponent<Text>("Hello", 30).color = Color::Black();
    r.AddImage(r.root, {0, 0}, {600, 300}, {200, 200}, Color::Hex(0x0000ff));  // the lost-tracking panel
    r.Frame();
    // A second frame shows whether the first one left damaged layout or painter state behind.
    r.Frame();
    EXPECT_TRUE(Near(r.Pixel({700, 400}), {0, 0, 255, 255})) << "scale " << bad;
    // This point would be red if the bubble were drawn at its normal size.
    EXPECT_TRUE(Near(r.Pixel({200, 150}), {255, 255, 255, 255})) << "scale " << bad;
  }
}

}  // namespace
}  // namespace pp::ui
