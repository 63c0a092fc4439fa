// The landmark stage: crop geometry (the person comes out upright whatever the lean), the
// models on the shared photos (plausible bodies, nobody where there is nobody, the same body on
// a photo turned a quarter), the published order, and a recording round trip.
#include <gtest/gtest.h>

#include <cmath>

#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/blazepose/pose_landmark.h"
#include "pp/vision/file_util.h"
#include "pp/vision/movement/recording.h"
#include "pp/vision/synth/synth.h"
#include "pp/vision/texture_resizer.h"

namespace pp::vision::blazepose {
namespace {

constexpr double kPi = 3.14159265358979323846;

PoseRegion Region(Vec2 k0, float lengthToHead, float leanDeg) {
  PoseRegion r;
  const float a = static_cast<float>(leanDeg * kPi / 180.0);
  r.keypoints[0] = k0;
  r.keypoints[1] = {k0.x + lengthToHead * std::sin(a), k0.y - lengthToHead * std::cos(a)};
  return r;
}

TEST(PoseCrop, TurnsTheBodyUprightAndMapsBack) {
  // Leaning 0, 30 degrees to the picture's right, lying (90), upside down, 45 to the left.
  for (float lean : {0.0f, 30.0f, 90.0f, 180.0f, -45.0f}) {
    SCOPED_TRACE(lean);
    const PoseRegion r = Region({0.55f, 0.6f}, 0.2f, lean);
    const PoseCrop crop = MakePoseCrop(r);
    EXPECT_NEAR(crop.options.rotationDegree, lean == 180.0f ? 180.0f : -lean, 1e-3);
    const Vec2 c = crop.ToModel(r.keypoints[0]), h = crop.ToModel(r.keypoints[1]);
    EXPECT_NEAR(c.x, 0.5f, 1e-5);
    EXPECT_NEAR(c.y, 0.5f, 1e-5);
    // Crop side 2 x 0.2 x 1.5: the head point a third of the crop above the centre.
    EXPECT_NEAR(h.x, 0.5f, 1e-5);
    EXPECT_NEAR(h.y, 0.5f - 1.0f / 3.0f, 1e-5);
    const Vec2 p{0.31f, 0.77f};
    const Vec2 back = crop.ToPose(crop.ToModel(p));
    EXPECT_NEAR(back.x, p.x, 1e-5);
    EXPECT_NEAR(back.y, p.y, 1e-5);
  }

  // The pixels: a red dot at the head point and a blue one at the body centre of a 40 degree
  // lean come out straight above each other in the crop (row 0 at the top).
  Image img(300, 300, {255, 255, 255, 255});
  const PoseRegion r = Region({0.45f, 0.6f}, 0.25f, 40.0f);
  auto dot = [&](Vec2 at, Rgba8 color) {
    for (int y = -4; y <= 4; ++y)
      for (int x = -4; x <= 4; ++x) img.set(static_cast<int>(at.x * 300) + x, static_cast<int>(at.y * 300) + y, color);
  };
  dot(r.keypoints[0], {0, 0, 255, 255});
  dot(r.keypoints[1], {255, 0, 0, 255});
  TextureResizer resizer;
  const PoseCrop crop = MakePoseCrop(r);
  const Image& out = resizer.Resize(img, 256, 256, true, crop.vertTransform, {1, 1, 0, 0}, WrapMode::Border)->image();
  auto centroid = [&](bool red) {
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const Rgba8 p = out.at(x, y);
        if (red ? (p.r > 200 && p.g < 80 && p.b < 80) : (p.b > 200 && p.r < 80 && p.g < 80)) sx += x, sy += y, ++n;
      }
    return Vec2{static_cast<float>(sx / n / 256), static_cast<float>(sy / n / 256)};
  };
  const Vec2 head = centroid(true), centre = centroid(false);
  EXPECT_NEAR(centre.x, 0.5f, 0.01f);
  EXPECT_NEAR(centre.y, 0.5f, 0.01f);
  EXPECT_NEAR(head.x, 0.5f, 0.01f);
  EXPECT_NEAR(head.y, 0.5f - 1.0f / 3.0f, 0.01f);
}

// --- models on photos ---------------------------------------------------------------------

bool HaveModels() {
  const auto dir = FileUtil::StreamingAssetsFolder();
  return std::filesystem::is_regular_file(dir / "pose_detection.tflite") &&
         std::filesystem::is_regular_file(dir / "pose_landmark_full.tflite");
}

#define PP_REQUIRE_POSE_MODELS()                                                                         \
  if (!HaveModels()) {                                                                                   \
    if (testsupport::RunningUnderCi()) FAIL() << "pose models missing under CI";                         \
    GTEST_SKIP() << "pose models not found (run scripts/setup or set PEBBLE_PALS_MODELS)";               \
  }

struct Pipeline {
  World world;
  BlazePoseSample* driver;
  explicit Pipeline(AspectMode mode) {
    driver = &world.CreateObject("pose").AddComponent<BlazePoseSample>();
    driver->aspectMode = mode;
    driver->multiThreaded = false;
    driver->models = BlazePoseModelLoader::Get();
  }
};

// Pose-square point -> pixel of the picture (Fit letterboxes, Fill crops the middle square).
Vec2 ToPixels(const PoseLandmarkValue& l, const Image& img, AspectMode mode) {
  const float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  const float side = mode == AspectMode::Fit ? std::max(w, h) : std::min(w, h);
  return {(w - side) / 2 + l.x * side, (h - side) / 2 + l.y * side};
}

TEST(PoseLandmarkPhotos, BodiesArePlausibleAndNobodyIsFoundOnEmptyPhotos) {
  PP_REQUIRE_POSE_MODELS();
  struct Photo {
    const char* file;
    AspectMode mode;
    bool person;
    bool standing;  // shoulders above hips above knees above ankles
  };
  const Photo photos[] = {
      {"media/tfex_standing_businessman.jpeg", AspectMode::Fit, true, true},
      {"media/tfex_tree_pose_one_leg.jpeg", AspectMode::Fit, true, false},
      {"media/coral_squat.bmp", AspectMode::Fit, true, false},
      {"media/mps_seated_floor_leg_extended.jpg", AspectMode::Fill, true, false},
      {"media/skimage_negative_coffee.png", AspectMode::Fill, false, false},
      {"media/tfex_negative_table.jpg", AspectMode::Fill, false, false},
  };
  for (const Photo& p : photos) {
    SCOPED_TRACE(p.file);
    PP_REQUIRE_SHARED_FILE(path, p.file);
    auto img = LoadImageFile(path);
    ASSERT_TRUE(img);
    Pipeline pipe(p.mode);
    const BlazePoseOutput out = pipe.driver->Process(*img);
    if (!p.person) {
      EXPECT_FALSE(out.region.has_value());
      EXPECT_FALSE(out.hasLandmarks);
      continue;
    }
    ASSERT_TRUE(out.hasLandmarks);
    EXPECT_GT(out.landmarkScore, 0.9f);
    const auto& l = out.landmarks;
    auto y = [&](int i) { return l[static_cast<size_t>(i)].y; };
    EXPECT_LT(y(0), std::min(y(11), y(12)));                     // nose above the shoulders
    EXPECT_LT(std::max(y(11), y(12)), std::min(y(23), y(24)));   // shoulders above the hips
    if (p.standing) {
      EXPECT_LT(std::max(y(23), y(24)), std::min(y(25), y(26)));  // hips above the knees
      EXPECT_LT(std::max(y(25), y(26)), std::min(y(27), y(28)));  // knees above the ankles
      // The model's left shoulder and hip (11, 23) lie on the picture's right of a person
      // facing the camera.
      EXPECT_GT(l[11].x, l[12].x);
      EXPECT_GT(l[23].x, l[24].x);
    }
    // Tracking: the next frame crops from these landmarks without the detector.
    const unsigned long long runs = pipe.driver->detectorRuns();
    const BlazePoseOutput again = pipe.driver->Process(*img);
    EXPECT_EQ(pipe.driver->detectorRuns(), runs);
    ASSERT_TRUE(again.region && again.hasLandmarks);
    EXPECT_FALSE(again.region->fromDetector);
    // The crop is a little different; the clearly visible landmarks stay within 8 % of the
    // picture (measured: 3 % standing, 6.6 % for the knees of the seated photo).
    float worst = 0;
    for (size_t i = 0; i < 33; ++i)
      if (l[i].visibility > 0.8f && again.landmarks[i].visibility > 0.8f)
        worst = std::max(worst, std::hypot(again.landmarks[i].x - l[i].x, again.landmarks[i].y - l[i].y));
    EXPECT_LT(worst, 0.08f);
  }
}

TEST(PoseLandmarkPhotos, APhotoTurnedAQuarterGivesTheSameBody) {
  PP_REQUIRE_POSE_MODELS();
  PP_REQUIRE_SHARED_FILE(path, "media/tfex_standing_businessman.jpeg");
  auto img = LoadImageFile(path);
  ASSERT_TRUE(img);
  // Turned 90 degrees clockwise: pixel (x, y) goes to (H - 1 - y, x).
  const int w = img->width(), h = img->height();
  Image turned(h, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) turned.set(h - 1 - y, x, img->at(x, y));
  Pipeline a(AspectMode::Fit), b(AspectMode::Fit);
  const BlazePoseOutput upright = a.driver->Process(*img);
  const BlazePoseOutput lying = b.driver->Process(turned);
  ASSERT_TRUE(upright.hasLandmarks && lying.hasLandmarks);
  EXPECT_NEAR(lying.region->keypoints[0].y, lying.region->keypoints[1].y, 0.1f);  // the body lies across
  // Trunk and limbs (11..32) of the lying body, turned back, land on the upright body's.
  float worst = 0;
  for (size_t i = 11; i < 33; ++i) {
    const Vec2 u = ToPixels(upright.landmarks[i], *img, AspectMode::Fit);
    const Vec2 t = ToPixels(lying.landmarks[i], turned, AspectMode::Fit);
    const Vec2 back{t.y, static_cast<float>(h - 1) - t.x};
    worst = std::max(worst, std::hypot(back.x - u.x, back.y - u.y) / static_cast<float>(h));
  }
  EXPECT_LT(worst, 0.04f) << "largest miss, in picture heights";
}

TEST(BlazePoseDriver, PublishesJointsYUpWithTheScreenLeftWristAsJoint15) {
  BlazePoseSample::ResetPublished();
  World world;
  auto& d = world.CreateObject("pose").AddComponent<BlazePoseSample>();
  d.filterLandmarks = false;
  world.Frame(0.0);
  BlazePoseOutput out;
  out.region = PoseRegion{};
  out.hasLandmarks = true;
  out.landmarkScore = 0.95f;
  for (auto& l : out.landmarks) l = {0.5f, 0.5f, 0.0f, 0.9f, 0.9f};
  out.landmarks[16] = {0.2f, 0.1f, 0.0f, 0.9f, 0.9f};  // the model's right wrist: picture left, high
  out.landmarks[15] = {0.8f, 0.7f, 0.0f, 0.2f, 0.9f};  // hardly visible
  int lost = 0, detected = 0;
  Connection cl = BlazePoseSample::onTrackingLost.Subscribe([&] { ++lost; });
  Connection cd = BlazePoseSample::onTrackingDetected.Subscribe([&] { ++detected; });
  CameraFrameInfo cam{1, 0.0, 1280, 720, 0, true, false};
  BlazePoseSample::kamanFilterPasses = 0;  // one pass: the first Kalman gain is 0.99
  d.FrameArrived(cam, out, 1);
  world.Frame(1.0 / 30);
  ASSERT_TRUE(BlazePoseSample::worldJoints);
  const auto& j = *BlazePoseSample::worldJoints;
  EXPECT_NEAR(j[15].x, 0.2f, 0.01f);
  EXPECT_NEAR(j[15].y, 0.9f, 0.01f);  // y up in the unit square
  EXPECT_NEAR(j[16].x, 0.8f, 0.01f);  // placed once although not visible
  EXPECT_EQ(detected, 1);
  EXPECT_FLOAT_EQ(BlazePoseSample::score, 0.95f);

  // Not visible any more: joint 15 keeps its place; a weak crop publishes nothing new and
  // loses the tracking once.
  out.landmarks[16] = {0.6f, 0.6f, 0.0f, 0.1f, 0.9f};
  cam.id = 2, cam.time = 1.0 / 30;
  d.FrameArrived(cam, out, 2);
  world.Frame(1.0 / 30);
  EXPECT_NEAR(j[15].x, 0.2f, 0.01f);
  out.landmarkScore = 0.25f;
  for (uint64_t f = 3; f < 6; ++f) {
    cam.id = f, cam.time = static_cast<double>(f) / 30;
    d.FrameArrived(cam, out, f);
    world.Frame(1.0 / 30);
  }
  EXPECT_EQ(lost, 1);
  EXPECT_FLOAT_EQ(BlazePoseSample::score, 0.25f);
  BlazePoseSample::kamanFilterPasses = 7;
  BlazePoseSample::ResetPublished();
}

TEST(BlazePoseRecording, TheStreamRoundTripsBitForBitAndBadValuesAreRefused) {
  synth::Options o;
  o.exercise = synth::Exercise::ShoulderFlexion;
  o.reps = 1;
  o.holdSeconds = 0.2;
  o.leadInSeconds = 0.2;
  const movement::Recording rec = synth::Synthesize(o);
  ASSERT_TRUE(rec.frames.front().blazepose);
  std::string text = movement::FormatHeader(rec.header) + "\n";
  for (const auto& f : rec.frames) text += movement::FormatFrame(f, movement::Micros(f.camera.time)) + "\n";
  const auto back = movement::Parse(text, "bp.jsonl");
  ASSERT_TRUE(back.recording) << back.error;
  ASSERT_EQ(back.recording->frames.size(), rec.frames.size());
  for (size_t i = 0; i < rec.frames.size(); ++i) EXPECT_EQ(back.recording->frames[i].blazepose, rec.frames[i].blazepose);
  EXPECT_EQ(back.recording->header.streams, (std::vector<std::string>{"movenet", "blazepose"}));

  const std::string header = movement::FormatHeader(rec.header) + "\n";
  const std::string frame = movement::FormatFrame(rec.frames[0], 0);
  auto with = [&](const std::string& from, const std::string& to) {
    std::string f = frame;
    const size_t at = f.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) f.replace(at, from.size(), to);
    return header + f + "\n";
  };
  struct Case {
    std::string text, reason;
  };
  const Case cases[] = {
      {with("\"lm\":[", "\"lm\":[7,"), "'blazepose.lm' must hold 165 numbers"},
      {with("\"score\":0.9", "\"score\":1.9"), "must be 0..1"},
      {with("\"det\":{", "\"nodet\":{"), "'blazepose.lm' without 'blazepose.det'"},
      {with("\"wlm\":[", "\"wlm\":[\"a\","), "'blazepose.wlm' must hold"},
      {with("\"src\":1,\"det\"", "\"src\":9,\"det\""), "later than the frame"},
  };
  for (const Case& c : cases) {
    const auto r = movement::Parse(c.text, "bad.jsonl");
    EXPECT_FALSE(r.recording);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    EXPECT_EQ(r.error.rfind("bad.jsonl:2: ", 0), 0u) << r.error;
  }
}

}  // namespace
}  // namespace pp::vision::blazepose
