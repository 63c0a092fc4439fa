#include "pp/games/sloth/level_save_manager.h"

#include <charconv>
#include <memory>
#include <set>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/random.h"
#include "pp/core/world.h"

namespace pp::games::sloth {

namespace {
constexpr const char* kOrderList = "_level_order_list";
constexpr const char* kOrderIndex = "_level_order_index";
constexpr const char* kIndexToPlay = "_level_index_to_play";
constexpr const char* kCompleted = "_completed_level_count";

/// "2,0,3,1," -> {2, 0, 3, 1}. The piece after the last comma is dropped (it is empty in a
/// well-formed list). Returns false when a piece is not a whole number.
bool ParseOrder(const std::string& s, std::vector<int>& out) {
  out.clear();
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(',', start);
    if (comma == std::string::npos) {
      pieces.push_back(s.substr(start));
      break;
    }
    pieces.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  pieces.pop_back();
  for (const std::string& p : pieces) {
    int v = 0;
    const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    if (ec != std::errc() || end != p.data() + p.size()) return false;
    out.push_back(v);
  }
  return true;
}

/// The order names each repeating level exactly once. A list of the right length whose
/// entries are out of range or repeated would load a level that does not exist (or skip one),
/// so it counts as not matching, like a list of the wrong length.
bool IsPermutation(const std::vector<int>& order, int n) {
  if (static_cast<int>(order.size()) != n) return false;
  std::set<int> seen;
  for (int v : order)
    if (v < 0 || v >= n || !seen.insert(v).second) return false;
  return true;
}
}  // namespace

void LevelOrderStore::Setup(std::string key, int levels, int repeating) {
  currentKey = std::move(key);
  levelCount = levels < 0 ? 0 : levels;
  repeatingLevelCount = repeating < 0 ? 0 : repeating;
  iterCount = 0;
  ParseOrCreateOrder();
  completedLevelCount = prefs_->GetInt(Key(kCompleted), 0);
  currentLevelIndexToPlay = prefs_->GetInt(Key(kIndexToPlay), 0);
  if (completedLevelCount < 0) completedLevelCount = 0;
  currentLevelToDisplay = completedLevelCount + 1;
}

void LevelOrderStore::ParseOrCreateOrder() {
  for (iterCount = 0; iterCount < maxIterCountDepth; ++iterCount) {
    levelOrderAsStr = prefs_->GetString(Key(kOrderList));
    if (levelOrderAsStr.empty()) {
      CreateNewOrder();
      levelOrderAsStr = prefs_->GetString(Key(kOrderList));
    }
    std::vector<int> parsed;
    if (ParseOrder(levelOrderAsStr, parsed) && IsPermutation(parsed, repeatingLevelCount)) {
      levelIndicesToPlay = std::move(parsed);
      return;
    }
    log::Warning("level order \"", levelOrderAsStr, "\" under ", Key(kOrderList), " does not match ",
                 repeatingLevelCount, " repeating levels; making a new one");
    prefs_->DeleteKey(Key(kOrderList));
  }
  // Only reachable when the store refuses to keep what is written: play in plain order.
  levelIndicesToPlay.clear();
  for (int i = 0; i < repeatingLevelCount; ++i) levelIndicesToPlay.push_back(i);
}

void LevelOrderStore::CreateNewOrder() {
  std::vector<int> order;
  for (int i = 0; i < repeatingLevelCount; ++i) order.push_back(i);
  Shuffle(order, *random_);
  std::string s;
  for (int v : order) s += std::to_string(v) + ",";
  prefs_->SetString(Key(kOrderList), s);
  prefs_->SetInt(Key(kOrderIndex), 0);
  levelIndicesToPlay = std::move(order);
  levelOrderAsStr = std::move(s);
}

void LevelOrderStore::AdvanceLevel() {
  completedLevelCount += 1;
  prefs_->SetInt(Key(kCompleted), completedLevelCount);
  if (completedLevelCount < levelCount) {
    currentLevelIndexToPlay += 1;
  } else {
    ChooseFromOrder();
  }
  prefs_->SetInt(Key(kIndexToPlay), currentLevelIndexToPlay);
  currentLevelToDisplay = completedLevelCount + 1;
  levelCountIncreased = true;
}

void LevelOrderStore::ChooseFromOrder() {
  if (repeatingLevelCount <= 0) {
    // Nothing repeats: stay on the last level rather than index an empty order.
    currentLevelIndexToPlay = levelCount > 0 ? levelCount - 1 : 0;
    return;
  }
  const int r = (completedLevelCount - levelCount) % repeatingLevelCount;
  if (r != 0 && !levelIndicesToPlay.empty()) {
    currentLevelOrderIndex = (currentLevelOrderIndex + 1) % static_cast<int>(levelIndicesToPlay.size());
    currentLevelIndexToPlay = levelIndicesToPlay[static_cast<size_t>(currentLevelOrderIndex)];
    return;
  }
  prefs_->DeleteKey(Key(kOrderList));
  CreateNewOrder();
  currentLevelOrderIndex = 0;
  currentLevelIndexToPlay = levelIndicesToPlay.front();
}

void LevelOrderStore::ResetSave() {
  for (const char* suffix : {kOrderList, kOrderIndex, kIndexToPlay, kCompleted}) prefs_->DeleteKey(Key(suffix));
  completedLevelCount = 0;
  currentLevelIndexToPlay = 0;
  currentLevelOrderIndex = 0;
  currentLevelToDisplay = 1;
}

LevelOrderStore& LevelSaveManager::store() {
  if (!store_) store_ = std::make_unique<LevelOrderStore>(world().preferences(), world().random());
  return *store_;
}

}  // namespace pp::games::sloth
