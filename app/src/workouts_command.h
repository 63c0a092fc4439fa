// `pebble-pals workouts ...`: the workout history on the command line, for parents,
// therapists and tests.
#pragma once

#include <string>
#include <vector>

namespace pp::app {

/// Runs the subcommand in `args` (the words after "workouts"); returns the exit code:
/// 0 done, 1 failed (the message is on stderr), 2 bad usage.
int RunWorkoutsCommand(const std::vector<std::string>& args);

}  // namespace pp::app
