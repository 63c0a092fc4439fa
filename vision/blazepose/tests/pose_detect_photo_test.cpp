// The person detector on the shared photos: one person where there is one, none elsewhere.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "pp/image/image.h"
#include "pp/image/render_texture.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/blazepose/pose_detect.h"
#include "pp/vision/file_util.h"

namespace pp::vision::blazepose {
namespace {

std::optional<std::filesystem::path> FindModel() {
  const auto path = FileUtil::StreamingAssetsFolder() / "pose_detection.tflite";
  if (std::filesystem::is_regular_file(path)) return path;
  return std::nullopt;
}

struct Photo {
  const char* file;
  bool person;
  bool upright;  // standing or sitting up: keypoint 1 (size and rotation point) above keypoint 0
  AspectMode mode = AspectMode::Fill;
  bool wholeBody = true;  // hips in the picture, so keypoint 0 (body centre) is too
};

TEST(PoseDetectPhotos, FindsThePersonOnlyWhereThereIsOne) {
  const auto model = FindModel();
  if (!model) {
    if (testsupport::RunningUnderCi()) FAIL() << "model missing under CI: pose_detection.tflite";
    GTEST_SKIP() << "model not found: pose_detection.tflite (run scripts/setup or set PEBBLE_PALS_MODELS)";
  }
  PoseDetect detect(model->string());
  EXPECT_EQ(detect.inputWidth(), 224);
  EXPECT_EQ(detect.KeypointsCount(), 4);
  ASSERT_EQ(detect.anchors().size(), 2254u);

  // The driver crops camera frames to the model's square (Fill), which keeps head and feet of a
  // landscape camera picture. Portrait photos are letterboxed instead (Fit, black bars), as a
  // whole-body view would be framed: a Fill crop cuts the head off the standing photos, and
  // this detector finds people by their head.
  const Photo photos[] = {
      {"media/coral_squat.bmp", true, true, AspectMode::Fit},
      {"media/tfex_standing_businessman.jpeg", true, true, AspectMode::Fit},
      {"media/tfex_tree_pose_one_leg.jpeg", true, true, AspectMode::Fit},
      {"media/tfjs_face_closeup_portrait.jpg", true, true, AspectMode::Fit, false},
      {"media/mps_seated_floor_leg_extended.jpg", true, true},
      {"media/skimage_astronaut.png", true, true, AspectMode::Fill, false},
      {"media/skimage_negative_coffee.png", false, false},
      {"media/tfex_negative_table.jpg", false, false},
  };
  for (const auto& p : photos) {
    SCOPED_TRACE(p.file);
    PP_REQUIRE_SHARED_FILE(path, p.file);
    std::string error;
    auto img = LoadImageFile(path, &error);
    ASSERT_TRUE(img) << error;
    RenderTexture rt;
    rt.Assign(*img);
    const char* env = std::getenv("PP_DETECT_MODE");
    const AspectMode mode = env ? (std::string(env) == "fit" ? AspectMode::Fit : AspectMode::Fill) : p.mode;
    detect.SetResizeOptions({detect.inputWidth(), detect.inputHeight(), 0, false, false, mode});
    detect.sourceWrap = WrapMode::Border;
    detect.Invoke(rt);
    const auto r = detect.GetResults(PoseDetect::kInlineScoreThreshold, 0.3f);
    if (std::getenv("PP_PRINT_DETECTIONS"))
      std::printf("%s score %.3f rect %.3f %.3f %.6f %.6f kp0 %.3f %.3f kp1 %.3f %.3f candidates %zu\n", p.file,
                  r.score, r.rect.x, r.rect.y, r.rect.width, r.rect.height, r.IsNegative() ? 0 : r.keypoints[0].x,
                  r.IsNegative() ? 0 : r.keypoints[0].y, r.IsNegative() ? 0 : r.keypoints[1].x,
                  r.IsNegative() ? 0 : r.keypoints[1].y, detect.results().size());
    if (!p.person) {
      EXPECT_TRUE(r.IsNegative()) << "score " << r.score;
      continue;
    }
    ASSERT_FALSE(r.IsNegative());
    EXPECT_GE(r.score, PoseDetect::kInlineScoreThreshold);
    ASSERT_EQ(r.keypoints.size(), 4u);
    // The box is the head's; keypoint 0 (the body centre) lies below it and keypoint 1 (the
    // circle point beyond the head) above keypoint 0 when upright.
    EXPECT_TRUE(Rect({0, 0, 1, 1}).Contains(r.rect.center()));
    if (p.wholeBody) {
      EXPECT_TRUE(Rect({0, 0, 1, 1}).Contains(r.keypoints[0])) << r.keypoints[0].x << ", " << r.keypoints[0].y;
      EXPECT_GT(r.keypoints[0].y, r.rect.yMax());  // body centre below the head
    }
    if (p.upright) {
      EXPECT_LT(r.keypoints[1].y, r.keypoints[0].y);
    }
  }
}

}  // namespace
}  // namespace pp::vision::blazepose
