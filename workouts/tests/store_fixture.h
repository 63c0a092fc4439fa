// A fresh workout store in a temporary data folder, a fixed clock and a fixed time zone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "pp/testsupport/shared_data.h"
#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_data_processor.h"
#include "pp/workouts/workout_entities.h"
#include "tz_scope.h"

namespace pp::test {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::MakeTempFolder("workouts");
    WorkoutDatabase::Reset();
    QVRWorkoutSaveLoadManager::SetDataFolder(folder_);
    QVRWorkoutSaveLoadManager::DebugOn = false;
    SetNow("2024-03-20T10:00:00");
  }
  void TearDown() override {
    WorkoutDatabase::Reset();
    std::filesystem::remove_all(folder_);
  }

  /// Sets the clock so that the local wall clock reads `iso`.
  void SetNow(const char* iso) {
    const auto local = *QVRDateTimeHelper::ParseIso(iso);
    // Berlin is UTC+1 in winter, UTC+2 in summer; find the instant that reads `iso`.
    for (int offset : {1, 2}) {
      const auto t = std::chrono::system_clock::time_point(local.time_since_epoch() - std::chrono::hours(offset));
      if (QVRDateTimeHelper::ToLocal(t) == local) {
        clock_.Set(t);
        return;
      }
    }
    FAIL() << "no instant reads " << iso;
  }

  static int64_t Ts(const char* iso) {
    return QVRDateTimeHelper::DateTimeToUnixTimeStamp(*QVRDateTimeHelper::ParseIso(iso));
  }

  /// Records a workout through a processor, as the recorder does.
  E_Workout Add(WorkoutDataProcessor& p, const char* type, const char* start, int64_t seconds,
                std::vector<QVRStaticHold> holds = {}) {
    const int64_t s = Ts(start);
    return p.AddWorkoutToDatabase(QVRWorkout(type, s, s + seconds, 0, 100, std::move(holds)));
  }

  std::filesystem::path File() const { return folder_ / "workouts.dat"; }

  TzScope tz_{kBerlin};
  std::filesystem::path folder_;
  ManualWallClock clock_;
};

}  // namespace pp::test
