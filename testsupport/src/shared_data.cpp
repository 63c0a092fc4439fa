#include "pp/testsupport/shared_data.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pp::testsupport {
namespace fs = std::filesystem;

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

fs::path MakeTempFolder(const std::string& label) {
  static std::atomic<int> counter{0};
  const fs::path p = fs::temp_directory_path() /
                     ("pp-" + label + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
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
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace pp::testsupport
