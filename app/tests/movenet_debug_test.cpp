// The "movenet_debug" scene, headless, with a photo as the camera: the skeleton is drawn over
// the picture. Also the camera options of the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fstream>

#include "options.h"
#include "pp/image/image.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/file_util.h"
#include "pp/vision/movement/recording.h"
#include "pp/vision/synth/synth.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

// Runs the executable with `env` as a prefix of shell assignments, which may be empty, and returns
// its exit code. Errors are merged into the output, so messages can be searched in `out`.
int RunApp(const std::string& env, const std::string& args, std::string* out = nullptr) {
  const std::string cmd = env + " " + std::string(PP_APP_EXE) + " " + args + " 2>&1";
  const auto result = testsupport::RunCommand(cmd);
  if (out) *out = result.out;
  return result.exitCode;
}

TEST(CameraOptions, ParseAndReject) {
  auto r = ParseOptions({"--camera-file", "a.mp4"});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->cameraFile, "a.mp4");
  r = ParseOptions({"--camera-images", "pics", "--camera-image-seconds", "2.5"});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->cameraImages, "pics");
  EXPECT_DOUBLE_EQ(r.options->cameraImageSeconds, 2.5);
  // In turn: an option without its value, two camera sources at once, an interval of zero, and an
  // interval that is not a number.
  for (auto bad : std::vector<std::vector<std::string>>{{"--camera-file"},
                                                        {"--camera-images", "x", "--camera-file", "y"},
                                                        {"--camera-image-seconds", "0"},
                                                        {"--camera-image-seconds", "abc"}}) {
    EXPECT_FALSE(ParseOptions(bad).options) << bad[0];
  }
  std::string out;
  // The option itself parses; the missing file shows up when the program starts, and that gives
  // exit code 1.
  EXPECT_EQ(RunApp("", "--headless --frames 1 --camera-file /nonexistent/clip.mp4", &out), 1);
  EXPECT_NE(out.find("no such video file"), std::string::npos) << out;
}

TEST(MoveNetDebugScene, DrawsTheSkeletonOverThePhoto) {
  PP_REQUIRE_SHARED_FILE(model, "models/movenet_single_pose_lightning_ptq.tflite");
  PP_REQUIRE_SHARED_FILE(photo, "media/coral_squat.bmp");
  const fs::path dir = testsupport::MakeTempFolder("movenet-debug");
  std::string out;
  // The run length equals the screenshot interval, so the one picture is of the last frame, 40, by
  // which time the model has to have answered.
  const int code = RunApp("PEBBLE_PALS_MODELS=" + model.parent_path().string(),
                          "--headless --data-dir " + (dir / "data").string() +
                              " --scene movenet_debug --frames 40 --screenshot-every 40 --camera-images " +
                              photo.string() + " --screenshot-dir " + (dir / "shots").string(),
                          &out);
  ASSERT_EQ(code, 0) << out;
  std::string error;
  auto shot = LoadImageFile(dir / "shots" / "frame_000040.png", &error);
  ASSERT_TRUE(shot) << error;
  // Skeleton green (0x06d6a0) and joint yellow (0xffd166) pixels inside the picture square.
  int green = 0, yellow = 0;
  for (int y = 0; y < shot->height(); ++y)
    for (int x = 0; x < shot->width(); ++x) {
      const Rgba8 c = shot->at(x, y);
      // Each comparison adds 0 or 1. A tolerance is needed because blended edges do not keep the
      // exact colour. Both minimum counts are far above what a few stray pixels of the photo could
      // reach.
      green += std::abs(c.r - 0x06) < 12 && std::abs(c.g - 0xd6) < 12 && std::abs(c.b - 0xa0) < 12;
      yellow += std::abs(c.r - 0xff) < 12 && std::abs(c.g - 0xd1) < 12 && std::abs(c.b - 0x66) < 12;
    }
  EXPECT_GT(green, 2000);
  EXPECT_GT(yellow, 300);
  fs::remove_all(dir);
}

TEST(BlazePoseDebugScene, DrawsTheLandmarksOverThePhotoAndAReplay) {
  PP_REQUIRE_SHARED_FILE(photo, "media/tfex_tree_pose_one_leg.jpeg");
  const fs::path models = vision::FileUtil::StreamingAssetsFolder();
  // A developer without the models gets a skip, but under CI the same gap is a failure, so the
  // test cannot silently stop running there.
  if (!fs::exists(models / "pose_landmark_full.tflite")) {
    if (testsupport::RunningUnderCi()) FAIL() << "pose models missing under CI";
    GTEST_SKIP() << "pose models not found (run scripts/setup)";
  }
  const fs::path dir = testsupport::MakeTempFolder("blazepose-debug");
  // A short clip is enough, but it must outlast the 12 frames replayed below: those take 0.2 s at
  // 60 frames a second, and the hold alone is 0.5 s.
  vision::synth::Options o;
  o.exercise = vision::synth::Exercise::ShoulderFlexion;
  o.reps = 1;
  o.holdSeconds = 0.5;
  o.leadInSeconds = 0.2;
  std::string error;
  ASSERT_TRUE(vision::movement::Save(dir / "arms.jsonl", vision::synth::Synthesize(o), &error)) << error;
  // The same scene is fed in two ways: a photo that goes through the models, and a recording that
  // already holds landmarks and so needs fewer frames. Each run has its own screenshot folder, so
  // one cannot pass on the other's picture.
  const struct {
    std::string input;
    const char* shots;
    int frames;
  } runs[] = {{"--camera-images " + photo.string(), "photo", 40}, {"--movement " + (dir / "arms.jsonl").string(), "replay", 12}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.shots);
    std::string out;
    // The models on the frame loop: on the worker a slow machine (two cores under the
    // sanitizers) had not answered within the run's frames.
    const int code = RunApp("PEBBLE_PALS_MODELS=" + models.string() + " PEBBLE_PALS_VISION_INLINE=1",
                            "--headless --data-dir " + (dir / "data").string() +
                                " --scene blazepose_debug --frames " + std::to_string(r.frames) +
                                " --screenshot-every " + std::to_string(r.frames) + " " + r.input +
                                " --screenshot-dir " + (dir / r.shots).string(),
                            &out);
    ASSERT_EQ(code, 0) << out;
    char name[32];
    // The number is padded to six digits to match the app's file names: 40 gives frame_000040.png
    // and 12 gives frame_000012.png.
    std::snprintf(name, sizeof name, "frame_%06d.png", r.frames);
    auto shot = LoadImageFile(dir / r.shots / name, &error);
    ASSERT_TRUE(shot) << error;
    int green = 0, yellow = 0;  // bones 0x06d6a0, joints 0xffd166
    for (int y = 0; y < shot->height(); ++y)
      for (int x = 0; x < shot->width(); ++x) {
        const Rgba8 c = shot->at(x, y);
        green += std::abs(c.r - 0x06) < 12 && std::abs(c.g - 0xd6) < 12 && std::abs(c.b - 0xa0) < 12;
        yellow += std::abs(c.r - 0xff) < 12 && std::abs(c.g - 0xd1) < 12 && std::abs(c.b - 0x66) < 12;
      }
    EXPECT_GT(green, 1500);
    EXPECT_GT(yellow, 300);
  }
  fs::remove_all(dir);
}

// Counts pixels near the bone colour 0x06d6a0. The bound of 12 is exclusive, so red may be 0 to
// 17, green 203 to 225 and blue 149 to 171. Joints have another colour and are not counted.
int CountSkeletonPixels(const Image& shot) {
  int green = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const Rgba8 c = shot.at(x, y);
      green += std::abs(c.r - 0x06) < 12 && std::abs(c.g - 0xd6) < 12 && std::abs(c.b - 0xa0) < 12;
    }
  return green;
}

TEST(MovementOptions, ParseAndRefuseBadRecordings) {
  auto r = ParseOptions({"--movement", "a.jsonl", "--movement-loop", "--record-movement", "b.jsonl"});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->movement, "a.jsonl");
  EXPECT_TRUE(r.options->movementLoop);
  EXPECT_EQ(r.options->recordMovement, "b.jsonl");
  // Looping means nothing without a recording to loop.
  EXPECT_FALSE(ParseOptions({"--movement-loop"}).options);
  // Recording onto the file being replayed would overwrite the input, so equal paths are refused.
  EXPECT_FALSE(ParseOptions({"--movement", "a.jsonl", "--record-movement", "a.jsonl"}).options);

  const fs::path dir = testsupport::MakeTempFolder("movement-options");
  const std::string header = R"({"format":"pebble-pals-movement","version":1,"streams":["movenet"]})";
  const struct {
    const char* name;
    std::string text;
    const char* where;
  } bad[] = {
      {"garbage.jsonl", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), ":1: not a movement recording"},
      {"future.jsonl", R"({"format":"pebble-pals-movement","version":9,"streams":[]})" "\n", ":1: version 9 is not supported"},
      {"cut.jsonl", header + "\n" + R"({"f":1,"t":0,"cam":{"w":64,"h":48,"rot":0,"mh":true,"mv":fa)", ":2: the file ends inside"},
  };
  // Written in binary so that the bytes reach the program unchanged; the stream closes at the end
  // of its statement, before the run opens the file.
  for (const auto& b : bad) {
    { std::ofstream(dir / b.name, std::ios::binary) << b.text; }
    std::string out;
    // A bad recording gives exit code 2, unlike the missing video file above, which gives 1.
    EXPECT_EQ(RunApp("", "--headless --frames 1 --data-dir " + (dir / "data").string() + " --movement " +
                             (dir / b.name).string(), &out),
              2)
        << out;
    // The message has the full path directly followed by the line number, so both are checked as
    // one string.
    EXPECT_NE(out.find((dir / b.name).string() + b.where), std::string::npos) << out;
  }
  fs::remove_all(dir);
}

// The viewer: a synthetic recording replayed in "movenet_debug" (no camera, no model) draws its
// skeleton over a plain square, and a headless replay ends with its recording. Recording the
// replay gives back the same model outputs.
TEST(MovementOptions, ReplayDrawsTheSkeletonAndRecordsItAgain) {
  const fs::path dir = testsupport::MakeTempFolder("movement-replay");
  vision::synth::Options o;
  o.exercise = vision::synth::Exercise::ShoulderFlexion;
  o.reps = 1;
  o.holdSeconds = 1;
  o.leadInSeconds = 0.5;
  o.restSeconds = 0;
  // The lead-in and the hold make up 1.5 s; the other 3 s are the movement itself. Changing the
  // options above changes the length, and with it the frame numbers expected below.
  const auto rec = vision::synth::Synthesize(o);  // 4.5 s
  std::string error;
  ASSERT_TRUE(vision::movement::Save(dir / "arms.jsonl", rec, &error)) << error;
  std::string out;
  // No --frames here: the recording's end has to stop the run.
  const int code = RunApp("", "--headless --data-dir " + (dir / "data").string() + " --scene movenet_debug --movement " +
                                  (dir / "arms.jsonl").string() + " --record-movement " + (dir / "again.jsonl").string() +
                                  " --screenshot-every 60 --screenshot-dir " + (dir / "shots").string(),
                          &out);
  ASSERT_EQ(code, 0) << out;
  // 4.5 s at 60 frames a second, then the run ends.
  EXPECT_TRUE(fs::exists(dir / "shots" / "frame_000240.png"));
  // 4.5 s is about 270 frames, so with a picture every 60 the last is 240 and 300 is never
  // reached.
  EXPECT_FALSE(fs::exists(dir / "shots" / "frame_000300.png"));
  auto shot = LoadImageFile(dir / "shots" / "frame_000120.png", &error);
  ASSERT_TRUE(shot) << error;
  EXPECT_GT(CountSkeletonPixels(*shot), 1500);
  // A point left of the centre, inside the square but away from the drawn skeleton.
  const Rgba8 backdrop = shot->at(shot->width() / 2 - 250, shot->height() / 2);
  EXPECT_EQ(backdrop.r, 74);  // the plain square where the picture would be
  const auto again = vision::movement::Load(dir / "again.jsonl");
  ASSERT_TRUE(again.recording) << again.error;
  // The sizes must agree before the loop, which indexes both lists with the same `i`.
  ASSERT_EQ(again.recording->frames.size(), rec.frames.size());
  // Compares the stored model outputs exactly, with no tolerance, and stops at the first frame
  // that differs.
  for (size_t i = 0; i < rec.frames.size(); ++i) ASSERT_EQ(again.recording->frames[i].movenet, rec.frames[i].movenet) << i;
  // The source names the replayed file without its folder, so the result does not depend on the
  // temporary path.
  EXPECT_EQ(again.recording->header.source, "replay of arms.jsonl");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pp::app
