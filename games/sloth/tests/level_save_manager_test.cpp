/*
 * Checks how LevelOrderStore picks the next level, given a Preferences object and a seeded Random.
 * Setup takes the key prefix, the number of levels and the number of repeating levels, and
 * AdvanceLevel then moves the store on. Results are read both from the store's public fields and
 * from the prefixed keys in Preferences, so the two have to change together. A restart is played
 * by a second Preferences and store opened on the same file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pp/core/preferences.h"
#include "pp/core/random.h"
#include "pp/games/sloth/level_save_manager.h"
#include <unistd.h>

namespace pp::games::sloth {
namespace {

constexpr int kLevels = 8;
// Smaller than kLevels, so a shuffled pass that wrongly drew on all eight levels would show an
// index of 6 or 7.
constexpr int kRepeating = 6;

TEST(LevelOrderStore, FirstPassInOrderThenShuffledPassesEachCoveringEveryLevel) {
  Preferences prefs;
  Random random(7);
  LevelOrderStore store(prefs, random);
  store.Setup("Grapes", kLevels, kRepeating);
  EXPECT_EQ(store.completedLevelCount, 0);
  EXPECT_EQ(store.currentLevelIndexToPlay, 0);
  for (int i = 1; i < kLevels; ++i) {
    store.AdvanceLevel();
    EXPECT_EQ(store.currentLevelIndexToPlay, i);
    EXPECT_EQ(prefs.GetInt("Grapes_completed_level_count"), i);
    EXPECT_EQ(prefs.GetInt("Grapes_level_index_to_play"), i);
  }
  // Every further pass plays each repeating level once, in the stored (comma-ended) order.
  std::vector<std::vector<int>> passes;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<int> played;
    // The first of these calls completes the eighth level and enters the shuffle, so each pass is
    // exactly six calls long.
    for (int i = 0; i < kRepeating; ++i) {
      store.AdvanceLevel();
      played.push_back(store.currentLevelIndexToPlay);
      if (i == 0) {
        const std::string order = prefs.GetString("Grapes_level_order_list");
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.back(), ',');
        // Taking one character as the index works only while every index is below 10.
        EXPECT_EQ(order.front() - '0', played.front());
        // The default of -1 makes a missing key fail here instead of passing as index 0.
        EXPECT_EQ(prefs.GetInt("Grapes_level_order_index", -1), 0);
      }
    }
    std::vector<int> sorted = played;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "pass " << pass;
    passes.push_back(played);
  }
  // Two shuffles of six may match by chance (1 in 720), so one differing pair is enough.
  EXPECT_TRUE(passes[0] != passes[1] || passes[1] != passes[2]) << "every pass uses a new shuffle";
}

TEST(LevelOrderStore, SameSeedSameOrder) {
  // Each call has fresh preferences, so the order comes from the seed alone; Setup already stores
  // it before any level is advanced.
  auto orderFor = [](uint64_t seed) {
    Preferences prefs;
    Random random(seed);
    LevelOrderStore store(prefs, random);
    store.Setup("Grapes", kLevels, kRepeating);
    return prefs.GetString("Grapes_level_order_list");
  };
  EXPECT_EQ(orderFor(42), orderFor(42));
  std::set<std::string> distinct;
  for (uint64_t s = 0; s < 20; ++s) distinct.insert(orderFor(s));
  EXPECT_GT(distinct.size(), 10u);
}

TEST(LevelOrderStore, StoredOrderThatDoesNotMatchTheLevelsIsRebuilt) {
  struct Case {
    const char* stored;
    bool kept;
  };
  const Case cases[] = {
      {"2,0,1,", true},   // well formed
      {"2,0,", false},    // a level was added since
      {"2,0,1,3,", false},  // a level was removed since
      {"2,0,7,", false},  // an index that no longer exists
      {"1,1,0,", false},  // one level twice, one never
      {"a,b,c,", false},  // not numbers
      {"2,0,1", false},   // missing the final comma: the last entry is dropped
  };
  for (const Case& c : cases) {
    Preferences prefs;
    prefs.SetString("Grapes_level_order_list", c.stored);
    Random random(3);
    LevelOrderStore store(prefs, random);
    // With three repeating levels, a stored order is kept only if it holds 0, 1 and 2 once each,
    // every entry closed by a comma.
    store.Setup("Grapes", 5, 3);
    const std::string now = prefs.GetString("Grapes_level_order_list");
    if (c.kept) {
      EXPECT_EQ(now, c.stored);
    } else {
      EXPECT_NE(now, c.stored) << c.stored;
      ASSERT_EQ(store.levelIndicesToPlay.size(), 3u) << c.stored;
      std::vector<int> sorted = store.levelIndicesToPlay;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2})) << c.stored;
    }
  }
}

TEST(LevelOrderStore, ProgressSurvivesARestartAndResetStartsOver) {
  const auto dir = std::filesystem::temp_directory_path() / ("pp_level_order_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "preferences.json";
  std::string order;
  {
    Preferences prefs(file);
    Random random(11);
    LevelOrderStore store(prefs, random);
    store.Setup("Grapes", 2, 3);
    store.AdvanceLevel();
    store.AdvanceLevel();  // all completed once: into the shuffled order
    order = prefs.GetString("Grapes_level_order_list");
    ASSERT_TRUE(prefs.Save());
  }
  Preferences prefs(file);
  // Another seed than the first run's 11, so a store that shuffled again would most likely show a
  // different order.
  Random random(99);
  LevelOrderStore store(prefs, random);
  store.Setup("Grapes", 2, 3);
  EXPECT_EQ(store.completedLevelCount, 2);
  EXPECT_EQ(prefs.GetString("Grapes_level_order_list"), order) << "a matching stored order is trusted";
  EXPECT_EQ(store.currentLevelIndexToPlay, order.front() - '0');
  store.ResetSave();
  EXPECT_FALSE(prefs.HasKey("Grapes_level_order_list"));
  EXPECT_FALSE(prefs.HasKey("Grapes_completed_level_count"));
  EXPECT_EQ(store.completedLevelCount, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pp::games::sloth
