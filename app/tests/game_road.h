// A game's whole road run through the executable, the way a child plays it: a data folder with
// the chosen pet and the room's introduction done, a movement recording in place of the webcam
// and the pose or face models, and an input script (tests/data) that taps from the room's game
// button through the game and back, taking screenshots. Afterwards: the preferences, the
// workouts in the folder's workouts.dat, and the screenshots.
//
//   GameRoad road("pp-frog-road", 1);
//   const auto run = road.Run(recording, "frog_road.txt", "LANG=fr_FR.UTF-8");
//   ASSERT_EQ(run.exitCode, 0) << run.out;
//   ASSERT_NO_FATAL_FAILURE(road.ExpectRewardEarnedAndDroppedIn("ToyEarnedStatus"));
//   const auto& workouts = road.Workouts();
//   road.ExpectShots({"01_room.png", "02_transition.png"});
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pp/testsupport/shared_data.h"
#include "pp/vision/movement/recording.h"
#include "pp/core/time.h"
#include "pp/workouts/workout_data_processor.h"

namespace pp::app {

/// Runs the executable with `args`, output and errors together. `env` sets variables for the
/// run only (e.g. "LANG=fr_FR.UTF-8"); LC_ALL and LC_MESSAGES are cleared then so that LANG
/// decides the system language.
testsupport::CommandResult RunApp(const std::string& args, const std::string& env = {});

/// The translator's warnings in a run's output: each term a scene asked for that has no text in
/// the run's language or in English (one line per term and language).
std::vector<std::string> UntranslatedTerms(const std::string& out);

class GameRoad {
 public:
  /// A fresh data folder named `label` and the process id under the temporary folder, with a
  /// shots/ folder and the preferences of a child who chose pet `character` and has seen the
  /// room's introduction.
  GameRoad(const std::string& label, int character);
  /// Removes the folder, unless PP_KEEP_ROAD is set (to look at the screenshots).
  ~GameRoad();
  GameRoad(const GameRoad&) = delete;
  GameRoad& operator=(const GameRoad&) = delete;

  const std::filesystem::path& data() const { return data_; }
  const std::filesystem::path& shots() const { return shots_; }

  /// Saves `recording` into the folder and runs `pebble-pals --headless` from the room
  /// ("4_Meta_Scene") with it and the script `script` of tests/data, under `env` (see RunApp),
  /// with a fixed random seed. Every text the run showed must have a translation.
  /// A recording that cannot be saved fails the test and returns exit code -1.
  testsupport::CommandResult Run(const vision::movement::Recording& recording, const std::string& script,
                                 const std::string& env);
  /// The preferences' "values" as the run left them.
  nlohmann::json Values() const;
  /// The reward under `rewardKey` was earned today and dropped into its container in the
  /// room, and the first item counts as earned.
  void ExpectRewardEarnedAndDroppedIn(const std::string& rewardKey) const;
  /// The workouts the run saved in the folder's workouts.dat, loaded into the process's
  /// workout database (the rows live there until the road is destroyed).
  const std::vector<E_Workout>& Workouts();
  /// Each of these screenshots was taken.
  void ExpectShots(std::initializer_list<const char*> files) const;

 private:
  std::filesystem::path data_;
  std::filesystem::path shots_;
  SystemWallClock clock_;
  std::unique_ptr<WorkoutDataProcessor> store_;
};

}  // namespace pp::app
