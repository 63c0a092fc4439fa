/*
 * Drives the static event hubs and a FloatRef cell and checks which callbacks fire, in what order
 * and with what values. Subscribe returns a Connection whose lifetime bounds the subscription, so
 * the tests hold each one in a local variable. Callbacks append to a vector or bump a counter, and
 * the expectations compare that record with the sequence of triggers or writes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pp/workouts/analytics_actions.h"
#include "pp/workouts/float_ref.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/notification_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp {
namespace {

TEST(Hubs, TriggersReachListenersAndDoNothingWithoutThem) {
  // Nobody listens: every trigger is a harmless no-op.
  WorkoutActions::StartGame();
  GameFlowActions::TriggerGameOverPetAnimFinished();
  NotificationActions::TriggerNotificationToggled(true);
  AnalyticsActions::TriggerToucanCompleted(5);

  std::vector<std::string> seen;
  {
    // The lambdas capture seen by reference, so seen is declared outside the block and outlives
    // the four connections.
    Connection a = WorkoutActions::onEndStaticHold.Subscribe([&] { seen.push_back("endHold"); });
    Connection b = GameFlowActions::OnScoreUpdated.Subscribe([&] { seen.push_back("score"); });
    Connection c = NotificationActions::onNotificationToggled.Subscribe(
        [&](bool v) { seen.push_back(v ? "on" : "off"); });
    Connection d = AnalyticsActions::onKiwiCompleted.Subscribe(
        [&](int64_t s) { seen.push_back("kiwi" + std::to_string(s)); });
    WorkoutActions::EndStaticHold();
    WorkoutActions::StartStaticHold();  // other event: not seen
    GameFlowActions::TriggerScoreUpdated();
    NotificationActions::TriggerNotificationToggled(false);
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so a narrowed argument would
    // show up in the recorded text.
    AnalyticsActions::TriggerKiwiCompleted(4000000000LL);
    AnalyticsActions::TriggerTomatoCompleted(1);  // other event: not seen
  }
  WorkoutActions::EndStaticHold();  // connections gone
  EXPECT_EQ(seen, (std::vector<std::string>{"endHold", "score", "off", "kiwi4000000000"}));
}

TEST(FloatRefTest, RaisesEdgeEventsInOrder) {
  FloatRef cell("rom");
  std::vector<std::string> seen;
  // Reading Value() inside the callback shows that the cell stores the new value before it raises
  // the event.
  Connection a = cell.onStartRaising.Subscribe([&] { seen.push_back("startRaising@" + std::to_string(cell.Value())); });
  Connection b = cell.onStopRaising.Subscribe([&] { seen.push_back("stopRaising@" + std::to_string(cell.Value())); });
  Connection c = cell.onRaisedEnough.Subscribe([&] { seen.push_back("raisedEnough@" + std::to_string(cell.Value())); });
  Connection d = cell.onStartDrop.Subscribe([&] { seen.push_back("startDrop@" + std::to_string(cell.Value())); });
  // The first 0.1 raises nothing because the cell starts low; each later write crosses one
  // threshold.
  for (float v : {0.1f, 0.3f, 0.8f, 0.5f, 0.1f}) cell.SetVal(v);
  EXPECT_EQ(seen, (std::vector<std::string>{"startRaising@0.300000", "raisedEnough@0.800000", "startDrop@0.500000",
                                            "stopRaising@0.100000"}));
  EXPECT_FALSE(cell.IsRaising());
  EXPECT_FALSE(cell.IsInUpPosition());
}

TEST(FloatRefTest, StatesChangeWithoutListenersAndAtExactThresholds) {
  FloatRef cell("rom", 0.5f, 0.9f);
  // Thresholds are inclusive on the way up: exactly 0.5 counts as raising and exactly 0.9 as up.
  cell.SetVal(0.5f);
  EXPECT_TRUE(cell.IsRaising());
  EXPECT_FALSE(cell.IsInUpPosition());
  cell.SetVal(0.9f);
  EXPECT_TRUE(cell.IsInUpPosition());
  // Falling straight from up to below both thresholds clears both states in one write.
  int drops = 0, stops = 0;
  Connection a = cell.onStartDrop.Subscribe([&] { ++drops; });
  Connection b = cell.onStopRaising.Subscribe([&] { ++stops; });
  cell.SetVal(0.0f);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(cell.IsRaising());
  EXPECT_FALSE(cell.IsInUpPosition());
}

}  // namespace
}  // namespace pp
