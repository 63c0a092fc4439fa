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

/// The data folder: the override when not empty, else $XDG_DATA_HOME/pebble-pals, else
/// ~/.local/share/pebble-pals. Not created here.
std::filesystem::path DefaultDataFolder();

/// The folder of the application's read-only assets (sprites, sounds, term tables, models
/// are elsewhere): $PEBBLE_PALS_ASSETS when set, else the source tree's assets/ folder the
/// build was configured from.
std::filesystem::path AssetsFolder();

/// Creates the folder (and parents). Returns false and fills `error` on failure.
bool EnsureFolder(const std::filesystem::path& folder, std::string* error = nullptr);

/// Reads a whole file. nullopt when it does not exist or cannot be read (`error` says why;
/// a missing file leaves `error` empty).
std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path, std::string* error = nullptr);
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::string* error = nullptr);

/// Writes `bytes` to a temporary file in the same folder, flushes and fsyncs it, renames it
/// over `path` and fsyncs the folder. On failure the original file is untouched.
bool AtomicReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                       std::string* error = nullptr);
bool AtomicReplaceFile(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);

/// Removes the temporary files that AtomicReplaceFile calls for `path` left behind when their
/// writer died mid-write (a crash, SIGKILL, power loss). Temporaries of a live process are
/// kept. Returns how many were removed.
int RemoveAbandonedTemporaries(const std::filesystem::path& path);

/// Moves an unreadable file out of the way as "<name>.unreadable-<YYYYmmdd-HHMMSS>" (a
/// numeric suffix is added when that exists). Returns the new path, or nullopt on failure.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& path, std::string* error = nullptr);

/// Deletes a file; a missing file is not an error.
bool DeleteFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace pp::storage
