/*
 * Builds a scene in which a single object carries the webcam input, the face driver, the head-pose
 * controller and an overlay behaviour, with the picture, triangle mesh, squirrel and status text
 * on objects of their own. On each late update the overlay pulls the driver's mesh result and the
 * controller's head pose, then pushes them into the mesh, the squirrel's roll and the text. The
 * parts are tied together by Refs, so the builder makes a component before anything that refers to
 * it.
 */
#include "facemesh_debug_scene.h"

#include <cstdio>

#include "pp/core/world.h"
#include "pp/games/common/squirrel_face.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/tracking/face_tracking.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/webcam_input.h"

namespace pp::app {
namespace {

// The face mesh as translucent triangles over the picture, and a status line.
class FaceMeshDebugOverlay : public Behaviour {
 public:
  // Filled in by the scene builder. A null driver stops the whole update; a null reference among
  // the others only leaves out the part that needs it.
  Ref<vision::face::FaceMeshSample> driver;
  Ref<tracking::QVRtfLiteCustomFaceMeshController> controller;
  Ref<games::SquirrelFace> squirrel;
  Ref<MeshRenderer> mesh;
  Ref<ui::Text> status;

  void OnLateUpdate() override {
    auto* d = driver.get();
    if (!d) return;
    if (MeshRenderer* m = mesh.get()) {
      // Turned off while there is no result, so the triangles of the last face do not linger over
      // the picture.
      m->SetEnabled(d->meshResult.has_value());
      if (d->meshResult) {
        // The index list is copied once, with the first result. Later frames rewrite the vertices
        // only, so the keypoints must keep the order these indices refer to.
        if (m->triangles.empty()) {
          const auto tris = vision::face::FaceMeshBuilder::TRIANGLES();
          m->triangles.assign(tris.begin(), tris.end());
        }
        m->vertices.resize(d->faceKeypoints.size());
        // Points are copied without any transform and without depth, so they must already be in
        // the coordinates of the "Mesh" object, which the builder leaves at its default position.
        for (size_t i = 0; i < d->faceKeypoints.size(); ++i) m->vertices[i] = {d->faceKeypoints[i].x, d->faceKeypoints[i].y};
      }
    }
    const auto* c = controller.get();
    // Without a head pose the squirrel keeps its last roll instead of snapping upright.
    if (auto* s = squirrel.get(); s && c && c->headPose) s->rollDegrees = c->headPose->rollDegrees;
    if (auto* t = status.get()) {
      char buf[256];
      const char* state = d->replaying() ? "movement replay" : d->tracking() ? "tracking" : "detecting";
      // A replay runs without the models, so a missing detector is reported for live input only.
      if (!d->replaying() && !d->faceDetect) {
        t->text = "no face models: put face_detection_short_range.tflite and face_landmark.tflite in the model folder";
      } else if (c && c->headPose && d->meshResult) {
        std::snprintf(buf, sizeof buf,
                      "%s   mesh score %.1f   pitch %.0f  yaw %.0f  roll %.0f   mouth %.2f   tilt %s   detector %.1f ms  mesh %.1f ms",
                      state, d->meshResult->score, c->headPose->pitchDegrees, c->headPose->yawDegrees,
                      c->headPose->rollDegrees, c->headPose->mouthOpening,
                      tracking::QVRCalibrateAndroidFaceMesh::FormatTilt(2.0f * tracking::QVRCalibrateAndroidFaceMesh::faceRotationValuesAlongXAxis).c_str(),
                      d->lastDetectorMs(), d->lastMeshMs());
        t->text = buf;
      } else {
        // Also reached when there is a mesh result but no controller or no head pose, as the long
        // line needs both.
        t->text = std::string(state) + "   no face";
      }
    }
  }
};

}  // namespace

// The builder captures nothing and keeps nothing between runs, so each run of it wires up fresh
// objects.
void RegisterFaceMeshDebugScene(World& world) {
  world.RegisterScene("facemesh_debug", [](World& w) {
    Object& camObj = w.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.orthographicSize = 5.0f;
    cam.backgroundColor = Color::Hex(0x8FD3F4);

    // The models see a square crop of the frame; the view shows exactly that square.
    Object& viewObj = w.CreateObject("Camera View");
    viewObj.transform().SetPosition({-3.2f, 0.0f, 0.0f});
    auto& view = viewObj.AddComponent<vision::CameraView>();
    view.size = {9.0f, 9.0f};
    // A replay has no camera picture to show, so a plain texture fills the square. The Replay
    // system has to be in the world before this builder runs, or the view is left waiting for a
    // camera.
    if (w.GetSystem<vision::movement::Replay>()) {
      auto plain = std::make_shared<RenderTexture>(64, 64);
      plain->mutableImage().Fill({74, 80, 104, 255});
      view.texture = plain;
    }

    Object& faceObj = w.CreateObject("FaceMesh");
    auto& input = faceObj.AddComponent<vision::WebCamInput>();
    input.isFrontFacing = true;
    auto& driver = faceObj.AddComponent<vision::face::FaceMeshSample>();
    driver.cameraView.Reset(&view);
    driver.mainCam.Reset(&cam);
    driver.showOverlay = true;
    auto& controller = faceObj.AddComponent<tracking::QVRtfLiteCustomFaceMeshController>();
    controller.faceMeshSample.Reset(&driver);
    // The component is added for its own sake and no other part is wired to it; the status line
    // reads the tilt from a static member of its class.
    auto& calibrate = faceObj.AddComponent<tracking::QVRCalibrateAndroidFaceMesh>();
    (void)calibrate;

    Object& meshObj = w.CreateObject("Mesh");
    auto& mesh = meshObj.AddComponent<MeshRenderer>();
    mesh.color = Color::Hex(0x4CC9F0, 0.35f);
    mesh.sortingOrder = 1;

    // The squirrel that mirrors the child, right of the picture.
    // The on-screen face moves within its parent: x with the face offset, y with the height.
    Object& anchor = w.CreateObject("Squirrel Anchor");
    // Clear of the picture: the 9-unit square centred at -3.2 ends at x = 1.3, while a squirrel of
    // radius 1.7 around 5.6 starts at 3.9.
    anchor.transform().SetPosition({5.6f, 0.0f, 0.0f});
    Object& squirrelObj = w.CreateObject("Squirrel", &anchor);
    auto& weights = squirrelObj.AddComponent<tracking::FaceExpressionWeights>();
    auto& manager = squirrelObj.AddComponent<tracking::CustomFaceMeshManager>();
    manager._customFace.Reset(&weights);
    manager.minimumHeadPosition = -0.5f;
    manager.maxHeadPosition = 0.5f;
    auto& squirrel = squirrelObj.AddComponent<games::SquirrelFace>();
    squirrel.radius = 1.7f;
    squirrel.manager.Reset(&manager);
    squirrel.weights.Reset(&weights);
    // A second set of weights, separate from the one on the squirrel: the controller refers to
    // this one, the manager and the squirrel to the other.
    auto& source = w.CreateObject("Squirrel Source").AddComponent<tracking::FaceExpressionWeights>();
    controller.squirrelFace.Reset(&source);

    Object& canvasObj = w.CreateObject("Canvas");
    canvasObj.AddComponent<ui::RectTransform>().Stretch();
    canvasObj.AddComponent<ui::Canvas>();
    Object& textObj = w.CreateObject("Status", &canvasObj);
    textObj.AddComponent<ui::RectTransform>().Place({0.0f, 1.0f}, {20.0f, -20.0f}, {1880.0f, 60.0f});
    auto& text = textObj.AddComponent<ui::Text>("", 28.0f);
    text.color = Color::Hex(0x3D2C8D);
    text.alignment = ui::TextAnchor::UpperLeft;

    auto& overlay = faceObj.AddComponent<FaceMeshDebugOverlay>();
    overlay.driver.Reset(&driver);
    overlay.controller.Reset(&controller);
    overlay.squirrel.Reset(&squirrel);
    overlay.mesh.Reset(&mesh);
    overlay.status.Reset(&text);
  });
}

}  // namespace pp::app
