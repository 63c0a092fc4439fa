// A game's best score (`HighScoreStore`, one integer preference per game, the catalog row's
// `highScoreKey`) and the scene's note that it was beaten (`HighScoreManager`).
//
//   HighScoreStore best(catalog::Get(WorkoutType::HipFlexion).highScoreKey);
//   best.Load(world.preferences());          // at scene start
//   best.Offer(world.preferences(), score);  // after every score change
//
// Frame-loop thread only.
#pragma once

#include <string>

#include "pp/core/singleton.h"

namespace pp {
class Preferences;
}

namespace pp::games::common {

class HighScoreStore {
 public:
  explicit HighScoreStore(std::string key) : key_(std::move(key)) {}
  /// Reads the stored best (absent or negative: 0).
  void Load(const Preferences& prefs);
  /// A score above the best is the new best: written and saved at once (not at the end of
  /// the game, so a game that is killed keeps it), then GameFlowActions::OnHighscoreUpdated
  /// is raised. Returns true when it was a new best.
  bool Offer(Preferences& prefs, int score);

  const std::string& key() const { return key_; }
  int best() const { return best_; }
  /// Beaten at least once since Load.
  bool beaten() const { return beaten_; }

 private:
  std::string key_;
  int best_ = 0;
  bool beaten_ = false;
};

/// Scene singleton: `achievedHighscore` turns true on GameFlowActions::OnHighscoreUpdated.
/// The game-over effects read it (GameOverPfxManager).
class HighScoreManager final : public NonPersistentSingleton<HighScoreManager> {
 public:
  bool achievedHighscore = false;
  void OnEnable() override;
  /// Removes every game's best score (the catalog's keys).
  static void DeleteHS(Preferences& prefs);
};

}  // namespace pp::games::common
