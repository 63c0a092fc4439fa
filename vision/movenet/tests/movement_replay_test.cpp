// Movement recordings through the MoveNet driver: a real video recorded and replayed gives the
// same published body parts frame for frame; a synthetic leg raise gives the hip angles and
// timing it was made with, at the level games read.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "pp/camera/camera_system.h"
#include "pp/core/world.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/movement/recorder.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/qvr_movenet_body_data.h"
#include "pp/vision/webcam_input.h"

namespace pp::vision {
namespace {

namespace fs = std::filesystem;

// What games read after each engine frame.
struct Published {
  BodyJoints joints;
  float leg, leftKnee, rightKnee;
  bool operator==(const Published&) const = default;
};

// One pose object as the game scenes build it: camera input, driver, a camera view as the
// plane (corners (0, 0) and (1, 1)), and the body-part lookup.
struct PoseScene {
  MoveNetSinglePoseSample* driver = nullptr;
  WebCamInput* input = nullptr;
  explicit PoseScene(World& world, const std::string& model = "") {
    Object& o = world.CreateObject("pose");
    input = &o.AddComponent<WebCamInput>();
    driver = &o.AddComponent<MoveNetSinglePoseSample>();
    auto& view = world.CreateObject("view").AddComponent<CameraView>();
    view.size = {1, 1};
    view.transform().SetPosition({0.5f, 0.5f, 0});
    driver->cameraView.Reset(&view);
    driver->fileName = model;
    driver->multiThreaded = false;
    world.CreateObject("lookup").AddComponent<QVRMoveNetBodyData>();
  }
};

Published Read() {
  Published p{};
  for (int b = 0; b < kBodyPartCount; ++b) p.joints[static_cast<size_t>(b)] = QVRMoveNetBodyData::BodyPartPosition(static_cast<QVRBodyPart>(b));
  p.leg = MoveNetSinglePoseSample::legConfidenceScore;
  p.leftKnee = MoveNetSinglePoseSample::leftKneeConfidenceScore;
  p.rightKnee = MoveNetSinglePoseSample::rightKneeConfidenceScore;
  return p;
}

// Runs `frames` engine frames of 1/60 s; returns what was published after each frame that
// brought a new camera frame.
std::vector<Published> RunFrames(World& world, PoseScene& scene, int frames) {
  std::vector<Published> out;
  uint64_t last = 0;
  for (int i = 0; i < frames; ++i) {
    world.Frame(1.0 / 60.0);
    if (scene.driver->frame && scene.driver->frame->camera.id != last) {
      last = scene.driver->frame->camera.id;
      out.push_back(Read());
    }
  }
  return out;
}

fs::path TempFile(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("pp_replay_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / name;
}

TEST(MovementReplay, ARecordedVideoReplaysToTheSameBodyPartsFrameForFrame) {
  PP_REQUIRE_SHARED_FILE(model, "models/movenet_single_pose_lightning_ptq.tflite");
  PP_REQUIRE_SHARED_FILE(video, "media/tfjs_pose_squats.mp4");
  const fs::path file = TempFile("squats.jsonl");
  constexpr int kFrames = 4 * 60;  // 4 s of the video (about 20 camera frames)
  std::vector<Published> live;
  {
    MoveNetSinglePoseSample::bodyJoints.reset();
    World world;
    world.screen().width = 720;
    world.screen().height = 1280;
    world.AddSystem<camera::CameraSystem>().UseVideoFile(video);
    movement::Header header;
    header.source = video.filename().string();
    auto& recorder = world.AddSystem<movement::Recorder>(file, header);
    ASSERT_TRUE(recorder.ok()) << recorder.error();
    PoseScene scene(world, model.string());
    live = RunFrames(world, scene, kFrames);
    ASSERT_TRUE(recorder.Finish()) << recorder.error();
    EXPECT_EQ(recorder.frames(), live.size());
    ASSERT_GT(live.size(), 10u);
    const auto& cam = scene.driver->frame->camera;  // the video's own geometry
    EXPECT_EQ(cam.width, scene.input->webCamTexture->width());
    EXPECT_EQ(cam.height, scene.input->webCamTexture->height());
    EXPECT_EQ(cam.rotation, 0);
    EXPECT_EQ(cam.mirrorHorizontal, scene.input->isFrontFacing);
  }
  // No pixels: a few hundred bytes per frame, and only the format's own fields.
  const auto bytes = fs::file_size(file);
  EXPECT_LT(bytes / live.size(), 1024u);
  const auto loaded = movement::Load(file);
  ASSERT_TRUE(loaded.recording) << loaded.error;
  EXPECT_EQ(loaded.recording->frames.size(), live.size());

  for (int pass = 0; pass < 2; ++pass) {  // and the same again: replays are repeatable
    MoveNetSinglePoseSample::bodyJoints.reset();
    World world;
    world.AddSystem<movement::Replay>(*loaded.recording, false);
    PoseScene scene(world, "no-model-needed.tflite");
    const auto replayed = RunFrames(world, scene, kFrames + 30);
    EXPECT_TRUE(scene.driver->replaying());
    EXPECT_FALSE(scene.driver->moveNet);
    EXPECT_FALSE(scene.input->enabled());  // no camera opened
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) ASSERT_EQ(replayed[i], live[i]) << "camera frame " << i;
  }
  MoveNetSinglePoseSample::bodyJoints.reset();
  fs::remove_all(file.parent_path());
}

// A synthetic left-leg raise to 90 degrees, replayed through the driver with its Kalman
// filter: the published knee rises like the hip angle it was made with (the picture's thigh
// length shrinks with its cosine), on time within the filter's lag.
TEST(MovementReplay, SyntheticLegRaisesGiveTheirHipAnglesAndTiming) {
  synth::Options o;
  o.exercise = synth::Exercise::HipFlexion;
  o.reps = 2;
  o.holdSeconds = 2;
  o.side = synth::Side::Alternate;
  o.noise = 0.002;
  o.dropRate = 0.01;
  const auto rec = synth::Synthesize(o);
  MoveNetSinglePoseSample::bodyJoints.reset();
  World world;
  world.AddSystem<movement::Replay>(rec, false);
  PoseScene scene(world);
  auto part = [](QVRBodyPart p) { return QVRMoveNetBodyData::BodyPartPosition(p); };
  float restThigh[2] = {0, 0};
  std::vector<double> times;
  std::vector<double> angle[2];
  const int frames = static_cast<int>(synth::Duration(o) * 60) + 2;
  for (int i = 0; i < frames; ++i) {
    world.Frame(1.0 / 60.0);
    if (!scene.driver->frame) continue;
    const double t = scene.driver->frame->camera.time - 1.0 / 60.0;  // replay starts at the first frame
    const float thigh[2] = {part(QVRBodyPart::LeftKnee).y - part(QVRBodyPart::LeftHip).y,
                            part(QVRBodyPart::RightKnee).y - part(QVRBodyPart::RightHip).y};
    if (t > 1.0 && t < 1.5)
      for (int s = 0; s < 2; ++s) restThigh[s] = thigh[s];
    times.push_back(t);
    for (int s = 0; s < 2; ++s)
      angle[s].push_back(restThigh[s] > 0 ? std::acos(std::clamp(thigh[s] / restThigh[s], -1.0f, 1.0f)) * 180 / M_PI : 0);
  }
  ASSERT_GT(restThigh[0], 0.1f);
  const auto reps = synth::PlanReps(o);
  for (size_t r = 0; r < reps.size(); ++r) {
    const int side = reps[r].side == synth::Side::Left ? 0 : 1;
    SCOPED_TRACE("rep " + std::to_string(r));
    double maxHeld = 0, minHeld = 180, crossUp = -1, crossDown = -1;
    for (size_t i = 0; i < times.size(); ++i) {
      const double t = times[i], a = angle[side][i];
      if (t > reps[r].holdStart + 0.4 && t < reps[r].holdEnd) {
        maxHeld = std::max(maxHeld, a);
        minHeld = std::min(minHeld, a);
      }
      if (crossUp < 0 && t > reps[r].start && a > 45) crossUp = t;
      if (crossUp > 0 && crossDown < 0 && t > reps[r].holdEnd && a < 45) crossDown = t;
      // The other leg stays down.
      if (t > reps[r].start && t < reps[r].end) {
        EXPECT_LT(angle[1 - side][i], 25) << "t " << t;
      }
    }
    EXPECT_NEAR(minHeld, 90, 12);
    EXPECT_NEAR(maxHeld, 90, 12);
    const double mid = (reps[r].start + reps[r].holdStart) / 2, midDown = (reps[r].holdEnd + reps[r].end) / 2;
    EXPECT_GT(crossUp, mid - 0.05);
    EXPECT_LT(crossUp, mid + 0.3);  // the Kalman filter's lag
    EXPECT_GT(crossDown, midDown - 0.05);
    EXPECT_LT(crossDown, midDown + 0.3);
  }
  MoveNetSinglePoseSample::bodyJoints.reset();
}

}  // namespace
}  // namespace pp::vision
