// The per-frame face driver: on each camera frame (WebCamInput on the same object) it finds the
// face with the detector, or takes the box around the previous frame's landmarks (tracking),
// runs the face mesh on a crop around it and publishes the landmarks as scene positions and as
// a renderable mesh. Both models run inline on the frame loop.
//
// States: detecting (no `detectionResult`: the detector and the mesh run) and tracking (a box
// from the previous landmarks: only the mesh runs). A mesh score of at least 0.2 enters or keeps
// tracking; a lower score, or a frame without a detected face, returns to detecting.
//
// Each camera frame ends in one plain result, `frame` (FaceFrame: the camera frame and the raw
// model outputs in picture coordinates); the published positions are computed from it, the
// overlay draws from it, recorders write it. With a movement::Replay in the world the driver
// opens no camera and loads no model: the replayed face results take the models' place.
//
// Coordinates: the models see the camera frame cropped to a square (Fill); results are in 0..1
// of that square, y from the top. The plane's world corners are (x0, y0) bottom-left and (x2, y2)
// top-right: the camera view's, or `facePlane` without one (10 x 10 world units around the
// origin). Landmark i is placed at (lerp(x0, x2, x), lerp(y0, y2, 1 - y), (x2 - x0) * z): upright
// over the picture, z growing away from the viewer.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/vision/camera_view.h"
#include "pp/vision/face/face_detect.h"
#include "pp/vision/face/face_mesh.h"
#include "pp/vision/face/face_mesh_builder.h"
#include "pp/vision/pose_frame.h"
#include "pp/vision/primitive_draw.h"

namespace pp {
class Camera;
}

namespace pp::vision::movement {
class Replay;
}

namespace pp::vision::face {

class FaceMeshSample : public Behaviour {
 public:
  static constexpr float kDetectScoreThreshold = 0.7f;
  static constexpr float kDetectIouThreshold = 0.3f;
  static constexpr float kMeshScoreThreshold = 0.2f;

  // --- settings ---
  /// Model files, relative to the model folder. There is no useful default: a scene sets both.
  std::string faceModelFile = "face_detection_short_range.tflite";
  std::string faceMeshModelFile = "face_landmark.tflite";
  bool useLandmarkToDetection = true;
  Ref<CameraView> cameraView;
  Ref<CameraView> croppedView;
  Ref<Camera> mainCam;
  /// Draws the detection box, its keypoints and the landmarks over the view (debug scenes).
  bool showOverlay = false;
  /// World corners (bottom-left, top-left, top-right, bottom-right) of the plane the landmarks
  /// are placed in when there is no camera view.
  std::array<Vec3, 4> facePlane{Vec3{-5, -5, 0}, Vec3{-5, 5, 0}, Vec3{5, 5, 0}, Vec3{5, -5, 0}};

  // --- state ---
  std::unique_ptr<FaceDetect> faceDetect;
  std::unique_ptr<FaceMesh> faceMesh;
  std::unique_ptr<PrimitiveDraw> draw;       // the detection box and its keypoints (blue)
  std::unique_ptr<PrimitiveDraw> pointDraw;  // the landmarks (green)
  FaceMeshGeometry faceMeshFilter = FaceMeshBuilder::CreateMesh();
  std::array<Vec3, FaceMesh::KEYPOINT_COUNT> faceKeypoints{};
  /// The face box for the next crop (none: the next frame runs the detector).
  std::optional<FaceDetectResult> detectionResult;
  /// The last mesh result, y from the top (kept through frames without a face).
  std::optional<FaceMesh::Result> meshResult;
  std::array<Vec3, 4> rtCorners{};
  /// Keypoints of the last drawn detection.
  std::optional<std::vector<Vec2>> detectionKeyPoints;
  /// The result of the latest camera frame (none before the first).
  std::optional<FaceFrame> frame;
  /// Raised once per camera frame the driver processed, after the state update.
  Event<const FaceFrame&> OnFrame;
  /// Why no model could be loaded (empty when both loaded or while replaying).
  std::string loadError;

  /// Empty when both model files are there and look like TensorFlow Lite models (a cheap check
  /// for the start of the app, without building the models); else why the face-mesh source
  /// cannot run, naming the file.
  static std::string CheckModelFiles(const std::string& faceModelFile = "face_detection_short_range.tflite",
                                     const std::string& faceMeshModelFile = "face_landmark.tflite");

  bool tracking() const { return detectionResult.has_value() && useLandmarkToDetection; }
  bool replaying() const { return replay_ != nullptr; }

  /// Listener of WebCamInput::OnTextureUpdate.
  void OnTextureUpdate(const RenderTexturePtr& texture);
  /// Runs the models on one frame and applies the result.
  void FrameStep(const RenderTexture& texture, const CameraFrameInfo& camera);
  /// A processed camera frame: the state update (tracking, mesh result, positions), `frame`,
  /// recorders and OnFrame. Also the entry point of replayed results.
  void FrameArrived(const CameraFrameInfo& camera, const FaceResult& result);
  std::array<Vec3, 4> PlaneCorners() const;

  /// Milliseconds of the last detector run and the last mesh run (conversion, model, decoding).
  double lastDetectorMs() const { return lastDetectorMs_; }
  double lastMeshMs() const { return lastMeshMs_; }
  unsigned long long detectorRuns() const { return detectorRuns_; }
  unsigned long long meshRuns() const { return meshRuns_; }

  void OnStart() override;
  void OnUpdate() override;
  void OnTearDown() override;

 private:
  void PlaceLandmarks();
  void DrawResult();
  Connection textureConnection_;
  movement::Replay* replay_ = nullptr;
  double lastDetectorMs_ = 0.0;
  double lastMeshMs_ = 0.0;
  unsigned long long detectorRuns_ = 0;
  unsigned long long meshRuns_ = 0;
};

}  // namespace pp::vision::face
