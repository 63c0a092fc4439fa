/*
 * Runs the app's executable as a separate process against a throwaway data folder, then reads back
 * what the run left there. The constructor lays down the folder and its preferences, Run adds the
 * recording and launches the program, and the checking methods look at the same folder, so they
 * make sense after a run. Workouts are loaded on demand into a database shared by the whole
 * process, which the destructor clears before it deletes the folder.
 */
#include "game_road.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pp/workouts/save_load_manager.h"

namespace pp::app {

namespace fs = std::filesystem;

testsupport::CommandResult RunApp(const std::string& args, const std::string& env) {
  // An empty `env` leaves the caller's locale variables as they are; the two are unset only
  // together with an assignment.
  const std::string prefix = env.empty() ? std::string() : "env -u LC_ALL -u LC_MESSAGES " + env + " ";
  const std::string cmd = prefix + std::string(PP_APP_EXE) + " " + args + " 2>&1";
  return testsupport::RunCommand(cmd);
}

// `shots_` is built from `data_`, so `data_` must stay declared first. Two live roads with one
// label in one process would share, and wipe, the same folder.
GameRoad::GameRoad(const std::string& label, int character)
    : data_(fs::temp_directory_path() / (label + "-" + std::to_string(::getpid()))), shots_(data_ / "shots") {
  fs::remove_all(data_);
  fs::create_directories(shots_);
  nlohmann::json prefs = {{"format", "pebble-pals-preferences"}, {"version", 1}, {"values", nlohmann::json::object()}};
  prefs["values"]["CurrentCharacter"] = {{"int", character}};
  prefs["values"]["IsIntroductionCompleted"] = {{"int", 1}};
  std::ofstream(data_ / "preferences.json") << prefs.dump(2);
}

GameRoad::~GameRoad() {
  // `store_` is set only by Workouts(), so a road that never asked for workouts leaves the shared
  // database alone.
  if (store_) {
    store_.reset();
    WorkoutDatabase::Reset();
  }
  if (!std::getenv("PP_KEEP_ROAD")) fs::remove_all(data_);
}

testsupport::CommandResult GameRoad::Run(const vision::movement::Recording& recording, const std::string& script,
                                         const std::string& env) {
  const fs::path movement = data_ / "movement.jsonl";
  std::string error;
  // ADD_FAILURE rather than ASSERT, which cannot be used in a function that returns a value.
  if (!vision::movement::Save(movement, recording, &error)) {
    ADD_FAILURE() << "the recording was not saved: " << error;
    return {-1, error};
  }
  // A fixed seed: the games' random choices (bubbles, levels) are the same on every run.
  auto run = RunApp("--headless --seed 1 --scene 4_Meta_Scene --data-dir " + data_.string() + " --screenshot-dir " + shots_.string() +
                    " --movement " + movement.string() + " --input-script " + (fs::path(PP_APP_TEST_DATA) / script).string(),
                env);
  for (const std::string& line : UntranslatedTerms(run.out)) ADD_FAILURE() << line;
  return run;
}

std::vector<std::string> UntranslatedTerms(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find("l10n: term \"") != std::string::npos) lines.push_back(line);
  return lines;
}

nlohmann::json GameRoad::Values() const {
  nlohmann::json after;
  std::ifstream(data_ / "preferences.json") >> after;
  return after["values"];
}

void GameRoad::ExpectRewardEarnedAndDroppedIn(const std::string& rewardKey) const {
  const nlohmann::json v = Values();
  // For "ToyEarnedStatus" the second key is "ToyEarnedStatus_First_Drop". The contains check must
  // come first, because indexing a const json with a missing key is undefined.
  for (const std::string& key : {rewardKey, rewardKey + "_First_Drop", std::string("FirstItemEarned")}) {
    ASSERT_TRUE(v.contains(key)) << key;
    EXPECT_EQ(v[key]["int"], 1) << key;
  }
}

const std::vector<E_Workout>& GameRoad::Workouts() {
  // Loads once: rows saved by a Run made after the first call do not appear. The folder is set
  // before the load that reads it.
  if (!store_) {
    WorkoutDatabase::Reset();
    QVRWorkoutSaveLoadManager::SetDataFolder(data_);
    store_ = std::make_unique<WorkoutDataProcessor>(clock_);
    store_->LoadAllWorkoutsFromDB();
  }
  return store_->Workouts;
}

void GameRoad::ExpectShots(std::initializer_list<const char*> files) const {
  for (const char* f : files) EXPECT_TRUE(fs::exists(shots_ / f)) << f;
}

}  // namespace pp::app
