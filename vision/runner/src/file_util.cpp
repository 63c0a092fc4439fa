/*
 * Turns a model path into bytes in memory. LoadFile resolves the path, asking
 * StreamingAssetsFolder for the base of a relative one, then checks and reads the file. The folder
 * override is shared by the whole process and guarded by a mutex.
 */
#include "pp/vision/file_util.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "pp/storage/files.h"

namespace pp::vision {
namespace fs = std::filesystem;
namespace {

// Function-local statics are built on first use, so they work even when called during static
// initialisation elsewhere.
std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}
fs::path& FolderOverride() {
  static fs::path p;
  return p;
}

// Files bigger than this are not models; refuse them rather than exhaust memory.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 31;

}  // namespace

bool FileUtil::IsPathRooted(std::string_view path) {
  return path.starts_with("jar:file:") || fs::path(path).is_absolute();
}

fs::path FileUtil::StreamingAssetsFolder() {
  {
    std::lock_guard lock(FolderMutex());
    // Returns a copy made while the lock is held, so a concurrent SetStreamingAssetsFolder cannot
    // change it under the caller.
    if (!FolderOverride().empty()) return FolderOverride();
  }
  if (const char* env = std::getenv("PEBBLE_PALS_MODELS"); env && *env) return env;
  if (const fs::path installed = storage::InstalledDataFolder(); !installed.empty()) return installed / "models";
  // A relative XDG_CACHE_HOME is ignored, and an empty variable counts as unset.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache && fs::path(cache).is_absolute())
    return fs::path(cache) / "pebble-pals" / "models";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".cache" / "pebble-pals" / "models";
}

void FileUtil::SetStreamingAssetsFolder(fs::path folder) {
  std::lock_guard lock(FolderMutex());
  FolderOverride() = std::move(folder);
}

std::vector<uint8_t> FileUtil::LoadFile(std::string_view path) {
  fs::path resolved;
  if (path.starts_with("jar:file:")) {
    // The prefix is 9 characters long: "jar:file:/data/m.tflite" becomes "/data/m.tflite".
    resolved = fs::path(path.substr(9));
  } else if (IsPathRooted(path)) {
    resolved = fs::path(path);
  } else {
    resolved = StreamingAssetsFolder() / fs::path(path);
  }
  std::error_code ec;
  if (!fs::is_regular_file(resolved, ec)) throw FileError("model file not found: " + resolved.string());
  const auto size = fs::file_size(resolved, ec);
  if (ec) throw FileError("cannot read " + resolved.string() + ": " + ec.message());
  // Checked before the vector is allocated. If the file shrinks after this point, the short read
  // below throws.
  if (size > kMaxFileBytes) throw FileError("file too large: " + resolved.string());
  std::ifstream in(resolved, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    throw FileError("cannot read " + resolved.string());
  return bytes;
}

}  // namespace pp::vision
