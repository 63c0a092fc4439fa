// The game-over panel every game shows after a game with points: the celebrating pet, the
// reward item dropping in, the final score and the best, "New high score!", confetti, an OK
// button; and its effects manager `GameOverPfxManager`.
//
//   GameOverPanelOptions o;
//   o.rewardSprite = "icons/balloon.svg";
//   GameOverPanel& over = BuildGameOverPanel(world, o);     // hidden until shown
//   over.okButton->onClick.Subscribe(...);                   // the scene's way back
//   over.Show(score, best);                                  // at the finish
//
// Sequence once shown: the reward drops into its place (0.6 s, real time) and raises
// GameFlowActions::TriggerGameOverRewardDropped; the pet celebrates and raises
// TriggerGameOverPetAnimFinished; GameOverPfxManager then shows the confetti (`fxParent`).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"

namespace pp {
class World;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace pp

namespace pp::games::common {

/// On the game-over panel. When the panel is first shown (set-up): with a HighScoreManager
/// whose `achievedHighscore` is set, `highScoreFx` plays at its position on the effects
/// manager's second source and every object of `highScoreElements` is activated; otherwise
/// `winFx` plays the same way. OnGameOverPetAnimFinished activates `fxParent`. A time scale
/// of 0 (a pause or a tracking freeze that outlived the game) is set back to 1 every frame.
class GameOverPfxManager final : public Behaviour {
 public:
  FXPackPtr highScoreFx, winFx;
  std::vector<Ref<Object>> highScoreElements;
  Ref<Object> fxParent;

  void OnSetUp() override;
  void OnEnable() override;
  void OnUpdate() override;
  bool playedHighScore() const { return playedHighScore_; }

 private:
  bool playedHighScore_ = false;
};

/// The win jingle and the high-score fanfare (sounds only; the confetti is the panel's).
struct GameOverFxPacks {
  FXPackPtr win, highScore;
};
const GameOverFxPacks& DefaultGameOverFxPacks();

struct GameOverPanelOptions {
  /// Canvas reference resolution: portrait games 1080 x 1920, landscape ones 1920 x 1080; the
  /// panel shrinks to fit a landscape height.
  Vec2 referenceResolution{1080.0f, 1920.0f};
  int sortingOrder = 10;
  std::string titleTerm = "Great job!";
  /// The reward item shown dropping in (an asset path) and its tint.
  std::string rewardSprite = "icons/star.svg";
  Color rewardColor = Color::White();
  /// Builds the celebrating pet into `slot` (a 400 x 400 UI rectangle on the panel); it must
  /// raise GameFlowActions::TriggerGameOverPetAnimFinished when its celebration ends. Empty:
  /// the chosen pet's animated rig (pet/'s BuildGameOverPet), jumping for joy once the reward
  /// has landed.
  std::function<void(Object& slot)> buildPet;
};

/// On the panel's canvas object (inactive until Show).
class GameOverPanel final : public Behaviour {
 public:
  Ref<ui::Text> scoreText, bestText;
  Ref<ui::Button> okButton;
  Ref<GameOverPfxManager> pfx;
  Ref<Object> reward;  // the dropping reward item

  /// Writes the texts and shows the panel (the celebration starts).
  void Show(int score, int best);
  bool shown() const;
};

GameOverPanel& BuildGameOverPanel(World& world, const GameOverPanelOptions& options = {});

}  // namespace pp::games::common
