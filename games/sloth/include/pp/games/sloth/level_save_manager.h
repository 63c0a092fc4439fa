// Which level of a level-based game comes next: the levels in order the first time, then passes
// through the repeating levels in a shuffled order that is stored in the preferences store, a
// new shuffle for every full pass. Keys begin with `currentKey` ("Grapes" for the sloth game):
//   <key>_level_order_list      string, each repeating level index followed by "," ("2,0,3,1,")
//   <key>_level_order_index     integer, written as 0 whenever a new order is stored; not read
//   <key>_level_index_to_play   integer, the level index to play next (default 0)
//   <key>_completed_level_count integer, levels completed so far over all games (default 0)
// The position within the stored order (`currentLevelOrderIndex`) is not stored: after a restart
// it begins again at 0 within the stored order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pp/core/singleton.h"

namespace pp {
class Preferences;
class Random;
}  // namespace pp

namespace pp::games::sloth {

/// The level order logic on a preferences store (usable without a scene).
class LevelOrderStore {
 public:
  std::string currentKey = "default";
  int levelCount = 0;
  int repeatingLevelCount = 0;
  int completedLevelCount = 0;
  int currentLevelToDisplay = 0;
  int currentLevelOrderIndex = 0;
  int currentLevelIndexToPlay = 0;
  std::vector<int> levelIndicesToPlay;
  std::string levelOrderAsStr;
  bool levelCountIncreased = false;
  int iterCount = 0;
  int maxIterCountDepth = 10;

  LevelOrderStore(Preferences& prefs, Random& random) : prefs_(&prefs), random_(&random) {}

  /// Stores the counts, parses the stored order (or makes a new one) and reads the completed
  /// count and the index to play.
  void Setup(std::string key, int levelCount, int repeatingLevelCount);
  /// One more level completed: the next in order while not all were completed once, then the
  /// next entry of the shuffled order (a new shuffle at the start of every pass).
  void AdvanceLevel();
  /// Deletes the four keys and starts over (completed count 0).
  void ResetSave();
  /// Clears the "count just increased" mark (a level was created).
  void OnLevelCreated() { levelCountIncreased = false; }

  std::string Key(const char* suffix) const { return currentKey + suffix; }

 private:
  void ParseOrCreateOrder();
  void CreateNewOrder();
  void ChooseFromOrder();
  Preferences* prefs_;
  Random* random_;
};

/// The scene's level store (one per scene), over the world's preferences and random source.
class LevelSaveManager final : public NonPersistentSingleton<LevelSaveManager> {
 public:
  LevelOrderStore& store();
  void Setup(std::string key, int levelCount, int repeatingLevelCount) {
    store().Setup(std::move(key), levelCount, repeatingLevelCount);
  }
  void AdvanceLevel() { store().AdvanceLevel(); }
  void ResetSave() { store().ResetSave(); }

 private:
  std::unique_ptr<LevelOrderStore> store_;
};

}  // namespace pp::games::sloth
