// The parts of the frog scene that tests and the difficulty-video maker reach.
#pragma once

namespace pp {
class Camera;
class World;
class Object;
class UIManagerMiniGame;
namespace ui {
class Text;
}
}  // namespace pp

namespace pp::tracking {
class QVRtfLiteCustomFaceMeshController;
class QVRCalibrateAndroidFaceMesh;
}  // namespace pp::tracking
namespace pp::games::common {
class FaceCalibrationScreen;
class FaceSourceSwitch;
}  // namespace pp::games::common

namespace pp::games::frog {

class FrogController;
class KiwiGameManager;
class BubblesManager;

struct FrogScene {
  UIManagerMiniGame* ui = nullptr;
  FrogController* frog = nullptr;
  KiwiGameManager* game = nullptr;
  BubblesManager* bubbles = nullptr;
  /// The head tilt text the frog reads.
  ui::Text* tiltText = nullptr;
  Object* hud = nullptr;
  Camera* camera = nullptr;
};

/// The pond, the frog, the bubbles, the game manager, the workout recorder and the in-game
/// UI, without the face input, the play panel and the game-over panel: the game as the
/// difficulty videos film it and as tests drive it through the tilt text.
FrogScene BuildKiwiPond(World& world);

/// Tilt text the calibration asks the child to hold (about 17.5 degrees back).
inline constexpr float kCalibrationTilt = 0.5f;

struct FrogFaceInput {
  tracking::QVRtfLiteCustomFaceMeshController* controller = nullptr;
  tracking::QVRCalibrateAndroidFaceMesh* calibrate = nullptr;
  common::FaceSourceSwitch* source = nullptr;
  common::FaceCalibrationScreen* screen = nullptr;
};

/// The face tracker (camera and face models, or a movement replay) writing the head tilt
/// text, its found / lost and mouth (or voice) events bound to the frog and the game, keys in
/// its place when it cannot run (Up, Down, Space), and the face calibration screen (shown;
/// its onFinished opens the play panel).
FrogFaceInput BuildFrogFaceInput(World& world, const FrogScene& scene);

}  // namespace pp::games::frog
