#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "pp/vision/synth/synth.h"

namespace pp::vision::synth {
namespace {

float Y(const movement::Frame& f, int k) { return f.movenet->keypoints[static_cast<size_t>(k)].y; }
float X(const movement::Frame& f, int k) { return f.movenet->keypoints[static_cast<size_t>(k)].x; }
const movement::Frame& At(const movement::Recording& r, double t, double fps = 30) {
  return r.frames[static_cast<size_t>(std::lround(t * fps))];
}

TEST(MovementSynth, SameSeedSameRecordingAndTheScheduleHolds) {
  Options o;
  o.reps = 3;
  o.holdSeconds = 2;
  o.dropRate = 0.05;
  const auto a = Synthesize(o), b = Synthesize(o);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  EXPECT_EQ(a.frames, b.frames);
  o.seed = 2;
  EXPECT_NE(Synthesize(o).frames, a.frames);

  // 2 s lead-in, then 3 x (1 s up, 2 s held, 1 s down, 1.5 s rest), then 1 s at rest.
  EXPECT_DOUBLE_EQ(Duration(o), 2 + 3 * 5.5 + 1);
  EXPECT_EQ(a.frames.size(), static_cast<size_t>(19.5 * 30) + 1);
  const auto reps = PlanReps(o);
  ASSERT_EQ(reps.size(), 3u);
  EXPECT_EQ(reps[0].side, Side::Left);
  EXPECT_EQ(reps[1].side, Side::Right);
  EXPECT_DOUBLE_EQ(reps[1].start, 7.5);
  EXPECT_DOUBLE_EQ(reps[1].holdStart, 8.5);
  EXPECT_DOUBLE_EQ(AngleAt(o, 9.0, Side::Right), 90.0);
  EXPECT_DOUBLE_EQ(AngleAt(o, 9.0, Side::Left), 0.0);
  EXPECT_NEAR(AngleAt(o, 8.0, Side::Right), 45.0, 1e-9);  // half way up
  for (const auto& f : a.frames) {
    ASSERT_TRUE(f.movenet);
    EXPECT_EQ(f.movenet->sourceFrameId, f.camera.id);
    for (const auto& k : f.movenet->keypoints) {
      EXPECT_TRUE(k.x >= 0 && k.x <= 1 && k.y >= 0 && k.y <= 1 && k.confidence >= 0 && k.confidence <= 1);
    }
  }
  o.seconds = 5;
  EXPECT_EQ(Synthesize(o).frames.size(), 151u);
}

// Each exercise moves the keypoints it is about, the way a camera would see it; at rest the
// child stands (or sits) in the middle of the picture.
TEST(MovementSynth, EachExerciseMovesItsKeypoints) {
  struct Case {
    Exercise exercise;
    Side side;
    int keypoint;    // MoveNet index
    bool alongX;     // the movement shows in x (else y)
    float minDelta;  // signed: picture coordinates at the hold minus at rest
  };
  const Case cases[] = {
      {Exercise::HipFlexion, Side::Left, 14, false, -0.15f},       // RIGHT_KNEE up (the child's left)
      {Exercise::HipFlexion, Side::Right, 13, false, -0.15f},      // LEFT_KNEE up
      {Exercise::KneeExtension, Side::Left, 16, true, 0.15f},      // RIGHT_ANKLE forward
      {Exercise::KneeExtension, Side::Left, 16, false, -0.1f},     // ... and up
      {Exercise::ShoulderFlexion, Side::Both, 9, false, -0.4f},    // both wrists overhead
      {Exercise::ShoulderFlexion, Side::Both, 10, false, -0.4f},
      {Exercise::NeckExtension, Side::Both, 0, false, -0.02f},     // nose up
      {Exercise::SpineExtension, Side::Both, 0, false, -0.08f},    // face rises with the trunk
  };
  for (const auto& c : cases) {
    Options o;
    o.exercise = c.exercise;
    o.side = c.side;
    o.reps = 1;
    o.noise = 0;
    const auto r = Synthesize(o);
    const double hold = PlanReps(o)[0].holdStart + 0.5;
    const auto& rest = At(r, 1.0);
    const auto& held = At(r, hold);
    const float d = c.alongX ? X(held, c.keypoint) - X(rest, c.keypoint) : Y(held, c.keypoint) - Y(rest, c.keypoint);
    SCOPED_TRACE(ExerciseName(c.exercise));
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
    Options o;
    o.reps = 1;
    o.side = Side::Left;
    o.noise = 0;
    o.angle = goal;
    const auto r = Synthesize(o);
    const auto& rest = At(r, 1.0);
    const auto& held = At(r, PlanReps(o)[0].holdStart + 0.5);
    // Front view: the thigh's picture length shrinks with the cosine of the hip angle.
    const float rest0 = Y(rest, 14) - Y(rest, 12), held0 = Y(held, 14) - Y(held, 12);
    const double seen = std::acos(std::clamp(held0 / rest0, -1.0f, 1.0f)) * 180 / 3.14159265358979;
    EXPECT_NEAR(seen, goal, 8.0);
  }
}

TEST(MovementSynth, OptionsAreChecked) {
  Options o;
  EXPECT_EQ(CheckOptions(o), "");
  o.noise = -1;
  EXPECT_NE(CheckOptions(o), "");
  EXPECT_THROW(Synthesize(o), std::invalid_argument);
  o = {};
  o.angle = 200;
  EXPECT_NE(CheckOptions(o).find("--angle"), std::string::npos);
  o = {};
  o.fps = std::nan("");
  EXPECT_NE(CheckOptions(o), "");
  EXPECT_EQ(ParseExercise("knee-extension"), Exercise::KneeExtension);
  EXPECT_FALSE(ParseExercise("cartwheel"));
  EXPECT_EQ(ParseSide("alternate"), Side::Alternate);
}

}  // namespace
}  // namespace pp::vision::synth
