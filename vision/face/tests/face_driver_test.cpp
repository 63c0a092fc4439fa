// The face driver on a real face: detecting and tracking states, the landmark-to-detection
// switch, the mesh score rule and a face lying on its side. Few model runs (slow under asan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/image/render_texture.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/file_util.h"

namespace pp::vision::face {
namespace {

bool ModelsThere() { return FaceMeshSample::CheckModelFiles().empty(); }

#define PP_REQUIRE_FACE_MODELS()                                                                   \
  if (!ModelsThere()) {                                                                            \
    if (testsupport::RunningUnderCi()) FAIL() << "face models missing under CI: " << FaceMeshSample::CheckModelFiles(); \
    GTEST_SKIP() << FaceMeshSample::CheckModelFiles() << " (run scripts/setup or set PEBBLE_PALS_MODELS)"; \
  }

struct Driver {
  World world;
  FaceMeshSample* d;
  uint64_t id = 0;
  Driver() {
    d = &world.CreateObject("Face").AddComponent<FaceMeshSample>();
    world.Frame(1.0 / 30.0);  // started: models loaded
  }
  void Step(const RenderTexture& t) {
    CameraFrameInfo c;
    c.id = ++id;
    c.width = t.width();
    c.height = t.height();
    d->FrameStep(t, c);
  }
};

RenderTexture Load(const std::filesystem::path& p, bool turn) {
  auto img = LoadImageFile(p);
  EXPECT_TRUE(img);
  RenderTexture rt;
  if (!turn) {
    rt.Assign(*img);
    return rt;
  }
  // Turned a quarter clockwise: the face lies on its side.
  Image out(img->height(), img->width());
  for (int y = 0; y < img->height(); ++y)
    for (int x = 0; x < img->width(); ++x) out.set(img->height() - 1 - y, x, img->at(x, y));
  rt.Assign(out);
  return rt;
}

TEST(FaceMeshSampleDriver, DetectsOnceThenTracksUntilTheMeshScoreDrops) {
  PP_REQUIRE_FACE_MODELS();
  PP_REQUIRE_SHARED_FILE(photo, "media/skimage_astronaut.png");
  const RenderTexture rt = Load(*photo_found, false);
  Driver drv;
  FaceMeshSample& d = *drv.d;
  ASSERT_TRUE(d.faceDetect && d.faceMesh) << d.loadError;
  drv.Step(rt);
  EXPECT_EQ(d.detectorRuns(), 1u);
  EXPECT_EQ(d.meshRuns(), 1u);
  ASSERT_TRUE(d.tracking());
  ASSERT_TRUE(d.frame && d.frame->face.detection);
  EXPECT_EQ(d.frame->face.detection->keypoints.size(), 6u);  // from the detector
  const Rect detected = d.frame->face.detection->rect;
  drv.Step(rt);
  EXPECT_EQ(d.detectorRuns(), 1u);  // tracking: the mesh only
  EXPECT_EQ(d.meshRuns(), 2u);
  ASSERT_EQ(d.frame->face.detection->keypoints.size(), 2u);  // from the previous landmarks
  EXPECT_NEAR(d.frame->face.detection->rect.center().x, detected.center().x, 0.05f);
  EXPECT_NEAR(d.frame->face.detection->rect.center().y, detected.center().y, 0.05f);
  EXPECT_GT(d.meshResult->score, 10.0f);
  // Upright in the scene: the forehead above the chin, the nose between the eyes.
  EXPECT_GT(d.faceKeypoints[10].y, d.faceKeypoints[152].y);

  // A mesh score of 0.19 after tracking: the next frame detects again.
  FaceResult weak = d.frame->face;
  weak.meshScore = 0.19f;
  d.FrameArrived({++drv.id}, weak);
  EXPECT_FALSE(d.tracking());
  drv.Step(rt);
  EXPECT_EQ(d.detectorRuns(), 2u);
  EXPECT_TRUE(d.tracking());

  // Without landmark-to-detection the detector runs on every frame and the positions stay upright.
  d.useLandmarkToDetection = false;
  const Vec3 chinBefore = d.faceKeypoints[152];
  drv.Step(rt);
  drv.Step(rt);
  EXPECT_EQ(d.detectorRuns(), 4u);
  EXPECT_GT(d.faceKeypoints[10].y, d.faceKeypoints[152].y);
  EXPECT_NEAR(d.faceKeypoints[152].y, chinBefore.y, 0.1f);
}

// A head turned by 90 degrees: with the eye points turned with it, the crop turns by the roll
// (-atan2 of the eyes) and the model sees the same upright face, so the landmarks come out as
// the upright photo's landmarks turned by the same quarter.
TEST(FaceMeshSampleDriver, AFaceOnItsSideIsCroppedUpright) {
  PP_REQUIRE_FACE_MODELS();
  PP_REQUIRE_SHARED_FILE(photo, "media/skimage_astronaut.png");  // square: turning keeps the frame
  const RenderTexture upright = Load(*photo_found, false), side = Load(*photo_found, true);
  Driver drv;
  FaceMeshSample& d = *drv.d;
  ASSERT_TRUE(d.faceDetect && d.faceMesh) << d.loadError;
  d.faceDetect->Invoke(upright);
  const auto faces = d.faceDetect->GetResults(0.7f, 0.3f);
  ASSERT_FALSE(faces.empty());
  const FaceDetectResult face = faces.front();
  d.faceMesh->Invoke(upright, face);
  const FaceMesh::Result straight = d.faceMesh->GetResult();
  // A clockwise quarter turn of the square picture: (x, y) -> (1 - y, x), y from the top.
  auto turn = [](Vec2 p) { return Vec2{1.0f - p.y, p.x}; };
  FaceDetectResult turned = face;
  const Vec2 c = turn(face.rect.center());
  turned.rect = {c.x - face.rect.height / 2, c.y - face.rect.width / 2, face.rect.height, face.rect.width};
  for (Vec2& k : turned.keypoints) k = turn(k);
  EXPECT_NEAR(std::abs(FaceMesh::CalcFaceRotation(turned) - FaceMesh::CalcFaceRotation(face)) * 57.29578f, 90.0f, 0.01f);
  d.faceMesh->Invoke(side, turned);
  const FaceMesh::Result r = d.faceMesh->GetResult();
  EXPECT_GT(r.score, 10.0f);
  float worst = 0;
  for (size_t i = 0; i < r.keypoints.size(); ++i) {
    const Vec2 want = turn({straight.keypoints[i].x, 1.0f - straight.keypoints[i].y});
    worst = std::max({worst, std::abs(r.keypoints[i].x - want.x), std::abs(1.0f - r.keypoints[i].y - want.y)});
  }
  EXPECT_LT(worst, 0.01f) << "landmarks of the turned face, picture units";
  // The driver tracks the lying face from its landmarks.
  d.detectionResult = turned;
  drv.Step(side);
  drv.Step(side);
  EXPECT_EQ(d.detectorRuns(), 0u);
  EXPECT_GT(d.meshResult->score, 10.0f);
  const Vec3 up = d.faceKeypoints[10] - d.faceKeypoints[152];  // the top of the head to the right
  EXPECT_GT(up.x, 3.0f * std::abs(up.y));
}

}  // namespace
}  // namespace pp::vision::face
