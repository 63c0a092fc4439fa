// libFuzzer target of the workouts.dat loader: load an image, add a workout, save, reload.
// Whatever the input, loading either refuses it or yields a store that takes a new workout
// and saves an image that loads again with every row.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "pp/core/log.h"
#include "pp/storage/entity_database.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_entities.h"

using namespace pp;
using S = WorkoutSchema;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log::SetStderrLevel(static_cast<LogLevel>(99));  // refusals are expected: keep the output short
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WorkoutDatabase::Reset();
  storage::EntityDatabase& db = WorkoutDatabase::Instance();
  std::string error;
  if (!db.Load(std::span<const uint8_t>(data, size), &error)) return 0;
  storage::EntityTable* workouts = db.FindTable("Workout");
  if (!workouts) std::abort();
  // Every derived value of every loaded workout, as list and export read them.
  for (storage::EntityRow* r : workouts->rows()) {
    const E_Workout w(r);
    volatile int64_t length = w.endEpochDate() - w.startEpochDate();  // in range: no overflow
    volatile int total = E_WorkoutExtensions::GetTotalStaticHoldLength(w);
    volatile float rom = E_WorkoutExtensions::GetAvgRangeOfMotion(w);
    (void)length, (void)total, (void)rom;
  }
  const size_t before = workouts->size();
  const storage::FieldValue values[] = {{S::kType, std::string("Arm")}, {S::kStart, int64_t{1710752400}},
                                        {S::kEnd, int64_t{1710752460}}, {S::kMin, 0.0},
                                        {S::kMax, 100.0}};
  storage::EntityRow* row = db.CreateRow(*workouts, values, &error);
  if (!row || !db.Set(*row, S::kUid, WorkoutDatabase::NewUid(*row), &error)) std::abort();
  const storage::FieldValue hold[] = {{S::kHoldDuration, 2.5}, {S::kHoldHeight, 50.0}};
  if (!db.CreateNestedRow(*row, S::kHolds, hold, &error)) std::abort();
  const auto blob = db.Save(&error);
  if (!blob) std::abort();
  storage::EntityDatabase again(WorkoutSchema::Tables());
  again.SetRowCheck(WorkoutSchema::CheckRow);
  if (!again.Load(*blob, &error) || again.FindTable("Workout")->size() != before + 1) std::abort();
  return 0;
}
