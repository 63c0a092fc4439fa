/*
 * Assembles the objects that track a face and tells the games whether that tracking can work.
 * BuildFaceTracker puts camera, mesh, controller and optional voice input on one object.
 * FaceSourceSwitch polls FaceSourceLive and triggers onChanged when the answer changes, so a game
 * can switch between face and keys.
 */
#include "pp/games/common/face_source.h"

#include "pp/audio/microphone.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/render/camera.h"
#include "pp/tracking/face_tracking.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/webcam_input.h"

namespace pp::games::common {

FaceTracker BuildFaceTracker(World& w, Camera* mainCam) {
  FaceTracker t;
  Object& o = w.CreateObject("FaceTracker");
  t.object = &o;
  t.webcam = &o.AddComponent<vision::WebCamInput>();
  t.webcam->isFrontFacing = true;
  t.driver = &o.AddComponent<vision::face::FaceMeshSample>();
  if (mainCam) t.driver->mainCam.Reset(mainCam);
  t.controller = &o.AddComponent<tracking::QVRtfLiteCustomFaceMeshController>();
  t.controller->faceMeshSample.Reset(t.driver);
  t.calibrate = &o.AddComponent<tracking::QVRCalibrateAndroidFaceMesh>();
  // With voice input off, no detector is added and the microphone is not opened here.
  if (tracking::VoiceInputOn(w)) {
    t.voice = &o.AddComponent<audio::VoiceLevelDetector>();
    t.voice->microphone = audio::OpenMicrophone();
  }
  return t;
}

bool FaceSeen(const tracking::QVRtfLiteCustomFaceMeshController* c) { return c && c->hasProxy && !c->isFaceLost; }

std::function<bool()> FaceSeenTest(tracking::QVRtfLiteCustomFaceMeshController& controller) {
  // Holding a Ref lets the returned test outlive the controller: it then answers false.
  Ref<tracking::QVRtfLiteCustomFaceMeshController> ref(&controller);
  return [ref] { return FaceSeen(ref.get()); };
}

bool FaceSourceLive(const vision::face::FaceMeshSample* d, const vision::WebCamInput* cam) {
  // A replay counts as live without a camera or models; otherwise both models and a named camera
  // are needed.
  return d && (d->replaying() || (d->faceDetect && d->faceMesh && cam && !cam->cameraName.empty()));
}

void FaceSourceSwitch::Check() {
  const bool now = FaceSourceLive(driver.get(), webcam.get());
  // known_ makes the first check report its result even if it equals live_'s initial value.
  if (known_ && now == live_) return;
  known_ = true;
  live_ = now;
  if (!live_ && !logged_) {
    logged_ = true;
    log::Info(object().name(), ": no face tracking (no camera or no face models); ",
              keysNote.empty() ? std::string("keys stand in") : keysNote);
  }
  onChanged.Trigger(live_);
}

void FaceSourceSwitch::OnUpdate() {
  // locked stops this polling, but a direct call to Check still updates the state.
  if (!locked) Check();
}

}  // namespace pp::games::common
