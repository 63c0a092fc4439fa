// The scene "6_Grapes_Scene": one fixed camera over the board; the sloth sways on its branch at
// the top and shoots nuts from its mouth; the level sits under it; a curtain falls between
// levels; the in-game UI, the pause panel and the game-over panel sit above.
#include "pp/games/sloth/sloth_scene.h"

#include <memory>
#include <string>

#include "pp/catalog/game_catalog.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/common/face_source.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/high_score.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/score_box_behaviour.h"
#include "pp/games/sloth/physics_props.h"
#include "pp/games/sloth/sloth_fx.h"
#include "pp/games/sloth/sloth_game.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/physics3d.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
#include "pp/tween/tween.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/tracking/face_tracking.h"
#include "pp/workouts/float_ref.h"
#include "pp/workouts/workout_data_collector.h"

namespace pp::games::sloth {

namespace {

constexpr Color kInk = Color::Hex(0x3d2c8d);
constexpr Vec2 kReference{1080.0f, 1920.0f};
constexpr float kSwayX = 1.9f;        // the sloth's mouth sweeps x -1.9..1.9
constexpr float kSwaySeconds = 4.5f;  // one way
constexpr float kCurtainOpenY = 10.5f;

std::string Art(const char* file) { return std::string("games/sloth/") + file; }

std::string Translate(World& w, const char* term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : std::string(term);
}

SpriteRenderer& WorldSprite(World& w, Object* parent, const char* name, const std::string& asset, Vec3 at, Vec2 size, int order) {
  Object& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition(at);
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

ui::Button& RoundButton(Object& canvas, const char* name, Vec2 anchor, Vec2 pos, const char* face, const char* icon) {
  auto& rect = ui::CreateRect(canvas, name, anchor, pos, {150, 150});
  auto& img = rect.object().AddComponent<ui::Image>(Assets::GetSprite(face));
  auto& ic = ui::CreateRect(rect.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {82, 82});
  ic.object().AddComponent<ui::Image>(Assets::GetSprite(icon)).raycastTarget = false;
  auto& b = rect.object().AddComponent<ui::Button>();
  b.targetGraphic.Reset(&img);
  return b;
}

/// The sloth sways slowly left and right on its branch, so its nuts reach the whole board.
class SlothSway final : public Behaviour {
 public:
  void OnStart() override {
    transform().SetLocalPosition({-kSwayX, transform().localPosition().y, 0});
    tween::MoveLocalX(transform(), kSwayX, kSwaySeconds).SetEase(Ease::InOutSine).SetLoops(-1, tween::LoopType::Yoyo).SetTarget(object());
  }
};

/// The open mouth while the sloth shoots.
class SlothMouth final : public Behaviour {
 public:
  Ref<SlothMouthBallSpawner> spawner;
  Ref<SpriteRenderer> face;
  SpritePtr closed, open;
  void OnUpdate() override {
    auto* s = spawner.get();
    auto* f = face.get();
    if (s && f) f->sprite = s->_userWantsToShoot ? open : closed;
  }
};

}  // namespace

/// Scene glue. The face tracker moves the face object (its height is the posture input) and
/// opens the mouth; the calibration takes the child's tallest sitting height: once the face has
/// been seen for 3 s and has not risen for 1 s, CalibrateHigh. The game starts the first time
/// the child is up after that, and its end shows the game-over panel. Without face models (and
/// no recording to replay) keys stand in for the camera: Up sits up, Down slouches, Space opens
/// and closes the mouth.
class SlothPlay final : public Behaviour {
 public:
  static constexpr double kCalibrationSeenSeconds = 3.0;
  static constexpr double kCalibrationStillSeconds = 1.0;

  Ref<GrapesGameManager> game;
  Ref<SlothMouthBallSpawner> spawner;
  Ref<Object> face, intro, hud, pauseButton;
  Ref<ui::Text> introText;
  Ref<common::GameOverPanel> over;
  Ref<common::TrackingLostPause> lost;
  Ref<common::FaceSourceSwitch> source;
  Ref<tracking::QVRtfLiteCustomFaceMeshController> controller;
  Ref<tracking::QVRCalibrateAndroidFaceMesh> calibrate;
  Ref<tracking::CustomFaceMeshManager> manager;
  bool faceMode = false;
  bool calibrated = false;

  void OnEnable() override {
    if (auto* sw = source.get()) WhileEnabled(sw->onChanged.Subscribe([this](bool live) { SourceChanged(live); }));
    if (auto* g = game.get()) {
      WhileEnabled(g->OnGameCompleted.Subscribe([this] { Finished(); }));
      WhileEnabled(g->OnGameStart.Subscribe([this] { Started(); }));
    }
    if (auto* m = manager.get()) {
      WhileEnabled(m->OnMouthOpen.Subscribe([this] { Mouth(true); }));
      WhileEnabled(m->OnMouthClose.Subscribe([this] { Mouth(false); }));
    }
  }

  void OnUpdate() override {
    GrapesGameManager* g = game.get();
    SlothMouthBallSpawner* s = spawner.get();
    if (!g || !s) return;
    if (faceMode) {
      Calibrate();
    } else {
      Keys(*g, *s);
      calibrated = true;
    }
    if (calibrated && !g->isGameStarted && !g->isGameFinished && g->faceHeight() > kFaceUpHeight) g->StartGame();
    if (!g->playing() && s->_userWantsToShoot) s->UserWantsToStopShooting();
  }

 private:
  /// The face source (a replayed recording, or the face models and a started camera) plays;
  /// otherwise the keys do. It can change only before the game starts.
  void SourceChanged(bool live) {
    faceMode = live;
    calibrated = false;
    seen_ = 0.0;
    if (auto* m = manager.get()) m->SetEnabled(live);
    if (auto* t = introText.get())
      t->text = Translate(world(), live ? "Sit up as tall as you can and hold it!" : "Sit up tall, then open your mouth to feed the sloth!");
  }
  void Keys(GrapesGameManager& g, SlothMouthBallSpawner& s) {
    const InputSystem* input = world().GetSystem<InputSystem>();
    Object* f = face.get();
    if (!input || !f) return;
    if (input->GetKeyDown(Key::Up)) f->transform().SetPosition({0, 1.2f, 0});
    if (input->GetKeyDown(Key::Down)) f->transform().SetPosition({0, 0.3f, 0});
    if (g.playing() && input->GetKeyDown(Key::Space)) Mouth(!s._userWantsToShoot);
  }
  void Mouth(bool open) {
    GrapesGameManager* g = game.get();
    SlothMouthBallSpawner* s = spawner.get();
    if (!g || !s) return;
    if (open && g->playing()) s->UserWantsToShoot();
    if (!open) s->UserWantsToStopShooting();
  }
  void Calibrate() {
    if (calibrated) return;
    const auto* c = controller.get();
    if (!common::FaceSeen(c)) {
      seen_ = 0.0;
      return;
    }
    const double dt = time().unscaledDeltaTime();
    seen_ += dt;
    const float y = c->ProxyChildHeight();
    if (seen_ <= dt || y > highest_ + 0.05f) {
      highest_ = y;
      lastRise_ = seen_;
    }
    if (seen_ >= kCalibrationSeenSeconds && seen_ - lastRise_ >= kCalibrationStillSeconds) {
      if (auto* k = calibrate.get()) k->CalibrateHigh();
      calibrated = true;
      if (auto* t = introText.get()) t->text = Translate(world(), "Sit up tall, then open your mouth to feed the sloth!");
    }
  }
  void Started() {
    if (auto* sw = source.get()) sw->locked = true;
    if (Object* i = intro.get()) i->SetActive(false);
    if (Object* p = pauseButton.get()) p->SetActive(true);
    if (auto* l = lost.get(); l && faceMode) l->SetEnabled(true);
  }
  void Finished() {
    if (auto* s = spawner.get()) s->UserWantsToStopShooting();
    if (auto* l = lost.get()) l->SetEnabled(false);
    if (auto* p = common::GamePause::instance()) p->ReleaseAll();
    if (Object* h = hud.get()) h->SetActive(false);
    GrapesGameManager* g = game.get();
    if (auto* o = over.get(); o && g) o->Show(g->currentScore, g->lastHighScore);
  }
  double seen_ = 0.0, lastRise_ = 0.0;
  float highest_ = 0.0f;
};

void BuildSlothScene(World& w) {
  const catalog::GameInfo& row = catalog::Get(catalog::WorkoutType::SpineExtension);

  Object& camObj = w.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  camObj.transform().SetPosition({0, 0, -10});
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = 5.0f;
  cam.backgroundColor = Color::Hex(0xc8eedc);

  auto& ui = BuildMiniGameUi(w, MiniGameUiOptions{true, true, false});

  // The board: picture, side walls, and the front and back glass that keep nuts in its plane.
  Object& boardArt = w.CreateObject("Board");
  WorldSprite(w, &boardArt, "BoardPicture", Art("board.svg"), {0, 0, 0}, {5.625f, 10.0f}, -10);
  WorldSprite(w, &boardArt, "Branch", Art("branch.svg"), {0, 4.15f, 0}, {5.7f, 0.85f}, 5);
  for (float x : {-2.85f, 2.85f}) {
    Object& wall = w.CreateObject("Board_wall", &boardArt);
    wall.transform().SetPosition({x, 0, 0});
    wall.AddComponent<physics3d::BoxCollider3D>(Vec3{0.5f, 12.0f, 2.0f});
  }
  for (float z : {0.4f, -0.4f}) {
    Object& glass = w.CreateObject(z > 0 ? "Board_front" : "Board_back", &boardArt);
    glass.transform().SetPosition({0, 0, z});
    glass.AddComponent<physics3d::BoxCollider3D>(Vec3{20.0f, 14.0f, 0.42f});
  }
  Object& levels = w.CreateObject("Board_Level_Design");

  // The sloth, its mouth (forward points down) and the nuts.
  Object& sloth = w.CreateObject("Sloth");
  sloth.transform().SetPosition({0, 3.45f, 0});
  sloth.AddComponent<SlothSway>();
  auto& slothFace = WorldSprite(w, &sloth, "SlothSprite", Art("sloth.svg"), {0, 0, 0}, {1.6f, 1.6f}, 30);
  Object& mouth = w.CreateObject("SlothMouth", &sloth);
  mouth.transform().SetLocalPosition({0, -0.55f, 0});
  mouth.transform().SetLocalEulerAngles({90, 0, 0});

  // The curtain between levels, above the board and below the in-game UI.
  Object& curtain = w.CreateObject("Curtain");
  curtain.transform().SetPosition({0, kCurtainOpenY, 0});
  WorldSprite(w, &curtain, "CurtainPicture", Art("curtain.svg"), {0, 0, 0}, {5.625f, 10.0f}, 400);

  // Effects.
  if (!QVR_FXManager::instance()) w.Instantiate(MakeFXManagerTemplate());
  const SlothFxPacks& fx = SlothFx();
  Object& audioObj = w.CreateObject("GrapesAudio");
  auto& sounds = audioObj.AddComponent<GrapesAudioManager>();
  sounds.shootNutSFX = fx.shoot;
  sounds.toyCollectFX = fx.toyCollect;

  // The workout and the face the posture is read from.
  auto rom = std::make_shared<FloatRef>("RangeOfMotion");
  auto& recorder = w.CreateObject("WorkoutRecorder").AddComponent<WorkoutDataCollector>();
  recorder.type = WorkoutType::SpineExtension;
  recorder.rangeOfMotionValue = rom;
  Object& face = w.CreateObject("customFaceMesh");
  face.transform().SetPosition({0, 0.3f, 0});

  // The face tracker on the camera picture (or a recording): the face object rises with the
  // child's calibrated height (0 .. 2) and reports the mouth.
  common::FaceTracker tracker = common::BuildFaceTracker(w, &cam);
  auto& controller = *tracker.controller;
  auto& calibrate = *tracker.calibrate;
  auto& source = tracker.object->AddComponent<common::FaceSourceSwitch>();
  source.driver.Reset(tracker.driver);
  source.webcam.Reset(tracker.webcam);
  source.keysNote = "keys stand in: Up, Down, Space";
  controller.squirrelFace.Reset(&w.CreateObject("FaceWeightsSource").AddComponent<tracking::FaceExpressionWeights>());
  auto& weights = face.AddComponent<tracking::FaceExpressionWeights>();
  auto& manager = face.AddComponent<tracking::CustomFaceMeshManager>();
  manager._customFace.Reset(&weights);
  manager.minimumHeadPosition = 0.0f;
  manager.maxHeadPosition = 2.0f;

  // HUD: the way back and the pause button; the game's intro line.
  auto& hud = ui::CreateCanvas(w, "SlothHudCanvas", kReference);
  hud.sortingOrder = 5;
  auto& home = RoundButton(hud.object(), "BackButton", {0.0f, 1.0f}, {96, -128}, "ui/button_round_blue.svg", "icons/home.svg");
  auto& pause = common::BuildPausePanel(w, hud.object(), {0.0f, 1.0f}, {266, -128}, kReference);
  pause.pauseButton->object().SetActive(false);
  auto& intro = ui::CreateRect(hud.object(), "Intro", {0.5f, 0.5f}, {0, 200}, {940, 300});
  intro.object().AddComponent<ui::Image>(Assets::GetSprite("ui/panel.svg")).type = ui::ImageType::Sliced;
  auto& introText = ui::CreateRect(intro.object(), "IntroText", {0.5f, 0.5f}, {0, 0}, {840, 250});
  auto& line = introText.object().AddComponent<ui::Text>(Translate(w, "Sit up tall, then open your mouth to feed the sloth!"), 48);
  line.color = kInk;

  auto& lost = w.CreateObject("TrackingLostPause").AddComponent<common::TrackingLostPause>();
  lost.ui.Reset(&ui);
  lost.isTracked = common::FaceSeenTest(controller);
  lost.SetEnabled(false);

  common::GameOverPanelOptions overOptions;
  overOptions.referenceResolution = kReference;
  overOptions.rewardSprite = Art("toy_teddy.svg");
  auto& over = common::BuildGameOverPanel(w, overOptions);
  w.CreateObject("HighScore").AddComponent<common::HighScoreManager>();
  if (Object* box = w.Find("Score")) common::MakeScoreBoxFx(*box, 0, 900);

  // The game.
  Object& managerObj = w.CreateObject("GameManager");
  managerObj.SetActive(false);
  auto& game = managerObj.AddComponent<GrapesGameManager>();
  game.allGrapesLevels = SlothLevels();
  game.levelsToRepeatAfterCompletion = SlothLevels();
  game.levelsParentGO.Reset(&levels);
  game.customFaceMesh.Reset(&face);
  game.rangeOfMotionValue = rom;
  game.itemToEarnOnComplete = row.rewardSaveKey;
  game.ui.Reset(&ui);
  game.countDown3 = fx.countDown3;
  game.countDown2 = fx.countDown2;
  game.countDown1 = fx.countDown1;
  game.curtainSwoosh = fx.curtain;
  game.toyCollectParticle = fx.toySparkles;
  Ref<Object> curtainRef(&curtain);
  game.curtainAnimator = [curtainRef](bool close) {
    if (Object* c = curtainRef.get())
      tween::MoveLocalY(c->transform(), close ? 0.0f : kCurtainOpenY, 0.8f).SetEase(close ? Ease::OutBounce : Ease::InQuad).SetTarget(*c);
  };
  auto& spawner = managerObj.AddComponent<SlothMouthBallSpawner>();
  spawner.spawnPoint.Reset(&mouth);
  spawner.nutTemplate = NutTemplate();
  spawner.ballForce = 0.05f;
  auto& mouthAnim = managerObj.AddComponent<SlothMouth>();
  mouthAnim.spawner.Reset(&spawner);
  mouthAnim.face.Reset(&slothFace);
  mouthAnim.closed = Assets::GetSprite(Art("sloth.svg"));
  mouthAnim.open = Assets::GetSprite(Art("sloth_open.svg"));

  auto& play = managerObj.AddComponent<SlothPlay>();
  play.game.Reset(&game);
  play.spawner.Reset(&spawner);
  play.face.Reset(&face);
  play.intro.Reset(&intro.object());
  play.introText.Reset(&line);
  play.source.Reset(&source);
  play.controller.Reset(&controller);
  play.calibrate.Reset(&calibrate);
  play.manager.Reset(&manager);
  play.hud.Reset(&hud.object());
  play.pauseButton.Reset(&pause.pauseButton->object());
  play.over.Reset(&over);
  play.lost.Reset(&lost);

  Ref<GrapesGameManager> gameRef(&game);
  Ref<UIManagerMiniGame> uiRef(&ui);
  Ref<common::GameOverPanel> overRef(&over);
  auto& back = managerObj.AddComponent<common::GameBackKey>();
  back.pause.Reset(&pause);
  back.onBack = [gameRef, uiRef, overRef] {
    if (auto* o = overRef.get(); o && o->shown()) {
      if (auto* u = uiRef.get()) u->GoBackToMetaScene();
    } else if (auto* g = gameRef.get()) {
      g->TappingBackButtonInMiniGame();
    }
  };
  play.WhileAlive(home.onClick.Subscribe([gameRef] {
    if (auto* g = gameRef.get()) g->TappingBackButtonInMiniGame();
  }));
  play.WhileAlive(pause.onFinishRequested.Subscribe([gameRef] {
    if (auto* g = gameRef.get()) g->TappingBackButtonInMiniGame();
  }));
  play.WhileAlive(over.okButton->onClick.Subscribe([uiRef] {
    if (auto* u = uiRef.get()) u->GoBackToMetaScene();
  }));
  managerObj.SetActive(true);

  // How to sit and face the camera; the face tracker and the game wait for "Let's go!".
  common::InstructionScreenOptions pages;
  pages.heldBack = {tracker.object, &managerObj};
  common::BuildInstructionScreen(w, row.type, pages);
}

void RegisterSlothScene(World& world) {
  world.RegisterScene(catalog::Get(catalog::WorkoutType::SpineExtension).sceneName, BuildSlothScene);
}

}  // namespace pp::games::sloth
