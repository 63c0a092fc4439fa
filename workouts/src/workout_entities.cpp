/*
 * Defines how workouts and their holds are laid out as two linked tables, and gives typed access
 * to the rows. E_Workout and E_staticHolds hold only a row pointer, so reads come straight from
 * the row and each setter passes through Write to the shared database. CheckRow is the rule that
 * databases are given for rows, both for this run's history and for another run's file during a
 * merge. The extension functions compute hold totals and averages from the nested rows on each
 * call.
 */
#include "pp/workouts/workout_entities.h"

#include <cmath>

#include "pp/core/log.h"

namespace pp {
namespace {
// Bounds the whole-second total on both sides, so it has to stay within what an int can hold.
constexpr float kMaxHoldSeconds = WorkoutLimits::kMaxTotalHoldSeconds;
}  // namespace

using storage::EntityId;
using storage::FieldKind;
using storage::TableSchema;
using S = WorkoutSchema;

std::vector<TableSchema> WorkoutSchema::Tables() {
  // The order of the fields matters: constants such as kStart are positions in this list, as
  // CheckRow shows by using one both for the row value and for the field name. The ids are
  // separate from the positions.
  TableSchema workout{kWorkoutTable,
                      "Workout",
                      false,
                      {{kWorkoutNameId, "name", FieldKind::Name},
                       {kWorkoutTypeId, "type", FieldKind::String},
                       {kWorkoutStartId, "startEpochDate", FieldKind::Long},
                       {kWorkoutEndId, "endEpochDate", FieldKind::Long},
                       {kWorkoutMinId, "currentMin", FieldKind::Float},
                       {kWorkoutMaxId, "currentMax", FieldKind::Float},
                       {kWorkoutHoldsId, "staticHolds", FieldKind::Nested, kStaticHoldsTable, kHoldWorkoutId},
                       {kWorkoutUidId, "uid", FieldKind::String}}};
  // The two tables point at each other: staticHolds names this table and its Workout field, and
  // that field names the workout table. Both ends must be changed together.
  TableSchema holds{kStaticHoldsTable,
                    "staticHolds",
                    true,
                    {{kHoldNameId, "name", FieldKind::Name},
                     {kHoldWorkoutId, "Workout", FieldKind::Relation, kWorkoutTable},
                     {kHoldHeightId, "heightAvgPercent", FieldKind::Float},
                     {kHoldDurationId, "duration", FieldKind::Float}}};
  return {workout, holds};
}

std::optional<std::string> WorkoutSchema::CheckRow(const storage::EntityTable& table, const storage::EntityRow& row) {
  // Returning nothing accepts the row; a text refuses it and says why. Hold rows are accepted
  // unchecked, so their floats may hold any value, which the rounding of totals further down
  // allows for.
  if (table.schema().id != kWorkoutTable) return std::nullopt;
  for (const size_t f : {kStart, kEnd}) {
    const auto* v = std::get_if<int64_t>(&row.Get(f));
    // A field that does not hold an integer is passed over, not refused.
    if (v && !WorkoutLimits::TimestampInRange(*v)) {
      return table.schema().fields[f].name + " " + std::to_string(*v) + " is outside 1900 to 2199";
    }
  }
  return std::nullopt;
}

namespace {
storage::EntityDatabase& Db() { return WorkoutDatabase::Instance(); }

/// Property writes have no result to give; a write the database refuses is logged.
void Write(storage::EntityRow* row, size_t field, storage::EntityValue v) {
  std::string error;
  // The write goes to the current shared database, so the row must belong to it and not to a
  // separately loaded one. On refusal the caller learns nothing; only the log tells.
  if (!Db().Set(*row, field, std::move(v), &error)) log::Error("workouts: a value was not stored: ", error);
}
}  // namespace

// --- E_staticHolds ------------------------------------------------------------------------

std::string E_staticHolds::name() const { return row_->GetString(S::kHoldName); }
void E_staticHolds::SetName(std::string v) { Write(row_, S::kHoldName, std::move(v)); }
float E_staticHolds::heightAvgPercent() const { return static_cast<float>(row_->GetFloat(S::kHoldHeight)); }
// Float fields are handed over as double; widening a float is exact, so this step loses nothing.
void E_staticHolds::SetHeightAvgPercent(float v) { Write(row_, S::kHoldHeight, static_cast<double>(v)); }
float E_staticHolds::duration() const { return static_cast<float>(row_->GetFloat(S::kHoldDuration)); }
void E_staticHolds::SetDuration(float v) { Write(row_, S::kHoldDuration, static_cast<double>(v)); }
E_Workout E_staticHolds::Workout() const { return E_Workout(row_->owner()); }

// --- E_Workout ----------------------------------------------------------------------------

std::string E_Workout::name() const { return row_->GetString(S::kName); }
void E_Workout::SetName(std::string v) { Write(row_, S::kName, std::move(v)); }
const std::string& E_Workout::type() const { return row_->GetString(S::kType); }
void E_Workout::SetType(std::string v) { Write(row_, S::kType, std::move(v)); }
int64_t E_Workout::startEpochDate() const { return row_->GetLong(S::kStart); }
void E_Workout::SetStartEpochDate(int64_t v) { Write(row_, S::kStart, v); }
int64_t E_Workout::endEpochDate() const { return row_->GetLong(S::kEnd); }
void E_Workout::SetEndEpochDate(int64_t v) { Write(row_, S::kEnd, v); }
float E_Workout::currentMin() const { return static_cast<float>(row_->GetFloat(S::kMin)); }
void E_Workout::SetCurrentMin(float v) { Write(row_, S::kMin, static_cast<double>(v)); }
float E_Workout::currentMax() const { return static_cast<float>(row_->GetFloat(S::kMax)); }
void E_Workout::SetCurrentMax(float v) { Write(row_, S::kMax, static_cast<double>(v)); }

std::optional<E_staticHoldsList> E_Workout::staticHolds() const {
  const auto* rows = row_->GetNested(S::kHolds);
  // No nested list gives nullopt, which callers must tell apart from a list before using it.
  if (!rows) return std::nullopt;
  return E_staticHoldsList(*rows);
}

E_staticHolds E_Workout::AddStaticHold(float duration, float heightAvgPercent) {
  const storage::FieldValue values[] = {{S::kHoldDuration, static_cast<double>(duration)},
                                        {S::kHoldHeight, static_cast<double>(heightAvgPercent)}};
  // No error text is requested and nothing is logged here. A refused hold comes back as a handle
  // around a null row.
  return E_staticHolds(Db().CreateNestedRow(*row_, S::kHolds, values));
}

int E_Workout::CompareTo(const E_Workout& other) const {
  const int64_t a = startEpochDate(), b = other.startEpochDate();
  if (a != b) return a < b ? -1 : 1;
  // Equal starts are ordered by row id, so distinct rows of the table have a fixed order, unlike
  // QVRWorkout::CompareTo, which calls them equal.
  const int64_t x = row_->id(), y = other.row_->id();
  return x < y ? -1 : (x > y ? 1 : 0);
}

// --- derived values -----------------------------------------------------------------------

float E_WorkoutExtensions::GetTotalStaticHoldLengthFloat(const E_Workout& w) {
  const auto* rows = w.row()->GetNested(S::kHolds);
  if (!rows) return 0.0f;
  float sum = 0.0f;
  for (const auto* r : *rows) sum += static_cast<float>(r->GetFloat(S::kHoldDuration));
  return sum;
}

int E_WorkoutExtensions::GetTotalStaticHoldLength(const E_Workout& w) {
  // nearbyint rounds in the current mode, which is to-nearest with halves to even. A damaged
  // file may hold any float: keep the result in a range an int holds (0 for NaN).
  const float total = GetTotalStaticHoldLengthFloat(w);
  // The negated test also catches NaN, for which each comparison is false: NaN gives 0, and a
  // total at or below the negative limit gives that limit.
  if (!(total > -kMaxHoldSeconds)) return total < 0 ? -static_cast<int>(kMaxHoldSeconds) : 0;
  // Capped before the cast, because converting a float too large for int is undefined. Totals of
  // 12.5 and 13.5 become 12 and 14.
  return static_cast<int>(std::nearbyint(std::min(total, kMaxHoldSeconds)));
}

float E_WorkoutExtensions::GetStaticHoldWeightedSum(const E_Workout& w) {
  const auto* rows = w.row()->GetNested(S::kHolds);
  if (!rows) return 0.0f;
  float sum = 0.0f;
  for (const auto* r : *rows) {
    // Left undivided so that CreateWorkoutWeeks can add the sums of several workouts and divide
    // once per week.
    sum += static_cast<float>(r->GetFloat(S::kHoldHeight)) * static_cast<float>(r->GetFloat(S::kHoldDuration));
  }
  return sum;
}

float E_WorkoutExtensions::GetAvgRangeOfMotion(const E_Workout& w) {
  const float duration = GetTotalStaticHoldLengthFloat(w);
  // Divides by the unrounded length, unlike the weekly average: 2 s at 50 and 6 s at 90 give 640 /
  // 8 = 80. Without any hold time the result is 0.
  return duration == 0.0f ? 0.0f : GetStaticHoldWeightedSum(w) / duration;
}

}  // namespace pp
