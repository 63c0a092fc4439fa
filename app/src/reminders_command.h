// `pebble-pals reminders ...`: the stored reminder schedule on the command line, and the
// entry point that timers and the reminder daemon call to show a reminder.
#pragma once

#include <string>
#include <vector>

namespace pp::app {

/// Runs the subcommand in `args` (the words after "reminders"); returns the exit code:
/// 0 done, 1 failed (the message is on stderr), 2 bad usage.
int RunRemindersCommand(const std::vector<std::string>& args);

}  // namespace pp::app
