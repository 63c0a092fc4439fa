// `pebble-pals data ...` run as separate processes over real files in a temporary data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "data_command.h"
#include "pp/analytics/client.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_data_processor.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

// Runs the command-line program as child processes on a scratch data folder and checks exit codes,
// output and the files left behind. SetUp gives each test an empty folder; Run appends that folder
// to the command, while Write, Read and Listing prepare and inspect files directly. MakeChildData
// fills the folder partly through the program and partly through the preferences class. The last
// test instead holds the game's objects in the test process while the data is deleted, then lists
// the result from a child process.
class DataCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time apart. Tests within one process
    // share the path, so whatever is there is removed first.
    root_ = fs::temp_directory_path() / ("pp-data-cli-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    // One level below the root, so export folders, scripts and link targets can sit beside the
    // data without showing up in its listing.
    data_ = root_ / "data";
    fs::create_directories(data_);
  }
  void TearDown() override { fs::remove_all(root_); }

  /// `pebble-pals WORDS --data-dir DATA` without a terminal on stdin, stdout and stderr together.
  testsupport::CommandResult Run(const std::string& words) {
    // The fixed TZ keeps local times independent of the machine. The words go to the shell
    // unquoted and split at spaces, so "data export a b" passes two folders.
    return testsupport::RunCommand("TZ='CET-1CEST,M3.5.0,M10.5.0/3' " + std::string(PP_APP_EXE) + " " + words +
                                   " --data-dir " + data_.string() + " < /dev/null 2>&1");
  }
  // A failed ASSERT returns from this helper only; the test is marked as failed but carries on.
  void Write(const fs::path& path, const std::string& text) { ASSERT_TRUE(storage::AtomicReplaceFile(path, text)); }
  std::string Read(const fs::path& path) { return storage::ReadTextFile(path).value_or("<missing>"); }
  // Directory order is unspecified, so a sorted set makes listings comparable. Subfolders are not
  // entered, and a link is listed under its own name.
  std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }

  /// Two workouts, preferences of every kind (the language already chosen) and a queue.
  void MakeChildData() {
    ASSERT_EQ(Run("workouts add --type Arm --start 2024-03-18T09:00 --end 2024-03-18T09:05 --hold 10:50,30:70").exitCode, 0);
    ASSERT_EQ(Run("workouts add --type Neck --start 2024-03-19T10:00 --end 2024-03-19T10:02").exitCode, 0);
    Preferences prefs(data_ / "preferences.json");
    prefs.SetInt("FirstTimeLanguageChange", 1);
    prefs.SetString("CurrentLanguage", "fr");
    prefs.SetFloat("VoiceSensitivity", 0.35f);
    // Child processes see only the file, so the values must be on disk before the next command
    // runs.
    ASSERT_TRUE(prefs.Save());
    Write(data_ / "analytics-queue.json",
          R"({"format":"pebble-pals-analytics-queue","version":1,"installId":"0123456789abcdef0123456789abcdef",)"
          R"("dropped":0,"events":[{"event":"AppStarted","properties":{"n":1}}]})");
  }

  fs::path root_, data_;
};

TEST_F(DataCommand, DeleteAllLeavesNothingOfTheChildAndTheNextStartIsAFirstStart) {
  MakeChildData();
  // The copies the stores make, a recording, a report, and files that are not the game's.
  Write(data_ / "workouts.dat.unreadable-20240301-101500", "old");
  Write(data_ / ".preferences.json.tmp-123-abc", "{");
  Write(data_ / "workouts.dat.lock", "");
  Write(data_ / "walk.jsonl", "{\"format\":\"pebble-pals-movement\",\"version\":1}\n{\"t\":0}\n");
  Write(data_ / "pebble-pals-report-2024-03-05.pdf", "%PDF-1.7");
  // Same extension as walk.jsonl but another format in its first line. This one must survive, so
  // the extension alone cannot decide what is deleted.
  Write(data_ / "notes.jsonl", "{\"format\":\"someone-else\"}\n");
  Write(data_ / "reminders.json", "{}");
  Write(data_ / "notes.txt", "a parent's notes");
  Write(data_ / "analytics-opted-out", "");
  fs::create_directories(root_ / "outside");
  Write(root_ / "outside" / "keep.json", "outside");
  // The target lies outside the data folder with known content, so following the link would show
  // up as a changed or missing file.
  fs::create_symlink(root_ / "outside" / "keep.json", data_ / "analytics-queue.json.unreadable-20240301-101500");

  // Without a terminal and without --yes nothing is touched.
  const auto before = Listing(data_);
  const auto refused = Run("data delete");
  EXPECT_EQ(refused.exitCode, 2) << refused.out;
  EXPECT_NE(refused.out.find("give --yes"), std::string::npos) << refused.out;
  EXPECT_EQ(Listing(data_), before);

  // A link by one of the game's names is neither followed nor removed, and reported.
  const auto withLink = Run("data delete --yes");
  // Code 1 means something was left behind, unlike 2 for the refusal above. The link does not stop
  // the other files from being removed.
  EXPECT_EQ(withLink.exitCode, 1) << withLink.out;
  EXPECT_NE(withLink.out.find("removed workouts.dat\n"), std::string::npos) << withLink.out;
  EXPECT_NE(withLink.out.find("a symbolic link"), std::string::npos) << withLink.out;
  EXPECT_EQ(Read(root_ / "outside" / "keep.json"), "outside");
  fs::remove(data_ / "analytics-queue.json.unreadable-20240301-101500");
  // Comparing the whole set also proves that the lock, the temporary copy, the recording, the
  // report and the reminders are gone.
  EXPECT_EQ(Listing(data_), (std::set<std::string>{"analytics-opted-out", "notes.jsonl", "notes.txt"}));
  const auto again = Run("data delete --yes");
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_NE(again.out.find("left   notes.txt (not a file of the game)"), std::string::npos) << again.out;

  // The leading newline anchors the count to the start of a line, so "10 workouts" cannot match.
  EXPECT_NE(Run("workouts list").out.find("\n0 workouts\n"), std::string::npos);
  // English asks for the language on a first start; the preference that skips it is gone.
  const fs::path script = root_ / "first-start.txt";
  Write(script, "wait-scene 10_Language_Settings 8\n");
  // LC_ALL and LC_MESSAGES take precedence over LANG, so both are unset to make the English locale
  // count.
  const auto game = testsupport::RunCommand("env -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 " + std::string(PP_APP_EXE) +
                                            " --headless --data-dir " + data_.string() + " --input-script " +
                                            script.string() + " 2>&1");
  EXPECT_EQ(game.exitCode, 0) << game.out;
}

TEST_F(DataCommand, ExportRoundTripsAndRefusesAForeignFolder) {
  MakeChildData();
  const fs::path out = root_ / "export";
  const auto exported = Run("data export " + out.string());
  ASSERT_EQ(exported.exitCode, 0) << exported.out;
  EXPECT_EQ(Listing(out), (std::set<std::string>{"README.txt", "analytics-queue.json", "preferences.json",
                                                 "workouts.csv", "workouts.json"}));
  EXPECT_EQ(Read(out / "workouts.csv"), Run("workouts export --format csv 2>/dev/null").out);
  EXPECT_EQ(Read(out / "workouts.json"), Run("workouts export --format json 2>/dev/null").out);
  EXPECT_EQ(nlohmann::json::parse(Read(out / "workouts.json")).size(), 2u);
  const auto prefs = nlohmann::json::parse(Read(out / "preferences.json"));
  // Read from the file the program itself uses. Comparing sizes catches keys that the three value
  // checks below would miss.
  const Preferences stored(data_ / "preferences.json");
  EXPECT_EQ(prefs.size(), stored.Keys().size());
  EXPECT_EQ(prefs["FirstTimeLanguageChange"], stored.GetInt("FirstTimeLanguageChange"));
  EXPECT_EQ(prefs["CurrentLanguage"], stored.GetString("CurrentLanguage"));
  // 0.35 has no exact binary form, so the JSON number is narrowed to float before the comparison;
  // as a double it could differ in the last digits.
  EXPECT_EQ(prefs["VoiceSensitivity"].get<float>(), stored.GetFloat("VoiceSensitivity"));
  // Compared as parsed JSON, so layout and key order do not matter.
  EXPECT_EQ(nlohmann::json::parse(Read(out / "analytics-queue.json")),
            nlohmann::json::parse(Read(data_ / "analytics-queue.json")));
  EXPECT_NE(Read(out / "README.txt").find("workouts.csv"), std::string::npos);

  // An earlier export is brought up to date: the queue is gone now, so is its copy.
  fs::remove(data_ / "analytics-queue.json");
  ASSERT_EQ(Run("data export " + out.string()).exitCode, 0);
  EXPECT_FALSE(fs::exists(out / "analytics-queue.json"));

  // A folder with anything else in it is refused and left as it was.
  const fs::path foreign = root_ / "photos";
  fs::create_directories(foreign);
  // The name is one an export also writes, so a matching file name is not enough to pass as an
  // earlier export.
  Write(foreign / "preferences.json", "mine");
  const auto refused = Run("data export " + foreign.string());
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.out.find("is not empty and is not an earlier export"), std::string::npos) << refused.out;
  EXPECT_EQ(Listing(foreign), (std::set<std::string>{"preferences.json"}));
  EXPECT_EQ(Read(foreign / "preferences.json"), "mine");
  // A preferences file the game cannot read writes nothing.
  Write(data_ / "preferences.json", "{broken");
  const fs::path fresh = root_ / "fresh";
  EXPECT_EQ(Run("data export " + fresh.string()).exitCode, 1);
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(DataCommand, OnATerminalDeleteAsksFirst) {
  if (std::system("command -v script > /dev/null 2>&1") != 0) {
    // On CI a missing tool is a failure, so the test cannot drop out unnoticed there.
    if (testsupport::RunningUnderCi()) FAIL() << "script (bsdutils) is missing";
    GTEST_SKIP() << "script is not installed: no terminal to ask on";
  }
  Write(data_ / "preferences.json", "{}");
  // `script` gives the command a terminal; the answer comes on it.
  auto ask = [&](const char* answer) {
    // The echoed answer is forwarded to the terminal that script creates; /dev/null takes its
    // session log.
    return testsupport::RunCommand("echo " + std::string(answer) + " | script -qec '" + PP_APP_EXE +
                                   " data delete --data-dir " + data_.string() + "' /dev/null 2>&1");
  };
  // "n" has to come first, as the file must still exist for the "y" run.
  const auto no = ask("n");
  EXPECT_NE(no.out.find("Delete? [y/N]"), std::string::npos) << no.out;
  EXPECT_NE(no.out.find("nothing deleted"), std::string::npos) << no.out;
  EXPECT_TRUE(fs::exists(data_ / "preferences.json"));
  const auto yes = ask("y");
  EXPECT_NE(yes.out.find("removed preferences.json"), std::string::npos) << yes.out;
  EXPECT_FALSE(fs::exists(data_ / "preferences.json"));
}

TEST_F(DataCommand, Usage) {
  // In turn: no subcommand, an unknown one, an unknown option, a missing folder and one folder too
  // many.
  for (const char* words : {"data", "data frobnicate", "data delete --force", "data export", "data export a b"})
    EXPECT_EQ(Run(words).exitCode, 2) << words;
  EXPECT_EQ(Run("data --help").exitCode, 0);
}

TEST_F(DataCommand, TheSettingsDeleteInARunningGameRemovesTheChildForGoodAndKeepsTheOptOut) {
  MakeChildData();
  Write(data_ / "walk.jsonl", "{\"format\":\"pebble-pals-movement\",\"version\":1}\n{\"t\":0}\n");
  Write(data_ / "notes.txt", "a parent's notes");
  {
    // The running game: its preferences, workout store and analytics client on the folder.
    Preferences prefs(data_ / "preferences.json");
    prefs.SetInt("OptOutTracking", 1);
    World world(WorldOptions{1, &prefs, nullptr});
    // A static setting, so it must point at the test folder before the processor loads.
    QVRWorkoutSaveLoadManager::SetDataFolder(data_);
    WorkoutDataProcessor processor(world.wallClock());
    processor.LoadAllWorkoutsFromDB();
    // Without two workouts in memory, the check at the end would prove nothing about deleted ones
    // coming back.
    ASSERT_EQ(processor.Workouts.size(), 2u) << "the game read the history";
    analytics::ClientOptions options;
    options.dataFolder = data_;
    auto& client = world.AddSystem<analytics::Client>(options);
    ASSERT_FALSE(client.installId().empty());
    const std::string oldId = client.installId();

    std::string error;
    ASSERT_TRUE(DeleteChildDataOfRunningGame(world, data_, &error)) << error;
    // The preferences file is gone too, while the opt-out checked below remains in the live
    // object.
    EXPECT_EQ(Listing(data_), (std::set<std::string>{"notes.txt"}));
    EXPECT_NE(client.installId(), oldId);
    EXPECT_TRUE(client.QueuedEvents().empty());
    EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"OptOutTracking"}));

    // A workout recorded afterwards is saved alone: the deleted ones never come back.
    processor.AddWorkoutToDatabase(QVRWorkout("HipFlexion", 1710750000, 1710750060, 0, 100, {}));
    // Had the delete cleared only the files, the two loaded workouts could be written back here
    // and the list would show 3 instead of 1.
    ASSERT_TRUE(processor.SaveCurrentState());
  }
  // Runs after the block has destroyed the game's objects, so anything they write on the way out
  // is counted as well.
  const auto list = Run("workouts list");
  EXPECT_NE(list.out.find("\n1 workouts\n"), std::string::npos) << list.out;
}

}  // namespace
}  // namespace pp::app
