// The frog scene's head input: the face tracker of the head games (games/common face_source.h:
// camera and face models, or a movement replay) writing the head-tilt text the frog reads, its
// found / lost and mouth (or voice) events bound to the frog and the game, and the face
// calibration screen in front of the play panel. Without a face source keys stand in.
#include <string>

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/common/face_calibration_screen.h"
#include "pp/games/common/face_source.h"
#include "pp/games/frog/frog_game.h"
#include "pp/games/frog/frog_scene.h"
#include "pp/input/input.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/tracking/face_tracking.h"
#include "pp/ui/widgets.h"

namespace pp::games::frog {

namespace {

/// Keys in place of the face (no camera or no face models): Up tilts the head back (tilt
/// "1.0"), Down brings it upright ("0.0"), Space opens the mouth. The face tracker's parts are
/// switched off meanwhile, so nothing else writes the tilt text or reports the face lost.
class FrogHeadKeys final : public Behaviour {
 public:
  Ref<common::FaceSourceSwitch> source;
  Ref<tracking::QVRtfLiteCustomFaceMeshController> controller;
  Ref<tracking::QVRCalibrateAndroidFaceMesh> calibrate;
  Ref<FrogController> frog;
  Ref<KiwiGameManager> game;
  Ref<ui::Text> tilt;

  void OnEnable() override {
    if (auto* sw = source.get()) WhileEnabled(sw->onChanged.Subscribe([this](bool live) { SourceChanged(live); }));
    if (auto* g = game.get())
      WhileEnabled(g->onGameStart.Subscribe([this] {
        if (auto* sw = source.get()) sw->locked = true;  // the input stays as it is for the play
      }));
  }
  void OnUpdate() override {
    const common::FaceSourceSwitch* sw = source.get();
    const InputSystem* input = world().GetSystem<InputSystem>();
    if (!sw || sw->live() || !input) return;
    if (ui::Text* t = tilt.get()) {
      if (input->GetKeyDown(Key::Up)) t->text = "1.0";
      if (input->GetKeyDown(Key::Down)) t->text = "0.0";
    }
    if (input->GetKeyDown(Key::Space))
      if (FrogController* f = frog.get()) f->StartShootFrogTongueWithAnimationAndSound();
  }

 private:
  void SourceChanged(bool live) {
    if (auto* c = controller.get()) c->SetEnabled(live);
    if (auto* c = calibrate.get()) c->SetEnabled(live);
    if (live) return;
    // A "lost" raised before the switch knew there is no face: the keys are the face.
    if (FrogController* f = frog.get(); f && !f->isFaceVisible()) f->FrogShowUpFromWaterAsFaceIsVisible();
    if (ui::Text* t = tilt.get()) t->text = "0.0";
  }
};

}  // namespace

FrogFaceInput BuildFrogFaceInput(World& w, const FrogScene& s) {
  FrogFaceInput in;
  common::FaceTracker tracker = common::BuildFaceTracker(w, s.camera);
  tracking::QVRtfLiteCustomFaceMeshController& controller = *tracker.controller;
  controller.isKiwi = true;
  tracker.calibrate->faceRotXtext.Reset(s.tiltText);
  auto& source = tracker.object->AddComponent<common::FaceSourceSwitch>();
  source.driver.Reset(tracker.driver);
  source.webcam.Reset(tracker.webcam);
  source.keysNote = "keys stand in: Up looks up, Down looks ahead, Space opens the mouth";
  in.controller = &controller;
  in.calibrate = tracker.calibrate;
  in.source = &source;

  Ref<FrogController> frog(s.frog);
  Ref<KiwiGameManager> game(s.game);
  Ref<UIManagerMiniGame> ui(s.ui);
  const auto lost = [frog, game, ui] {
    KiwiGameManager* g = game.get();
    // The freeze looks at the frog's tilt before the frog drops with the face.
    if (g) g->SetTimeScaleIfTrackingLost(0.0f);
    if (FrogController* f = frog.get()) f->FrogGoDownInWaterAsFaceIsNotVisible();
    if (g && g->isGameStarted && !g->isGameFinished)
      if (auto* u = ui.get()) u->OpenLostTrackingPanel();
  };
  controller.WhileAlive(controller.onFaceLost.Subscribe(lost));
  controller.WhileAlive(controller.onFaceLostWhenLoweredDownInKiwi.Subscribe(lost));
  controller.WhileAlive(controller.onFaceFound.Subscribe([frog, game, ui] {
    if (KiwiGameManager* g = game.get()) g->SetTimeScaleIfTrackingLost(1.0f);
    if (FrogController* f = frog.get()) f->FrogShowUpFromWaterAsFaceIsVisible();
    if (auto* u = ui.get()) u->CloseTrackingPanel();
  }));
  const auto shoot = [frog] {
    if (FrogController* f = frog.get()) f->StartShootFrogTongueWithAnimationAndSound();
  };
  controller.WhileAlive(controller.onMouthOpen.Subscribe(shoot));
  controller.WhileAlive(controller.OnVoiceHeard.Subscribe(shoot));

  auto& keys = s.game->object().AddComponent<FrogHeadKeys>();
  keys.source.Reset(&source);
  keys.controller.Reset(&controller);
  keys.calibrate.Reset(tracker.calibrate);
  keys.frog.Reset(s.frog);
  keys.game.Reset(s.game);
  keys.tilt.Reset(s.tiltText);

  // The calibration: the head held back (the tilt text at kCalibrationTilt or more) for 2 s
  // with the face seen; then the face source's CalibrateHigh.
  auto& screen = common::BuildFaceCalibrationScreen(w);
  Ref<common::FaceSourceSwitch> sourceRef(&source);
  Ref<tracking::QVRtfLiteCustomFaceMeshController> controllerRef(&controller);
  Ref<tracking::QVRCalibrateAndroidFaceMesh> calibrateRef(tracker.calibrate);
  Ref<ui::Text> tiltRef(s.tiltText);
  screen.faceVisible = [sourceRef, controllerRef] {
    const common::FaceSourceSwitch* sw = sourceRef.get();
    return !sw || !sw->live() || common::FaceSeen(controllerRef.get());
  };
  screen.inRaisedPosition = [tiltRef] {
    const ui::Text* t = tiltRef.get();
    return t && ParseTilt(t->text) >= kCalibrationTilt;
  };
  screen.calibrate = [calibrateRef] {
    if (auto* c = calibrateRef.get(); c && c->enabled()) c->CalibrateHigh();
  };
  in.screen = &screen;
  return in;
}

}  // namespace pp::games::frog
