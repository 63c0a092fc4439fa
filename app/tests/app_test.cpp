#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game_road.h"
#include "options.h"
#include "pp/image/image.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/movement/recording.h"
#include "pp/vision/synth/synth.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

TEST(Options, ParsesAndRejects) {
  auto r = ParseOptions({"--headless", "--frames", "10", "--scene", "empty", "--data-dir", "/tmp/x"});
  ASSERT_TRUE(r.options);
  EXPECT_TRUE(r.options->headless);
  EXPECT_EQ(r.options->frames, 10);
  EXPECT_EQ(r.options->scene, "empty");
  for (auto bad : std::vector<std::vector<std::string>>{{"--frames"}, {"--frames", "-3"}, {"--frames", "12x"}, {"--bogus"}}) {
    auto b = ParseOptions(bad);
    EXPECT_FALSE(b.options);
    EXPECT_EQ(b.exitCode, 2);
  }
}

TEST(Options, WindowAndCameraChoices) {
  auto r = ParseOptions({"--fullscreen", "--camera", "/dev/video2"});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->fullscreen, std::optional<bool>(true));
  EXPECT_EQ(r.options->camera, "/dev/video2");
  r = ParseOptions({"--windowed", "--list-cameras"});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->fullscreen, std::optional<bool>(false));
  EXPECT_TRUE(r.options->listCameras);
  EXPECT_FALSE(ParseOptions({}).options->fullscreen) << "unset: the remembered setting";
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--windowed", "--fullscreen"}, {"--camera"}, {"--camera", "x", "--camera-file", "a.mp4"}}) {
    auto b = ParseOptions(bad);
    EXPECT_FALSE(b.options) << bad[0];
    EXPECT_EQ(b.exitCode, 2);
  }
}

TEST(App, CameraAndFullScreenChoicesAreRememberedForTheNextStart) {
  const fs::path data = testsupport::MakeTempFolder("app-desktop");
  auto list = RunApp("--list-cameras");
  EXPECT_EQ(list.exitCode, 0) << list.out;
  auto run = RunApp("--headless --frames 2 --fullscreen --camera 'USB Camera' --data-dir " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("camera 'USB Camera' is not plugged in"), std::string::npos) << run.out;
  auto prefs = testsupport::RunCommand("cat " + (data / "preferences.json").string());
  EXPECT_NE(prefs.out.find("\"Fullscreen\""), std::string::npos) << prefs.out;
  EXPECT_NE(prefs.out.find("USB Camera"), std::string::npos) << prefs.out;
  run = RunApp("--headless --frames 2 --windowed --data-dir " + data.string());
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("camera 'USB Camera' is not plugged in"), std::string::npos) << "remembered: " << run.out;
  fs::remove_all(data);
}

TEST(App, HelpVersionAndAHeadlessRun) {
  const fs::path data = fs::temp_directory_path() / ("pp-app-" + std::to_string(::getpid()));
  auto help = RunApp("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--data-dir"), std::string::npos);
  auto version = RunApp("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("pebble-pals ", 0), 0u);
  auto run = RunApp("--headless --frames 600 --data-dir " + data.string());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  auto unknownScene = RunApp("--headless --frames 1 --scene nowhere --data-dir " + data.string());
  EXPECT_EQ(unknownScene.exitCode, 2);
  auto bad = RunApp("--frobnicate");
  EXPECT_EQ(bad.exitCode, 2);
  fs::remove_all(data);
}

TEST(App, AHeadlessRunWithoutAnAnalyticsEndpointOpensNoNetworkConnection) {
  if (std::system("command -v strace > /dev/null 2>&1") != 0) {
    if (testsupport::RunningUnderCi()) FAIL() << "strace is missing (scripts/debian-packages.txt lists it)";
    GTEST_SKIP() << "strace is not installed";
  }
  const fs::path data = fs::temp_directory_path() / ("pp-app-net-" + std::to_string(::getpid()));
  const fs::path trace = data.string() + ".trace";
  // LeakSanitizer cannot run under ptrace; the leak check is not what this test is about.
  const std::string cmd = "env -u PEBBLE_PALS_ANALYTICS_ENDPOINT -u PEBBLE_PALS_ANALYTICS_TOKEN -u DISPLAY -u WAYLAND_DISPLAY "
                          "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=connect -o " + trace.string() + " " +
                          PP_APP_EXE + " --headless --frames 300 --data-dir " + data.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string connects;
  if (FILE* f = std::fopen(trace.c_str(), "r")) {
    std::array<char, 4096> buf{};
    while (size_t n = std::fread(buf.data(), 1, buf.size(), f)) connects.append(buf.data(), n);
    std::fclose(f);
  }
  EXPECT_EQ(connects.find("AF_INET"), std::string::npos) << connects;  // also AF_INET6
  // The client ran and queued the start-up event locally.
  std::string queue;
  if (FILE* f = std::fopen((data / "analytics-queue.json").c_str(), "r")) {
    std::array<char, 4096> buf{};
    while (size_t n = std::fread(buf.data(), 1, buf.size(), f)) queue.append(buf.data(), n);
    std::fclose(f);
  }
  EXPECT_NE(queue.find("\"AppStarted\""), std::string::npos) << queue;
  fs::remove_all(data);
  fs::remove(trace);
}

// A first start walked through a script the way a child would, with a screenshot of every
// scene. The system language is French, which goes straight from the splash to the menu.
TEST(App, ScriptedWalkThroughTheShellScenes) {
  const fs::path data = fs::temp_directory_path() / ("pp-walk-" + std::to_string(::getpid()));
  const fs::path shots = data / "shots";
  fs::remove_all(data);
  fs::create_directories(shots);
  auto run = RunApp("--headless --data-dir " + data.string() + " --screenshot-dir " + shots.string() +
                    " --input-script " PP_WALK_SCRIPT, "LANG=fr_FR.UTF-8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  for (const std::string& line : UntranslatedTerms(run.out)) ADD_FAILURE() << line;
  struct Probe {
    const char* file;
    int width, height;
    int x, y;  // top-left origin
    uint8_t r, g, b;
  };
  // The camera's face mesh is the face tracking here: with its models installed the face games
  // are open, without them greyed.
  const bool faceTracking = vision::face::FaceMeshSample::CheckModelFiles().empty();
  const Probe probes[] = {
      {"01_splash.png", 1280, 720, 40, 30, 0x8f, 0xd3, 0xf4},        // sky
      {"02_menu.png", 1280, 720, 470, 360, 0x7b, 0xd3, 0x89},        // the green Play button
      {"05_room.png", 1280, 720, 1198, 75, 0x7b, 0xd3, 0x89},        // the green game-list button
      {"05b_game_list.png", 1280, 720, 1050, 540, 0xff, 0xf4, 0xe0},  // the caterpillar game's caption card
      faceTracking ? Probe{"05b_game_list.png", 1280, 720, 1008, 425, 0xff, 0xf4, 0xe0}   // the frog game's, open
                   : Probe{"05b_game_list.png", 1280, 720, 1008, 425, 0xc9, 0xc3, 0xbc},  // greyed: no face tracking
      {"14_graph.png", 1280, 720, 640, 200, 0xff, 0xf4, 0xe0},
  };
  for (const auto& p : probes) {
    std::string error;
    auto image = LoadImageFile(shots / p.file, &error);
    ASSERT_TRUE(image) << p.file << ": " << error;
    ASSERT_EQ(image->width(), p.width) << p.file;
    ASSERT_EQ(image->height(), p.height) << p.file;
    const auto px = image->at(p.x, p.y);
    EXPECT_NEAR(px.r, p.r, 24) << p.file;
    EXPECT_NEAR(px.g, p.g, 24) << p.file;
    EXPECT_NEAR(px.b, p.b, 24) << p.file;
  }
  // The game scene is portrait (the bunny game, whatever it shows).
  {
    std::string error;
    auto game = LoadImageFile(shots / "07_game.png", &error);
    ASSERT_TRUE(game) << error;
    EXPECT_EQ(game->width(), 720);
    EXPECT_EQ(game->height(), 1280);
  }
  for (const char* f : {"03_characters.png", "04_dog_chosen.png", "06_transition.png", "08_room_again.png",
                        "09_menu_with_pet.png", "10_settings.png", "11_language.png", "13_menu_pt.png"})
    EXPECT_TRUE(fs::exists(shots / f)) << f;
  // A script that asks for something that is not there fails the run with exit code 3.
  const fs::path bad = data / "bad.txt";
  { std::FILE* f = std::fopen(bad.c_str(), "w"); std::fputs("wait 0.2\ntap NoSuchButton\n", f); std::fclose(f); }
  auto failing = RunApp("--headless --data-dir " + data.string() + " --input-script " + bad.string(), "LANG=fr_FR.UTF-8");
  EXPECT_EQ(failing.exitCode, 3) << failing.out;
  EXPECT_NE(failing.out.find("NoSuchButton"), std::string::npos);
  fs::remove_all(data);
}

// The room on a first visit with every item earned today: the welcome, the drop-ins into the
// containers (remembered for the day), the first tutorial's hand, the food carried to the pet,
// the balloon pumped and carried out; then the room the next day, emptied by the daily reset.
TEST(App, ScriptedFirstVisitToTheRoomAndTheNextDay) {
  const fs::path data = fs::temp_directory_path() / ("pp-room-walk-" + std::to_string(::getpid()));
  const fs::path shots = data / "shots";
  fs::remove_all(data);
  fs::create_directories(shots);
  const char* const kEarned[] = {"FoodEarnedStatus", "SoapEarnedStatus", "ToyEarnedStatus", "BalloonEarnedStatus",
                                 "DrinkEarnedStatus"};
  {
    nlohmann::json prefs = {{"format", "pebble-pals-preferences"}, {"version", 1}, {"values", nlohmann::json::object()}};
    prefs["values"]["CurrentCharacter"] = {{"int", 1}};
    for (const char* key : kEarned) prefs["values"][key] = {{"int", 1}};
    std::ofstream(data / "preferences.json") << prefs.dump(2);
  }
  // A fixed seed: the pet's idle walks are random, and the drag aims at where it stands.
  auto run = RunApp("--headless --seed 2 --data-dir " + data.string() + " --screenshot-dir " + shots.string() +
                    " --input-script " PP_ROOM_WALK_SCRIPT, "LANG=fr_FR.UTF-8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  for (const std::string& line : UntranslatedTerms(run.out)) ADD_FAILURE() << line;
  nlohmann::json after;
  std::ifstream(data / "preferences.json") >> after;
  const auto& v = after["values"];
  for (const char* key : {"FoodEarnedStatus_First_Drop", "SoapEarnedStatus_First_Drop", "ToyEarnedStatus_First_Drop",
                          "BalloonEarnedStatus_First_Drop", "DrinkEarnedStatus_First_Drop", "IsIntroductionCompleted",
                          "IsFoodDragAndDropCompleted"}) {
    ASSERT_TRUE(v.contains(key)) << key;
    EXPECT_EQ(v[key]["int"], 1) << key;
  }
  ASSERT_TRUE(v.contains("last_eat_date")) << "the pet ate the food carried to it";
  ASSERT_TRUE(v.contains("Last_Open_App_Date"));
  struct Probe {
    const char* file;
    int x, y;  // top-left origin
    uint8_t r, g, b;
  };
  const Probe probes[] = {
      {"01_welcome.png", 300, 640, 0xff, 0x7a, 0xa2},          // the food bowl
      {"03_first_tutorial.png", 345, 590, 0x4c, 0xc9, 0xf0},   // the food in it
      {"03_first_tutorial.png", 143, 408, 0xff, 0xc9, 0x3c},   // the ball in the toy box
      {"06_balloon_pump.png", 65, 440, 0xff, 0x7a, 0xa2},      // the balloon, pumped up above its tank
  };
  for (const auto& p : probes) {
    std::string error;
    auto image = LoadImageFile(shots / p.file, &error);
    ASSERT_TRUE(image) << p.file << ": " << error;
    const auto px = image->at(p.x, p.y);
    EXPECT_NEAR(px.r, p.r, 24) << p.file;
    EXPECT_NEAR(px.g, p.g, 24) << p.file;
    EXPECT_NEAR(px.b, p.b, 24) << p.file;
  }
  for (const char* f : {"02_dropping.png", "04_drag_to_pet.png", "05_fed.png", "07_balloon_out.png", "08_balloon_floats.png"})
    EXPECT_TRUE(fs::exists(shots / f)) << f;

  // The next day: the last run moved back 30 hours, so the 03:00 reset falls between.
  {
    nlohmann::json prefs;
    std::ifstream(data / "preferences.json") >> prefs;
    const std::time_t then = std::time(nullptr) - 30 * 3600;
    std::tm local{};
    localtime_r(&then, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    prefs["values"]["Last_Open_App_Date"] = {{"string", text}};
    std::ofstream(data / "preferences.json") << prefs.dump(2);
  }
  auto nextDay = RunApp("--headless --data-dir " + data.string() + " --screenshot-dir " + shots.string() +
                        " --scene 4_Meta_Scene --input-script " PP_ROOM_NEXT_DAY_SCRIPT, "LANG=fr_FR.UTF-8");
  ASSERT_EQ(nextDay.exitCode, 0) << nextDay.out;
  nlohmann::json reset;
  std::ifstream(data / "preferences.json") >> reset;
  for (const char* key : kEarned) EXPECT_EQ(reset["values"][key]["int"], -1) << key;
  std::string error;
  auto image = LoadImageFile(shots / "09_next_day.png", &error);
  ASSERT_TRUE(image) << error;
  const auto toyBox = image->at(143, 408);  // no ball: the wall behind the toy box
  EXPECT_NEAR(toyBox.b, 0xc2, 24);
  fs::remove_all(data);
}

// The bunny jumper's whole road from the room's button, through the transition, the leg
// calibration and play (a movement recording in place of the webcam), a pause, the finish
// button and the game-over panel, back to the room: the reward earned and dropped in, the
// best score kept, and one hip-flexion workout with a hold per raise in workouts.dat.
TEST(App, ScriptedRoadOfTheBunnyJumperFromTheRoomAndBack) {
  GameRoad road("pp-bunny-road", 0);
  namespace synth = vision::synth;
  synth::Options calibration;
  calibration.reps = 2;
  calibration.holdSeconds = 8.0;
  calibration.seed = 7;
  synth::Options raises;
  raises.reps = 4;
  raises.holdSeconds = 2.0;
  raises.side = synth::Side::Alternate;
  raises.seed = 11;
  vision::movement::Recording rec = synth::Synthesize(calibration);
  vision::movement::Append(rec, synth::Synthesize(raises));

  const auto run = road.Run(rec, "bunny_road.txt", "LANG=fr_FR.UTF-8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ASSERT_NO_FATAL_FAILURE(road.ExpectRewardEarnedAndDroppedIn("BalloonEarnedStatus"));
  const nlohmann::json v = road.Values();
  ASSERT_TRUE(v.contains("BunnyHighScore"));
  EXPECT_EQ(v["BunnyHighScore"]["int"], 4);  // a point per landing

  const auto& workouts = road.Workouts();
  ASSERT_EQ(workouts.size(), 1u);
  EXPECT_EQ(workouts[0].type(), "HipFlexion");
  const auto holds = workouts[0].staticHolds();
  ASSERT_TRUE(holds);
  EXPECT_EQ(holds->size(), 4u);
  for (const auto& h : *holds) EXPECT_NEAR(h.duration(), 2.0, 0.5);
  road.ExpectShots({"01_room.png", "02_transition.png", "03_calibration.png", "04_play.png", "05_pause.png",
                    "06_played.png", "07_game_over.png", "08_room_with_reward.png"});
}

// The frog and bubbles' whole road from the room's button: the face calibration and play from
// a synthetic head-tilt recording (the face stream in place of camera and face models), a soap
// caught with every open mouth, the countdown ending the play once the head stays down, the
// game-over panel, back to the room with the soap dropped in, the best score and one
// neck-extension workout with a hold per stretch up (the first one runs until the first drop
// after a point).
TEST(App, ScriptedRoadOfTheFrogAndBubblesFromTheRoomAndBack) {
  GameRoad road("pp-frog-road", 1);
  namespace synth = vision::synth;
  synth::Options calibration;
  calibration.exercise = synth::Exercise::NeckExtension;
  calibration.reps = 1;
  calibration.holdSeconds = 4.0;
  calibration.angle = 40.0;
  calibration.seed = 3;
  synth::Options play = calibration;
  play.reps = 2;
  play.holdSeconds = 3.0;
  play.seed = 5;
  vision::movement::Recording rec = synth::Synthesize(calibration);
  vision::movement::Append(rec, synth::Synthesize(play));

  const auto run = road.Run(rec, "frog_road.txt", "LANG=en_US.UTF-8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ASSERT_NO_FATAL_FAILURE(road.ExpectRewardEarnedAndDroppedIn("SoapEarnedStatus"));
  const nlohmann::json v = road.Values();
  ASSERT_TRUE(v.contains("KiwiHighScore"));
  EXPECT_GE(v["KiwiHighScore"]["int"], 1);
  EXPECT_LE(v["KiwiHighScore"]["int"], 2);  // at most a soap per open mouth

  const auto& workouts = road.Workouts();
  ASSERT_EQ(workouts.size(), 1u);
  EXPECT_EQ(workouts[0].type(), "Neck");
  const auto holds = workouts[0].staticHolds();
  ASSERT_TRUE(holds);
  ASSERT_GE(holds->size(), 1u);
  EXPECT_LE(holds->size(), 2u);
  for (const auto& h : *holds) {
    EXPECT_GT(h.duration(), 3.9);  // each stretch up lasts 4.25 s
    EXPECT_GT(h.heightAvgPercent(), 60.0f);
  }
  road.ExpectShots({"01_room.png", "02_transition.png", "03_calibration.png", "04_tongue.png", "05_countdown.png",
                    "06_game_over.png", "07_room_with_reward.png"});
}

// The caterpillar basket's whole road from the room's button: the knee calibration, ten knee
// extensions (a whole caterpillar and butterfly: one point), a pause, the finish and the
// game-over panel, back to the room with the drink dropped in, the best score and one
// knee-extension workout with a hold per extension.
TEST(App, ScriptedRoadOfTheCaterpillarBasketFromTheRoomAndBack) {
  GameRoad road("pp-caterpillar-road", 1);
  namespace synth = vision::synth;
  synth::Options calibration;
  calibration.exercise = synth::Exercise::KneeExtension;
  calibration.reps = 2;
  calibration.holdSeconds = 8.0;
  calibration.seed = 7;
  synth::Options play = calibration;
  play.reps = 10;
  play.holdSeconds = 1.5;
  play.riseSeconds = play.lowerSeconds = 0.8;
  play.restSeconds = 1.0;
  play.seed = 11;
  vision::movement::Recording rec = synth::Synthesize(calibration);
  vision::movement::Append(rec, synth::Synthesize(play));

  const auto run = road.Run(rec, "caterpillar_road.txt", "LANG=pt_BR.UTF-8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ASSERT_NO_FATAL_FAILURE(road.ExpectRewardEarnedAndDroppedIn("DrinkEarnedStatus"));
  const nlohmann::json v = road.Values();
  ASSERT_TRUE(v.contains("ToucanHighScore"));
  EXPECT_EQ(v["ToucanHighScore"]["int"], 1);  // one butterfly

  const auto& workouts = road.Workouts();
  ASSERT_EQ(workouts.size(), 1u);
  EXPECT_EQ(workouts[0].type(), "KneeExtension");
  const auto holds = workouts[0].staticHolds();
  ASSERT_TRUE(holds);
  EXPECT_EQ(holds->size(), 10u);
  for (const auto& h : *holds) {
    EXPECT_GT(h.duration(), 0.4);  // the last one ends as the butterfly takes off
    EXPECT_LT(h.duration(), 2.2);
  }
  road.ExpectShots({"01_room.png", "02_transition.png", "03_calibration.png", "04_play.png", "05_pause.png",
                    "06_played.png", "07_game_over.png", "08_room_with_reward.png"});
}

// The sloth balls' whole road from the room's button: the face calibration (the child sits up
// as tall as they can), the mouth opened to shoot nuts until the first level's three toys are
// collected and the curtain opens on the next level, the slump that counts the game down, the
// game-over panel, back to the room with the toy dropped in, the best score, the cleared level
// and one spine-extension workout with the hold of the sitting up.
TEST(App, ScriptedRoadOfTheSlothBallsFromTheRoomAndBack) {
  GameRoad road("pp-sloth-road", 1);
  namespace synth = vision::synth;
  // Slumped for 2 s, 1 s to sit up, 12 s up with the mouth open from 6 s to 12 s, then slumped
  // for the countdown. The face stream at 10 pictures a second: its 468 landmarks make the
  // file large and slow to read under the sanitizers.
  synth::Options o;
  o.exercise = synth::Exercise::SpineExtension;
  o.reps = 1;
  o.holdSeconds = 12.0;
  o.restSeconds = 6.0;
  o.fps = 10.0;
  o.seed = 5;

  const auto run = road.Run(synth::Synthesize(o), "sloth_road.txt", "LANG=en_GB.UTF-8");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ASSERT_NO_FATAL_FAILURE(road.ExpectRewardEarnedAndDroppedIn("ToyEarnedStatus"));
  const nlohmann::json v = road.Values();
  ASSERT_TRUE(v.contains("GrapesHighScore"));
  EXPECT_GE(v["GrapesHighScore"]["int"], 3);  // the first level's three toys
  ASSERT_TRUE(v.contains("Grapes_completed_level_count"));
  EXPECT_GE(v["Grapes_completed_level_count"]["int"], 1);

  const auto& workouts = road.Workouts();
  ASSERT_EQ(workouts.size(), 1u);
  EXPECT_EQ(workouts[0].type(), "Spine");
  const auto holds = workouts[0].staticHolds();
  ASSERT_TRUE(holds);
  ASSERT_GE(holds->size(), 1u);
  EXPECT_GT((*holds)[0].duration(), 8.0) << "sitting up from the calibration to the slump";
  EXPECT_GT((*holds)[0].heightAvgPercent(), 0.8f) << "held near the top of the calibrated range";
  std::string error;
  auto room = LoadImageFile(road.shots() / "08_room_with_reward.png", &error);
  ASSERT_TRUE(room) << error;
  const auto toy = room->at(143, 408);  // the ball in the toy box
  EXPECT_NEAR(toy.r, 0xff, 24);
  EXPECT_NEAR(toy.g, 0xc9, 24);
  EXPECT_NEAR(toy.b, 0x3c, 24);
  road.ExpectShots({"01_room.png", "02_transition.png", "03_calibration.png", "04_nuts.png", "05_level_cleared.png",
                    "06_countdown.png", "07_game_over.png", "08_room_with_reward.png"});
}

}  // namespace
}  // namespace pp::app
