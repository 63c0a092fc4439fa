// The caterpillar basket game: the baskets' rules on cells a test writes, and the whole game
// headless from synthetic seated knee-extension recordings replayed into the scene the way
// `pebble-pals --movement FILE` runs them (calibration from two long holds, then alternating
// extensions): tips, fruits, the butterfly, shapes, the fly-away point, the reset, the finish,
// the reward and the workout, with screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/games/caterpillar/caterpillar_game.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/knee_extension_calibration_actions.h"
#include "pp/games/common/knee_extension_data.h"
#include "pp/games/common/knee_extension_input.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/input/input.h"
#include "pp/navigation/scene_names.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/renderer.h"
#include "pp/testsupport/game_scene.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/synth/synth.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::caterpillar {
namespace {

namespace fs = std::filesystem;
namespace movement = vision::movement;
namespace synth = vision::synth;
using Angles = common::TToucanLeftRightKneeAngleCalculator;
using Posture = common::TToucanBodyAngleCalculator;

constexpr double kFrame = 1.0 / 30.0;

const char* Scene() { return catalog::Get(catalog::WorkoutType::KneeExtension).sceneName; }
const char* HighScoreKey() { return catalog::Get(catalog::WorkoutType::KneeExtension).highScoreKey; }
const char* RewardKey() { return catalog::Get(catalog::WorkoutType::KneeExtension).rewardSaveKey; }

void ResetStatics() {
  vision::MoveNetSinglePoseSample::bodyJoints.reset();
  tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = false;
  Angles::currentLeftKneeAngle = Angles::currentRightKneeAngle = 0;
  Posture::isCorrectBodyAngle = false;
}

// --- the baskets on their own ----------------------------------------------------------------

/// Two baskets, their system and fruit templates, fed by cells the test writes.
struct BasketRig {
  World world;
  std::shared_ptr<FloatRef> left = std::make_shared<FloatRef>("L"), right = std::make_shared<FloatRef>("R"),
                            rom = std::make_shared<FloatRef>("Rom");
  TToucan_BasketSystem* system = nullptr;
  TToucan_Basket* baskets[2] = {};
  int holdStarts = 0, holdEnds = 0;
  std::vector<Connection> c;

  explicit BasketRig(int templates) {
    world.CreateObject("Destroyer").AddComponent<ItemDestroyer>();
    auto& data = world.CreateObject("Data").AddComponent<common::KneeExtensionData>();
    (void)data;
    Object& root = world.CreateObject("Baskets");
    system = &root.AddComponent<TToucan_BasketSystem>();
    system->leftVal = left;
    system->rightVal = right;
    for (int i = 0; i < templates; ++i) {
      auto t = std::make_shared<Template>();
      t->name = "Fruit" + std::to_string(i);
      t->build = [](Object& o) {
        o.SetTag(kFruitTag);
        auto& body = o.AddComponent<physics3d::Rigidbody3D>(physics3d::BodyType3D::Kinematic);
        body.SetUseGravity(false);
        o.AddComponent<physics3d::SphereCollider3D>(0.2f);
        auto& item = o.AddComponent<TToucan_Fruit>();
        item.sprite.Reset(&o.world().CreateObject("Sprite", &o).AddComponent<SpriteRenderer>());
      };
      system->fruits.push_back(t);
    }
    for (int s = 0; s < 2; ++s) {
      Object& parent = world.CreateObject("Parent", &root);
      Object& b = world.CreateObject("Basket", &parent);
      auto& basket = b.AddComponent<TToucan_Basket>();
      basket.side = s == 0 ? BasketSide::Left : BasketSide::Right;
      basket.val = s == 0 ? left : right;
      basket.rangeOfMotionVal = rom;
      basket.basketSystem.Reset(system);
      basket.basketParent.Reset(&parent);
      basket.dropZRotation = s == 0 ? -90.0f : 90.0f;
      baskets[s] = &basket;
    }
    system->leftBasket.Reset(baskets[0]);
    system->rightBasket.Reset(baskets[1]);
    c.push_back(WorkoutActions::onStartStaticHold.Subscribe([this] { ++holdStarts; }));
    c.push_back(WorkoutActions::onEndStaticHold.Subscribe([this] { ++holdEnds; }));
    common::KneeExtensionCalibrationActions::TriggerLeftHighCompleted(60.0f);
    common::KneeExtensionCalibrationActions::TriggerRightHighCompleted(60.0f);
  }
  void Run(double seconds) { world.Run(static_cast<int>(seconds * 60), 1.0 / 60.0); }
  void Set(float l, float r) {
    left->SetVal(l);
    right->SetVal(r);
  }
};

TEST(CaterpillarBaskets, TipThresholdHoldsAndTheRangeOfMotion) {
  struct Case {
    float progress;
    bool tips;
  } cases[] = {{0.5f, false}, {0.9f, false}, {0.91f, true}, {1.0f, true}};
  for (const auto& k : cases) {
    BasketRig rig(3);
    rig.Run(0.5);  // the first pair grows in
    ASSERT_TRUE(rig.baskets[0]->hasItem);
    rig.Set(k.progress, 0.0f);
    rig.Run(1.0);
    EXPECT_EQ(rig.baskets[0]->drops(), k.tips ? 1 : 0) << k.progress;
    EXPECT_EQ(rig.holdStarts, k.tips ? 1 : 0) << k.progress;
    EXPECT_EQ(rig.baskets[0]->isOnSh, k.tips) << k.progress;
    const float top = rig.baskets[0]->top;
    EXPECT_NEAR(rig.baskets[0]->transform().localPosition().y, k.tips ? top : top * k.progress, 1e-4f) << k.progress;
    if (k.tips) {
      // During a hold the cell holds the value for full extension: 60 of 90 degrees.
      EXPECT_NEAR(rig.rom->Value(), 66.67f, 0.01f);
      rig.Set(0.3f, 0.0f);
      rig.Run(0.2);
      EXPECT_EQ(rig.holdEnds, 1);
      EXPECT_FLOAT_EQ(rig.rom->Value(), -1.0f) << "progress 0.3 is too little to count";
    }
  }
}

TEST(CaterpillarBaskets, DroppingOneRemovesTheOtherAndANewPairWaitsForBothKneesDown) {
  BasketRig rig(2);
  rig.Run(0.5);
  TToucan_Basket& left = *rig.baskets[0];
  TToucan_Basket& right = *rig.baskets[1];
  ASSERT_TRUE(left.hasItem && right.hasItem);
  EXPECT_NE(rig.system->lastLeft(), rig.system->lastRight()) << "two templates: never the same pair";
  Object* rightItem = &right.currentItem->object();

  rig.Set(1.0f, 0.0f);
  rig.Run(1.0);
  EXPECT_EQ(left.drops(), 1);
  EXPECT_EQ(right.drops(), 0);
  EXPECT_FALSE(right.hasItem) << "the right item went with the left drop";
  EXPECT_FALSE(rightItem->activeSelf());
  EXPECT_TRUE(rig.system->listeningForReset());

  // One knee still up: no new pair; a knee at 0.3 still counts as up.
  rig.Set(0.0f, 0.3f);
  rig.Run(0.5);
  EXPECT_FALSE(left.hasItem || right.hasItem);
  rig.Set(0.25f, 0.0f);
  rig.Run(0.5);
  EXPECT_TRUE(left.hasItem && right.hasItem);
  EXPECT_NE(rig.system->lastLeft(), rig.system->lastRight());
  // The basket rights itself.
  EXPECT_NEAR(left.transform().localEulerAngles().z, 0.0f, 0.5f);

  // Out of sight nothing tips; back in sight a knee still out must come down first.
  TToucan_Actions::HideBaskets();
  rig.Set(0.0f, 1.0f);
  rig.Run(1.0);
  EXPECT_EQ(right.drops(), 0);
  EXPECT_EQ(rig.holdStarts, 1);
  TToucan_Actions::ShowBaskets();
  rig.Run(1.0);
  EXPECT_EQ(right.drops(), 0);
  EXPECT_EQ(rig.holdStarts, 1);
  rig.Set(0.0f, 0.5f);
  rig.Run(0.1);
  rig.Set(0.0f, 1.0f);
  rig.Run(1.0);
  EXPECT_EQ(right.drops(), 1);
  EXPECT_EQ(rig.holdStarts, 2);

  // A single template: both baskets get it.
  BasketRig one(1);
  one.Run(0.5);
  EXPECT_TRUE(one.baskets[0]->hasItem && one.baskets[1]->hasItem);
}

// --- the whole game --------------------------------------------------------------------------

synth::Options Knee(int reps, double hold, uint64_t seed) {
  synth::Options o;
  o.exercise = synth::Exercise::KneeExtension;
  o.reps = reps;
  o.holdSeconds = hold;
  o.side = synth::Side::Alternate;
  o.seed = seed;
  return o;
}

class CaterpillarGame : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    MakeWorld({.label = "caterpillar-game", .shotPrefix = "caterpillar_", .seed = 1, .frameSeconds = kFrame});
    RegisterCaterpillarScene(*world_);
  }
  void TearDown() override {
    GameSceneTest::TearDown();
    ResetStatics();
  }
  /// Loads the game and closes its instruction pages ("Let's go!").
  void LoadGame() {
    world_->LoadSceneNow(Scene());
    if (auto* pages = world_->FindAnyObject<common::InstructionScreen>()) pages->Start();
  }
  template <class T>
  T* Find() {
    return world_->FindAnyObject<T>();
  }
  bool BothBasketsFull() {
    int n = 0;
    for (auto* b : world_->FindObjects<TToucan_Basket>()) n += b->hasItem;
    return n == 2;
  }
  TToucan_CaterpillarBodyColorManager* CaterpillarColors() {
    Object* o = world_->FindIncludingInactive("Caterpillar");
    return o ? o->GetComponent<TToucan_CaterpillarBodyColorManager>() : nullptr;
  }
};

TEST_F(CaterpillarGame, ExtensionsFeedTheCaterpillarTheButterflyFliesForAPointAndTheCycleStartsAgain) {
  // Calibration: each knee held out 8 s. Play: ten alternating extensions (six fruits, four
  // shapes), a rest while the butterfly flies off, then one more (the new caterpillar's first).
  movement::Recording rec = synth::Synthesize(Knee(2, 8.0, 7));
  movement::Append(rec, synth::Synthesize(Knee(10, 2.0, 11)));
  synth::Options again = Knee(1, 2.0, 13);
  again.leadInSeconds = 8.0;
  movement::Append(rec, synth::Synthesize(again));
  prefs().SetInt(HighScoreKey(), 0);

  double filledAt = -1, scoredAt = -1;
  float scaleMidFlight = 0;
  std::vector<Connection> c;
  c.push_back(GameFlowActions::OnScoreUpdated.Subscribe([&] { scoredAt = world_->time().unscaledTime(); }));
  bool shotCalibration = false, shotFruits = false, shotShapes = false, shotFlight = false;
  testsupport::ReplayRecording(*world_, rec, [this] { LoadGame(); }, kFrame, 150 * 30, [&](int) {
    const auto* colors = CaterpillarColors();
    const auto* spots = Find<TToucan_ButterflyShapeManager>();
    const auto* manager = Find<TToucan_GameManager>();
    const double now = world_->time().unscaledTime();
    if (!shotCalibration && now > 12.0) {
      shotCalibration = true;
      Shot("calibration");
    } else if (!shotFruits && colors && colors->coloredCount() >= 3 && BothBasketsFull()) {
      shotFruits = true;
      world_->Run(15, kFrame);
      Shot("fruits");
    } else if (!shotShapes && spots && spots->filledCount() >= 2 && BothBasketsFull()) {
      shotShapes = true;
      world_->Run(15, kFrame);
      Shot("shapes");
    } else if (manager && manager->flyingAway() && filledAt < 0) {
      filledAt = now;
      world_->Run(4, kFrame);
      Shot("butterfly_celebration");
    } else if (filledAt > 0 && !shotFlight && now > filledAt + 2.0) {
      shotFlight = true;
      scaleMidFlight = world_->time().timeScale();
      Shot("butterfly_flying");
    } else {
      world_->Frame(kFrame);
    }
  });
  world_->Run(60, kFrame);

  // Both knees calibrated near the recording's 70 degrees.
  const auto* data = common::KneeExtensionData::instance();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->_leftCalibrated && data->_rightCalibrated);
  EXPECT_NEAR(data->_leftCalibratedMax, 70.0f, 8.0f);
  EXPECT_NEAR(data->_rightCalibratedMax, 70.0f, 8.0f);

  // Every extension tipped its own basket once: eleven drops, alternating sides.
  std::vector<TToucan_Basket*> baskets;
  for (auto* b : world_->FindObjects<TToucan_Basket>()) baskets.push_back(b);
  ASSERT_EQ(baskets.size(), 2u);
  EXPECT_EQ(baskets[0]->drops() + baskets[1]->drops(), 11);
  EXPECT_GE(std::min(baskets[0]->drops(), baskets[1]->drops()), 5);
  EXPECT_EQ(fx_["BasketTip"], 11);
  EXPECT_EQ(fx_["CaterpillarEat"], 11) << "every dropped item reached the mouth";
  EXPECT_EQ(fx_["CaterpillarTransform"], 1);
  EXPECT_EQ(fx_["CaterpillarConfetti"] + fx_["ButterflyStars"], 1);

  // One butterfly flew off: one point, 4 + 0.6 + 1 s of real time, four times faster at first.
  const auto* manager = Find<TToucan_GameManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->butterfliesFlown(), 1);
  EXPECT_NEAR(scoredAt - filledAt, 5.6, 0.15);
  EXPECT_FLOAT_EQ(scaleMidFlight, 4.0f);
  EXPECT_FLOAT_EQ(world_->time().timeScale(), 1.0f);
  auto* score = Find<TToucan_ScoreManager>();
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->score(), 1);
  EXPECT_EQ(prefs().GetInt(HighScoreKey()), 1);

  // The new caterpillar has eaten its first fruit; the butterfly is gone until next time.
  const auto* colors = CaterpillarColors();
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->coloredCount(), 1);
  EXPECT_TRUE(world_->Find("Caterpillar") != nullptr);
  EXPECT_EQ(world_->Find("Butterfly"), nullptr);  // inactive
  Shot("new_caterpillar");

  // The finish button: the reward, the game-over panel, the workout with one hold per tip.
  score->FinishGame();
  EXPECT_EQ(prefs().GetInt(RewardKey(), 0), 1);
  world_->Run(20, kFrame);
  Shot("game_over");
  world_->FindAnyObject<UIManagerMiniGame>()->GoBackToMetaScene();
  for (int i = 0; i < 200 && world_->activeSceneName() != scene_names::kMeta; ++i) world_->Frame(kFrame);
  EXPECT_EQ(world_->activeSceneName(), scene_names::kMeta);
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].type(), "KneeExtension");
  const auto holds = saved[0].staticHolds();
  ASSERT_TRUE(holds);
  EXPECT_EQ(holds->size(), 11u);
  for (const auto& h : *holds) {
    // About the 2 s held beyond 90 %; the last shape's hold ends as the butterfly takes off,
    // and never counts the fly-away's fourfold time.
    EXPECT_GT(h.duration(), 1.0);
    EXPECT_LT(h.duration(), 2.6);
    // Full extension of a 70-degree calibration: 70 / 90.
    EXPECT_NEAR(h.heightAvgPercent(), 77.8f, 9.0f);
  }
}

TEST_F(CaterpillarGame, FinishingWithoutAPointGoesStraightBackToTheRoom) {
  LoadGame();
  world_->Run(30, kFrame);
  auto* screen = Find<common::LegCalibrationScreen>();
  ASSERT_NE(screen, nullptr);
  screen->onFinished.Trigger();
  world_->Run(30, kFrame);
  auto* score = Find<TToucan_ScoreManager>();
  ASSERT_NE(score, nullptr);
  score->FinishGame();
  for (int i = 0; i < 200 && world_->activeSceneName() != scene_names::kMeta; ++i) world_->Frame(kFrame);
  EXPECT_EQ(world_->activeSceneName(), scene_names::kMeta);
  EXPECT_EQ(prefs().GetInt(RewardKey(), 0), 0);
  EXPECT_FALSE(prefs().HasKey(HighScoreKey()));
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  const auto holds = saved[0].staticHolds();
  EXPECT_TRUE(!holds || holds->size() == 0u);
}

}  // namespace
}  // namespace pp::games::caterpillar
