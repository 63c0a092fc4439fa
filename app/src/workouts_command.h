// `pebble-pals workouts ...`: the workout history on the command line, for parents,
// therapists and tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pp/workouts/workout_data_processor.h"

namespace pp::app {

/// Runs the subcommand in `args` (the words after "workouts"); returns the exit code:
/// 0 done, 1 failed (the message is on stderr), 2 bad usage.
int RunWorkoutsCommand(const std::vector<std::string>& args);

/// The whole history as `workouts export --format json` and `--format csv` print it (one
/// trailing newline). Both query the store again.
std::string WorkoutsJson(WorkoutDataProcessor& p);
std::string WorkoutsCsv(WorkoutDataProcessor& p);

/// Points the store at `dataFolder` and makes a processor over it, as the workouts commands
/// do. False when the file there could not be read (it was kept aside, or left in place when
/// that failed; both reported on stderr).
bool OpenWorkoutStore(const std::filesystem::path& dataFolder, const WallClock& clock,
                      std::unique_ptr<WorkoutDataProcessor>& out);

}  // namespace pp::app
