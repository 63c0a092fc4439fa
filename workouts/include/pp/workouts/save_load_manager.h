// The workout store file: the whole workout database saved as one blob to "workouts.dat" in
// the data folder after every recorded workout, and read back when the store is found empty.
//
// Saving replaces the file atomically (temporary file in the same folder, fsync, rename, fsync
// of the folder), so a crash or power loss mid-save leaves the previous complete history. A
// file that cannot be read is moved aside as "workouts.dat.unreadable-<time>", reported as an
// error, never overwritten, and the store starts empty.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace pp {

struct QVRWorkoutSaveLoadManager {
  /// Reports ("SaveLoadManager: ...") are logged only while this is set. Failures are
  /// always logged as errors.
  static inline bool DebugOn = false;
  /// How long a save waits for another run's save to finish before it fails.
  static inline std::chrono::milliseconds LockTimeout{10'000};

  /// Where the file lives; the default data folder until set. Setting it forgets whether the
  /// file was loaded and any earlier set-aside.
  static void SetDataFolder(const std::filesystem::path& folder);
  static std::filesystem::path DataFolder();
  /// The data folder joined with "workouts.dat".
  static std::filesystem::path FilePath();

  /// Writes the whole workout database to FilePath. False (logged) when it failed; the old
  /// file is then untouched. Saves of one history are serialised across processes by a lock
  /// file ("workouts.dat.lock"), and workouts another process saved since this one read the
  /// file are kept (added to this store first), so the game and the workouts command never
  /// drop each other's workouts.
  static bool Save();
  /// Replaces the database's rows with the file's when the file exists. Reading takes no
  /// lock (saves replace the file whole). An unreadable file is read once more under the save
  /// lock and then set aside, and the store stays as it was (empty in normal use). Returns
  /// false only in that case.
  static bool Load();
  /// Deletes the file.
  static bool Delete();

  /// Load has run (or was not needed) for the current data folder.
  static bool LoadAttempted();
  /// Where the last unreadable file was moved, if any.
  static std::optional<std::filesystem::path> LastSetAside();
  /// Why the file could be neither read nor set aside, if that happened (it is then never
  /// written over).
  static std::optional<std::string> LastLoadError();
};

}  // namespace pp
