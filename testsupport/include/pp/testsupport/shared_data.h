// Test data that is not in the repository (real photos, the squat video, the single-pose
// model). It is read from $PEBBLE_PALS_SHARED, else from ../shared beside the source tree.
// Missing data skips the test with a message, except under CI (CI=true), where it fails.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace pp::testsupport {

/// The shared data folder (may not exist).
std::filesystem::path SharedDataFolder();
/// The file's path when it exists.
std::optional<std::filesystem::path> FindSharedFile(const std::string& relative);
bool RunningUnderCi();
/// A fresh, empty temporary folder for one test, removed by the caller or at exit.
std::filesystem::path MakeTempFolder(const std::string& label);

struct CommandResult {
  int exitCode;  // -1 when the command did not exit normally
  std::string out;  // what it wrote to stdout (add "2>&1" to the command for stderr too)
};
/// Runs a shell command line (the caller quotes its arguments) and collects its output.
CommandResult RunCommand(const std::string& commandLine);

}  // namespace pp::testsupport

/// Declares `var` as the path of shared file `relative`, or skips (fails under CI).
#define PP_REQUIRE_SHARED_FILE(var, relative)                                                    \
  const auto var##_found = ::pp::testsupport::FindSharedFile(relative);                          \
  if (!var##_found) {                                                                            \
    if (::pp::testsupport::RunningUnderCi()) {                                                   \
      FAIL() << "shared test file missing under CI: " << (relative) << " (looked in "           \
             << ::pp::testsupport::SharedDataFolder() << ")";                                    \
    }                                                                                            \
    GTEST_SKIP() << "shared test file not found: " << (relative) << " (set PEBBLE_PALS_SHARED)"; \
  }                                                                                              \
  const std::filesystem::path var = *var##_found
