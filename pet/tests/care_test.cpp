// The pet's care: reactions to each released item, soap scrubbing, and headless pictures of
// both pets in their main states.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/pet/character_actions.h"
#include "pp/pet/cleanable.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/pet_manager.h"
#include "pp/pet/pet_room.h"
#include "pp/pet/pet_state_manager.h"
#include "pp/pet/room_props.h"
#include "pp/pet/user_interaction.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/camera.h"
#include "pp/render/render_system.h"

namespace pp {
namespace {
namespace chr = std::chrono;

// Each test plays in its own small world with a fixed random seed and a clock set by hand. Tests
// that go through a table call SetUp again for every row, so it has to work repeatedly and not
// just once per test.
class PetRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With the time zone pinned to UTC, 18:00 on this clock is also 18:00 local time, which the
    // stored clean date relies on.
    clock_.Set(chr::sys_days(chr::year(2025) / 7 / 4) + chr::hours(18));
    // The old world goes before the preferences are cleared, so nothing it may write while being
    // torn down reaches the next case.
    world_.reset();
    prefs_.DeleteAll();
    WorldOptions o;
    o.preferences = &prefs_;
    o.wallClock = &clock_;
    o.randomSeed = 11;
    world_ = std::make_unique<World>(o);
  }
  PetManager& MakePet(PetKind kind = PetKind::Cat) {
    Object& pet = BuildPet(*world_, kind, {0, 0, 0});
    // One frame passes before the manager is handed out, so tests act on a pet that is already
    // part of a running world.
    world_->Frame(0.02);
    return *pet.GetComponent<PetManager>();
  }
  // Adding 0.5 rounds to the nearest whole frame, so a quotient just under 52 for 1.04 s still
  // gives 52 frames instead of 51.
  void Run(double seconds) { world_->Run(static_cast<int>(seconds / 0.02 + 0.5), 0.02); }
  Object& Item(const char* tag) {
    Object& o = world_->CreateObject(std::string("Item ") + tag);
    o.SetTag(tag);
    o.transform().SetPosition({50, 50, 0});  // far from the reach area: range is set by the test
    return o;
  }

  Preferences prefs_;
  ManualWallClock clock_;
  std::unique_ptr<World> world_;
};

// Drops one item per row straight through the drop event, with the pet's two flags set by hand,
// and checks four results: the animator trigger, the ground event, the stored care date and the
// need.
TEST_F(PetRoom, EachReleasedItemTakesItsTransition) {
  struct Case {
    const char* what;
    const char* tag;
    bool inRange, uninterruptible;
    const char* trigger;  // set on the animator, or null
    const char* dateKey;  // care stored, or null
    bool dropOnGround;
  } cases[] = {
      {"food in reach is eaten", item_tags::kFood, true, false, "Pet_Gulp", "last_eat_date", false},
      {"food outside reach goes to the tray", item_tags::kFood, false, false, "Pet_Food_Drop_To_Tray", nullptr, true},
      {"food during a drink lands on the ground", item_tags::kFood, true, true, nullptr, nullptr, true},
      {"toy in reach is played with", item_tags::kToy, true, false, "Pet_Playing", "last_play_date", false},
      {"toy outside reach", item_tags::kToy, false, false, nullptr, nullptr, true},
      {"drink in reach", item_tags::kDrink, true, false, "Pet_Drink", "last_drink_date", false},
      {"drink during play", item_tags::kDrink, true, true, nullptr, nullptr, true},
      {"balloon in reach", item_tags::kBalloon, true, false, "Pet_Balloon_Interaction", "last_balloon_date", false},
      {"balloon outside reach", item_tags::kBalloon, false, false, nullptr, nullptr, true},
      {"soap released stops the cleaning", item_tags::kSoap, false, false, "Pet_Stop_Cleaning", nullptr, false},
      {"anything else is ignored", "Untagged", true, false, nullptr, nullptr, false},
  };
  const char* allTriggers[] = {"Pet_Gulp", "Pet_Food_Drop_To_Tray", "Pet_Playing", "Pet_Drink", "Pet_Balloon_Interaction",
                               "Pet_Stop_Cleaning"};
  for (const Case& c : cases) {
    // A fresh world and empty preferences for each row; a care date left by the row before would
    // make a need look met.
    SetUp();
    PetManager& pet = MakePet();
    auto* animator = pet.GetComponent<anim::Animator>();
    // Clears what the pet's start may have set, so a trigger found afterwards comes from the drop.
    for (const char* t : allTriggers) animator->ResetTrigger(t);
    // Set by hand because the item lies at (50, 50), where the reach area cannot report it.
    pet._itemInRange = c.inRange;
    pet._isInUninterruptableState = c.uninterruptible;
    int ground = 0;
    auto g = UserInteractionActions::onDropItemOnGround.Subscribe([&](Vec2, Object&) { ++ground; });
    UserInteractionActions::TriggerDropItem({0, 0}, Item(c.tag));
    // All triggers are checked, so an extra one fails as well as a missing one. The null test
    // comes first because building a std::string from null is undefined.
    for (const char* t : allTriggers) EXPECT_EQ(animator->IsTriggerSet(t), c.trigger && std::string(c.trigger) == t) << c.what << ": " << t;
    EXPECT_EQ(ground, c.dropOnGround ? 1 : 0) << c.what;
    // Only the row's own need may have a stored date and be met. With no date stored the need
    // remains, so a refused item must leave all of them open.
    for (const PetNeedInfo& n : kPetNeeds) {
      const bool cared = c.dateKey && std::string(c.dateKey) == n.dateKey;
      EXPECT_EQ(prefs_.HasKey(n.dateKey), cared) << c.what << ": " << n.dateKey;
      EXPECT_EQ(pet.stateManager()->IsNeeded(n.need), !cared) << c.what << ": " << n.name;
    }
  }
}

TEST_F(PetRoom, PlayAndDrinkHoldThePetUntilTheirStatesEnd) {
  PetManager& pet = MakePet();
  Run(3.0);  // welcome done
  pet._itemInRange = true;
  UserInteractionActions::TriggerDropItem({0, 0}, Item(item_tags::kDrink));
  Run(0.1);
  EXPECT_TRUE(pet._isInUninterruptableState);
  EXPECT_FALSE(pet.stateManager()->canShowBubble());
  // Put back in range so that the food can only be refused because of the drink still going on.
  pet._itemInRange = true;
  UserInteractionActions::TriggerDropItem({0, 0}, Item(item_tags::kFood));
  EXPECT_TRUE(pet.stateManager()->IsNeeded(PetNeed::Food)) << "no eating while drinking";
  Run(2.5);  // the drink state has been left
  EXPECT_FALSE(pet._isInUninterruptableState);
  EXPECT_TRUE(pet.stateManager()->canShowBubble());
  // The drink was taken and the food refused, so hunger is the need that comes back once the
  // bubble is allowed again.
  EXPECT_EQ(pet.stateManager()->shownNeed(), PetNeed::Food);
  // The food need is shown again, on the pet too.
  EXPECT_EQ(pet.GetComponent<anim::Animator>()->currentStateName(), "Pet_Hungry");
}

// The soap's squared movement per frame, from 0.0004 to 0.04, is mapped linearly to a pitch from
// 0.85 to 1.35. A step of 0.1 gives 0.01 squared, which is 0.0096 / 0.0396 = 0.242 of the range
// and a pitch of about 0.971.
TEST_F(PetRoom, SoapPitchFollowsTheScrubRanges) {
  struct Case {
    float stepPerFrame;  // world units the soap moves each frame
    bool sounds;
    // For the silent row this is the pitch reported before any sound has played.
    float pitch;
  } cases[] = {{0.01f, false, 1.0f},  // 0.0001 squared: below the range, silent
               {0.02f, true, 0.85f},  // 0.0004: the range's low end, lowest pitch
               {0.1f, true, 0.85f + (0.01f - 0.0004f) / (0.04f - 0.0004f) * 0.5f},
               {0.2f, true, 1.35f},   // 0.04: top of the range
               {0.8f, true, 1.35f}};  // beyond the range: clamped
  for (const Case& c : cases) {
    SetUp();
    Object& pet = world_->CreateObject("Pet");
    auto& cleanable = pet.AddComponent<Cleanable>();
    Object& soapObject = world_->CreateObject("Soap");
    auto& soap = soapObject.AddComponent<Soap>();
    world_->Frame(0.02);
    soap.Scrubbing(cleanable);
    // The soap starts at the origin and i starts at 1, so each of the three frames moves it by
    // exactly one step. Three moving frames with one sound also show the cooldown at work.
    for (int i = 1; i <= 3; ++i) {
      soapObject.transform().SetPosition({c.stepPerFrame * static_cast<float>(i), 0, 0});
      world_->Frame(0.02);
    }
    EXPECT_EQ(soap.scrubSounds(), c.sounds ? 1 : 0) << c.stepPerFrame << " (the cooldown holds the next ones)";
    EXPECT_NEAR(soap.lastPitch(), c.pitch, 1e-4f) << c.stepPerFrame;
    soap.StopScrubbing();
    EXPECT_FALSE(soap.scrubbing());
  }
}

// Scrubbing time adds up over contacts: 1.04 + 1.0 = 2.04 s in the first and 2.1 s in the second
// make 4.14 s. Neither contact reaches four seconds alone, so losing the time at the exit would
// leave the pet dirty.
TEST_F(PetRoom, ScrubbingFourSecondsOverTwoContactsCleansThePet) {
  PetManager& pet = MakePet();
  Cleanable& dirt = *pet.cleanable();
  // Removing the dirt first gives GetDirty a clean pet to start from, whatever the build left on
  // it.
  dirt.RemoveDirt();
  dirt.GetDirty();
  EXPECT_GE(dirt.dirtCount, 3);
  EXPECT_LE(dirt.dirtCount, 5);  // six spots: 3..5 visible
  int scrubTutorial = 0;
  auto t = MetaTutorialActions::onScrubSoapFinished.Subscribe([&] { ++scrubTutorial; });
  pet.SoapEnteredInRange();
  // Just past one second of scrubbing, which finishes the scrub tutorial long before the pet is
  // clean.
  Run(1.04);
  EXPECT_EQ(scrubTutorial, 1);
  EXPECT_TRUE(TutorialPlayerPrefUtils::IsDragAndScrubCompleted(prefs_));
  EXPECT_TRUE(dirt.isDirty);
  Run(1.0);
  pet.SoapExitRange();
  // Leaving too early must not count as cleaned.
  EXPECT_FALSE(pet._cleaned);
  Run(1.0);  // not scrubbed meanwhile
  pet.SoapEnteredInRange();
  Run(2.1);
  EXPECT_FALSE(dirt.isDirty);
  // Still one: the second contact scrubs for over a second too, but does not finish the tutorial
  // again.
  EXPECT_EQ(scrubTutorial, 1);
  EXPECT_TRUE(pet._cleaned);
  // The clock is moved only by hand, so the stored time is still the one from SetUp although the
  // world has run on.
  EXPECT_EQ(prefs_.GetString("last_clean_date"), "07/04/2025 18:00:00");
  auto* animator = pet.GetComponent<anim::Animator>();
  // Reset here so that the trigger seen below was set by the soap leaving a clean pet, not
  // earlier.
  animator->ResetTrigger("Pet_Happy");
  pet.SoapExitRange();
  EXPECT_TRUE(animator->IsTriggerSet("Pet_Happy"));
}

TEST_F(PetRoom, RoamingWaitsForTheFirstSecondAndWalksAwayFromTheLeftLimit) {
  PetManager& pet = MakePet();
  PetRoamManager& roam = *pet.roamManager;
  // With the frame from MakePet the world is at about 0.72 s here, inside the first second; the
  // 0.4 s further down takes it to 1.12 s, past it.
  Run(0.7);
  EXPECT_TRUE(roam.isBusy()) << "the welcome runs first";
  CharacterActions::TriggerEnterIdleAnim();
  EXPECT_TRUE(roam.isBusy()) << "idle events are ignored in the first second";
  Run(0.4);
  CharacterActions::TriggerEnterIdleAnim();
  EXPECT_FALSE(roam.isBusy());
  // Repeated because a single walk could go the right way by chance.
  for (int i = 0; i < 20; ++i) {
    // Back to half a unit inside the left limit each round, so the expected target can be worked
    // out from the limit alone.
    pet.transform().SetPosition({roam.roamLimitLeft + 0.5f, 0, 0});
    // Ends the previous round's walk, so that StartWalking has a free pet to send off.
    roam.ResetBusy();
    roam.StartWalking();
    EXPECT_EQ(roam.direction(), 1);
    EXPECT_GE(roam.targetX(), roam.roamLimitLeft + 0.5f + roam.smallestDistanceToWalk);
  }
}

// Here the physics contact sets the range flag, unlike the transition tests, which write it
// themselves.
TEST_F(PetRoom, ItemsReachThePetThroughPhysicsAndThePanel) {
  PetManager& pet = MakePet();
  Run(3.0);
  // A food item with a body falls through the reach area's trigger circle.
  Object& food = Item(item_tags::kFood);
  food.transform().SetPosition({0, 3.0f, 0});
  food.AddComponent<physics2d::Rigidbody2D>();
  food.AddComponent<physics2d::CircleCollider2D>(0.3f);
  bool reached = false;
  // Stops at the first contact so that the drop happens while the food is still in reach; without
  // one it gives up after 60 frames, or 1.2 s.
  for (int i = 0; i < 60 && !reached; ++i) {
    world_->Frame(0.02);
    reached = pet._itemInRange;
  }
  EXPECT_TRUE(reached) << "the trigger reports the falling item";
  UserInteractionActions::TriggerDropItem({0, 0}, food);
  EXPECT_FALSE(pet.stateManager()->IsNeeded(PetNeed::Food));

  // The developer panel's drink: earned today, carried into reach, drunk.
  GiveItemToPet(*world_, pet, DraggableItemType::Drink);
  Run(1.2);
  // The default of -1 tells a missing key from a stored 1.
  EXPECT_EQ(prefs_.GetInt(reward_keys::kDrink, -1), 1);
  EXPECT_FALSE(pet.stateManager()->IsNeeded(PetNeed::Drink));
  EXPECT_TRUE(pet._isInUninterruptableState);
}

// ----- pictures ---------------------------------------------------------------------------

TEST_F(PetRoom, HeadlessPicturesOfBothPetsInTheirMainStates) {
  const char* states[] = {"Pet_Idle", "Pet_Walk_Right", "Pet_Eat", "Pet_Drink", "Pet_Playing", "Pet_Happy",
                          "Pet_Idle_Cleaning", "Pet_Hungry", "Pet_Stroke", "Pet_Look_At_Food"};
  const char* dir = std::getenv("PP_BINARY_DIR");
  const std::filesystem::path out = std::filesystem::path(dir ? dir : ".") / "pet_pictures";
  std::filesystem::create_directories(out);
  for (PetKind kind : {PetKind::Cat, PetKind::Dog}) {
    // Kept per pet, so a picture is compared with the same pet's other states and not with the
    // other pet.
    std::vector<uint64_t> sums;
    for (const char* state : states) {
      SetUp();
      Object& cam = world_->CreateObject("Main Camera");
      cam.SetTag("MainCamera");
      cam.transform().SetPosition({0, 0, -10});
      auto& camera = cam.AddComponent<Camera>();
      camera.orthographicSize = 2.6f;
      camera.backgroundColor = Color::Hex(0xFFE7C2);
      auto& render = world_->AddSystem<RenderSystem>();
      world_->screen().width = 320;
      world_->screen().height = 320;
      Object& pet = BuildPet(*world_, kind, {0, -0.2f, 0});
      world_->Frame(0.02);
      // Both managers are switched off so that the animator stays in the state chosen by Play;
      // either could otherwise move the pet or change its state.
      pet.GetComponent<PetRoamManager>()->SetEnabled(false);  // stand still for the picture
      pet.GetComponent<PetManager>()->SetEnabled(false);
      // Dirt is added for the cleaning picture alone, to have something to clean in it.
      if (std::string(state) == "Pet_Idle_Cleaning") pet.GetComponent<Cleanable>()->GetDirty();
      pet.GetComponent<anim::Animator>()->Play(state);
      // Twenty frames into the state, so the picture shows its movement and not just its first
      // pose.
      Run(0.4);
      render.Render(*world_);
      const FrameBuffer& frame = render.frame();
      const std::string name = std::string(kind == PetKind::Cat ? "cat_" : "dog_") + state + ".png";
      ASSERT_TRUE(SaveFramePng(frame, out / name));
      // The pet covers the middle of the picture, and every state looks different.
      uint64_t sum = 0, petPixels = 0;
      for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
          const Rgba8 p = frame.At(x, y);
          // Multiplying by 31 at every pixel makes the sum depend on where a colour is, not only
          // on how often it occurs. Overflow simply wraps, as the type is unsigned.
          sum = sum * 31 + p.r + p.g * 7 + p.b * 13;
          if (p.r > 200 && p.g > 120 && p.g < 200 && p.b < 120) ++petPixels;  // orange or tan fur
        }
      // 5000 of the 320 x 320 = 102400 pixels is about 5 percent, enough to catch an empty or
      // badly framed picture.
      EXPECT_GT(petPixels, 5000u) << name;
      // Compared before its own sum is stored, so a picture never meets itself.
      for (uint64_t s : sums) EXPECT_NE(s, sum) << name << " looks like another state";
      sums.push_back(sum);
    }
  }
}

}  // namespace
}  // namespace pp
