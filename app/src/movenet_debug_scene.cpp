/*
 * Registers a scene builder that wires camera input, a pose driver, a picture view and a small UI
 * together, plus a behaviour that draws on top of them. The driver pulls its threshold from the
 * slider through one callback and pushes the formatted value to a label through another. In its
 * late update the overlay reads the published joints, the driver's last frame, the view's corners
 * and the meter, then draws the dots and rewrites the status line.
 */
#include "movenet_debug_scene.h"

#include <cstdio>

#include "pp/core/world.h"
#include "pp/render/camera.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/primitive_draw.h"
#include "pp/vision/qvr_movenet_markers.h"
#include "pp/vision/webcam_input.h"

namespace pp::app {
namespace {

// Dots on the published joints (drawn upright over the picture: joints grow downward in y,
// see MoveNetSinglePoseSample) and a status line: frame rate, inferences, threshold.
class MoveNetDebugOverlay : public Behaviour {
 public:
  Ref<vision::MoveNetSinglePoseSample> driver;
  Ref<vision::CameraView> view;
  Ref<vision::QVRMovenetOptimizerBasedOnFPS> meter;
  Ref<ui::Text> status;

  void OnStart() override {
    // Two drawers are needed because the colour belongs to the drawer and not to the single cube.
    dots_ = std::make_unique<vision::PrimitiveDraw>(world(), nullptr, object().layer());
    dots_->color = Color::Hex(0xffd166);
    face_ = std::make_unique<vision::PrimitiveDraw>(world(), nullptr, object().layer());
    face_->color = Color::Hex(0x8ecae6);
  }
  // OnLateUpdate tests both pointers, so once they are gone it draws nothing but can still write
  // the status line.
  void OnTearDown() override {
    dots_.reset();
    face_.reset();
  }

  void OnLateUpdate() override {
    auto* d = driver.get();
    auto* v = view.get();
    if (d && v && vision::MoveNetSinglePoseSample::bodyJoints && dots_) {
      const auto corners = v->GetWorldCorners();
      // Corners 0 and 2 are diagonal opposites. Taking a joint's y from y0 + y2 mirrors it about
      // the middle of the view: with -4.5 and 4.5, a joint at y = 2 is drawn at -2.
      const float y0 = corners[0].y, y2 = corners[2].y;
      // A joint at exactly (0, 0) counts as not set and gets no dot.
      for (const Vec2 j : *vision::MoveNetSinglePoseSample::bodyJoints)
        if (j != Vec2{0, 0}) dots_->Cube({j.x, y0 + y2 - j.y, -0.1f}, 0.18f);
      dots_->Apply();
      // Eyes and ears are no body parts; the frame's filtered keypoints show where the head
      // looks (a head tipped back lifts them).
      if (d->frame && face_) {
        // Keypoints are fractions of the picture with y growing downward, unlike the joints above,
        // which are already in world units. With corners at -4.5 and 4.5, (0.5, 0.25) lands at x =
        // 0, y = -4.5 + 9 * 0.75 = 2.25.
        const float x0 = corners[0].x, x2 = corners[2].x;
        // Index 0, the nose, is left out.
        for (size_t k = 1; k <= 4; ++k) {
          const auto& p = d->frame->filtered[k];
          if (p.confidence >= d->threshold)
            face_->Cube({x0 + (x2 - x0) * p.x, y0 + (y2 - y0) * (1 - p.y), -0.1f}, 0.12f);
        }
        face_->Apply();
      }
    }
    if (auto* t = status.get()) {
      char buf[160];
      // Null until the driver has a frame; the fields below then fall back to zero, so the line
      // can be printed from the start.
      const auto* f = d && d->frame ? &*d->frame : nullptr;
      std::snprintf(buf, sizeof buf, "%.1f fps   inferences %llu   frame %llu  %.2f s",
                    meter ? meter->displayValue : 0.0f, d ? d->inferenceCount() : 0ULL,
                    f ? static_cast<unsigned long long>(f->camera.id) : 0ULL, f ? f->camera.time : 0.0);
      // Replay is tested before the model, so a replay without a loaded model shows its numbers
      // and not the message about the missing file.
      if (d && d->replaying())
        t->text = std::string("movement replay   ") + buf;
      else
        t->text = d && d->moveNet ? buf : "no model: put movenet_single_pose_lightning_ptq.tflite in the model folder";
    }
  }

 private:
  std::unique_ptr<vision::PrimitiveDraw> dots_;
  std::unique_ptr<vision::PrimitiveDraw> face_;
};

}  // namespace

void RegisterMoveNetDebugScene(World& world) {
  world.RegisterScene("movenet_debug", [](World& w) {
    Object& camObj = w.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.orthographicSize = 5.0f;
    cam.backgroundColor = Color::Hex(0x1d1f2b);

    // The model sees a square crop of the frame; the view shows exactly that square.
    Object& viewObj = w.CreateObject("Camera View");
    auto& view = viewObj.AddComponent<vision::CameraView>();
    view.size = {9.0f, 9.0f};
    if (w.GetSystem<vision::movement::Replay>()) {
      // A replay has no pictures: the skeleton moves over a plain square where the camera
      // picture would be.
      auto plain = std::make_shared<RenderTexture>(64, 64);
      plain->mutableImage().Fill({74, 80, 104, 255});
      view.texture = plain;
    }

    Object& pose = w.CreateObject("MoveNet");
    auto& input = pose.AddComponent<vision::WebCamInput>();
    input.isFrontFacing = true;
    auto& driver = pose.AddComponent<vision::MoveNetSinglePoseSample>();
    driver.fileName = "movenet_single_pose_lightning_ptq.tflite";
    driver.cameraView.Reset(&view);
    driver.mainCam.Reset(&cam);
    driver.normalThickness = 0.08f;
    driver.drawLinesColor = Color::Hex(0x06d6a0);
    auto& meter = pose.AddComponent<vision::QVRMovenetOptimizerBasedOnFPS>();

    Object& canvasObj = w.CreateObject("Canvas");
    canvasObj.AddComponent<ui::RectTransform>().Stretch();
    canvasObj.AddComponent<ui::Canvas>();
    Object& textObj = w.CreateObject("Status", &canvasObj);
    textObj.AddComponent<ui::RectTransform>().Place({0.0f, 1.0f}, {20.0f, -20.0f}, {1200.0f, 60.0f});
    auto& text = textObj.AddComponent<ui::Text>("", 30.0f);
    text.color = Color::White();
    text.alignment = ui::TextAnchor::UpperLeft;

    // Threshold slider (0..1) on the right, with its value shown above it ("N2").
    auto& track = ui::CreateRect(canvasObj, "Threshold", {1.0f, 0.5f}, {-150.0f, 0.0f}, {240.0f, 36.0f});
    track.object().AddComponent<ui::Image>().color = Color::Hex(0x3a3d52);
    auto& area = ui::CreateStretched(track.object(), "Handle Area");
    auto& fill = ui::CreateStretched(area.object(), "Fill");
    fill.object().AddComponent<ui::Image>().color = Color::Hex(0x06d6a0);
    auto& handle = ui::CreateRect(area.object(), "Handle", {0.0f, 0.5f}, {0.0f, 0.0f}, {28.0f, 48.0f});
    handle.object().AddComponent<ui::Image>().color = Color::Hex(0xffd166);
    auto& slider = track.object().AddComponent<ui::Slider>();
    slider.fillRect.Reset(&fill);
    slider.handleRect.Reset(&handle);
    // The slider must hold the driver's own threshold before the callback below is installed,
    // because from then on the driver reads the slider and would pick up whatever value it started
    // with.
    slider.SetValueWithoutNotify(driver.threshold);
    auto& label = ui::CreateRect(canvasObj, "Threshold Text", {1.0f, 0.5f}, {-150.0f, 50.0f}, {240.0f, 40.0f});
    auto& labelText = label.object().AddComponent<ui::Text>("", 28.0f);
    labelText.color = Color::White();
    Ref<ui::Slider> sliderRef(&slider);
    Ref<ui::Text> labelRef(&labelText);
    // The slider is held by Ref and may go away first; the driver then keeps its current
    // threshold. The driver itself is captured by plain reference, which holds as long as this
    // function is stored only in that driver.
    driver.thresholdVal = [sliderRef, &driver] { return sliderRef ? sliderRef->value() : driver.threshold; };
    driver.threshsholdText = [labelRef](const std::string& v) {
      if (labelRef) labelRef->text = "threshold " + v;
    };

    // Added last because it refers to the driver, view, meter and text made above. Its OnStart
    // uses none of them.
    auto& overlay = pose.AddComponent<MoveNetDebugOverlay>();
    overlay.driver.Reset(&driver);
    overlay.view.Reset(&view);
    overlay.meter.Reset(&meter);
    overlay.status.Reset(&text);
  });
}

}  // namespace pp::app
