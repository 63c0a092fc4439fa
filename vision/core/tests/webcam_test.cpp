#include <gtest/gtest.h>

#include "pp/camera/camera_system.h"
#include "pp/core/world.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/webcam_input.h"

namespace pp::vision {
namespace {
namespace fs = std::filesystem;
using camera::CameraDevice;
using camera::CameraKind;
using camera::CameraSourceType;

CameraDevice Cam(std::string name, bool front, CameraKind kind) {
  CameraDevice d;
  d.name = std::move(name);
  d.isFrontFacing = front;
  d.kind = kind;
  return d;
}

TEST(WebcamNormalization, PortraitCameraOnATallScreen) {
  // Rotation 90, 1280 x 720 frames, 1080 x 2340 screen: 720 x 1280 cut to 590 x 1280.
  const auto n = ComputeWebcamNormalization(1280, 720, 90, false, false, 1080, 2340);
  EXPECT_EQ(n.width, 590);
  EXPECT_EQ(n.height, 1280);
  EXPECT_TRUE(n.transform == TextureResizer::GetVertTransform(90, false, false));
  const Vec4 st = TextureResizer::GetTextureST(1080.0f / 2340.0f, 720.0f / 1280.0f, AspectMode::Fit);
  EXPECT_EQ(n.uvRect, st);

  // Landscape: a 16:9 camera on a 16:10 screen is cut to 1152 x 720; on a 21:9 one to
  // 1280 x 540.
  const auto l = ComputeWebcamNormalization(1280, 720, 0, false, false, 1280, 800);
  EXPECT_EQ(l.width, 1152);
  EXPECT_EQ(l.height, 720);
  const auto w = ComputeWebcamNormalization(1280, 720, 0, false, false, 2560, 1080);
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 540);
}

TEST(WebcamNormalization, AndroidTurnsTheOtherWayAndMirrorFlagsSwapInPortrait) {
  DevicePlatform android{true, true};
  EXPECT_TRUE(ComputeWebcamNormalization(1280, 720, 90, false, false, 1080, 2340, android).transform ==
              TextureResizer::GetVertTransform(-90, false, false));
  // Front camera, landscape: horizontal mirror.
  EXPECT_TRUE(ComputeWebcamNormalization(1280, 720, 0, false, true, 1280, 720).transform ==
              TextureResizer::GetVertTransform(0, true, false));
  EXPECT_TRUE(ComputeWebcamNormalization(1280, 720, 0, true, false, 1280, 720).transform ==
              TextureResizer::GetVertTransform(0, false, true));
  // Portrait: the facing goes into the vertical flag, the camera's flag into the horizontal.
  EXPECT_TRUE(ComputeWebcamNormalization(1280, 720, 270, false, true, 1080, 2340).transform ==
              TextureResizer::GetVertTransform(270, false, true));
  EXPECT_TRUE(ComputeWebcamNormalization(1280, 720, 270, true, false, 1080, 2340).transform ==
              TextureResizer::GetVertTransform(270, true, false));
}

TEST(WebCamUtil, OrdersByScoreOnMobileAndKeepsListOrderElsewhere) {
  const std::vector<CameraDevice> list = {Cam("back tele", false, CameraKind::Telephoto),
                                          Cam("front tele", true, CameraKind::Telephoto),
                                          Cam("front wide", true, CameraKind::WideAngle),
                                          Cam("front wide 2", true, CameraKind::WideAngle)};
  const DevicePlatform mobile{true, false};
  EXPECT_EQ(WebCamUtil::FindName(list, CameraKind::WideAngle, true, mobile), "front wide");  // earlier of two equals
  EXPECT_EQ(WebCamUtil::FindName(list, CameraKind::Telephoto, false, mobile), "back tele");
  EXPECT_EQ(WebCamUtil::FindName(list, CameraKind::Telephoto, true, mobile), "front tele");
  EXPECT_EQ(WebCamUtil::FindName(list, CameraKind::WideAngle, true), "back tele");  // desktop: list order
  EXPECT_THROW(WebCamUtil::FindName({}, CameraKind::WideAngle, true), camera::CameraError);
}

struct WebCamFixture : ::testing::Test {
  World world;
  camera::CameraSystem& cams = world.AddSystem<camera::CameraSystem>(fs::path("/nonexistent-dev"));
  WebCamInput* input = nullptr;
  int updates = 0;
  int denied = 0;
  RenderTexturePtr last;
  std::vector<Connection> conns;

  void Make() {
    input = &world.CreateObject("camera").AddComponent<WebCamInput>();
    conns.push_back(input->OnTextureUpdate.Subscribe([this](const RenderTexturePtr& t) {
      ++updates;
      last = t;
    }));
    conns.push_back(input->onNoCameraPermissionGiven.Subscribe([this] { ++denied; }));
  }
  void Seconds(double s) { world.Run(static_cast<int>(std::lround(s * 60)), 1.0 / 60.0); }
};

TEST_F(WebCamFixture, VideoFileCameraPublishesMirroredFramesAtItsRate) {
  PP_REQUIRE_SHARED_FILE(path, "media/tfjs_pose_squats.mp4");
  cams.UseVideoFile(path);
  world.screen().width = 720;
  world.screen().height = 1280;
  Make();
  Seconds(2.0);
  EXPECT_EQ(input->cameraName, "tfjs_pose_squats.mp4");
  EXPECT_TRUE(input->isFrontFacing);
  EXPECT_EQ(updates, 10);  // 5 fps for 2 s
  ASSERT_TRUE(last);
  EXPECT_EQ(last->width(), 720);
  EXPECT_EQ(last->height(), 1280);
  // Front-facing: the published frame is the camera frame mirrored left to right.
  const Image& cam = input->webCamTexture->texture()->image();
  EXPECT_EQ(last->image().at(0, 640), cam.at(719, 640));
  EXPECT_EQ(last->image().at(719, 100), cam.at(0, 100));
}

TEST_F(WebCamFixture, FailuresAreRetriedAndToggleWraps) {
  const fs::path dir = testsupport::MakeTempFolder("webcam");
  std::vector<CameraDevice> list;
  for (int i = 0; i < 3; ++i) {
    const fs::path sub = dir / ("cam" + std::to_string(i));
    fs::create_directories(sub);
    ASSERT_TRUE(SavePng(Image(4, 4, {static_cast<uint8_t>(i * 50), 0, 0, 255}), sub / "a.png"));
    CameraDevice d = Cam("cam" + std::to_string(i), i != 1, CameraKind::WideAngle);
    d.source = CameraSourceType::ImageFolder;
    d.path = sub;
    list.push_back(d);
  }
  // First a camera that cannot start: nothing escapes, no name, retried every frame.
  CameraDevice broken = list[0];
  broken.path = dir / "missing";
  cams.UseList({broken});
  Make();
  Seconds(0.5);
  EXPECT_TRUE(input->cameraName.empty());
  EXPECT_EQ(updates, 0);

  cams.UseList(list);
  Seconds(0.1);
  EXPECT_EQ(input->cameraName, "cam0");
  EXPECT_EQ(input->deviceIndex, 0);
  EXPECT_GE(updates, 1);

  input->deviceIndex = 2;
  input->ToggleCamera();
  EXPECT_EQ(input->deviceIndex, 0);
  EXPECT_EQ(input->webCamTexture->deviceName(), "cam0");
  input->ToggleCamera();
  EXPECT_EQ(input->webCamTexture->deviceName(), "cam1");
  EXPECT_FALSE(input->isFrontFacing);  // taken from the running camera
  Seconds(0.1);
  // A square picture on a wide screen: black bars left and right, the picture in the middle.
  EXPECT_EQ(last->image().at(0, 0), (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(last->image().at(last->width() / 2, 0).r, 50);
  fs::remove_all(dir);
}

TEST_F(WebCamFixture, PermissionCheckAfterOneSecond) {
  Make();
  input->CheckCameraPermission();
  Seconds(0.9);
  EXPECT_EQ(denied, 0);
  Seconds(0.2);
  EXPECT_EQ(denied, 1);
  Seconds(2.0);
  EXPECT_EQ(denied, 1);  // once per call

  const fs::path dir = testsupport::MakeTempFolder("perm");
  ASSERT_TRUE(SavePng(Image(2, 2), dir / "x.png"));
  cams.UseImageFolder(dir, 1.0);
  input->CheckCameraPermission();
  Seconds(1.5);
  EXPECT_EQ(denied, 1);
  fs::remove_all(dir);
}

// A camera that goes away mid-game: a video-file camera whose file is removed ends at the end
// of its run (as an unplugged webcam stops), the camera system reports it lost, and putting
// the file back makes it play again without restarting anything.
TEST_F(WebCamFixture, AnUnpluggedCameraIsLostAndPlaysAgainWhenItIsBack) {
  PP_REQUIRE_SHARED_FILE(video, "media/tfjs_pose_squats.mp4");  // 13 s at 5 fps
  const fs::path dir = testsupport::MakeTempFolder("unplug");
  const fs::path file = dir / "camera.mp4";
  fs::copy_file(video, file);
  cams.UseVideoFile(file);
  Make();
  Seconds(1.0);
  ASSERT_EQ(input->cameraName, "camera.mp4");
  EXPECT_FALSE(cams.cameraLost());

  fs::rename(file, dir / "unplugged.mp4");
  Seconds(13.0);  // the open file plays to its end, then the camera is gone
  EXPECT_TRUE(cams.cameraLost());
  EXPECT_EQ(cams.lostCameraName(), "camera.mp4");
  EXPECT_TRUE(input->cameraName.empty());
  const int before = updates;
  Seconds(2.0);
  EXPECT_EQ(updates, before) << "no frames while unplugged";
  EXPECT_TRUE(cams.cameraLost());

  fs::rename(dir / "unplugged.mp4", file);  // plugged back in
  Seconds(1.0);
  EXPECT_FALSE(cams.cameraLost());
  EXPECT_EQ(input->cameraName, "camera.mp4");
  EXPECT_GT(updates, before);
  fs::remove_all(dir);
}

// The settings' camera choice: the preferred camera (by name or device path) is opened, a
// change while playing switches cameras, and a preferred camera that is not plugged in falls
// back to the first one. Suspending (a minimised window) stops frames and resuming brings them.
TEST_F(WebCamFixture, PreferredCameraIsOpenedAndAChangeSwitchesWhilePlaying) {
  const fs::path dir = testsupport::MakeTempFolder("prefer");
  std::vector<CameraDevice> list;
  for (int i = 0; i < 2; ++i) {
    const fs::path sub = dir / ("cam" + std::to_string(i));
    fs::create_directories(sub);
    ASSERT_TRUE(SavePng(Image(4, 4, {static_cast<uint8_t>(100 + i * 100), 0, 0, 255}), sub / "a.png"));
    CameraDevice d = Cam("cam" + std::to_string(i), true, CameraKind::WideAngle);
    d.source = CameraSourceType::ImageFolder;
    d.path = sub;
    list.push_back(d);
  }
  cams.UseList(list);
  cams.SetPreferredCamera((dir / "cam1").string());  // by path
  Make();
  Seconds(0.2);
  EXPECT_EQ(input->cameraName, "cam1");
  EXPECT_EQ(last->image().at(last->width() / 2, last->height() / 2).r, 200);

  cams.SetPreferredCamera("cam0");  // by name, while playing
  Seconds(0.2);
  EXPECT_EQ(input->cameraName, "cam0");
  EXPECT_EQ(last->image().at(last->width() / 2, last->height() / 2).r, 100);

  cams.SetPreferredCamera("not plugged in");
  Seconds(0.2);
  EXPECT_EQ(input->cameraName, "cam0") << "keeps the running camera";
  EXPECT_EQ(cams.ChosenCamera()->name, "cam0");

  cams.SetSuspended(true);
  const int before = updates;
  Seconds(0.5);
  EXPECT_EQ(updates, before);
  EXPECT_TRUE(input->webCamTexture->isPlaying());
  cams.SetSuspended(false);
  Seconds(0.2);
  EXPECT_GT(updates, before);
  EXPECT_FALSE(cams.cameraLost());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pp::vision
