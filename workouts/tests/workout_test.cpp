/*
 * Checks the plain workout value type and the mapping between workout types and their stored
 * string keys, without a database or file. Workouts are built directly from a type key, start and
 * end seconds, a range and a list of holds, then their derived values and JSON text are compared
 * with figures worked out by hand.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "pp/workouts/workout.h"
#include "pp/workouts/workout_type.h"

namespace pp {
namespace {

TEST(WorkoutType, StoredKeys) {
  // Values outside the enum fall back to the key for NONE instead of failing.
  const std::pair<int, const char*> cases[] = {{0, "Neck"},          {1, "Arm"},           {2, "Spine"},
                                               {3, "HipFlexion"},    {4, "KneeExtension"}, {5, "Undefined"},
                                               {-1, "Undefined"},    {42, "Undefined"}};
  for (const auto& [value, key] : cases) {
    EXPECT_EQ(WorkoutUtils::GetKeyFromType(static_cast<WorkoutType>(value)), key) << value;
  }
  EXPECT_EQ(WorkoutUtils::TypeFromKey("KneeExtension"), WorkoutType::KneeExtension);
  EXPECT_EQ(WorkoutUtils::TypeFromKey("Undefined"), WorkoutType::NONE);
  // An unknown key gives no value, which differs from "Undefined", a known key that maps to NONE.
  EXPECT_EQ(WorkoutUtils::TypeFromKey("neck"), std::nullopt);  // ordinal: case matters
}

TEST(QVRWorkoutTest, DerivedValues) {
  const QVRWorkout none("Arm", 100, 160, 0, 100, {});
  EXPECT_EQ(none.GetStaticHoldCount(), 0);
  EXPECT_EQ(none.GetTotalStaticHoldDuration(), 0.0f);
  // With no holds both maxima stay at the lowest float, so callers must check the count before
  // showing them.
  EXPECT_EQ(none.GetMaxStaticHoldDuration(), -3.4028235e38f);
  EXPECT_EQ(none.GetMaxHeightPercent(), std::numeric_limits<float>::lowest());
  EXPECT_EQ(none.GetWorkoutDuration(), 60);

  const QVRWorkout two("Neck", 200, 290, 0, 100, {QVRStaticHold(40.0f, 2.5f), QVRStaticHold(70.0f, 1.0f)});
  EXPECT_EQ(two.GetStaticHoldCount(), 2);
  EXPECT_FLOAT_EQ(two.GetTotalStaticHoldDuration(), 3.5f);
  EXPECT_FLOAT_EQ(two.GetMaxStaticHoldDuration(), 2.5f);
  // The two maxima are independent: 70 comes from the second hold, 2.5 from the first.
  EXPECT_FLOAT_EQ(two.GetMaxHeightPercent(), 70.0f);
  EXPECT_LT(none.CompareTo(two), 0);
  EXPECT_GT(two.CompareTo(none), 0);
  EXPECT_EQ(two.CompareTo(two), 0);
}

TEST(QVRWorkoutTest, ToStringIsJsonOfTheFields) {
  // The quote in the type has to be escaped, or the parse below would throw.
  const QVRWorkout w("Sp\"ine", -5, 7, 0, 100, {QVRStaticHold(0.1f, 2.5f)});
  const auto j = nlohmann::json::parse(w.ToString());
  EXPECT_EQ(j["type"], "Sp\"ine");
  EXPECT_EQ(j["startEpochDate"], -5);
  EXPECT_EQ(j["endEpochDate"], 7);
  EXPECT_EQ(j["currentMax"], 100);
  ASSERT_EQ(j["staticHolds"].size(), 1u);
  // Widening 0.1f to double gives about 0.1000000015, so equality with 0.1 needs the short decimal
  // text.
  EXPECT_EQ(j["staticHolds"][0]["heightAvgPercent"].get<double>(), 0.1);  // shortest form of the float
  EXPECT_EQ(j["staticHolds"][0]["duration"], 2.5);
}

}  // namespace
}  // namespace pp
