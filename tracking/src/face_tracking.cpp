/*
 * Turns face mesh samples into a smoothed head proxy with mouth and presence events, then into
 * calibrated values that move an on-screen head. QVRtfLiteCustomFaceMeshController builds the
 * proxy and sets hasProxy; QVRCalibrateAndroidFaceMesh reads it and publishes shared rotation,
 * position and stretch values; CustomFaceMeshManager applies those to its own transform and fires
 * look and mouth events. The calibration pointer and the balloon detector read the proxy directly.
 * Readers of the proxy do nothing until hasProxy is set. Microphone events take over from the
 * mouth when the VoiceInput preference is 1.
 */
#include "pp/tracking/face_tracking.h"

#include <cmath>
#include <cstdio>

#include "pp/audio/microphone.h"
#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/routine.h"
#include "pp/core/world.h"
#include "pp/math/mathf.h"
#include "pp/math/quat.h"
#include "pp/render/camera.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"

namespace pp::tracking {

namespace {
float Distance(Vec3 a, Vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }
// Folds 0..360 into -180..180, so that an angle just short of a full turn counts as a small
// negative one: 350 becomes -10.
float Wrap180(float deg) { return deg > 180.0f ? deg - 360.0f : deg; }
}  // namespace

bool VoiceInputOn(World& world) { return world.preferences().GetInt("VoiceInput", 0) == 1; }

// --- QVRtfLiteCustomFaceMeshController ----------------------------------------------------------

void QVRtfLiteCustomFaceMeshController::OnSetUp() { isVoiceInputOff = !VoiceInputOn(world()); }

void QVRtfLiteCustomFaceMeshController::OnEnable() {
  // The subscription is made in either input mode; the flag is tested when the event arrives.
  WhileEnabled(VoiceActions::OnVoiceTresholdPassed.Subscribe([this] {
    if (!isVoiceInputOff) OnVoiceHeard.Trigger();
  }));
}

void QVRtfLiteCustomFaceMeshController::OnUpdate() {
  // An exception from UpdateProxy skips UpdatePresence for this frame; it is logged under the
  // class name and then passed on.
  try {
    UpdateProxy(time().deltaTime());
    UpdatePresence();
  } catch (const std::exception& e) {
    log::Error("QVRtfLiteCustomFaceMeshController: ", e.what());
    throw;
  }
}

void QVRtfLiteCustomFaceMeshController::UpdateProxy(float dt) {
  vision::face::FaceMeshSample* sample = faceMeshSample.get();
  // Without a usable mesh the proxy keeps its last position, size and angles, and hasProxy stays
  // as it was. Losing the face is reported by UpdatePresence, not here.
  if (!sample || !sample->meshResult || sample->faceMeshFilter.vertices.empty()) return;
  // A frame of 0.02 s closes 0.3 of the remaining gap. The cap at 1 keeps frames longer than 1/15
  // s from overshooting the target.
  const float follow = std::min(1.0f, 15.0f * dt);
  // Size from the distance between the two eye points of the crop's face box.
  if (sample->detectionKeyPoints && sample->detectionKeyPoints->size() >= 2) {
    meshScale = (*sample->detectionKeyPoints)[1].x - (*sample->detectionKeyPoints)[0].x;
    proxyScale = mathf::Lerp(proxyScale, meshScale * scaleFactor, follow);
  }
  const auto& keypoints = sample->faceKeypoints;
  // An index outside the keypoints, negative ones included, falls back to keypoint 9.
  const size_t anchor = index >= 0 && static_cast<size_t>(index) < keypoints.size() ? static_cast<size_t>(index) : 9;
  proxyPosition = keypoints[anchor];
  headPose = EstimateHeadPose(sample->meshResult->keypoints);
  // Without an estimate the angles stay as they are. On the first mesh hasProxy is still false, so
  // the angles are taken directly instead of being blended from their initial values; hasProxy
  // must therefore be set after this block.
  if (headPose) {
    const float pitch = pitchOffsetDegrees - headPose->pitchDegrees;
    const float yaw = 180.0f - headPose->yawDegrees;
    proxyPitch = hasProxy ? mathf::Lerp(proxyPitch, pitch, follow) : pitch;
    proxyYaw = hasProxy ? mathf::Lerp(proxyYaw, yaw, follow) : yaw;
  }
  hasProxy = true;
  if (Object* cube = testCube.get()) {
    cube->transform().SetPosition(proxyPosition);
    cube->transform().SetLocalScale({proxyScale, proxyScale, proxyScale});
    cube->transform().SetLocalRotation(Quat::Euler(proxyPitch, proxyYaw, 0.0f));
  }
  // Mouth: the inner-lip gap in world units of the face plane.
  const float opening = mathf::InverseLerp(0.5f, 3.0f, 10.0f * Distance(keypoints[13], keypoints[14]));
  // A lip gap of 0.05 maps to 0 and one of 0.3 to 1, so 0.175 gives 0.5 before smoothing.
  mouthOpeningDistance = mathf::Lerp(mouthOpeningDistance, opening, 15.0f * dt);
  if (FaceExpressionWeights* face = squirrelFace.get())
    face->SetBlendShapeWeight(FaceExpressionWeights::kMouthOpen, mouthOpeningDistance * mouthOpeningFactor);
  if (isVoiceInputOff) {
    // Two limits keep a wavering mouth from firing repeatedly: the event comes above 0.8, and the
    // next one needs a drop below 0.4 first. A value going 0.85, 0.7, 0.85 fires once.
    if (mouthOpeningDistance > 0.8f && !isMouthOpened) {
      isMouthOpened = true;
      onMouthOpen.Trigger();
    } else if (mouthOpeningDistance < 0.4f && isMouthOpened) {
      isMouthOpened = false;
    }
  }
}

// Reports each change between lost and found once, with isFaceLost as the memory. A missing sample
// or mesh counts as score 0, and a score of exactly 10 changes nothing.
void QVRtfLiteCustomFaceMeshController::UpdatePresence() {
  const vision::face::FaceMeshSample* sample = faceMeshSample.get();
  const float score = sample && sample->meshResult ? sample->meshResult->score : 0.0f;
  if (score < 10.0f && !isFaceLost) {
    isFaceLost = true;
    const float x = QVRCalibrateAndroidFaceMesh::facePosX;
    // isFaceLost is already set, so this event replaces onFaceLost for the current loss. With
    // isKiwi on, a facePosX of 0.3 takes this path and 0.5 does not.
    if (isKiwi && x > -0.4f && x < 0.4f) {
      onFaceLostWhenLoweredDownInKiwi.Trigger();  // the face went down out of view
      return;
    }
    onFaceLost.Trigger();
  } else if (score > 10.0f && isFaceLost) {
    isFaceLost = false;
    onFaceFound.Trigger();
  }
}

// --- QVRCalibrateAndroidFaceMesh ----------------------------------------------------------------

std::string QVRCalibrateAndroidFaceMesh::FormatTilt(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
  return buf;
}

// The range runs from high to low, which reverses the direction: 35 gives 0, 0 gives 0.5, and 325,
// wrapped to -35, gives 1.
float QVRCalibrateAndroidFaceMesh::PitchTarget(float p) { return mathf::InverseLerp(35.0f, -35.0f, Wrap180(p)); }
// Yaw is centred on 180 because UpdateProxy stores 180 minus the head's yaw. So 205 gives 0, 180
// gives 0.5 and 155 gives 1.
float QVRCalibrateAndroidFaceMesh::YawTarget(float yaw) { return mathf::InverseLerp(25.0f, -25.0f, yaw - 180.0f); }

void QVRCalibrateAndroidFaceMesh::OnSetUp() {
  // Every smoothed value starts at 0 with the scene.
  faceRotationValuesAlongXAxis = faceRotationValuesAlongYaxis = facePosX = debugProgress = 0.0f;
}

void QVRCalibrateAndroidFaceMesh::OnEnable() {
  if (auto* controller = GetComponent<QVRtfLiteCustomFaceMeshController>()) {
    customARFace.Reset(controller);
    faceMesh = controller->squirrelFace.get();
  }
  // Waits in real seconds, so the time scale does not stretch or stop the delay.
  StartRoutine("CalibrationSceneStarted", [](QVRCalibrateAndroidFaceMesh* self) -> Routine {
    co_await RealSeconds(3.0);
    self->onCalibrationSceneStarted.Trigger();
  }(this));
}

void QVRCalibrateAndroidFaceMesh::OnTearDown() {
  // faceMesh is a shared plain pointer. It is cleared only while it still points at this
  // controller's face, so a pointer set by another instance survives.
  if (faceMesh && customARFace && faceMesh == customARFace->squirrelFace.get()) faceMesh = nullptr;
}

void QVRCalibrateAndroidFaceMesh::CalibrateHigh() {
  const QVRtfLiteCustomFaceMeshController* proxy = customARFace.get();
  if (!proxy || !proxy->hasProxy) return;
  // Places both ends of the stretch range relative to the current height. At 2.0 the high end
  // becomes 1.8 and the low end 1.2, so a later height of 1.5 gives a stretchingProgress of 0.5.
  _calibrateHigh = proxy->ProxyChildHeight() - 0.2f;
  _calibrateLow = _calibrateHigh - 0.6f;
  onCalibrationModeOff.Trigger();
}

void QVRCalibrateAndroidFaceMesh::OnUpdate() {
  const QVRtfLiteCustomFaceMeshController* proxy = customARFace.get();
  if (!proxy || !proxy->hasProxy) return;
  const float dt = time().deltaTime();
  faceRotationValuesAlongYaxis = mathf::Lerp(faceRotationValuesAlongYaxis, YawTarget(proxy->proxyYaw), 10.0f * dt);
  faceRotationValuesAlongXAxis = mathf::Lerp(faceRotationValuesAlongXAxis, PitchTarget(proxy->proxyPitch), 10.0f * dt);
  faceRotXVal = faceRotationValuesAlongXAxis;
  faceRotXString = FormatTilt(2.0f * faceRotXVal);
  if (ui::Text* label = faceRotXtext.get()) label->text = faceRotXString;
  currentStretchValue = proxy->ProxyChildHeight();
  // Shared with UpdatePresence, which tests it for the kiwi case, and with CustomFaceMeshManager,
  // which moves its head towards it.
  facePosX = 0.2f * proxy->proxyPosition.x;
  stretchingProgress = mathf::InverseLerp(_calibrateLow, _calibrateHigh, currentStretchValue);
  debugProgress = mathf::Lerp(debugProgress, stretchingProgress, 4.0f * dt);
}

// --- CustomFaceMeshManager ----------------------------------------------------------------------

void CustomFaceMeshManager::OnSetUp() { isVoiceInputOff = !VoiceInputOn(world()); }

void CustomFaceMeshManager::OnEnable() {
  WhileEnabled(VoiceActions::OnVoiceTresholdPassed.Subscribe([this] {
    // isVoiceDetected makes one loud stretch fire OnMouthOpen once; the handler below must clear
    // it before the next.
    if (isVoiceInputOff || isVoiceDetected) return;
    isVoiceDetected = true;
    OnMouthOpen.Trigger();
  }));
  WhileEnabled(VoiceActions::OnVoiceUnderTreshold.Subscribe([this] {
    if (!isVoiceDetected) return;
    isVoiceDetected = false;
    OnMouthClose.Trigger();
  }));
}

void CustomFaceMeshManager::OnUpdate() {
  const float dt = time().deltaTime();
  FaceExpressionWeights* face = _customFace.get();
  const FaceExpressionWeights* source = QVRCalibrateAndroidFaceMesh::faceMesh;
  if (face) {
    // With voice input the weight only follows isVoiceDetected, since the handlers in OnEnable
    // already fire the mouth events. Otherwise the tracked face's weights are copied first, and
    // the events come from the copied mouth weight crossing 50.
    if (!isVoiceInputOff) {
      const float target = isVoiceDetected ? 80.0f : 0.0f;
      face->SetBlendShapeWeight(FaceExpressionWeights::kMouthOpen,
                                mathf::Lerp(face->GetBlendShapeWeight(FaceExpressionWeights::kMouthOpen), target, 50.0f * dt));
    } else {
      if (source) face->weights = source->weights;
      const float mouth = face->GetBlendShapeWeight(FaceExpressionWeights::kMouthOpen);
      if (mouth >= 50.0f && !isTriggerMouth) {
        OnMouthOpen.Trigger();
        isTriggerMouth = true;
      } else if (mouth < 50.0f && isTriggerMouth) {
        isTriggerMouth = false;
        OnMouthClose.Trigger();
      }
    }
  }
  rotationAroundXAxis = QVRCalibrateAndroidFaceMesh::faceRotationValuesAlongXAxis;
  rotationAroundYaxis = QVRCalibrateAndroidFaceMesh::faceRotationValuesAlongYaxis;
  // Both inputs are 0..1 shares of a turn. At 0.5 the yaw is 0 degrees and the pitch -17.5; a yaw
  // share of 0.75 gives -27.5 degrees.
  transform().SetLocalRotation(
      Quat::Euler(mathf::Lerp(-55.0f, 20.0f, rotationAroundXAxis), mathf::Lerp(55.0f, -55.0f, rotationAroundYaxis), 0.0f));
  // Fires once on reaching 0.6 and is armed again as soon as the value falls below it.
  if (rotationAroundXAxis >= 0.6f) {
    if (!isTriggerUp) {
      OnLookUP.Trigger();
      isTriggerUp = true;
    }
  } else {
    isTriggerUp = false;
  }
  // Each side fires once on entering its outer quarter. Only the middle band, between 0.25 and
  // 0.75, arms them again, so holding the head turned does not repeat the event.
  if (rotationAroundYaxis >= 0.75f) {
    if (!isTriggerRight) {
      OnLookRight.Trigger();
      isTriggerRight = true;
    }
  } else if (rotationAroundYaxis <= 0.25f) {
    if (!isTriggerLeft) {
      OnLookLeft.Trigger();
      isTriggerLeft = true;
    }
  } else {
    isTriggerLeft = isTriggerRight = false;
  }
  Vec3 p = transform().localPosition();
  p.x = mathf::Lerp(p.x, QVRCalibrateAndroidFaceMesh::facePosX, 5.0f * dt);
  // The height is set straight from debugProgress, which is already smoothed, whereas x is
  // smoothed here.
  p.y = mathf::Lerp(minimumHeadPosition, maxHeadPosition, QVRCalibrateAndroidFaceMesh::debugProgress);
  transform().SetLocalPosition(p);
}

// --- FaceHeadCalibrationPointer ----------------------------------------------------------------

void FaceHeadCalibrationPointer::OnUpdate() {
  const QVRtfLiteCustomFaceMeshController* face = androidCalibrationARFaceMesh.get();
  const Camera* cam = Camera::Main(world());
  ui::RectTransform* rect = pointer ? pointer.get() : GetComponent<ui::RectTransform>();
  if (!face || !face->hasProxy || !cam || !rect || !canvas) return;
  // Viewport y of the raised proxy: 0 at the bottom of the camera's view, 1 at the top.
  const float height = 2.0f * cam->orthographicSize;
  const float bottom = cam->transform().position().y - cam->orthographicSize;
  // With the camera at y 0 and orthographicSize 5, a raised proxy at y 2.5 gives (2.5 + 5) / 10 =
  // 0.75. On a canvas 800 high, the next lines turn that into 600 - 400 = 200 above the centre.
  const float viewportY = height > 0.0f ? (face->proxyPosition.y + offsetAndroidARFace - bottom) / height : 0.5f;
  const float canvasHeight = canvas->size().y;
  rect->anchoredPosition.y = viewportY * canvasHeight - 0.5f * canvasHeight;
}

// --- BalloonsRaycastingToDetectFace --------------------------------------------------------

void BalloonsRaycastingToDetectFace::OnStart() {
  // An offset set beforehand wins; otherwise the object's own starting height is kept as the line
  // it moves along.
  if (!offset) offset = transform().position().y;
}

void BalloonsRaycastingToDetectFace::OnFixedStep() {
  const QVRtfLiteCustomFaceMeshController* f = face.get();
  if (!f || !f->hasProxy || !offset) return;
  Vec3 p = transform().position();
  p.x = f->proxyPosition.x;
  p.y = *offset;
  transform().SetPosition(p);
  const float dx = f->proxyPosition.x - p.x, dy = f->ProxyChildHeight() - p.y;
  // Compares squares, which spares the square root. Past this test the object switches itself off
  // before OnHit runs, so handlers find it inactive.
  if (dx * dx + dy * dy > hitRadius * hitRadius) return;
  object().SetActive(false);
  OnHit.Trigger();
}

}  // namespace pp::tracking
