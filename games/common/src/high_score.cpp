/*
 * Keeps one game's best score in the preferences under its key and announces a new best through
 * GameFlowActions, where the manager picks it up as a flag.
 */
#include "pp/games/common/high_score.h"

#include <algorithm>

#include "pp/catalog/game_catalog.h"
#include "pp/core/preferences.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp::games::common {

void HighScoreStore::Load(const Preferences& prefs) {
  best_ = std::max(0, prefs.GetInt(key_, 0));
  beaten_ = false;
}

bool HighScoreStore::Offer(Preferences& prefs, int score) {
  // A tie is no new best: with 50 stored, an offer of 50 changes nothing, while 51 is saved and
  // announced.
  if (score <= best_) return false;
  best_ = score;
  beaten_ = true;
  prefs.SetInt(key_, best_);
  prefs.Save();
  GameFlowActions::TriggerHighscoreUpdated();
  return true;
}

void HighScoreManager::OnEnable() {
  WhileEnabled(GameFlowActions::OnHighscoreUpdated.Subscribe([this] { achievedHighscore = true; }));
}

void HighScoreManager::DeleteHS(Preferences& prefs) {
  for (const catalog::GameInfo& g : catalog::kGames) prefs.DeleteKey(g.highScoreKey);
  prefs.Save();
}

}  // namespace pp::games::common
