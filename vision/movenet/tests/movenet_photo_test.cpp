// MoveNet on real photographs and the shared squat video, through the wrapper and the driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <optional>
#include <fstream>
#include <sstream>

#include "pp/camera/camera_system.h"
#include "pp/core/world.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/file_util.h"
#include "pp/vision/movenet.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/webcam_input.h"

namespace pp::vision {
namespace {

constexpr const char* kModel = "models/movenet_single_pose_lightning_ptq.tflite";

struct Pose {
  std::vector<KeypointResult> k;  // in 0..1 of the square model input
  Vec4 uvRect;                    // where the model input lies in the photo
  const KeypointResult& operator[](MoveNetPart p) const { return k[static_cast<size_t>(p)]; }
  float meanConfidence() const {
    float s = 0;
    for (const auto& r : k) s += r.confidence;
    return s / static_cast<float>(k.size());
  }
  // Model-input coordinates back to fractions of the photo (y from the top; the rectangle's
  // v runs from the bottom).
  Vec2 InPhoto(MoveNetPart p) const {
    const auto& r = (*this)[p];
    return {r.x * uvRect.x + uvRect.z, 1.0f - ((1.0f - r.y) * uvRect.y + uvRect.w)};
  }
};

// The driver crops camera frames to the model's square (Fill). Whole-body portrait photos are
// letterboxed instead (Fit, black bars), as a full-body view on a square screen would be, so
// that head and feet stay in the picture.
Pose Estimate(MoveNet& net, const std::filesystem::path& photo, AspectMode mode = AspectMode::Fill) {
  std::string error;
  auto img = LoadImageFile(photo, &error);
  EXPECT_TRUE(img) << error;
  RenderTexture rt;
  rt.Assign(*img);
  net.SetResizeOptions({net.inputWidth(), net.inputHeight(), 0, false, false, mode});
  net.sourceWrap = WrapMode::Border;
  net.Invoke(rt);
  const auto r = net.GetResults();
  if (std::getenv("PP_PRINT_KEYPOINTS"))
    for (size_t j = 0; j < r.size(); ++j)
      std::printf("%s %zu %.3f %.3f %.2f\n", photo.filename().c_str(), j, r[j].x, r[j].y, r[j].confidence);
  return {{r.begin(), r.end()}, net.transformMat().uvRect};
}

TEST(MoveNetPhotos, SquatMatchesTheReferenceKeypoints) {
  PP_REQUIRE_SHARED_FILE(model, kModel);
  PP_REQUIRE_SHARED_FILE(photo, "media/coral_squat.bmp");
  PP_REQUIRE_SHARED_FILE(csv, "models/movenet_single_pose_lightning_ptq_reference.csv");
  MoveNet net(model.string());
  EXPECT_EQ(net.inputWidth(), 192);
  const Pose pose = Estimate(net, photo);

  std::ifstream file(csv);
  std::string line;
  std::getline(file, line);
  int rows = 0;
  while (std::getline(file, line)) {
    std::istringstream s(line);
    std::string f[6];
    for (auto& field : f) std::getline(s, field, ',');
    const auto part = static_cast<MoveNetPart>(std::stoi(f[2]));
    const Vec2 p = pose.InPhoto(part);
    // The reference does not say how it fitted the 500 x 610 photo into 192 x 192 (our input
    // is the centred square crop, as in the driver). One heatmap cell of this model is 1/48 of
    // its input, about 0.02 of the photo; the largest difference measured is 0.024. 0.04 (two
    // cells) allows for the unknown resize and still fails a keypoint put on a neighbouring
    // joint, which lies 0.05 or more away in this pose.
    EXPECT_NEAR(p.x, std::stof(f[4]), 0.04f) << "keypoint " << f[2];
    EXPECT_NEAR(p.y, std::stof(f[5]), 0.04f) << "keypoint " << f[2];
    if (std::getenv("PP_PRINT_KEYPOINTS"))
      std::printf("%s %+.3f %+.3f %.2f\n", f[2].c_str(), p.x - std::stof(f[4]), p.y - std::stof(f[5]),
                  pose[part].confidence);
    ++rows;
  }
  EXPECT_EQ(rows, 17);
  EXPECT_GT(pose.meanConfidence(), 0.4f);
}

TEST(MoveNetPhotos, StandingPersonTopToBottomAndTreePoseKnee) {
  PP_REQUIRE_SHARED_FILE(model, kModel);
  PP_REQUIRE_SHARED_FILE(standing, "media/tfex_standing_businessman.jpeg");
  PP_REQUIRE_SHARED_FILE(tree, "media/tfex_tree_pose_one_leg.jpeg");
  MoveNet net(model.string());
  using P = MoveNetPart;
  const Pose s = Estimate(net, standing, AspectMode::Fit);
  // Each level (nose, shoulders, hips, knees, ankles) by its keypoints at or above the
  // driver's threshold; every level must have one, and each lies below the one before.
  const std::vector<std::vector<P>> levels = {{P::NOSE},
                                              {P::LEFT_SHOULDER, P::RIGHT_SHOULDER},
                                              {P::LEFT_HIP, P::RIGHT_HIP},
                                              {P::LEFT_KNEE, P::RIGHT_KNEE},
                                              {P::LEFT_ANKLE, P::RIGHT_ANKLE}};
  float above = -1.0f;
  for (const auto& level : levels) {
    float sum = 0;
    int n = 0;
    for (P p : level)
      if (s[p].confidence >= 0.3f) {
        sum += s[p].y;
        ++n;
      }
    ASSERT_GT(n, 0) << "no confident keypoint at level of " << static_cast<int>(level[0]);
    EXPECT_GT(sum / n, above) << "level of " << static_cast<int>(level[0]);
    above = sum / n;
  }

  const Pose t = Estimate(net, tree, AspectMode::Fit);
  EXPECT_GE(t[P::LEFT_KNEE].confidence, 0.3f);
  EXPECT_GE(t[P::RIGHT_KNEE].confidence, 0.3f);
  // The lifted knee sits well above the standing one: more than 0.05 of the picture, over
  // twice the coordinate error measured on the squat photo (0.024), and so does its foot.
  const bool rightLifted = t[P::RIGHT_KNEE].y < t[P::LEFT_KNEE].y;
  EXPECT_GT(std::abs(t[P::LEFT_KNEE].y - t[P::RIGHT_KNEE].y), 0.05f);
  EXPECT_EQ(rightLifted, t[P::RIGHT_ANKLE].y < t[P::LEFT_ANKLE].y);
}

TEST(MoveNetPhotos, PicturesWithoutAPersonHaveLowConfidence) {
  PP_REQUIRE_SHARED_FILE(model, kModel);
  PP_REQUIRE_SHARED_FILE(coffee, "media/skimage_negative_coffee.png");
  PP_REQUIRE_SHARED_FILE(table, "media/tfex_negative_table.jpg");
  MoveNet net(model.string());
  EXPECT_LT(Estimate(net, coffee).meanConfidence(), 0.3f);
  EXPECT_LT(Estimate(net, table).meanConfidence(), 0.3f);
}

TEST(MoveNetPhotos, InlineAndWorkerFormsAgree) {
  PP_REQUIRE_SHARED_FILE(model, kModel);
  PP_REQUIRE_SHARED_FILE(photo, "media/tfex_tree_pose_one_leg.jpeg");
  MoveNet net(model.string());
  RenderTexture rt;
  rt.Assign(*LoadImageFile(photo));
  net.Invoke(rt);
  const auto inlineResults = net.GetResults();
  const std::vector<KeypointResult> expected(inlineResults.begin(), inlineResults.end());
  EXPECT_EQ(net.InvokeAsync(rt).get(), expected);
  std::vector<KeypointResult> prepared(17);
  net.PrepareInput(rt);
  net.RunPrepared(prepared);
  EXPECT_EQ(prepared, expected);
  // The raw rows decode as (y, x, score).
  EXPECT_EQ(net.outputs0()[0], expected[0].y);
  EXPECT_EQ(net.outputs0()[1], expected[0].x);
}

TEST(MoveNetPhotos, WrongFilesAreRefused) {
  PP_REQUIRE_SHARED_FILE(photo, "media/coral_squat.bmp");
  EXPECT_THROW(MoveNet("/nonexistent/movenet.tflite"), FileError);
  EXPECT_THROW(MoveNet(photo.string()), tflite::ModelError);
}

TEST(MoveNetVideo, SquatVideoRunsThroughTheDriverAtItsFrameRate) {
  PP_REQUIRE_SHARED_FILE(model, kModel);
  PP_REQUIRE_SHARED_FILE(video, "media/tfjs_pose_squats.mp4");
  for (const bool worker : {false, true}) {
    World world;
    world.screen().width = 720;
    world.screen().height = 1280;
    world.AddSystem<camera::CameraSystem>().UseVideoFile(video);
    Object& o = world.CreateObject("pose");
    auto& input = o.AddComponent<WebCamInput>();
    auto& driver = o.AddComponent<MoveNetSinglePoseSample>();
    auto& view = world.CreateObject("view").AddComponent<CameraView>();
    view.size = {1, 1};
    view.transform().SetPosition({0.5f, 0.5f, 0});  // corners (0, 0) and (1, 1)
    driver.cameraView.Reset(&view);
    driver.fileName = model.string();
    driver.multiThreaded = worker;
    int frames = 0;
    float hipMin = 1, hipMax = 0;
    auto c = input.OnTextureUpdate.Subscribe([&](const RenderTexturePtr&) { ++frames; });
    for (int f = 0; f < 13 * 60; ++f) {
      world.Frame(1.0 / 60.0);
      if (!driver.results) continue;
      const Vec2 hip = (*MoveNetSinglePoseSample::bodyJoints)[static_cast<size_t>(QVRBodyPart::LeftHip)];
      hipMin = std::min(hipMin, hip.y);
      hipMax = std::max(hipMax, hip.y);
    }
    driver.WaitForTask();
    EXPECT_EQ(frames, 65) << "worker " << worker;
    if (!worker) {
      EXPECT_EQ(driver.inferenceCount(), 65u);
    }
    EXPECT_GT(driver.inferenceCount(), 5u);
    // Squats: the hips travel up and down by a good part of the picture.
    EXPECT_GT(hipMax - hipMin, 0.08f) << "worker " << worker;
    EXPECT_GT(MoveNetSinglePoseSample::legConfidenceScore, 0.3f);
    MoveNetSinglePoseSample::bodyJoints.reset();
  }
}

// --- the person crop on a seated picture -----------------------------------------------------

/// Degrees of the shin knee -> ankle away from the vertical (0 hanging, 90 horizontal).
float ShinAngle(const KeypointResult& knee, const KeypointResult& ankle) {
  const float dx = ankle.x - knee.x, dy = ankle.y - knee.y;
  const float len = std::hypot(dx, dy);
  return len > 1e-6f ? std::asin(std::min(1.0f, std::fabs(dx) / len)) * 57.2958f : 0.0f;
}

/// A still picture through the driver as a game scene runs it: a portrait screen with the
/// picture fitted inside (black bars), inline inference on every camera frame; the raw
/// keypoints (whole-square coordinates) of the last frame.
std::vector<KeypointResult> RunStill(const std::filesystem::path& model, const std::filesystem::path& photo, bool crop,
                                     int frames, std::optional<InputCrop>* lastCrop = nullptr, Vec4* viewRect = nullptr,
                                     bool worker = false) {
  World world;
  world.screen().width = 1080;
  world.screen().height = 1920;
  world.AddSystem<camera::CameraSystem>().UseImageFolder(photo, 1.0);
  Object& o = world.CreateObject("pose");
  o.AddComponent<WebCamInput>();
  auto& driver = o.AddComponent<MoveNetSinglePoseSample>();
  driver.fileName = model.string();
  driver.multiThreaded = worker;
  driver.cropToPerson = crop;
  for (int f = 0; f < 600 && driver.inferenceCount() < static_cast<unsigned long long>(frames); ++f) {
    world.Frame(1.0 / 30.0);
    if (worker) driver.WaitForTask();  // one inference per camera frame, as inline
  }
  EXPECT_EQ(driver.inferenceCount(), static_cast<unsigned long long>(frames));
  if (lastCrop) *lastCrop = driver.crop;
  if (viewRect && driver.moveNet) *viewRect = driver.moveNet->transformMat().uvRect;
  MoveNetSinglePoseSample::bodyJoints.reset();
  return driver.results ? *driver.results : std::vector<KeypointResult>{};
}

/// The photo unscaled in the middle of a grey 1920 x 1080 frame: the same person seen by a
/// 16:9 webcam from about twice as far, filling half the picture's width.
std::filesystem::path FarAway(const std::filesystem::path& photo, const std::filesystem::path& folder) {
  auto img = LoadImageFile(photo);
  EXPECT_TRUE(img);
  Image frame(1920, 1080, {128, 128, 128, 255});
  const int ox = (frame.width() - img->width()) / 2, oy = (frame.height() - img->height()) / 2;
  for (int y = 0; y < img->height(); ++y)
    std::memcpy(frame.row(oy + y) + static_cast<size_t>(ox) * 4, img->row(y), img->stride());
  const auto out = folder / "seated-far-away.png";
  EXPECT_TRUE(SavePng(frame, out));
  return out;
}

bool isFarFrame(const std::filesystem::path& input, const std::filesystem::path& far) { return input == far; }

TEST(MoveNetPhotos, BothLegsOfASeatedPersonAreFoundOnceTheInputIsCroppedToThePerson) {
  PP_REQUIRE_SHARED_FILE(model, kModel);
  PP_REQUIRE_SHARED_FILE(photo, "media/mps_seated_floor_leg_extended.jpg");
  using P = MoveNetPart;
  // A woman seated on the ground facing the camera: the photo's right leg stretched out with
  // its shin about 55 degrees from the vertical (knee near (545, 305), ankle near (715, 425)
  // in photo pixels), the left knee bent up with its shin about 20 degrees from the vertical
  // (knee near (265, 330), ankle near (205, 490), partly behind her hand). In the mirrored view
  // the photo's left leg is MoveNet's LEFT_ chain. On the game's portrait screen the picture is
  // fitted to the width, so in the model's whole square she is smaller than in the photo; the
  // far-away frame halves her again.
  const bool print = std::getenv("PP_PRINT_KEYPOINTS") != nullptr;
  const auto folder = testsupport::MakeTempFolder("movenet-seated");
  const auto far = FarAway(photo, folder);
  for (const auto& input : {photo, far}) {
    for (const bool crop : {false, true}) {
      if (!crop && !print) continue;  // the whole square only for the comparison printed
      std::optional<InputCrop> used;
      Vec4 view;
      const auto k = RunStill(model, input, crop, 3, &used, &view);
      ASSERT_EQ(k.size(), 17u);
      auto at = [&](P p) { return k[static_cast<size_t>(p)]; };
      const float bent = ShinAngle(at(P::LEFT_KNEE), at(P::LEFT_ANKLE));
      const float stretched = ShinAngle(at(P::RIGHT_KNEE), at(P::RIGHT_ANKLE));
      if (print) {
        std::printf("%s, %s (%.3f): knees %.2f %.2f, ankles %.2f %.2f; shins: bent %.1f, stretched %.1f\n",
                    input.filename().c_str(), crop ? "person crop" : "whole square", used ? used->size : 1.0f,
                    at(P::LEFT_KNEE).confidence, at(P::RIGHT_KNEE).confidence, at(P::LEFT_ANKLE).confidence,
                    at(P::RIGHT_ANKLE).confidence, bent, stretched);
      }
      if (!crop) continue;
      ASSERT_TRUE(used) << input;
      // The camera view still shows the whole square (of the 9:16 normalised frame).
      EXPECT_NEAR(view.x, 1.0f, 1e-4f);
      EXPECT_NEAR(view.y, 0.5625f, 2e-3f);  // to the pixel of the normalised frame
      EXPECT_NEAR(view.z, 0.0f, 1e-4f);
      EXPECT_NEAR(view.w, 0.21875f, 2e-3f);
      EXPECT_LT(used->size, isFarFrame(input, far) ? 0.4f : 0.75f) << "the crop zooms in on her";
      // Every knee and ankle passes the driver's threshold, so each is published.
      for (P p : {P::LEFT_KNEE, P::RIGHT_KNEE, P::LEFT_ANKLE, P::RIGHT_ANKLE})
        EXPECT_GE(at(p).confidence, 0.3f) << input << " " << kMoveNetPartNames[static_cast<size_t>(p)];
      EXPECT_NEAR(stretched, 55.0f, 8.0f) << input;
      EXPECT_LT(bent, 25.0f) << input;
      if (input == photo) {
        // The worker thread crops and maps back the same way.
        EXPECT_EQ(RunStill(model, input, true, 3, nullptr, nullptr, true), k);
        // Back in the whole square's coordinates: the stretched ankle where it is in the photo.
        const auto a = at(P::RIGHT_ANKLE);
        EXPECT_NEAR((1.0f - a.x) * 960.0f, 715.0f, 40.0f);
        EXPECT_NEAR((a.y - 1.0f / 6.0f) * 1.5f * 640.0f, 425.0f, 40.0f);
      }
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pp::vision
