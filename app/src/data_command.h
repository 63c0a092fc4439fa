// `pebble-pals data ...`: everything the game stores about the child, for parents: delete it
// all, or copy it into a folder they can read.
#pragma once

#include <string>
#include <vector>

namespace pp::app {

/// Runs the subcommand in `args` (the words after "data"); returns the exit code: 0 done,
/// 1 failed or something of the child's data was left (stderr says what), 2 bad usage or no
/// confirmation.
int RunDataCommand(const std::vector<std::string>& args);

}  // namespace pp::app
