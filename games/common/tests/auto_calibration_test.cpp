// The hold-to-calibrate circles: when a circle starts, fills, drains and completes, and what
// each completion reports. Circles fill over 2 s; at 60 frames per second one frame is 0.017 s.
#include <gtest/gtest.h>

#include <vector>

#include "leg_fixture.h"
#include "pp/games/common/bbunny_auto_calibration_checker.h"
#include "pp/games/common/hip_flexion_calibration_actions.h"
#include "pp/games/common/knee_extension_calibration_actions.h"

namespace pp::games::common {
namespace {

using test::LegTest;
using test::Pose;

constexpr float kFrameTolerance = 0.05f;  // seconds: the frame the delayed calls land in

// Sets up a checker with two circles in the leg test world and logs what it raises: plain events
// by name in events_, calibration results with their values in reports_. Tests set a pose, play
// frames and read the fills and both logs.
class AutoCalibration : public LegTest {
 protected:
  void SetUp() override {
    LegTest::SetUp();
    // Builds a circle as a parent object with a filled image as its child, and points the
    // checker's references at them, as a scene would.
    auto circle = [&](const char* name, Ref<Object>& parent, Ref<ui::Image>& filler) {
      auto& o = world_->CreateObject(name);
      parent.Reset(&o);
      auto& f = world_->CreateObject(std::string(name) + "Filler", &o).AddComponent<ui::Image>();
      f.type = ui::ImageType::Filled;
      f.fillAmount = 0.0f;
      filler.Reset(&f);
    };
    checker_ = &world_->CreateObject("Checker").AddComponent<BBunnyAutoCalibrationChecker>();
    // At 2 s the fill grows by 0.5 per second. With the second of grace before it, a steady hold
    // reads 0.5 after 2 s and completes after 3 s, the numbers used throughout the tests.
    checker_->maxTimeInSecondsToFillCircle = 2.0f;
    circle("LeftLegCircle", checker_->leftLegCircleParent, checker_->leftLegCircleFiller);
    circle("RightLegCircle", checker_->rightLegCircleParent, checker_->rightLegCircleFiller);
    // Keeps only the pointer to the name, which is fine for the string literals passed here.
    auto note = [this](const char* what) { return [this, what] { events_.push_back(what); }; };
    connections_.push_back(checker_->onLeftLegCircleFilled.Subscribe(note("LeftFilled")));
    connections_.push_back(checker_->onRightLegCircleFilled.Subscribe(note("RightFilled")));
    connections_.push_back(checker_->onCalibrationCompletedBeforeDelay.Subscribe(note("CompletedBeforeDelay")));
    connections_.push_back(checker_->onCalibrationCompleted.Subscribe(note("Completed")));
    connections_.push_back(checker_->onFullBodyVisible.Subscribe(note("Visible")));
    connections_.push_back(checker_->onFullBodyNotVisible.Subscribe(note("NotVisible")));
    connections_.push_back(HipFlexionCalibrationActions::onRightHighComplete.Subscribe(
        [this](float a, float b) { reports_.push_back({"RightHigh", a, b}); }));
    connections_.push_back(HipFlexionCalibrationActions::onLeftHighComplete.Subscribe(
        [this](float a, float b) { reports_.push_back({"LeftHigh", a, b}); }));
    connections_.push_back(HipFlexionCalibrationActions::onLegLengthRecorded.Subscribe(
        [this](float a, float b) { reports_.push_back({"Lengths", a, b}); }));
    // The knee events carry a single angle, so the second value of the report is a plain 0.
    connections_.push_back(KneeExtensionCalibrationActions::onLeftHighComplete.Subscribe(
        [this](float a) { reports_.push_back({"KneeLeft", a, 0}); }));
    connections_.push_back(KneeExtensionCalibrationActions::onRightHighComplete.Subscribe(
        [this](float a) { reports_.push_back({"KneeRight", a, 0}); }));
    PlaySeconds(1.0);  // standing still
  }
  void TearDown() override {
    // The handlers capture this fixture and some of them hang on static events, so the connections
    // go before the base class tears down its part.
    connections_.clear();
    LegTest::TearDown();
  }
  float LeftFill() const { return checker_->leftLegCircleFiller->fillAmount; }
  float RightFill() const { return checker_->rightLegCircleFiller->fillAmount; }
  /// Plays frames until `event` is raised (at most `limit` seconds); the seconds it took.
  double Until(const char* event, double limit = 10.0) {
    // Counts earlier occurrences first, so an event that was already raised does not end the wait.
    const size_t before = std::count(events_.begin(), events_.end(), std::string(event));
    double t = 0;
    while (t < limit && static_cast<size_t>(std::count(events_.begin(), events_.end(), std::string(event))) == before)
      t += Play(1);
    // A result of at least `limit` means the event did not come in time; tests use that to check
    // that a circle does not fill.
    return t;
  }
  // What a and b hold depends on the event: a raised and a resting foot value, two leg lengths, or
  // one knee angle.
  struct Report {
    std::string what;
    float a, b;
  };

  BBunnyAutoCalibrationChecker* checker_ = nullptr;
  std::vector<std::string> events_;
  std::vector<Report> reports_;
  std::vector<Connection> connections_;
};

TEST_F(AutoCalibration, EachCircleFillsAfterTheGraceSecondAndBothCompleteTheCalibration) {
  Set(Pose::LeftUp(1.0f, 1.0f));
  PlaySeconds(1.0);
  EXPECT_TRUE(checker_->isLeftLegUp);
  EXPECT_NEAR(LeftFill(), 0.0f, 0.02f);  // 1 s of grace
  PlaySeconds(1.0);
  EXPECT_NEAR(LeftFill(), 0.5f, 0.03f);
  // The 2 s already played are added, so the total is grace plus fill.
  EXPECT_NEAR(2.0 + Until("LeftFilled"), 3.0, kFrameTolerance);
  EXPECT_TRUE(checker_->isLeftCalibrated);
  ASSERT_EQ(reports_.size(), 1u);
  // The "Left" circle stores the raised left foot as the right high and the resting right foot.
  EXPECT_EQ(reports_[0].what, "RightHigh");
  EXPECT_FLOAT_EQ(reports_[0].a, 2.5f);
  EXPECT_FLOAT_EQ(reports_[0].b, 3.5f);

  Set(Pose::Rest());
  PlaySeconds(1.0);
  Set(Pose::RightUp(1.0f, 1.2f));
  EXPECT_NEAR(Until("RightFilled"), 3.0, kFrameTolerance);
  // The second circle adds two reports, its own high and the leg lengths, because both legs are
  // now known.
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_EQ(reports_[1].what, "LeftHigh");
  // The foot was lifted by 1.2 from its resting 3.5, which leaves 2.3.
  EXPECT_FLOAT_EQ(reports_[1].a, 2.3f);
  EXPECT_FLOAT_EQ(reports_[1].b, 3.5f);
  EXPECT_EQ(reports_[2].what, "Lengths");  // right knee-foot, left knee-foot
  // The foot rose 1.2 but the knee only 1.0, so the right distance shrinks from 2.0 to 1.8 while
  // the left stays 2.0.
  EXPECT_FLOAT_EQ(reports_[2].a, 1.8f);
  EXPECT_FLOAT_EQ(reports_[2].b, 2.0f);
  // The event before the delay is checked one frame after the fill; the final one follows about 2
  // s later.
  Play(1);
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "CompletedBeforeDelay"), 1);
  EXPECT_NEAR(Until("Completed"), 2.0, kFrameTolerance);
  // Three more seconds with the leg still up show that neither the completion nor the left fill is
  // raised twice.
  PlaySeconds(3.0);
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "Completed"), 1);
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "LeftFilled"), 1);
}

TEST_F(AutoCalibration, AMovingFootDrainsTheCircleAtFillSpeedAndStillnessResumesFromThere) {
  Set(Pose::LeftUp());
  PlaySeconds(2.0);
  const float half = LeftFill();
  EXPECT_NEAR(half, 0.5f, 0.03f);
  for (int i = 0; i < 30; ++i) {  // 0.5 s of a shaking foot (0.02 per sample)
    Pose p = Pose::LeftUp();
    p.leftFootY += (i % 2) ? 0.02f : 0.0f;
    Set(p);
    Play(1);
  }
  // Half a second at the fill speed of 0.5 per second takes off 0.25, so about 0.25 is left.
  EXPECT_NEAR(LeftFill(), half - 0.25f, 0.04f);  // less the frames the sampler needs to notice
  EXPECT_EQ(checker_->leftLegCircleFiller->color, checker_->circleFillerTurningOffColor);
  // Held still again: the circle drains on until the foot has counted as still for 0.3 s,
  // then fills on from where it was.
  Set(Pose::LeftUp());
  float low = LeftFill();
  double drained = 0;
  // Ends on the first frame where the fill rises, leaving in `low` the value just before it. The 1
  // s cap keeps a circle that does not recover from looping forever.
  while (drained < 1.0 && LeftFill() <= low) {
    low = LeftFill();
    drained += Play(1);
  }
  EXPECT_NEAR(drained, 0.3 + 2 * test::kFrame, kFrameTolerance);
  // Only the missing part has to be filled, with no new second of grace: from 0.1 it would take
  // 0.9 * 2 = 1.8 s.
  EXPECT_NEAR(Until("LeftFilled"), (1.0f - low) * 2.0f, kFrameTolerance);
  EXPECT_EQ(checker_->leftLegCircleFiller->color, checker_->circleGreenFillerColor);
}

TEST_F(AutoCalibration, LiftingTheOtherLegDuringAFillStartsItsCircleAfresh) {
  Set(Pose::LeftUp());
  PlaySeconds(2.0);
  EXPECT_NEAR(LeftFill(), 0.5f, 0.03f);
  Set(Pose::RightUp());
  // This second is the right leg's own grace, so its circle is still empty below and needs 2 s
  // more.
  PlaySeconds(1.0);
  EXPECT_TRUE(checker_->isRightLegUp);
  EXPECT_FALSE(checker_->isLeftLegUp);
  EXPECT_LT(LeftFill(), 0.01f);  // quick fade of the abandoned circle
  EXPECT_NEAR(RightFill(), 0.0f, 0.02f);
  EXPECT_NEAR(1.0 + Until("RightFilled"), 3.0, kFrameTolerance);
  EXPECT_FALSE(checker_->isLeftCalibrated);
  // The half-filled left circle must not count as done when the other leg takes over.
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "LeftFilled"), 0);
}

TEST_F(AutoCalibration, FeetExactlyTheLimitApartMarkNoLegAndEndAHold) {
  auto feet = [](float left, float right) {
    Pose p = Pose::Rest();
    p.leftFootY = left;
    p.rightFootY = right;
    return p;
  };
  // With one foot at zero the difference is exactly 0.1f, free of rounding, so this tests the
  // limit itself and not a value near it.
  Set(feet(0.0f, 0.1f));
  PlaySeconds(3.0);
  EXPECT_FALSE(checker_->isLeftLegUp);
  EXPECT_FALSE(checker_->isRightLegUp);
  Set(Pose::LeftUp());
  PlaySeconds(2.0);
  EXPECT_TRUE(checker_->isCalibrating);
  // Two seconds of holding less the grace give about 1 s on the timer, so there is a running hold
  // for the next step to end.
  EXPECT_GT(checker_->currentTime, 0.9f);
  Set(feet(0.0f, 0.1f));
  // A single frame at the limit is enough to clear the timer and stop the filling.
  Play(1);
  EXPECT_FLOAT_EQ(checker_->currentTime, 0.0f);
  EXPECT_FALSE(checker_->_startLeftLegCircleForwardGreenFilling);
}

TEST_F(AutoCalibration, VisibilityNeedsConfidenceAboveTheLimitAndAllBarsGreen) {
  Set(Pose::LeftUp());
  PlaySeconds(2.0);
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.2f;  // exactly the limit: stays visible
  Play(3);
  EXPECT_TRUE(checker_->isBodyVisible);
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.19f;
  Play(1);
  EXPECT_FALSE(checker_->isBodyVisible);
  EXPECT_FLOAT_EQ(checker_->currentTime, 0.0f);  // the hold was reset
  // With the bars off, neither 0.2 nor the high 0.9 further down may bring the body back; both
  // conditions are needed.
  tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = false;
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.2f;  // and stays hidden
  Play(3);
  EXPECT_FALSE(checker_->isBodyVisible);
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.9f;
  Play(3);
  EXPECT_FALSE(checker_->isBodyVisible);
  // Comparing the whole log also shows that hiding was announced once and that nothing was raised
  // while the body stayed hidden.
  EXPECT_EQ(events_, (std::vector<std::string>{"NotVisible"}));
  // Partly out of the frame: the raised leg never fills its circle.
  EXPECT_GE(Until("LeftFilled", 8.0), 8.0);
  tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = true;
  Play(1);
  EXPECT_TRUE(checker_->isBodyVisible);
  EXPECT_EQ(events_.back(), "Visible");
  // The leg was up all along, yet the full 3 s are needed: the hold starts afresh when the body
  // becomes visible.
  EXPECT_NEAR(Until("LeftFilled"), 3.0, kFrameTolerance);
}

TEST_F(AutoCalibration, NoJointsNoDetection) {
  vision::MoveNetSinglePoseSample::bodyJoints.reset();
  // Longer than the 3 s a full hold takes, so a leg wrongly detected would have had time to raise
  // an event.
  PlaySeconds(5.0);
  EXPECT_FALSE(checker_->isLeftLegUp);
  EXPECT_FALSE(checker_->isRightLegUp);
  EXPECT_TRUE(events_.empty());
}

TEST_F(AutoCalibration, AngleModeCalibratesTheKneeAnglesWithCorrectPosture) {
  // The checker's callbacks below read these locals by reference, so assigning to them moves the
  // knees or turns the body.
  float left = 60.0f, right = 5.0f;
  bool posture = false;
  checker_->isAngle = true;
  // The left knee's 60 lies above this limit and the right knee's 5 below it, so only the left leg
  // counts as raised.
  checker_->angleRangeCalibration = 45.0f;
  checker_->leftKneeAngle = [&] { return left; };
  checker_->rightKneeAngle = [&] { return right; };
  checker_->isCorrectBodyAngle = [&] { return posture; };
  EXPECT_GE(Until("LeftFilled", 5.0), 5.0);  // facing the camera: never
  posture = true;
  EXPECT_NEAR(Until("LeftFilled"), 3.0, kFrameTolerance);
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.back().what, "KneeLeft");
  EXPECT_FLOAT_EQ(reports_.back().a, 60.0f);
  // Swaps the roles without a rest between: 4 is now below the limit and 70 above it.
  left = 4.0f;
  right = 70.0f;
  EXPECT_NEAR(Until("RightFilled"), 3.0, kFrameTolerance);
  // The lengths are reported last, so the knee's own report is the one before it.
  EXPECT_EQ(reports_[reports_.size() - 2].what, "KneeRight");
  EXPECT_EQ(reports_.back().what, "Lengths");
  Play(1);
  EXPECT_TRUE(checker_->_isCalibrationCompleted);

  checker_->ResetCalibrationValues();
  // Hidden by hand after the first reset, so that the second one has to show the circle again.
  checker_->leftLegCircleParent->SetActive(false);
  EXPECT_FALSE(checker_->isLeftCalibrated);
  EXPECT_FALSE(checker_->_isCalibrationCompleted);
  checker_->ResetCalibrationValues();
  EXPECT_TRUE(checker_->leftLegCircleParent->activeSelf());
}

}  // namespace
}  // namespace pp::games::common
