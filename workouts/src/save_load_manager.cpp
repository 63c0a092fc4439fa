#include "pp/workouts/save_load_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "pp/core/log.h"
#include "pp/storage/entity_database.h"
#include "pp/storage/files.h"
#include "pp/workouts/workout_entities.h"

namespace pp {
namespace fs = std::filesystem;

namespace {

// Identity of the file's current content: every save makes a new file (atomic rename), so a
// changed inode, size or modification time means someone else saved since.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> Stamp(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, st.st_size,
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Serialises saves of the same history between processes (the game, `pebble-pals workouts
// add`, a second window). Held for the few milliseconds of a merge and save.
class SaveLock {
 public:
  explicit SaveLock(const fs::path& path) {
    fs::path lockPath = path;
    lockPath += ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~SaveLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  int fd_ = -1;
};

struct StoreState {
  std::unique_ptr<storage::EntityDatabase> db;
  // The file as this process last read or wrote it (nullopt: there was none).
  std::optional<FileStamp> synced;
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

// Another process may have saved the history since this one read it. Its workouts that this
// process does not hold are added before writing, so that no run's workouts are lost. A
// workout is the same when its type, start and end match.
// False when the file is there but could not be read now: this save must not replace it.
bool MergeWorkoutsSavedElsewhere(const fs::path& path) {
  StoreState& s = State();
  const auto now = Stamp(path);
  if (!now || (s.synced && *s.synced == *now)) return true;
  std::string error;
  const auto bytes = storage::ReadFile(path, &error);
  if (!bytes) {
    if (error.empty()) return true;  // removed meanwhile: nothing to keep
    log::Error("SaveLoadManager: cannot read ", path.string(), " to keep workouts saved by another run: ", error);
    return false;
  }
  storage::EntityDatabase theirs(WorkoutSchema::Tables());
  if (!theirs.Load(*bytes, &error)) {
    KeepAside(path, error);  // its content is damaged: keep it, as at start
    return true;
  }
  using S = WorkoutSchema;
  storage::EntityDatabase& db = WorkoutDatabase::Instance();
  storage::EntityTable* mine = db.FindTable("Workout");
  const storage::EntityTable* other = theirs.FindTable("Workout");
  if (!mine || !other) return true;
  int added = 0;
  for (const storage::EntityRow* w : other->rows()) {
    const bool known = std::any_of(mine->rows().begin(), mine->rows().end(), [&](const storage::EntityRow* m) {
      return m->GetString(S::kType) == w->GetString(S::kType) && m->GetLong(S::kStart) == w->GetLong(S::kStart) &&
             m->GetLong(S::kEnd) == w->GetLong(S::kEnd);
    });
    if (known) continue;
    const storage::FieldValue values[] = {{S::kType, w->GetString(S::kType)},
                                          {S::kStart, w->GetLong(S::kStart)},
                                          {S::kEnd, w->GetLong(S::kEnd)},
                                          {S::kMin, w->GetFloat(S::kMin)},
                                          {S::kMax, w->GetFloat(S::kMax)}};
    storage::EntityRow* copy = db.CreateRow(*mine, values, &error);
    if (!copy) {
      log::Error("SaveLoadManager: cannot keep a workout saved by another run: ", error);
      continue;
    }
    if (const auto* holds = w->GetNested(S::kHolds)) {
      for (const storage::EntityRow* h : *holds) {
        const storage::FieldValue hv[] = {{S::kHoldDuration, h->GetFloat(S::kHoldDuration)},
                                          {S::kHoldHeight, h->GetFloat(S::kHoldHeight)}};
        db.CreateNestedRow(*copy, S::kHolds, hv, &error);
      }
    }
    ++added;
  }
  if (added > 0) log::Info("SaveLoadManager: kept ", added, " workouts that another run saved meanwhile");
  return true;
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
  s.synced.reset();
}

void QVRWorkoutSaveLoadManager::SetDataFolder(const fs::path& folder) {
  StoreState& s = State();
  s.folder = folder;
  s.loadAttempted = false;
  s.synced.reset();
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
  storage::EnsureFolder(DataFolder());
  SaveLock lock(path);
  if (!MergeWorkoutsSavedElsewhere(path)) return false;
  if (State().saveBlocked) {
    log::Error("SaveLoadManager: not saving to ", path.string(), ": it holds a history that could not be read");
    return false;
  }
  const auto blob = WorkoutDatabase::Instance().Save(&error);
  if (!blob || !storage::AtomicReplaceFile(path, *blob, &error)) {
    log::Error("SaveLoadManager: cannot save ", path.string(), ": ", error);
    return false;
  }
  State().synced = Stamp(path);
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
  // Under the save lock, so that an unreadable file found here is not one that another run
  // is replacing with a good one at this moment. Stamped before reading: a change in between
  // makes the next save merge (harmless), never skip a merge.
  SaveLock lock(path);
  s.synced = Stamp(path);
  const auto bytes = storage::ReadFile(path, &error);
  if (!bytes) {
    s.synced.reset();
    if (error.empty()) {
      Report("Loading is skipped cause no save file found at ", path.string());
      return true;
    }
    KeepAside(path, error);
    return false;
  }
  if (!WorkoutDatabase::Instance().Load(*bytes, &error)) {
    s.synced.reset();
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
