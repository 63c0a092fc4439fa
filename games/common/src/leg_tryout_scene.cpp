/*
 * Builds a scene for trying out the leg input: calibration first, then live cards with each leg's
 * progress, raises and holds. Both stages are created at once, with the live canvas hidden and the
 * lift controller disabled. When the calibration screen reports onFinished, LegTryout switches
 * from one to the other. From then on the calibrated leg values feed the controller, and LegTryout
 * turns its state and the top-reached events into counts on the cards.
 */
#include "pp/games/common/leg_tryout_scene.h"

#include <memory>
#include <string>

#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/common/bb_leg_lift_controller.h"
#include "pp/games/common/bbunny_auto_calibration_checker.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/games/common/user_actions.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
#include "pp/ui/layout.h"
#include "pp/workouts/workout_actions.h"
#include "pp/workouts/workout_data_collector.h"

namespace pp::games::common {

namespace {

constexpr Color kInk = Color::Hex(0x3d2c8d);
constexpr Color kOcean = Color::Hex(0x4cc9f0);
constexpr Color kSunny = Color::Hex(0xffc93c);

std::string Translate(World& w, const char* term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : std::string(term);
}

// Pointer input is off by default here too, so the home button has to enable it for its face.
ui::Image& AddImage(Object& o, const char* asset, ui::ImageType type = ui::ImageType::Simple) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.type = type;
  image.raycastTarget = false;
  return image;
}

ui::Text& AddText(Object& parent, const char* name, std::string text, Vec2 pos, Vec2 size, float fontSize) {
  auto& rect = ui::CreateRect(parent, name, {0.5f, 0.5f}, pos, size);
  auto& t = rect.object().AddComponent<ui::Text>(std::move(text), fontSize);
  t.color = kInk;
  return t;
}

/// One leg's live card: progress bar (the controller's slider), raises and holds.
struct LegCard {
  // Plain pointers to components that belong to the card's objects in the world; the card itself
  // owns nothing.
  ui::Slider* slider = nullptr;
  ui::Image* fill = nullptr;
  ui::Text* raises = nullptr;
  ui::Text* holds = nullptr;
};

LegCard BuildLegCard(World& w, Object& parent, bool left) {
  const char* side = left ? "Left" : "Right";
  LegCard card;
  // Same position and size as the calibration cards, so the live cards appear exactly where the
  // rings were.
  const Vec2 at{left ? -LegCalibrationLayout::kCardCenter.x : LegCalibrationLayout::kCardCenter.x,
                LegCalibrationLayout::kCardCenter.y};
  auto& rect = ui::CreateRect(parent, std::string(side) + "LiveCard", {0.5f, 0.5f}, at, LegCalibrationLayout::kCardSize);
  AddImage(rect.object(), "ui/panel.svg", ui::ImageType::Sliced);
  AddText(rect.object(), "Title", Translate(w, side), {0, 134}, {440, 80}, 56);

  auto& track = ui::CreateRect(rect.object(), std::string(side) + "LegSlider", {0.5f, 0.5f}, {0, 56}, {380, 56});
  AddImage(track.object(), "ui/slider_track.svg", ui::ImageType::Sliced);
  auto& area = ui::CreateStretched(track.object(), "FillArea", 4, 0, 4, 0);
  auto& fill = ui::CreateStretched(area.object(), "Fill");
  card.fill = &AddImage(fill.object(), "ui/slider_fill.svg", ui::ImageType::Sliced);
  // The handle's area is inset by 24 at both ends of the 380 wide track, which leaves 332 for its
  // travel and keeps the wide handle from hanging far over the edge.
  auto& handleArea = ui::CreateStretched(track.object(), "HandleArea", 24, 0, 24, 0);
  auto& handle = ui::CreateRect(handleArea.object(), "Handle", {0.0f, 0.5f}, {0, 0}, {76, 76});
  AddImage(handle.object(), "ui/slider_handle.svg");
  auto& slider = track.object().AddComponent<ui::Slider>();
  // The bar shows the leg's movement and must not be dragged by hand.
  slider.interactable = false;
  slider.fillRect.Reset(&fill);
  slider.handleRect.Reset(&handle);
  card.slider = &slider;

  // Raises (star) and holds, side by side.
  auto& star = ui::CreateRect(rect.object(), "RaiseStar", {0.5f, 0.5f}, {-150, -52}, {84, 84});
  AddImage(star.object(), "icons/star.svg");
  // The counters start with a written zero, because Count touches the text only when a number goes
  // up.
  card.raises = &AddText(rect.object(), "Raises", "0", {-60, -54}, {100, 90}, 64);
  AddText(rect.object(), "HoldLabel", Translate(w, "Static Hold"), {110, -24}, {230, 50}, 30);
  card.holds = &AddText(rect.object(), "Holds", "0", {110, -84}, {200, 70}, 56);
  return card;
}

/// Runs the stand-in: calibration first, then the live leg input until the child leaves.
class LegTryout final : public Behaviour {
 public:
  Ref<LegCalibrationScreen> screen;
  Ref<BBLegLiftController> lift;
  Ref<Object> livePanel;
  LegCard left, right;

  // The two raise handlers don't check whether play has begun. They rely on the lift controller
  // being disabled until StartPlay.
  void OnEnable() override {
    if (auto* s = screen.get()) WhileEnabled(s->onFinished.Subscribe([this] { StartPlay(); }));
    WhileEnabled(UserActions::onLeftReachedTop.Subscribe([this] { Count(left, leftRaises_); }));
    WhileEnabled(UserActions::onRightReachedTop.Subscribe([this] { Count(right, rightRaises_); }));
  }

  void OnUpdate() override {
    const auto* l = lift.get();
    // Before play the controller is disabled, so neither holds nor colours are touched.
    if (!l || !l->isActiveAndEnabled()) return;
    // A new hold on a side: count it there.
    if (l->_shOnLeft && !wasHoldLeft_) Count(left, leftHolds_, true);
    if (l->_shOnRight && !wasHoldRight_) Count(right, rightHolds_, true);
    // Stored after the comparisons above, so that a hold counts on its first frame only. A flag
    // that reads false, true, true, false, true over five frames counts two holds.
    wasHoldLeft_ = l->_shOnLeft;
    wasHoldRight_ = l->_shOnRight;
    // The bar turns golden from the top until the leg is back down.
    if (left.fill) left.fill->color = l->isLeftLegRaise ? Color::White() : kSunny;
    if (right.fill) right.fill->color = l->isRightLegRaise ? Color::White() : kSunny;
  }

  int leftRaises() const { return leftRaises_; }
  int rightRaises() const { return rightRaises_; }

 private:
  // Swaps the calibration for the live cards. The game start is announced last, so its listeners
  // find the controller already enabled.
  void StartPlay() {
    if (auto* s = screen.get()) s->Show(false);
    if (Object* p = livePanel.get()) p->SetActive(true);
    if (auto* l = lift.get()) l->SetEnabled(true);
    WorkoutActions::StartGame();
  }
  // The number goes up even when the card has no text to show it.
  static void Count(LegCard& card, int& n, bool holds = false) {
    ++n;
    if (ui::Text* t = holds ? card.holds : card.raises) t->text = std::to_string(n);
  }
  // Nothing in this class sets these back to zero; a fresh count needs a freshly built scene.
  int leftRaises_ = 0, rightRaises_ = 0, leftHolds_ = 0, rightHolds_ = 0;
  bool wasHoldLeft_ = false, wasHoldRight_ = false;
};

}  // namespace

void BuildLegTryoutScene(World& w) {
  Object& camObj = w.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = 5.0f;
  cam.backgroundColor = Color::Hex(0x8fd3f4);
  MiniGameUiOptions uiOptions;
  // The cards show their own counts, so the shared score and timer displays are switched off.
  uiOptions.showScore = false;
  uiOptions.showTimer = false;
  auto& ui = BuildMiniGameUi(w, uiOptions);

  LegCalibrationParts parts = BuildLegCalibrationScreen(w);
  // One shared value given to both the recorder and the lift controller, so what is set through
  // one is seen by the other.
  auto rom = std::make_shared<FloatRef>("RangeOfMotion");
  auto& recorder = w.CreateObject("WorkoutRecorder").AddComponent<WorkoutDataCollector>();
  recorder.type = WorkoutType::HipFlexion;
  recorder.rangeOfMotionValue = rom;

  auto& liftObj = w.CreateObject("LegLift");
  auto& lift = liftObj.AddComponent<BBLegLiftController>();
  // The same objects the calibration's leg input holds, which makes the calibrated values arrive
  // here without copying.
  lift.leftVal = parts.leftLegVal;
  lift.rightVal = parts.rightLegVal;
  lift.rangeOfMotionValue = rom;
  lift.SetEnabled(false);  // raises count from the end of the calibration

  // Uses the calibration canvas's reference size and banner position, so the layout doesn't jump
  // when play starts.
  auto& liveCanvas = ui::CreateCanvas(w, "LegLiveCanvas", LegCalibrationLayout::kReference);
  auto& banner = ui::CreateRect(liveCanvas.object(), "LiveBanner", {0.5f, 1.0f}, {90, -128}, {860, 168});
  AddImage(banner.object(), "ui/panel_header.svg", ui::ImageType::Sliced);
  AddText(banner.object(), "LiveText", Translate(w, "Let's go!"), {0, 6}, {780, 150}, 52);
  auto& tryout = w.CreateObject("LegTryout").AddComponent<LegTryout>();
  // The cards must exist before the controller is given their sliders below.
  tryout.left = BuildLegCard(w, liveCanvas.object(), true);
  tryout.right = BuildLegCard(w, liveCanvas.object(), false);
  lift.leftLegAnimationSlider.Reset(tryout.left.slider);
  lift.rightLegAnimationSlider.Reset(tryout.right.slider);
  tryout.screen.Reset(parts.screen);
  tryout.lift.Reset(&lift);
  tryout.livePanel.Reset(&liveCanvas.object());
  // Hidden until StartPlay shows it again through livePanel.
  liveCanvas.object().SetActive(false);

  // Home, top left, above both canvases.
  auto& homeCanvas = ui::CreateCanvas(w, "LegHomeCanvas", LegCalibrationLayout::kReference);
  homeCanvas.sortingOrder = 5;
  auto& home = ui::CreateRect(homeCanvas.object(), "BackButton", {0.0f, 1.0f}, {96, -128}, {150, 150});
  auto& face = AddImage(home.object(), "ui/button_round_blue.svg");
  face.raycastTarget = true;
  auto& icon = ui::CreateRect(home.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {82, 82});
  AddImage(icon.object(), "icons/home.svg");
  auto& button = home.object().AddComponent<ui::Button>();
  button.targetGraphic.Reset(&face);
  Ref<UIManagerMiniGame> uiRef(&ui);
  // Tied to the tryout's life and not to a stage, so the way home works during calibration as well
  // as play. The Ref covers a UI that is already gone.
  tryout.WhileAlive(button.onClick.Subscribe([uiRef] {
    if (uiRef) uiRef->GoBackToMetaScene();
  }));
}

void RegisterLegTryoutScene(World& world) {
  const char* name = catalog::Get(catalog::WorkoutType::HipFlexion).sceneName;
  // The check makes repeated calls harmless and leaves a scene already registered under this name
  // in place.
  if (!world.HasScene(name)) world.RegisterScene(name, BuildLegTryoutScene);
}

}  // namespace pp::games::common
