// Face mesh: the published geometry, the roll and crop, and the models on a real face.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "pp/image/image.h"
#include "pp/image/render_texture.h"
#include "pp/testsupport/shared_data.h"
#include "pp/vision/face/face_mesh.h"
#include "pp/vision/face/face_mesh_builder.h"
#include "pp/vision/file_util.h"

namespace pp::vision::face {
namespace {

TEST(FaceMeshBuilder, PublishedTriangulationAndTextureCoordinates) {
  const auto tris = FaceMeshBuilder::TRIANGLES();
  ASSERT_EQ(tris.size() % 3, 0u);
  ASSERT_GE(tris.size(), 3u);
  EXPECT_EQ(tris[0], 127);
  EXPECT_EQ(tris[1], 34);
  EXPECT_EQ(tris[2], 139);
  EXPECT_EQ(tris.size() / 3, 852u);  // the package's tessellation table
  std::set<int> used(tris.begin(), tris.end());
  EXPECT_EQ(*used.begin(), 0);
  EXPECT_EQ(*used.rbegin(), 467);
  EXPECT_EQ(used.size(), 468u);  // every landmark is in some triangle
  const auto uv = FaceMeshBuilder::UV();
  ASSERT_EQ(uv.size(), 468u);
  for (const Vec2 t : uv) {
    EXPECT_GE(t.x, 0.0f);
    EXPECT_LE(t.x, 1.0f);
    EXPECT_GE(t.y, 0.0f);
    EXPECT_LE(t.y, 1.0f);
  }
  // Landmark 1 is the nose tip at the middle of the canonical texture; 33 and 263 mirror.
  EXPECT_NEAR(uv[1].x, 0.5f, 1e-3f);
  EXPECT_NEAR(uv[33].x + uv[263].x, 1.0f, 1e-3f);
  EXPECT_NEAR(uv[33].y, uv[263].y, 1e-5f);
}

TEST(FaceMeshBuilder, UpdateMeshSetsBoundsAndFacingNormals) {
  FaceMeshGeometry mesh = FaceMeshBuilder::CreateMesh();
  EXPECT_EQ(mesh.vertices.size(), 468u);
  EXPECT_EQ(mesh.triangles.size(), FaceMeshBuilder::TRIANGLES().size());
  // The canonical face seen by a viewer looking along +z: its z (towards the viewer) negated.
  std::vector<Vec3> points;
  for (const Vec3 v : FaceMeshBuilder::CanonicalVertices()) points.push_back({v.x, v.y, -v.z});
  FaceMeshBuilder::UpdateMesh(mesh, points);
  EXPECT_LT(mesh.boundsMin.y, -8.0f);
  EXPECT_GT(mesh.boundsMax.y, 8.0f);
  // The nose tip's normal points at the viewer (-z).
  EXPECT_LT(mesh.normals[1].z, -0.8f);
  EXPECT_NEAR(std::hypot(mesh.normals[1].x, mesh.normals[1].y, mesh.normals[1].z), 1.0f, 1e-5f);
}

TEST(FaceMesh, RollFromTheEyes) {
  struct Case {
    Vec2 right, left;
    float degrees;
  };
  // Keypoint 0 is the eye on the picture's left of an upright face (y down).
  const Case cases[] = {
      {{0.4f, 0.5f}, {0.6f, 0.5f}, -180.0f},
      {{0.6f, 0.5f}, {0.4f, 0.5f}, 0.0f},
      {{0.5f, 0.6f}, {0.5f, 0.4f}, -90.0f},
      {{0.5f, 0.4f}, {0.5f, 0.6f}, 90.0f},
  };
  for (const Case& c : cases) {
    FaceDetectResult f{0.9f, {}, {c.right, c.left}};
    EXPECT_NEAR(FaceMesh::CalcFaceRotation(f) * 57.29578f, c.degrees, 1e-3f);
  }
}

TEST(FaceMesh, LandmarkToDetectionFlipsAndBoxesTheLandmarks) {
  FaceMesh::Result r;
  r.score = 12.0f;
  for (size_t i = 0; i < r.keypoints.size(); ++i)
    r.keypoints[i] = {0.3f + 0.4f * static_cast<float>(i % 2), 0.2f + 0.2f * static_cast<float>(i % 3 == 0), 0.0f};
  r.keypoints[263] = {0.6f, 0.7f, 0.0f};
  r.keypoints[33] = {0.4f, 0.8f, 0.0f};
  const FaceDetectResult d = FaceMesh::LandmarkToDetection(r);
  EXPECT_FLOAT_EQ(r.keypoints[263].y, 1.0f - 0.7f);  // flipped in place
  EXPECT_FLOAT_EQ(d.score, 12.0f);
  // Box x 0.3..0.7, y (flipped) 0.2..0.8: the side is the smaller extent, 0.4.
  EXPECT_NEAR(d.rect.width, 0.4f, 1e-6f);
  EXPECT_NEAR(d.rect.height, 0.4f, 1e-6f);
  EXPECT_NEAR(d.rect.center().x, 0.5f, 1e-6f);
  EXPECT_NEAR(d.rect.center().y, 0.5f, 1e-6f);
  ASSERT_EQ(d.keypoints.size(), 2u);
  EXPECT_FLOAT_EQ(d.keypoints[0].x, 0.6f);
  EXPECT_FLOAT_EQ(d.keypoints[1].x, 0.4f);
}

}  // namespace
}  // namespace pp::vision::face

namespace pp::vision::face {
namespace {

std::optional<std::filesystem::path> FindModel(const char* file) {
  const auto path = FileUtil::StreamingAssetsFolder() / file;
  if (std::filesystem::is_regular_file(path)) return path;
  return std::nullopt;
}

#define PP_REQUIRE_FACE_MODEL(var, file)                                                            \
  const auto var = FindModel(file);                                                              \
  if (!var) {                                                                                    \
    if (testsupport::RunningUnderCi()) FAIL() << "model missing under CI: " << (file);           \
    GTEST_SKIP() << "model not found: " << (file) << " (run scripts/setup or set PEBBLE_PALS_MODELS)"; \
  }

TEST(FacePhotos, DetectsAndMeshesTheFrontalFaces) {
  PP_REQUIRE_FACE_MODEL(detModel, "face_detection_short_range.tflite");
  PP_REQUIRE_FACE_MODEL(meshModel, "face_landmark.tflite");
  FaceDetect detect(detModel->string());
  FaceMesh mesh(meshModel->string());
  EXPECT_EQ(detect.inputWidth(), 128);
  EXPECT_EQ(mesh.inputWidth(), 192);
  for (const char* file : {"media/tfjs_face_closeup_portrait.jpg", "media/skimage_astronaut.png"}) {
    SCOPED_TRACE(file);
    PP_REQUIRE_SHARED_FILE(path, file);
    auto img = LoadImageFile(*path_found);
    ASSERT_TRUE(img);
    RenderTexture rt;
    rt.Assign(*img);
    detect.Invoke(rt);
    const auto& faces = detect.GetResults(0.7f, 0.3f);
    ASSERT_FALSE(faces.empty());
    const FaceDetectResult face = faces.front();
    mesh.Invoke(rt, face);
    FaceMesh::Result& r = mesh.GetResult();
    if (std::getenv("PP_FACE_DUMP")) {
      std::printf("%s: det %.3f rect %.3f %.3f %.3f %.3f kp0 %.3f %.3f kp1 %.3f %.3f; mesh score %.2f lm1 %.3f %.3f %.3f\n",
                  file, face.score, face.rect.x, face.rect.y, face.rect.width, face.rect.height, face.keypoints[0].x,
                  face.keypoints[0].y, face.keypoints[1].x, face.keypoints[1].y, r.score, r.keypoints[1].x,
                  r.keypoints[1].y, r.keypoints[1].z);
      SavePng(mesh.cropTexture()->image(), std::string("/tmp/face-crop-") + std::filesystem::path(file).stem().string() + ".png");
    }
    EXPECT_GT(r.score, 10.0f);
    // Landmarks (y from the bottom) inside the detected box, the nose tip near its middle.
    const Rect box = face.rect;
    const Vec3 nose = r.keypoints[1];
    EXPECT_NEAR(nose.x, box.center().x, box.width * 0.2f);
    EXPECT_NEAR(1.0f - nose.y, box.center().y, box.height * 0.3f);
    // The forehead (10) is above the chin (152) in the picture.
    EXPECT_GT(r.keypoints[10].y, r.keypoints[152].y);
  }
}

}  // namespace
}  // namespace pp::vision::face

#include "model_test_support.h"

namespace pp::vision::face {
namespace {

// The landmarks of a real face crop (the crop the driver makes around the detected face of the
// photo) against the official TensorFlow Lite runtime run on the same input tensor: the
// decoded landmarks agree to a ten-thousandth of the picture.
TEST(FaceMeshReference, LandmarksOfARealFaceCropMatchTheOfficialRuntime) {
  PP_REQUIRE_FACE_MODEL(detModel, "face_detection_short_range.tflite");
  PP_REQUIRE_FACE_MODEL(meshModel, "face_landmark.tflite");
  PP_REQUIRE_SHARED_FILE(photo, "media/tfjs_face_closeup_portrait.jpg");
  FaceDetect detect(detModel->string());
  FaceMesh mesh(meshModel->string());
  auto img = LoadImageFile(photo);
  ASSERT_TRUE(img);
  RenderTexture rt;
  rt.Assign(*img);
  detect.Invoke(rt);
  const auto& faces = detect.GetResults(0.7f, 0.3f);
  ASSERT_FALSE(faces.empty());
  mesh.Invoke(rt, faces.front());
  const tflite::Tensor& in = mesh.model().Input(0);
  const auto bytes = std::as_bytes(in.As<float>());
  const std::vector<uint8_t> input(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
  std::string why;
  const auto reference = tflite::testing::ReferenceOutputs(*meshModel, input, &why);
  if (!reference) {
    if (testsupport::RunningUnderCi()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  ASSERT_EQ(reference->size(), 2u);
  ASSERT_EQ((*reference)[0].size(), 1404u * 4u);
  ASSERT_EQ((*reference)[1].size(), 4u);
  const FaceMesh::Result ours = mesh.GetResult();
  float refScore = 0;
  std::memcpy(&refScore, (*reference)[1].data(), 4);
  EXPECT_NEAR(ours.score, refScore, 1e-3f * std::abs(refScore));
  // The reference's raw landmarks through the same crop inverse.
  const Mat4 inverse = mesh.CropMatrix().Inverse();
  float worst = 0;
  for (size_t i = 0; i < 468; ++i) {
    float v[3];
    std::memcpy(v, (*reference)[0].data() + 12 * i, 12);
    const Vec3 p = inverse.MultiplyPoint3x4({v[0] / 192.0f, 1.0f - v[1] / 192.0f, v[2] / 192.0f});
    worst = std::max({worst, std::abs(p.x - ours.keypoints[i].x), std::abs(p.y - ours.keypoints[i].y),
                      std::abs(v[2] / 192.0f * mesh.cropSide() - ours.keypoints[i].z)});
  }
  EXPECT_LT(worst, 1e-4f);
}

}  // namespace
}  // namespace pp::vision::face
