// Decoding of the person detector's outputs on hand-made output arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pp/vision/blazepose/pose_detect.h"
#include "pp/vision/geometry/ssd_anchors.h"

namespace pp::vision::blazepose {
namespace {

using geometry::SsdAnchorsCalculator;

constexpr int kRow = 12;  // 4 box values + 4 keypoints
// The anchor at (0.5, 0.5): cell (3, 3) of the 7 x 7 stride-32 grid, first of its 6 anchors.
constexpr size_t kCentreAnchor = 1568 + 392 + (3 * 7 + 3) * 6;

struct Outputs {
  std::vector<geometry::SsdAnchor> anchors = SsdAnchorsCalculator::Generate(SsdAnchorsCalculator::PersonDetectorOptions(224, 224));
  std::vector<float> boxes = std::vector<float>(anchors.size() * kRow, 0.0f);
  std::vector<float> scores = std::vector<float>(anchors.size(), -20.0f);  // sigmoid ~2e-9
  std::vector<PoseDetectResult> results;
  PoseDetectResult Decode(float threshold) {
    return DecodePoseDetections(boxes, scores, anchors, 4, 224, 224, threshold, results);
  }
};

TEST(PoseDetectDecode, ScoreIsTheSigmoidOfTheLogitAgainstTheThreshold) {
  Outputs o;
  EXPECT_TRUE(o.Decode(0.2f).IsNegative());
  EXPECT_TRUE(o.results.empty());
  o.scores[7] = 0.0f;  // sigmoid 0.5
  const auto accepted = o.Decode(0.2f);
  EXPECT_FLOAT_EQ(accepted.score, 0.5f);
  EXPECT_EQ(o.results.size(), 1u);
  EXPECT_TRUE(o.Decode(0.7f).IsNegative());  // the inline driver's threshold
  EXPECT_TRUE(o.results.empty());
  o.scores[8] = std::numeric_limits<float>::quiet_NaN();  // a broken output never passes
  EXPECT_EQ(o.Decode(0.2f).score, 0.5f);
  EXPECT_EQ(o.results.size(), 1u);
}

TEST(PoseDetectDecode, BoxAndKeypointsAreRelativeToTheAnchorCentreInInputPixels) {
  Outputs o;
  ASSERT_FLOAT_EQ(o.anchors[kCentreAnchor].x, 0.5f);
  ASSERT_FLOAT_EQ(o.anchors[kCentreAnchor].y, 0.5f);
  o.scores[kCentreAnchor] = 3.0f;
  float* row = &o.boxes[kCentreAnchor * kRow];
  row[2] = 112;
  row[3] = 56;
  row[4] = 22.4f;  // keypoint 0
  row[5] = -11.2f;
  row[10] = -112;  // keypoint 3 at the left edge, bottom
  row[11] = 112;
  const auto r = o.Decode(0.7f);
  EXPECT_NEAR(r.score, 1.0f / (1.0f + std::exp(-3.0f)), 1e-6f);
  EXPECT_FLOAT_EQ(r.rect.x, 0.25f);
  EXPECT_FLOAT_EQ(r.rect.y, 0.375f);
  EXPECT_FLOAT_EQ(r.rect.width, 0.5f);
  EXPECT_FLOAT_EQ(r.rect.height, 0.25f);
  ASSERT_EQ(r.keypoints.size(), 4u);
  EXPECT_NEAR(r.keypoints[0].x, 0.6f, 1e-6f);
  EXPECT_NEAR(r.keypoints[0].y, 0.45f, 1e-6f);
  EXPECT_FLOAT_EQ(r.keypoints[1].x, 0.5f);
  EXPECT_FLOAT_EQ(r.keypoints[3].x, 0.0f);
  EXPECT_FLOAT_EQ(r.keypoints[3].y, 1.0f);

  // A box centre offset from the first anchor (0.5/28, 0.5/28): the anchor's own size is unused.
  o.scores.assign(o.scores.size(), -20.0f);
  o.scores[0] = 3.0f;
  o.boxes[0] = 24;  // centre x = 4 + 24 px = 28 px
  o.boxes[2] = 56;
  o.boxes[3] = 56;
  const auto first = o.Decode(0.7f);
  EXPECT_FLOAT_EQ(first.rect.x, 0.0f);
  EXPECT_FLOAT_EQ(first.rect.y, (4.0f - 28.0f) / 224.0f);
}

TEST(PoseDetectDecode, BestFirstAndEqualScoresKeepAnchorOrder) {
  Outputs o;
  o.scores[20] = 1.0f;
  o.scores[10] = 1.0f;
  o.boxes[10 * kRow + 2] = 10;  // tell the two apart by width
  o.boxes[20 * kRow + 2] = 20;
  EXPECT_FLOAT_EQ(o.Decode(0.2f).rect.width, 10.0f / 224);
  o.scores[2000] = 2.0f;
  o.boxes[2000 * kRow + 2] = 30;
  const auto best = o.Decode(0.2f);
  EXPECT_FLOAT_EQ(best.rect.width, 30.0f / 224);
  ASSERT_EQ(o.results.size(), 3u);
  EXPECT_FLOAT_EQ(o.results[1].rect.width, 10.0f / 224);
  EXPECT_FLOAT_EQ(o.results[2].rect.width, 20.0f / 224);
}

TEST(PoseDetectDecode, OutputsShorterThanTheAnchorsAreRejected) {
  Outputs o;
  o.boxes.resize(o.boxes.size() - 1);
  EXPECT_THROW(o.Decode(0.2f), std::invalid_argument);
  Outputs s;
  s.scores.pop_back();
  EXPECT_THROW(s.Decode(0.2f), std::invalid_argument);
}

TEST(PoseDetectDecode, NonMaxSuppressionDropsOverlapsAndStopsAtTheLimit) {
  auto result = [](float score, float x) {
    PoseDetectResult r;
    r.score = score;
    r.rect = {x, 0, 1, 1};
    return r;
  };
  // 0.95 at x 0.5 overlaps 0.9 at x 0 (IoU 1/3) and 0.8 at x 0.1 (0.43); 0.8 at x 2 is apart.
  const std::vector<PoseDetectResult> candidates{result(0.9f, 0), result(0.8f, 0.1f), result(0.8f, 2), result(0.95f, 0.5f)};
  const auto kept = NonMaxSuppression(candidates, 0.3f, 100);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_FLOAT_EQ(kept[0].score, 0.95f);
  EXPECT_FLOAT_EQ(kept[1].rect.x, 2.0f);
  // At 0.5, 0.9 (IoU 1/3 with 0.95) stays and 0.8 at x 0.1 (IoU 0.82 with 0.9) goes.
  EXPECT_EQ(NonMaxSuppression(candidates, 0.5f, 100).size(), 3u);
  EXPECT_EQ(NonMaxSuppression(candidates, 1.1f, 2).size(), 2u);
}

}  // namespace
}  // namespace pp::vision::blazepose
