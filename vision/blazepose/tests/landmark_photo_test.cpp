// The landmark stage against two independent sources on the shared pictures: the official
// runtime (reference runner) on the very crop our stage fed the landmark model, and the MoveNet
// keypoints of the same joints on the same square picture (photos and frames of the squat
// video).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model_test_support.h"
#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/image/render_texture.h"
#include "pp/testsupport/shared_data.h"
#include "pp/video/video_decoder.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/file_util.h"
#include "pp/vision/movenet.h"

namespace pp::vision::blazepose {
namespace {

bool HaveModels() {
  const auto dir = FileUtil::StreamingAssetsFolder();
  for (const char* f : {"pose_detection.tflite", "pose_landmark_full.tflite", "movenet_single_pose_lightning_ptq.tflite"})
    if (!std::filesystem::is_regular_file(dir / f)) return false;
  return true;
}

#define PP_REQUIRE_MODELS()                                                                  \
  if (!HaveModels()) {                                                                       \
    if (testsupport::RunningUnderCi()) FAIL() << "models missing under CI";                  \
    GTEST_SKIP() << "models not found (run scripts/setup or set PEBBLE_PALS_MODELS)";        \
  }

BlazePoseOutput RunStage(const Image& img, AspectMode mode, BlazePoseSample** keep = nullptr, World* world = nullptr) {
  static World scratch;
  World& w = world ? *world : scratch;
  auto* d = &w.CreateObject("pose").AddComponent<BlazePoseSample>();
  d->aspectMode = mode;
  d->multiThreaded = false;
  d->models = BlazePoseModelLoader::Get();
  if (keep) *keep = d;
  return d->Process(img);
}

TEST(PoseLandmarkReference, TheStageMatchesTheOfficialRuntimeOnTheSameCrop) {
  PP_REQUIRE_MODELS();
  PP_REQUIRE_SHARED_FILE(photo, "media/tfex_standing_businessman.jpeg");
  auto img = LoadImageFile(photo);
  ASSERT_TRUE(img);
  World world;
  BlazePoseSample* d = nullptr;
  const BlazePoseOutput out = RunStage(*img, AspectMode::Fit, &d, &world);
  ASSERT_TRUE(out.hasLandmarks);
  tflite::Interpreter& ours = d->models->landmark->model();
  const tflite::Tensor& in = ours.Input(0);
  std::vector<uint8_t> input(in.byteSize());
  std::memcpy(input.data(), in.data(), input.size());
  std::string why;
  const auto ref = tflite::testing::ReferenceOutputs(FileUtil::StreamingAssetsFolder() / "pose_landmark_full.tflite",
                                                     input, &why);
  if (!ref) {
    if (testsupport::RunningUnderCi()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  // Landmarks (x, y, z, visibility and presence logits), pose presence and world landmarks:
  // within 1e-3 of each output's largest magnitude (both sides run fp32 kernels).
  for (int i : {0, 1, 4}) {
    SCOPED_TRACE(i);
    const tflite::Tensor& t = ours.Output(i);
    ASSERT_EQ((*ref)[static_cast<size_t>(i)].size(), t.byteSize());
    const auto mine = t.As<float>();
    std::vector<float> theirs(mine.size());
    std::memcpy(theirs.data(), (*ref)[static_cast<size_t>(i)].data(), t.byteSize());
    float largest = 0, worst = 0;
    for (size_t k = 0; k < mine.size(); ++k) {
      largest = std::max(largest, std::fabs(theirs[k]));
      worst = std::max(worst, std::fabs(mine[k] - theirs[k]));
    }
    EXPECT_LE(worst, 1e-3f * std::max(largest, 1e-6f));
  }
  // The decoded presence is the model's pose flag as is (already 0..1).
  EXPECT_FLOAT_EQ(out.landmarkScore, ours.Output(1).As<float>()[0]);
}

// MoveNet and BlazePose name thirteen of the same joints: nose, shoulders, elbows, wrists, hips,
// knees, ankles. Compared where both are sure (MoveNet score above 0.5, BlazePose visibility >=
// 0.8) and the joint is in the picture: a low MoveNet score marks its own misses (on the seated
// photo its 0.50 "ankle" lies off the picture, where BlazePose's sits on the shoe). The two
// models place a joint a few centimetres of body apart (shoulder and hip centres are defined
// differently), so the tolerance is 0.06 of the square picture for a whole body (about a
// quarter of a child's thigh, well below the distance between neighbouring joints), or a quarter
// of the shoulder width when the body is nearer and larger than that.
constexpr std::pair<int, int> kSameJoint[] = {{0, 0},   {5, 11},  {6, 12},  {7, 13},  {8, 14},  {9, 15},
                                              {10, 16}, {11, 23}, {12, 24}, {13, 25}, {14, 26}, {15, 27},
                                              {16, 28}};
constexpr float kAgreement = 0.06f;

struct Agreement {
  float worst = 0.0f;  // as a fraction of the tolerance
  int compared = 0;
};

Agreement Compare(const Image& img, AspectMode mode, MoveNet& movenet, BlazePoseOutput* keep = nullptr) {
  movenet.SetResizeOptions({movenet.inputWidth(), movenet.inputHeight(), 0, false, false, mode});
  movenet.sourceWrap = mode == AspectMode::Fit ? WrapMode::Border : WrapMode::Clamp;
  RenderTexture rt;
  rt.Assign(img);
  movenet.Invoke(rt);
  const auto kp = movenet.GetResults();
  const BlazePoseOutput bp = RunStage(img, mode);
  if (keep) *keep = bp;
  Agreement a;
  if (!bp.hasLandmarks) return a;
  const float shoulders = std::hypot(bp.landmarks[11].x - bp.landmarks[12].x, bp.landmarks[11].y - bp.landmarks[12].y);
  const float tolerance = std::max(kAgreement, 0.25f * shoulders);
  auto inside = [](float v) { return v >= 0.0f && v <= 1.0f; };
  for (const auto& [m, b] : kSameJoint) {
    const auto& k = kp[static_cast<size_t>(m)];
    const auto& l = bp.landmarks[static_cast<size_t>(b)];
    if (k.confidence <= 0.5f || l.visibility < 0.8f || !inside(l.x) || !inside(l.y)) continue;
    a.worst = std::max(a.worst, std::hypot(k.x - l.x, k.y - l.y) / tolerance);
    if (std::getenv("PP_DEBUG_AGREE")) std::printf("  joint %d/%d: movenet %.3f %.3f (%.2f)  blazepose %.3f %.3f (%.2f)  d %.3f\n", m, b, k.x, k.y, k.confidence, l.x, l.y, l.visibility, std::hypot(k.x - l.x, k.y - l.y));
    ++a.compared;
  }
  return a;
}

TEST(PoseLandmarkAgreement, TheSameJointsAsMoveNetOnEveryPhotoAndVideo) {
  PP_REQUIRE_MODELS();
  MoveNet movenet("movenet_single_pose_lightning_ptq.tflite");
  struct Photo {
    const char* file;
    AspectMode mode;
    int joints;  // at least this many compared
  };
  for (const Photo& p : {Photo{"media/tfex_standing_businessman.jpeg", AspectMode::Fit, 6},
                         Photo{"media/tfex_tree_pose_one_leg.jpeg", AspectMode::Fit, 8},
                         Photo{"media/coral_squat.bmp", AspectMode::Fit, 8},
                         Photo{"media/tfjs_face_closeup_portrait.jpg", AspectMode::Fit, 1},
                         Photo{"media/mps_seated_floor_leg_extended.jpg", AspectMode::Fill, 5},
                         Photo{"media/skimage_astronaut.png", AspectMode::Fill, 2}}) {
    SCOPED_TRACE(p.file);
    PP_REQUIRE_SHARED_FILE(path, p.file);
    auto img = LoadImageFile(path);
    ASSERT_TRUE(img);
    const Agreement a = Compare(*img, p.mode, movenet);
    EXPECT_GE(a.compared, p.joints);
    EXPECT_LT(a.worst, 1.0f);
  }
  // Frames of the squat video, from standing to the low squat: the body stays plausible too.
  PP_REQUIRE_SHARED_FILE(video, "media/tfjs_pose_squats.mp4");
  std::string error;
  auto decoder = video::VideoDecoder::Open(video, &error);
  ASSERT_TRUE(decoder) << error;
  Image frame;
  for (int n = 0; decoder->ReadFrame(frame, &error); ++n) {
    if (n % 32 != 0) continue;  // standing, going down, low
    SCOPED_TRACE(n);
    BlazePoseOutput bp;
    const Agreement a = Compare(frame, AspectMode::Fit, movenet, &bp);
    ASSERT_TRUE(bp.hasLandmarks);
    EXPECT_GE(a.compared, 4);
    EXPECT_LT(a.worst, 1.0f);
    const auto& l = bp.landmarks;
    EXPECT_LT(l[0].y, std::min(l[11].y, l[12].y));                  // nose above the shoulders
    EXPECT_LT(std::max(l[11].y, l[12].y), std::min(l[23].y, l[24].y));  // shoulders above the hips
    EXPECT_LT(std::max(l[25].y, l[26].y), std::min(l[27].y, l[28].y));  // knees above the ankles
  }
}

}  // namespace
}  // namespace pp::vision::blazepose
