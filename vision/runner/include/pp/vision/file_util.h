// Model file loading. Relative model paths are resolved against the streaming-assets folder,
// which on this platform is the model folder: `SetStreamingAssetsFolder` (the app's --models
// option), else $PEBBLE_PALS_MODELS, else the installed game's own models
// (<prefix>/share/pebble-pals/models, found from the executable), else
// $XDG_CACHE_HOME/pebble-pals/models (default ~/.cache/pebble-pals/models), where
// scripts/setup puts the verified model files for the build tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pp::vision {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FileUtil {
  /// The whole file. A relative `path` is joined to StreamingAssetsFolder(). Throws FileError
  /// (naming the resolved path) when the file is missing, not a regular file or unreadable.
  static std::vector<uint8_t> LoadFile(std::string_view path);
  /// True for "jar:file:" URLs and absolute paths.
  static bool IsPathRooted(std::string_view path);

  static std::filesystem::path StreamingAssetsFolder();
  /// Overrides the folder for this process (empty restores the default lookup).
  static void SetStreamingAssetsFolder(std::filesystem::path folder);
};

}  // namespace pp::vision
