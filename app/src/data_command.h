// `pebble-pals data ...`: everything the game stores about the child, for parents: delete it
// all, or copy it into a folder they can read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pp {
class World;
}

namespace pp::app {

/// Runs the subcommand in `args` (the words after "data"); returns the exit code: 0 done,
/// 1 failed or something of the child's data was left (stderr says what), 2 bad usage or no
/// confirmation.
int RunDataCommand(const std::vector<std::string>& args);

/// Removes the files of the data folder that hold something about the child (the same ones
/// 'data delete' removes; symbolic links and other entries are never touched). False, with
/// the files left named in `error`, when one could not be removed.
bool DeleteChildFiles(const std::filesystem::path& folder, std::string* error);

/// What the settings' delete button does in a running game: the workout store (rows and
/// file), the reminders (cancelled, with their wake-ups), the analytics queue and install id,
/// the preferences, then every other file of the child in `folder`. The game then starts
/// again like on a first start.
bool DeleteChildDataOfRunningGame(pp::World& world, const std::filesystem::path& folder, std::string* error);

}  // namespace pp::app
