// The frog game with its face input: a synthetic head-tilt recording replayed through the
// face tracker, the way `pebble-pals --movement FILE` runs it (the face calibration, play from
// the play button, the tongue on every mouth opening, holds against the recording's truth, the
// end of play by the countdown once the head stays down, the reward), and the keys that stand
// in without a camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pp/audio/microphone.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/face_calibration_screen.h"
#include "pp/games/common/face_source.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/frog/frog_game.h"
#include "pp/input/input.h"
#include "pp/navigation/scene_names.h"
#include "pp/testsupport/game_scene.h"
#include "pp/ui/widgets.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/webcam_input.h"
#include "pp/vision/synth/synth.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp::games::frog {
namespace {

namespace synth = vision::synth;
constexpr double kFrame = 1.0 / 30.0;

synth::Options Neck(int reps, double hold, uint64_t seed) {
  synth::Options o;
  o.exercise = synth::Exercise::NeckExtension;
  o.reps = reps;
  o.holdSeconds = hold;
  o.angle = 40.0;
  o.noise = 0.002;
  o.seed = seed;
  return o;
}

/// Stretches of the recording in which the frog is up: the head at least 12.25 degrees back
/// (the tilt text rounds to "0.4", which lifts the frog over 285), seconds from the
/// recording's start.
std::vector<std::pair<double, double>> UpStretches(const synth::Options& o, double offset) {
  std::vector<std::pair<double, double>> out;
  bool up = false;
  for (double t = 0; t < synth::Duration(o); t += 1.0 / 120.0) {
    const bool now = synth::FaceAt(o, t).pitchDegrees >= 35.0 * 0.35;
    if (now && !up) out.push_back({offset + t, offset + t});
    if (now) out.back().second = offset + t;
    up = now;
  }
  return out;
}

/// The whole scene, headless, with the face tracker in it (no camera in tests: a replayed
/// recording is the face, or keys stand in).
class FrogFace : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    MakeWorld({.label = "frog-face", .shotPrefix = "frog_", .seed = 5, .frameSeconds = kFrame});
    RegisterKiwiScene(*world_);
  }
  void Load() {
    world_->LoadSceneNow(catalog::Get(catalog::WorkoutType::NeckExtension).sceneName);
    if (auto* pages = world_->FindAnyObject<common::InstructionScreen>()) pages->Start();  // "Let's go!"
    screen_ = world_->FindAnyObject<common::FaceCalibrationScreen>();
    game_ = KiwiGameManager::instance();
    frog_ = world_->FindAnyObject<FrogController>();
    source_ = world_->FindAnyObject<common::FaceSourceSwitch>();
    playPanel_ = world_->FindIncludingInactive("PlayPanel");
    ASSERT_TRUE(screen_ && game_ && frog_ && source_ && playPanel_);
  }
  void Step() {
    world_->Frame(kFrame);
    ++frames_;
  }
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) Step();
  }
  void Press(Key key) {
    input_->Push(KeyDown{key});
    Step();
    input_->Push(KeyUp{key});
    Step();
  }
  void TapPlay() { world_->Find("PlayButton")->GetComponent<ui::Button>()->onClick.Trigger(); }

  common::FaceCalibrationScreen* screen_ = nullptr;
  KiwiGameManager* game_ = nullptr;
  FrogController* frog_ = nullptr;
  common::FaceSourceSwitch* source_ = nullptr;
  Object* playPanel_ = nullptr;
  int frames_ = 0;
};

TEST_F(FrogFace, AHeadTiltRecordingCalibratesScoresRecordsItsHoldsAndEndsByTheCountdown) {
  // One long tilt back for the calibration, then four tilts held 3 s with the mouth opening
  // in the middle of each.
  const synth::Options calibration = Neck(1, 4.0, 3), play = Neck(4, 3.0, 5);
  vision::movement::Recording rec = synth::Synthesize(calibration);
  vision::movement::Append(rec, synth::Synthesize(play));
  const double playStart = synth::Duration(calibration);
  const auto& replay = world_->AddSystem<vision::movement::Replay>(rec, false);
  ASSERT_NO_FATAL_FAILURE(Load());
  // Seconds of the recording at the latest replayed frame.
  const auto now = [&] {
    const auto n = replay.framesPlayed();
    return n ? rec.frames[n - 1].camera.time : 0.0;
  };
  std::vector<double> points;
  Connection scored = GameFlowActions::OnScoreUpdated.Subscribe([&] { points.push_back(now()); });

  // The calibration: the long tilt back fills the ring, then the play panel opens.
  bool calibrationShot = false;
  while (!screen_->calibrated() && frames_ < 12 * 30) {
    if (!calibrationShot && screen_->progress() > 0.5f) {
      Shot("replay_calibration");
      calibrationShot = true;
    }
    Step();
  }
  ASSERT_TRUE(screen_->calibrated());
  EXPECT_TRUE(source_->live()) << "the replay is the face source";
  EXPECT_FALSE(playPanel_->activeSelf()) << "the play panel waits for the calibration";
  Run(1.0);
  EXPECT_TRUE(playPanel_->activeSelf());
  EXPECT_FALSE(world_->FindIncludingInactive("FaceCalibrationCanvas")->activeSelf());
  // Play once the calibration's tilt is over: the frog is back in the water.
  while (frog_->canShoot && frames_ < 15 * 30) Step();
  ASSERT_FALSE(frog_->canShoot);
  ASSERT_LT(now(), playStart + 1.0) << "the play starts before the first tilt";
  TapPlay();
  ASSERT_TRUE(game_->isGameStarted);

  // Play to the recording's end and the countdown after it.
  bool rising = false;
  while (!game_->isGameFinished && frames_ < 70 * 30) {
    Step();
    if (!rising && frog_->frogY() > 385) {
      rising = true;
      Shot("replay_rising");
    }
  }
  ASSERT_TRUE(game_->isGameFinished) << "the countdown did not end the play";
  EXPECT_TRUE(replay.finished()) << "the play ended while the head was still moving";
  ASSERT_FALSE(points.empty()) << "no soap caught in four shots";
  EXPECT_EQ(game_->currentScore, frog_->soapEaten());
  EXPECT_EQ(static_cast<size_t>(game_->currentScore), points.size());
  EXPECT_EQ(world_->preferences().GetInt(catalog::Get(catalog::WorkoutType::NeckExtension).rewardSaveKey, 0), 1);

  // The holds: the first from the first stretch up to the drop after the first point (drops
  // before a point end no hold), then one per stretch; each as long as the head was up,
  // within the smoothing of the face values and the frog.
  const auto ups = UpStretches(play, playStart);
  ASSERT_EQ(ups.size(), 4u);
  std::vector<double> expected;
  size_t first = 0;
  while (first < ups.size() && ups[first].second < points.front()) ++first;
  ASSERT_LT(first, ups.size());
  expected.push_back(ups[first].second - ups[0].first);
  for (size_t k = first + 1; k < ups.size(); ++k) expected.push_back(ups[k].second - ups[k].first);
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u) << "saved at the end of play";
  EXPECT_EQ(saved[0].type(), "Neck");
  const auto holds = saved[0].staticHolds();
  ASSERT_TRUE(holds);
  ASSERT_EQ(holds->size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_NEAR((*holds)[k].duration(), expected[k], 0.3) << "hold " << k;
    EXPECT_GT((*holds)[k].heightAvgPercent(), 60.0f) << "hold " << k;
  }
}

// The face goes out of view (the mesh scores no face) for 3.5 s while the frog is up: the frog
// sinks, the game freezes 1 s later, the lost-tracking panel shows after 2 s; the face back,
// the play runs on.
TEST_F(FrogFace, LosingTheFaceWhileUpFreezesThePlayUntilItIsBack) {
  const synth::Options o = Neck(1, 6.0, 9);
  vision::movement::Recording rec = synth::Synthesize(o);
  const synth::Rep rep = synth::PlanReps(o).front();
  const double gone = rep.holdStart + 1.0, back = rep.holdStart + 4.5;
  for (auto& f : rec.frames)
    if (f.face && f.camera.time >= gone && f.camera.time < back) f.face->meshScore = 0.0f;
  const auto& replay = world_->AddSystem<vision::movement::Replay>(rec, false);
  ASSERT_NO_FATAL_FAILURE(Load());
  const auto now = [&] { return replay.framesPlayed() ? rec.frames[replay.framesPlayed() - 1].camera.time : 0.0; };
  while (!frog_->canShoot && frames_ < 8 * 30) Step();
  ASSERT_TRUE(frog_->canShoot);
  game_->StartGameUsingPlayButtonIcon();
  while (now() < gone + 0.1 && frames_ < 12 * 30) Step();
  EXPECT_FALSE(frog_->isFaceVisible());
  Run(1.2);
  auto* pause = common::GamePause::instance();
  ASSERT_NE(pause, nullptr);
  EXPECT_TRUE(pause->holds(common::GamePause::kTrackingLost));
  EXPECT_EQ(world_->time().timeScale(), 0.0f);
  Run(1.0);
  EXPECT_TRUE(world_->FindIncludingInactive("LostTrackingPanel")->activeSelf());
  EXPECT_TRUE(pause->paused()) << "still frozen while the face is away";
  while (now() < back + 0.2 && frames_ < 16 * 30) Step();
  EXPECT_TRUE(frog_->isFaceVisible());
  EXPECT_FALSE(pause->paused());
  EXPECT_FALSE(game_->isGameFinished);
  Run(0.5);
  EXPECT_TRUE(frog_->canShoot) << "the frog is up again with the head";
}

// Voice input on: the microphone's level shoots the tongue, the open mouth does not.
TEST_F(FrogFace, WithVoiceInputTheVoiceShootsAndTheMouthDoesNot) {
  world_->preferences().SetInt("VoiceInput", 1);
  world_->AddSystem<vision::movement::Replay>(synth::Synthesize(Neck(1, 4.0, 7)), false);
  ASSERT_NO_FATAL_FAILURE(Load());
  auto* voice = world_->Find("FaceTracker")->GetComponent<audio::VoiceLevelDetector>();
  ASSERT_NE(voice, nullptr);
  auto mic = std::make_shared<audio::ScriptedMicrophone>();
  voice->microphone = mic;
  while (!frog_->canShoot && frames_ < 6 * 30) Step();
  ASSERT_TRUE(frog_->canShoot);
  game_->StartGameUsingPlayButtonIcon();
  bool shot = false;
  for (int i = 0; i < 3 * 30; ++i) {  // the recording's mouth opens and closes in here
    Step();
    shot |= frog_->isShooting;
  }
  EXPECT_FALSE(shot);
  ASSERT_TRUE(frog_->canShoot);
  mic->SetLevel(0.5f);
  Step();
  Step();
  EXPECT_TRUE(frog_->isShooting);
}

// No camera (and no recording): the keys are the head. The frog is not left waiting for a
// face that never comes: Up calibrates and lifts it, Space shoots, Down sinks it.
TEST_F(FrogFace, WithoutACameraKeysCalibrateLiftTheFrogAndShoot) {
  ASSERT_NO_FATAL_FAILURE(Load());
  world_->Find("FaceTracker")->GetComponent<vision::WebCamInput>()->SetEnabled(false);
  Run(0.5);
  EXPECT_FALSE(source_->live());
  EXPECT_TRUE(frog_->isFaceVisible());
  EXPECT_FALSE(world_->FindIncludingInactive("FaceLostNotice")->activeSelf());
  Press(Key::Up);
  Run(3.0);
  ASSERT_TRUE(screen_->calibrated());
  EXPECT_TRUE(playPanel_->activeSelf());
  EXPECT_TRUE(frog_->canShoot);
  TapPlay();
  Step();
  EXPECT_TRUE(source_->locked);
  Press(Key::Space);
  EXPECT_TRUE(frog_->isShooting);
  Run(1.0);
  Press(Key::Down);
  Run(1.0);
  EXPECT_FALSE(frog_->canShoot);
  EXPECT_LT(frog_->frogY(), kFrogUpY);
}

}  // namespace
}  // namespace pp::games::frog
