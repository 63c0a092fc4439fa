/*
 * Builds and runs the arm calibration: a camera view framed by guide bars, an instruction banner,
 * a countdown circle and two cards that can show the arms' progress afterwards. The builder
 * creates the objects and links them by references; on each update the screen picks the banner's
 * prompt from the tracked wrists and hips and from the state of the guide bars. When the
 * calibration component reports success, the screen shows the closing text for 1.5 seconds, hides
 * the guides and the banner, and then raises onFinished. The tracking input sits on an object
 * outside the hidden roots, so it is not switched off with them. Restart brings the same objects
 * back for another run.
 */
#include "pp/games/common/arm_calibration_screen.h"

#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/common/calibration_hints.h"
#include "pp/games/common/camera_movement.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
#include "pp/tracking/qvr_stickman_region_bound_checker.h"
#include "pp/tracking/qvr_tech_ui.h"
#include "pp/tracking/qvr_tomato_calibration.h"
#include "pp/tracking/qvr_tracking_helper.h"
#include "pp/tracking/upper_body_skeleton.h"
#include "pp/ui/layout.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/camera_view.h"
#include "pp/vision/webcam_input.h"

namespace pp::games::common {

using tracking::QVRTechUI;
using tracking::QVRTomatoCalibration;
using tracking::QVRTrackingHelper;
using L = LegCalibrationLayout;

namespace {

constexpr Color kInk = Color::Hex(0x3d2c8d);
constexpr Color kLeaf = Color::Hex(0x7bd389);
constexpr Color kCoral = Color::Hex(0xff6b6b);
constexpr Color kSunny = Color::Hex(0xffc93c);

// Each string is both the key for the translation and the text shown when the world has no
// Localization system, so editing one also changes which translation is looked up.
constexpr const char* kTermInFrame = "Make sure we can see your whole body";
constexpr const char* kTermRaiseOne = "Hint Raise One Arm";
constexpr const char* kTermRaiseOther = "Hint Raise Other Arm";
constexpr const char* kTermHoldStill = "Hold still";
constexpr const char* kTermDone = "Well done!";

std::string Translate(World& w, const std::string& term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : term;
}

// Raycasts are off because these pictures are decoration and must not catch pointer hits meant for
// something else.
ui::Image& AddImage(Object& o, const char* asset, ui::ImageType type = ui::ImageType::Simple) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.type = type;
  image.raycastTarget = false;
  return image;
}

ui::Text& AddText(Object& parent, const char* name, std::string text, Vec2 anchor, Vec2 pos, Vec2 size, float fontSize) {
  auto& rect = ui::CreateRect(parent, name, anchor, pos, size);
  auto& t = rect.object().AddComponent<ui::Text>(std::move(text), fontSize);
  t.color = kInk;
  return t;
}

// Order 20 draws the bar over the camera backdrop, which has -1. The bar starts in kLeaf, the same
// colour the bound checker gets for a correct position.
Ref<SpriteRenderer> Bar(World& w, Object& parent, const char* name, Vec2 pos, Vec2 size, bool vertical) {
  auto& o = w.CreateObject(name, &parent);
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  auto& r = o.AddComponent<SpriteRenderer>(
      Assets::GetSprite(vertical ? "ui/guide_bar_vertical.svg" : "ui/guide_bar_horizontal.svg"));
  r.size = size;
  r.sortingOrder = 20;
  r.color = kLeaf;
  return Ref<SpriteRenderer>(&r);
}

// Builds one card and returns its slider. The left card mirrors the right one by negating the x of
// kCardCenter. The slider sits on the track and drives two separate rects, the fill and the
// handle, each in its own stretched area. It is not interactable because it displays the arm's
// progress and takes no input.
ui::Slider& ProgressCard(Object& parent, World& w, bool left) {
  const char* side = left ? "Left" : "Right";
  const Vec2 at{left ? -L::kCardCenter.x : L::kCardCenter.x, L::kCardCenter.y};
  auto& rect = ui::CreateRect(parent, std::string(side) + "ArmCard", {0.5f, 0.5f}, at, L::kCardSize);
  AddImage(rect.object(), "ui/panel.svg", ui::ImageType::Sliced);
  AddText(rect.object(), "Title", Translate(w, side), {0.5f, 0.5f}, {0, 120}, {440, 80}, 56);
  auto& track = ui::CreateRect(rect.object(), std::string(side) + "ArmSlider", {0.5f, 0.5f}, {0, -20}, {380, 56});
  AddImage(track.object(), "ui/slider_track.svg", ui::ImageType::Sliced);
  auto& area = ui::CreateStretched(track.object(), "FillArea", 4, 0, 4, 0);
  auto& fill = ui::CreateStretched(area.object(), "Fill");
  AddImage(fill.object(), "ui/slider_fill.svg", ui::ImageType::Sliced);
  auto& handleArea = ui::CreateStretched(track.object(), "HandleArea", 24, 0, 24, 0);
  auto& handle = ui::CreateRect(handleArea.object(), "Handle", {0.0f, 0.5f}, {0, 0}, {76, 76});
  AddImage(handle.object(), "ui/slider_handle.svg");
  auto& slider = track.object().AddComponent<ui::Slider>();
  slider.interactable = false;
  slider.fillRect.Reset(&fill);
  slider.handleRect.Reset(&handle);
  return slider;
}

}  // namespace

// Copies the panel's progress into the shared cells, so that readers of the cells need not know
// the panel. While no panel exists the cells keep their last values.
void ArmProgressCells::OnUpdate() {
  const QVRTechUI* panel = QVRTechUI::Instance();
  if (!panel) return;
  if (leftHandProgress) leftHandProgress->SetVal(panel->LeftHandProgress());
  if (rightHandProgress) rightHandProgress->SetVal(panel->RightHandProgress());
}

// Subscribes for as long as the screen is enabled, and only if `calibration` is already set when
// this runs; setting it later adds no subscription until the next enable.
void ArmCalibrationScreen::OnEnable() {
  if (auto* c = calibration.get()) {
    WhileEnabled(c->onAutoCalibrationDone.Subscribe([this] {
      // A repeated success during the closing delay is ignored, otherwise it would schedule the
      // finish again.
      if (done_) return;
      done_ = true;
      SetTerm(kTermDone);
      // done_ marks the start of the 1.5 second closing text and finished_ its end. The call has a
      // name so that Restart can cancel it.
      Invoke("Finish", 1.5, [this] {
        finished_ = true;
        if (auto* cal = calibration.get()) cal->object().SetActive(false);
        for (Object* o : {worldRoot.get(), canvasRoot.get()})
          if (o) o->SetActive(false);
        if (Object* p = progressCards.get(); p && showProgressAfter) p->SetActive(true);
        // Raised last, so listeners already find the guides hidden and, if asked for, the progress
        // cards shown.
        onFinished.Trigger();
      });
    }));
  }
}

// Remembers the untranslated term, so the per-frame calls from OnUpdate translate and write the
// text only when the prompt changes.
void ArmCalibrationScreen::SetTerm(const std::string& term) {
  if (term == term_) return;
  term_ = term;
  if (ui::Text* t = instruction.get()) t->text = Translate(world(), term);
}

// Chooses one prompt by priority: body in frame, then hold still, then raise the other arm, then
// raise one. Once done_ is set it returns at once, which keeps the closing text from being
// overwritten.
void ArmCalibrationScreen::OnUpdate() {
  const QVRTomatoCalibration* c = calibration.get();
  if (done_ || !c) return;
  // The green flag is static and says nothing about whether landmarks exist, so both are checked
  // before the arms are judged.
  if (!QVRTrackingHelper::LatestPositions || !tracking::QVR_StickmanRegionBoundChecker::areAllRegionsGreen)
    return SetTerm(kTermInFrame);
  const int up = handsUp();
  // With one wrist over its hip and bothHandsAboveWaist false, up is 1 and the prompt asks for the
  // other arm. With up at 0 it asks for one arm. Either up == 2 or the calibration's own flag is
  // enough for holding still.
  SetTerm(up == 2 || c->bothHandsAboveWaist ? kTermHoldStill : up == 1 ? kTermRaiseOther : kTermRaiseOne);
}

// Returns 0, 1 or 2, and 0 without landmarks. A larger y means higher here; a wrist exactly level
// with its hip counts as down.
int ArmCalibrationScreen::handsUp() const {
  const auto& j = QVRTrackingHelper::LatestPositions;
  if (!j) return 0;
  // The on-screen left hand is the body's right wrist (15) over the right hip (23), and so on.
  return ((*j)[15].y > (*j)[23].y ? 1 : 0) + ((*j)[16].y > (*j)[24].y ? 1 : 0);
}

// Starts the calibration over on the existing objects, also after it has finished or during the
// closing delay.
void ArmCalibrationScreen::Restart() {
  done_ = finished_ = false;
  // An empty term differs from the prompts, so the next SetTerm writes the banner even if the
  // prompt is the same as before.
  term_.clear();
  // Without this, a restart within the 1.5 seconds would be closed again by the earlier success.
  CancelInvoke("Finish");
  for (Object* o : {worldRoot.get(), canvasRoot.get()})
    if (o) o->SetActive(true);
  if (Object* p = progressCards.get()) p->SetActive(false);
  if (auto* cal = calibration.get()) {
    cal->object().SetActive(true);
    cal->canCalibrate = true;
  }
}

// Creates the objects in dependency order: the bars before the checker's list, the arrows before
// the calibration, the canvases before the screen that shows and hides them, and the screen before
// the hints that refer to it.
ArmCalibrationParts BuildArmCalibrationScreen(World& w, const ArmCalibrationOptions& o) {
  ArmCalibrationParts parts;
  // Uses the caller's cells when given, so a game can read progress through cells it already
  // holds; otherwise new ones are made, and the updater below has valid targets in both cases.
  parts.leftHandProgress = o.leftHandProgress ? o.leftHandProgress : std::make_shared<FloatRef>("LeftHandProgress");
  parts.rightHandProgress = o.rightHandProgress ? o.rightHandProgress : std::make_shared<FloatRef>("RightHandProgress");

  // The arm input that lives on after the screen closes.
  Object& input = w.CreateObject("ArmTracking");
  parts.helper = &input.AddComponent<QVRTrackingHelper>();
  parts.helper->SetTrackingStatus(true);
  parts.panel = &input.AddComponent<QVRTechUI>();
  auto& cells = input.AddComponent<ArmProgressCells>();
  cells.leftHandProgress = parts.leftHandProgress;
  cells.rightHandProgress = parts.rightHandProgress;

  // The camera view: the square the person detector sees, mirrored like a mirror.
  Object& viewObj = w.CreateObject("ArmCameraView");
  // The view has no parent, so hiding worldRoot at the end removes the bars and arrows but leaves
  // the camera picture. Both are placed at kViewCenter and must move together.
  viewObj.transform().SetLocalPosition({L::kViewCenter.x, L::kViewCenter.y, 0});
  auto& backdrop = w.CreateObject("ArmCameraBackdrop", &viewObj).AddComponent<SpriteRenderer>(
      Assets::GetSprite("ui/camera_backdrop.svg"));
  backdrop.size = {L::kViewSize, L::kViewSize};
  backdrop.sortingOrder = -1;
  parts.view = &viewObj.AddComponent<vision::CameraView>();
  parts.view->size = {L::kViewSize, L::kViewSize};
  auto& skeleton = viewObj.AddComponent<tracking::UpperBodySkeleton>();
  skeleton.boneColor = kSunny;

  // Guide bars inside the view's edge; arrows beside the view.
  Object& worldRoot = w.CreateObject("ArmCalibrationWorld");
  worldRoot.transform().SetLocalPosition({L::kViewCenter.x, L::kViewCenter.y, 0});
  // e is the distance from the view's centre to a bar's centre line. The length stops 0.3 short of
  // e at both ends: with e = 3 a bar spans -2.7 to 2.7, while the bars across it, 0.2 thick, begin
  // at 2.9, which leaves a gap of 0.2 in the corners.
  const float e = L::kViewSize * 0.5f - L::kBarInset;
  const float len = 2.0f * e - 0.6f;
  auto& bounds = worldRoot.AddComponent<tracking::QVR_StickmanRegionBoundChecker>();
  bounds.overlappingRegionColor = kCoral;
  bounds.correctPositionColor = kLeaf;
  bounds.rightRegion = Bar(w, worldRoot, "RightRegion", {e, 0}, {0.2f, len}, true);
  bounds.leftRegion = Bar(w, worldRoot, "LeftRegion", {-e, 0}, {0.2f, len}, true);
  bounds.topRegion = Bar(w, worldRoot, "TopRegion", {0, e}, {len, 0.2f}, false);
  bounds.bottomRegion = Bar(w, worldRoot, "BottomRegion", {0, -e}, {len, 0.2f}, false);
  // Filled after the four regions are assigned, since the list takes their values at this moment.
  bounds.allRegions = {bounds.rightRegion, bounds.leftRegion, bounds.topRegion, bounds.bottomRegion};
  // Shown by the frame while a hip is below the bottom bar; the angle hint reads it.
  Object& angleMarker = w.CreateObject("AdjustPhoneAngle", &worldRoot);
  angleMarker.SetActive(false);
  bounds.adjustPhoneAngleText.Reset(&angleMarker);
  parts.bounds = &bounds;
  Object& arrows = w.CreateObject("CalibrationArrows", &worldRoot);
  // The arrows are 0.7 wide, so a centre 0.45 beyond e puts their inner edge at e + 0.1, just
  // where the 0.2 thick bar ends.
  for (float x : {-e - 0.45f, e + 0.45f}) {
    auto& a = w.CreateObject("Arrow", &arrows);
    a.transform().SetLocalPosition({x, 0.4f, 0});
    a.transform().SetLocalRotation(Quat::AngleAxis(90.0f, {0, 0, 1}));  // the "next" arrow, pointing up
    auto& r = a.AddComponent<SpriteRenderer>(Assets::GetSprite("icons/next.svg"));
    r.size = {0.7f, 0.7f};
    r.color = kSunny;
    r.sortingOrder = 21;
  }

  // Stays null without the pose driver, and then no camera movement watch is added below.
  // Landmarks must in that case come from another source, or the banner stays on the in-frame
  // prompt.
  vision::WebCamInput* webcam = nullptr;
  if (o.withPoseDriver) {
    Object& pose = w.CreateObject("BlazePose");
    webcam = &pose.AddComponent<vision::WebCamInput>();
    webcam->isFrontFacing = true;
    auto& driver = pose.AddComponent<vision::blazepose::BlazePoseSample>();
    driver.landmarkFile = o.landmarkFile;
    driver.cameraView.Reset(parts.view);
    parts.driver = &driver;
  }

  // The canvas: banner and the circle.
  auto& canvas = ui::CreateCanvas(w, "ArmCalibrationCanvas", L::kReference);
  Object& root = canvas.object();
  auto& banner = ui::CreateRect(root, "InstructionBanner", {0.5f, 1.0f}, {90, -128}, {860, 168});
  AddImage(banner.object(), "ui/panel_header.svg", ui::ImageType::Sliced);
  auto& text = AddText(banner.object(), "InstructionText", "", {0.5f, 0.5f}, {0, 6}, {780, 150}, 44);
  text.lineSpacing = 0.9f;

  auto& calObj = w.CreateObject("ArmCalibration");
  // The calibration has an object of its own, so the screen can switch it off on finishing and on
  // again in Restart without touching anything else.
  auto& cal = calObj.AddComponent<QVRTomatoCalibration>();
  cal.calibrationArrows.Reset(&arrows);
  cal.circleGreenFillerColor = kLeaf;
  cal.unitsPerView = L::kViewSize;
  parts.calibration = &cal;
  auto& card = ui::CreateRect(root, "CircleCard", {0.5f, 0.5f}, {0, L::kCardCenter.y}, {440, L::kCardSize.y});
  AddImage(card.object(), "ui/panel.svg", ui::ImageType::Sliced);
  auto& circle = ui::CreateRect(card.object(), "CountdownCircle", {0.5f, 0.5f}, {0, 0}, {260, 260});
  AddImage(circle.object(), "ui/progress_ring_back.svg");
  auto& fillerRect = ui::CreateStretched(circle.object(), "CountdownCircleFiller");
  auto& filler = AddImage(fillerRect.object(), "ui/hold_ring_fill.svg", ui::ImageType::Filled);
  // The ring fills clockwise from the top, starting empty. The calibration gets both the filler
  // and its parent circle, which starts hidden.
  filler.fillMethod = ui::FillMethod::Radial360;
  filler.fillOrigin = ui::FillOrigin::Top;
  filler.fillClockwise = true;
  filler.fillAmount = 0.0f;
  filler.color = kLeaf;
  cal.countdownCircleParent.Reset(&circle.object());
  cal.countdownCircleFiller.Reset(&filler);
  circle.object().SetActive(false);

  // The arms' progress, the tracking panel's sliders.
  auto& cardsCanvas = ui::CreateCanvas(w, "ArmProgressCanvas", L::kReference);
  parts.leftSlider = &ProgressCard(cardsCanvas.object(), w, true);
  parts.rightSlider = &ProgressCard(cardsCanvas.object(), w, false);
  parts.panel->leftHandProgressSlider.Reset(parts.leftSlider);
  parts.panel->rightHandProgressSlider.Reset(parts.rightSlider);
  cardsCanvas.object().SetActive(false);

  // The screen component sits outside both roots it hides. Under one of them it would be
  // deactivated together with its own guides.
  auto& screen = w.CreateObject("ArmCalibrationScreen").AddComponent<ArmCalibrationScreen>();
  screen.calibration.Reset(&cal);
  screen.instruction.Reset(&text);
  screen.worldRoot.Reset(&worldRoot);
  screen.canvasRoot.Reset(&root);
  screen.progressCards.Reset(&cardsCanvas.object());
  screen.showProgressAfter = o.showProgressAfter;
  parts.screen = &screen;

  // The hints over the banner (drawn after it, so on top).
  HintTerms terms;
  terms.fixAngle = "Hint Arm Fix Angle";
  // The hints use the same two terms as the banner, so both name the arm movements in the same
  // words.
  terms.liftOne = kTermRaiseOne;
  terms.liftOther = kTermRaiseOther;
  auto& manager = BuildCalibrationHintPanels(w, root, terms);
  auto& hints = manager.object().AddComponent<ArmCalibrationHints>();
  hints.screen.Reset(&screen);
  hints.bounds.Reset(&bounds);
  hints.angleMarker.Reset(&angleMarker);
  hints.manager.Reset(&manager);
  parts.hints = &hints;
  // "Keep the computer still" while the camera picture shifts as a whole.
  if (webcam) {
    auto& movement = webcam->object().AddComponent<CameraMovementWatch>();
    movement.input.Reset(webcam);
    movement.manager.Reset(&manager);
  }
  return parts;
}

// Registers a scene with just the calibration under the name the catalog gives to shoulder
// flexion. If a scene of that name exists it is kept, so calling this twice, or after a full game
// has registered, changes nothing.
void RegisterArmTryoutScene(World& world) {
  const char* name = catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName;
  if (world.HasScene(name)) return;
  world.RegisterScene(name, [](World& w) {
    Object& camObj = w.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.orthographicSize = 5.0f;
    cam.backgroundColor = Color::Hex(0x8fd3f4);
    MiniGameUiOptions uiOptions;
    // Score and timer are off because this scene has no game to count or time.
    uiOptions.showScore = false;
    uiOptions.showTimer = false;
    BuildMiniGameUi(w, uiOptions);
    BuildArmCalibrationScreen(w);
  });
}

}  // namespace pp::games::common
