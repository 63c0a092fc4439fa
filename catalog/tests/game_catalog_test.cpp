#include "pp/catalog/game_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pp::catalog {
namespace {

std::vector<std::pair<const char*, const char*>> Texts(const GameInfo& g) {
  return {{"workoutTypeName", g.workoutTypeName},
          {"exerciseName", g.exerciseName},
          {"storedKey", g.storedKey},
          {"sceneName", g.sceneName},
          {"gameToOpen", g.gameToOpen},
          {"analyticsName", g.analyticsName},
          {"exerciseText", g.exerciseText},
          {"uploadKey", g.uploadKey},
          {"rewardSaveKey", g.rewardSaveKey},
          {"highScoreKey", g.highScoreKey},
          {"titleTerm", g.titleTerm},
          {"exerciseTerm", g.exerciseTerm},
          {"icon", g.icon},
          {"buttonSprite", g.buttonSprite}};
}

// Every row is complete, every name is unique across the games, and every lookup finds the row
// it came from. A new game that copies a row and forgets to change a field fails here.
TEST(GameCatalog, EveryRowCompleteAndEveryNameUnique) {
  std::set<int> types, exercises, miniGames, rewards, slots;
  std::set<std::string> commandNames;
  std::vector<std::set<std::string>> perField(Texts(kGames[0]).size());
  for (std::size_t i = 0; i < kGameCount; ++i) {
    const GameInfo& g = kGames[i];
    SCOPED_TRACE(g.gameToOpen ? g.gameToOpen : "(null)");
    const auto texts = Texts(g);
    for (std::size_t f = 0; f < texts.size(); ++f) {
      const auto& [field, value] = texts[f];
      ASSERT_NE(value, nullptr) << field;
      EXPECT_FALSE(std::string_view(value).empty()) << field;
      EXPECT_TRUE(perField[f].insert(value).second) << field << " '" << value << "' is used twice";
    }
    EXPECT_NE(g.type, WorkoutType::NONE);
    EXPECT_TRUE(types.insert(static_cast<int>(g.type)).second);
    EXPECT_TRUE(exercises.insert(static_cast<int>(g.exercise)).second);
    EXPECT_TRUE(rewards.insert(static_cast<int>(g.reward)).second);
    EXPECT_TRUE(slots.insert(g.roomSlot).second);
    if (g.miniGameType != MiniGameType::NONE) {
      EXPECT_TRUE(miniGames.insert(static_cast<int>(g.miniGameType)).second);
      EXPECT_EQ(Find(g.miniGameType), &g);
    }
    EXPECT_NE(g.cardColour, 0u);
    EXPECT_STRNE(g.storedKey, kUndefinedKey);
    // The stored key is one of the command-line names; names of different games never collide.
    EXPECT_TRUE(std::string_view(g.storedKey) == g.workoutTypeName || std::string_view(g.storedKey) == g.exerciseName);
    EXPECT_TRUE(commandNames.insert(g.workoutTypeName).second) << g.workoutTypeName;
    if (std::string_view(g.exerciseName) != g.workoutTypeName) {
      EXPECT_TRUE(commandNames.insert(g.exerciseName).second) << g.exerciseName;
    }

    EXPECT_EQ(Find(g.type), &g);
    EXPECT_EQ(Find(g.exercise), &g);
    EXPECT_EQ(IndexOf(g.type), i);
    EXPECT_EQ(FindByStoredKey(g.storedKey), &g);
    EXPECT_EQ(FindByGameToOpen(g.gameToOpen), &g);
    EXPECT_EQ(FindBySceneName(g.sceneName), &g);
    EXPECT_EQ(FindByName(g.workoutTypeName), &g);
    EXPECT_EQ(FindByName(g.exerciseName), &g);
  }
  // Values are dense from 0, so arrays indexed by them (the room's reward list) line up.
  EXPECT_EQ(types.size(), kGameCount);
  EXPECT_EQ(*exercises.rbegin(), static_cast<int>(kGameCount) - 1);
  EXPECT_EQ(*types.rbegin(), static_cast<int>(kGameCount) - 1);
  EXPECT_EQ(*rewards.rbegin(), static_cast<int>(kGameCount) - 1);
  EXPECT_EQ(*slots.rbegin(), static_cast<int>(kGameCount) - 1);

  // Unknown values: nothing found, the undefined key, and Get refuses.
  EXPECT_EQ(Find(WorkoutType::NONE), nullptr);
  EXPECT_EQ(Find(MiniGameType::NONE), nullptr);
  EXPECT_EQ(FindByStoredKey("Undefined"), nullptr);
  EXPECT_EQ(FindByName("arm"), nullptr);  // case-sensitive
  EXPECT_STREQ(StoredKeyOf(WorkoutType::NONE), kUndefinedKey);
  EXPECT_STREQ(StoredKeyOf(static_cast<WorkoutType>(77)), kUndefinedKey);
  EXPECT_THROW(Get(WorkoutType::NONE), std::out_of_range);
}

// The lookups are usable in constant expressions (scene names and hub indices are built that way).
static_assert(std::string_view(Get(WorkoutType::HipFlexion).sceneName) == "12_Barite_Bunny");
static_assert(IndexOf(WorkoutType::ShoulderFlexion) == 0);

}  // namespace
}  // namespace pp::catalog
