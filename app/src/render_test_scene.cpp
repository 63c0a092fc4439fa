/*
 * Builds a showcase scene in code. Build first places the sprites, a mesh and a particle emitter
 * in the world, then lays out a canvas of widgets, using small Add helpers for the repeated parts.
 * Last it creates a director component and links it to the star, ring, counter and camera texture
 * made before, so the director must stay at the end. From then on the director animates those from
 * the scene clock on each update, and a click on Play calls back into it.
 */
#include "render_test_scene.h"

#include <cmath>
#include <memory>

#include "pp/core/world.h"
#include "pp/render/camera.h"
#include "pp/render/particles.h"
#include "pp/render/renderer.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"

namespace pp::app {

namespace {

constexpr uint32_t kInk = 0x3d2c8d;

/// Animates the scene: a spinning star, a breathing hold ring, the stripes of the fake
/// camera view, and confetti on start and on every press of "Play".
class RenderTestDirector : public Behaviour {
 public:
  // Each link is tested before use, so one that is unset merely skips its part of the animation.
  Ref<Object> star;
  Ref<ui::Image> ring;
  Ref<ui::Text> counter;
  // The same texture object as the raw image in the canvas holds, so pixels written here appear in
  // that widget.
  RenderTexturePtr camera;
  int plays = 0;

  void OnStart() override { PlayEffect(world(), ConfettiBurstEffect(), {-2.2f, 0.6f, 0}); }
  void OnUpdate() override {
    const float t = static_cast<float>(time().time());
    // The angle comes from the total time rather than being added up per frame, so it does not
    // depend on the frame rate: 90 degrees a second, a full turn in four seconds.
    if (Object* s = star.get()) s->transform().SetLocalEulerAngles({0, 0, t * 90.0f});
    // Maps the sine from -1..1 to a fill of 0..1. One breath takes 2 pi / 1.5, about 4.2 seconds,
    // and starts at 0.5, the value Build gives the ring.
    if (ui::Image* r = ring.get()) r->fillAmount = 0.5f + 0.5f * std::sin(t * 1.5f);
    if (camera) DrawCameraFrame(t);
  }
  void Celebrate() {
    ++plays;
    if (ui::Text* c = counter.get()) c->text = "Plays: " + std::to_string(plays);
    PlayEffect(world(), ConfettiBurstEffect(), {-2.2f, 0.6f, 0});
  }

 private:
  // Soft diagonal stripes standing in for a webcam picture.
  void DrawCameraFrame(float t) {
    Image& img = camera->mutableImage();
    // The stripes move 40 pixels a second. Two bands of 24 pixels make one period of 48, so the
    // picture repeats every 1.2 seconds. At t = 1 the pixel (8, 0) has (8 + 0 + 40) / 24 = 2,
    // which is even and takes the first colour.
    const int shift = static_cast<int>(t * 40.0f);
    for (int y = 0; y < img.height(); ++y) {
      uint8_t* row = img.row(y);
      for (int x = 0; x < img.width(); ++x) {
        const bool band = ((x + y + shift) / 24) % 2 == 0;
        // Grows from 180 in the top row to 239 in the last of 120 rows, so it stays within a byte
        // at any image height.
        const uint8_t k = static_cast<uint8_t>(180 + 60 * y / img.height());
        row[x * 4 + 0] = band ? 0x9d : 0x8f;
        row[x * 4 + 1] = band ? 0x79 : 0xd3;
        row[x * 4 + 2] = k;
        row[x * 4 + 3] = 255;
      }
    }
    // Comes after the last row, so the texture is marked with a complete picture in it.
    camera->MarkUpdated();
  }
};

// The size is the width in world units, and the height follows from the sprite's pixel ratio: a
// 200 by 100 sprite at 3.6 becomes 3.6 by 1.8. The ratio is read at once, so the asset must yield
// a sprite with a width above zero. A higher order is drawn in front. The reference returned lets
// the caller set a flip or a tint.
SpriteRenderer& AddSprite(World& world, const char* name, const char* asset, Vec3 pos, float size, int order) {
  Object& o = world.CreateObject(name);
  o.transform().SetPosition(pos);
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  const Vec2 px = r.sprite->pixelSize();
  r.size = {size, size * px.y / px.x};
  r.sortingOrder = order;
  return r;
}

ui::Text& AddLabel(Object& parent, const char* name, std::string text, float size, Vec2 anchor, Vec2 pos, Vec2 box,
                   ui::TextAnchor align = ui::TextAnchor::MiddleCenter, uint32_t color = kInk) {
  auto& rt = ui::CreateRect(parent, name, anchor, pos, box);
  auto& t = rt.object().AddComponent<ui::Text>(std::move(text), size);
  t.alignment = align;
  t.color = Color::Hex(color);
  return t;
}

// Image and button share one object, and the image is the graphic the button acts on. Slicing
// keeps the corners in shape when the sprite is stretched to the given size. The label's box is 40
// narrower than the button, which leaves 20 on either side.
ui::Button& AddButton(Object& parent, const char* name, const char* sprite, std::string label, Vec2 anchor, Vec2 pos,
                      Vec2 size, uint32_t textColor = 0xffffff) {
  auto& rt = ui::CreateRect(parent, name, anchor, pos, size);
  auto& img = rt.object().AddComponent<ui::Image>(Assets::GetSprite(sprite));
  img.type = ui::ImageType::Sliced;
  auto& b = rt.object().AddComponent<ui::Button>();
  b.targetGraphic = &img;
  // Labels sit slightly above the middle: the button's lip is below its face.
  auto& t = AddLabel(rt.object(), "Label", std::move(label), 44, {0.5f, 0.5f}, {0, 6}, {size.x - 40, size.y});
  t.color = Color::Hex(textColor);
  return b;
}

void Build(World& world) {
  // --- world ------------------------------------------------------------------------
  Object& camObj = world.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  camObj.transform().SetPosition({0, 0, -10});
  auto& cam = camObj.AddComponent<Camera>();
  // Taken as half the view height, 5.4 gives a view of 10.8 by 19.2 units at 16:9, and 19.2 is the
  // width of the room sprite below.
  cam.orthographicSize = 5.4f;
  cam.backgroundColor = Color::Hex(0xffe7c2);

  // The lowest order in the scene keeps the room behind the rest, whose orders run from 5 to 30.
  AddSprite(world, "Room", "backgrounds/room.svg", {0, 0, 0}, 19.2f, -100);
  AddSprite(world, "Cat", "characters/cat.svg", {-4.6f, -2.2f, 0}, 3.6f, 10);
  AddSprite(world, "Dog", "characters/dog.svg", {-1.2f, -2.3f, 0}, 3.6f, 10).flipX = true;
  AddSprite(world, "Ball", "icons/ball.svg", {-2.9f, -3.6f, 0}, 1.1f, 20);  // in front of both pets
  auto& starSprite = AddSprite(world, "Star", "icons/star.svg", {2.3f, 4.3f, 0}, 1.0f, 5);
  AddSprite(world, "Balloon", "icons/balloon.svg", {1.6f, 1.2f, 0}, 1.3f, 5);
  // A tinted copy: the yellow ball multiplied towards blue reads as a green ball.
  AddSprite(world, "Green Ball", "icons/ball.svg", {1.9f, -3.9f, 0}, 0.8f, 20).color = Color::Hex(0x9fe8ff);

  // A small mesh: a pebble fan with a colour per vertex.
  Object& pebble = world.CreateObject("Pebble");
  pebble.transform().SetPosition({-7.6f, -4.3f, 0});
  auto& mesh = pebble.AddComponent<MeshRenderer>();
  // Vertex 0 is the white centre of the fan; the rim points follow from index 1.
  mesh.vertices.push_back({0, 0});
  mesh.colors.push_back(Color::Hex(0xffffff));
  const Color ring[] = {Color::Hex(0xff7aa2), Color::Hex(0xffc93c), Color::Hex(0x7bd389), Color::Hex(0x4cc9f0),
                        Color::Hex(0x9d79f2)};
  const int n = 10;
  // Runs to n inclusive: the eleventh rim point lies on the first and closes the fan.
  for (int i = 0; i <= n; ++i) {
    const float a = 6.2831853f * i / n;
    mesh.vertices.push_back({0.75f * std::cos(a), 0.5f * std::sin(a)});
    // Point 10 gets ring[0], as point 0 does, so the seam does not show. This holds while n is a
    // multiple of the five colours.
    mesh.colors.push_back(ring[i % 5]);
    // Rim point i has index i + 1, so this joins the centre to the previous point and the one just
    // added. For i = 1 that is {0, 1, 2}; at i = 0 there is no previous point yet.
    if (i > 0) mesh.triangles.insert(mesh.triangles.end(), {0, i, i + 1});
  }
  mesh.sortingOrder = 15;

  // Soap bubbles drifting up by the window: a looping emitter.
  Object& bubbles = world.CreateObject("Bubbles");
  bubbles.transform().SetPosition({-6.2f, -0.6f, 0});
  auto& ps = bubbles.AddComponent<ParticleSystem>();
  ps.looping = true;
  ps.duration = 2.0f;
  // At six a second and a life of two to three seconds, the steady rate alone keeps about 15
  // bubbles in the air.
  ps.rateOverTime = 6.0f;
  ps.bursts = {{0.0f, 6}};
  ps.startLifetime = {2.0f, 3.0f};
  ps.startSpeed = {0.5f, 1.1f};
  ps.startSize = {0.2f, 0.45f};
  ps.arcDegrees = 50.0f;
  ps.radius = 0.4f;
  ps.startColorA = Color::Hex(0xa6e6f8, 0.8f);
  ps.startColorB = Color::Hex(0xffc2d4, 0.8f);
  // Leaves the colour alone and takes alpha to zero, so a bubble fades out instead of vanishing at
  // the end of its life.
  ps.endColorMultiplier = Color(1, 1, 1, 0);
  ps.sortingOrder = 30;

  // --- UI ---------------------------------------------------------------------------
  auto& canvas = ui::CreateCanvas(world, "Canvas", {1920, 1080}, 0.5f);
  // Positions from here on are in the canvas's 1920 by 1080 units. Anchors run from {0, 0} at the
  // bottom left to {1, 1} at the top right, so offsets from a top right anchor are negative to
  // point inwards.
  Object& root = canvas.object();

  auto& logo = ui::CreateRect(root, "Logo", {0, 1}, {28, -20}, {420, 182});
  logo.object().AddComponent<ui::Image>(Assets::GetSprite("logo/pebble_pals_logo.svg")).preserveAspect = true;

  // The label is empty because the gear icon is added as a child in its place.
  auto& settings = AddButton(root, "Settings", "ui/button_round_purple.svg", "", {1, 1}, {-30, -30}, {120, 120});
  auto& gear = ui::CreateRect(settings.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {70, 70});
  gear.object().AddComponent<ui::Image>(Assets::GetSprite("icons/settings.svg"));

  // The card on the right: slider, toggle, the languages list.
  auto& panel = ui::CreateRect(root, "Panel", {1, 0.5f}, {-40, -10}, {640, 760});
  auto& panelImg = panel.object().AddComponent<ui::Image>(Assets::GetSprite("ui/panel.svg"));
  panelImg.type = ui::ImageType::Sliced;
  auto& header = ui::CreateRect(panel.object(), "Header", {0.5f, 1}, {0, 40}, {400, 110});
  auto& headerImg = header.object().AddComponent<ui::Image>(Assets::GetSprite("ui/panel_header.svg"));
  headerImg.type = ui::ImageType::Sliced;
  AddLabel(header.object(), "Title", "Hello!", 52, {0.5f, 0.5f}, {0, 6}, {360, 100}, ui::TextAnchor::MiddleCenter,
           0xffffff);

  AddLabel(panel.object(), "Music", "Music", 40, {0, 1}, {60, -120}, {200, 60}, ui::TextAnchor::MiddleLeft);
  auto& track = ui::CreateRect(panel.object(), "Slider", {0, 1}, {250, -120}, {330, 48});
  // With the pivot on the left edge, x = 250 is where the track begins.
  track.pivot = {0, 0.5f};
  auto& trackImg = track.object().AddComponent<ui::Image>(Assets::GetSprite("ui/slider_track.svg"));
  trackImg.type = ui::ImageType::Sliced;
  // The inset of 20 at both ends leaves 290 of the track's 330 for the handle's travel. The fill's
  // -20 cancels the inset on the left, so the fill still begins at the track's edge.
  auto& area = ui::CreateStretched(track.object(), "Handle Slide Area", 20, 0, 20, 0);
  auto& fill = ui::CreateStretched(area.object(), "Fill", -20, 0, 0, 0);
  auto& fillImg = fill.object().AddComponent<ui::Image>(Assets::GetSprite("ui/slider_fill.svg"));
  fillImg.type = ui::ImageType::Sliced;
  auto& handle = ui::CreateRect(area.object(), "Handle", {0, 0.5f}, {0, 0}, {76, 76});
  handle.pivot = {0.5f, 0.5f};
  handle.object().AddComponent<ui::Image>(Assets::GetSprite("ui/slider_handle.svg"));
  auto& slider = track.object().AddComponent<ui::Slider>();
  slider.fillRect = &fill;
  slider.handleRect = &handle;
  // A scale of one keeps the whole track from changing size while it is pressed.
  slider.pressedScale = 1.0f;
  slider.SetValueWithoutNotify(0.7f);

  AddLabel(panel.object(), "Sound", "Sound", 40, {0, 1}, {60, -210}, {200, 60}, ui::TextAnchor::MiddleLeft);
  auto& toggleRt = ui::CreateRect(panel.object(), "Toggle", {0, 1}, {250, -210}, {144, 80});
  toggleRt.pivot = {0, 0.5f};
  toggleRt.object().AddComponent<ui::Image>(Assets::GetSprite("ui/toggle_off.svg"));
  auto& on = ui::CreateStretched(toggleRt.object(), "On");
  auto& onImg = on.object().AddComponent<ui::Image>(Assets::GetSprite("ui/toggle_on.svg"));
  // The "on" picture covers the toggle's own image, so it leaves the pointer to that one.
  onImg.raycastTarget = false;
  auto& toggle = toggleRt.object().AddComponent<ui::Toggle>();
  toggle.graphic = &onImg;
  toggle.SetIsOnWithoutNotify(true);

  // Languages in a scroll view.
  auto& view = ui::CreateRect(panel.object(), "Scroll View", {0.5f, 0}, {-18, 40}, {520, 430});
  view.pivot = {0.5f, 0};
  auto& viewImg = view.object().AddComponent<ui::Image>();
  viewImg.color = Color::Hex(0xffe7c2);
  viewImg.cornerRadius = 30;
  // Clips the rows that reach beyond the view.
  view.object().AddComponent<ui::RectMask>();
  auto& content = ui::CreateRect(view.object(), "Content", {0, 1}, {0, 0}, {0, 0});
  // Anchored along the whole top edge, the content takes its width from the view; its height is
  // set once the rows are placed.
  content.anchorMax = {1, 1};
  content.pivot = {0.5f, 1};
  struct Line {
    const char* text;
    uint32_t color;
  };
  const Line lines[] = {{"Hello, friends!", 0xff7aa2},   {"你好，朋友们！", 0x4cc9f0},
                        {"สวัสดีเพื่อนๆ", 0x3fa34d},      {"مرحبا يا أصدقاء", 0x9d79f2},
                        {"שלום חברים", 0xff9f43},        {"Let's play together!", 0xff7aa2},
                        {"一起来玩吧！", 0x4cc9f0},        {"มาเล่นด้วยกันนะ", 0x3fa34d},
                        {"هيا نلعب معا", 0x9d79f2}};
  float y = -16;
  for (const Line& l : lines) {
    auto& row = ui::CreateRect(content.object(), "Row", {0.5f, 1}, {0, y}, {480, 92});
    row.pivot = {0.5f, 1};
    auto& rowImg = row.object().AddComponent<ui::Image>();
    rowImg.color = Color::Hex(0xffffff);
    rowImg.cornerRadius = 26;
    // The direction is read off the colour: purple marks the Arabic lines and orange the Hebrew
    // one. A left-to-right line given either colour would be aligned to the right.
    const bool rtl = l.color == 0x9d79f2 || l.color == 0xff9f43;
    AddLabel(row.object(), "Text", l.text, 40, {0.5f, 0.5f}, {0, 0}, {430, 92},
             rtl ? ui::TextAnchor::MiddleRight : ui::TextAnchor::MiddleLeft, l.color);
    // A row is 92 high, so a step of 104 leaves a gap of 12.
    y -= 104;
  }
  // After nine rows y is -16 - 9 * 104 = -952, so the content is 958 high. The last row ends at
  // 940, which leaves 18 below it. The view shows 430 of this, so there is something to scroll.
  content.sizeDelta = {0, -y + 6};
  // The view's right edge is at -18 + 260 = 242 and the bar's left edge at 268 - 16 = 252, a gap
  // of 10. Both share the same bottom and height.
  auto& barRt = ui::CreateRect(panel.object(), "Scrollbar", {0.5f, 0}, {268, 40}, {32, 430});
  barRt.pivot = {0.5f, 0};
  auto& barImg = barRt.object().AddComponent<ui::Image>(Assets::GetSprite("ui/scroll_track.svg"));
  barImg.type = ui::ImageType::Sliced;
  auto& barHandle = ui::CreateStretched(barRt.object(), "Handle");
  auto& barHandleImg = barHandle.object().AddComponent<ui::Image>(Assets::GetSprite("ui/scroll_handle.svg"));
  barHandleImg.type = ui::ImageType::Sliced;
  auto& bar = barRt.object().AddComponent<ui::Scrollbar>();
  bar.handleRect = &barHandle;
  bar.pressedScale = 1.0f;
  auto& scroll = view.object().AddComponent<ui::ScrollRect>();
  scroll.content = &content;
  scroll.verticalScrollbar = &bar;

  // Camera view: a raw image behind a rounded frame.
  auto& camRt = ui::CreateRect(root, "Camera View", {0.5f, 1}, {0, -80}, {320, 240});
  camRt.pivot = {0.5f, 1};
  auto& raw = camRt.object().AddComponent<ui::RawImage>();
  // Half the widget's 320 by 240, so the ratio stays 4:3 and the director has a quarter of the
  // pixels to fill per frame.
  raw.texture = std::make_shared<RenderTexture>(160, 120, "render_test camera");
  // Negative insets push the frame 22 units out beyond the picture on each side.
  auto& frame = ui::CreateStretched(camRt.object(), "Frame", -22, -22, -22, -22);
  auto& frameImg = frame.object().AddComponent<ui::Image>(Assets::GetSprite("ui/camera_frame.svg"));
  frameImg.type = ui::ImageType::Sliced;
  frameImg.raycastTarget = false;

  // Hold ring: a radial fill around a star.
  auto& ringBack = ui::CreateRect(root, "Hold Ring", {0, 1}, {655, -190}, {130, 130});
  ringBack.pivot = {0, 1};
  ringBack.object().AddComponent<ui::Image>(Assets::GetSprite("ui/progress_ring_back.svg"));
  auto& ringFill = ui::CreateStretched(ringBack.object(), "Fill");
  auto& ringImg = ringFill.object().AddComponent<ui::Image>(Assets::GetSprite("ui/progress_ring.svg"));
  ringImg.type = ui::ImageType::Filled;
  ringImg.fillMethod = ui::FillMethod::Radial360;
  ringImg.fillOrigin = ui::FillOrigin::Top;
  ringImg.fillAmount = 0.5f;
  auto& ringStar = ui::CreateRect(ringBack.object(), "Star", {0.5f, 0.5f}, {0, 0}, {60, 60});
  ringStar.object().AddComponent<ui::Image>(Assets::GetSprite("icons/star.svg"));

  // Buttons along the bottom.
  auto& play = AddButton(root, "Play", "ui/button_green.svg", "Play", {0, 0}, {60, 40}, {300, 128});
  play.pressedSprite = Assets::GetSprite("ui/button_green_pressed.svg");
  AddButton(root, "Shop", "ui/button_pink.svg", "Shop", {0, 0}, {390, 40}, {300, 128});
  auto& locked = AddButton(root, "Locked", "ui/button_grey.svg", "Locked", {0, 0}, {720, 40}, {300, 128});
  locked.interactable = false;
  locked.disabledColor = Color::White();  // the grey sprite already reads as "not yet"
  auto& pill = ui::CreateRect(root, "Counter", {0, 0}, {1045, 104}, {200, 76});
  // With the pivot at mid-height, y = 104 is the middle line of the buttons: 40 + 128 / 2.
  pill.pivot = {0, 0.5f};
  auto& pillImg = pill.object().AddComponent<ui::Image>();
  pillImg.color = Color::Hex(kInk, 0.55f);
  pillImg.cornerRadius = 38;
  auto& counter = AddLabel(pill.object(), "Text", "Plays: 0", 40, {0.5f, 0.5f}, {0, 0}, {190, 76},
                           ui::TextAnchor::MiddleCenter, 0xffffff);

  Object& director = world.CreateObject("Director");
  auto& d = director.AddComponent<RenderTestDirector>();
  d.star = &starSprite.object();
  d.ring = &ringImg;
  d.counter = &counter;
  d.camera = raw.texture;
  // The callback refers to the director itself, so the subscription is tied to the director's life
  // and cannot call it after it is gone.
  d.WhileAlive(play.onClick.Subscribe([&d] { d.Celebrate(); }));
}

}  // namespace

void RegisterRenderTestScene(World& world) { world.RegisterScene(kRenderTestScene, Build); }

}  // namespace pp::app
