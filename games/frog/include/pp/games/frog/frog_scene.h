// The parts of the frog scene that tests and the difficulty-video maker reach.
#pragma once

namespace pp {
class World;
class Object;
class UIManagerMiniGame;
namespace ui {
class Text;
}
}  // namespace pp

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
};

/// The pond, the frog, the bubbles, the game manager, the workout recorder and the in-game
/// UI, without the face input, the play panel and the game-over panel: the game as the
/// difficulty videos film it and as tests drive it through the tilt text.
FrogScene BuildKiwiPond(World& world);

}  // namespace pp::games::frog
