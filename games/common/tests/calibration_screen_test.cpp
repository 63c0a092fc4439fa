// The leg calibration screen, rendered headless, driven the way a movement replay drives it:
// keypoints in model coordinates handed to the MoveNet driver in place of its model. Each
// state is saved as a PNG in the build folder (leg_calibration_*.png) for a look.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "pp/core/world.h"
#include "pp/games/common/bbunny_auto_calibration_checker.h"
#include "pp/games/common/bbunny_hip_flexion_calibration_calls.h"
#include "pp/games/common/hip_flexion_data.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/image/image.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/render/camera.h"
#include "pp/testsupport/game_scene.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/vision/movenet_output.h"
#include "pp/vision/movenet_single_pose_sample.h"

namespace pp::games::common {
namespace {

namespace fs = std::filesystem;
using vision::MoveNetPart;
using Keypoints = std::array<vision::KeypointResult, 17>;

/// A child standing facing the mirrored camera, in model coordinates (x right, y down). The
/// model's RIGHT_ keypoints are on the picture's left. `liftLeft` / `liftRight` raise the
/// picture's left or right foot by that much (the knee by 0.6 of it); `shiftUp` moves the
/// whole body up.
Keypoints Child(float liftLeft = 0.0f, float liftRight = 0.0f, float shiftUp = 0.0f) {
  Keypoints k{};
  auto put = [&](MoveNetPart p, float x, float y) { k[static_cast<size_t>(p)] = {x, y - shiftUp, 0.9f}; };
  put(MoveNetPart::NOSE, 0.50f, 0.16f);
  put(MoveNetPart::RIGHT_EYE, 0.48f, 0.14f);
  put(MoveNetPart::LEFT_EYE, 0.52f, 0.14f);
  put(MoveNetPart::RIGHT_EAR, 0.46f, 0.15f);
  put(MoveNetPart::LEFT_EAR, 0.54f, 0.15f);
  put(MoveNetPart::RIGHT_SHOULDER, 0.42f, 0.28f);
  put(MoveNetPart::LEFT_SHOULDER, 0.58f, 0.28f);
  put(MoveNetPart::RIGHT_ELBOW, 0.38f, 0.41f);
  put(MoveNetPart::LEFT_ELBOW, 0.62f, 0.41f);
  put(MoveNetPart::RIGHT_WRIST, 0.37f, 0.52f);
  put(MoveNetPart::LEFT_WRIST, 0.63f, 0.52f);
  put(MoveNetPart::RIGHT_HIP, 0.45f, 0.54f);
  put(MoveNetPart::LEFT_HIP, 0.55f, 0.54f);
  put(MoveNetPart::RIGHT_KNEE, 0.45f, 0.70f - 0.6f * liftLeft);
  put(MoveNetPart::LEFT_KNEE, 0.55f, 0.70f - 0.6f * liftRight);
  put(MoveNetPart::RIGHT_ANKLE, 0.45f, 0.87f - liftLeft);
  put(MoveNetPart::LEFT_ANKLE, 0.55f, 0.87f - liftRight);
  return k;
}

class CalibrationScreen : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }
  void Build() {
    if (const char* src = std::getenv("PP_SOURCE_DIR")) {
      l10n_ = &world_.AddSystem<l10n::Localization>(fs::path(src) / "assets" / "l10n");
    }
    world_.AddSystem<InputSystem>();
    shots_ = std::make_unique<testsupport::Screenshots>(world_);
    world_.RegisterScene("leg", [this](World& w) {
      auto& cam = w.CreateObject("Main Camera");
      cam.SetTag("MainCamera");
      cam.AddComponent<Camera>().backgroundColor = Color::Hex(0x8fd3f4);
      BuildMiniGameUi(w, MiniGameUiOptions{true, false, false});
      LegCalibrationOptions o;
      o.withPoseDriver = false;
      o.angleMode = angleMode_;
      parts_ = BuildLegCalibrationScreen(w, o);
      // The driver without a model: the test hands it keypoints like a replay does.
      auto& pose = w.CreateObject("MoveNet");
      driver_ = &pose.AddComponent<vision::MoveNetSinglePoseSample>();
      driver_->modelFactory = nullptr;
      driver_->multiThreaded = false;
      driver_->cameraView.Reset(parts_.view);
      driver_->drawLinesColor = Color::Hex(0xffc93c);
      driver_->normalThickness = 0.06f;
      pose.AddComponent<vision::QVRMoveNetBodyData>();
    });
    world_.LoadSceneNow("leg");
    world_.Frame(1.0 / 60);
    driver_->SetDrawToMainCamera();
    finished_ = parts_.screen->onFinished.Subscribe([this] { ++finished; });
  }
  void TearDown() override {
    finished_.Disconnect();
    vision::MoveNetSinglePoseSample::bodyJoints.reset();
    tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = false;
  }
  /// `seconds` of frames at 60 per second, each with a camera frame showing `pose`.
  void Hold(const Keypoints& pose, double seconds) {
    const int frames = static_cast<int>(seconds * 60.0 + 0.5);
    last_ = pose;
    for (int i = 0; i < frames; ++i) {
      driver_->results.emplace(pose.begin(), pose.end());
      vision::CameraFrameInfo camera;
      camera.id = ++cameraId_;
      camera.time = world_.time().unscaledTime();
      camera.width = 1280;
      camera.height = 720;
      camera.mirrorHorizontal = true;
      driver_->resultsSource = camera.id;
      driver_->FrameArrived(camera);
      world_.Frame(1.0 / 60);
    }
  }
  /// Renders the next frame (inside it, so the skeleton drawn during its update shows) into
  /// the build folder and returns it.
  Image Shot(const char* name) {
    const fs::path out =
        shots_->Take(std::string("leg_calibration_") + name + ".png", [this] { Hold(last_, 1.0 / 60); });
    auto image = LoadImageFile(out);
    EXPECT_TRUE(image.has_value());
    return image ? std::move(*image) : Image();
  }
  /// Screen pixel (y down) of a world point.
  static std::array<int, 2> Pixel(Vec2 world) {
    return {static_cast<int>(360 + world.x * 128), static_cast<int>(640 - world.y * 128)};
  }
  static bool Near(Rgba8 p, uint32_t rgb, int tolerance = 24) {
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return std::abs(p.r - r) < tolerance && std::abs(p.g - g) < tolerance && std::abs(p.b - b) < tolerance;
  }
  Rgba8 BarPixel(const Image& img, Vec2 offset) {
    const auto p = Pixel(LegCalibrationLayout::kViewCenter + offset);
    return img.at(p[0], p[1]);
  }
  float Edge() const { return LegCalibrationLayout::kViewSize * 0.5f - LegCalibrationLayout::kBarInset; }

  World world_;
  std::unique_ptr<testsupport::Screenshots> shots_;
  Keypoints last_{};
  l10n::Localization* l10n_ = nullptr;
  LegCalibrationParts parts_;
  vision::MoveNetSinglePoseSample* driver_ = nullptr;
  uint64_t cameraId_ = 0;
  Connection finished_;
  int finished = 0;
  bool angleMode_ = false;
};

TEST_F(CalibrationScreen, OutOfFrameOneCircleFillingAndBothDone) {
  // Too close to the camera: the head is above the picture's top.
  Hold(Child(0, 0, 0.12f), 1.0);
  EXPECT_EQ(parts_.screen->instructionTerm(), "Make sure we can see your whole body");
  EXPECT_FALSE(tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen);
  Image out = Shot("out_of_frame");
  const uint32_t coral = 0xff6b6b, leaf = 0x7bd389;
  EXPECT_TRUE(Near(BarPixel(out, {0.8f, Edge()}), coral));   // top bar
  EXPECT_TRUE(Near(BarPixel(out, {0.8f, -Edge()}), leaf));   // bottom bar
  EXPECT_TRUE(Near(BarPixel(out, {-Edge(), 0.8f}), leaf));   // left bar
  EXPECT_TRUE(Near(BarPixel(out, {Edge(), 0.8f}), leaf));    // right bar

  // Stepped back: all green; the left leg lifted and held still fills the "Left" circle.
  Hold(Child(), 1.0);
  EXPECT_TRUE(tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen);
  EXPECT_EQ(parts_.screen->instructionTerm(), "Lift one leg");
  Hold(Child(0.15f, 0), 2.5);  // 1 s grace, then half of the 3 s fill
  EXPECT_EQ(parts_.screen->instructionTerm(), "Hold still");
  EXPECT_NEAR(parts_.checker->leftLegCircleFiller->fillAmount, 0.5f, 0.1f);
  EXPECT_FLOAT_EQ(parts_.checker->rightLegCircleFiller->fillAmount, 0.0f);
  Image filling = Shot("filling");
  EXPECT_TRUE(Near(BarPixel(filling, {0.8f, Edge()}), leaf));

  Hold(Child(0.15f, 0), 2.0);
  EXPECT_TRUE(parts_.checker->isLeftCalibrated);
  EXPECT_TRUE(parts_.screen->leftDone->activeSelf());
  Hold(Child(), 1.0);
  EXPECT_EQ(parts_.screen->instructionTerm(), "Now lift the other leg");
  Hold(Child(0, 0.15f), 4.5);
  EXPECT_TRUE(parts_.checker->isRightCalibrated);
  EXPECT_EQ(parts_.screen->instructionTerm(), "Well done!");
  Shot("done");
  EXPECT_EQ(finished, 0);
  Hold(Child(), 2.1);
  EXPECT_EQ(finished, 1);

  // Both paths leave the knee range and the range-of-motion store calibrated.
  const auto& calls = *parts_.calls;
  EXPECT_LT(calls.currentMaxL, calls.currentMinL);  // raised knee: smaller y
  EXPECT_LT(calls.currentMaxR, calls.currentMinR);
  const auto& data = *parts_.data;
  EXPECT_TRUE(data._leftCalibrated && data._rightCalibrated);
  EXPECT_GT(data.leftLegLength, 0.5f);
  EXPECT_NEAR(data.GetLeftLegProportionalHeight(1.0f), 0.15f / 0.17f * 100.0f, 3.0f);  // foot lift / leg length
  Hold(Child(0.15f, 0), 1.0);
  EXPECT_GT(calls.leftProgressValue(), 0.97f);
  EXPECT_FLOAT_EQ(calls.rightProgressValue(), 0.0f);
}

TEST_F(CalibrationScreen, CountdownPathInPortuguese) {
  if (!l10n_) GTEST_SKIP() << "PP_SOURCE_DIR not set";
  ASSERT_TRUE(l10n_->SetLanguage("pt"));
  Hold(Child(), 0.5);
  parts_.screen->UseCountdown();
  Hold(Child(), 5.5);  // rest, taken at 5 s
  EXPECT_EQ(parts_.screen->countdownText->text, "LEVANTE A PERNA ESQUERDA\n4");
  Hold(Child(0.15f, 0), 2.0);
  Shot("countdown");
  Hold(Child(0.15f, 0), 2.0);  // left up, taken at 9 s
  Hold(Child(), 2.0);
  Hold(Child(0, 0.12f), 4.0);  // right up, taken at 15 s
  Hold(Child(), 3.9);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(parts_.screen->countdownText->text, "O JOGO VAI COMEÇAR");
  Hold(Child(), 0.8);
  EXPECT_EQ(finished, 1);
  const auto& data = *parts_.data;
  EXPECT_TRUE(data._leftCalibrated && data._rightCalibrated);
  EXPECT_NEAR(data.GetLeftLegProportionalHeight(1.0f), 0.12f / 0.17f * 100.0f, 3.0f);
  EXPECT_NEAR(data.GetRightLegProportionalHeight(1.0f), 0.15f / 0.17f * 100.0f, 3.0f);
  EXPECT_LT(parts_.calls->currentMaxR, parts_.calls->currentMinR);
}

class KneeCalibrationScreen : public CalibrationScreen {
 protected:
  void SetUp() override {
    angleMode_ = true;
    Build();
  }
};

TEST_F(KneeCalibrationScreen, AngleModeFillsOnTheKneeAngleAndOffersNoCountdown) {
  float left = 10.0f;
  auto& c = *parts_.checker;
  c.angleRangeCalibration = 45.0f;
  c.leftKneeAngle = [&] { return left; };
  c.rightKneeAngle = [] { return 5.0f; };
  c.isCorrectBodyAngle = [] { return true; };
  EXPECT_FALSE(parts_.screen->countdownButton->activeSelf());
  Hold(Child(), 1.0);
  EXPECT_EQ(parts_.screen->instructionTerm(), "Lift one leg");
  left = 60.0f;
  Hold(Child(), 2.5);
  EXPECT_EQ(parts_.screen->instructionTerm(), "Hold still");
  EXPECT_GT(c.leftLegCircleFiller->fillAmount, 0.3f);
  Hold(Child(), 2.0);
  EXPECT_TRUE(c.isLeftCalibrated);
  EXPECT_EQ(parts_.screen->instructionTerm(), "Now lift the other leg");
}

}  // namespace
}  // namespace pp::games::common
