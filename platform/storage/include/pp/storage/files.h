// Whole-file access for the application's data folder. Every data file is replaced
// atomically: a crash or power loss during a write leaves either the old or the new
// content, never a mix and never an empty file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pp::storage {

/// The data folder: $XDG_DATA_HOME/pebble-pals, else <home>/.local/share/pebble-pals where
/// home is $HOME or, without it, the password database's home of this user; empty when
/// there is no home at all (EnsureFolder then refuses it). Not created here.
std::filesystem::path DefaultDataFolder();

/// The folder of the running executable (from /proc/self/exe); empty when unknown.
std::filesystem::path ExecutableFolder();

/// The installed game's read-only data folder, found relative to the executable
/// (`<prefix>/bin/pebble-pals` -> `<prefix>/share/pebble-pals`), when it holds `assets/`;
/// empty for a program run from the build tree.
std::filesystem::path InstalledDataFolder();

/// The folder of the application's read-only assets (sprites, sounds, term tables, models
/// are elsewhere): $PEBBLE_PALS_ASSETS when set, else the installed data folder's assets/,
/// else the source tree's assets/ folder the build was configured from.
std::filesystem::path AssetsFolder();

/// Creates the folder (and parents). Returns false and fills `error` on failure.
bool EnsureFolder(const std::filesystem::path& folder, std::string* error = nullptr);

/// Size caps of the data files: far beyond any real content, small enough that a damaged or
/// replaced file cannot exhaust memory.
inline constexpr size_t kMaxDataFileBytes = 64u << 20;      // workouts.dat, anything else
inline constexpr size_t kMaxSettingsFileBytes = 4u << 20;   // preferences, settings, scripts
inline constexpr size_t kMaxQueueFileBytes = 32u << 20;     // the analytics queue

/// Reads a whole regular file of at most `maxBytes`. nullopt when it does not exist or cannot
/// be read (`error` says why; a missing file leaves `error` empty). Anything but a regular
/// file (a device, a FIFO, a folder) is refused without blocking, and so is a larger file.
std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path, std::string* error = nullptr,
                                             size_t maxBytes = kMaxDataFileBytes);
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::string* error = nullptr,
                                        size_t maxBytes = kMaxDataFileBytes);

/// Writes `bytes` to a temporary file in the same folder, flushes and fsyncs it, renames it
/// over `path` and fsyncs the folder. On failure the original file is untouched. When only
/// the folder's fsync fails the file is replaced (true) and `warning` says so: the rename
/// may not survive a power loss.
bool AtomicReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                       std::string* error = nullptr, std::string* warning = nullptr);
bool AtomicReplaceFile(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr,
                       std::string* warning = nullptr);

/// Removes the temporary files that AtomicReplaceFile calls for `path` left behind when their
/// writer died mid-write (a crash, SIGKILL, power loss). A writer locks its temporary until
/// the rename, so one that is not locked is abandoned whatever process now has the pid in
/// its name (a writer that loses its temporary before locking it writes again). Returns how many were removed.
int RemoveAbandonedTemporaries(const std::filesystem::path& path);
/// The same for every file's temporaries in `folder` (".<name>.tmp-*").
int RemoveAbandonedTemporariesIn(const std::filesystem::path& folder);

/// Moves an unreadable file out of the way as "<name>.unreadable-<YYYYmmdd-HHMMSS>" (a
/// numeric suffix is added when that exists). Returns the new path, or nullopt on failure.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& path, std::string* error = nullptr);

/// Deletes a file; a missing file is not an error.
bool DeleteFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace pp::storage
