// The two tables that hold workouts in the entity database and their typed entities.
//
//   "Workout" (top level, one row per recorded workout), entity E_Workout:
//     name (entity name, never set), type (stored WorkoutType key), startEpochDate,
//     endEpochDate (workout timestamps), currentMin, currentMax (floats, 0 and 100),
//     staticHolds (nested: the rows of "staticHolds" owned by this workout), uid (text: the
//     workout's identity across the runs that save one history; empty in older files)
//   "staticHolds" (nested, rows always belong to one workout), entity E_staticHolds:
//     name (never set), Workout (the owner), heightAvgPercent, duration (floats)
//
// Entities are light handles on cached rows of the process-wide WorkoutDatabase; they stay
// valid until that database is loaded again or reset. Property writes go straight to the
// database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pp/storage/entity_database.h"

namespace pp {

/// Fixed identifiers of the workout tables and fields, and the schema built from them.
struct WorkoutSchema {
  static constexpr storage::EntityId kWorkoutTable{0x6b361864b81ab859ULL, 0xe944276e8e5b8a5bULL};
  static constexpr storage::EntityId kWorkoutNameId{0x14a339f0d0d3074eULL, 0x72661a915f78a8beULL};
  static constexpr storage::EntityId kWorkoutTypeId{0x22c1a721dae9ad59ULL, 0xf2fa88faed5a63fcULL};
  static constexpr storage::EntityId kWorkoutStartId{0x258487ddb5a35141ULL, 0xa14d35ec96fc9eedULL};
  static constexpr storage::EntityId kWorkoutEndId{0xfc822efe8ec44292ULL, 0x8347783046b72480ULL};
  static constexpr storage::EntityId kWorkoutMinId{0xd15bfdde77117db9ULL, 0x1bde10bfa89d5da1ULL};
  static constexpr storage::EntityId kWorkoutMaxId{0x4d238bad3c512fdeULL, 0xf46cc314ae50f78cULL};
  static constexpr storage::EntityId kWorkoutHoldsId{0x76ce46c3b5c8768dULL, 0x1f17342b213d32b2ULL};
  static constexpr storage::EntityId kWorkoutUidId{0x3f9a51c2e07b4d18ULL, 0xa6d2c4e19b8f7035ULL};
  static constexpr storage::EntityId kStaticHoldsTable{0x7fae1026838a6799ULL, 0x6aa1dcac4371dcdaULL};
  static constexpr storage::EntityId kHoldNameId{0x9e1bd4c4e0d4d65dULL, 0x1c06c39df3bbd6f9ULL};
  static constexpr storage::EntityId kHoldWorkoutId{0x01d0b9c4991802f1ULL, 0x7756622b46825480ULL};
  static constexpr storage::EntityId kHoldHeightId{0x2018eece81f9cb28ULL, 0x73bf99fb57ef0e19ULL};
  static constexpr storage::EntityId kHoldDurationId{0x072ba6c41d054da6ULL, 0x3367f64acb8a065aULL};

  // Field positions in the tables below.
  enum WorkoutField : size_t { kName, kType, kStart, kEnd, kMin, kMax, kHolds, kUid };
  enum HoldField : size_t { kHoldName, kHoldWorkout, kHoldHeight, kHoldDuration };

  static std::vector<storage::TableSchema> Tables();
  /// Refuses a loaded workout row that the game can never have written (timestamps outside
  /// WorkoutLimits); every other value is kept and clamped where it is used.
  static std::optional<std::string> CheckRow(const storage::EntityTable& table, const storage::EntityRow& row);
};

/// The one entity database of the run that every WorkoutDataProcessor shares. It starts
/// without workout rows; the store file is read into it when it is first found empty.
struct WorkoutDatabase {
  static storage::EntityDatabase& Instance();
  /// Drops every row and starts over (a fresh, never loaded database). For tests and tools.
  static void Reset();
  /// The identity of a workout row this run created: a random part chosen once per process
  /// and the row's id. Merges of histories saved by several runs tell workouts apart by it.
  static std::string NewUid(const storage::EntityRow& row);
};

class E_staticHolds {
 public:
  E_staticHolds() = default;
  explicit E_staticHolds(storage::EntityRow* row) : row_(row) {}
  storage::EntityRow* row() const { return row_; }

  std::string name() const;
  void SetName(std::string v);
  float heightAvgPercent() const;
  void SetHeightAvgPercent(float v);
  float duration() const;
  void SetDuration(float v);
  class E_Workout Workout() const;

 private:
  storage::EntityRow* row_ = nullptr;
};

/// The holds of a workout in row order (a view; no copies).
class E_staticHoldsList {
 public:
  explicit E_staticHoldsList(const std::vector<storage::EntityRow*>& rows) : rows_(&rows) {}
  size_t size() const { return rows_->size(); }
  E_staticHolds operator[](size_t i) const { return E_staticHolds((*rows_)[i]); }
  struct iterator {
    std::vector<storage::EntityRow*>::const_iterator it;
    E_staticHolds operator*() const { return E_staticHolds(*it); }
    iterator& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const iterator& o) const { return it != o.it; }
  };
  iterator begin() const { return {rows_->begin()}; }
  iterator end() const { return {rows_->end()}; }

 private:
  const std::vector<storage::EntityRow*>* rows_;
};

class E_Workout {
 public:
  E_Workout() = default;
  explicit E_Workout(storage::EntityRow* row) : row_(row) {}
  storage::EntityRow* row() const { return row_; }
  bool valid() const { return row_ != nullptr; }

  std::string name() const;
  void SetName(std::string v);
  const std::string& type() const;
  void SetType(std::string v);
  int64_t startEpochDate() const;
  void SetStartEpochDate(int64_t v);
  int64_t endEpochDate() const;
  void SetEndEpochDate(int64_t v);
  float currentMin() const;
  void SetCurrentMin(float v);
  float currentMax() const;
  void SetCurrentMax(float v);
  /// The holds in row order; nullopt (no list at all) when the workout has none.
  std::optional<E_staticHoldsList> staticHolds() const;
  /// Appends a hold owned by this workout.
  E_staticHolds AddStaticHold(float duration, float heightAvgPercent);

  /// The entities' own order: by start time, then by creation.
  int CompareTo(const E_Workout& other) const;
  friend bool operator==(const E_Workout& a, const E_Workout& b) { return a.row_ == b.row_; }

 private:
  storage::EntityRow* row_ = nullptr;
};

/// What a workout can hold. The game records only the present time of a working clock and
/// holds of a running game; a stored workout outside these limits is damage, and the
/// workouts command refuses to record one.
struct WorkoutLimits {
  /// Workout timestamps from 1900-01-01T00:00:00 to 2199-12-31T23:59:59: differences of two
  /// never overflow, and every one converts to a clock time point.
  static constexpr int64_t kEarliestTimestamp = -2'208'988'800;
  static constexpr int64_t kLatestTimestamp = 7'258'118'399;
  static constexpr int kEarliestYear = 1900;
  static constexpr int kLatestYear = 2199;
  /// One hold lasts at most a day.
  static constexpr float kMaxHoldSeconds = 86'400.0f;
  /// Hold totals are clamped here (far beyond any real total, about 11.5 days).
  static constexpr float kMaxTotalHoldSeconds = 1.0e6f;
  static bool TimestampInRange(int64_t t) { return t >= kEarliestTimestamp && t <= kLatestTimestamp; }
};

/// Derived values of one workout; a workout without holds yields 0 for each.
struct E_WorkoutExtensions {
  /// The float sum of hold durations rounded to the nearest integer, halves to even.
  static int GetTotalStaticHoldLength(const E_Workout& w);
  static float GetTotalStaticHoldLengthFloat(const E_Workout& w);
  /// Sum over the holds of heightAvgPercent times duration.
  static float GetStaticHoldWeightedSum(const E_Workout& w);
  /// The duration-weighted mean of heightAvgPercent (0 when the durations add up to 0).
  static float GetAvgRangeOfMotion(const E_Workout& w);
};

}  // namespace pp
