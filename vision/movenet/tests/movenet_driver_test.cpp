/*
 * Checks the MoveNet pose driver and the components that read its joints without running a real
 * network. A scripted model turns the red value of a frame into keypoints, so each expected
 * coordinate can be worked out by hand. A frame enters through OnTextureUpdate, is inferred inline
 * or on a worker, is filtered, and then reaches the joints when the world runs a frame. The joints
 * and the leg scores are static members shared by the tests of this process, which is why several
 * tests reset the array before or after use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/render/camera.h"
#include "pp/vision/movenet_output.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/qvr_movenet_body_data.h"
#include "pp/vision/qvr_movenet_markers.h"

namespace pp::vision {
namespace {

using Results = std::vector<KeypointResult>;

// Stands in for the network: the keypoints it "finds" are a function of the frame's top-left
// red value, written one by one with a pause so that a reader racing the writer would see a
// mix of two frames.
class ScriptedModel final : public MoveNetModel {
 public:
  std::chrono::milliseconds perKeypoint{0};
  int prepared = 0;
  float (*confidenceOf)(int) = [](int) { return 0.9f; };

  // Copies the one value it needs out of the texture, so RunPrepared never touches the image and
  // can run on another thread while the camera moves on.
  void PrepareInput(const RenderTexture& t) override {
    tag_ = t.image().at(0, 0).r / 255.0f;
    ++prepared;
  }
  void RunPrepared(std::span<KeypointResult> out) override {
    for (size_t j = 0; j < out.size(); ++j) {
      out[j] = {tag_, 0.5f, confidenceOf(static_cast<int>(j))};
      if (perKeypoint.count()) std::this_thread::sleep_for(perKeypoint);
    }
  }
  // The inline path: the same two steps as the worker path, but into own_, which GetResults
  // exposes as a view. Before the first Invoke that view is empty.
  void Invoke(const RenderTexture& t) override {
    PrepareInput(t);
    own_.resize(kMoveNetKeypointCount);
    RunPrepared(own_);
  }
  std::span<const KeypointResult> GetResults() const override { return own_; }
  const ResizeMaterial& transformMat() const override { return material_; }

 private:
  float tag_ = 0;
  Results own_;
  ResizeMaterial material_{Mat4::Identity(), {0.5f, 1, 0.25f, 0}};
};


// A uniform frame whose red value ends up as the x of every keypoint: red 51 gives 51 / 255 = 0.2,
// red 255 gives 1.0.
RenderTexturePtr Tagged(uint8_t red) {
  auto t = std::make_shared<RenderTexture>(8, 8);
  t->mutableImage().Fill({red, 0, 0, 255});
  return t;
}

// The raw pointers do not own anything: the world holds the driver and the view, and the model
// belongs to whoever called the factory. The model pointer stays null until the factory has run.
struct DriverFixture : ::testing::Test {
  World world;
  MoveNetSinglePoseSample* driver = nullptr;
  CameraView* view = nullptr;
  ScriptedModel* model = nullptr;

  // Everything the driver reads at start, the factory above all, has to be set before the closing
  // world.Frame, because that call starts the component and loads the model.
  void Make(bool multiThreaded, std::chrono::milliseconds perKeypoint = {}) {
    Object& o = world.CreateObject("pose");
    view = &world.CreateObject("view").AddComponent<CameraView>();
    view->size = {100, 200};
    view->transform().SetPosition({50, 100, 0});  // corners (0, 0) and (100, 200)
    driver = &o.AddComponent<MoveNetSinglePoseSample>();
    driver->cameraView.Reset(view);
    driver->multiThreaded = multiThreaded;
    driver->modelFactory = [this, perKeypoint](const std::string&) {
      auto m = std::make_unique<ScriptedModel>();
      m->perKeypoint = perKeypoint;
      model = m.get();
      return std::unique_ptr<MoveNetModel>(std::move(m));
    };
    world.Frame(1.0 / 60.0);  // start
  }
};

TEST(MoveNetOutput, RowsAreYXScore) {
  std::vector<float> out(17 * 3, 0.0f);
  // Row 4 begins at index 3 * 4 = 12 and holds y, x, score. The decoded value has x first, so 0.25
  // and 0.75 change places.
  out[3 * 4 + 0] = 0.25f;
  out[3 * 4 + 1] = 0.75f;
  out[3 * 4 + 2] = 0.9f;
  std::array<KeypointResult, 17> r{};
  DecodeMoveNetOutput(out, r);
  EXPECT_EQ(r[4], (KeypointResult{0.75f, 0.25f, 0.9f}));
  EXPECT_EQ(kMoveNetConnections[11], (std::pair<int, int>{8, 10}));
}

TEST_F(DriverFixture, CornerMappingThresholdAndScores) {
  Make(false);
  // The background confidence of 0.1 lies under the 0.3 threshold, so only the entries overwritten
  // below can produce a joint or a line.
  Results r(17, KeypointResult{0.5f, 0.5f, 0.1f});
  r[10] = {0.2f, 0.1f, 0.5f};  // RIGHT_WRIST: the picture's left hand
  r[8] = {0.2f, 0.5f, 0.3f};   // RIGHT_ELBOW exactly at the threshold: counts
  r[16] = {0.9f, 0.9f, 0.6f};  // RIGHT_ANKLE
  r[15] = {0.1f, 0.9f, 0.2f};  // LEFT_ANKLE, under the threshold
  r[14] = {0.4f, 0.7f, 0.25f};
  r[13] = {0.6f, 0.7f, 0.75f};
  driver->PublishBodyJoints(r);
  driver->DrawResult(r);
  const auto& joints = *MoveNetSinglePoseSample::bodyJoints;
  // Left and right are swapped between model and body parts. Joint y keeps the model's downward
  // direction: 0.1 * 200 = 20, not 180.
  EXPECT_EQ(joints[static_cast<size_t>(QVRBodyPart::LeftHand)], (Vec2{20, 20}));
  EXPECT_EQ(joints[static_cast<size_t>(QVRBodyPart::LeftElbow)], (Vec2{20, 100}));
  EXPECT_EQ(joints[static_cast<size_t>(QVRBodyPart::LeftFoot)], (Vec2{90, 180}));
  EXPECT_EQ(joints[static_cast<size_t>(QVRBodyPart::RightFoot)], (Vec2{0, 0}));  // never confident
  // The mean of both ankles, (0.6 + 0.2) / 2 = 0.4, with the one under the threshold included.
  EXPECT_FLOAT_EQ(MoveNetSinglePoseSample::legConfidenceScore, 0.4f);
  EXPECT_FLOAT_EQ(MoveNetSinglePoseSample::leftKneeConfidenceScore, 0.25f);
  EXPECT_FLOAT_EQ(MoveNetSinglePoseSample::rightKneeConfidenceScore, 0.75f);

  // The skeleton is drawn upright: elbow-wrist (row 11) from height 100 to 180.
  const auto& lines = driver->draw->applied();
  // Only connection 8-10 has two confident ends; the ankle at 14-16 is confident but its knee, at
  // 0.25, is not. Drawing flips y, so the elbow is at (1 - 0.5) * 200 = 100 and the wrist at 180,
  // giving centre 140 and length 80.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].center.x, 20, 1e-4);
  EXPECT_NEAR(lines[0].center.y, 140, 1e-4);
  EXPECT_NEAR(lines[0].length, 80, 1e-4);
  EXPECT_FLOAT_EQ(lines[0].width, 0.04f);

  // Under the threshold: the joint keeps its last confident place; the scores still follow.
  r[10].confidence = 0.29f;
  // If the threshold were ignored, this move would show as a hand at x = 90 instead of 20.
  r[10].x = 0.9f;
  r[16].confidence = 0.0f;
  driver->PublishBodyJoints(r);
  EXPECT_EQ(joints[static_cast<size_t>(QVRBodyPart::LeftHand)], (Vec2{20, 20}));
  EXPECT_FLOAT_EQ(MoveNetSinglePoseSample::legConfidenceScore, 0.1f);
  EXPECT_EQ(MoveNetSinglePoseSample::FormatThreshold(0.5f), "0.50");
  EXPECT_EQ(MoveNetSinglePoseSample::FormatThreshold(0.333f), "0.33");
}

TEST_F(DriverFixture, KalmanPassesRunOnEveryCameraFrame) {
  Make(false);
  EXPECT_TRUE(driver->NeedsDetectionUpdate());
  driver->KalmanFilterPassesAndShowToCamera();  // nothing to filter yet
  EXPECT_FALSE(driver->filteredResult);

  driver->OnTextureUpdate(Tagged(255));  // tag 1.0, inline
  ASSERT_TRUE(driver->results);
  ASSERT_TRUE(driver->filteredResult);
  // With a target of 1.0 the shortfall tells the number of passes apart: about 0.0003 after
  // thirty, about 0.0099 after the single pass below.
  EXPECT_NEAR((*driver->filteredResult)[0].x, 0.99967f, 2e-5);  // 30 passes on the first frame
  EXPECT_EQ(view->material.uvRect, (Vec4{0.5f, 1, 0.25f, 0}));   // shown like the model input
  EXPECT_EQ(view->texture->image().at(0, 0).r, 255);

  // A separate driver gives the single-pass case a filter with no history; reusing the first one
  // would start close to the target.
  World w2;
  auto& d2 = w2.CreateObject("pose").AddComponent<MoveNetSinglePoseSample>();
  d2.multiThreaded = false;
  d2.kalmanFilterPasses = 0;  // still one pass
  d2.modelFactory = [](const std::string&) { return std::unique_ptr<MoveNetModel>(new ScriptedModel); };
  w2.Frame(1.0 / 60.0);
  d2.OnTextureUpdate(Tagged(255));
  EXPECT_NEAR((*d2.filteredResult)[0].x, 0.990099f, 1e-5);
}

// The per-frame result carries the camera frame and both keypoint sets; the published joints
// come from it on every update, with a view (its plane) or without one (model coordinates),
// and whether or not anything is drawn.
TEST_F(DriverFixture, FrameResultFeedsTheJointsWithOrWithoutAView) {
  Make(false);
  std::vector<uint64_t> seen;
  auto c = driver->OnFrame.Subscribe([&](const MoveNetFrame& f) { seen.push_back(f.camera.id); });
  driver->OnTextureUpdate(Tagged(51));  // tag 0.2: every keypoint at (0.2, 0.5)
  driver->OnTextureUpdate(Tagged(51));
  ASSERT_TRUE(driver->frame);
  // Inline, each camera frame yields one result, so ids count up from 1 and sourceFrameId equals
  // the camera id. On the worker path the two may differ.
  EXPECT_EQ(seen, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(driver->frame->camera.id, 2u);
  EXPECT_EQ(driver->frame->sourceFrameId, 2u);
  EXPECT_EQ(driver->frame->camera.width, 8);
  EXPECT_EQ(driver->frame->keypoints[0], (KeypointResult{0.2f, 0.5f, 0.9f}));
  EXPECT_EQ(driver->frame->filtered[0], (*driver->filteredResult)[0]);
  // Joints are published by the world's frame, not by OnTextureUpdate, so this step must come
  // before they are read.
  world.Frame(1.0 / 60.0);
  const Vec2 nose = (*MoveNetSinglePoseSample::bodyJoints)[0];
  EXPECT_NEAR(nose.x, 100 * driver->frame->filtered[0].x, 1e-3);
  EXPECT_NEAR(nose.y, 200 * driver->frame->filtered[0].y, 1e-3);

  world.Destroy(view->object());
  world.Frame(1.0 / 60.0);
  // The joints come from filtered values, so many updates with the same frame bring the filter
  // within 0.001 of the raw (0.2, 0.5).
  for (int i = 0; i < 200; ++i) driver->OnTextureUpdate(Tagged(51));
  world.Frame(1.0 / 60.0);
  EXPECT_NEAR((*MoveNetSinglePoseSample::bodyJoints)[0].x, 0.2f, 1e-3);  // the unit square
  EXPECT_NEAR((*MoveNetSinglePoseSample::bodyJoints)[0].y, 0.5f, 1e-3);
  EXPECT_TRUE(driver->draw->applied().empty());  // nothing drawn without a view
}

TEST_F(DriverFixture, WorkerHandOverNeverShowsAHalfWrittenResult) {
  Make(true, std::chrono::milliseconds(1));  // ~17 ms per inference
  std::vector<float> seenTags;
  for (int f = 0; f < 120; ++f) {
    // The red value runs from 1 to 120 here, so no two frames share a tag and none has tag 0. A
    // result mixed from two frames would therefore show unequal x values.
    driver->OnTextureUpdate(Tagged(static_cast<uint8_t>(f % 200 + 1)));
    if (driver->results) {
      const float tag = (*driver->results)[0].x;
      for (const auto& k : *driver->results) ASSERT_EQ(k.x, tag) << "frame " << f;
      if (seenTags.empty() || seenTags.back() != tag) seenTags.push_back(tag);
    }
    world.Frame(1.0 / 60.0);
    // At about 4 ms per camera frame, several frames arrive during one 17 ms inference, which is
    // what makes the dropped-frame count rise.
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  // Lets the running task finish first, so the frame and the counters are not changing while they
  // are checked.
  driver->WaitForTask();
  ASSERT_TRUE(driver->frame);
  EXPECT_LE(driver->frame->sourceFrameId, driver->frame->camera.id);  // may lag behind the camera
  EXPECT_GT(driver->inferenceCount(), 5u);
  EXPECT_GT(driver->droppedFrames(), 0u);  // frames that arrived while a task ran
  EXPECT_GT(seenTags.size(), 5u);
  // Between inferences the filter keeps moving toward the latest result.
  const float before = (*driver->filteredResult)[0].x;
  driver->KalmanFilterPassesAndShowToCamera();
  EXPECT_NE((*driver->filteredResult)[0].x, before);
}

TEST_F(DriverFixture, AModelThatCannotLoadLeavesJointsAtZero) {
  // Must exist before world.Frame, since the factory throws during start and the driver logs the
  // error there.
  LogCapture logs;
  Object& o = world.CreateObject("pose");
  auto& d = o.AddComponent<MoveNetSinglePoseSample>();
  d.fileName = "missing.tflite";
  d.modelFactory = [](const std::string& f) -> std::unique_ptr<MoveNetModel> {
    throw std::runtime_error(f + ": no such file");
  };
  world.Frame(1.0 / 60.0);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "missing.tflite"));
  d.OnTextureUpdate(Tagged(9));
  EXPECT_FALSE(d.results);
  // The array exists even though loading failed, so readers of the joints find zeros rather than a
  // null pointer.
  ASSERT_TRUE(MoveNetSinglePoseSample::bodyJoints);
  for (const auto& j : *MoveNetSinglePoseSample::bodyJoints) EXPECT_EQ(j, (Vec2{0, 0}));
}

TEST(QVRMoveNetBodyData, FirstInstanceWinsAndSharesTheDriverArray) {
  // Drops an array left by an earlier test, so that both instances begin with arrays of their own.
  MoveNetSinglePoseSample::bodyJoints.reset();
  World world;
  auto& first = world.CreateObject("a").AddComponent<QVRMoveNetBodyData>();
  auto& second = world.CreateObject("b").AddComponent<QVRMoveNetBodyData>();
  EXPECT_EQ(QVRMoveNetBodyData::instance(), &first);
  ASSERT_TRUE(second.bodyJoints);
  EXPECT_NE(second.bodyJoints, first.bodyJoints);
  (*second.bodyJoints)[0] = {5, 5};
  // The static lookup reads the first instance's array, so the (5, 5) written to the second one
  // does not show.
  EXPECT_EQ(QVRMoveNetBodyData::BodyPartPosition(QVRBodyPart::Nose), (Vec2{0, 0}));

  MoveNetSinglePoseSample::bodyJoints = std::make_shared<BodyJoints>();
  (*MoveNetSinglePoseSample::bodyJoints)[static_cast<size_t>(QVRBodyPart::RightKnee)] = {3, 4};
  world.Frame(1.0 / 60.0);
  EXPECT_EQ(first.bodyJoints, MoveNetSinglePoseSample::bodyJoints);  // the same array
  EXPECT_EQ(QVRMoveNetBodyData::BodyPartPosition(QVRBodyPart::RightKnee), (Vec2{3, 4}));
  world.Destroy(first.object());
  world.Frame(1.0 / 60.0);
  // The second component is still alive but does not take over when the first is destroyed.
  EXPECT_EQ(QVRMoveNetBodyData::instance(), nullptr);
  MoveNetSinglePoseSample::bodyJoints.reset();
}

TEST(Markers, FollowTheJointsAndHideFeetWithoutConfidence) {
  World world;
  MoveNetSinglePoseSample::bodyJoints = std::make_shared<BodyJoints>();
  auto& joints = *MoveNetSinglePoseSample::bodyJoints;
  joints[static_cast<size_t>(QVRBodyPart::Nose)] = {1, 2};
  joints[static_cast<size_t>(QVRBodyPart::LeftFoot)] = {-1, 3};
  joints[static_cast<size_t>(QVRBodyPart::RightFoot)] = {1, 3};
  auto& smiley = world.CreateObject("face").AddComponent<QVRSmileyFaceMovenet>();
  Object& l = world.CreateObject("l");
  Object& r = world.CreateObject("r");
  auto& feet = world.CreateObject("feet").AddComponent<QVRSpriteFollowFeets>();
  feet.leftFoot.Reset(&l);
  feet.rightFoot.Reset(&r);
  // Exactly 0.2 still hides the feet; they appear only above it, as 0.21 shows further down.
  MoveNetSinglePoseSample::legConfidenceScore = 0.2f;
  world.Frame(1.0 / 60.0);
  // Markers negate the joint's y and go 0.2 lower: -2 - 0.2 = -2.2 for the nose and -3 - 0.2 =
  // -3.2 for a foot. Hidden feet are moved as well.
  EXPECT_NEAR(smiley.transform().position().y, -2.2f, 1e-6);
  EXPECT_EQ(smiley.transform().position().x, 1.0f);
  EXPECT_FALSE(l.activeSelf());
  EXPECT_FALSE(r.activeSelf());
  EXPECT_NEAR(l.transform().position().y, -3.2f, 1e-6);
  MoveNetSinglePoseSample::legConfidenceScore = 0.21f;
  world.Frame(1.0 / 60.0);
  EXPECT_TRUE(l.activeSelf());
  EXPECT_TRUE(r.activeSelf());
  EXPECT_EQ(r.transform().position().x, 1.0f);
  MoveNetSinglePoseSample::bodyJoints.reset();
}

TEST(FrameRateMeter, SmoothsAndSurvivesAPause) {
  World world;
  auto& meter = world.CreateObject("fps").AddComponent<QVRMovenetOptimizerBasedOnFPS>();
  // 400 frames are eight simulated seconds, enough for the smoothed value to settle within 0.1 of
  // 50.
  world.Run(400, 1.0 / 50.0);
  EXPECT_NEAR(meter.displayValue, 50.0f, 0.1f);
  // At time scale zero both the frame time and its divisor are zero. The average has to stay
  // finite and keep its last value, or one pause would spoil every later reading.
  world.time().SetTimeScale(0.0f);
  world.Run(10, 1.0 / 50.0);
  EXPECT_TRUE(std::isfinite(meter.avg));
  EXPECT_NEAR(meter.displayValue, 50.0f, 0.1f);
  // Scaled frame time is 0.02 * 0.5 = 0.01 s; divided by 0.5 it is 0.02 s again, hence 50. Without
  // the division the reading would drift toward 100.
  world.time().SetTimeScale(0.5f);
  world.Run(10, 1.0 / 50.0);
  EXPECT_NEAR(meter.displayValue, 50.0f, 0.1f);  // frame time / time scale = real frame time
}

}  // namespace
}  // namespace pp::vision
