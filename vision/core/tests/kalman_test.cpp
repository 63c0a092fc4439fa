/*
 * Checks the Kalman filters through their numbers: how the gain falls from pass to pass, how close
 * the estimate gets to a constant input, and how the calculator applies one filter per element.
 * The filters carry state between calls, so each expected value depends on how many updates ran
 * before it.
 */
#include <gtest/gtest.h>

#include "pp/vision/kalman_filter.h"

namespace pp::vision {
namespace {

TEST(Kalman, GainSequenceAndFirstFrameOfThirtyPasses) {
  KalmanFilterVector3 f;
  std::vector<float> gains;
  for (int i = 0; i < 30; ++i) {
    f.Update({2, 4, 0.5f});
    gains.push_back(f.k);
  }
  // The gain falls roughly as 1/n, so early passes act almost like a running average of the
  // inputs.
  EXPECT_NEAR(gains[0], 0.990, 5e-4);
  EXPECT_NEAR(gains[1], 0.498, 5e-4);
  EXPECT_NEAR(gains[2], 0.332, 5e-4);
  EXPECT_NEAR(gains[29], 0.0343, 5e-5);
  EXPECT_NEAR(f.x.x, 0.99967f * 2, 2e-5);
  EXPECT_NEAR(f.x.y, 0.99967f * 4, 4e-5);
  EXPECT_NEAR(f.x.z, 0.99967f * 0.5f, 1e-5);
  for (int i = 0; i < 2000; ++i) f.Update({2, 4, 0.5f});
  // The gain levels off above zero, so a long-running filter still follows new input.
  EXPECT_NEAR(f.k, 0.00995, 5e-5);

  // A new noise value is taken; the same value again changes nothing.
  KalmanFilterVector4 g(0.5f, 0.5f);
  g.Update({1, 1, 1, 1}, 0.5f, 1.5f);
  EXPECT_FLOAT_EQ(g.q, 0.5f);
  EXPECT_FLOAT_EQ(g.r, 1.5f);
  // (1 + 0.5) / (1 + 0.5 + 1.5): a starting variance of 1 plus q, over that sum plus r.
  EXPECT_FLOAT_EQ(g.k, 1.5f / 3.0f);
}

TEST(Kalman, CalculatorFiltersPerElementAndRestartsOnANewLength) {
  QVRKalmanFilterCalculator calc;
  std::vector<KeypointResult> in(17, KeypointResult{0.5f, 0.25f, 1.0f});
  in[3] = {1, 1, 1};
  auto out = calc.FilteredResultForNewFrameData(in);
  ASSERT_EQ(out.size(), 17u);
  EXPECT_NEAR(out[0].x, 0.5f * 0.990099f, 1e-5);
  EXPECT_NEAR(out[3].y, 0.990099f, 1e-5);
  for (int i = 0; i < 29; ++i) out = calc.FilteredResultForNewFrameData(in);
  // With the call above this makes thirty passes, hence the same 0.99967.
  EXPECT_NEAR(out[0].confidence, 0.99967f, 2e-5);

  // Thirteen elements: fresh filters from zero.
  std::vector<KeypointResult> shorter(13, KeypointResult{1, 1, 1});
  out = calc.FilteredResultForNewFrameData(shorter);
  ASSERT_EQ(out.size(), 13u);
  EXPECT_NEAR(out[0].x, 0.990099f, 1e-5);

  std::vector<Vec4> v4(33, Vec4{1, 2, 3, 4});
  auto r4 = calc.ResultForData(v4);
  ASSERT_EQ(r4.size(), 33u);
  EXPECT_NEAR(r4[32].w, 4 * 0.990099f, 1e-4);
  EXPECT_EQ(calc.kalmanVectors.size(), 33u);

  const auto v3 = QVRKalmanFilterCalculator::MoveNetResultsToV3s(in);
  EXPECT_EQ(QVRKalmanFilterCalculator::Vector3sToMoveNetResults(v3), in);
}

}  // namespace
}  // namespace pp::vision
