// Anchor grid, crop transform and overlap of the detector geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "pp/vision/geometry/rect_transformation.h"
#include "pp/vision/geometry/ssd_anchors.h"

namespace pp::vision::geometry {
namespace {

TEST(SsdAnchors, PersonDetectorGridHas2254AnchorsInOutputRowOrder) {
  const auto anchors = SsdAnchorsCalculator::Generate(SsdAnchorsCalculator::PersonDetectorOptions(224, 224));
  ASSERT_EQ(anchors.size(), 2254u);
  EXPECT_FLOAT_EQ(anchors.front().x, 0.5f / 28);
  EXPECT_FLOAT_EQ(anchors.front().y, 0.5f / 28);
  EXPECT_EQ(anchors.front().width, 1.0f);
  EXPECT_EQ(anchors.front().height, 1.0f);
  // Two anchors per stride-8 cell, so the second shares the first's centre.
  EXPECT_EQ(anchors[1], anchors[0]);
  EXPECT_FLOAT_EQ(anchors[2].x, 1.5f / 28);
  // First of the stride-16 group, then the merged stride-32 group (6 per cell).
  EXPECT_FLOAT_EQ(anchors[1568].x, 0.5f / 14);
  EXPECT_FLOAT_EQ(anchors[1960].x, 0.5f / 7);
  EXPECT_EQ(anchors[1965], anchors[1960]);
  EXPECT_FLOAT_EQ(anchors[1966].x, 1.5f / 7);
  EXPECT_FLOAT_EQ(anchors.back().x, 6.5f / 7);
  EXPECT_FLOAT_EQ(anchors.back().y, 6.5f / 7);
  EXPECT_EQ(anchors.front().ToString(), "(0.0178571,0.0178571,1,1)");
}

TEST(SsdAnchors, ScalesAndFreeAnchorSizes) {
  EXPECT_FLOAT_EQ(SsdAnchorsCalculator::CalculateScale(0.1484375f, 0.75f, 0, 5), 0.1484375f);
  EXPECT_FLOAT_EQ(SsdAnchorsCalculator::CalculateScale(0.1484375f, 0.75f, 4, 5), 0.75f);
  EXPECT_FLOAT_EQ(SsdAnchorsCalculator::CalculateScale(0.2f, 0.6f, 0, 1), 0.4f);  // one stride: no division by 0

  auto o = SsdAnchorsCalculator::PersonDetectorOptions(224, 224);
  o.fixedAnchorSize = false;
  o.aspectRatios = {1.0f, 4.0f};
  const auto anchors = SsdAnchorsCalculator::Generate(o);
  ASSERT_EQ(anchors.size(), 28u * 28 * 3 + 14 * 14 * 3 + 7 * 7 * 9);
  EXPECT_FLOAT_EQ(anchors[0].width, 0.1484375f);
  EXPECT_FLOAT_EQ(anchors[1].width, 0.1484375f * 2);  // ratio 4: width x2, height /2
  EXPECT_FLOAT_EQ(anchors[1].height, 0.1484375f / 2);
  const float next = SsdAnchorsCalculator::CalculateScale(0.1484375f, 0.75f, 1, 5);
  EXPECT_FLOAT_EQ(anchors[2].width, std::sqrt(0.1484375f * next));  // interpolated anchor
  EXPECT_FLOAT_EQ(anchors.back().width, std::sqrt(0.75f * 1.0f));   // last layer interpolates with 1

  o.featureMapHeight = {1};
  EXPECT_THROW(SsdAnchorsCalculator::Generate(o), std::invalid_argument);
}

// Texture space as the resize blit sees it: u right, v up; regions are y-down image rectangles.
Vec3 Apply(const Mat4& m, float u, float v) { return m.MultiplyPoint3x4({u, v, 0.0f}); }

void ExpectNear(Vec3 got, float x, float y) {
  EXPECT_NEAR(got.x, x, 1e-5f);
  EXPECT_NEAR(got.y, y, 1e-5f);
}

TEST(RectTransformation, WholeImageIsTheUnitSquareFlippedAboutItsCentre) {
  const Mat4 m = RectTransformationCalculator::CalcMatrix({.rect = {0, 0, 1, 1}});
  ExpectNear(Apply(m, 0, 0), 0, 1);
  ExpectNear(Apply(m, 1, 1), 1, 0);
  ExpectNear(Apply(m, 0.25f, 0.1f), 0.25f, 0.9f);
  ExpectNear(Apply(m, 0.5f, 0.5f), 0.5f, 0.5f);
}

TEST(RectTransformation, RegionFillsTheTarget) {
  // Bottom-right quarter of the image (y down) = u 0.5..1, v 0..0.5 of the texture.
  const Mat4 m = RectTransformationCalculator::CalcMatrix({.rect = {0.5f, 0.5f, 0.5f, 0.5f}});
  ExpectNear(Apply(m, 0.75f, 0.25f), 0.5f, 0.5f);  // region centre -> target centre
  ExpectNear(Apply(m, 0.5f, 0.5f), 0, 0);          // region's top-left corner
  ExpectNear(Apply(m, 1.0f, 0.0f), 1, 1);          // its bottom-right corner

  // Scale 2 about the centre: the region's corners land at a quarter and three quarters.
  const Mat4 s = RectTransformationCalculator::CalcMatrix({.rect = {0.5f, 0.5f, 0.5f, 0.5f}, .scale = {2, 2}});
  ExpectNear(Apply(s, 0.75f, 0.25f), 0.5f, 0.5f);
  ExpectNear(Apply(s, 0.5f, 0.5f), 0.25f, 0.25f);
  // Shift by half the scaled width moves the crop, so the region centre sits left of centre.
  const Mat4 sh = RectTransformationCalculator::CalcMatrix({.rect = {0.5f, 0.5f, 0.5f, 0.5f}, .shift = {0.5f, 0}});
  ExpectNear(Apply(sh, 0.75f, 0.25f), 0.0f, 0.5f);
}

TEST(RectTransformation, RotationTurnsTheRegionAboutItsCentre) {
  const Mat4 m = RectTransformationCalculator::CalcMatrix({.rect = {0.25f, 0.25f, 0.5f, 0.5f}, .rotationDegree = 90});
  ExpectNear(Apply(m, 0.5f, 0.5f), 0.5f, 0.5f);
  // A point right of the centre: scaled by 2 (y flipped), then a counter-clockwise quarter turn.
  ExpectNear(Apply(m, 0.75f, 0.5f), 0.5f, 1.0f);
  ExpectNear(Apply(m, 0.5f, 0.75f), 1.0f, 0.5f);
}

TEST(RectTransformation, CameraMirrorAndRotationApplyBeforeTheCrop) {
  RectTransformationCalculator::Options o{.rect = {0, 0, 1, 1}};
  EXPECT_FALSE(o.IsCameraModified());
  o.mirrorHorizontal = true;
  EXPECT_TRUE(o.IsCameraModified());
  const Mat4 m = RectTransformationCalculator::CalcMatrix(o);
  ExpectNear(Apply(m, 0, 0), 1, 1);  // x mirrored, then the crop's y flip
  ExpectNear(Apply(m, 0.2f, 0.5f), 0.8f, 0.5f);

  RectTransformationCalculator::Options v{.rect = {0, 0, 1, 1}, .mirrorVertiacal = true};
  ExpectNear(Apply(RectTransformationCalculator::CalcMatrix(v), 0.3f, 0.2f), 0.3f, 0.2f);  // two flips cancel

  RectTransformationCalculator::Options turned{.rect = {0, 0, 1, 1}, .cameraRotationDegree = 90};
  ExpectNear(Apply(RectTransformationCalculator::CalcMatrix(turned), 1.0f, 0.5f), 0.5f, 1.0f);
}

TEST(RectExtension, IntersectionOverUnion) {
  struct Case {
    Rect a, b;
    float iou;
  } cases[] = {
      {{0, 0, 1, 1}, {0, 0, 1, 1}, 1.0f},
      {{0, 0, 1, 1}, {1, 0, 1, 1}, 0.0f},          // touch at an edge
      {{0, 0, 2, 2}, {1, 1, 2, 2}, 1.0f / 7.0f},   // overlap 1, union 4 + 4 - 1
      {{0, 0, 1, 1}, {5, 5, 1, 1}, 0.0f},          // apart
      {{0, 0, 0, 1}, {0, 0, 0, 1}, 0.0f},          // no area, even when identical
      {{2, 2, -2, -2}, {1, 1, 2, 2}, 1.0f / 7.0f}, // negative extents read as (0, 0, 2, 2)
      {{0, 0, 4, 4}, {1, 1, 2, 2}, 4.0f / 16.0f},  // one inside the other
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(RectExtension::IntersectionOverUnion(c.a, c.b), c.iou, 1e-6f) << c.a.x << "," << c.a.width;
    EXPECT_NEAR(RectExtension::IntersectionOverUnion(c.b, c.a), c.iou, 1e-6f);
  }
}

}  // namespace
}  // namespace pp::vision::geometry
