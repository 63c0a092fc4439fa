/*
 * Checks rounding, matrix inversion, Euler conversion and the easing endpoints against known
 * values or round trips, with tolerances for float error.
 */
#include <gtest/gtest.h>

#include "pp/math/easing.h"
#include "pp/math/mat4.h"
#include "pp/math/mathf.h"

namespace pp {
namespace {

TEST(Math, RoundToIntRoundsHalvesToEven) {
  // Ties go to the even neighbour, so 2.5 and 3.5 move in opposite directions.
  EXPECT_EQ(mathf::RoundToInt(2.5f), 2);
  EXPECT_EQ(mathf::RoundToInt(3.5f), 4);
  EXPECT_EQ(mathf::RoundToInt(-2.5f), -2);
  EXPECT_EQ(mathf::RoundToInt(2.6f), 3);
}

TEST(Math, MatrixInverseAndTrsRoundTrip) {
  // Different scales per axis make a wrong multiplication order show up in the inverse.
  const Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(10, 20, 30), {2, 3, 4});
  const Vec3 p{0.5f, -1, 2};
  const Vec3 back = m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p));
  EXPECT_NEAR(back.x, p.x, 1e-4);
  EXPECT_NEAR(back.y, p.y, 1e-4);
  EXPECT_NEAR(back.z, p.z, 1e-4);
}

TEST(Math, EulerAnglesRoundTrip) {
  const Vec3 e = Quat::Euler(10, 20, 30).EulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(Math, EveryEaseStartsAtZeroAndEndsAtOne) {
  // Walks the enum by number, so Linear must stay first, InOutBounce last and the values between
  // them contiguous.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
    EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0.0f), 0.0f, 1e-5) << e;
    EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1.0f), 1.0f, 1e-5) << e;
  }
  EXPECT_NEAR(Evaluate(Ease::InOutQuint, 0.5f), 0.5f, 1e-6);
  EXPECT_NEAR(Evaluate(Ease::InQuad, 0.5f), 0.25f, 1e-6);
}

}  // namespace
}  // namespace pp
