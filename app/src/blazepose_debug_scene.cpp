/*
 * Registers a scene that shows the pose tracking at work on a camera picture. The scene function
 * builds the view, the pose driver, the status text and the frame-rate component first, because
 * the overlay added last is handed references to all four. From then on the overlay reads and
 * never steers: in its late update it takes the driver's current frame, draws the person region
 * over the view and rewrites the status text. Its references are tested before use, so a missing
 * part leaves out its share of the display.
 */
#include "blazepose_debug_scene.h"

#include <cstdlib>
#include <string_view>

#include <cstdio>
#include <memory>

#include "pp/core/world.h"
#include "pp/render/camera.h"
#include "pp/tracking/qvr_tech_ui.h"
#include "pp/tracking/qvr_tracking_helper.h"
#include "pp/tracking/upper_body_skeleton.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/primitive_draw.h"
#include "pp/vision/webcam_input.h"

namespace pp::app {
namespace {

using vision::blazepose::BlazePoseSample;

// The person region (the crop's centre and its head point) and a status line.
class BlazePoseDebugOverlay : public Behaviour {
 public:
  Ref<BlazePoseSample> driver;
  Ref<vision::CameraView> view;
  Ref<ui::Text> status;
  Ref<tracking::QVRFrameRateCalculator> fps;

  void OnStart() override {
    region_ = std::make_unique<vision::PrimitiveDraw>(world(), nullptr, object().layer());
    region_->color = Color::Hex(0x8ecae6);
  }
  void OnTearDown() override { region_.reset(); }

  void OnLateUpdate() override {
    BlazePoseSample* d = driver.get();
    vision::CameraView* v = view.get();
    if (d && v && d->frame && d->frame->output.region && region_) {
      const auto c = v->GetWorldCorners();
      // Maps a point in the 0..1 picture square to the world, using opposite corners of the view.
      // Picture y runs down and world y runs up, hence 1 - p.y. With corners (-4.5, -4.5) and
      // (4.5, 4.5), the point (0.25, 0.25) lands at (-2.25, 2.25).
      auto at = [&](Vec2 p) {
        return Vec3{c[0].x + (c[2].x - c[0].x) * p.x, c[0].y + (c[2].y - c[0].y) * (1 - p.y), -0.12f};
      };
      const auto& r = *d->frame->output.region;
      region_->Line(at(r.keypoints[0]), at(r.keypoints[1]), 0.05f);
      region_->Cube(at(r.keypoints[0]), 0.2f);
      region_->Apply();
    }
    if (ui::Text* t = status.get()) {
      char buf[240];
      // Null until the driver has produced a frame; the text then shows frame 0. The three scores
      // are static members of the driver class, so they print even without a driver.
      const auto* f = d && d->frame ? &*d->frame : nullptr;
      std::snprintf(buf, sizeof buf,
                    "%d fps   pose %.2f   landmarks %.2f   visibility %.2f\ndetector %.1f ms   landmarks %.1f ms   "
                    "inferences %llu   frame %llu",
                    fps ? fps->lastFps : 0, BlazePoseSample::score, BlazePoseSample::landmarkScore,
                    BlazePoseSample::trackingResultScore, d ? d->lastDetectorMs() : 0.0, d ? d->lastLandmarkMs() : 0.0,
                    d ? d->inferenceCount() : 0ULL, f ? static_cast<unsigned long long>(f->camera.id) : 0ULL);
      // Replay is tested before the models, so a replay without model files shows its numbers
      // instead of the message about missing models.
      if (d && d->replaying())
        t->text = std::string("movement replay   ") + buf;
      else
        t->text = d && d->models ? buf : "no model: put pose_detection.tflite and pose_landmark_*.tflite in the model folder";
    }
  }

 private:
  // Exists from OnStart to OnTearDown; the late update tests it before drawing.
  std::unique_ptr<vision::PrimitiveDraw> region_;
};

}  // namespace

void RegisterBlazePoseDebugScene(World& world) {
  world.RegisterScene("blazepose_debug", [](World& w) {
    Object& camObj = w.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.orthographicSize = 5.0f;
    cam.backgroundColor = Color::Hex(0x1d1f2b);

    // The view shows the square the person detector sees; the joints are published in it.
    Object& viewObj = w.CreateObject("Camera View");
    auto& view = viewObj.AddComponent<vision::CameraView>();
    view.size = {9.0f, 9.0f};
    // With a replay system in the world the view gets a small plain picture as background, so the
    // skeleton and region still have something to be drawn over.
    if (w.GetSystem<vision::movement::Replay>()) {
      auto plain = std::make_shared<RenderTexture>(64, 64);
      plain->mutableImage().Fill({74, 80, 104, 255});
      view.texture = plain;
    }
    auto& skeleton = viewObj.AddComponent<tracking::UpperBodySkeleton>();
    skeleton.boneColor = Color::Hex(0x06d6a0);
    skeleton.jointColor = Color::Hex(0xffd166);
    skeleton.thickness = 0.08f;
    skeleton.jointSize = 0.18f;

    Object& pose = w.CreateObject("BlazePose");
    pose.AddComponent<vision::WebCamInput>().isFrontFacing = true;
    auto& driver = pose.AddComponent<BlazePoseSample>();
    driver.cameraView.Reset(&view);
    // PEBBLE_PALS_VISION_INLINE=1 runs the models on the frame loop: each camera frame is
    // answered in the frame that shows it, so a headless run of N frames shows the same
    // landmarks on a fast machine and a slow one (tests).
    if (const char* v = std::getenv("PEBBLE_PALS_VISION_INLINE"); v && std::string_view(v) == "1") driver.multiThreaded = false;
    pose.AddComponent<tracking::QVRTrackingHelper>();  // hands the joints to the skeleton

    Object& canvasObj = w.CreateObject("Canvas");
    canvasObj.AddComponent<ui::RectTransform>().Stretch();
    canvasObj.AddComponent<ui::Canvas>();
    Object& textObj = w.CreateObject("Status", &canvasObj);
    textObj.AddComponent<ui::RectTransform>().Place({0.0f, 1.0f}, {20.0f, -20.0f}, {1240.0f, 80.0f});
    auto& text = textObj.AddComponent<ui::Text>("", 26.0f);
    text.color = Color::White();
    text.alignment = ui::TextAnchor::UpperLeft;
    auto& fps = pose.AddComponent<tracking::QVRFrameRateCalculator>();

    // Sits on the same object as the driver and the frame-rate component, and is added after them
    // because its references need finished components to point at.
    auto& overlay = pose.AddComponent<BlazePoseDebugOverlay>();
    overlay.driver.Reset(&driver);
    overlay.view.Reset(&view);
    overlay.status.Reset(&text);
    overlay.fps.Reset(&fps);
  });
}

}  // namespace pp::app
