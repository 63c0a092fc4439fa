#include "pp/workouts/save_load_manager.h"

#include <memory>

#include "pp/core/log.h"
#include "pp/storage/entity_database.h"
#include "pp/storage/files.h"
#include "pp/workouts/workout_entities.h"

namespace pp {
namespace fs = std::filesystem;

namespace {

struct StoreState {
  std::unique_ptr<storage::EntityDatabase> db;
  std::optional<fs::path> folder;
  bool loadAttempted = false;
  // The file at FilePath could not be read nor moved aside: never write over it.
  bool saveBlocked = false;
  std::optional<fs::path> setAside;
};

StoreState& State() {
  static StoreState s;
  return s;
}

template <class... A>
void Report(const A&... parts) {
  if (QVRWorkoutSaveLoadManager::DebugOn) log::Info("SaveLoadManager: ", parts...);
}

void KeepAside(const fs::path& path, const std::string& why) {
  StoreState& s = State();
  std::string moveError;
  if (auto aside = storage::SetAside(path, &moveError)) {
    s.setAside = *aside;
    log::Error("SaveLoadManager: cannot read ", path.string(), " (", why, "); kept it as ", aside->string(),
               " and started with an empty workout history");
  } else {
    s.saveBlocked = true;
    log::Error("SaveLoadManager: cannot read ", path.string(), " (", why, ") and cannot keep it aside (", moveError,
               "); started with an empty workout history and will not write over that file");
  }
}

}  // namespace

storage::EntityDatabase& WorkoutDatabase::Instance() {
  StoreState& s = State();
  if (!s.db) s.db = std::make_unique<storage::EntityDatabase>(WorkoutSchema::Tables());
  return *s.db;
}

void WorkoutDatabase::Reset() {
  StoreState& s = State();
  s.db = std::make_unique<storage::EntityDatabase>(WorkoutSchema::Tables());
  s.loadAttempted = false;
}

void QVRWorkoutSaveLoadManager::SetDataFolder(const fs::path& folder) {
  StoreState& s = State();
  s.folder = folder;
  s.loadAttempted = false;
  s.saveBlocked = false;
  s.setAside.reset();
}

fs::path QVRWorkoutSaveLoadManager::DataFolder() {
  const StoreState& s = State();
  return s.folder ? *s.folder : storage::DefaultDataFolder();
}

fs::path QVRWorkoutSaveLoadManager::FilePath() { return DataFolder() / "workouts.dat"; }

bool QVRWorkoutSaveLoadManager::Save() {
  const fs::path path = FilePath();
  if (State().saveBlocked) {
    log::Error("SaveLoadManager: not saving to ", path.string(), ": it holds a history that could not be read");
    return false;
  }
  std::string error;
  const auto blob = WorkoutDatabase::Instance().Save(&error);
  if (!blob || !storage::AtomicReplaceFile(path, *blob, &error)) {
    log::Error("SaveLoadManager: cannot save ", path.string(), ": ", error);
    return false;
  }
  Report("Data saved to ", path.string());
  return true;
}

bool QVRWorkoutSaveLoadManager::Load() {
  StoreState& s = State();
  s.loadAttempted = true;
  const fs::path path = FilePath();
  // A save cut short by a crash leaves its temporary file behind; the data file itself is
  // whole (it is replaced by rename).
  storage::RemoveAbandonedTemporaries(path);
  std::string error;
  const auto bytes = storage::ReadFile(path, &error);
  if (!bytes) {
    if (error.empty()) {
      Report("Loading is skipped cause no save file found at ", path.string());
      return true;
    }
    KeepAside(path, error);
    return false;
  }
  if (!WorkoutDatabase::Instance().Load(*bytes, &error)) {
    KeepAside(path, error);
    return false;
  }
  Report("Data loaded from ", path.string());
  return true;
}

bool QVRWorkoutSaveLoadManager::Delete() {
  std::string error;
  if (!storage::DeleteFile(FilePath(), &error)) {
    log::Error("SaveLoadManager: ", error);
    return false;
  }
  return true;
}

bool QVRWorkoutSaveLoadManager::LoadAttempted() { return State().loadAttempted; }

std::optional<fs::path> QVRWorkoutSaveLoadManager::LastSetAside() { return State().setAside; }

}  // namespace pp
