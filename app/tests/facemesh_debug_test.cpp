// The "facemesh_debug" scene, headless: a synthetic neck-extension recording replayed through
// the face pipeline draws the mesh and the squirrel, and records the face stream again; with a
// photo as the camera the models find the face and the mesh is drawn over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pp/image/image.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/movement/recording.h"
#include "pp/vision/synth/synth.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

std::string RunGame(const std::string& args, int* code) {
  const auto r = testsupport::RunCommand(std::string(PP_APP_EXE) + " " + args + " 2>&1");
  *code = r.exitCode;
  return r.out;
}

// Pixels of the mesh's translucent blue over the plain square, and of the squirrel's fur.
struct Counts {
  int mesh = 0, fur = 0, landmarks = 0;
};
Counts Count(const Image& shot) {
  Counts c;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const Rgba8 p = shot.at(x, y);
      c.fur += std::abs(p.r - 0xC9) < 10 && std::abs(p.g - 0x7B) < 10 && std::abs(p.b - 0x4A) < 10;
      c.mesh += p.b > p.r + 40 && p.b > 150 && x < shot.width() * 2 / 3;
      c.landmarks += p.g > 200 && p.r < 60 && p.b < 60;
    }
  return c;
}

TEST(FaceMeshDebugScene, ReplayDrawsTheMeshAndTheSquirrelAndRecordsTheFaceAgain) {
  const fs::path dir = testsupport::MakeTempFolder("facemesh-debug");
  vision::synth::Options o;
  o.exercise = vision::synth::Exercise::NeckExtension;
  o.reps = 1;
  o.holdSeconds = 1.5;
  o.leadInSeconds = 0.2;
  o.restSeconds = 0;
  const auto rec = vision::synth::Synthesize(o);
  std::string error;
  ASSERT_TRUE(vision::movement::Save(dir / "neck.jsonl", rec, &error)) << error;
  int code = 0;
  const std::string out = RunGame("--headless --data-dir " + (dir / "data").string() + " --scene facemesh_debug --movement " +
                                  (dir / "neck.jsonl").string() + " --record-movement " + (dir / "again.jsonl").string() +
                                  " --frames 110 --screenshot-every 100 --screenshot-dir " + (dir / "shots").string(),
                              &code);
  ASSERT_EQ(code, 0) << out;
  // Frame 100 (1.67 s) is in the hold (1.2 s to 2.7 s).
  auto shot = LoadImageFile(dir / "shots" / "frame_000100.png", &error);
  ASSERT_TRUE(shot) << error;
  const Counts c = Count(*shot);
  EXPECT_GT(c.mesh, 3000);
  EXPECT_GT(c.fur, 3000);
  const auto again = vision::movement::Load(dir / "again.jsonl");
  ASSERT_TRUE(again.recording) << again.error;
  // The run ends after 110 engine frames (1.83 s): the face frames replayed until then come back.
  size_t faces = 0;
  for (const auto& f : again.recording->frames)
    if (f.face) {
      ASSERT_LT(faces, rec.frames.size());
      EXPECT_EQ(f.face->landmarks, rec.frames[faces].face->landmarks) << faces;
      ++faces;
    }
  EXPECT_GT(faces, 50u);
  fs::remove_all(dir);
}

TEST(FaceMeshDebugScene, DrawsTheMeshOverAPhoto) {
  PP_REQUIRE_SHARED_FILE(photo, "media/skimage_astronaut.png");
  if (!vision::face::FaceMeshSample::CheckModelFiles().empty()) {
    if (testsupport::RunningUnderCi()) FAIL() << vision::face::FaceMeshSample::CheckModelFiles();
    GTEST_SKIP() << vision::face::FaceMeshSample::CheckModelFiles();
  }
  const fs::path dir = testsupport::MakeTempFolder("facemesh-photo");
  int code = 0;
  const std::string out = RunGame("--headless --data-dir " + (dir / "data").string() +
                                  " --scene facemesh_debug --frames 12 --screenshot-every 12 --camera-images " +
                                  photo.string() + " --screenshot-dir " + (dir / "shots").string(),
                              &code);
  ASSERT_EQ(code, 0) << out;
  std::string error;
  auto shot = LoadImageFile(dir / "shots" / "frame_000012.png", &error);
  ASSERT_TRUE(shot) << error;
  const Counts c = Count(*shot);
  EXPECT_GT(c.landmarks, 100);
  EXPECT_GT(c.fur, 3000);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pp::app
