// Face detector decoding and suppression on hand-made outputs, and the anchor grid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pp/vision/face/face_detect.h"
#include "pp/vision/geometry/rect_transformation.h"

namespace pp::vision::face {
namespace {

FaceDetectResult Box(float score, Rect r) { return {score, r, std::vector<Vec2>(6)}; }

TEST(FaceDetect, AnchorGridHas896AnchorsInOutputOrder) {
  const auto anchors = geometry::SsdAnchorsCalculator::Generate(FaceDetect::AnchorOptions(128, 128));
  ASSERT_EQ(anchors.size(), 896u);
  // Stride 8: 16 x 16 cells, two anchors each; then the shared 8 x 8 grid, six per cell.
  EXPECT_FLOAT_EQ(anchors[0].x, 0.5f / 16);
  EXPECT_FLOAT_EQ(anchors[1].x, 0.5f / 16);
  EXPECT_FLOAT_EQ(anchors[2].x, 1.5f / 16);
  // 16 * 16 * 2 = 512 anchors precede the coarse grid, so 512..517 share its first cell and 518
  // starts the next column.
  EXPECT_FLOAT_EQ(anchors[512].x, 0.5f / 8);
  EXPECT_FLOAT_EQ(anchors[517].x, 0.5f / 8);
  EXPECT_FLOAT_EQ(anchors[518].x, 1.5f / 8);
  EXPECT_FLOAT_EQ(anchors[895].y, 7.5f / 8);
  EXPECT_FLOAT_EQ(anchors[895].width, 1.0f);
}

TEST(FaceDetect, DecodesBoxesAndKeypointsRelativeToTheirAnchor) {
  const std::vector<geometry::SsdAnchor> anchors{{0.25f, 0.5f, 1, 1}, {0.75f, 0.5f, 1, 1}};
  // Sixteen floats per anchor: four for the box, then x and y of six keypoints. Anchor 1's row
  // therefore starts at 16, and a keypoint offset left at zero decodes to the anchor's centre.
  std::vector<float> boxes(2 * 16, 0.0f);
  // Anchor 1: centre moved by (+12.8, -6.4) px, 32 x 64 px, keypoint 0 at +6.4 px in x.
  boxes[16 + 0] = 12.8f;
  boxes[16 + 1] = -6.4f;
  boxes[16 + 2] = 32.0f;
  boxes[16 + 3] = 64.0f;
  boxes[16 + 4] = 6.4f;
  const std::vector<float> scores{-5.0f, 2.0f};  // sigmoid 0.0067 and 0.881
  std::vector<FaceDetectResult> results;
  DecodeFaceDetections(boxes, scores, anchors, 6, 128, 128, 0.5f, results);
  // Anchor 0 scores 0.0067, below the 0.5 threshold, so the single result comes from anchor 1.
  ASSERT_EQ(results.size(), 1u);
  const auto& r = results[0];
  EXPECT_NEAR(r.score, 1.0f / (1.0f + std::exp(-2.0f)), 1e-6f);
  // Centre x is 0.75 + 12.8 / 128 = 0.85 and width 32 / 128 = 0.25; the rect holds its corner, so
  // half the width comes off.
  EXPECT_NEAR(r.rect.x, 0.85f - 0.125f, 1e-6f);
  EXPECT_NEAR(r.rect.y, 0.45f - 0.25f, 1e-6f);
  EXPECT_NEAR(r.rect.width, 0.25f, 1e-6f);
  EXPECT_NEAR(r.rect.height, 0.5f, 1e-6f);
  ASSERT_EQ(r.keypoints.size(), 6u);
  EXPECT_NEAR(r.keypoints[0].x, 0.8f, 1e-6f);
  // Keypoints are relative to the anchor, not to the moved box: y stays 0.5 although the box
  // centre went to 0.45.
  EXPECT_NEAR(r.keypoints[5].y, 0.5f, 1e-6f);
  // One row of 16 values for two anchors has to be rejected.
  EXPECT_THROW(DecodeFaceDetections(std::vector<float>(16), scores, anchors, 6, 128, 128, 0.5f, results),
               std::invalid_argument);
}

TEST(FaceDetect, SuppressionCases) {
  // b lies inside a and covers 3 / 10 of it: IoU exactly 0.3f.
  const Rect a{0, 0, 10, 1}, b{2, 0, 3, 1};
  // Exact equality matters: the first case rests on the overlap equalling the threshold, and a
  // value one rounding step lower would no longer test that boundary.
  ASSERT_EQ(geometry::RectExtension::IntersectionOverUnion(a, b), 0.3f);
  struct Case {
    const char* what;
    std::vector<FaceDetectResult> in;
    std::vector<float> keptScores;
    std::vector<float> keptX;
  };
  // Expected lists run in descending score, whatever the input order. keptX tells which box
  // survived a tie: a starts at 0, b at 2.
  const Case cases[] = {
      {"IoU exactly 0.3 drops the weaker", {Box(0.8f, b), Box(0.9f, a)}, {0.9f}, {0.0f}},
      {"equal scores: the earlier anchor first", {Box(0.9f, b), Box(0.9f, a)}, {0.9f}, {2.0f}},
      {"just under 0.3 both stay", {Box(0.8f, {2, 0, 2.9f, 1}), Box(0.9f, a)}, {0.9f, 0.8f}, {0.0f, 2.0f}},
      {"a zero-width box never suppresses nor is suppressed",
       {Box(0.95f, {2, 0, 0, 1}), Box(0.9f, a), Box(0.85f, {2, 0, 0, 1})},
       {0.95f, 0.9f, 0.85f},
       {2.0f, 0.0f, 2.0f}},
      {"apart boxes both stay", {Box(0.7f, {30, 3, 1, 1}), Box(0.9f, a)}, {0.9f, 0.7f}, {0.0f, 30.0f}},
  };
  for (const Case& c : cases) {
    std::vector<FaceDetectResult> kept;
    SuppressFaces(c.in, 0.3f, 100, kept);
    ASSERT_EQ(kept.size(), c.keptScores.size()) << c.what;
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_FLOAT_EQ(kept[i].score, c.keptScores[i]) << c.what;
      EXPECT_FLOAT_EQ(kept[i].rect.x, c.keptX[i]) << c.what;
    }
  }
  // The 100-face limit stops early.
  std::vector<FaceDetectResult> many;
  // Boxes 1 wide and 20 apart never overlap, so only the limit can cut 150 down to 100.
  for (int i = 0; i < 150; ++i) many.push_back(Box(0.5f, {static_cast<float>(20 * i), 0, 1, 1}));
  std::vector<FaceDetectResult> kept;
  SuppressFaces(many, 0.3f, FaceDetect::MAX_FACE_NUM, kept);
  EXPECT_EQ(kept.size(), 100u);
}

}  // namespace
}  // namespace pp::vision::face
