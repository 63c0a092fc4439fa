/*
 * Runs the vision command-line program as a child process and judges it by its exit code and
 * standard output. The tests build an argument string, hand it to Exec, then parse the output as
 * JSON or search it as text. They expect 0 for a finished run, even one that finds nobody, 1 for a
 * file or model that cannot be used, and 2 for a bad command line. Input media come from the
 * shared data, while recordings go to per-process temporary paths.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "pp/testsupport/shared_data.h"

namespace {

using RunResult = pp::testsupport::CommandResult;

// The arguments go to a shell as they stand, so spaces separate words and paths are not quoted.
// Standard error is dropped, which leaves only standard output for the JSON parser.
RunResult Exec(const std::string& args) {
  const std::string cmd = std::string(PP_VISION_EXE) + " " + args + " 2>/dev/null";
  return pp::testsupport::RunCommand(cmd);
}

TEST(VisionTool, PrintsKeypointsBodyPartsAndScoresPerFrame) {
  PP_REQUIRE_SHARED_FILE(model, "models/movenet_single_pose_lightning_ptq.tflite");
  PP_REQUIRE_SHARED_FILE(photo, "media/coral_squat.bmp");
  PP_REQUIRE_SHARED_FILE(video, "media/tfjs_pose_squats.mp4");
  const RunResult one = Exec("keypoints " + photo.string() + " --json --model " + model.string());
  ASSERT_EQ(one.exitCode, 0);
  const auto j = nlohmann::json::parse(one.out);
  // ASSERT rather than EXPECT, because the checks below index up to 16 and 11 and need lists of
  // this size.
  ASSERT_EQ(j["keypoints"].size(), 17u);
  ASSERT_EQ(j["bodyParts"].size(), 13u);
  EXPECT_EQ(j["keypoints"][16]["name"], "RIGHT_ANKLE");
  // y grows downward as a fraction of the picture height.
  EXPECT_GT(j["keypoints"][16]["y"].get<float>(), 0.8f);  // feet at the bottom of the picture
  EXPECT_EQ(j["bodyParts"][11]["name"], "LeftFoot");      // read from RIGHT_ANKLE
  // Left and right swap between the two lists, so the left foot must sit at the right ankle's x,
  // within 0.01.
  EXPECT_NEAR(j["bodyParts"][11]["x"].get<float>(), j["keypoints"][16]["x"].get<float>(), 0.01f);
  EXPECT_GT(j["legConfidenceScore"].get<float>(), 0.3f);

  const RunResult frames = Exec("keypoints " + video.string() + " --json --frames 3 --model " + model.string());
  ASSERT_EQ(frames.exitCode, 0);
  // For a video, each line is a JSON document of its own. n is both the expected frame number and
  // the count, so frames must arrive as 0, 1, 2.
  std::istringstream lines(frames.out);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) EXPECT_EQ(nlohmann::json::parse(line)["frame"], n++);
  // Without this check, empty output would pass, since the loop would never run.
  EXPECT_EQ(n, 3);

  const RunResult text = Exec("keypoints " + photo.string() + " --model " + model.string());
  EXPECT_NE(text.out.find("LEFT_SHOULDER"), std::string::npos);
  EXPECT_NE(text.out.find("scores: leg"), std::string::npos);
}

TEST(VisionTool, BadInputsFailWithACode) {
  EXPECT_EQ(Exec("").exitCode, 2);
  EXPECT_EQ(Exec("bogus").exitCode, 2);
  EXPECT_EQ(Exec("keypoints /nonexistent/photo.png").exitCode, 1);
  EXPECT_EQ(Exec("keypoints " + std::string(PP_VISION_EXE)).exitCode, 1);  // not a video
}

}  // namespace

namespace {

// Only builds the path and creates nothing. The process id keeps parallel runs apart; within one
// process the names must differ.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("pp_tool_" + std::to_string(::getpid()) + "_" + name)).string();
}

// keypoints --record writes what the driver produced, one line per frame after the header;
// synth writes a recording of the asked length and refuses bad options with code 2.
TEST(VisionTool, RecordsAndSynthesisesMovement) {
  PP_REQUIRE_SHARED_FILE(model, "models/movenet_single_pose_lightning_ptq.tflite");
  PP_REQUIRE_SHARED_FILE(video, "media/tfjs_pose_squats.mp4");
  const std::string rec = TempPath("squats.jsonl");
  const RunResult live = Exec("keypoints " + video.string() + " --json --frames 3 --record " + rec + " --model " + model.string());
  ASSERT_EQ(live.exitCode, 0);
  std::ifstream in(rec);
  std::string line;
  std::vector<nlohmann::json> lines;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  // One header plus three frames. Stopping here on a mismatch protects the indexing below.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["format"], "pebble-pals-movement");
  // The header holds the model's bare file name, not the path given on the command line.
  EXPECT_EQ(lines[0]["model"], "movenet_single_pose_lightning_ptq.tflite");
  // 17 keypoints with 3 numbers each make 51.
  EXPECT_EQ(lines[1]["movenet"]["kp"].size(), 51u);
  // The printed raw keypoints are the recorded ones.
  const auto printed = nlohmann::json::parse(live.out.substr(0, live.out.find('\n')));
  // Keypoint 16 starts at 16 * 3 = 48 in the flat list, and the first number of its triple is x.
  EXPECT_FLOAT_EQ(lines[1]["movenet"]["kp"][48].get<float>(), printed["keypoints"][16]["x"].get<float>());
  std::remove(rec.c_str());

  // A folder of pictures: one frame each.
  PP_REQUIRE_SHARED_FILE(photo, "media/coral_squat.bmp");
  const std::filesystem::path folder = TempPath("pictures");
  std::filesystem::create_directories(folder);
  // copy_file throws if the target exists, so the folder must start without these names.
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) std::filesystem::copy_file(photo, folder / name);
  const std::string pics = TempPath("pictures.jsonl");
  ASSERT_EQ(Exec("keypoints " + folder.string() + " --record " + pics + " --model " + model.string()).exitCode, 0);
  std::ifstream p(pics);
  int picLines = 0;
  while (std::getline(p, line)) ++picLines;
  EXPECT_EQ(picLines, 1 + 3);
  std::filesystem::remove_all(folder);
  std::remove(pics.c_str());

  const std::string synth = TempPath("knee.jsonl");
  ASSERT_EQ(Exec("synth --exercise knee-extension --reps 2 --hold 1 --side right --noise 0.01 --drop-rate 0.1 "
                 "--seconds 3 -o " + synth).exitCode,
            0);
  std::ifstream s(synth);
  int n = 0;
  while (std::getline(s, line)) ++n;
  // 3 * 30 = 90 steps have 91 end points. The drop rate of 0.1 must not lower the line count.
  EXPECT_EQ(n, 1 + 91);  // header, 3 s at 30 frames a second
  std::remove(synth.c_str());
  // In order: no exercise, an unknown exercise, negative noise, no output file, and a repetition
  // count that is not a number.
  for (const char* bad : {"synth --reps 2 -o x.jsonl", "synth --exercise cartwheel -o x.jsonl",
                          "synth --exercise hip-flexion --noise -1 -o x.jsonl", "synth --exercise hip-flexion",
                          "synth --exercise hip-flexion --reps two -o x.jsonl"}) {
    EXPECT_EQ(Exec(bad).exitCode, 2) << bad;
  }
}

// The person detector from the model folder (fetched by scripts/setup), on a person and on none.
TEST(VisionTool, DetectPrintsThePersonPerFrame) {
  const char* env = std::getenv("PEBBLE_PALS_MODELS");
  const char* home = std::getenv("HOME");
  // An unset or empty variable falls back to the cache folder under HOME, or under the current
  // directory when HOME is unset too. The null test must come before the dereference.
  const std::filesystem::path model = std::filesystem::path(env && *env ? env : std::string(home ? home : ".") + "/.cache/pebble-pals/models") / "pose_detection.tflite";
  if (!std::filesystem::is_regular_file(model)) {
    // FAIL returns from the test, so a missing model is an error under CI and a skip elsewhere.
    if (pp::testsupport::RunningUnderCi()) FAIL() << "model missing under CI: " << model;
    GTEST_SKIP() << "model not found: " << model << " (run scripts/setup)";
  }
  PP_REQUIRE_SHARED_FILE(person, "media/mps_seated_floor_leg_extended.jpg");
  PP_REQUIRE_SHARED_FILE(nobody, "media/skimage_negative_coffee.png");
  PP_REQUIRE_SHARED_FILE(video, "media/tfjs_pose_squats.mp4");
  const RunResult one = Exec("detect " + person.string() + " --json --model " + model.string());
  ASSERT_EQ(one.exitCode, 0);
  const auto j = nlohmann::json::parse(one.out);
  EXPECT_TRUE(j["detected"].get<bool>());
  EXPECT_GT(j["score"].get<float>(), 0.7f);
  ASSERT_EQ(j["keypoints"].size(), 4u);
  // With y growing downward, this puts keypoint 1 above keypoint 0 in the picture.
  EXPECT_LT(j["keypoints"][1]["y"].get<float>(), j["keypoints"][0]["y"].get<float>());

  // Finding nobody is a normal result: exit code 0 with detected false, even with the threshold at
  // 0.2.
  const RunResult none = Exec("detect " + nobody.string() + " --json --threshold 0.2 --model " + model.string());
  ASSERT_EQ(none.exitCode, 0);
  EXPECT_FALSE(nlohmann::json::parse(none.out)["detected"].get<bool>());

  const RunResult frames = Exec("detect " + video.string() + " --fit --frames 3 --model " + model.string());
  ASSERT_EQ(frames.exitCode, 0);
  // Frames count from 0, so frame 2 is the last of three.
  EXPECT_NE(frames.out.find("frame 2  score"), std::string::npos) << frames.out;

  EXPECT_EQ(Exec("detect").exitCode, 2);
  EXPECT_EQ(Exec("detect " + person.string() + " --threshold 2").exitCode, 2);
  EXPECT_EQ(Exec("detect /nonexistent/photo.png --model " + model.string()).exitCode, 1);
  EXPECT_EQ(Exec("detect " + person.string() + " --model " + video.string()).exitCode, 1);  // not a model
}

}  // namespace

namespace {

// `face`: the box, the head rotation and mouth, and the 468 landmarks per frame; no face on a
// photo without one. The models come from the model folder (scripts/setup).
TEST(VisionTool, FacePrintsTheFaceAndHeadRotationPerFrame) {
  PP_REQUIRE_SHARED_FILE(photo, "media/skimage_astronaut.png");
  PP_REQUIRE_SHARED_FILE(empty, "media/skimage_negative_coffee.png");
  const RunResult one = Exec("face " + photo.string() + " --json");
  // Outside CI, an exit code of 1 on this first run counts as missing models and skips the test.
  // Under CI it reaches the assertion below and fails.
  if (one.exitCode == 1 && !pp::testsupport::RunningUnderCi()) GTEST_SKIP() << "face models not installed";
  ASSERT_EQ(one.exitCode, 0);
  const auto j = nlohmann::json::parse(one.out);
  EXPECT_TRUE(j["detected"].get<bool>());
  EXPECT_TRUE(j["detection"]["fromDetector"].get<bool>());
  ASSERT_EQ(j["landmarks"].size(), 468u);
  // The bound of 10 shows that this score is not a fraction between 0 and 1.
  EXPECT_GT(j["meshScore"].get<float>(), 10.0f);
  EXPECT_LT(std::abs(j["pitchDegrees"].get<float>()), 15.0f);  // a frontal face
  EXPECT_LT(std::abs(j["rollDegrees"].get<float>()), 10.0f);
  EXPECT_GT(j["mouthOpening"].get<float>(), 0.0f);
  const RunResult text = Exec("face " + photo.string());
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("pitch"), std::string::npos);
  // Index 467 is the last of 468 landmarks, so the text listing must reach its end.
  EXPECT_NE(text.out.find("  467 "), std::string::npos);
  const RunResult none = Exec("face " + empty.string() + " --json");
  ASSERT_EQ(none.exitCode, 0);
  EXPECT_FALSE(nlohmann::json::parse(none.out)["detected"].get<bool>());
}

}  // namespace
