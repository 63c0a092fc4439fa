// The burger builder's scene pieces (internal to the game): the game itself, built before the
// arm calibration that runs over it.
#pragma once

#include <array>

#include "pp/games/burger/burger_game.h"
#include "pp/games/common/arm_calibration_screen.h"
#include "pp/games/common/game_pause.h"

namespace pp::games::burger {

/// The ingredients offered in the trays (files under assets/games/burger/). The taste is in
/// the name: "Hot" spicy, "Cold", "Disgusting", "Sweet" delicious; the others have none.
inline constexpr std::array<const char*, 10> kIngredientFiles{
    "patty.svg",         "lettuce.svg",           "tomato_Sweet.svg", "cheese_Sweet.svg",
    "chili_Hot.svg",     "jalapeno_Hot.svg",      "icecream_Cold.svg", "icecube_Cold.svg",
    "sock_Disgusting.svg", "slime_Disgusting.svg"};

/// Layers: the game camera draws the game layer only; nothing draws the hidden one.
inline constexpr int kBurgerGameLayer = 8, kBurgerHiddenLayer = 9;

struct BurgerSceneParts {
  UIManagerMiniGame* ui = nullptr;
  TomatoGameManager* manager = nullptr;
  HandSelectionControls* controls = nullptr;
  BurgerBuilder* builder = nullptr;
  MonsterController* monster = nullptr;
};

/// Everything of the game but the calibration and the game-over panel.
BurgerSceneParts BuildBurgerGame(World& world);

/// Scene glue of the play: once the calibration is done and both arms are down, the game
/// starts; the home, finish and back key.
class BurgerPlay final : public Behaviour {
 public:
  Ref<common::ArmCalibrationScreen> screen;
  Ref<HandSelectionControls> controls;
  Ref<TomatoGameManager> manager;
  Ref<UIManagerMiniGame> ui;
  Ref<Object> homeButton, finishButton, pauseButton, hud, scoreBox, cameraView;
  Ref<HandArrowIndicatorController> arrows;
  /// Smoothed progress below which both arms count as down after the calibration.
  float loweredProgress = 0.3f;
  Ref<common::TrackingLostPause> trackingLost;

  void OnEnable() override;
  void OnUpdate() override;
  /// Home during the calibration and on the game-over panel, finish during the play.
  void Back();
  bool playing() const { return playing_; }
  /// The game has ended: no more freezing for lost tracking, no pause left held.
  void Finished();

 private:
  void StartPlay();
  bool calibrated_ = false, playing_ = false;
};

/// The game-over panel shown when a game with points ends.
void BuildGameOver(World& world, const BurgerSceneParts& game, BurgerPlay& play);

}  // namespace pp::games::burger
