// `pebble-pals workouts ...` run as separate processes: what one process saves, a fresh one
// reads back in full.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "pp/testsupport/shared_data.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

using RunResult = pp::testsupport::CommandResult;

class WorkoutsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = fs::temp_directory_path() / ("pp-workouts-cli-" + std::to_string(::getpid()));
    fs::remove_all(data_);
  }
  void TearDown() override { fs::remove_all(data_); }

  /// Runs `pebble-pals workouts ARGS --data-dir DATA` in Berlin time; stdout only unless
  /// `withStderr`.
  RunResult Run(const std::string& args, bool withStderr = false) {
    const std::string cmd = "TZ='CET-1CEST,M3.5.0,M10.5.0/3' " + std::string(PP_APP_EXE) + " workouts " + args +
                            " --data-dir " + data_.string() + (withStderr ? " 2>&1" : " 2>/dev/null");
    return testsupport::RunCommand(cmd);
  }

  fs::path data_;
};

TEST_F(WorkoutsCommand, WhatOneProcessSavesAFreshOneReadsBackInFull) {
  ASSERT_EQ(Run("add --type Arm --start 2024-03-18T09:00 --end 2024-03-18T09:05:30 --hold 10:50,30:70").exitCode, 0);
  ASSERT_EQ(Run("add --type Undefined --start 2024-03-19T09:00:15 --end 2024-03-19T09:02").exitCode, 0);
  ASSERT_EQ(Run("add --type KneeExtension --start 2024-03-01 --end 2024-03-01T00:01 --hold 0.1:0.3 --hold 2.5:99.5")
                .exitCode,
            0);

  const auto exported = Run("export --format json");
  ASSERT_EQ(exported.exitCode, 0);
  const auto all = nlohmann::json::parse(exported.out);
  ASSERT_EQ(all.size(), 3u);
  const auto& knee = all[0];  // oldest first
  EXPECT_EQ(knee["type"], "KneeExtension");
  EXPECT_EQ(knee["start"], "2024-03-01T00:00:00");
  EXPECT_EQ(knee["startEpochDate"], 1709251200);  // local wall clock, no offset
  EXPECT_EQ(knee["endEpochDate"], 1709251260);
  EXPECT_EQ(knee["currentMin"], 0.0);
  EXPECT_EQ(knee["currentMax"], 100.0);
  ASSERT_EQ(knee["staticHolds"].size(), 2u);
  EXPECT_EQ(knee["staticHolds"][0]["duration"], 0.1);
  EXPECT_EQ(knee["staticHolds"][0]["heightAvgPercent"], 0.3);
  EXPECT_EQ(knee["staticHolds"][1]["heightAvgPercent"], 99.5);
  EXPECT_EQ(knee["totalStaticHoldLength"], 3);
  const auto& arm = all[1];
  EXPECT_EQ(arm["type"], "Arm");
  EXPECT_EQ(arm["durationSeconds"], 330);
  EXPECT_EQ(arm["totalStaticHoldLength"], 40);
  EXPECT_EQ(arm["staticHoldWeightedSum"], 2600.0);
  EXPECT_EQ(arm["avgRangeOfMotion"], 65.0);
  EXPECT_EQ(all[2]["type"], "Undefined");
  EXPECT_EQ(all[2]["start"], "2024-03-19T09:00:15");
  EXPECT_TRUE(all[2]["staticHolds"].empty());

  const auto csv = Run("export --format csv");
  ASSERT_EQ(csv.exitCode, 0);
  EXPECT_NE(csv.out.find("\nArm,2024-03-18T09:00:00,2024-03-18T09:05:30,1710752400,1710752730,330,0,100,2,40,40,2600,65,"
                         "10:50;30:70\n"),
            std::string::npos)
      << csv.out;
  const auto list = Run("list");
  EXPECT_NE(list.out.find("3 workouts"), std::string::npos) << list.out;

  const auto series = Run("series --exercise Arm --metric RangeOfMotion --daily --now 2024-03-20T10:00");
  ASSERT_EQ(series.exitCode, 0);
  const auto s = nlohmann::json::parse(series.out);
  ASSERT_EQ(s["points"].size(), 15u);
  EXPECT_EQ(s["points"][12]["y"], 65.0);
  EXPECT_EQ(s["rollingAverage"].size(), 15u);
  EXPECT_NEAR(s["rollingAverage"][13]["y"].get<double>(), 65.0 / 3.0, 1e-4);
  const auto weekly = nlohmann::json::parse(
      Run("series --exercise LegRaise --metric WorkoutCount --weekly --now 2024-03-20T10:00").out);
  EXPECT_TRUE(weekly["points"].empty());  // no HipFlexion workouts
  const auto knee2 = nlohmann::json::parse(
      Run("series --exercise KneeAngle --metric WorkoutCount --weekly --now 2024-03-20T10:00").out);
  ASSERT_EQ(knee2["points"].size(), 53u);
  EXPECT_EQ(knee2["points"][49]["y"], 1.0);  // the week of Monday 26 February
}

TEST_F(WorkoutsCommand, BadUsageAndUnreadableHistory) {
  for (const char* bad : {"", "frobnicate", "export", "export --format xml", "series --exercise Arm --metric WorkoutCount",
                          "series --exercise Leg --metric WorkoutCount --daily", "add --type arm --start 2024-01-01 --end 2024-01-01",
                          "add --type Arm --start 2024-01-02 --end 2024-01-01", "add --type Arm --start 2024-01-01 --end 2024-01-01 --hold 5",
                          "list --format csv", "list --hold 1:2",
                          "add --type Arm --start 2024-01-01 --end 2024-01-01 --hold 3e9:50",
                          "add --type Arm --start 2024-01-01 --end 2024-01-01 --hold inf:50",
                          "add --type Arm --start 2024-01-01 --end 2024-01-01 --hold 5:nan"}) {
    EXPECT_EQ(Run(bad).exitCode, 2) << bad;
  }
  EXPECT_FALSE(fs::exists(data_ / "workouts.dat"));

  fs::create_directories(data_);
  { std::ofstream(data_ / "workouts.dat") << "not a workout history"; }
  const auto list = Run("list", /*withStderr=*/true);
  EXPECT_EQ(list.exitCode, 1);
  EXPECT_NE(list.out.find("could not be read"), std::string::npos) << list.out;
  EXPECT_FALSE(fs::exists(data_ / "workouts.dat"));
  int kept = 0;
  for (const auto& e : fs::directory_iterator(data_)) {
    if (e.path().filename().string().rfind("workouts.dat.unreadable-", 0) == 0) {
      ++kept;
      std::ifstream in(e.path());
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a workout history");
    }
  }
  EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace pp::app
