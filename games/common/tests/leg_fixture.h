// Shared set-up of the leg input tests: a world stepped at 60 frames per second and a body
// whose feet and knees the test moves (world units, y growing downward in the picture).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "pp/core/world.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/vision/movenet_single_pose_sample.h"

namespace pp::games::common::test {

using vision::QVRBodyPart;

inline constexpr double kFrame = 1.0 / 60.0;

/// Standing at rest: knees at y 1.5, feet at y 3.5 (leg length 2), feet 0.6 apart.
struct Pose {
  float leftKneeY = 1.5f, rightKneeY = 1.5f;
  float leftFootY = 3.5f, rightFootY = 3.5f;
  static Pose Rest() { return {}; }
  /// The picture's left leg lifted: knee up by `knee`, foot by `foot`.
  static Pose LeftUp(float knee = 1.0f, float foot = 1.0f) { return {1.5f - knee, 1.5f, 3.5f - foot, 3.5f}; }
  static Pose RightUp(float knee = 1.0f, float foot = 1.0f) { return {1.5f, 1.5f - knee, 3.5f, 3.5f - foot}; }
};

class LegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vision::MoveNetSinglePoseSample::bodyJoints = std::make_shared<vision::BodyJoints>();
    vision::MoveNetSinglePoseSample::legConfidenceScore = 0.9f;
    vision::MoveNetSinglePoseSample::leftKneeConfidenceScore = 0.9f;
    vision::MoveNetSinglePoseSample::rightKneeConfidenceScore = 0.9f;
    tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = true;
    Set(Pose::Rest());
  }
  void TearDown() override {
    world_.reset();
    vision::MoveNetSinglePoseSample::bodyJoints.reset();
    vision::MoveNetSinglePoseSample::legConfidenceScore = 0.0f;
    vision::MoveNetSinglePoseSample::leftKneeConfidenceScore = 0.0f;
    vision::MoveNetSinglePoseSample::rightKneeConfidenceScore = 0.0f;
    tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = false;
  }
  static void Put(QVRBodyPart part, float x, float y) {
    (*vision::MoveNetSinglePoseSample::bodyJoints)[static_cast<size_t>(part)] = {x, y};
  }
  static void Set(const Pose& p) {
    Put(QVRBodyPart::LeftKnee, -0.3f, p.leftKneeY);
    Put(QVRBodyPart::RightKnee, 0.3f, p.rightKneeY);
    Put(QVRBodyPart::LeftFoot, -0.3f, p.leftFootY);
    Put(QVRBodyPart::RightFoot, 0.3f, p.rightFootY);
  }
  /// Frames of 1/60 s; returns the seconds played.
  double Play(int frames) {
    for (int i = 0; i < frames; ++i) world_->Frame(kFrame);
    return frames * kFrame;
  }
  double PlaySeconds(double s) { return Play(static_cast<int>(s * 60.0 + 0.5)); }

  std::unique_ptr<World> world_ = std::make_unique<World>();
};

}  // namespace pp::games::common::test
