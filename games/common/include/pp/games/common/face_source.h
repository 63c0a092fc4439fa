// The face input of the head games (frog, sloth): one "FaceTracker" object with the front
// camera (WebCamInput), the face driver (vision/face FaceMeshSample, which takes a movement
// replay's face stream in place of camera and models), the face-mesh controller, the
// shared face values (docs/face-tracking.md) and, with voice input on, the microphone. `FaceSourceSwitch` tells whether that source
// can play; when it cannot (no camera, or the face models missing), the scene hands the
// input to keys.
//
//   FaceTracker face = BuildFaceTracker(world, &mainCamera);
//   auto& sw = face.object->AddComponent<FaceSourceSwitch>();   // driver and webcam set
//   sw.onChanged.Subscribe([](bool live) { ... });
//   pause.isTracked = FaceSeenTest(*face.controller);
//
// Frame-loop thread only.
#pragma once

#include <functional>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/webcam_input.h"

namespace pp {
class Camera;
class Object;
class World;
namespace audio {
class VoiceLevelDetector;
}
namespace tracking {
class QVRtfLiteCustomFaceMeshController;
class QVRCalibrateAndroidFaceMesh;
}  // namespace tracking
}  // namespace pp

namespace pp::games::common {

struct FaceTracker {
  Object* object = nullptr;
  vision::WebCamInput* webcam = nullptr;
  vision::face::FaceMeshSample* driver = nullptr;
  tracking::QVRtfLiteCustomFaceMeshController* controller = nullptr;
  tracking::QVRCalibrateAndroidFaceMesh* calibrate = nullptr;
  /// With voice input on ("VoiceInput" = 1): the microphone's level detector that raises
  /// VoiceActions, which the controller turns into its voice events. Null otherwise.
  audio::VoiceLevelDetector* voice = nullptr;
};

/// Creates the "FaceTracker" object: front camera, face driver (its overlay drawn by
/// `mainCam` when shown), controller and face values wired together, and with voice input on
/// the microphone (silent, with a log line, when none opens).
FaceTracker BuildFaceTracker(World& world, Camera* mainCam);

/// A face is seen: the controller has had one and has not lost it since.
bool FaceSeen(const tracking::QVRtfLiteCustomFaceMeshController* controller);
/// FaceSeen as a test that outlives nothing: false once the controller is gone.
std::function<bool()> FaceSeenTest(tracking::QVRtfLiteCustomFaceMeshController& controller);

/// Whether the face source can play: a recording is replayed, or both face models loaded and
/// a camera started.
bool FaceSourceLive(const vision::face::FaceMeshSample* driver, const vision::WebCamInput* webcam);

/// Watches FaceSourceLive each frame until `locked` (a scene locks it when play starts, so the
/// input never changes under the child) and raises onChanged with the new state: once on its
/// first update, then on every change (a camera that starts late). Without a live source it
/// logs once that `keysNote` stands in.
class FaceSourceSwitch final : public Behaviour {
 public:
  Ref<vision::face::FaceMeshSample> driver;
  Ref<vision::WebCamInput> webcam;
  /// What the log says takes over without a face source ("keys stand in: ...").
  std::string keysNote;
  bool locked = false;
  Event<bool> onChanged;

  bool live() const { return live_; }
  /// Re-reads the source now (also done every frame until locked).
  void Check();
  void OnUpdate() override;

 private:
  bool known_ = false;
  bool live_ = false;
  bool logged_ = false;
};

}  // namespace pp::games::common
