// The scene "12_Barite_Bunny": two cameras (the game camera that climbs with the bunny, drawing
// the game layer; the fixed main camera over it for the calibration, the in-game UI and the
// winning scene), the leg calibration, then the climbs.
#include <cstdlib>
#include <memory>
#include <string>

#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/bunny/bunny_fx.h"
#include "pp/games/bunny/bunny_game.h"
#include "pp/games/common/bb_leg_lift_controller.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/high_ar_camera_resize.h"
#include "pp/games/common/high_score.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/score_box_behaviour.h"
#include "pp/games/common/top_reach_fx.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/games/common/user_actions.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/scene_names.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"
#include "pp/tween/two_state.h"
#include "pp/ui/layout.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/primitive_draw.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/workout_actions.h"
#include "pp/workouts/workout_data_collector.h"

namespace pp::games::bunny {

namespace {

using common::LegCalibrationLayout;

constexpr int kGameLayer = 8;
constexpr int kHiddenLayer = 9;  // drawn by no camera
constexpr int kWinSortingLayer = 800;
constexpr Color kInk = Color::Hex(0x3d2c8d);
constexpr Color kSunny = Color::Hex(0xffc93c);

std::string Translate(World& w, const char* term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : std::string(term);
}

std::string Art(const char* file) { return std::string("games/bunny/") + file; }

/// A plain white square to tint (backgrounds, the win scene's sky).
SpritePtr Square() {
  static const SpritePtr s = Sprite::FromSvgText(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#ffffff"/></svg>)",
      "bunny_square");
  return s;
}

ui::Image& AddImage(Object& o, const std::string& asset, ui::ImageType type = ui::ImageType::Simple) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.type = type;
  image.raycastTarget = false;
  return image;
}

ui::Button& RoundButton(Object& canvas, const char* name, Vec2 anchor, Vec2 pos, const char* face, const char* icon) {
  auto& rect = ui::CreateRect(canvas, name, anchor, pos, {150, 150});
  auto& img = AddImage(rect.object(), face);
  img.raycastTarget = true;
  auto& ic = ui::CreateRect(rect.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {82, 82});
  AddImage(ic.object(), icon);
  auto& b = rect.object().AddComponent<ui::Button>();
  b.targetGraphic.Reset(&img);
  return b;
}

/// One leg's progress bar (the leg-raise controller's slider), bottom left or right.
ui::Slider& LegSlider(Object& canvas, bool left, ui::Image** fillOut) {
  auto& track = ui::CreateRect(canvas, left ? "LeftLegSlider" : "RightLegSlider", {0.5f, 0.0f},
                               {left ? -300.0f : 300.0f, 110}, {380, 56});
  AddImage(track.object(), "ui/slider_track.svg", ui::ImageType::Sliced);
  auto& area = ui::CreateStretched(track.object(), "FillArea", 4, 0, 4, 0);
  auto& fill = ui::CreateStretched(area.object(), "Fill");
  *fillOut = &AddImage(fill.object(), "ui/slider_fill.svg", ui::ImageType::Sliced);
  auto& handleArea = ui::CreateStretched(track.object(), "HandleArea", 24, 0, 24, 0);
  auto& handle = ui::CreateRect(handleArea.object(), "Handle", {0.0f, 0.5f}, {0, 0}, {76, 76});
  AddImage(handle.object(), "ui/slider_handle.svg");
  auto& slider = track.object().AddComponent<ui::Slider>();
  slider.interactable = false;
  slider.fillRect.Reset(&fill);
  slider.handleRect.Reset(&handle);
  return slider;
}

void SetLayerDeep(Object& o, int layer) {
  o.SetLayer(layer);
  for (Transform* c : o.transform().children()) SetLayerDeep(c->object(), layer);
}

SpriteRenderer& WorldSprite(World& w, Object* parent, const char* name, SpritePtr sprite, Vec3 at, Vec2 size, int order,
                            Color color = Color::White(), int layer = 0, int sortingLayer = 0) {
  Object& o = w.CreateObject(name, parent);
  o.SetLayer(layer);
  o.transform().SetLocalPosition(at);
  auto& r = o.AddComponent<SpriteRenderer>(std::move(sprite));
  r.size = size;
  r.sortingOrder = order;
  r.sortingLayer = sortingLayer;
  r.color = color;
  return r;
}

/// Scene glue: the calibration starts the play; leg raises jump; landing scores and collects
/// carrots and balloons; the leg bars turn golden from the top until the leg is back down.
class BunnyPlay final : public Behaviour {
 public:
  Ref<common::LegCalibrationScreen> screen;
  Ref<common::BBLegLiftController> lift;
  Ref<Object> cameraView, cameraFrame, homeButton, finishButton, legSliders, pauseButton;
  Ref<common::TrackingLostPause> trackingLost;
  Ref<vision::MoveNetSinglePoseSample> driver;
  ui::Image* leftFill = nullptr;
  ui::Image* rightFill = nullptr;
  bool playing = false;
  /// The arrow keys jump like a raise (developer mode only: a jump without a raise earns
  /// points and the reward without the exercise).
  bool developerKeys = false;

  void OnEnable() override {
    if (auto* s = screen.get()) WhileEnabled(s->onFinished.Subscribe([this] { StartPlay(); }));
    WhileEnabled(common::UserActions::onLeftReachedTop.Subscribe([this] { Raise(BBunny_Direction::Left); }));
    WhileEnabled(common::UserActions::onRightReachedTop.Subscribe([this] { Raise(BBunny_Direction::Right); }));
    WhileEnabled(BBunny_PlayerActions::onPlayerLandOnPlatform.Subscribe([](BBunny_Platform* p) { Land(p); }));
    WhileEnabled(GameFlowActions::OnGameFinish.Subscribe([this] {
      playing = false;
      if (auto* t = trackingLost.get()) t->SetEnabled(false);
    }));
  }

  void OnUpdate() override {
    if (developerKeys) {
      if (const InputSystem* input = world().GetSystem<InputSystem>()) {
        if (input->GetKeyDown(Key::Left)) Raise(BBunny_Direction::Left);
        if (input->GetKeyDown(Key::Right)) Raise(BBunny_Direction::Right);
      }
    }
    const auto* l = lift.get();
    if (!l || !l->isActiveAndEnabled()) return;
    if (leftFill) leftFill->color = l->isLeftLegRaise ? Color::White() : kSunny;
    if (rightFill) rightFill->color = l->isRightLegRaise ? Color::White() : kSunny;
  }

 private:
  /// A raise jumps only in play and while the game runs (not paused or frozen).
  void Raise(BBunny_Direction d) {
    const auto* pause = common::GamePause::instance();
    if (playing && !(pause && pause->paused())) BBunny_PlayerActions::PlayerInputJump(d);
  }
  void StartPlay() {
    if (playing) return;
    playing = true;
    if (auto* s = screen.get()) s->Show(false);
    // The camera picture keeps feeding the pose driver; it is just not drawn over the game.
    if (Object* v = cameraView.get()) SetLayerDeep(*v, kHiddenLayer);
    if (Object* f = cameraFrame.get()) f->SetActive(false);
    if (auto* d = driver.get()) {  // no skeleton over the game
      d->drawLinesColor = Color(0, 0, 0, 0);
      if (d->draw) d->draw->color = d->drawLinesColor;
    }
    if (Object* h = homeButton.get()) h->SetActive(false);
    if (Object* f = finishButton.get()) f->SetActive(true);
    if (Object* s = legSliders.get()) s->SetActive(true);
    if (Object* b = pauseButton.get()) b->SetActive(true);
    if (auto* t = trackingLost.get()) t->SetEnabled(true);
    if (auto* l = lift.get()) {
      l->SetEnabled(true);
      l->CountFromRest();  // the calibration's last leg, maybe still up, is not a raise
    }
    WorkoutActions::StartGame();
  }
  static void Land(BBunny_Platform* p) {
    BBunny_GameManager::IncreaseScore();  // a point for every landed jump
    if (!p) return;
    SpriteRenderer* item = p->itemRenderer.get();
    if (p->item == PlatformItem::Carrot) {
      BBunny_FxActions::ConsumableFXRequested();
      if (item) item->object().SetActive(false);
      p->item = PlatformItem::None;
    } else if (p->item == PlatformItem::Balloon) {
      if (item) item->object().SetActive(false);
      p->item = PlatformItem::None;
      BBunny_FxActions::SparkleFXRequested();
      BBunny_Actions::onBalloonCollected.Trigger();
    }
  }
};

/// The winning scene: the bunny bobbing under three balloons in the biome's sky.
class WinBob final : public Behaviour {
 public:
  Ref<Object> bunny;
  void OnEnable() override {
    if (Object* b = bunny.get()) {
      b->transform().SetLocalPosition({0, -1.6f, 0});
      tween::MoveLocalY(b->transform(), -1.2f, 0.9f).SetEase(Ease::InOutQuad).SetLoops(-1, tween::LoopType::Yoyo).SetTarget(*b);
    }
  }
};

}  // namespace

void BuildBunnyScene(World& w) {
  const catalog::GameInfo& row = catalog::Get(catalog::WorkoutType::HipFlexion);

  // Cameras: the game camera first (sky colour clear), then the fixed UI camera over it.
  Object& gameCamObj = w.CreateObject("GameCamera");
  gameCamObj.transform().SetPosition({0, 5, -8});
  auto& gameCam = gameCamObj.AddComponent<Camera>();
  gameCam.orthographicSize = 6.5f;
  gameCam.depth = 0;
  gameCam.cullingMask = 1u << kGameLayer;
  gameCamObj.AddComponent<BBunny_CameraFollow>();
  {
    // Taller screens than 16:9 see more sky rather than less width.
    auto& resize = gameCamObj.AddComponent<common::HighARCameraResize>();
    resize.cameraToResize.Reset(&gameCam);
    resize.defaultCameraSize = 6.5f;
    resize.aspectRatioSizes = {{{1920, 1080}, 6.5f}, {{2340, 1080}, 7.9f}, {{2400, 1080}, 8.1f}};
  }

  Object& camObj = w.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = 5.0f;
  cam.depth = 1;
  cam.clearFlags = CameraClear::Nothing;
  cam.cullingMask = ~((1u << kGameLayer) | (1u << kHiddenLayer));

  auto& ui = BuildMiniGameUi(w, MiniGameUiOptions{true, true, false});

  // The winning scene (fixed camera, below the in-game UI and the fade).
  Object& win = w.CreateObject("WinSetup");
  auto& winSky = WorldSprite(w, &win, "WinSky", Square(), {0, 0, 0}, {12, 12}, 0, Color::Hex(0x8fd3f4), 0, kWinSortingLayer);
  std::vector<Ref<SpriteRenderer>> winClouds;
  const Vec3 cloudAt[] = {{-1.9f, 3.0f, 0}, {2.0f, 1.8f, 0}, {-2.2f, -2.6f, 0}, {2.1f, -3.6f, 0}};
  for (int i = 0; i < 4; ++i)
    winClouds.emplace_back(&WorldSprite(w, &win, "WinCloud", Assets::GetSprite(Art("cloud.svg")), cloudAt[i], {2.0f, 1.0f}, 1,
                                        Color::White(), 0, kWinSortingLayer));
  Object& winBunny = w.CreateObject("WinBunny", &win);
  const Color balloonColors[] = {Color::Hex(0xff7aa2), Color::Hex(0xffc93c), Color::Hex(0x4cc9f0)};
  for (int i = 0; i < 3; ++i)
    WorldSprite(w, &winBunny, "WinBalloon", Assets::GetSprite(Art("balloon.svg")), {(i - 1) * 0.75f, 2.4f + (i == 1 ? 0.35f : 0.0f), 0},
                {0.9f, 1.5f}, 2, balloonColors[i], 0, kWinSortingLayer);
  WorldSprite(w, &winBunny, "WinBunnySprite", Assets::GetSprite(Art("bunny.svg")), {0, 0, 0}, {2.0f, 2.5f}, 3, Color::White(), 0,
              kWinSortingLayer);
  for (int i = 0; i < 6; ++i)
    WorldSprite(w, &win, "WinSparkle", Assets::GetSprite(Art("sparkle.svg")), {-2.2f + i * 0.88f, (i % 2 ? -3.3f : -3.9f), 0},
                {0.4f, 0.4f}, 4, Color::White(), 0, kWinSortingLayer);
  Object& winTitle = w.CreateObject("WinTitle", &win);
  winTitle.transform().SetLocalPosition({0, 3.6f, 0});
  auto& title = winTitle.AddComponent<TextRenderer>();
  title.text = Translate(w, "Hooray!");
  title.style.size = 0.8f;
  title.style.color = kInk;
  title.style.align = TextAlign::Center;
  title.sortingLayer = kWinSortingLayer;
  title.sortingOrder = 5;
  win.AddComponent<WinBob>().bunny.Reset(&winBunny);
  win.SetActive(false);

  // Biomes and scenery.
  Object& creatorObj = w.CreateObject("BiomeCreator");
  auto& creator = creatorObj.AddComponent<BBunny_BiomeCreator>();
  creator.allBiomes = DefaultBiomes();
  creator.gameCamera.Reset(&gameCam);
  creator.winSky.Reset(&winSky.object());
  creator.winClouds = winClouds;

  // The bunny with its two cosmetic slots.
  Object& bunny = w.CreateObject("Bunny");
  bunny.SetLayer(kGameLayer);
  auto& body = WorldSprite(w, &bunny, "BunnySprite", Assets::GetSprite(Art("bunny.svg")), {0, 0.875f, 0}, {1.4f, 1.75f}, 20,
                           Color::White(), kGameLayer);
  (void)body;
  auto& cosmetics = bunny.AddComponent<BBunnyCosmeticsManager>();
  cosmetics.biomes.Reset(&creator);
  const Vec3 hatAt{0, 1.62f, 0}, faceAt{0, 1.0f, 0};
  for (CosmeticType t : {CosmeticType::Hat, CosmeticType::FaceWear}) {
    auto& r = WorldSprite(w, &bunny, t == CosmeticType::Hat ? "HatSlot" : "FaceWearSlot", Square(),
                          t == CosmeticType::Hat ? hatAt : faceAt, {0.5f, 0.5f}, 21, Color::White(), kGameLayer);
    r.object().SetActive(false);
    BBunny_CosmeticItemSlot slot;
    slot.type = t;
    slot.renderer.Reset(&r);
    slot.baseLocalPos = r.transform().localPosition();
    cosmetics.slots.push_back(slot);
  }
  auto& jump = bunny.AddComponent<BunnyJumpBehaviour>();

  // The start platform under the bunny and the platform generator.
  creator.startPlatform.Reset(&WorldSprite(w, nullptr, "StartPlatform", Assets::GetSprite(Art("platform.svg")), {0, 0.1f - 0.31f, 0}, {2.8f, 1.05f}, 10,
              DefaultBiomes()[0].platform, kGameLayer));
  Object& genObj = w.CreateObject("PlatformGenerator");
  auto& gen = genObj.AddComponent<BBunny_PlatformGenerator>();
  gen.biomes.Reset(&creator);
  gen.cosmetics.Reset(&cosmetics);
  jump.generator.Reset(&gen);

  // Leg input: the calibration screen, then the leg-raise controller and the workout.
  common::LegCalibrationParts parts = common::BuildLegCalibrationScreen(w);
  auto rom = std::make_shared<FloatRef>("RangeOfMotion");
  auto& recorder = w.CreateObject("WorkoutRecorder").AddComponent<WorkoutDataCollector>();
  recorder.type = WorkoutType::HipFlexion;
  recorder.rangeOfMotionValue = rom;
  auto& lift = w.CreateObject("LegLift").AddComponent<common::BBLegLiftController>();
  lift.leftVal = parts.leftLegVal;
  lift.rightVal = parts.rightLegVal;
  lift.rangeOfMotionValue = rom;
  lift.SetEnabled(false);  // raises count from the end of the calibration

  auto& hud = ui::CreateCanvas(w, "BunnyHudCanvas", LegCalibrationLayout::kReference);
  hud.sortingOrder = 5;
  auto& sliders = ui::CreateStretched(hud.object(), "LegSliders");
  ui::Image* leftFill = nullptr;
  ui::Image* rightFill = nullptr;
  lift.leftLegAnimationSlider.Reset(&LegSlider(sliders.object(), true, &leftFill));
  lift.rightLegAnimationSlider.Reset(&LegSlider(sliders.object(), false, &rightFill));
  sliders.object().SetActive(false);
  {
    // The bars fade to 30 % while the bunny jumps and come back when a leg is down.
    auto& group = sliders.object().AddComponent<ui::CanvasGroup>();
    Ref<ui::CanvasGroup> g(&group);
    auto& fade = sliders.object().AddComponent<tween::TwoStateTween<float>>(
        [g](float a) {
          if (auto* c = g.get()) c->alpha = a;
        },
        1.0f, 0.3f);
    fade.SetDuration(0.3f);
    jump.sliderFade.Reset(&fade);
  }
  auto& home = RoundButton(hud.object(), "BackButton", {0.0f, 1.0f}, {96, -128}, "ui/button_round_blue.svg", "icons/home.svg");
  auto& finish = RoundButton(hud.object(), "FinishButton", {0.0f, 1.0f}, {96, -128}, "ui/button_round_green.svg", "icons/check.svg");
  finish.object().SetActive(false);

  // Score and game over.
  auto& scoreObj = w.CreateObject("BunnyScore");
  auto& score = scoreObj.AddComponent<BBunny_ScoreManager>();
  score.ui.Reset(&ui);
  score.rewardSaveKey = row.rewardSaveKey;
  common::GameOverPanelOptions overOptions;
  overOptions.rewardSprite = Art("balloon.svg");
  overOptions.rewardColor = Color::Hex(0xff7aa2);
  auto& over = common::BuildGameOverPanel(w, overOptions);
  score.gameOverPanel.Reset(&over);
  score.disableOnFinish = {Ref<Object>(&hud.object())};
  Ref<UIManagerMiniGame> uiRef(&ui);

  // Pausing: the pause button beside the finish button; lost tracking freezes the play.
  auto& pause = common::BuildPausePanel(w, hud.object(), {0.0f, 1.0f}, {266, -128}, LegCalibrationLayout::kReference);
  pause.pauseButton->object().SetActive(false);
  auto& lost = w.CreateObject("TrackingLostPause").AddComponent<common::TrackingLostPause>();
  lost.ui.Reset(&ui);
  lost.SetEnabled(false);

  // Effects: the shared effects manager (kept across scenes), the game's packs.
  if (!QVR_FXManager::instance()) w.Instantiate(MakeFXManagerTemplate());
  const BunnyFxPacks packs = MakeBunnyFxPacks(kGameLayer, 0);
  auto& fxObj = w.CreateObject("BunnyFx");
  auto& fx = fxObj.AddComponent<BBunny_FxSpawner>();
  fx.packs = packs;
  fx.landFxTransform.Reset(&bunny);
  fx.jumpFxTransform.Reset(&bunny);
  fx.consumableFxTransform.Reset(&bunny);
  auto& top = fxObj.AddComponent<common::TopReachFx>();
  top.pack = packs.topReached;
  top.left = {-1.56f, -4.45f, 0};
  top.right = {1.56f, -4.45f, 0};
  fxObj.AddComponent<common::HighScoreManager>();

  // The game manager and the scene glue.
  auto& managerObj = w.CreateObject("GameManager");
  auto& manager = managerObj.AddComponent<BBunny_GameManager>();
  manager.bunny.Reset(&bunny);
  manager.gameCamera.Reset(&gameCam);
  manager.winScene.Reset(&win);
  manager.scoreBox.Reset(w.Find("Score"));
  if (Object* box = w.Find("Score")) {
    // The pill pops and sparkles on every point; the landing already makes the sound.
    common::MakeScoreBoxFx(*box, 0, 900).fxPack = nullptr;
  }
  manager.legSliders.Reset(&sliders.object());
  manager.finishButton.Reset(&finish.object());
  manager.toggleFade = [uiRef] {
    auto* u = uiRef.get();
    if (!u || !u->fadePanel) return;
    u->fadePanel->object().SetActive(true);
    u->fadePanel->Toggle();
  };
  auto& play = managerObj.AddComponent<BunnyPlay>();
  play.screen.Reset(parts.screen);
  play.lift.Reset(&lift);
  play.cameraView.Reset(w.Find("LegCameraView"));
  play.cameraFrame.Reset(w.Find("LegCameraFrameCanvas"));
  play.driver.Reset(parts.driver);
  play.homeButton.Reset(&home.object());
  play.finishButton.Reset(&finish.object());
  play.legSliders.Reset(&sliders.object());
  play.leftFill = leftFill;
  if (const char* dev = std::getenv("PEBBLE_PALS_DEVELOPER")) play.developerKeys = std::string(dev) == "1";
  play.rightFill = rightFill;

  play.pauseButton.Reset(&pause.pauseButton->object());
  play.trackingLost.Reset(&lost);

  Ref<BBunny_ScoreManager> scoreMgr(&score);
  Ref<BunnyPlay> playRef(&play);
  auto& back = managerObj.AddComponent<common::GameBackKey>();
  back.pause.Reset(&pause);
  back.onBack = [scoreMgr, playRef, uiRef] {
    BBunny_ScoreManager* s = scoreMgr.get();
    const BunnyPlay* p = playRef.get();
    if (s && p && p->playing && !s->finished()) {
      s->FinishGame();  // the finish button
    } else if (auto* u = uiRef.get()) {
      u->GoBackToMetaScene();  // the calibration's home button, the game-over panel's OK
    }
  };
  play.WhileAlive(home.onClick.Subscribe([uiRef] {
    if (auto* u = uiRef.get()) u->GoBackToMetaScene();
  }));
  play.WhileAlive(finish.onClick.Subscribe([scoreMgr] {
    if (auto* s = scoreMgr.get()) s->FinishGame();
  }));
  play.WhileAlive(pause.onFinishRequested.Subscribe([scoreMgr] {
    if (auto* s = scoreMgr.get()) s->FinishGame();
  }));
  play.WhileAlive(over.okButton->onClick.Subscribe([uiRef] {
    if (auto* u = uiRef.get()) u->GoBackToMetaScene();
  }));

  // How to place the computer and stand; the camera and the calibration wait for "Let's go!".
  common::InstructionScreenOptions pages;
  pages.heldBack = {w.Find("MoveNet"), w.Find("LegCalibrationWorld"), w.Find("LegCalibrationCanvas"), &parts.screen->object()};
  common::BuildInstructionScreen(w, row.type, pages);
}

void RegisterBunnyScene(World& world) {
  world.RegisterScene(catalog::Get(catalog::WorkoutType::HipFlexion).sceneName, BuildBunnyScene);
}

}  // namespace pp::games::bunny
