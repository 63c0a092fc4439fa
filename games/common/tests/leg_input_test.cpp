// The leg progress and countdown calibration, the range-of-motion store and the leg-raise
// detector with its holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "leg_fixture.h"
#include "pp/games/common/bb_leg_lift_controller.h"
#include "pp/games/common/bbunny_hip_flexion_calibration_calls.h"
#include "pp/games/common/hip_flexion_calibration_actions.h"
#include "pp/games/common/hip_flexion_data.h"
#include "pp/games/common/user_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::common {
namespace {

using test::LegTest;
using test::Pose;

// NaN and infinity are fed in below as heights, range ends and cell values; each time the result
// is expected to stay finite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(LegProgress, InverseInterpolationClampedAndZeroForAnEmptyRange) {
  struct Case {
    float y, min, max, expected;
  };
  // Picture y grows downward, so a raised knee has the smaller y and max lies below min. Progress
  // is (y - min) / (max - min): 1.0 in 1.5..0.5 gives -0.5 / -1 = 0.5. A knee lower than its rest
  // position gives a negative share and reads 0, one above the calibrated height reads 1.
  const Case cases[] = {
      {1.5f, 1.5f, 0.5f, 0.0f},  {0.5f, 1.5f, 0.5f, 1.0f}, {1.0f, 1.5f, 0.5f, 0.5f},
      {2.0f, 1.5f, 0.5f, 0.0f},  {0.0f, 1.5f, 0.5f, 1.0f}, {0.7f, 0.7f, 0.7f, 0.0f},  // calibrated low equal to high
      {0.0f, 0.0f, 0.0f, 0.0f},  {kNaN, 1.5f, 0.5f, 0.0f}, {1.0f, kInf, 0.5f, 0.0f},
      {1.0f, 1.5f, 1.4999999f, 1.0f},  // a tiny range: clamped, not infinite
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(BBunnyHipFlexionCalibrationCalls::Progress(c.y, c.min, c.max), c.expected)
        << c.y << " in " << c.min << ".." << c.max;
}

TEST(RangeOfMotion, ProportionalHeightNeverLeavesZeroToHundred) {
  struct Case {
    float max, min, length, value, expected;
  };
  // The result is |max - min| / length x 100 x value, held to 0..100: |2.5 - 3.5| / 2 x 100 = 50.
  // Swapping the two ends changes nothing, and 3.5 / 2 would be 175 before the clamp. A zero or
  // negative length yields 0, as do non-finite inputs.
  const Case cases[] = {
      {2.5f, 3.5f, 2.0f, 1.0f, 50.0f},   {2.5f, 3.5f, 2.0f, 0.5f, 25.0f}, {3.5f, 2.5f, 2.0f, 1.0f, 50.0f},
      {0.0f, 3.5f, 2.0f, 1.0f, 100.0f},  {2.5f, 3.5f, 2.0f, -1.0f, 0.0f},
      {2.5f, 3.5f, 0.0f, 1.0f, 0.0f},    // lengths not recorded yet: no infinity
      {3.5f, 3.5f, 0.0f, 1.0f, 0.0f},    // nor NaN
      {2.5f, 3.5f, -2.0f, 1.0f, 0.0f},   {2.5f, 3.5f, 2.0f, kNaN, 0.0f}, {kInf, 3.5f, 2.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ProportionalHeight(c.max, c.min, c.length, c.value), c.expected);
}

TEST_F(LegTest, HipFlexionDataStoresTheCalibrationWhileEnabledAndIsOneInstance) {
  auto& data = world_->CreateObject("Data").AddComponent<HipFlexionData>();
  // Held through a Ref because the second instance removes itself: the Ref then reads null, where
  // a plain reference would dangle.
  Ref<HipFlexionData> duplicate(&world_->CreateObject("Data2").AddComponent<HipFlexionData>());
  Play(1);
  EXPECT_EQ(HipFlexionData::instance(), &data);
  EXPECT_EQ(duplicate.get(), nullptr);  // destroyed itself
  EXPECT_FLOAT_EQ(data.GetLeftLegProportionalHeight(1.0f), 0.0f);  // not calibrated
  HipFlexionCalibrationActions::TriggerRightHighComplete(2.5f, 3.5f);
  HipFlexionCalibrationActions::TriggerLeftHighComplete(2.7f, 3.5f);
  EXPECT_TRUE(data._rightCalibrated);
  EXPECT_FLOAT_EQ(data.rightCalibratedMax, 2.5f);
  EXPECT_FLOAT_EQ(data.leftCalibratedMin, 3.5f);
  EXPECT_FLOAT_EQ(data.leftCalibratedMax, 2.7f);
  EXPECT_FLOAT_EQ(data.rightCalibratedMin, 3.5f);
  EXPECT_FLOAT_EQ(data.GetRightLegProportionalHeight(1.0f), 0.0f);  // calibrated, no lengths yet
  // Lengths arrive right leg first and are stored as magnitudes, so -2 becomes 2. The right leg
  // then gives |2.5 - 3.5| / 2 = 50 % and the left |2.7 - 3.5| / 1.6 = 50 %.
  HipFlexionCalibrationActions::TriggerLegLengthRecorded(-2.0f, 1.6f);
  EXPECT_FLOAT_EQ(data.rightLegLength, 2.0f);
  EXPECT_FLOAT_EQ(data.GetRightLegProportionalHeight(1.0f), 50.0f);
  EXPECT_FLOAT_EQ(data.GetLeftLegProportionalHeight(1.0f), 50.0f);
  // A disabled store no longer listens to the calibration events, so the length of 5 must not
  // replace the 2 already recorded.
  data.SetEnabled(false);
  HipFlexionCalibrationActions::TriggerLegLengthRecorded(5.0f, 5.0f);
  EXPECT_FLOAT_EQ(data.rightLegLength, 2.0f);
}

TEST_F(LegTest, ProgressFollowsTheKneesIntoTheCellsAndWaitsForJoints) {
  auto& calls = world_->CreateObject("Calls").AddComponent<BBunnyHipFlexionCalibrationCalls>();
  calls.leftLegVal = std::make_shared<FloatRef>("left");
  calls.rightLegVal = std::make_shared<FloatRef>("right");
  // No joints yet: the start range (left min 1, max 0) would read the origin as fully raised.
  vision::MoveNetSinglePoseSample::bodyJoints.reset();
  Play(2);
  EXPECT_FLOAT_EQ(calls.leftLegVal->Value(), 0.0f);
  vision::MoveNetSinglePoseSample::bodyJoints = std::make_shared<vision::BodyJoints>();
  Set(Pose::Rest());
  Play(1);
  EXPECT_FLOAT_EQ(calls.rightLegVal->Value(), 0.0f);  // min equals max before calibration
  // Each manual call captures the knee height of that moment, without a frame in between, so the
  // pose has to be set before the call. Both lows are taken at rest, y 1.5.
  calls.ManualCalibLowLeft();
  calls.ManualCalibLowRight();
  Set(Pose::LeftUp(0.8f));
  calls.ManualCalibHighLeft();
  Set(Pose::RightUp(1.0f));
  calls.ManualCalibHighRight();
  EXPECT_FLOAT_EQ(calls.currentMinL, 1.5f);
  EXPECT_FLOAT_EQ(calls.currentMaxL, 0.7f);
  EXPECT_FLOAT_EQ(calls.currentMaxR, 0.5f);
  // The left knee is now at 1.5 - 0.4 = 1.1, halfway between its low 1.5 and its high 0.7: -0.4 /
  // -0.8 = 0.5.
  Set(Pose::LeftUp(0.4f));
  Play(1);
  EXPECT_FLOAT_EQ(calls.leftLegVal->Value(), 0.5f);
  EXPECT_FLOAT_EQ(calls.rightLegVal->Value(), 0.0f);
  Set(Pose::RightUp(1.3f));  // higher than calibrated: clamped
  Play(1);
  EXPECT_FLOAT_EQ(calls.rightLegVal->Value(), 1.0f);
  calls.ResetToPreCalibrationState();
  EXPECT_FLOAT_EQ(calls.currentMinR, 1.0f);
  EXPECT_FLOAT_EQ(calls.currentMaxR, 0.0f);
}

TEST_F(LegTest, CountdownShowsItsStepsTakesKneeHeightsAndEndsAfterTwentySeconds) {
  auto& calls = world_->CreateObject("Calls").AddComponent<BBunnyHipFlexionCalibrationCalls>();
  std::vector<std::string> shown;
  // Consecutive repeats are dropped, so the list holds the sequence of distinct texts however
  // often the same one is written.
  calls.debugAngle.onChanged = [&](const std::string& s) {
    if (shown.empty() || shown.back() != s) shown.push_back(s);
  };
  int ended = 0;
  Connection c = calls.onCalibrationEnd.Subscribe([&] { ++ended; });
  Play(1);
  calls.StartCalibration();
  // The poses change at 4.5, 5.5 and 9.5 s, about half a second away from the captures at 5, 9 and
  // 15 s, so rounding to whole frames cannot move a capture into the wrong pose. The knees then
  // stand at 1.5 - 0.2 = 1.3, 1.5 - 0.9 = 0.6 and 1.5 - 0.7 = 0.8.
  PlaySeconds(4.5);
  Set(Pose::LeftUp(0.2f));  // at rest for the min capture at 5 s (a small sway)
  PlaySeconds(1.0);
  Set(Pose::LeftUp(0.9f));  // lifted through the left capture at 9 s
  PlaySeconds(4.0);
  Set(Pose::RightUp(0.7f));  // the right capture at 15 s
  PlaySeconds(6.0);
  EXPECT_FLOAT_EQ(calls.currentMinL, 1.3f);
  EXPECT_FLOAT_EQ(calls.currentMinR, 1.5f);
  EXPECT_FLOAT_EQ(calls.currentMaxL, 0.6f);
  EXPECT_FLOAT_EQ(calls.currentMaxR, 0.8f);
  // 15.5 s have been played so far; this stop and the next one bracket the end at 20 s from both
  // sides.
  PlaySeconds(4.4);  // 19.9 s
  EXPECT_EQ(ended, 0);
  PlaySeconds(0.2);
  EXPECT_EQ(ended, 1);
  const std::vector<std::string> expected = {
      "STAND SO FULL\nBODY IS VISIBLE\n5", "STAND SO FULL\nBODY IS VISIBLE\n4", "STAND SO FULL\nBODY IS VISIBLE\n3",
      "STAND SO FULL\nBODY IS VISIBLE\n2", "STAND SO FULL\nBODY IS VISIBLE\n1", "LIFT LEFT LEG\n4",
      "LIFT LEFT LEG\n3",  "LIFT LEFT LEG\n2",  "LIFT LEFT LEG\n1",  "LOWER LEFT LEG\nTO THE GROUND",
      "LIFT RIGHT LEG\n4", "LIFT RIGHT LEG\n3", "LIFT RIGHT LEG\n2", "LIFT RIGHT LEG\n1",
      "LOWER RIGHT LEG\nTO THE GROUND", "GAME WILL START"};
  EXPECT_EQ(shown, expected);
}

// --- leg-raise detection -------------------------------------------------------------------

class LiftTest : public LegTest {
 protected:
  void SetUp() override {
    LegTest::SetUp();
    auto& data = world_->CreateObject("Data").AddComponent<HipFlexionData>();
    // The two legs get different ranges on purpose of the arithmetic: at full height the right
    // gives |2.5 - 3.5| / 2 = 50 % and the left |2 - 3.5| / 2 = 75 %, so the value in the cell
    // tells which leg is being measured. Each call pairs one leg's high with the other leg's low.
    data.SetRightHighLeftLow(2.5f, 3.5f);
    data.SetLeftHighRightLow(2.0f, 3.5f);
    data.SetLegLength(2.0f, 2.0f);
    lift_ = &world_->CreateObject("Lift").AddComponent<BBLegLiftController>();
    // The controller shares these cells with the fixture. No knee measurement runs in this world,
    // so the tests set the leg progress directly and nothing overwrites it.
    lift_->leftVal = left_;
    lift_->rightVal = right_;
    lift_->rangeOfMotionValue = rom_;
    // Makes a callback that appends a name to the log. All subscriptions write to one list, so the
    // tests also check the order of events within a frame.
    auto log = [this](const char* what) {
      return [this, what] { events_.push_back(what); };
    };
    connections_.push_back(UserActions::onLeftReachedTop.Subscribe(log("LeftTop")));
    connections_.push_back(UserActions::onRightReachedTop.Subscribe(log("RightTop")));
    connections_.push_back(UserActions::onLeftReachedDown.Subscribe(log("LeftDown")));
    connections_.push_back(UserActions::onRightReachedDown.Subscribe(log("RightDown")));
    connections_.push_back(lift_->onBothLegsDown.Subscribe(log("BothDown")));
    connections_.push_back(lift_->onLeftRaisedTop.Subscribe(log("onLeftRaisedTop")));
    connections_.push_back(lift_->onRighRaisedTop.Subscribe(log("onRighRaisedTop")));
    connections_.push_back(WorkoutActions::onStartStaticHold.Subscribe(log("HoldStart")));
    connections_.push_back(WorkoutActions::onEndStaticHold.Subscribe(log("HoldEnd")));
  }
  void TearDown() override {
    // The subscriptions end before the world does, so nothing raised during its teardown reaches
    // the log. The UserActions and WorkoutActions events do not belong to the world and would
    // otherwise keep callbacks pointing at this fixture.
    connections_.clear();
    LegTest::TearDown();
  }
  /// One frame with the two cells at these values; returns the events it raised.
  std::vector<std::string> Step(float left, float right) {
    // Cleared first, so the result holds this frame's events alone and an empty list means the
    // frame raised none.
    events_.clear();
    left_->SetVal(left);
    right_->SetVal(right);
    Play(1);
    return events_;
  }
  using Events = std::vector<std::string>;
  std::shared_ptr<FloatRef> left_ = std::make_shared<FloatRef>("left");
  std::shared_ptr<FloatRef> right_ = std::make_shared<FloatRef>("right");
  std::shared_ptr<FloatRef> rom_ = std::make_shared<FloatRef>("rom");
  // Owned by the world; not valid once TearDown has reset it.
  BBLegLiftController* lift_ = nullptr;
  std::vector<std::string> events_;
  std::vector<Connection> connections_;
};

TEST_F(LiftTest, ARaiseCountsOncePerCycleWithItsHoldAndRangeOfMotion) {
  EXPECT_EQ(Step(0, 0), (Events{"BothDown"}));
  EXPECT_EQ(Step(0.95f, 0), Events{});  // not quite the top: nothing at all
  EXPECT_FLOAT_EQ(rom_->Value(), 0.0f);
  EXPECT_EQ(Step(0.98f, 0), (Events{"LeftTop", "onLeftRaisedTop", "HoldStart"}));
  EXPECT_FLOAT_EQ(rom_->Value(), 0.98f * 75.0f);  // |2 - 3.5| / 2 x 100 x value
  EXPECT_EQ(Step(1.0f, 0), Events{});
  EXPECT_FLOAT_EQ(rom_->Value(), 75.0f);
  EXPECT_EQ(Step(0.84f, 0), Events{});  // still held
  EXPECT_FLOAT_EQ(rom_->Value(), 0.84f * 75.0f);
  // A hold starts near the top but survives down to about 0.83, so a small wobble does not break
  // it. The raise has its own, much lower limit: it counts again only after the leg has dropped
  // below 0.3.
  EXPECT_EQ(Step(0.82f, 0), (Events{"HoldEnd"}));
  EXPECT_EQ(Step(0.99f, 0), (Events{"HoldStart"}));  // a new hold, but not a new raise
  EXPECT_EQ(Step(0.3f, 0), (Events{"HoldEnd"}));  // 0.3 is not lowered
  // The cell keeps the last value written during a hold, so it is remembered here to show that the
  // next frame leaves it alone.
  const float romAfterHold = rom_->Value();
  EXPECT_EQ(Step(0.29f, 0), (Events{"LeftDown"}));
  EXPECT_FLOAT_EQ(rom_->Value(), romAfterHold);  // written only while a hold runs
  EXPECT_EQ(Step(1.0f, 0), (Events{"LeftTop", "onLeftRaisedTop", "HoldStart"}));
}

TEST_F(LiftTest, RightHoldHasPriorityAndEndsJustBelowTheLowerLimit) {
  Step(0, 0);
  // Both legs reach the top in the same frame: the left is reported first, yet the single hold
  // goes to the right leg.
  EXPECT_EQ(Step(1.0f, 1.0f), (Events{"LeftTop", "onLeftRaisedTop", "RightTop", "onRighRaisedTop", "HoldStart"}));
  EXPECT_TRUE(lift_->_shOnRight);
  EXPECT_FALSE(lift_->_shOnLeft);
  EXPECT_FLOAT_EQ(rom_->Value(), 50.0f);  // the right side's |2.5 - 3.5| / 2
  // The left leg dropping to 0.5 does not matter to a hold on the right: 0.9 x 50 = 45.
  EXPECT_EQ(Step(0.5f, 0.9f), Events{});
  EXPECT_FLOAT_EQ(rom_->Value(), 45.0f);
  EXPECT_EQ(Step(0.5f, 0.8299f), (Events{"HoldEnd"}));
  // The left leg only went down to 0.5, not below 0.3, so its return to the top starts a hold
  // without counting as a new raise.
  EXPECT_EQ(Step(1.0f, 0.0f), (Events{"RightDown", "HoldStart"}));  // now the left one
  EXPECT_TRUE(lift_->_shOnLeft);
}

// Play starting while the calibration's last leg is still up: that leg neither raises nor
// holds until it has been down; the other leg, at rest, counts at once.
TEST_F(LiftTest, CountingFromRestIgnoresALegStillRaisedUntilItHasComeDown) {
  Step(0, 0);
  // Called after a frame with both legs down, so the right leg is ignored in the next step even
  // though it was low just before.
  lift_->CountFromRest();
  EXPECT_EQ(Step(0.0f, 1.0f), Events{});
  EXPECT_EQ(Step(0.0f, 0.5f), Events{});  // lowering, not yet down
  EXPECT_EQ(Step(1.0f, 0.5f), (Events{"LeftTop", "onLeftRaisedTop", "HoldStart"}));
  // The right leg comes down here too but reports no RightDown, since its raise was never counted.
  // From now on it is free to count.
  EXPECT_EQ(Step(0.0f, 0.2f), (Events{"LeftDown", "HoldEnd"}));
  EXPECT_EQ(Step(0.0f, 1.0f), (Events{"RightTop", "onRighRaisedTop", "HoldStart"}));
}

TEST_F(LiftTest, SliderClampingAndNonFiniteCellsNeverReachTheRangeOfMotion) {
  ui::Slider* slider = &world_->CreateObject("LeftSlider").AddComponent<ui::Slider>();
  lift_->leftLegAnimationSlider.Reset(slider);
  Step(0, 0);
  // The value is limited to 1 before it is multiplied: the result is 75, not 1.7 x 75 = 127.5, nor
  // the 100 that clamping the percentage alone would give.
  EXPECT_EQ(Step(1.7f, 0), (Events{"LeftTop", "onLeftRaisedTop", "HoldStart"}));
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  EXPECT_FLOAT_EQ(rom_->Value(), 75.0f);
  Step(kNaN, 0);
  EXPECT_TRUE(std::isfinite(rom_->Value()));
  // Uncalibrated lengths during a hold: 0, not infinity.
  HipFlexionData::instance()->SetLegLength(0.0f, 0.0f);
  // A full raise keeps a hold running in this frame, which is needed because the cell is written
  // only during one; otherwise the old value would remain.
  Step(1.0f, 0);
  EXPECT_FLOAT_EQ(rom_->Value(), 0.0f);
}

}  // namespace
}  // namespace pp::games::common
