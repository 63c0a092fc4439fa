// The burger builder driven by arm progress values written straight into its two cells: the
// taste table, the arm state machine and its holds, picking, dropping, the full burger, eating
// bite by bite and the monster's reactions; with screenshots of each stage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/games/burger/burger_game.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/arm_calibration_screen.h"
#include "pp/games/common/game_pause.h"
#include "pp/navigation/scene_names.h"
#include "pp/render/renderer.h"
#include "pp/testsupport/game_scene.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::burger {
namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 30.0;

TEST(BurgerTastes, TheNameGivesTheTasteAndFoldersDoNot) {
  EXPECT_EQ(TasteOf("/x/games/burger/chili_Hot.svg"), Taste::Spicy);
  EXPECT_EQ(TasteOf("icecube_Cold.svg"), Taste::Cold);
  EXPECT_EQ(TasteOf("sock_Disgusting.svg"), Taste::Disgusting);
  EXPECT_EQ(TasteOf("tomato_Sweet.svg"), Taste::Delicious);
  EXPECT_EQ(TasteOf("Hot_Cold.svg"), Taste::Spicy) << "tested in order";
  EXPECT_EQ(TasteOf("/home/Colder/Hotels/patty.svg"), Taste::None) << "a folder's name is not a taste";
  EXPECT_EQ(TasteOf("bread_top.svg"), Taste::None);
}

TEST(BurgerTastes, EachMixHasItsReaction) {
  struct Row {
    TasteCounts c;
    std::vector<std::string> expressions;  // in order, a second one a second later
    std::vector<MonsterFx> fx;
    bool burpRaisesFace;
  };
  using F = MonsterFx;
  const Row rows[] = {
      {{0, 0, 3, 1}, {"Disgusting"}, {F::Disgusted}, false},
      {{2, 1, 0, 1}, {"Spicy"}, {F::FlameBreath}, false},
      {{0, 2, 1, 1}, {"Cold"}, {F::ColdBreath}, false},
      {{1, 0, 0, 4}, {"Delicious"}, {F::LickLips}, false},
      {{2, 2, 1, 0}, {"BigBurp"}, {F::LongBurp}, true},                            // s = c, d != l
      {{1, 0, 1, 1}, {"SmallBurp", "Delicious"}, {F::Burp, F::LickLips}, false},  // s = l
      {{0, 0, 0, 0}, {"SmallBurp", "Delicious"}, {F::Burp, F::LickLips}, false},  // the empty burger
      {{2, 1, 2, 0}, {"BigBurp", "Disgusting"}, {F::LongBurp, F::Disgusted}, true},  // s = d
      {{1, 2, 0, 2}, {"SmallBurp", "Delicious"}, {F::Burp, F::LickLips}, false},     // c = l
      {{0, 2, 0, 2}, {"BigBurp", "Disgusting"}, {F::LongBurp, F::Disgusted}, true},  // s = d comes before c = l
      {{0, 2, 2, 1}, {"BigBurp"}, {F::None}, true},                                  // c = d, no sound
      {{0, 1, 2, 2}, {"BigBurp", "Disgusting"}, {F::LongBurp, F::Disgusted}, true},  // only d = l: otherwise
  };
  for (const Row& r : rows) {
    const auto steps = TasteReaction(r.c);
    const std::string name = "s" + std::to_string(r.c.spicy) + " c" + std::to_string(r.c.cold) + " d" +
                             std::to_string(r.c.disgusting) + " l" + std::to_string(r.c.delicious);
    ASSERT_EQ(steps.size(), r.expressions.size()) << name;
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].expression, r.expressions[i]) << name;
      EXPECT_EQ(steps[i].fx, r.fx[i]) << name;
      EXPECT_DOUBLE_EQ(steps[i].delay, i == 0 ? 0.0 : 1.0) << name;
    }
    EXPECT_EQ(steps[0].moveExpressions && steps[0].expressionsY == 180.0f, r.burpRaisesFace) << name;
  }
}

TEST(BurgerArms, RangeOfMotionIsTheWristsRiseAgainstTheShoulder) {
  // Hips at y = -0.5, shoulders at 0.1, wrist raised to 0.4: the rise reaches past 90 % of the
  // shoulder's height, so a full raise is 100 % wherever the hips are.
  const ArmRange r{0.4f, -0.5f, 0.1f};
  EXPECT_NEAR(ArmRangeOfMotion(r, 1.0f), 100.0f, 1e-3f);
  EXPECT_NEAR(ArmRangeOfMotion(r, 0.0f), 0.0f, 1e-3f) << "an arm at rest has no range";
  EXPECT_NEAR(ArmRangeOfMotion(r, 0.25f), 0.225f / 0.54f * 100.0f, 1e-2f);
  EXPECT_EQ(ArmRangeOfMotion({1, 1, 1}, 0.7f), 0.0f) << "no calibration: no NaN";
  EXPECT_EQ(ArmRangeOfMotion(r, NAN), 0.0f);
}

class BurgerGame : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    MakeWorld({.label = "burger-game", .shotPrefix = "burger_", .seed = 3, .frameSeconds = kFrame});
    // A short recording of a child standing at rest: the pose driver takes it in place of the
    // camera and loads no models (the arm values come from the test).
    vision::synth::Options rest;
    rest.exercise = vision::synth::Exercise::ShoulderFlexion;
    rest.reps = 0;
    rest.seconds = 0.5;
    world_->AddSystem<vision::movement::Replay>(vision::synth::Synthesize(rest), false);
    world_->screen().width = 540;
    world_->screen().height = 960;
    RegisterBurgerScene(*world_);
    connections_.push_back(WorkoutActions::onStartStaticHold.Subscribe([this] { ++holdsStarted_; }));
    connections_.push_back(WorkoutActions::onEndStaticHold.Subscribe([this] { ++holdsEnded_; }));
    world_->LoadSceneNow(catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName);
    if (auto* pages = world_->FindAnyObject<common::InstructionScreen>()) pages->Start();  // "Let's go!"
    world_->Run(3, kFrame);
    manager_ = world_->FindAnyObject<TomatoGameManager>();
    controls_ = world_->FindAnyObject<HandSelectionControls>();
    builder_ = world_->FindAnyObject<BurgerBuilder>();
    monster_ = world_->FindAnyObject<MonsterController>();
    ASSERT_TRUE(manager_ && controls_ && builder_ && monster_);
    // The test writes the arm cells that the tracking would write.
    if (auto* cells = world_->FindAnyObject<common::ArmProgressCells>()) cells->SetEnabled(false);
  }
  void TearDown() override {
    GameSceneTest::TearDown();
    vision::blazepose::BlazePoseSample::ResetPublished();
  }
  /// As if the calibration had just finished with the arms down: the screen hides and the
  /// play starts.
  void Start() {
    auto* screen = world_->FindAnyObject<common::ArmCalibrationScreen>();
    ASSERT_NE(screen, nullptr);
    for (Object* o : {screen->worldRoot.get(), screen->canvasRoot.get()})
      if (o) o->SetActive(false);
    screen->onFinished.Trigger();
    world_->Run(2, kFrame);  // the play starts with both arms down
    ASSERT_TRUE(TomatoGameManager::hasGameStarted);
    // Nobody is tracked here: the arm values come from the test, so no freezing for lost tracking.
    if (auto* lost = world_->FindAnyObject<common::TrackingLostPause>()) lost->SetEnabled(false);
    controls_->leftRange = controls_->rightRange = ArmRange{0.45f, -0.5f, 0.1f};  // as calibrated
    Arms(0.0f, 0.0f, 0.7);  // the trays come down
  }
  /// Holds both arms at (left, right) for `seconds`.
  void Arms(float left, float right, double seconds) {
    controls_->leftProgress->SetVal(left);
    controls_->rightProgress->SetVal(right);
    world_->Run(std::max(1, static_cast<int>(seconds / kFrame + 0.5)), kFrame);
  }
  /// One ingredient from `side`: raise for 0.7 s, lower fully, rest with both arms down.
  void TakeAndDrop(Side side) {
    const bool left = side == Side::Left;
    Arms(left ? 1.0f : 0.0f, left ? 0.0f : 1.0f, 0.7);
    Arms(0.0f, 0.0f, 0.6);
  }
  SpriteRenderer* Palm(Side s) const {
    auto* h = HandRaiseTransparencyController::instance.get();
    return h ? h->grabbed(s) : nullptr;
  }
  bool Holding(Side s) const {
    const SpriteRenderer* p = Palm(s);
    return p && p->object().activeSelf() && p->sprite;
  }

  int holdsStarted_ = 0, holdsEnded_ = 0;
  TomatoGameManager* manager_ = nullptr;
  HandSelectionControls* controls_ = nullptr;
  BurgerBuilder* builder_ = nullptr;
  MonsterController* monster_ = nullptr;
};

TEST_F(BurgerGame, NothingHappensBeforeTheStart) {
  Arms(1.0f, 0.0f, 1.0);
  EXPECT_FALSE(controls_->isLeftFullRaised);
  EXPECT_FALSE(Holding(Side::Left));
  EXPECT_EQ(holdsStarted_, 0);
}

TEST_F(BurgerGame, OneRaisedArmTakesTheIngredientAfterHalfASecondAndLoweringItDropsIt) {
  Start();
  const SpritePtr offered = builder_->container.leftContainer->sprite;
  ASSERT_TRUE(offered);
  EXPECT_NE(builder_->nextIngredientLeftIndex, builder_->nextIngredientRightIndex);

  // Up for 0.3 s and down again: cancelled with the let-go sound, nothing taken.
  Arms(1.0f, 0.0f, 0.3);
  EXPECT_TRUE(builder_->isSelectingIngredient);
  Arms(0.5f, 0.0f, 0.2);
  EXPECT_FALSE(builder_->isSelectingIngredient);
  EXPECT_EQ(fx_["BurgerLetGo"], 1);
  EXPECT_FALSE(Holding(Side::Left));
  EXPECT_EQ(controls_->rangeOfMotionValue->Value(), 0.0f) << "outside holds the cell reads 0";

  // Up for 0.6 s: taken into the left palm, the other tray goes up.
  Arms(1.0f, 0.0f, 0.6);
  EXPECT_TRUE(Holding(Side::Left));
  EXPECT_EQ(Palm(Side::Left)->sprite, offered);
  EXPECT_EQ(fx_["BurgerGrab"], 1);
  EXPECT_FALSE(builder_->container.leftContainer->enabled());
  EXPECT_GT(controls_->rangeOfMotionValue->Value(), 90.0f) << "a left hold records the left arm";
  EXPECT_EQ(holdsStarted_, 2);  // the cancelled raise was a hold too

  // Half down: still held (the drop waits for the arm to be down).
  Arms(0.4f, 0.0f, 0.5);
  EXPECT_TRUE(Holding(Side::Left));
  EXPECT_EQ(builder_->currentIngredientsNumber, 0);
  Arms(0.1f, 0.0f, 1.0);
  EXPECT_FALSE(Holding(Side::Left));
  EXPECT_EQ(builder_->currentIngredientsNumber, 1);
  ASSERT_EQ(builder_->currentBurgerIngredients.size(), 2u);
  const Object* stacked = builder_->currentBurgerIngredients[1].get();
  ASSERT_NE(stacked, nullptr);
  EXPECT_NEAR(stacked->transform().localPosition().y, 0.5f, 1e-4f);
  EXPECT_EQ(holdsEnded_, 2);
  // Both arms down: the trays are restocked with two different ingredients.
  EXPECT_FALSE(builder_->isIngredientSelected);
  EXPECT_TRUE(builder_->container.leftContainer->enabled());
  EXPECT_NE(builder_->nextIngredientLeftIndex, builder_->nextIngredientRightIndex);
}

TEST_F(BurgerGame, BothArmsAtOnceTakeNothingAndHoldTogetherThenOneArmDownTakesTheOther) {
  Start();
  Arms(1.0f, 1.0f, 1.0);
  EXPECT_TRUE(controls_->isBothFullRaised);
  EXPECT_FALSE(Holding(Side::Left));
  EXPECT_FALSE(Holding(Side::Right));
  EXPECT_EQ(holdsStarted_, 1);
  EXPECT_GT(controls_->rangeOfMotionValue->Value(), 90.0f);
  // The right arm goes down: the left side is raised now and takes its ingredient.
  Arms(1.0f, 0.3f, 0.7);
  EXPECT_TRUE(Holding(Side::Left));
  EXPECT_EQ(holdsEnded_, 1);
  EXPECT_EQ(holdsStarted_, 2);
  // Both arms up while the left one holds it: no second ingredient, one both-arm hold.
  Arms(1.0f, 1.0f, 1.0);
  EXPECT_TRUE(Holding(Side::Left));
  EXPECT_FALSE(Holding(Side::Right));
  EXPECT_EQ(holdsStarted_, 3);
  Arms(1.0f, 0.0f, 0.7);
  EXPECT_FALSE(Holding(Side::Right));
  Arms(0.0f, 0.0f, 0.5);
  EXPECT_EQ(builder_->currentIngredientsNumber, 1);
  EXPECT_EQ(holdsStarted_, holdsEnded_);
}

TEST_F(BurgerGame, AFullBurgerGetsItsTopBunIsLiftedEatenBiteByBiteAndScores) {
  Start();
  Shot("start");
  for (int i = 0; i < builder_->maxIngredients; ++i) {
    if (i == 2) {
      Arms(1.0f, 0.0f, 0.7);
      Shot("picking");
      Arms(0.0f, 0.0f, 0.6);
      continue;
    }
    TakeAndDrop(i % 2 ? Side::Right : Side::Left);
  }
  EXPECT_EQ(builder_->currentIngredientsNumber, 6);
  EXPECT_TRUE(builder_->isBurgerDone);
  // A seventh raise takes nothing.
  Arms(1.0f, 0.0f, 0.7);
  EXPECT_FALSE(Holding(Side::Left));
  Arms(0.0f, 0.0f, 1.0);
  ASSERT_EQ(manager_->gameState, TomatoGameManager::GameState::CompletedBurger);
  EXPECT_EQ(builder_->currentBurgerIngredients.size(), 8u) << "bottom bun, six ingredients, top bun";
  const TasteCounts t = builder_->tastes();
  // Both arms were down when the top bun came: the burger is picked up.
  EXPECT_TRUE(builder_->isBurgerPicked);
  Shot("full_burger");

  // At exactly 0.9 on average nothing is eaten; above it a bite every 0.75 s.
  Arms(0.9f, 0.9f, 1.0);
  EXPECT_FALSE(builder_->isBurgerEating);
  EXPECT_EQ(builder_->currentMaskNo, -1);
  Arms(1.0f, 1.0f, 0.9);
  EXPECT_EQ(builder_->currentMaskNo, 1);
  Shot("eating");
  // Lowering pauses and keeps the bites.
  Arms(0.5f, 0.5f, 1.0);
  EXPECT_FALSE(builder_->isBurgerEating);
  EXPECT_EQ(builder_->currentMaskNo, 1);
  EXPECT_FALSE(builder_->bottomBurgerBun->GetComponent<SpriteRenderer>()->cutouts.empty());
  Arms(1.0f, 1.0f, 2.5);
  EXPECT_EQ(builder_->burgersEaten(), 1);
  EXPECT_EQ(fx_["BurgerChomp"], 5);
  // The reaction: the idle face for 1.5 s, then the taste's face for 2 s, then the next burger.
  Arms(0.0f, 0.0f, 2.0);
  const auto steps = TasteReaction(t);
  EXPECT_EQ(monster_->expression(), steps.back().delay > 0 ? steps.front().expression : steps.back().expression);
  Arms(0.0f, 0.0f, 2.5);
  EXPECT_EQ(manager_->currentScore, kPointsPerBurger);
  EXPECT_EQ(world_->preferences().GetInt(kHighScoreKey), kPointsPerBurger);
  EXPECT_EQ(manager_->gameState, TomatoGameManager::GameState::BuildingBurger);
  EXPECT_EQ(builder_->currentIngredientsNumber, 0);
  EXPECT_EQ(builder_->currentBurgerIngredients.size(), 1u);
  EXPECT_TRUE(builder_->bottomBurgerBun->GetComponent<SpriteRenderer>()->cutouts.empty());
  EXPECT_TRUE(builder_->container.leftContainer->enabled()) << "restocked for the next burger";
  EXPECT_EQ(monster_->expression(), "");
}

TEST_F(BurgerGame, EveryReactionShowsItsFace) {
  Start();
  struct Case {
    void (*play)(MonsterController&);
    const char* name;
    const char* face;
  };
  const Case cases[] = {{[](MonsterController& m) { m.PlayDeliciousFX(); }, "delighted", "Delicious"},
                        {[](MonsterController& m) { m.PlayDisgustingFX(); }, "disgusted", "Disgusting"},
                        {[](MonsterController& m) { m.PlaySpicyFX(); }, "spicy", "Spicy"},
                        {[](MonsterController& m) { m.PlayColdFX(); }, "cold", "Cold"},
                        {[](MonsterController& m) { m.PlayBigBurpFX(); }, "big_burp", "BigBurp"}};
  for (const Case& c : cases) {
    c.play(*monster_);
    Arms(0.0f, 0.0f, 1.9);
    EXPECT_EQ(monster_->expression(), c.face);
    Shot(c.name);
    Arms(0.0f, 0.0f, 2.0);
    monster_->ResetMonsterAnimationsToIdleStateAndPosition();
  }
  EXPECT_EQ(fx_["MonsterLickLips"], 1);
  EXPECT_EQ(fx_["MonsterFlameBreath"], 1);
  EXPECT_EQ(fx_["MonsterColdBreath"], 1);
  EXPECT_EQ(fx_["MonsterLongBurp"], 1);
}

TEST_F(BurgerGame, FinishingWithoutPointsGoesBackWithoutAReward) {
  Start();
  manager_->FinishTheTomatoGameUsingBackButtonAndInvokeGameEndEvents();
  world_->Run(60, kFrame);
  EXPECT_EQ(world_->activeSceneName(), scene_names::kMeta);
  const char* key = catalog::Get(catalog::WorkoutType::ShoulderFlexion).rewardSaveKey;
  EXPECT_LE(world_->preferences().GetInt(key, -1), 0);
}

}  // namespace
}  // namespace pp::games::burger
