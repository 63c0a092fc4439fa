// The scene builder: the game, the arm calibration over it, then the play: the arms' progress
// from the upper-body tracking into the game, the home and finish buttons, the back key and the
// game-over panel.
#include <memory>

#include "burger_scene_parts.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/burger/burger_game.h"
#include "pp/games/common/arm_calibration_screen.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/high_score.h"
#include "pp/games/common/score_box_behaviour.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/input/input.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/vision/camera_view.h"
#include "pp/tracking/qvr_tracking_helper.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"

namespace pp::games::burger {

namespace {

void SetLayerDeep(Object& o, int layer) {
  o.SetLayer(layer);
  for (Transform* c : o.transform().children()) SetLayerDeep(c->object(), layer);
}

ui::Button& RoundButton(Object& canvas, const char* name, const char* face, const char* icon) {
  auto& rect = ui::CreateRect(canvas, name, {0.0f, 1.0f}, {96, -128}, {150, 150});
  auto& img = rect.object().AddComponent<ui::Image>(Assets::GetSprite(face));
  auto& ic = ui::CreateRect(rect.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {82, 82});
  ic.object().AddComponent<ui::Image>(Assets::GetSprite(icon)).raycastTarget = false;
  auto& b = rect.object().AddComponent<ui::Button>();
  b.targetGraphic.Reset(&img);
  return b;
}

}  // namespace

void BurgerPlay::OnEnable() {
  if (auto* s = screen.get()) {
    WhileEnabled(s->onFinished.Subscribe([this] {
      // The calibration ends with both arms up: the game starts when they are down, so that
      // lowering one arm first does not take an ingredient with the other.
      calibrated_ = true;
      if (auto* a = arrows.get()) a->PlayArmsDownTutorial();
    }));
  }
}

void BurgerPlay::OnUpdate() {
  const auto* c = controls.get();
  if (!calibrated_ || playing_ || !c || !c->leftProgress || !c->rightProgress) return;
  if (c->leftProgress->Value() < loweredProgress && c->rightProgress->Value() < loweredProgress) StartPlay();
}

void BurgerPlay::Back() {
  auto* m = manager.get();
  if (playing_ && m && m->gameState != TomatoGameManager::GameState::GameEnded) {
    m->FinishTheTomatoGameUsingBackButtonAndInvokeGameEndEvents();
  } else if (auto* u = ui.get()) {
    u->GoBackToMetaScene();
  }
}

void BurgerPlay::StartPlay() {
  if (playing_) return;
  playing_ = true;
  // The camera picture keeps feeding the pose driver; it is just not drawn over the game.
  if (Object* v = cameraView.get()) SetLayerDeep(*v, kBurgerHiddenLayer);
  if (auto* a = arrows.get()) a->StopArmsDownTutorial();
  if (auto* c = controls.get()) {
    if (const auto* h = tracking::QVRTrackingHelper::Instance()) {
      c->leftRange = {h->onScreenleftHandHigh, h->onScreenleftHandLow, h->onScreenleftShoulderCalibrated};
      c->rightRange = {h->onScreenrightHandHigh, h->onScreenrightHandLow, h->onScreenrightShoulderCalibrated};
    }
  }
  if (Object* o = homeButton.get()) o->SetActive(false);
  if (Object* o = finishButton.get()) o->SetActive(true);
  if (Object* o = pauseButton.get()) o->SetActive(true);
  if (Object* o = scoreBox.get()) o->SetActive(true);
  if (auto* t = trackingLost.get()) t->SetEnabled(true);
  if (auto* m = manager.get()) m->StartTheGameAndInvokeStartEvents();
}

void BurgerPlay::Finished() {
  if (auto* t = trackingLost.get()) t->SetEnabled(false);
  if (auto* p = common::GamePause::instance()) p->ReleaseAll();
}

void BuildGameOver(World& w, const BurgerSceneParts& game, BurgerPlay& play) {
  common::GameOverPanelOptions o;
  o.rewardSprite = "icons/food.svg";
  auto& over = common::BuildGameOverPanel(w, o);
  Ref<common::GameOverPanel> panel(&over);
  Ref<TomatoGameManager> manager(game.manager);
  Ref<BurgerPlay> p(&play);
  play.WhileAlive(game.manager->OnGameEnd.Subscribe([panel, manager, p] {
    if (auto* x = p.get()) {
      x->Finished();
      if (Object* h = x->hud.get()) h->SetActive(false);
    }
    if (auto* g = panel.get(); g && manager) g->Show(manager->currentScore, manager->highscore());
  }));
  play.WhileAlive(over.okButton->onClick.Subscribe([p] {
    if (auto* x = p.get()) x->Back();
  }));
}

void BuildBurgerScene(World& w) {
  BurgerSceneParts game = BuildBurgerGame(w);
  common::ArmCalibrationOptions calOptions;
  calOptions.leftHandProgress = game.controls->leftProgress;  // the smoothed arm progress the game reads
  calOptions.rightHandProgress = game.controls->rightProgress;
  calOptions.showProgressAfter = false;  // the game's hands show the arms
  common::ArmCalibrationParts cal = common::BuildArmCalibrationScreen(w, calOptions);

  auto& hud = ui::CreateCanvas(w, "BurgerHudCanvas", {1080.0f, 1920.0f});
  hud.sortingOrder = 5;
  auto& home = RoundButton(hud.object(), "BackButton", "ui/button_round_blue.svg", "icons/home.svg");
  auto& finish = RoundButton(hud.object(), "FinishButton", "ui/button_round_green.svg", "icons/check.svg");
  finish.object().SetActive(false);

  auto& play = w.CreateObject("BurgerPlay").AddComponent<BurgerPlay>();
  play.screen.Reset(cal.screen);
  play.controls.Reset(game.controls);
  play.manager.Reset(game.manager);
  play.ui.Reset(game.ui);
  play.homeButton.Reset(&home.object());
  play.finishButton.Reset(&finish.object());
  play.hud.Reset(&hud.object());
  play.cameraView.Reset(cal.view ? &cal.view->object() : nullptr);
  play.arrows.Reset(w.FindAnyObject<HandArrowIndicatorController>(true));
  Ref<BurgerPlay> p(&play);
  play.WhileAlive(home.onClick.Subscribe([p] {
    if (auto* x = p.get()) x->Back();
  }));
  play.WhileAlive(finish.onClick.Subscribe([p] {
    if (auto* x = p.get()) x->Back();
  }));
  BuildGameOver(w, game, play);

  // Pausing beside the finish button; the child out of view freezes the play.
  auto& pause = common::BuildPausePanel(w, hud.object(), {0.0f, 1.0f}, {266, -128});
  pause.pauseButton->object().SetActive(false);
  play.pauseButton.Reset(&pause.pauseButton->object());
  auto& lost = w.CreateObject("TrackingLostPause").AddComponent<common::TrackingLostPause>();
  lost.ui.Reset(game.ui);
  lost.isTracked = [] { return vision::blazepose::BlazePoseSample::worldJoints && !vision::blazepose::BlazePoseSample::trackingLost; };
  lost.SetEnabled(false);
  play.trackingLost.Reset(&lost);
  play.WhileAlive(pause.onFinishRequested.Subscribe([p] {
    if (auto* x = p.get()) x->Back();
  }));
  auto& back = play.object().AddComponent<common::GameBackKey>();
  back.pause.Reset(&pause);
  back.onBack = [p] {
    if (auto* x = p.get()) x->Back();
  };
  w.CreateObject("HighScore").AddComponent<common::HighScoreManager>();
  if (Object* box = w.Find("Score")) {  // shown from the start of the play (it would cover the camera view)
    common::MakeScoreBoxFx(*box, 0, 900);
    box->SetActive(false);
    play.scoreBox.Reset(box);
  }

  // How to place the computer and stand; the camera and the calibration wait for "Let's go!".
  common::InstructionScreenOptions pages;
  pages.heldBack = {w.Find("BlazePose"), w.Find("ArmCalibrationWorld"), w.Find("ArmCalibrationCanvas"), w.Find("ArmCalibration"),
                    &cal.screen->object()};
  common::BuildInstructionScreen(w, catalog::WorkoutType::ShoulderFlexion, pages);
}

void RegisterBurgerScene(World& world) {
  world.RegisterScene(catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName, BuildBurgerScene);
}

}  // namespace pp::games::burger
