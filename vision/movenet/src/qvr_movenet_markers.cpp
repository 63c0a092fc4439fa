#include "pp/vision/qvr_movenet_markers.h"

#include "pp/core/object.h"
#include "pp/core/time.h"
#include "pp/vision/movenet_single_pose_sample.h"

namespace pp::vision {
namespace {
void PlaceAt(Object& o, Vec2 joint) { o.transform().SetPosition({joint.x, -(joint.y + 0.2f), 0.0f}); }
}  // namespace

void QVRSmileyFaceMovenet::OnUpdate() {
  const auto& joints = MoveNetSinglePoseSample::bodyJoints;
  if (!joints) return;
  Object* target = face ? face.get() : &object();
  PlaceAt(*target, (*joints)[static_cast<size_t>(QVRBodyPart::Nose)]);
}

void QVRSpriteFollowFeets::OnUpdate() {
  const auto& joints = MoveNetSinglePoseSample::bodyJoints;
  if (!joints) return;
  const bool show = MoveNetSinglePoseSample::legConfidenceScore > 0.2f;
  if (Object* l = leftFoot.get()) {
    PlaceAt(*l, (*joints)[static_cast<size_t>(QVRBodyPart::LeftFoot)]);
    if (l->activeSelf() != show) l->SetActive(show);
  }
  if (Object* r = rightFoot.get()) {
    PlaceAt(*r, (*joints)[static_cast<size_t>(QVRBodyPart::RightFoot)]);
    if (r->activeSelf() != show) r->SetActive(show);
  }
}

void QVRMovenetOptimizerBasedOnFPS::OnStart() { StartRoutine("cycle", Cycle()); }

// Every 2 s the cycle starts again; it has no other effect (a hook for adapting the model
// rate to the measured frame rate).
Routine QVRMovenetOptimizerBasedOnFPS::Cycle() {
  for (;;) co_await Seconds(2.0);
}

void QVRMovenetOptimizerBasedOnFPS::OnUpdate() {
  const Time& t = time();
  // Frame time divided by the time scale is the real frame time; at time scale 0 that is
  // 0 / 0, so the real frame time is taken directly.
  const float frame = t.timeScale() > 0.0f ? t.deltaTime() / t.timeScale() : t.unscaledDeltaTime();
  avg += (frame - avg) * 0.03f;
  if (avg > 0.0f) displayValue = 1.0f / avg;
}

}  // namespace pp::vision
