// `pebble-pals workouts report ...`: the printable progress report for a therapist.
#pragma once

#include <string>
#include <vector>

namespace pp::app {

/// Usage text of the report subcommand (part of `pebble-pals workouts --help`).
extern const char* const kWorkoutsReportHelp;

/// Runs `workouts report` with the words after "report"; exit code 0 written, 1 failed (the
/// message is on stderr), 2 bad usage.
int RunWorkoutsReportCommand(const std::vector<std::string>& args);

}  // namespace pp::app
