#include "pp/storage/files.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace pp::storage {
namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}

std::string Errno(const std::string& what, const fs::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

/// Temporaries of AtomicReplaceFile: ".<name>.tmp-<pid>-<random>" beside the file.
std::string TemporaryPrefix(const fs::path& path) { return "." + path.filename().string() + ".tmp-"; }

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

fs::path DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / "pebble-pals";
  }
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "pebble-pals";
}

fs::path AssetsFolder() {
  if (const char* env = std::getenv("PEBBLE_PALS_ASSETS"); env && *env) return env;
  return fs::path(PP_ASSETS_DIR);
}

bool EnsureFolder(const fs::path& folder, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    SetError(error, "cannot create folder " + folder.string() + ": " + ec.message());
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadFile(const fs::path& path, std::string* error) {
  SetError(error, "");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) SetError(error, Errno("cannot open", path));
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, Errno("cannot read", path));
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::optional<std::string> ReadTextFile(const fs::path& path, std::string* error) {
  auto bytes = ReadFile(path, error);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool AtomicReplaceFile(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!EnsureFolder(folder, error)) return false;

  thread_local std::mt19937_64 rng{std::random_device{}()};
  const fs::path tmp = folder / (TemporaryPrefix(path) + std::to_string(::getpid()) + "-" +
                                 std::to_string(rng() % 1000000000ULL));
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, Errno("cannot create", tmp));
    return false;
  }
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  std::string why = ok ? "" : Errno("cannot write", tmp);
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    why = Errno("cannot flush", tmp);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = Errno("cannot close", tmp);
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    why = Errno("cannot replace", path);
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    SetError(error, why);
    return false;
  }
  // The rename is durable only once the folder entry itself is on disk.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool AtomicReplaceFile(const fs::path& path, std::string_view text, std::string* error) {
  return AtomicReplaceFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           error);
}

int RemoveAbandonedTemporaries(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string prefix = TemporaryPrefix(path);
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    char* stop = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &stop, 10);
    if (pid <= 0 || !stop || *stop != '-') continue;
    // The writer is alive (or not ours to ask): its file may still become the data file.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    if (fs::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

std::optional<fs::path> SetAside(const fs::path& path, std::string* error) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  fs::path target = path;
  target += std::string(".unreadable-") + stamp;
  for (int i = 1; fs::exists(target) && i < 1000; ++i) {
    target = path;
    target += std::string(".unreadable-") + stamp + "-" + std::to_string(i);
  }
  if (fs::exists(target)) {
    SetError(error, "no free name to keep " + path.string() + " aside");
    return std::nullopt;
  }
  // Never replace a file that appeared under the target name meanwhile.
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    const bool unsupported = errno == EINVAL || errno == ENOSYS;
    if (!unsupported || ::link(path.c_str(), target.c_str()) != 0 || ::unlink(path.c_str()) != 0) {
      SetError(error, Errno("cannot move aside", path));
      return std::nullopt;
    }
  }
  return target;
}

bool DeleteFile(const fs::path& path, std::string* error) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    SetError(error, Errno("cannot delete", path));
    return false;
  }
  return true;
}

}  // namespace pp::storage
