// Room tutorials: the first-visit welcome, a hand hidden while the pet plays and shown again,
// completion flags that hold across a restart, and the queue driven by the containers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/pet/character_actions.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/tutorial_manager.h"

namespace pp {
namespace {

// Each test declares its Preferences as a local, while world_ belongs to the fixture and would
// outlive it. A test therefore has to reset world_ or open another room before the store goes out
// of scope. manager_ is set again by each Open and is not used after a reset.
class Tutorials : public ::testing::Test {
 protected:
  // Opening again replaces the room: the new World is built first, and the assignment then
  // destroys the old one. The delay is shortened before the first frame runs.
  void Open(Preferences& prefs) {
    WorldOptions o;
    o.preferences = &prefs;
    world_ = std::make_unique<World>(o);
    manager_ = &BuildRoomTutorials(*world_, {-1, -1.2f, 0}, {-1, 0.2f, 0});
    manager_->welcomeDelay = 0.5;
    world_->Frame(0.02);
  }
  // Converts seconds to 0.02 s frames, so 0.6 s gives 30. The added 0.5 rounds to the nearest
  // frame; plain truncation could lose one when the division lands just below a whole number.
  void Run(double seconds) { world_->Run(static_cast<int>(seconds / 0.02 + 0.5), 0.02); }

  std::unique_ptr<World> world_;
  TutorialManager* manager_ = nullptr;
};

TEST_F(Tutorials, TheFirstVisitWelcomesOnceAndLeavingEarlyStillCountsIt) {
  Preferences prefs;
  int welcomed = 0, finished = 0;
  auto a = MetaTutorialActions::onAppOpenedFirstTime.Subscribe([&] { ++welcomed; });
  auto b = MetaTutorialActions::onIntroFinished.Subscribe([&] { ++finished; });
  Open(prefs);
  EXPECT_FALSE(manager_->foodDragTutorial->object().activeSelf());
  Run(0.6);
  EXPECT_EQ(welcomed, 1);
  EXPECT_FALSE(TutorialPlayerPrefUtils::IsIntroductionCompleted(prefs));
  Run(2.0);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(TutorialPlayerPrefUtils::IsIntroductionCompleted(prefs));
  // The same store in a new room: 3 s is well past the 0.5 s delay, yet the count stays at 1.
  Open(prefs);
  Run(3.0);
  EXPECT_EQ(welcomed, 1);

  Preferences fresh;
  Open(fresh);
  // About 0.2 s in, the 0.5 s delay has not run out yet.
  Run(0.2);
  world_.reset();  // the child leaves the room during the welcome
  EXPECT_TRUE(TutorialPlayerPrefUtils::IsIntroductionCompleted(fresh));
}

TEST_F(Tutorials, AHandHiddenWhileThePetPlaysComesBack) {
  Preferences prefs;
  TutorialPlayerPrefUtils::PlayerOpenedAppSequenceCompleted(prefs);
  Open(prefs);
  MetaTutorialActions::TriggerStartRewardDragAndScrub({2, -1, 0});
  EXPECT_TRUE(TutorialPlayerPrefUtils::HasActiveTutorial(prefs));
  Run(1.2);
  TutorialItem& hand = *manager_->soapScrubTutorial;
  ASSERT_TRUE(hand.visible());
  CharacterActions::TriggerToyPlayStart();
  EXPECT_FALSE(hand.visible());
  EXPECT_TRUE(manager_->hasWaitingTutorial());
  Run(1.0);
  EXPECT_FALSE(hand.visible());
  // The hand has to be back as soon as this call returns; no frame runs before the check.
  CharacterActions::TriggerToyPlayComplete();
  EXPECT_TRUE(hand.visible());
  Run(6.0);
  EXPECT_GE(hand.loops(), 1);  // the scrub loop runs to its end and starts again

  // A drag-and-drop hand interrupted by drinking is dropped, not resumed.
  MetaTutorialActions::TriggerStartRewardDragAndDrop({-4, -3.3f, 0});
  Run(1.2);
  // Asserted so that the nullptr check below proves an interruption and not a hand that never
  // started.
  ASSERT_EQ(manager_->playingTutorial(), manager_->foodDragTutorial.get());
  CharacterActions::TriggerDrinkStart();
  EXPECT_EQ(manager_->playingTutorial(), nullptr);
  CharacterActions::TriggerDrinkComplete();
  EXPECT_FALSE(manager_->foodDragTutorial->visible());
  world_.reset();  // before the store it writes to
}

TEST_F(Tutorials, ACompletedTutorialStaysCompletedAfterARestart) {
  const auto dir = std::filesystem::temp_directory_path() / ("pp_tutorials_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The inner scope ends this store's life, so the second one can only learn of the completion
    // from the file.
    Preferences prefs(dir / "prefs");
    TutorialPlayerPrefUtils::PlayerOpenedAppSequenceCompleted(prefs);
    Open(prefs);
    MetaTutorialActions::TriggerStartRewardDragAndDrop({-4, -3.3f, 0});
    Run(1.2);
    EXPECT_TRUE(manager_->foodDragTutorial->visible());
    MetaTutorialActions::TriggerRewardDragAndDropFinished();
    EXPECT_FALSE(manager_->foodDragTutorial->object().activeSelf());
    world_.reset();
  }
  Preferences prefs(dir / "prefs");  // the next start of the game
  EXPECT_TRUE(TutorialPlayerPrefUtils::IsFoodDragAndDropCompleted(prefs));
  Open(prefs);
  MetaTutorialActions::TriggerStartRewardDragAndDrop({-4, -3.3f, 0});
  EXPECT_FALSE(TutorialPlayerPrefUtils::HasActiveTutorial(prefs));
  // Longer than the 1.2 s after which the hand was visible the first time.
  Run(1.5);
  EXPECT_FALSE(manager_->foodDragTutorial->object().activeSelf());
  world_.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pp
