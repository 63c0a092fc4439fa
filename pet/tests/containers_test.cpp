// The room's containers in a running world: the order in which they fill, the daily drop-in,
// the tutorial queue, the exercise switches and the respawn after a pick-up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/resource_container.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/physics2d/collider2d.h"

namespace pp {
namespace {
namespace chr = std::chrono;

/// An item template: a tagged object with a box collider, at scale 0.8.
std::shared_ptr<const Template> ItemTemplate(const char* tag) {
  // The lambda keeps the tag pointer, not a copy of the text, so the tag must outlive the
  // template; the constants passed in here do.
  return std::make_shared<Template>(Template{tag, [tag](Object& root) {
                                              root.SetTag(tag);
                                              root.transform().SetLocalScale({0.8f, 0.8f, 1});
                                              root.AddComponent<physics2d::BoxCollider2D>();
                                            }});
}

// One tutorial start as the events report it: which kind, where, and at what real time since the
// world began.
struct Started {
  std::string what;
  Vec3 at;
  double time;
};

// Preferences and clock belong to the fixture, while Open builds a new world on them. Calling Open
// twice in a test therefore plays two visits by the same player.
class Room : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    clock_.Set(chr::sys_days(chr::year(2025) / 7 / 4) + chr::hours(18));
  }
  // The item type is used as an index, so kAllRewardKeys must be in the order of the enum.
  void Earn(DraggableItemType t) { RewardSaveManager::EarnedReward(prefs_, kAllRewardKeys[static_cast<size_t>(t)], Now()); }
  LocalDateTime Now() const { return QVRDateTimeHelper::Now(clock_); }

  // Builds a room with five containers, records tutorial starts and runs the first frame. Rewards
  // and preferences meant to affect the opening must be set before the call.
  void Open() {
    WorldOptions o;
    o.preferences = &prefs_;
    o.wallClock = &clock_;
    world_ = std::make_unique<World>(o);
    input_ = &world_->AddSystem<InputSystem>();
    world_->CreateObject("Rewards").AddComponent<RewardManager>();
    // The three arrays run in parallel, and the index is also cast to DraggableItemType below.
    // Food, soap, toy, balloon and drink must therefore keep the same order everywhere.
    const char* names[5] = {container_names::kFoodBowl, container_names::kBath, container_names::kToyBox,
                            container_names::kBalloonTank, container_names::kDrinkBox};
    const char* tags[5] = {item_tags::kFood, item_tags::kSoap, item_tags::kToy, item_tags::kBalloon, item_tags::kDrink};
    const ResourceTutorialType types[5] = {ResourceTutorialType::DragAndDrop, ResourceTutorialType::DragAndScrub,
                                           ResourceTutorialType::DragAndDrop, ResourceTutorialType::TapHoldAndDrag,
                                           ResourceTutorialType::DragAndDrop};
    Object& managerObject = world_->CreateObject("Containers");
    auto& manager = managerObject.AddComponent<ResourceContainerManager>();
    // These pointers belong to the world that was just replaced.
    containers_.clear();
    for (int i = 0; i < 5; ++i) {
      Object& o = world_->CreateObject(names[i]);
      // Containers stand two units apart, so a position names its container: x 0 is the food bowl,
      // x 6 the balloon tank and x 8 the drink box.
      o.transform().SetPosition({static_cast<float>(i * 2), -3.0f, 0});
      ResourceContainer& c = i == 1 ? o.AddComponent<SoapContainer>() : o.AddComponent<ResourceContainer>();
      c.tutorialType = types[i];
      // A copy, so that setting the template does not change the default item.
      auto item = std::make_shared<RewardItem>(*DefaultRewardItem(static_cast<DraggableItemType>(i)));
      item->itemTemplate = ItemTemplate(tags[i]);
      c.rewardToSpawn = item;
      containers_.push_back(&c);
      // The order of this list is the order in which the containers fill.
      manager.resourceContainers.emplace_back(&o);
    }
    manager_ = &manager;
    // Subscriptions from the last visit go first; otherwise a second Open would record every
    // tutorial start twice.
    subs_.clear();
    subs_.push_back(MetaTutorialActions::onStartRewardDragAndDrop.Subscribe(
        [this](Vec3 p) { started_.push_back({"drag", p, world_->time().realtimeSinceStartup()}); }));
    subs_.push_back(MetaTutorialActions::onStartRewardDragAndScrub.Subscribe(
        [this](Vec3 p) { started_.push_back({"scrub", p, world_->time().realtimeSinceStartup()}); }));
    subs_.push_back(MetaTutorialActions::onStartTapHoldDrag.Subscribe(
        [this](Vec3 p) { started_.push_back({"taphold", p, world_->time().realtimeSinceStartup()}); }));
    world_->Frame(0.02);
  }
  void Run(double seconds) { world_->Run(static_cast<int>(seconds / 0.02 + 0.5), 0.02); }
  // Looked up anew on each call because items appear and go while the room runs; pointers from an
  // earlier call may be stale.
  std::vector<Object*> Items(const char* tag) const {
    std::vector<Object*> out;
    for (Object* o : world_->Objects())
      if (o->tag() == tag) out.push_back(o);
    return out;
  }

  // Declared before world_ because members are destroyed in reverse order, and the world holds
  // pointers to both the preferences and the clock.
  Preferences prefs_;
  ManualWallClock clock_;
  std::unique_ptr<World> world_;
  ResourceContainerManager* manager_ = nullptr;
  InputSystem* input_ = nullptr;
  std::vector<ResourceContainer*> containers_;
  std::vector<Started> started_;
  std::vector<Connection> subs_;
};

// Plays a first visit with four earned items, two of them already shown today, then a second visit
// on the same day. Container positions and start times tell which container acted and when.
TEST_F(Room, FillsInContainerOrderDropsInOncePerDayAndQueuesOneTutorialPerType) {
  for (auto t : {DraggableItemType::Food, DraggableItemType::Soap, DraggableItemType::Balloon, DraggableItemType::Drink}) Earn(t);
  // The food and the drink were shown earlier today; the soap and the balloon drop in.
  RewardSaveManager::DroppedFirstRewardToday(prefs_, reward_keys::kFood);
  RewardSaveManager::DroppedFirstRewardToday(prefs_, reward_keys::kDrink);
  Open();
  EXPECT_TRUE(TutorialPlayerPrefUtils::HasActiveTutorial(prefs_));
  Run(0.5);  // 0.45 s: the food grows in its bowl 0.5 s later; the soap drops in at 0.9 s
  EXPECT_TRUE(Items(item_tags::kFood).empty());
  Run(0.5);
  ASSERT_EQ(Items(item_tags::kFood).size(), 1u);
  ASSERT_EQ(Items(item_tags::kSoap).size(), 1u);
  Object& soap = *Items(item_tags::kSoap)[0];
  EXPECT_NEAR(soap.transform().position().y, -3.0f + 5.0f, 1e-4);  // starts spawnHeight above
  // The collider stays off during the fall and is back on once the soap has landed, as checked
  // further down.
  EXPECT_FALSE(soap.GetComponent<physics2d::Collider2D>()->enabled());
  EXPECT_TRUE(Items(item_tags::kToy).empty());  // not earned
  // Already stored while the soap is still at its starting height, so the mark is made when the
  // drop begins, not when it ends.
  EXPECT_TRUE(RewardSaveManager::HasDroppedFirstRewardToday(prefs_, reward_keys::kSoap));
  Run(0.5);
  EXPECT_EQ(Items(item_tags::kBalloon).size(), 1u);  // the second drop-in, 0.45 s after the first
  EXPECT_EQ(Items(item_tags::kDrink).size(), 1u);
  Run(2.0);
  EXPECT_NEAR(soap.transform().position().y, -3.0f, 1e-4);
  EXPECT_NEAR(soap.transform().localScale().x, 0.8f, 1e-4);
  EXPECT_TRUE(soap.GetComponent<physics2d::Collider2D>()->enabled());

  // Food's drag-and-drop first (the drink's is the same type: not queued), then scrub, then tap-hold.
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].what, "drag");
  // x 0 is the food bowl; a start from the drink box, which has the same tutorial type, would be
  // at x 8.
  EXPECT_NEAR(started_[0].at.x, 0.0f, 1e-4);
  EXPECT_NEAR(started_[0].time, 0.45 * 4, 0.1);  // scan, two drop-ins, then the tutorial
  // The completion is stored before the event that moves the queue on, so the preferences are up
  // to date when the next tutorial is chosen.
  TutorialPlayerPrefUtils::PlayerCompletedDragAndDrop(prefs_);
  MetaTutorialActions::TriggerRewardDragAndDropFinished();
  Run(0.5);
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[1].what, "scrub");
  TutorialPlayerPrefUtils::PlayerCompletedDragAndScrub(prefs_);
  MetaTutorialActions::TriggerScrubSoapFinished();
  Run(0.5);
  ASSERT_EQ(started_.size(), 3u);
  EXPECT_EQ(started_[2].what, "taphold");
  // The balloon tank has index 3, so it stands at 3 * 2 = 6.
  EXPECT_NEAR(started_[2].at.x, 6.0f, 1e-4);
  MetaTutorialActions::TriggerScrubSoapFinished();  // nothing left: the active flag is cleared
  Run(0.5);
  EXPECT_FALSE(TutorialPlayerPrefUtils::HasActiveTutorial(prefs_));

  // Next visit the same day: everything simply grows in place, nothing falls.
  started_.clear();
  Open();
  // Enough for the 0.45 s wait and the 0.5 s growth, 0.95 s together.
  Run(1.0);
  ASSERT_EQ(Items(item_tags::kSoap).size(), 1u);
  EXPECT_NEAR(Items(item_tags::kSoap)[0]->transform().position().y, -3.0f, 1e-4);
  EXPECT_EQ(Items(item_tags::kBalloon).size(), 1u);
  Run(1.0);
  // The drag and scrub tutorials were stored as completed and do not come back.
  ASSERT_EQ(started_.size(), 1u);  // the tap-hold tutorial is still open
  EXPECT_EQ(started_[0].what, "taphold");
}

// An item whose exercise is switched off cannot be earned by playing, so opening the room grants
// it. Items whose switch was left alone must stay unearned.
TEST_F(Room, SwitchedOffExercisesAndUnsupportedDevicesMakeItemsAvailable) {
  prefs_.SetInt(UIManagerExerciseTurnOnOff::kIsToyOn, 0);
  prefs_.SetInt(UIManagerExerciseTurnOnOff::kIsBottleOn, 2);  // only 1 counts as on
  Open();
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kToy));
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kDrink));
  EXPECT_FALSE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kFood));
  EXPECT_FALSE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kSoap));
  UnsupportedDevicePrefs::PanelOpened(prefs_);
  Open();
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kSoap));
  // The default is 1, so reading 0 proves that the switch was really written.
  EXPECT_EQ(prefs_.GetInt(UIManagerExerciseTurnOnOff::kIsSoapOn, 1), 0);
  // The room stays open over a daily reset; coming back to the game earns them again.
  prefs_.SetInt(reward_keys::kSoap, -1);
  prefs_.SetInt(reward_keys::kToy, -1);
  input_->Push(FocusChanged{false});
  world_->Frame(0.02);
  // Losing the focus grants nothing; only its return does.
  EXPECT_FALSE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kSoap));
  input_->Push(FocusChanged{true});
  world_->Frame(0.02);
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kSoap));
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kToy));
}

TEST_F(Room, APickedItemIsReplacedAndAReturnedOneGoesToItsSlot) {
  Earn(DraggableItemType::Food);
  // Marked as already shown, so the food grows in its bowl instead of dropping in from above.
  RewardSaveManager::DroppedFirstRewardToday(prefs_, reward_keys::kFood);
  Open();
  // Set after Open, since the containers exist only from then on.
  containers_[0]->shouldRespawnAfterPickUp = true;
  Run(1.2);
  ASSERT_EQ(Items(item_tags::kFood).size(), 1u);
  Object& taken = *Items(item_tags::kFood)[0];
  containers_[0]->UserWantsToRemoveItemFromContainer(taken);
  containers_[0]->UserWantsToRemoveItemFromContainer(taken);  // twice: one replacement
  // Not replaced yet after 0.4 s, but replaced after 0.8 s, so the new item comes somewhere
  // between the two.
  Run(0.4);
  EXPECT_EQ(Items(item_tags::kFood).size(), 1u);
  Run(0.4);
  EXPECT_EQ(Items(item_tags::kFood).size(), 2u);
  // Moved well away first, so that ending at x 0 shows the container brought it back.
  taken.transform().SetPosition({4, 2, 0});
  containers_[0]->PutItemInContainer(taken);
  Run(0.6);
  EXPECT_NEAR(taken.transform().position().x, 0.0f, 1e-4);
  // The returned item must end at its template's scale of 0.8, not at 1 or at a size left over
  // from the move.
  EXPECT_NEAR(taken.transform().localScale().x, 0.8f, 1e-4);
}

// Needs no room, only preferences, so it does without the fixture.
TEST(ResourceTutorialTypes, AnUnknownTypeIsAnError) {
  Preferences p;
  // None counts as completed even with empty preferences, while a real type does not.
  EXPECT_TRUE(IsResourceTutorialCompleted(p, ResourceTutorialType::None));
  EXPECT_FALSE(IsResourceTutorialCompleted(p, ResourceTutorialType::TapHoldAndDrag));
  // 7 matches no enumerator; such a value must throw and not pass as completed or open.
  EXPECT_THROW(IsResourceTutorialCompleted(p, static_cast<ResourceTutorialType>(7)), std::out_of_range);
  EXPECT_STREQ(ContainerNameForTag(item_tags::kBalloon), container_names::kBalloonTank);
  // An unknown tag gives null, so callers have to check the name before using it.
  EXPECT_EQ(ContainerNameForTag("Other"), nullptr);
}

}  // namespace
}  // namespace pp
