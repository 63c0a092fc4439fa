/*
 * Locates shared test files through environment variables, hands out temporary folders and runs
 * shell commands, using POSIX process calls. A folder's name carries the process id of its maker,
 * which is how a later run can tell abandoned folders from those still in use.
 */
#include "pp/testsupport/shared_data.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

namespace pp::testsupport {
namespace fs = std::filesystem;

// An empty variable counts as unset. With PP_SOURCE_DIR=/work/game the result is /work/shared.
fs::path SharedDataFolder() {
  if (const char* env = std::getenv("PEBBLE_PALS_SHARED"); env && *env) return env;
  if (const char* src = std::getenv("PP_SOURCE_DIR"); src && *src) return fs::path(src).parent_path() / "shared";
  return fs::path(PP_DEFAULT_SOURCE_DIR).parent_path() / "shared";
}

std::optional<fs::path> FindSharedFile(const std::string& relative) {
  const fs::path p = SharedDataFolder() / relative;
  std::error_code ec;
  if (fs::is_regular_file(p, ec)) return p;
  return std::nullopt;
}

bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

/// Removes pp-LABEL-PID-N folders whose process no longer runs (this label exactly: the
/// rest of the name must be PID-N, so "install" leaves "install-home" alone).
void RemoveFoldersOfEndedProcesses(const std::string& label) {
  const std::string prefix = "pp-" + label + "-";
  std::error_code ec;
  for (fs::directory_iterator it(fs::temp_directory_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) || !AllDigits(rest.substr(dash + 1))) continue;
    const long pid = std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
    // Signal 0 sends nothing and only tests whether the process exists; EPERM means it exists
    // under another user, so its folder stays. Zero must be excluded first, because kill would
    // take it as the caller's own process group.
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    std::error_code removeError;
    // Has its own error code, since an error in ec would end the loop.
    fs::remove_all(it->path(), removeError);
  }
}

}  // namespace

fs::path MakeTempFolder(const std::string& label) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    std::lock_guard lock(mutex);
    // The lock is held during the sweep, so a second thread waits until it is done.
    if (swept.insert(label).second) RemoveFoldersOfEndedProcesses(label);
  }
  static std::atomic<int> counter{0};
  const fs::path p = fs::temp_directory_path() /
                     ("pp-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // The sweep skips this process's own id, so a leftover from an earlier process with the same id
  // is cleared here.
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

CommandResult RunCommand(const std::string& commandLine) {
  FILE* p = ::popen(commandLine.c_str(), "r");
  if (!p) return {-1, {}};
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  // Reached only after the output is read to its end, so the command cannot block on a full pipe
  // while pclose waits for it.
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace pp::testsupport
