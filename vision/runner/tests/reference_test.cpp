// Every model on a real photo, ours against the official runtime (reference runner), and the
// single-pose model against its published keypoints.
//
// Tolerances (see docs/vision-runner.md):
// - Float models: per output, max |ours - reference| <= 1e-3 x the output's largest magnitude.
//   Both sides run fp32 kernels that differ only in summation order and SIMD width (AVX here,
//   WebAssembly SIMD128 there), so differences are rounding noise: measured 1e-7..1e-5 relative
//   on the detector, mesh and landmark outputs, and up to 3e-4 on the landmark models'
//   segmentation logits, which pass through the most layers.
// - Single-pose (8-bit) model vs the reference runner: 2 output quanta (0.01). The int8 kernels
//   requantise in float where the reference uses fixed-point multipliers, which can move a
//   value by one step; on every input tried so far the outputs were identical.
// - Single-pose vs the published CSV: 0.05 in x and y (about 10 pixels of the 192 input; the
//   largest miss measured is 0.034). The CSV does not say how its input was resized, and the
//   8-bit model's scores react strongly to resampling: ours (equal to the reference runner's on
//   the same input) differ from the CSV's by up to 0.46, with bilinear and with area resizing
//   alike. So scores are checked only as "the person is found": every keypoint above 0.1 and the
//   mean above 0.4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model_test_support.h"
#include "pp/vision/tflite.h"

namespace pp::tflite {
namespace {

using testing::PhotoRgb;
using testing::ReadBytes;
using testing::ReferenceOutputs;
using testing::ToFloatTensor;

struct Case {
  const char* model;
  const char* photo;
};

std::vector<float> AsFloats(const void* p, size_t bytes) {
  std::vector<float> v(bytes / 4);
  std::memcpy(v.data(), p, v.size() * 4);
  return v;
}

class ReferenceTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReferenceTest, MatchesTheOfficialRuntime) {
  const Case c = GetParam();
  PP_REQUIRE_MODEL(model, c.model);
  PP_REQUIRE_SHARED_FILE(photo, c.photo);
  Interpreter interpreter(ReadBytes(model), {.threads = 2});
  interpreter.AllocateTensors();
  Tensor& in = interpreter.Input(0);
  ASSERT_EQ(in.shape().size(), 4u);
  auto rgb = PhotoRgb(photo, in.shape()[2], in.shape()[1]);
  const bool quantizedInput = in.type() == TensorType::UInt8;
  const std::vector<uint8_t> input = quantizedInput ? rgb : ToFloatTensor(rgb);
  in.CopyFrom(std::as_bytes(std::span(input)));
  interpreter.Invoke();

  std::string why;
  auto reference = ReferenceOutputs(model, input, &why);
  if (!reference) {
    if (pp::testsupport::RunningUnderCi()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  ASSERT_EQ(static_cast<int>(reference->size()), interpreter.outputCount());
  for (int i = 0; i < interpreter.outputCount(); ++i) {
    const Tensor& out = interpreter.Output(i);
    ASSERT_EQ(out.type(), TensorType::Float32);
    ASSERT_EQ((*reference)[static_cast<size_t>(i)].size(), out.byteSize()) << out.name();
    const auto ours = AsFloats(out.data(), out.byteSize());
    const auto ref = AsFloats((*reference)[static_cast<size_t>(i)].data(), out.byteSize());
    float largest = 0, worst = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
      ASSERT_TRUE(std::isfinite(ours[k])) << out.name() << "[" << k << "]";
      largest = std::max(largest, std::fabs(ref[k]));
      worst = std::max(worst, std::fabs(ours[k] - ref[k]));
    }
    const float allowed = quantizedInput ? 0.01f : 1e-3f * largest;
    EXPECT_LE(worst, allowed) << c.model << " output " << i << " (" << out.name() << "), largest " << largest;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllModels, ReferenceTest,
    ::testing::Values(Case{"movenet_single_pose_lightning_ptq.tflite", "media/coral_squat.bmp"},
                      Case{"movenet_single_pose_lightning_ptq.tflite", "media/tfex_tree_pose_one_leg.jpeg"},
                      Case{"face_detection_short_range.tflite", "media/tfjs_face_closeup_portrait.jpg"},
                      Case{"face_landmark.tflite", "media/tfjs_face_closeup_portrait.jpg"},
                      Case{"pose_detection.tflite", "media/tfex_standing_businessman.jpeg"},
                      Case{"pose_landmark_lite.tflite", "media/tfex_tree_pose_one_leg.jpeg"},
                      Case{"pose_landmark_full.tflite", "media/mps_seated_floor_leg_extended.jpg"},
                      Case{"pose_landmark_heavy.tflite", "media/tfex_standing_businessman.jpeg"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = std::string(info.param.model).substr(0, std::string(info.param.model).find('.')) + "_" +
                         std::to_string(info.index);
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The pose detector's inverted-residual blocks run fused, row range by row range (one range per
// thread; with more threads only the larger images). Against the official runtime at 1 thread
// (most blocks fused) and at 2 and 3 (ranges ending mid-image, windows reaching back into the
// previous range); 2 and 3 threads fuse the same blocks and compute every pixel the same way,
// so they agree exactly.
TEST(PoseDetector, FusedBlocksMatchTheOfficialRuntimeAtAnyThreadCount) {
  PP_REQUIRE_MODEL(model, "pose_detection.tflite");
  PP_REQUIRE_SHARED_FILE(photo, "media/tfex_standing_businessman.jpeg");
  const auto bytes = ReadBytes(model);
  std::vector<uint8_t> input;
  std::vector<std::vector<float>> results;
  for (int threads : {1, 2, 3}) {
    Interpreter interpreter(bytes, {.threads = threads});
    interpreter.AllocateTensors();
    EXPECT_EQ(interpreter.fusedChainCount(), threads == 1 ? 11 : 5) << threads << " threads";
    EXPECT_EQ(interpreter.sparseOperatorCount(), 38);
    Tensor& in = interpreter.Input(0);
    input = ToFloatTensor(PhotoRgb(photo, in.shape()[2], in.shape()[1]));
    in.CopyFrom(std::as_bytes(std::span(input)));
    interpreter.Invoke();
    const Tensor& out = interpreter.Output(0);
    results.push_back(AsFloats(out.data(), out.byteSize()));
  }
  EXPECT_EQ(results[1], results[2]);
  std::string why;
  auto reference = ReferenceOutputs(model, input, &why);
  if (!reference) {
    if (pp::testsupport::RunningUnderCi()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const auto ref = AsFloats((*reference)[0].data(), (*reference)[0].size());
  ASSERT_EQ(ref.size(), results[0].size());
  float largest = 0;
  for (float v : ref) largest = std::max(largest, std::fabs(v));
  for (size_t r = 0; r < results.size(); ++r) {
    float worst = 0;
    for (size_t k = 0; k < ref.size(); ++k) worst = std::max(worst, std::fabs(results[r][k] - ref[k]));
    EXPECT_LE(worst, 1e-3f * largest) << r + 1 << " threads";
  }
}

TEST(MoveNet, MatchesThePublishedKeypointsOnTheSquatPhoto) {
  PP_REQUIRE_MODEL(model, "movenet_single_pose_lightning_ptq.tflite");
  PP_REQUIRE_SHARED_FILE(photo, "media/coral_squat.bmp");
  PP_REQUIRE_SHARED_FILE(csv, "models/movenet_single_pose_lightning_ptq_reference.csv");
  Interpreter interpreter(ReadBytes(model), {.threads = 1, .useGpuDelegate = true});
  interpreter.AllocateTensors();
  Tensor& in = interpreter.Input(0);
  ASSERT_EQ(in.type(), TensorType::UInt8);
  ASSERT_EQ(in.shape(), (std::vector<int>{1, 192, 192, 3}));
  const auto rgb = PhotoRgb(photo, 192, 192);
  in.CopyFrom(std::as_bytes(std::span(rgb)));
  interpreter.Invoke();
  const auto out = interpreter.Output(0).As<float>();
  ASSERT_EQ(interpreter.Output(0).shape(), (std::vector<int>{1, 1, 17, 3}));

  std::ifstream file(csv);
  std::string line;
  std::getline(file, line);  // header
  int rows = 0;
  float scoreSum = 0;
  while (std::getline(file, line)) {
    std::istringstream s(line);
    std::string f[6];
    for (auto& field : f) std::getline(s, field, ',');
    const int k = std::stoi(f[2]);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 17);
    const float score = std::stof(f[3]), x = std::stof(f[4]), y = std::stof(f[5]);
    const float oy = out[static_cast<size_t>(k) * 3], ox = out[static_cast<size_t>(k) * 3 + 1],
                os = out[static_cast<size_t>(k) * 3 + 2];
    EXPECT_NEAR(ox, x, 0.05f) << "keypoint " << k;
    EXPECT_NEAR(oy, y, 0.05f) << "keypoint " << k;
    EXPECT_GT(os, 0.1f) << "keypoint " << k << " (published score " << score << ")";
    scoreSum += os;
    ++rows;
  }
  EXPECT_EQ(rows, 17);
  EXPECT_GT(scoreSum / 17.0f, 0.4f);
}

TEST(Interpreter, ReportsTensorsAndQuantisation) {
  PP_REQUIRE_MODEL(model, "movenet_single_pose_lightning_ptq.tflite");
  Interpreter interpreter(ReadBytes(model));
  EXPECT_EQ(interpreter.inputCount(), 1);
  EXPECT_EQ(interpreter.outputCount(), 1);
  EXPECT_EQ(interpreter.Input(0).name(), "serving_default_input:0");
  EXPECT_EQ(interpreter.Output(0).name(), "StatefulPartitionedCall:0");
  EXPECT_EQ(interpreter.Input(0).data(), nullptr);
  EXPECT_THROW(interpreter.Invoke(), ModelError);
  EXPECT_THROW(interpreter.Input(1), std::out_of_range);
  interpreter.AllocateTensors();
  void* before = interpreter.Input(0).data();
  interpreter.AllocateTensors();  // idempotent: memory stays where it is
  EXPECT_EQ(interpreter.Input(0).data(), before);
  EXPECT_THROW(interpreter.Input(0).As<float>(), ModelError);
  EXPECT_EQ(interpreter.Input(0).As<uint8_t>().size(), 192u * 192u * 3u);
  EXPECT_GT(interpreter.xnnpackOperatorCount(), 100);
  EXPECT_GT(interpreter.referenceOperatorCount(), 0);  // index arithmetic of the decoder
  const auto names = interpreter.operatorNames();
  EXPECT_EQ(names.size(), 157u);
  EXPECT_NE(std::find(names.begin(), names.end(), "GATHER_ND"), names.end());
}

}  // namespace
}  // namespace pp::tflite
