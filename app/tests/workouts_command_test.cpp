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
    // The process id keeps test programs that run at the same time out of each other's folder.
    data_ = fs::temp_directory_path() / ("pp-workouts-cli-" + std::to_string(::getpid()));
    // Clears what an earlier run may have left. The folder is not created here: the first
    // successful add does that.
    fs::remove_all(data_);
  }
  void TearDown() override { fs::remove_all(data_); }

  /// Runs `pebble-pals workouts ARGS --data-dir DATA` in Berlin time; stdout only unless
  /// `withStderr`.
  RunResult Run(const std::string& args, bool withStderr = false) {
    // The zone is spelled as a POSIX rule, so it needs no installed time zone database: one hour
    // ahead of UTC, with summer time from the last Sunday of March to the last Sunday of October.
    // The shell splits args into words, so their values must hold no spaces.
    const std::string cmd = "TZ='CET-1CEST,M3.5.0,M10.5.0/3' " + std::string(PP_APP_EXE) + " workouts " + args +
                            " --data-dir " + data_.string() + (withStderr ? " 2>&1" : " 2>/dev/null");
    return testsupport::RunCommand(cmd);
  }

  fs::path data_;
};

TEST_F(WorkoutsCommand, WhatOneProcessSavesAFreshOneReadsBackInFull) {
  // A hold is given as seconds:height. Several can be joined with commas, as here, or passed as
  // repeated --hold options, as for the knee workout. That one is added last but is the oldest, so
  // the export has to sort.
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
  // Midnight on 1 March read as if it were UTC; the true Berlin instant would be 3600 less,
  // 1709247600.
  EXPECT_EQ(knee["startEpochDate"], 1709251200);  // local wall clock, no offset
  EXPECT_EQ(knee["endEpochDate"], 1709251260);
  EXPECT_EQ(knee["currentMin"], 0.0);
  EXPECT_EQ(knee["currentMax"], 100.0);
  ASSERT_EQ(knee["staticHolds"].size(), 2u);
  EXPECT_EQ(knee["staticHolds"][0]["duration"], 0.1);
  EXPECT_EQ(knee["staticHolds"][0]["heightAvgPercent"], 0.3);
  EXPECT_EQ(knee["staticHolds"][1]["heightAvgPercent"], 99.5);
  // 0.1 + 2.5 = 2.6 seconds, reported as the whole number 3 and so not cut down to 2.
  EXPECT_EQ(knee["totalStaticHoldLength"], 3);
  const auto& arm = all[1];
  EXPECT_EQ(arm["type"], "Arm");
  EXPECT_EQ(arm["durationSeconds"], 330);
  EXPECT_EQ(arm["totalStaticHoldLength"], 40);
  // Each hold's seconds times its height: 10 * 50 + 30 * 70 = 2600. Divided by the 40 seconds
  // held, that gives the range of motion of 65.
  EXPECT_EQ(arm["staticHoldWeightedSum"], 2600.0);
  EXPECT_EQ(arm["avgRangeOfMotion"], 65.0);
  EXPECT_EQ(all[2]["type"], "Undefined");
  EXPECT_EQ(all[2]["start"], "2024-03-19T09:00:15");
  EXPECT_TRUE(all[2]["staticHolds"].empty());

  const auto csv = Run("export --format csv");
  ASSERT_EQ(csv.exitCode, 0);
  // The line breaks at both ends make this match a complete row. Holds are joined with semicolons
  // because commas separate the columns.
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
  // The fifteen days end on the --now date: point 14 is 20 March, so point 12 is 18 March, the day
  // of the Arm workout.
  EXPECT_EQ(s["points"][12]["y"], 65.0);
  EXPECT_EQ(s["rollingAverage"].size(), 15u);
  // 19 March has no Arm workout of its own; the 65 of 18 March averaged over three days gives
  // about 21.667.
  EXPECT_NEAR(s["rollingAverage"][13]["y"].get<double>(), 65.0 / 3.0, 1e-4);
  const auto weekly = nlohmann::json::parse(
      Run("series --exercise LegRaise --metric WorkoutCount --weekly --now 2024-03-20T10:00").out);
  EXPECT_TRUE(weekly["points"].empty());  // no HipFlexion workouts
  const auto knee2 = nlohmann::json::parse(
      Run("series --exercise KneeAngle --metric WorkoutCount --weekly --now 2024-03-20T10:00").out);
  ASSERT_EQ(knee2["points"].size(), 53u);
  // Point 52 is the current week, from Monday 18 March, and point 49 lies three weeks earlier. The
  // knee workout of Friday 1 March falls into it.
  EXPECT_EQ(knee2["points"][49]["y"], 1.0);  // the week of Monday 26 February
}

TEST_F(WorkoutsCommand, BadUsageAndUnreadableHistory) {
  // Among these are a missing action, a lower-case type name, an end before the start, a series
  // without --daily or --weekly, and options that belong to another action.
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
  // The unreadable file is renamed, not deleted or overwritten, so its bytes can still be
  // recovered.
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

// What a loaded file would clamp or refuse, and what the game can never record, is refused
// at the command line too: no accepted input gives a wrong result.
TEST_F(WorkoutsCommand, RefusesWhatTheGameCouldNeverRecord) {
  std::string twelveDays;
  for (int i = 0; i < 12; ++i) twelveDays += std::string(i ? "," : "") + "86400:50";
  // A workout of exactly 86400 seconds. The 60-second holds fit in it, which leaves the height as
  // the only error; 86401 breaks the limit for one hold as well as the length, and the limit is
  // what must be reported.
  const char* day = "add --type Arm --start 2024-03-01 --end 2024-03-02 ";
  const std::pair<std::string, const char*> bad[] = {
      {"add --type Arm --start 2024-03-01 --end 2024-03-14 --hold " + twelveDays, "longer than the workout"},
      {std::string(day) + "--hold 60:-1", "heights 0 to 100"},
      {std::string(day) + "--hold 60:100.5", "heights 0 to 100"},
      {std::string(day) + "--hold 86401:50", "at most 86400"},
      {"add --type Arm --start 2024-03-01T10:00 --end 2024-03-01T10:01 --hold 61:50", "longer than the workout"},
      {"add --type Arm --start 0001-01-01 --end 0001-01-02", "1900-01-01 to 2199-12-31"},
      {"add --type Arm --start 9999-01-01 --end 9999-01-02", "1900-01-01 to 2199-12-31"},
      {"add --type Arm --start 1899-12-31 --end 1900-01-02", "1900-01-01 to 2199-12-31"},
      {"series --exercise Arm --metric WorkoutCount --daily --now 1600-01-01", "1900-01-01 to 2199-12-31"},
      {"series --exercise Arm --metric WorkoutCount --daily --now 2300-01-01", "1900-01-01 to 2199-12-31"},
      // Berlin's clocks jump from 02:00 to 03:00 on 31 March 2024.
      {"series --exercise Arm --metric WorkoutCount --daily --now 2024-03-31T02:30", "daylight-saving"},
  };
  for (const auto& [args, why] : bad) {
    const auto r = Run(args, /*withStderr=*/true);
    EXPECT_EQ(r.exitCode, 2) << args;
    // The text matters as well as the code, since code 2 alone would not show that the intended
    // rule refused the input.
    EXPECT_NE(r.out.find(why), std::string::npos) << args << " -> " << r.out;
  }
  EXPECT_FALSE(fs::exists(data_ / "workouts.dat"));
  // The edges themselves are fine, and the graph names of the exercises work everywhere.
  EXPECT_EQ(Run("add --type LegRaise --start 2024-03-01 --end 2024-03-02 --hold 86400:100").exitCode, 0);
  EXPECT_EQ(Run("add --type KneeAngle --start 2199-12-31T23:00 --end 2199-12-31T23:59:59 --hold 0:0").exitCode, 0);
  // So do the workout-type names of the game catalog.
  EXPECT_EQ(Run("add --type ShoulderFlexion --start 2199-12-31T23:30 --end 2199-12-31T23:59:59").exitCode, 0);
  const auto all = nlohmann::json::parse(Run("export --format json").out);
  ASSERT_EQ(all.size(), 3u);
  // Types are saved under one name whatever name was typed: LegRaise comes back as HipFlexion,
  // KneeAngle as KneeExtension and ShoulderFlexion as Arm.
  EXPECT_EQ(all[0]["type"], "HipFlexion");
  EXPECT_EQ(all[1]["type"], "KneeExtension");
  EXPECT_EQ(all[2]["type"], "Arm");
  EXPECT_EQ(all[0]["totalStaticHoldLength"], 86400);
  const auto s = Run("series --exercise HipFlexion --metric WorkoutCount --weekly --now 2024-03-03T01:00");
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(s.out)["exercise"], "HipFlexion");
  // The same night as the refused 02:30, but after the skipped hour, so this time exists.
  EXPECT_EQ(Run("series --exercise KneeExtension --metric WorkoutCount --daily --now 2024-03-31T03:30").exitCode, 0);
  EXPECT_NE(Run("--help").out.find("Exit status"), std::string::npos);
}

TEST_F(WorkoutsCommand, ExitCodesSayWhetherTheHistoryWasUsable) {
  // Neither readable nor movable (the "folder" is a device): an error, not an empty list.
  const auto list = testsupport::RunCommand(std::string(PP_APP_EXE) + " workouts list --data-dir /dev/null 2>&1");
  EXPECT_EQ(list.exitCode, 1) << list.out;
  EXPECT_NE(list.out.find("left where it is"), std::string::npos) << list.out;
  // A history with text that is not UTF-8 is kept aside: no abort in the JSON export.
  ASSERT_EQ(Run("add --type Arm --start 2024-03-01 --end 2024-03-01T00:10 --hold 5:50").exitCode, 0);
  {
    // Opening for both reading and writing keeps the file's contents. The stream closes with this
    // block, so the changed byte is on file before the next command reads it.
    std::fstream f(data_ / "workouts.dat", std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    const size_t at = bytes.rfind("Arm");
    // A failed search must stop here: npos + 1 wraps to 0, and the first byte of the file would be
    // overwritten.
    ASSERT_NE(at, std::string::npos);
    f.seekp(static_cast<std::streamoff>(at + 1));
    f.put('\xff');  // "A\xffm": the page stays intact, the text does not
  }
  const auto exported = Run("export --format json", /*withStderr=*/true);
  EXPECT_EQ(exported.exitCode, 1) << exported.out;
  EXPECT_NE(exported.out.find("could not be read"), std::string::npos) << exported.out;
  // Adding to an unreadable history starts a new one, says so, and succeeds.
  { std::ofstream(data_ / "workouts.dat") << "not a workout history"; }
  const auto added = Run("add --type Neck --start 2024-03-02 --end 2024-03-02T00:10", /*withStderr=*/true);
  // Succeeds, unlike list on the same content, because the new workout does get saved.
  EXPECT_EQ(added.exitCode, 0) << added.out;
  EXPECT_NE(added.out.find("starts a new history"), std::string::npos) << added.out;
  EXPECT_EQ(Run("list").exitCode, 0);
}

}  // namespace
}  // namespace pp::app
