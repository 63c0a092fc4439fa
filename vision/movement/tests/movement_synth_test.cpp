#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "pp/vision/movement_synth.h"

namespace pp::vision {
namespace {

float Y(const MovementFrame& f, int k) { return f.movenet->keypoints[static_cast<size_t>(k)].y; }
float X(const MovementFrame& f, int k) { return f.movenet->keypoints[static_cast<size_t>(k)].x; }
const MovementFrame& At(const MovementRecording& r, double t, double fps = 30) {
  return r.frames[static_cast<size_t>(std::lround(t * fps))];
}

TEST(MovementSynth, SameSeedSameRecordingAndTheScheduleHolds) {
  SynthOptions o;
  o.reps = 3;
  o.holdSeconds = 2;
  o.dropRate = 0.05;
  const auto a = SynthesizeMovement(o), b = SynthesizeMovement(o);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  EXPECT_EQ(a.frames, b.frames);
  o.seed = 2;
  EXPECT_NE(SynthesizeMovement(o).frames, a.frames);

  // 2 s lead-in, then 3 x (1 s up, 2 s held, 1 s down, 1.5 s rest), then 1 s at rest.
  EXPECT_DOUBLE_EQ(SynthDuration(o), 2 + 3 * 5.5 + 1);
  EXPECT_EQ(a.frames.size(), static_cast<size_t>(19.5 * 30) + 1);
  const auto reps = PlanSynthReps(o);
  ASSERT_EQ(reps.size(), 3u);
  EXPECT_EQ(reps[0].side, SynthSide::Left);
  EXPECT_EQ(reps[1].side, SynthSide::Right);
  EXPECT_DOUBLE_EQ(reps[1].start, 7.5);
  EXPECT_DOUBLE_EQ(reps[1].holdStart, 8.5);
  EXPECT_DOUBLE_EQ(SynthAngleAt(o, 9.0, SynthSide::Right), 90.0);
  EXPECT_DOUBLE_EQ(SynthAngleAt(o, 9.0, SynthSide::Left), 0.0);
  EXPECT_NEAR(SynthAngleAt(o, 8.0, SynthSide::Right), 45.0, 1e-9);  // half way up
  for (const auto& f : a.frames) {
    ASSERT_TRUE(f.movenet);
    EXPECT_EQ(f.movenet->sourceFrameId, f.camera.id);
    for (const auto& k : f.movenet->keypoints) {
      EXPECT_TRUE(k.x >= 0 && k.x <= 1 && k.y >= 0 && k.y <= 1 && k.confidence >= 0 && k.confidence <= 1);
    }
  }
  o.seconds = 5;
  EXPECT_EQ(SynthesizeMovement(o).frames.size(), 151u);
}

// Each exercise moves the keypoints it is about, the way a camera would see it; at rest the
// child stands (or sits) in the middle of the picture.
TEST(MovementSynth, EachExerciseMovesItsKeypoints) {
  struct Case {
    SynthExercise exercise;
    SynthSide side;
    int keypoint;    // MoveNet index
    bool alongX;     // the movement shows in x (else y)
    float minDelta;  // signed: picture coordinates at the hold minus at rest
  };
  const Case cases[] = {
      {SynthExercise::HipFlexion, SynthSide::Left, 14, false, -0.15f},       // RIGHT_KNEE up (the child's left)
      {SynthExercise::HipFlexion, SynthSide::Right, 13, false, -0.15f},      // LEFT_KNEE up
      {SynthExercise::KneeExtension, SynthSide::Left, 16, true, 0.15f},      // RIGHT_ANKLE forward
      {SynthExercise::KneeExtension, SynthSide::Left, 16, false, -0.1f},     // ... and up
      {SynthExercise::ShoulderFlexion, SynthSide::Both, 9, false, -0.4f},    // both wrists overhead
      {SynthExercise::ShoulderFlexion, SynthSide::Both, 10, false, -0.4f},
      {SynthExercise::NeckExtension, SynthSide::Both, 0, false, -0.02f},     // nose up
      {SynthExercise::SpineExtension, SynthSide::Both, 0, false, -0.08f},    // face rises with the trunk
  };
  for (const auto& c : cases) {
    SynthOptions o;
    o.exercise = c.exercise;
    o.side = c.side;
    o.reps = 1;
    o.noise = 0;
    const auto r = SynthesizeMovement(o);
    const double hold = PlanSynthReps(o)[0].holdStart + 0.5;
    const auto& rest = At(r, 1.0);
    const auto& held = At(r, hold);
    const float d = c.alongX ? X(held, c.keypoint) - X(rest, c.keypoint) : Y(held, c.keypoint) - Y(rest, c.keypoint);
    SCOPED_TRACE(SynthExerciseName(c.exercise));
    if (c.minDelta < 0)
      EXPECT_LT(d, c.minDelta) << "keypoint " << c.keypoint;
    else
      EXPECT_GT(d, c.minDelta) << "keypoint " << c.keypoint;
    // Standing or seated in the picture, feet and head inside.
    for (const auto& k : rest.movenet->keypoints) EXPECT_TRUE(k.y > 0.05f && k.y < 0.95f && k.x > 0.05f && k.x < 0.95f);
  }
}

TEST(MovementSynth, HipAngleCanBeReadBackFromTheKeypoints) {
  for (double goal : {45.0, 90.0}) {
    SynthOptions o;
    o.reps = 1;
    o.side = SynthSide::Left;
    o.noise = 0;
    o.angle = goal;
    const auto r = SynthesizeMovement(o);
    const auto& rest = At(r, 1.0);
    const auto& held = At(r, PlanSynthReps(o)[0].holdStart + 0.5);
    // Front view: the thigh's picture length shrinks with the cosine of the hip angle.
    const float rest0 = Y(rest, 14) - Y(rest, 12), held0 = Y(held, 14) - Y(held, 12);
    const double seen = std::acos(std::clamp(held0 / rest0, -1.0f, 1.0f)) * 180 / 3.14159265358979;
    EXPECT_NEAR(seen, goal, 8.0);
  }
}

TEST(MovementSynth, OptionsAreChecked) {
  SynthOptions o;
  EXPECT_EQ(CheckSynthOptions(o), "");
  o.noise = -1;
  EXPECT_NE(CheckSynthOptions(o), "");
  EXPECT_THROW(SynthesizeMovement(o), std::invalid_argument);
  o = {};
  o.angle = 200;
  EXPECT_NE(CheckSynthOptions(o).find("--angle"), std::string::npos);
  o = {};
  o.fps = std::nan("");
  EXPECT_NE(CheckSynthOptions(o), "");
  EXPECT_EQ(ParseSynthExercise("knee-extension"), SynthExercise::KneeExtension);
  EXPECT_FALSE(ParseSynthExercise("cartwheel"));
  EXPECT_EQ(ParseSynthSide("alternate"), SynthSide::Alternate);
}

}  // namespace
}  // namespace pp::vision
