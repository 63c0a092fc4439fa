#include "pp/storage/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <random>

// From bin/ to share/ under the install prefix (the build defines it from GNUInstallDirs).
#ifndef PP_BIN_TO_DATADIR
#define PP_BIN_TO_DATADIR "../share"
#endif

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

/// Removes one temporary when its writer is gone: the writer holds an exclusive lock on it
/// from just after creating it until it is renamed, and the kernel drops that lock when the
/// writer dies, however it dies. Process ids are not consulted (they are reused). A writer
/// whose temporary was taken in the instant between creating and locking it finds it gone
/// at the rename and writes again.
bool RemoveIfAbandoned(const fs::path& tmp) {
  struct stat st {};
  if (::lstat(tmp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(tmp.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removed = ::unlink(tmp.c_str()) == 0;
  ::close(fd);
  return removed;
}

/// The home folder: $HOME, else the password database's entry for this user.
std::optional<fs::path> HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute()) return fs::path(home);
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir && fs::path(found->pw_dir).is_absolute()) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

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
  const auto home = HomeFolder();
  if (!home) return {};
  return *home / ".local" / "share" / "pebble-pals";
}

fs::path ExecutableFolder() {
  std::error_code ec;
  const auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : exe.parent_path();
}

fs::path InstalledDataFolder() {
  // Computed once: the executable does not move while it runs.
  static const fs::path folder = [] {
    const fs::path exe = ExecutableFolder();
    if (exe.empty()) return fs::path{};
    const fs::path data = exe / PP_BIN_TO_DATADIR / "pebble-pals";
    std::error_code ec;
    return fs::is_directory(data / "assets", ec) ? data.lexically_normal() : fs::path{};
  }();
  return folder;
}

fs::path AssetsFolder() {
  if (const char* env = std::getenv("PEBBLE_PALS_ASSETS"); env && *env) return env;
  if (const fs::path installed = InstalledDataFolder(); !installed.empty()) return installed / "assets";
  return fs::path(PP_ASSETS_DIR);
}

bool EnsureFolder(const fs::path& folder, std::string* error) {
  std::error_code ec;
  if (folder.empty()) {
    SetError(error, "no data folder: neither XDG_DATA_HOME nor HOME is set and this user has no home folder");
    return false;
  }
  fs::create_directories(folder, ec);
  if (ec) {
    SetError(error, "cannot create folder " + folder.string() + ": " + ec.message());
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    SetError(error, "cannot use folder " + folder.string() + ": " + (ec ? ec.message() : "not a folder"));
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> ReadFile(const fs::path& path, std::string* error, size_t maxBytes) {
  SetError(error, "");
  // Non-blocking open: a FIFO put in a data file's place must not hang the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) SetError(error, Errno("cannot open", path));
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    SetError(error, Errno("cannot examine", path));
    ::close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, path.string() + " is not a regular file");
    ::close(fd);
    return std::nullopt;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    SetError(error, path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
    ::close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(st.st_size));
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
    if (out.size() + static_cast<size_t>(n) > maxBytes) {  // grew while being read
      SetError(error, path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
      ::close(fd);
      return std::nullopt;
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::optional<std::string> ReadTextFile(const fs::path& path, std::string* error, size_t maxBytes) {
  auto bytes = ReadFile(path, error, maxBytes);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool AtomicReplaceFile(const fs::path& path, std::span<const uint8_t> bytes, std::string* error,
                       std::string* warning) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!EnsureFolder(folder, error)) return false;

  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0;; ++attempt) {
    const fs::path tmp = folder / (TemporaryPrefix(path) + std::to_string(::getpid()) + "-" +
                                   std::to_string(rng() % 1000000000ULL));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      SetError(error, Errno("cannot create", tmp));
      return false;
    }
    // Held until the rename (closing drops it): a cleaner that can lock the file knows that
    // its writer is gone.
    ::flock(fd, LOCK_EX);
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    std::string why = ok ? "" : Errno("cannot write", tmp);
    if (ok && ::fsync(fd) != 0) {
      ok = false;
      why = Errno("cannot flush", tmp);
    }
    bool vanished = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
      vanished = errno == ENOENT;
      ok = false;
      why = Errno("cannot replace", path);
    }
    if (::close(fd) != 0 && ok) {
      ok = false;
      why = Errno("cannot close", tmp);
    }
    if (vanished && attempt < 3) continue;  // a cleaner took it before it was locked
    if (!ok) {
      ::unlink(tmp.c_str());
      SetError(error, why);
      return false;
    }
    break;
  }
  // The rename is durable only once the folder entry itself is on disk.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0 || ::fsync(dfd) != 0) {
    // The new content is in place but may not survive a power loss yet.
    if (warning) *warning = Errno("cannot flush folder", folder);
  }
  if (dfd >= 0) ::close(dfd);
  return true;
}

bool AtomicReplaceFile(const fs::path& path, std::string_view text, std::string* error, std::string* warning) {
  return AtomicReplaceFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           error, warning);
}

int RemoveAbandonedTemporaries(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string prefix = TemporaryPrefix(path);
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && RemoveIfAbandoned(it->path())) ++removed;
  }
  return removed;
}

int RemoveAbandonedTemporariesIn(const fs::path& folder) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 1 && name[0] == '.' && name.find(".tmp-", 1) != std::string::npos &&
        RemoveIfAbandoned(it->path())) {
      ++removed;
    }
  }
  return removed;
}

std::optional<fs::path> SetAside(const fs::path& path, std::string* error) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  // A name is free when nothing, not even a dangling link, stands there. Any other failure
  // to look (a folder that cannot be entered) is reported, never thrown.
  auto taken = [&](const fs::path& p, std::error_code& ec) {
    const auto st = fs::symlink_status(p, ec);
    if (ec == std::errc::no_such_file_or_directory) ec.clear();
    return !ec && st.type() != fs::file_type::not_found;
  };
  std::error_code ec;
  fs::path target = path;
  target += std::string(".unreadable-") + stamp;
  for (int i = 1; taken(target, ec) && i < 1000; ++i) {
    target = path;
    target += std::string(".unreadable-") + stamp + "-" + std::to_string(i);
  }
  if (ec) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    SetError(error, "cannot keep " + path.filename().string() + " aside in folder " + folder.string() + ": " +
                        ec.message());
    return std::nullopt;
  }
  if (taken(target, ec)) {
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
