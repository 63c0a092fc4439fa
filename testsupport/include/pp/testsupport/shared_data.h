// Test data that is not in the repository (real photos, the squat video, the single-pose
// model). It is read from $PEBBLE_PALS_SHARED, else from ../shared beside the source tree.
// Missing data skips the test with a message, except under CI (CI=true), where it fails.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace pp::testsupport {

/// The shared data folder (may not exist).
std::filesystem::path SharedDataFolder();
/// The file's path when it exists.
std::optional<std::filesystem::path> FindSharedFile(const std::string& relative);
bool RunningUnderCi();
/// A fresh, empty temporary folder for one test (pp-LABEL-PID-N in the temporary folder),
/// removed by the caller. The first call for a label in a process also removes the label's
/// folders left by processes that have ended (a killed test cannot clean up after itself).
std::filesystem::path MakeTempFolder(const std::string& label);

/// A MakeTempFolder that is removed when the guard goes out of scope, so a failing ASSERT's
/// early return cleans up too.
class ScopedTempFolder {
 public:
  explicit ScopedTempFolder(const std::string& label) : path_(MakeTempFolder(label)) {}
  ~ScopedTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

 private:
  std::filesystem::path path_;
};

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
