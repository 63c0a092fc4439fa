// Dragging in the real room (containers, pet, floor, game panel) with touches through the
// input system: following the finger, drops on the pet and on the floor, the push at the pet,
// the balloon's pump, pop, detach, release and limits, the drawing order and container rule,
// and the game panel.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/navigation/room_games.h"
#include "pp/navigation/scene_names.h"
#include "pp/pet/draggable_item.h"
#include "pp/pet/game_panel.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/pet_manager.h"
#include "pp/pet/pet_room.h"
#include "pp/pet/pet_state_manager.h"
#include "pp/pet/resource_container.h"
#include "pp/pet/room_containers.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/pet/room_floor.h"
#include "pp/pet/room_props.h"
#include "pp/pet/tutorial_manager.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/physics2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/camera.h"
#include "pp/workouts/notification_actions.h"

namespace pp {
namespace {
namespace chr = std::chrono;

class Dragging : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    clock_.Set(chr::sys_days(chr::year(2025) / 7 / 4) + chr::hours(18));
  }
  /// The room with every item earned and already dropped in today, the intro seen (and, on a
  /// device without face tracking, its notice).
  void Open(bool faceTracking = false) {
    for (const char* key : kAllRewardKeys) {
      prefs_.SetInt(key, 1);
      prefs_.SetInt(std::string(key) + "_First_Drop", 1);
    }
    prefs_.SetInt(tutorial_keys::kIntroductionCompleted, 1);
    prefs_.SetInt(UnsupportedDevicePrefs::kKey, 1);
    OpenAsIs(faceTracking);
  }
  /// The room with the preferences as they are; `faceTracking` unset: no face-tracking system.
  void OpenAsIs(std::optional<bool> faceTracking) {
    WorldOptions o;
    o.preferences = &prefs_;
    o.wallClock = &clock_;
    o.randomSeed = 5;
    world_ = std::make_unique<World>(o);
    input_ = &world_->AddSystem<InputSystem>();
    if (faceTracking) world_->AddSystem<FaceTrackingSupport>().provider = *faceTracking;
    world_->RegisterScene(scene_names::kMeta, [](World& w) {
      Object& cam = w.CreateObject("Main Camera");
      cam.SetTag("MainCamera");
      cam.transform().SetPosition({0, 0, -10});
      cam.AddComponent<Camera>().orthographicSize = 5.0f;
      BuildPetRoomContent(w);
    });
    world_->LoadSceneNow(scene_names::kMeta);
    Step(0.05);
    pet_ = world_->FindAnyObject<PetManager>();
    pet_->roamManager->SetEnabled(false);  // the pet stays where the test expects it
    Step(1.6);  // the containers fill (0.45 s + 0.5 s + 0.2 s)
  }
  bool Tap(const char* name) {
    auto p = LocateRoomButton(*world_, name);
    if (!p) return false;
    input_->Push(TouchDown{0, *p});
    Step(0.1);
    input_->Push(TouchUp{0, *p, false});
    Step(1.0 / 60);
    return true;
  }
  void Step(double seconds) { world_->Run(static_cast<int>(seconds * 60 + 0.5), 1.0 / 60); }
  Vec2 Screen(Vec3 p) const { return Camera::Main(*world_)->WorldToScreenPoint(p); }
  void Down(Vec3 p) {
    input_->Push(TouchDown{0, Screen(p)});
    Step(1.0 / 60);
  }
  void Move(Vec3 p, double seconds = 0.1) {
    input_->Push(TouchMove{0, Screen(p)});
    Step(seconds);
  }
  void Up(Vec3 p) {
    input_->Push(TouchUp{0, Screen(p), false});
    Step(1.0 / 60);
  }
  /// The item of `tag` lying in its container now.
  DraggableItem* InContainer(const char* tag) {
    for (DraggableItem* d : world_->FindObjects<DraggableItem>())
      if (d->object().CompareTag(tag) && !d->itemPlatform && !d->isTouching()) return d;
    return nullptr;
  }
  int Count(const char* tag) {
    int n = 0;
    for (DraggableItem* d : world_->FindObjects<DraggableItem>()) n += d->object().CompareTag(tag) && !d->destroying();
    return n;
  }

  Preferences prefs_;
  ManualWallClock clock_;
  std::unique_ptr<World> world_;
  InputSystem* input_ = nullptr;
  PetManager* pet_ = nullptr;
};

TEST_F(Dragging, AnItemFollowsTheFingerOneToOneHalfAUnitAboveIt) {
  Open();
  DraggableItem* food = InContainer(item_tags::kFood);
  ASSERT_NE(food, nullptr);
  const Vec3 start = food->transform().position();
  Down(start);
  ASSERT_TRUE(food->isTouching());
  Move(start + Vec3{1, 0, 0}, 0.2);
  const Vec3 at = food->transform().position();
  EXPECT_NEAR(at.x, start.x + 1.0f, 0.02f);
  EXPECT_NEAR(at.y, start.y + 0.5f, 0.02f);
  EXPECT_EQ(food->object().layer(), room_layers::kHeld);
  EXPECT_EQ(food->body()->bodyType(), physics2d::BodyType2D::Kinematic);
  // The bowl grows a new one behind the taken one.
  Step(0.8);
  EXPECT_EQ(Count(item_tags::kFood), 2);
}

TEST_F(Dragging, FoodLetGoAtThePetIsEatenAndOnTheFloorLandsOnItsOwnPlatform) {
  Open();
  DraggableItem* food = InContainer(item_tags::kFood);
  ASSERT_NE(food, nullptr);
  Down(food->transform().position());
  const Vec3 mouth = pet_->transform().position() + Vec3{0, -0.7f, 0};  // lifted 0.5 into the reach
  Move(mouth, 0.3);
  Up(mouth);
  Step(0.5);
  EXPECT_TRUE(food->destroying() || !food->object().activeInHierarchy()) << "the pet ate it";
  EXPECT_TRUE(TutorialPlayerPrefUtils::IsFoodDragAndDropCompleted(prefs_));
  EXPECT_FALSE(pet_->stateManager()->IsNeeded(PetNeed::Food));

  // The next one, carried to the front right of the room and let go: it falls onto a
  // platform at its shadow, drawn in front of the food bowl.
  Step(0.5);
  DraggableItem* second = InContainer(item_tags::kFood);
  ASSERT_NE(second, nullptr);
  Down(second->transform().position());
  const Vec3 floorAbove{4.0f, -2.4f, 0};
  Move(floorAbove, 0.3);
  Up(floorAbove);
  const Vec3 drop = second->dropPos;
  EXPECT_NEAR(drop.y, floorAbove.y + 0.5f - kCarryHeight, 0.05f);  // below the carried item
  Step(1.5);
  ASSERT_TRUE(second->itemPlatform);
  EXPECT_NEAR(second->itemPlatform->transform().position().y, drop.y - 0.15f, 1e-3f);
  EXPECT_EQ(second->object().layer(), room_layers::kDropped);
  EXPECT_EQ(second->body()->bodyType(), physics2d::BodyType2D::Dynamic);
  EXPECT_EQ(second->GetSpriteOrder(), RoomBehaviour::instance()->GetSpriteOrderFromYPos(drop.y));
  // Resting on the platform: its collider's bottom on the platform's top.
  const float bottom = second->transform().position().y - 0.95f * 0.8f * 0.5f;
  EXPECT_NEAR(bottom, drop.y - 0.15f + 0.05f, 0.06f);
}

TEST_F(Dragging, AnItemLetGoAboveOneInItsContainerFallsPastIt) {
  Open();
  DraggableItem* soap = InContainer(item_tags::kSoap);
  DraggableItem* toy = InContainer(item_tags::kToy);
  ASSERT_TRUE(soap && toy);
  const Vec3 above = soap->transform().position() + Vec3{0, 0.9f, 0};
  Down(toy->transform().position());
  Move(above - Vec3{0, 0.5f, 0}, 0.4);
  Up(above - Vec3{0, 0.5f, 0});
  Step(1.5);
  // Its shadow lay in the bath's band: it falls into the bath, past the soap on the rim.
  EXPECT_EQ(toy->GetSpriteOrder(), RoomConstants::inFrontOfToyContainerInsideBathSortingOrder);
  EXPECT_LT(toy->transform().position().y, soap->transform().position().y - 0.3f) << "it rested on the soap";
}

TEST_F(Dragging, TheSoapScrubsThePetAndAlwaysGoesBackToTheBath) {
  Open();
  DraggableItem* soap = InContainer(item_tags::kSoap);
  ASSERT_NE(soap, nullptr);
  const Vec3 home = soap->transform().position();
  Down(home);
  EXPECT_EQ(soap->GetSpriteOrder(), RoomConstants::soapOnHandSortingOrder);
  const Vec3 head = pet_->transform().position() + Vec3{0, -0.3f, 0};
  Move(head, 0.3);
  for (int i = 0; i < 8; ++i) Move(head + Vec3{i % 2 ? 0.4f : -0.4f, 0, 0}, 0.2);
  EXPECT_TRUE(TutorialPlayerPrefUtils::IsDragAndScrubCompleted(prefs_)) << "a second of scrubbing";
  // Let go anywhere (here on the floor far from the pet): back to the bath, never thrown.
  Move({5.0f, -2.0f, 0}, 0.2);
  Up({5.0f, -2.0f, 0});
  Step(0.8);
  EXPECT_NEAR(soap->transform().position().x, home.x, 0.01f);
  EXPECT_NEAR(soap->transform().position().y, home.y, 0.01f);
  EXPECT_EQ(soap->GetSpriteOrder(), RoomConstants::soapOnContainerSortingOrder);
  EXPECT_FALSE(soap->itemPlatform) << "it never lay on the floor";
}

TEST_F(Dragging, ASlowReleaseAtThePetIsPushedAsideExceptABalloon) {
  Open();
  auto* manager = world_->FindAnyObject<DroppedPlayItemManager>();
  ASSERT_NE(manager, nullptr);
  struct Case {
    DraggableItemType type;
    float dx;  // from the push area's centre
    bool pushed;
  };
  for (const Case& c : {Case{DraggableItemType::Toy, 0.2f, true}, Case{DraggableItemType::Drink, -0.3f, true},
                        Case{DraggableItemType::Toy, 0.8f, false}, Case{DraggableItemType::Balloon, 0.1f, false}}) {
    const Vec3 at = manager->transform().position() + Vec3{c.dx, 0, 0};
    Object& o = world_->Instantiate(*RoomItemTemplate(c.type), at);
    Step(1.0 / 60);
    auto* item = o.GetComponent<DraggableItem>();
    item->dropPos = at - Vec3{0, 1.0f, 0};
    UserInteractionActions::TriggerDropItemOnGround({at.x, at.y}, o);
    Step(0.05);
    const float vx = item->body()->velocity().x;
    if (c.pushed) EXPECT_GT(vx * (c.dx >= 0 ? 1 : -1), 1.0f) << static_cast<int>(c.type) << " " << c.dx;
    else EXPECT_NEAR(vx, 0.0f, 0.05f) << static_cast<int>(c.type) << " " << c.dx;
    o.Destroy();
  }
}

TEST_F(Dragging, TheBalloonPumpsPopsDetachesAndIsReleased) {
  Open();
  int pumps = 0, pops = 0, drops = 0;
  auto a = BalloonPumpSfxActions::onPumpStart.Subscribe([&] { ++pumps; });
  auto b = BalloonPumpSfxActions::onPop.Subscribe([&] { ++pops; });
  auto c = UserInteractionActions::onDropItem.Subscribe([&](Vec2, Object& o) { drops += o.CompareTag(item_tags::kBalloon); });
  auto balloonIn = [&] { return dynamic_cast<BalloonDraggableItem*>(InContainer(item_tags::kBalloon)); };

  // Held 4 s without moving: it grows to its full size and pops; the tank makes a new one.
  BalloonDraggableItem* balloon = balloonIn();
  ASSERT_NE(balloon, nullptr);
  const Vec3 grip = balloon->GetVisualPosition();
  Down(grip);
  EXPECT_TRUE(balloon->pumpingAir());
  Step(2.0);
  EXPECT_NEAR(balloon->transform().localScale().x, 0.4f + 0.8f * 0.5f, 0.03f);
  Step(2.1);
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(pops, 1);
  Up(grip);
  Step(0.8);
  balloon = balloonIn();
  ASSERT_NE(balloon, nullptr) << "the tank grows a new balloon";

  // About 0.8 units of finger movement while pumping takes it out; it follows the finger.
  Down(balloon->GetVisualPosition());
  Step(1.0);
  const Vec3 from = balloon->GetVisualPosition();
  Move(from + Vec3{0.8f, 0.1f, 0}, 0.05);
  EXPECT_FALSE(balloon->pumpingAir());
  EXPECT_TRUE(balloon->isTouching());
  Move(from + Vec3{3.0f, 0.1f, 0}, 0.3);
  EXPECT_GT(balloon->transform().position().x, from.x + 2.0f);
  // Limits: carried far up or down it stays inside them, by its own size.
  Move({-2.0f, 40.0f, 0}, 0.2);
  EXPECT_NEAR(balloon->transform().position().y, balloon->topLimit - balloon->transform().localScale().y, 0.02f);
  Move({-2.0f, -40.0f, 0}, 0.2);
  EXPECT_NEAR(balloon->transform().position().y, balloon->bottomLimit + balloon->transform().localScale().y, 0.02f);
  Move({3.5f, -1.0f, 0}, 0.2);
  Up({3.5f, -1.0f, 0});
  EXPECT_EQ(drops, 1);
  Step(0.3);
  // A short tap on the balloon out of its tank pops it.
  const Vec3 p = balloon->GetVisualPosition();
  Down(p);
  Step(0.1);
  Up(p);
  EXPECT_EQ(pops, 2);
  EXPECT_EQ(drops, 1);

  // Let go while pumping: released 0.02 s later as if dropped, with a small push to the left.
  Step(0.6);
  balloon = balloonIn();
  ASSERT_NE(balloon, nullptr);
  const float x0 = balloon->transform().position().x;
  Down(balloon->GetVisualPosition());
  Step(0.5);
  Up(balloon->GetVisualPosition());
  EXPECT_EQ(drops, 1);
  Step(0.05);
  EXPECT_EQ(drops, 2);
  Step(0.5);
  EXPECT_LT(balloon->transform().position().x, x0 - 0.01f);
}

TEST_F(Dragging, TheFloorLineGivesTheDrawingOrderAndTheContainersAnItemMayFallInto) {
  Open();
  const RoomBehaviour& room = *RoomBehaviour::instance();
  const RoomContainerLayout l;
  struct Case {
    float y;
    int order;
  };
  for (const Case& c : {Case{l.back, -13}, Case{l.toyContainerFront, -13}, Case{l.toyContainerFront - 0.01f, -8},
                        Case{l.bathFront, -8}, Case{l.bathFront - 0.01f, -5}, Case{l.petFeet, -5},
                        Case{l.petFeet - 0.01f, 90}, Case{l.foodContainerFront, 90}, Case{l.foodContainerFront - 0.01f, 100},
                        Case{l.front, 100}})
    EXPECT_EQ(room.GetSpriteOrderFromYPos(c.y), c.order) << c.y;

  // Index order: food bowl, toy box, bath, bath water, drink box, balloon tank.
  auto* manager = world_->FindAnyObject<DroppedPlayItemManager>();
  auto& physics = physics2d::Physics2D::Of(*world_);
  struct Rule {
    int order;
    std::array<bool, 6> hits;
  };
  for (const Rule& r : {Rule{-13, {false, true, true, true, false, false}}, Rule{-8, {false, false, true, true, false, false}},
                        Rule{-5, {}}, Rule{0, {false, false, false, false, false, true}},
                        Rule{90, {true, false, false, false, true, false}}, Rule{100, {}},
                        Rule{42, {true, true, true, true, true, true}}}) {
    Object& o = world_->Instantiate(*RoomItemTemplate(DraggableItemType::Toy), Vec3{0, 3, 0});
    Step(1.0 / 60);
    auto* item = o.GetComponent<DraggableItem>();
    item->SetSpriteOrder(r.order);
    manager->ApplyContainerRule(*item);
    const auto containers = room.ContainerColliders();
    for (size_t i = 0; i < containers.size(); ++i)
      EXPECT_EQ(!physics.GetIgnoreCollision(*item->col(), *containers[i]), r.hits[i]) << r.order << " container " << i;
    o.Destroy();
  }
}

TEST_F(Dragging, TheGamePanelOpensClosesLocksTheFaceGamesAndLaunches) {
  for (bool faces : {false, true}) {
    prefs_.DeleteAll();
    Open(faces);
    auto* panel = world_->FindAnyObject<MinigamePanelTutorial>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(LocateRoomButton(*world_, "TomatoButton")) << "hidden until the toggle opens it";
    // A need shown for an item not earned today lights its game's button.
    Object* kiwi = world_->FindIncludingInactive("KiwiButton");
    ASSERT_NE(kiwi, nullptr);
    auto tap = [&](const char* name) {
      auto p = LocateRoomButton(*world_, name);
      if (!p) return false;
      input_->Push(TouchDown{0, *p});
      Step(0.1);
      input_->Push(TouchUp{0, *p, false});
      Step(1.0 / 60);
      return true;
    };
    ASSERT_TRUE(tap("GameListButton"));
    Step(0.8);
    EXPECT_TRUE(panel->shown());
    EXPECT_EQ(LocateRoomButton(*world_, "KiwiButton").has_value(), faces);
    EXPECT_EQ(LocateRoomButton(*world_, "GrapesButton").has_value(), faces);
    EXPECT_TRUE(LocateRoomButton(*world_, "BarriteBunnyButton"));
    // A touch elsewhere in the room closes it.
    Down({-3, 2, 0});
    Up({-3, 2, 0});
    Step(0.8);
    EXPECT_FALSE(panel->shown());
    EXPECT_FALSE(kiwi->activeSelf());
  }
  // Launching: through the room's loader, "Game_To_Open" then the transition scene.
  world_->CreateObject("MetaController").AddComponent<MetaMiniGamesLoader>();
  world_->RegisterScene(scene_names::kMetaMiniTransition, [](World&) {});
  UserInteractionActions::TriggerDisplayMiniGameButtons();
  Step(0.8);
  auto p = LocateRoomButton(*world_, "TitaniteToucanButton");
  ASSERT_TRUE(p);
  input_->Push(TouchDown{0, *p});
  Step(0.1);
  input_->Push(TouchUp{0, *p, false});
  Step(0.6);
  EXPECT_EQ(prefs_.GetString(pref_keys::kGameToOpen), "TitaniteToucan");
  EXPECT_EQ(world_->activeSceneName(), scene_names::kMetaMiniTransition);
}

TEST_F(Dragging, ThePoopTutorialsHandTapsThePoopTheRoomPlaced) {
  for (const char* key : {tutorial_keys::kFoodDragAndDropCompleted, tutorial_keys::kDragAndScrubCompleted,
                          tutorial_keys::kTapHoldDragCompleted})
    prefs_.SetInt(key, 1);
  Open();
  auto* props = TertiartyInteractableManager::instance();
  ASSERT_NE(props, nullptr);
  Object* poop = props->poops[1].get();
  ASSERT_TRUE(poop && poop->activeSelf()) << "the room places the second poop";
  Object* hand = world_->FindIncludingInactive("PoopTapTutorial");
  ASSERT_TRUE(hand && hand->activeSelf());
  auto* item = hand->GetComponent<TutorialItem>();
  EXPECT_TRUE(item->visible());
  EXPECT_NEAR(item->startTarget.x, poop->transform().position().x, 1e-4f);
  EXPECT_NEAR(item->startTarget.y, poop->transform().position().y, 1e-4f);
  const Vec3 at = hand->transform().position() - item->offset;
  EXPECT_LT(std::abs(at.x - poop->transform().position().x) + std::abs(at.y - poop->transform().position().y), 0.05f);
}

TEST_F(Dragging, NeedGlowOnlyForItemsNotEarnedToday) {
  Open();
  prefs_.SetInt(reward_keys::kFood, -1);
  // A fresh room where the food is not earned: hunger lights the burger game's button.
  world_.reset();
  WorldOptions o;
  o.preferences = &prefs_;
  o.wallClock = &clock_;
  world_ = std::make_unique<World>(o);
  world_->AddSystem<InputSystem>();
  world_->RegisterScene(scene_names::kMeta, [](World& w) { BuildPetRoomContent(w); });
  world_->LoadSceneNow(scene_names::kMeta);
  Step(0.1);
  Object* food = world_->FindIncludingInactive("TomatoButtonGlow");
  Object* soap = world_->FindIncludingInactive("KiwiButtonGlow");
  ASSERT_TRUE(food && soap);
  NotificationActions::TriggerPetHungry();
  NotificationActions::TriggerPetDirty();
  Step(0.05);
  EXPECT_TRUE(food->activeSelf());
  EXPECT_FALSE(soap->activeSelf()) << "the soap is earned today";
  // With the list closed the toggle glows around itself (twice its scale); opening the list
  // shrinks it away with the toggle, and the buttons' own glows show.
  Object* toggle = world_->FindIncludingInactive("GameListButton");
  Object* toggleGlow = world_->FindIncludingInactive("GameListButtonGlow");
  ASSERT_TRUE(toggle && toggleGlow);
  EXPECT_TRUE(toggleGlow->activeInHierarchy());
  EXPECT_NEAR(toggleGlow->transform().position().x, toggle->transform().position().x, 1e-4f);
  EXPECT_NEAR(toggleGlow->transform().localScale().x, 2.0f, 1e-4f);
  UserInteractionActions::TriggerDisplayMiniGameButtons();
  Step(1.0);
  EXPECT_LT(toggleGlow->transform().localScale().x, 0.01f);
  EXPECT_NEAR(food->transform().localScale().x, 2.0f, 1e-3f);
  UserInteractionActions::TriggerHideMiniGameButtons();
  Step(1.0);
  EXPECT_NEAR(toggleGlow->transform().localScale().x, 2.0f, 1e-4f);
}

TEST_F(Dragging, WithoutANeedTheToggleDoesNotGlow) {
  Open();
  Object* toggleGlow = world_->FindIncludingInactive("GameListButtonGlow");
  ASSERT_NE(toggleGlow, nullptr);
  NotificationActions::TriggerPetHungry();  // the food is earned today: no glow anywhere
  Step(0.1);
  EXPECT_FALSE(toggleGlow->activeSelf());
}

TEST_F(Dragging, TheUnsupportedDeviceNoticeShowsOnceHoldsTheFillAndGivesSoapAndToy) {
  // Only a device known to lack face tracking shows it, and only until it has been shown.
  struct Case {
    std::optional<bool> faces;
    bool shownBefore;
    bool shows;
  };
  for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{std::nullopt, false, false},
                        Case{false, true, false}}) {
    world_.reset();  // a room left during its welcome would mark the welcome seen
    world_.reset();
  prefs_.DeleteAll();
    prefs_.SetInt(tutorial_keys::kIntroductionCompleted, 1);
    if (c.shownBefore) prefs_.SetInt(UnsupportedDevicePrefs::kKey, 1);
    OpenAsIs(c.faces);
    auto* notice = world_->FindAnyObject<UnsupportedDevicePanel>(true);
    EXPECT_EQ(notice && notice->open(), c.shows) << c.faces.value_or(-1) << c.shownBefore;
  }
  // The first visit on a device without face tracking, nothing earned yet.
  world_.reset();
  prefs_.DeleteAll();
  prefs_.SetInt(tutorial_keys::kIntroductionCompleted, 1);
  OpenAsIs(false);
  auto* notice = world_->FindAnyObject<UnsupportedDevicePanel>(true);
  ASSERT_TRUE(notice && notice->open());
  EXPECT_TRUE(UnsupportedDevicePrefs::IsPanelOpened(prefs_)) << "written as it is shown";
  EXPECT_FALSE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kSoap)) << "not before it is answered";
  // While it is open the room's other buttons cannot be reached.
  auto* toggle = world_->FindIncludingInactive("GameListButton")->GetComponent<RoomButton>();
  input_->Push(TouchDown{0, toggle->ScreenCentre()});
  Step(0.1);
  input_->Push(TouchUp{0, toggle->ScreenCentre(), false});
  Step(0.8);
  EXPECT_FALSE(world_->FindAnyObject<MinigamePanelTutorial>()->shown());
  ASSERT_TRUE(Tap("UnsupportedDeviceOkButton"));
  Step(0.5);
  EXPECT_FALSE(notice->open());
  EXPECT_FALSE(notice->object().activeSelf());
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kSoap));
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(prefs_, reward_keys::kToy));
  EXPECT_FALSE(UIManagerExerciseTurnOnOff::IsOn(prefs_, UIManagerExerciseTurnOnOff::kIsSoapOn));
  EXPECT_FALSE(UIManagerExerciseTurnOnOff::IsOn(prefs_, UIManagerExerciseTurnOnOff::kIsToyOn));
  // The room fills now: both drop into their containers this visit.
  Step(3.0);
  EXPECT_TRUE(InContainer(item_tags::kSoap));
  EXPECT_TRUE(InContainer(item_tags::kToy));
  EXPECT_FALSE(InContainer(item_tags::kFood));

  // The first visit ever: the welcome plays first, then the notice.
  world_.reset();
  prefs_.DeleteAll();
  OpenAsIs(false);
  notice = world_->FindAnyObject<UnsupportedDevicePanel>(true);
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->open()) << "the welcome is still running";
  Step(world_->FindAnyObject<TutorialManager>()->welcomeDelay + 2.0);
  EXPECT_TRUE(notice->open());
}

}  // namespace
}  // namespace pp
