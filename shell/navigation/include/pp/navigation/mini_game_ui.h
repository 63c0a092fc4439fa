// The in-game UI every game scene shares, drawn in the game's style and wired to a new
// UIManagerMiniGame: the fade panel, the score (top right) and timer (top centre) texts, the
// lost-posture speech bubble with its own timer text, and the lost-tracking panel.
//
//   UIManagerMiniGame& ui = BuildMiniGameUi(world);    // in a game scene's builder
//   ui.scoreText.Set("12");                            // later, from the game
//
// Positions are world units of a camera with orthographic size 5 (portrait: 5.625 x 10,
// landscape: 17.78 x 10), origin in the middle; everything sits above the game's own sprites
// (sorting layer 900) and below the fade.
#pragma once

namespace pp {

class World;
class UIManagerMiniGame;

struct MiniGameUiOptions {
  bool portrait = true;
  bool showScore = true;
  bool showTimer = true;
};

UIManagerMiniGame& BuildMiniGameUi(World& world, MiniGameUiOptions options = {});

}  // namespace pp
