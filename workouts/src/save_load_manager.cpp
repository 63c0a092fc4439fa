#include "pp/workouts/save_load_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <unordered_set>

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
// add`, a second window). Held for the few milliseconds of a merge and save; a writer waits
// a bounded time for it (a stuck holder must not hang the game or the command line).
class SaveLock {
 public:
  enum class State { Held, Unlocked, TimedOut };
  explicit SaveLock(const fs::path& path) {
    fs::path lockPath = path;
    lockPath += ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
      // Saving still works; only the protection against a concurrent save is missing.
      log::Warning("SaveLoadManager: cannot open the lock file ", lockPath.string(), " (", std::strerror(errno),
                   "); saving without it");
      state_ = State::Unlocked;
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    bool said = false;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        log::Warning("SaveLoadManager: cannot lock ", lockPath.string(), " (", std::strerror(errno),
                     "); saving without it");
        state_ = State::Unlocked;
        return;
      }
      const auto waited = std::chrono::steady_clock::now() - start;
      if (waited >= QVRWorkoutSaveLoadManager::LockTimeout) {
        log::Error("SaveLoadManager: another run has held ", lockPath.string(), " for more than ",
                   std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), " ms; gave up waiting");
        state_ = State::TimedOut;
        return;
      }
      if (!said && waited >= std::chrono::milliseconds(500)) {
        said = true;
        log::Warning("SaveLoadManager: waiting for another run to finish saving (", lockPath.string(), ")");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SaveLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  /// Saving may go on (locked, or without a lock file that could not be had, reported).
  bool mayProceed() const { return state_ != State::TimedOut; }

 private:
  int fd_ = -1;
  State state_ = State::TimedOut;
};

/// This process's part of workout identities; with the database's row id it names a workout
/// uniquely across the runs that share one history. Chosen afresh in a forked child, which
/// shares its parent's memory but is another run.
std::string ProcessTag() {
  static pid_t owner = 0;
  static std::string tag;
  if (owner != ::getpid()) {
    owner = ::getpid();
    std::random_device rd;
    const uint64_t v = (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                       static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<uint64_t>(owner) << 17);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    tag = buf;
  }
  return tag;
}

struct StoreState {
  std::unique_ptr<storage::EntityDatabase> db;
  // The file as this process last read or wrote it (nullopt: there was none).
  std::optional<FileStamp> synced;
  std::optional<fs::path> folder;
  bool loadAttempted = false;
  // The file at FilePath could not be read nor moved aside: never write over it.
  bool saveBlocked = false;
  std::optional<fs::path> setAside;
  // Why the file could be neither read nor set aside (with saveBlocked).
  std::optional<std::string> loadError;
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
    s.loadError = why + "; cannot keep it aside: " + moveError;
    log::Error("SaveLoadManager: cannot read ", path.string(), " (", why, ") and cannot keep it aside (", moveError,
               "); started with an empty workout history and will not write over that file");
  }
}

// Another process may have saved the history since this one read it. Its workouts that this
// process does not hold are added before writing, so that no run's workouts are lost. Every
// workout carries a unique id ("uid"); workouts of files written before ids existed have
// none and are the same when their type, start and end match.
// False when the file is there but could not be read now, or a kept workout could not be
// copied: this save must not replace it.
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
  theirs.SetRowCheck(WorkoutSchema::CheckRow);
  if (!theirs.Load(*bytes, &error)) {
    KeepAside(path, error);  // its content is damaged: keep it, as at start
    return true;
  }
  using S = WorkoutSchema;
  storage::EntityDatabase& db = WorkoutDatabase::Instance();
  storage::EntityTable* mine = db.FindTable("Workout");
  const storage::EntityTable* other = theirs.FindTable("Workout");
  if (!mine || !other) return true;
  std::unordered_set<std::string> uids;
  for (const storage::EntityRow* m : mine->rows())
    if (!m->GetString(S::kUid).empty()) uids.insert(m->GetString(S::kUid));
  int added = 0;
  for (const storage::EntityRow* w : other->rows()) {
    const std::string& uid = w->GetString(S::kUid);
    const bool known =
        uid.empty() ? std::any_of(mine->rows().begin(), mine->rows().end(),
                                  [&](const storage::EntityRow* m) {
                                    return m->GetString(S::kUid).empty() &&
                                           m->GetString(S::kType) == w->GetString(S::kType) &&
                                           m->GetLong(S::kStart) == w->GetLong(S::kStart) &&
                                           m->GetLong(S::kEnd) == w->GetLong(S::kEnd);
                                  })
                    : uids.count(uid) > 0;
    if (known) continue;
    const storage::FieldValue values[] = {{S::kType, w->GetString(S::kType)},
                                          {S::kStart, w->GetLong(S::kStart)},
                                          {S::kEnd, w->GetLong(S::kEnd)},
                                          {S::kMin, w->GetFloat(S::kMin)},
                                          {S::kMax, w->GetFloat(S::kMax)},
                                          {S::kUid, uid}};
    storage::EntityRow* copy = db.CreateRow(*mine, values, &error);
    if (!copy) {
      log::Error("SaveLoadManager: cannot keep a workout saved by another run: ", error);
      return false;
    }
    if (const auto* holds = w->GetNested(S::kHolds)) {
      for (const storage::EntityRow* h : *holds) {
        const storage::FieldValue hv[] = {{S::kHoldDuration, h->GetFloat(S::kHoldDuration)},
                                          {S::kHoldHeight, h->GetFloat(S::kHoldHeight)}};
        if (!db.CreateNestedRow(*copy, S::kHolds, hv, &error)) {
          log::Error("SaveLoadManager: cannot keep a hold of a workout saved by another run: ", error);
          return false;
        }
      }
    }
    if (!uid.empty()) uids.insert(uid);
    ++added;
  }
  if (added > 0) log::Info("SaveLoadManager: kept ", added, " workouts that another run saved meanwhile");
  return true;
}

}  // namespace

storage::EntityDatabase& WorkoutDatabase::Instance() {
  StoreState& s = State();
  if (!s.db) {
    s.db = std::make_unique<storage::EntityDatabase>(WorkoutSchema::Tables());
    s.db->SetRowCheck(WorkoutSchema::CheckRow);
  }
  return *s.db;
}

std::string WorkoutDatabase::NewUid(const storage::EntityRow& row) {
  return ProcessTag() + "-" + std::to_string(row.id());
}

void WorkoutDatabase::Reset() {
  StoreState& s = State();
  s.db = std::make_unique<storage::EntityDatabase>(WorkoutSchema::Tables());
  s.db->SetRowCheck(WorkoutSchema::CheckRow);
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
  s.loadError.reset();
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
  if (!storage::EnsureFolder(DataFolder(), &error)) {
    log::Error("SaveLoadManager: cannot save ", path.string(), ": ", error);
    return false;
  }
  SaveLock lock(path);
  if (!lock.mayProceed()) {
    log::Error("SaveLoadManager: cannot save ", path.string(), ": another run is saving it");
    return false;
  }
  if (!MergeWorkoutsSavedElsewhere(path)) return false;
  if (State().saveBlocked) {
    log::Error("SaveLoadManager: not saving to ", path.string(), ": it holds a history that could not be read");
    return false;
  }
  const auto blob = WorkoutDatabase::Instance().Save(&error);
  std::string warning;
  if (!blob || !storage::AtomicReplaceFile(path, *blob, &error, &warning)) {
    log::Error("SaveLoadManager: cannot save ", path.string(), ": ", error);
    return false;
  }
  if (!warning.empty()) log::Warning("SaveLoadManager: saved ", path.string(), " but ", warning);
  State().synced = Stamp(path);
  Report("Data saved to ", path.string());
  return true;
}

bool QVRWorkoutSaveLoadManager::Load() {
  StoreState& s = State();
  s.loadAttempted = true;
  const fs::path path = FilePath();
  // A save cut short by a crash leaves its temporary file behind; the data file itself is
  // whole (it is replaced by rename), so reading needs no lock. Stamped before reading: a
  // change in between makes the next save merge (harmless), never skip a merge.
  storage::RemoveAbandonedTemporaries(path);
  std::string error;
  auto attempt = [&]() -> bool {
    s.synced = Stamp(path);
    const auto bytes = storage::ReadFile(path, &error);
    if (!bytes) {
      s.synced.reset();
      return error.empty();  // missing: the first run
    }
    if (!WorkoutDatabase::Instance().Load(*bytes, &error)) {
      s.synced.reset();
      return false;
    }
    return true;
  };
  if (attempt()) {
    Report(error.empty() && s.synced ? "Data loaded from " : "Loading is skipped cause no save file found at ",
           path.string());
    return true;
  }
  // Before an unreadable file is moved aside, make sure it is not one that another run is
  // replacing with a good one at this moment: under the save lock, read it once more.
  SaveLock lock(path);
  if (!lock.mayProceed()) {
    s.saveBlocked = true;
    s.loadError = error + "; another run is saving it";
    log::Error("SaveLoadManager: cannot read ", path.string(), " (", error,
               ") and another run is saving it; started with an empty workout history and will not write over it");
    return false;
  }
  error.clear();
  if (attempt()) {
    Report("Data loaded from ", path.string());
    return true;
  }
  KeepAside(path, error);
  return false;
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

std::optional<std::string> QVRWorkoutSaveLoadManager::LastLoadError() { return State().loadError; }

}  // namespace pp
