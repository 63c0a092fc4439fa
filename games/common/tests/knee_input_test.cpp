// The knee-extension input on joints a test places: a child seated sideways, facing the
// picture's right, hips at x 0, knees 0.8 in front of them, shins of length 1 (world units,
// y growing downward). Angles in degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "leg_fixture.h"
#include "pp/games/common/bbunny_auto_calibration_checker.h"
#include "pp/games/common/knee_extension_calibration_actions.h"
#include "pp/games/common/knee_extension_data.h"
#include "pp/games/common/knee_extension_input.h"

namespace pp::games::common {
namespace {

using test::LegTest;
using vision::QVRBodyPart;
using Angles = TToucanLeftRightKneeAngleCalculator;
using Posture = TToucanBodyAngleCalculator;
using Swing = TToucanKneeSwingProgressAndCalibration;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDeg = 3.14159265f / 180.0f;

// The angle is measured at the knee from straight down, positive away from the hip, and kept
// within 0 to 90. The foot at (1.5, 1.3) is 0.7 forward and 0.7 above the knee, which would be 135
// and gives 90; the one at (0.5, 2.9) points backward, about -18, and gives 0.
TEST(KneeAngle, FromKneeFootAndHip) {
  const Vec2 hip{0, 2}, knee{0.8f, 2};
  struct Case {
    const char* what;
    Vec2 foot;
    float expected;
  } cases[] = {
      {"hanging straight down", {0.8f, 3}, 0},
      {"30 degrees forward", {0.8f + std::sin(30 * kDeg), 2 + std::cos(30 * kDeg)}, 30},
      {"horizontal", {1.8f, 2}, 90},
      {"beyond horizontal (foot above the knee)", {1.5f, 1.3f}, 90},
      {"swung back towards the hip", {0.5f, 2.9f}, 0},
      {"a float hair below horizontal", {1.8f, 2.0000002f}, 90},
  };
  for (const auto& c : cases) {
    // Outside the range of results, so an angle that was never written fails the comparison.
    float angle = -1;
    EXPECT_TRUE(KneeAngle(knee, c.foot, hip, angle)) << c.what;
    EXPECT_NEAR(angle, c.expected, 0.01f) << c.what;
  }
  // Facing the other way (knee on the hip's left), the same shin forward is the mirror image.
  float mirrored = -1;
  // Forward is the side of the knee away from the hip, not a fixed direction in the picture. Here
  // the foot lies 0.5 further left and 0.866 lower, again 30 degrees.
  EXPECT_TRUE(KneeAngle({-0.8f, 2}, {-0.8f - 0.5f, 2.866f}, hip, mirrored));
  EXPECT_NEAR(mirrored, 30.0f, 0.05f);

  // No shin (foot on the knee, or joints not finite): the previous angle stays.
  for (Vec2 foot : {knee, Vec2{0.80005f, 2}, Vec2{kNaN, 3}}) {
    // The second foot is only 0.00005 from the knee, too short for a direction. 42 stands for the
    // angle of the frame before, which must survive untouched.
    float angle = 42;
    EXPECT_FALSE(KneeAngle(knee, foot, hip, angle));
    EXPECT_EQ(angle, 42);
  }
}

// Progress is the angle divided by the reference, limited to 1: 54 / 60 = 0.9, while 85 / 60 gives
// 1. A reference of zero or less, or a NaN on either side, gives 0 so that nothing unusable
// reaches a game.
TEST(KneeProgress, ReferenceAngleAndGuards) {
  struct Case {
    float angle, reference, expected;
  } cases[] = {
      {0, 60, 0},    {30, 60, 0.5f}, {54, 60, 0.9f}, {60, 60, 1},  {85, 60, 1},
      {90, 90, 1},   {10, 0, 0},     {10, -5, 0},    {kNaN, 60, 0}, {10, kNaN, 0},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(Swing::Progress(c.angle, c.reference), c.expected) << c.angle << " / " << c.reference;
}

TEST(KneeRangeOfMotion, CalibratedMaxTimesProgressAsPercent) {
  World world;
  auto& data = world.CreateObject("Data").AddComponent<KneeExtensionData>();
  EXPECT_EQ(data.GetPercentFromAngleLeft(1.0f), 0.0f);  // not calibrated
  // The events carry the calibrated angles to the component, which is why it is created before
  // they are raised.
  KneeExtensionCalibrationActions::TriggerLeftHighCompleted(60.0f);
  KneeExtensionCalibrationActions::TriggerRightHighCompleted(90.0f);
  // The percentage is the calibrated angle times progress over a range of 90: left 60 x 0.41 / 90
  // = 27.3 %. Progress of 0.4 or less yields -1 instead of a percentage, and NaN yields 0.
  struct Case {
    float progress, left, right;
  } cases[] = {
      {1.0f, 66.667f, 100}, {0.9f, 60, 90}, {0.41f, 27.333f, 41}, {0.4f, -1, -1}, {0.0f, -1, -1}, {kNaN, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(data.GetPercentFromAngleLeft(c.progress), c.left, 0.01f) << c.progress;
    EXPECT_NEAR(data.GetPercentFromAngleRight(c.progress), c.right, 0.01f) << c.progress;
  }
  data.maxRaiseAngle = data.restingAngle;  // an empty range: no division by zero
  EXPECT_EQ(data.GetPercentFromAngleLeft(1.0f), 0.0f);
}

// Adds the angle and posture components to the leg fixture's world and records the posture events
// as "good" and "bad". The tests place joints, play some frames and read the static results.
class KneeInput : public LegTest {
 protected:
  void SetUp() override {
    // The base set-up comes first: `world_` is used on the next line.
    LegTest::SetUp();
    angles_ = &world_->CreateObject("Angles").AddComponent<Angles>();
    posture_ = &world_->CreateObject("Posture").AddComponent<Posture>();
    Seated(0, 0);
    connections_.push_back(Posture::onPhoneGoodAngle.Subscribe([this] { hints_.push_back("good"); }));
    connections_.push_back(Posture::onPhoneBadAngle.Subscribe([this] { hints_.push_back("bad"); }));
  }
  void TearDown() override {
    // The handlers write into this fixture's `hints_`, so they are disconnected before anything is
    // torn down.
    connections_.clear();
    LegTest::TearDown();
    // These results are static and would carry over into the next test. They are reset after the
    // base tear-down, when the components can no longer write to them.
    Angles::currentLeftKneeAngle = Angles::currentRightKneeAngle = 0;
    Posture::isCorrectBodyAngle = false;
    Swing::normalizedLeftProgress = Swing::normalizedRightProgress = 0;
  }
  /// Seated sideways, each shin swung forward by its angle.
  static void Seated(float leftDeg, float rightDeg) {
    Put(QVRBodyPart::Nose, 0.3f, 0.05f);
    Put(QVRBodyPart::LeftShoulder, 0.05f, 0.5f);
    Put(QVRBodyPart::RightShoulder, -0.05f, 0.5f);
    Put(QVRBodyPart::LeftHip, 0.02f, 2);
    Put(QVRBodyPart::RightHip, -0.02f, 2);
    Put(QVRBodyPart::LeftKnee, 0.8f, 2);
    Put(QVRBodyPart::RightKnee, 0.8f, 2.02f);
    Put(QVRBodyPart::LeftFoot, 0.8f + std::sin(leftDeg * kDeg), 2 + std::cos(leftDeg * kDeg));
    Put(QVRBodyPart::RightFoot, 0.8f + std::sin(rightDeg * kDeg), 2.02f + std::cos(rightDeg * kDeg));
  }
  /// Turned to face the camera: knees between the hips.
  static void Facing() {
    Put(QVRBodyPart::LeftHip, -0.3f, 2);
    Put(QVRBodyPart::RightHip, 0.3f, 2);
    Put(QVRBodyPart::LeftKnee, -0.25f, 2.6f);
    Put(QVRBodyPart::RightKnee, 0.25f, 2.6f);
  }

  Angles* angles_ = nullptr;
  Posture* posture_ = nullptr;
  std::vector<std::string> hints_;
  std::vector<Connection> connections_;
};

TEST_F(KneeInput, PublishesAnglesAndPosture) {
  Seated(35, 80);
  Play(1);
  EXPECT_NEAR(Angles::currentLeftKneeAngle, 35, 0.01f);
  EXPECT_NEAR(Angles::currentRightKneeAngle, 80, 0.01f);
  EXPECT_EQ(angles_->angles.text, "L: 35 / R: 80");
  EXPECT_EQ(posture_->bodyAngle, Posture::BodyAngle::ANGLED);
  EXPECT_TRUE(Posture::isCorrectBodyAngle);
  EXPECT_EQ(posture_->angleThresholdVal.text, "1.00");

  // One foot on its knee (unseen): that leg keeps its angle, the other goes on.
  Put(QVRBodyPart::RightFoot, 0.8f, 2.02f);
  Put(QVRBodyPart::LeftFoot, 0.8f, 3);
  Play(1);
  // The left leg moving on to 0 shows that the joints were really read again, so the right leg's
  // 80 is a kept value and not a stalled update.
  EXPECT_NEAR(Angles::currentLeftKneeAngle, 0, 0.01f);
  EXPECT_NEAR(Angles::currentRightKneeAngle, 80, 0.01f);

  Facing();
  Play(1);
  EXPECT_EQ(posture_->bodyAngle, Posture::BodyAngle::STRAIGHT);
  EXPECT_FALSE(Posture::isCorrectBodyAngle);
  // Two plays with a good posture came before the bad one, yet "good" appears once: the events
  // mark a change and are not repeated while the posture stays the same.
  EXPECT_EQ(hints_, (std::vector<std::string>{"good", "bad"}));

  // Sideways but the head far from the neck measure: turned, not correct.
  Seated(0, 0);
  // The nose drops from 0.05 to 2, level with the hips, while the legs still look sideways.
  Put(QVRBodyPart::Nose, 0.3f, 2.0f);
  Play(1);
  EXPECT_EQ(posture_->bodyAngle, Posture::BodyAngle::TURNED);
  EXPECT_FALSE(Posture::isCorrectBodyAngle);
}

TEST_F(KneeInput, TimedCalibrationSetsTheReferenceAnglesAndProgressFillsTheCells) {
  auto& left = world_->CreateObject("LeftKnee").AddComponent<Swing>();
  auto& right = world_->CreateObject("RightKnee").AddComponent<Swing>();
  // The other component keeps its default side, the left one.
  right.kneeSide = Swing::KneeSide::RightKnee;
  // Each component writes its progress into a shared cell, which the checks further down read
  // back.
  left.leftKneeVal = std::make_shared<FloatRef>();
  right.rightKneeVal = std::make_shared<FloatRef>();
  auto& cal = world_->CreateObject("Calibrator").AddComponent<TToucanAutoCalibratorForSinglePerson>();
  cal.leftKnee.Reset(&left);
  cal.rightKnee.Reset(&right);
  std::vector<std::string> texts;
  cal.instruction.onChanged = [&](const std::string& t) { texts.push_back(t); };
  int finished = 0;
  auto c = cal.onCalibrationFinish.Subscribe([&] { ++finished; });

  // Before calibration the reference is 90.
  Seated(45, 90);
  Play(1);
  EXPECT_NEAR(Swing::normalizedLeftProgress, 0.5f, 1e-4f);
  EXPECT_NEAR(Swing::normalizedRightProgress, 1.0f, 1e-4f);

  cal.StartAutoCalibrationButtonCall();
  Seated(0, 0);
  // The poses change at 5.5 s and 10.5 s, half a second after each five-count step has passed, so
  // every step ends with its own pose held.
  PlaySeconds(5.5);
  Seated(60, 0);
  PlaySeconds(5.0);
  Seated(0, 50);
  PlaySeconds(5.0);
  EXPECT_EQ(finished, 0);
  PlaySeconds(4.0);
  EXPECT_EQ(finished, 1);
  EXPECT_NEAR(left.currentMinL, 60, 0.01f);
  EXPECT_NEAR(right.currentMinR, 50, 0.01f);
  // Three steps of five counts, 5 down to 1, fill entries 0 to 14. Entry 9 is thus the last count
  // of the second step and entry 15 the closing text.
  ASSERT_EQ(texts.size(), 16u);
  EXPECT_EQ(texts[0], "KNEES ANGLE DOWN\n Calibrating in 5 ..");
  EXPECT_EQ(texts[9], "LEFT KNEE ANGLE UP\n Calibrating in 1 ..");
  EXPECT_EQ(texts[15], "Calibrated!\n Starting Game ..");

  // 90 % of each reference is 0.9; beyond the reference stays 1.
  Seated(54, 80);
  // Left is 54 / 60 = 0.9. Right is 80 / 50 = 1.6, which is limited to 1.
  Play(1);
  EXPECT_NEAR(left.leftKneeVal->Value(), 0.9f, 1e-4f);
  EXPECT_NEAR(right.rightKneeVal->Value(), 1.0f, 1e-4f);

  // A high step taken with the shin hanging gives a reference of 0: progress 0, never NaN.
  left.ManualCalibHighLeftKnee();
  Seated(0, 0);
  Play(1);
  // The frame played just before has published an angle of 0, and this call takes that as the
  // reference. The 40 degrees that follow would otherwise be divided by 0.
  left.ManualCalibHighLeftKnee();
  Seated(40, 0);
  Play(1);
  EXPECT_EQ(left.leftKneeVal->Value(), 0.0f);

  right.ResetCalibrationValues();
  Seated(0, 90);
  Play(1);
  EXPECT_NEAR(right.rightKneeVal->Value(), 1.0f, 1e-4f);
}

TEST_F(KneeInput, CirclesCalibrateFromRealAnglesAndPostureLostMidHoldStopsTheFill) {
  auto& data = world_->CreateObject("Data").AddComponent<KneeExtensionData>();
  auto& checker = world_->CreateObject("Checker").AddComponent<BBunnyAutoCalibrationChecker>();
  checker.maxTimeInSecondsToFillCircle = 2.0f;
  // Builds both circles the same way: a parent object with a filled image as its child, each
  // handed to the matching pair of references in the checker.
  for (auto [name, parent, filler] : {std::tuple{"LeftLegCircle", &checker.leftLegCircleParent, &checker.leftLegCircleFiller},
                                      std::tuple{"RightLegCircle", &checker.rightLegCircleParent, &checker.rightLegCircleFiller}}) {
    auto& o = world_->CreateObject(name);
    parent->Reset(&o);
    auto& f = world_->CreateObject(std::string(name) + "Fill", &o).AddComponent<ui::Image>();
    f.type = ui::ImageType::Filled;
    filler->Reset(&f);
  }
  checker.isAngle = true;
  checker.angleRangeCalibration = 45.0f;
  // The checker gets functions, not values, so it reads the angle and posture as they are at the
  // moment it asks.
  checker.leftKneeAngle = [] { return Angles::currentLeftKneeAngle; };
  checker.rightKneeAngle = [] { return Angles::currentRightKneeAngle; };
  checker.isCorrectBodyAngle = [] { return Posture::isCorrectBodyAngle; };
  PlaySeconds(1.0);

  Seated(65, 0);
  PlaySeconds(2.0);
  // Some of the circle must be filled before the turn; otherwise the later check for an almost
  // empty one would prove nothing.
  EXPECT_GT(checker.leftLegCircleFiller->fillAmount, 0.1f);
  Facing();  // turned to the camera mid-hold
  PlaySeconds(2.0);
  EXPECT_FALSE(data._leftCalibrated);
  EXPECT_LT(checker.leftLegCircleFiller->fillAmount, 0.1f);

  Seated(65, 0);
  // Twice the 2 s a circle needs, which leaves room for the fill to start again from the
  // beginning.
  PlaySeconds(4.0);
  EXPECT_TRUE(data._leftCalibrated);
  EXPECT_NEAR(data._leftCalibratedMax, 65, 0.01f);
  // The left shin goes back to hanging, so this hold can only serve the right circle.
  Seated(0, 70);
  PlaySeconds(4.0);
  EXPECT_TRUE(data._rightCalibrated);
  EXPECT_NEAR(data._rightCalibratedMax, 70, 0.01f);
  EXPECT_NEAR(data.GetPercentFromAngleRight(1.0f), 70.0f / 90 * 100, 0.01f);
}

}  // namespace
}  // namespace pp::games::common
