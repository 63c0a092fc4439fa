// The calibration screen of the head games (frog, sloth): before play the child holds the
// raised position (head tilted back, upper body up) for `holdSeconds` while the face is seen;
// then `calibrate` runs (the face source's CalibrateHigh) and the screen closes. A picture
// shows what to do, a ring fills while the position is held (and empties again when it is
// lost), and a notice says when the face cannot be seen.
//
//   FaceCalibrationScreen& cal = BuildFaceCalibrationScreen(world, options);
//   cal.faceVisible = [...] { return face found; };
//   cal.inRaisedPosition = [...] { return tilt >= 0.5; };
//   cal.calibrate = [...] { faceSource->CalibrateHigh(); };
//   cal.onFinished.Subscribe(...);   // open the play panel
#pragma once

#include <functional>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/vec.h"

namespace pp {
class World;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace pp

namespace pp::games::common {

class FaceCalibrationScreen final : public Behaviour {
 public:
  std::function<bool()> faceVisible;
  std::function<bool()> inRaisedPosition;
  std::function<void()> calibrate;
  float holdSeconds = 2.0f;
  /// Seconds between the full ring and the screen closing (the child sees it done).
  float doneSeconds = 0.6f;
  Ref<ui::Image> ring;
  Ref<Object> doneBadge, lostNotice, root;
  Event<> onFinished;

  /// 0 .. 1: the held share of holdSeconds.
  float progress() const { return held_ / holdSeconds; }
  bool calibrated() const { return calibrated_; }
  void OnUpdate() override;

 private:
  float held_ = 0.0f;
  bool calibrated_ = false;
};

struct FaceCalibrationOptions {
  Vec2 referenceResolution{1080.0f, 1920.0f};
  int sortingOrder = 8;
  std::string titleTerm = "Look up and hold!";
  /// The picture of the position to hold (an asset path).
  std::string picture = "ui/look_up.svg";
};

/// Builds the screen (shown) on a canvas of its own ("FaceCalibrationCanvas").
FaceCalibrationScreen& BuildFaceCalibrationScreen(World& world, const FaceCalibrationOptions& options = {});

}  // namespace pp::games::common
