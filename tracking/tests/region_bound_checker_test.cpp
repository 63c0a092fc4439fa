// The body-in-frame check against joints placed around four bars: right x 3, left x -3,
// top y 4, bottom y -4 (symmetric about the view's centre line, as on the calibration screen).
#include <gtest/gtest.h>

#include <memory>

#include "pp/core/world.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/vision/movenet_single_pose_sample.h"

namespace pp::tracking {
namespace {

using vision::BodyJoints;
using vision::QVRBodyPart;

// Builds the four bars, a checker that refers to them and a set of joints inside all limits. Each
// test moves joints or recolours bars from there and reads the result from the bar colours and the
// static flag.
class RegionCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bar = [&](const char* name, Vec2 pos) {
      auto& o = world_.CreateObject(name);
      o.transform().SetPosition({pos.x, pos.y, 0});
      auto& r = o.AddComponent<SpriteRenderer>();
      r.color = Color::White();
      return Ref<SpriteRenderer>(&r);
    };
    checker_ = &world_.CreateObject("Checker").AddComponent<QVRStickmanRegionBoundCheckerMovenet>();
    checker_->rightRegion = bar("Right", {3, 0});
    checker_->leftRegion = bar("Left", {-3, 0});
    checker_->topRegion = bar("Top", {0, 4});
    checker_->bottomRegion = bar("Bottom", {0, -4});
    // The order matters: the redBar numbers in the cases below index this list as right 0, left 1,
    // top 2, bottom 3.
    checker_->allRegions = {checker_->rightRegion, checker_->leftRegion, checker_->topRegion, checker_->bottomRegion};
    // A frame of zero length gets the component started without moving the clock.
    world_.Frame(0.0);
    // A standing child well inside: x in -1..1, y (downward) from -3 (nose) to 3 (feet).
    for (int i = 0; i < vision::kBodyPartCount; ++i)
      inside_[static_cast<size_t>(i)] = {-1.0f + 2.0f * static_cast<float>(i % 2), -3.0f + 0.5f * static_cast<float>(i)};
  }
  // The published joints are static and would otherwise be seen by the next test.
  void TearDown() override { vision::MoveNetSinglePoseSample::bodyJoints.reset(); }

  bool Red(const Ref<SpriteRenderer>& bar) const { return bar->color == checker_->overlappingRegionColor; }
  bool Green(const Ref<SpriteRenderer>& bar) const { return bar->color == checker_->correctPositionColor; }

  World world_;
  QVRStickmanRegionBoundCheckerMovenet* checker_ = nullptr;
  BodyJoints inside_{};
};

TEST_F(RegionCheck, EachLimitColoursItsBarAndTheFlagFollows) {
  struct Case {
    const char* what;
    QVRBodyPart part;
    Vec2 at;
    int redBar;  // index into allRegions, -1: all green
  };
  // Joint y grows downward and bar y upward, so the sign flips before comparing: a nose at -4.2
  // stands at 4.2, above the top bar at 4. The limits are strict, and a joint exactly on one
  // leaves its bar green.
  const Case cases[] = {
      {"all inside", QVRBodyPart::Nose, {0.0f, -3.0f}, -1},
      {"joint exactly on the right bar", QVRBodyPart::LeftHand, {3.0f, 0.0f}, -1},
      {"joint exactly on the top bar's y", QVRBodyPart::LeftFoot, {0.5f, 4.0f}, -1},
      {"hand beyond the right bar", QVRBodyPart::LeftHand, {3.01f, 0.0f}, 0},
      {"hand beyond the left bar", QVRBodyPart::RightHand, {-3.5f, 0.0f}, 1},
      {"head above the top of the picture", QVRBodyPart::Nose, {0.0f, -4.2f}, 2},
      {"foot below the bottom of the picture", QVRBodyPart::RightFoot, {0.5f, 4.3f}, 3},
  };
  // One checker serves all cases in turn, so a bar that went red must also turn green again in the
  // next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy each time, so that only the joint under test can cross a limit.
    BodyJoints joints = inside_;
    joints[static_cast<size_t>(c.part)] = c.at;
    checker_->Check(&joints);
    for (int i = 0; i < 4; ++i) {
      const auto& bar = checker_->allRegions[static_cast<size_t>(i)];
      EXPECT_EQ(Red(bar), i == c.redBar) << "bar " << i;
      EXPECT_EQ(Green(bar), i != c.redBar) << "bar " << i;
    }
    EXPECT_EQ(QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen, c.redBar < 0);
  }
}

TEST_F(RegionCheck, PublishedJointsAreReadEveryFrameAndUnseenJointsAtTheOriginCount) {
  // The later edits go through this same shared pointer, and the checker has to notice them
  // without the joints being published anew.
  vision::MoveNetSinglePoseSample::bodyJoints = std::make_shared<BodyJoints>(inside_);
  world_.Frame(1.0 / 60);
  EXPECT_TRUE(QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen);
  // Never-detected joints read (0, 0) and take part: here they are inside.
  (*vision::MoveNetSinglePoseSample::bodyJoints)[0] = {};
  world_.Frame(1.0 / 60);
  EXPECT_TRUE(QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen);
  (*vision::MoveNetSinglePoseSample::bodyJoints)[0] = {0.0f, -5.0f};
  // A y of -5 means 5 in the bars' upward direction, past the top bar at 4.
  world_.Frame(1.0 / 60);
  EXPECT_TRUE(Red(checker_->topRegion));
  EXPECT_FALSE(QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen);
}

TEST_F(RegionCheck, WithoutJointsTheBarsKeepTheirColoursAndTheFlagIsRecomputed) {
  vision::MoveNetSinglePoseSample::bodyJoints.reset();
  for (const auto& bar : checker_->allRegions) bar->color = checker_->correctPositionColor;
  checker_->bottomRegion->color = checker_->overlappingRegionColor;
  // Preset to the opposite of the expected result, so the check fails if the flag is not worked
  // out again from the bar colours.
  QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = true;
  world_.Frame(1.0 / 60);
  EXPECT_TRUE(Red(checker_->bottomRegion));
  EXPECT_TRUE(Green(checker_->rightRegion));
  EXPECT_FALSE(QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen);
  checker_->bottomRegion->color = checker_->correctPositionColor;
  world_.Frame(1.0 / 60);
  EXPECT_TRUE(QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen);
  // No images to test: the flag keeps its value.
  checker_->allRegions.clear();
  // Set to false because a plain "all are green" test over an empty list would give true, which
  // would reveal a recalculation.
  QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = false;
  world_.Frame(1.0 / 60);
  EXPECT_FALSE(QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen);
}

}  // namespace
}  // namespace pp::tracking
