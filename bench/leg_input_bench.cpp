// Per-frame cost of the leg input: the body-in-frame check (four bars), the knee-range
// progress, the hold-to-calibrate checker with its foot sampler and the leg-raise controller
// with its holds, on joints that move through raises of alternating legs. The empty world's
// frame is the baseline the frame loop itself costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "pp/core/world.h"
#include "pp/games/common/bb_leg_lift_controller.h"
#include "pp/games/common/bbunny_auto_calibration_checker.h"
#include "pp/games/common/bbunny_hip_flexion_calibration_calls.h"
#include "pp/games/common/hip_flexion_data.h"
#include "pp/render/renderer.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/vision/movenet_single_pose_sample.h"

namespace {
using namespace pp;
using vision::QVRBodyPart;

// Drives the leg-input components with made-up joints and times whole world frames.
// BM_LegInputFrame allocates the static joint array, links the components through shared FloatRefs
// and object references, then alternates Pose with World::Frame. Pose overwrites that array in
// place, so it must not run before the allocation. BM_EmptyFrame times a world with nothing added.
void Pose(int frame) {
  auto& j = *vision::MoveNetSinglePoseSample::bodyJoints;
  // Every joint is rewritten on each call, which clears the lift an earlier frame gave the other
  // leg. Joint 4, for instance, lands at x 0, y -1.
  for (int i = 0; i < vision::kBodyPartCount; ++i) j[static_cast<size_t>(i)] = {0.2f * (i % 3) - 0.2f, -3.0f + 0.5f * i};
  // A raise every 2 s, left and right in turn.
  const float phase = std::sin(static_cast<float>(frame) * 3.14159f / 120.0f);
  // The sine's period is 240 frames and its negative half becomes 0, so a lift lasts 120 frames,
  // peaks at 1 on frame 60 and is followed by 120 frames of rest.
  const float lift = phase > 0 ? phase : 0.0f;
  // The side changes on multiples of 240, where the lift is back at zero: frames 0 to 239 are
  // left, 240 to 479 right.
  const bool left = (frame / 240) % 2 == 0;
  j[static_cast<size_t>(left ? QVRBodyPart::LeftKnee : QVRBodyPart::RightKnee)].y = 1.5f - lift;
  j[static_cast<size_t>(left ? QVRBodyPart::LeftFoot : QVRBodyPart::RightFoot)].y = 3.5f - lift;
}

void BM_EmptyFrame(benchmark::State& state) {
  World w;
  for (auto _ : state) w.Frame(1.0 / 60.0);
}
BENCHMARK(BM_EmptyFrame);

void BM_LegInputFrame(benchmark::State& state) {
  vision::MoveNetSinglePoseSample::bodyJoints = std::make_shared<vision::BodyJoints>();
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.9f;
  vision::MoveNetSinglePoseSample::leftKneeConfidenceScore = 0.9f;
  vision::MoveNetSinglePoseSample::rightKneeConfidenceScore = 0.9f;
  World w;
  auto& check = w.CreateObject("Check").AddComponent<tracking::QVRStickmanRegionBoundCheckerMovenet>();
  auto bar = [&](const char* name, Vec2 at) {
    auto& o = w.CreateObject(name);
    o.transform().SetPosition({at.x, at.y, 0});
    Ref<SpriteRenderer> r(&o.AddComponent<SpriteRenderer>());
    check.allRegions.push_back(r);
    return r;
  };
  check.rightRegion = bar("Right", {4, 0});
  check.leftRegion = bar("Left", {-4, 0});
  check.topRegion = bar("Top", {0, 4.2f});
  check.bottomRegion = bar("Bottom", {0, -4.2f});
  w.CreateObject("Data").AddComponent<games::common::HipFlexionData>();
  auto left = std::make_shared<FloatRef>("left"), right = std::make_shared<FloatRef>("right"),
       rom = std::make_shared<FloatRef>("rom");
  auto& calls = w.CreateObject("Calls").AddComponent<games::common::BBunnyHipFlexionCalibrationCalls>();
  calls.leftLegVal = left;
  calls.rightLegVal = right;
  // Matches Pose: the raised knee goes from y 1.5 to 0.5 at full lift, so the minimum is the
  // larger number.
  calls.currentMinL = calls.currentMinR = 1.5f;
  calls.currentMaxL = calls.currentMaxR = 0.5f;
  auto& auto_ = w.CreateObject("Auto").AddComponent<games::common::BBunnyAutoCalibrationChecker>();
  for (const char* name : {"LeftLegCircle", "RightLegCircle"}) {
    auto& c = w.CreateObject(name);
    auto& f = w.CreateObject("Filler", &c).AddComponent<ui::Image>();
    (name[0] == 'L' ? auto_.leftLegCircleParent : auto_.rightLegCircleParent).Reset(&c);
    (name[0] == 'L' ? auto_.leftLegCircleFiller : auto_.rightLegCircleFiller).Reset(&f);
  }
  auto& lift = w.CreateObject("Lift").AddComponent<games::common::BBLegLiftController>();
  lift.leftVal = left;
  lift.rightVal = right;
  lift.rangeOfMotionValue = rom;
  int frame = 0;
  for (auto _ : state) {
    Pose(frame++);
    w.Frame(1.0 / 60.0);
  }
  benchmark::DoNotOptimize(rom->Value());
  // The joints are static, so they are released here rather than outliving the benchmark.
  vision::MoveNetSinglePoseSample::bodyJoints.reset();
}
BENCHMARK(BM_LegInputFrame);

}  // namespace

BENCHMARK_MAIN();
