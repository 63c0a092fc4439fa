/*
 * Checks the animator and the bone clips by stepping a World in 20 ms frames, or by sampling clips
 * directly. The fixture tests share a small pet controller whose recording behaviours append enter
 * and exit lines to the fixture's list, so the order of callbacks can be compared as well as the
 * states. The fixture runs one frame before each test, so a test starts in the idle state with
 * that frame's time on it. The bone tests check sampling on its own, then a player following a
 * live animator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pp/anim/animator.h"
#include "pp/core/log.h"
#include "pp/core/world.h"

namespace pp::anim {
namespace {

constexpr double kFrame = 0.02;

// Global because the behaviours are made inside the animator, where the fixture cannot hand them a
// list; it must be set before the first frame enters a state.
std::vector<std::string>* gCalls = nullptr;

class Recording : public StateBehaviour {
 public:
  explicit Recording(std::string n) : name_(std::move(n)) {}
  void OnStateEnter(Animator&) override { gCalls->push_back("enter " + name_); }
  void OnStateExit(Animator&) override { gCalls->push_back("exit " + name_); }

 private:
  std::string name_;
};

// Returns a factory that keeps its own copy of the name, since it runs later, when the animator
// builds its states.
std::function<std::unique_ptr<StateBehaviour>()> Record(std::string n) {
  return [n] { return std::make_unique<Recording>(n); };
}

// A small pet: idle -> eat on "Pet_Gulp" (0.1 s blend), eat -> idle at its end,
// idle -> walk while "Walking" is true, walk -> idle when it is false, any -> happy on "Pet_Happy".
std::shared_ptr<AnimatorController> PetController() {
  auto c = std::make_shared<AnimatorController>();
  c->name = "pet";
  c->parameters = {{"Pet_Gulp", Parameter::Type::Trigger},
                   {"Pet_Happy", Parameter::Type::Trigger},
                   {"Walking", Parameter::Type::Bool}};
  Layer& l = c->base();
  auto idleClip = std::make_shared<SpriteClip>();
  idleClip->name = "idle";
  idleClip->frames = {"idle_0", "idle_1", "idle_2", "idle_3"};
  idleClip->fps = 10.0f;
  l.states = {{.name = "Pet_Idle", .clip = idleClip, .behaviours = {Record("idle")}},
              {.name = "Pet_Eat", .length = 0.5f, .behaviours = {Record("eat")}},
              {.name = "Pet_Walk"},
              {.name = "Pet_Happy"}};
  l.defaultState = "Pet_Idle";
  // Only the step to Pet_Eat has a duration; the others switch within one frame and enter the new
  // state before exiting the old.
  l.transitions = {
      {.from = "Pet_Idle", .to = "Pet_Eat", .conditions = {Condition::Trigger("Pet_Gulp")}, .duration = 0.1f},
      {.from = "Pet_Eat", .to = "Pet_Idle", .hasExitTime = true, .exitTime = 1.0f},
      {.from = "Pet_Idle", .to = "Pet_Walk", .conditions = {Condition::If("Walking")}},
      {.from = "Pet_Walk", .to = "Pet_Idle", .conditions = {Condition::IfNot("Walking")}},
      {.from = Transition::kAnyState, .to = "Pet_Happy", .conditions = {Condition::Trigger("Pet_Happy")}}};
  return c;
}

struct Fixture : ::testing::Test {
  World world;
  Animator* a = nullptr;
  std::vector<std::string> calls;
  void SetUp() override {
    gCalls = &calls;
    a = &world.CreateObject("pet").AddComponent<Animator>();
    a->controller = PetController();
    world.Frame(kFrame);
  }
  void TearDown() override { gCalls = nullptr; }
};

TEST_F(Fixture, TriggerMovesTheStateAndEnterAndExitRunOnceEach) {
  EXPECT_EQ(a->currentStateName(), "Pet_Idle");
  EXPECT_EQ(calls, std::vector<std::string>{"enter idle"});
  calls.clear();
  a->SetTrigger("Pet_Gulp");
  world.Frame(kFrame);
  EXPECT_TRUE(a->IsInTransition(0));
  EXPECT_EQ(a->nextStateName(), "Pet_Eat");
  EXPECT_FALSE(a->IsTriggerSet("Pet_Gulp"));  // used up
  EXPECT_EQ(calls, std::vector<std::string>{"enter eat"});
  // The frame that took the trigger added nothing to the blend, so it needs five more of 0.02 s.
  world.Run(5, kFrame);  // the 0.1 s blend ends
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_EQ(a->currentStateName(), "Pet_Eat");
  EXPECT_EQ(calls, (std::vector<std::string>{"enter eat", "exit idle"}));
  // The eat state lasts 0.5 s and leaves by its exit time.
  world.Run(25, kFrame);
  // Eat already has 0.1 s from the blend, so 20 of the 25 frames bring it to 0.5 s; the rest run
  // in idle.
  EXPECT_EQ(a->currentStateName(), "Pet_Idle");
  EXPECT_EQ(calls, (std::vector<std::string>{"enter eat", "exit idle", "enter idle", "exit eat"}));
}

TEST_F(Fixture, BoolGatesTransitionsBothWays) {
  world.Run(10, kFrame);
  EXPECT_EQ(a->currentStateName(), "Pet_Idle");
  // Both walking transitions have no duration, so a single frame completes each.
  a->SetBool("Walking", true);
  world.Frame(kFrame);
  EXPECT_EQ(a->currentStateName(), "Pet_Walk");
  world.Run(10, kFrame);
  EXPECT_EQ(a->currentStateName(), "Pet_Walk");  // stays while the bool holds
  a->SetBool("Walking", false);
  world.Frame(kFrame);
  EXPECT_EQ(a->currentStateName(), "Pet_Idle");
}

TEST_F(Fixture, TriggerStaysSetUntilATransitionUsesItOrItIsReset) {
  a->SetBool("Walking", true);
  world.Frame(kFrame);
  a->SetTrigger("Pet_Gulp");  // no transition from walk uses it
  world.Run(3, kFrame);
  EXPECT_TRUE(a->IsTriggerSet("Pet_Gulp"));
  a->ResetTrigger("Pet_Gulp");
  a->SetBool("Walking", false);
  // The first of these frames returns to idle; a trigger still set would start eating in the next.
  world.Run(3, kFrame);
  EXPECT_EQ(a->currentStateName(), "Pet_Idle");  // not carried on to eat
}

TEST_F(Fixture, AnyStateTransitionWinsAndDoesNotReenterItself) {
  a->SetTrigger("Pet_Happy");
  a->SetTrigger("Pet_Gulp");
  // Both triggers are up and the any-state transition is listed last, yet its pass comes first; it
  // does not test the gulp trigger, which stays set.
  world.Frame(kFrame);
  EXPECT_EQ(a->currentStateName(), "Pet_Happy");
  EXPECT_TRUE(a->IsTriggerSet("Pet_Gulp"));
  calls.clear();
  // The any-state transition does not allow leading into its own state, so it is skipped and does
  // not use up the trigger.
  a->SetTrigger("Pet_Happy");
  world.Frame(kFrame);
  EXPECT_EQ(a->currentStateName(), "Pet_Happy");
  EXPECT_TRUE(a->IsTriggerSet("Pet_Happy"));
}

TEST_F(Fixture, SpriteFramesFollowTheClipAndUnknownParametersWarnOnce) {
  // One frame of 20 ms ran at set-up; idle shows frame 0 until 0.1 s.
  EXPECT_EQ(a->currentFrame(), "idle_0");
  // 0.12 s at 10 fps is 1.2, so frame 1.
  world.Run(5, kFrame);
  EXPECT_EQ(a->currentFrame(), "idle_1");
  world.Run(15, kFrame);  // 0.42 s: loops round
  EXPECT_EQ(a->currentFrame(), "idle_0");
  LogCapture logs;
  a->SetTrigger("Nope");
  a->SetTrigger("Nope");
  EXPECT_EQ(logs.Count(LogLevel::Warning), 1);
  a->Play("Pet_Eat");
  EXPECT_EQ(a->currentStateName(), "Pet_Eat");
  EXPECT_EQ(a->currentFrame(), "");
}

TEST(Animator, ValidateNamesTheProblemsAndClipEventsFirePerPass) {
  AnimatorController bad;
  bad.name = "bad";
  Layer& l = bad.base();
  l.states = {{.name = "A"}};
  l.defaultState = "Z";
  l.transitions = {{.from = "A", .to = "B", .conditions = {Condition::Trigger("t")}}, {.from = "A", .to = "A"}};
  const auto problems = bad.Validate();
  // Unknown default Z, unknown target B, unknown parameter t, and A to A with neither condition
  // nor exit time. The default state is checked before the transitions, so it comes first.
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_NE(problems[0].find("'Z'"), std::string::npos);

  World world;
  auto& a = world.CreateObject("o").AddComponent<Animator>();
  auto c = std::make_shared<AnimatorController>();
  auto clip = std::make_shared<SpriteClip>();
  clip->frames = {"a", "b"};
  clip->fps = 10.0f;  // 0.2 s per pass
  clip->events = {{0.15f, "landed"}};
  c->base().states = {{.name = "Drop", .clip = clip}};
  a.controller = c;
  int landed = 0;
  auto conn = a.onClipEvent.Subscribe([&](const std::string& n) { landed += n == "landed"; });
  // The event falls at 0.15, 0.35 and 0.55 s.
  world.Run(30, kFrame);  // 0.6 s: three passes
  EXPECT_EQ(landed, 3);
}

}  // namespace
}  // namespace pp::anim

// ----- bone clips -------------------------------------------------------------------------

#include "pp/anim/bone_clip.h"

namespace pp::anim {
namespace {

TEST(BoneClip, KeysEaseAndLoopWraps) {
  BoneClip c;
  c.length = 2.0f;
  // The keys cover the first second of a 2 s loop; the other second eases back from 20 to 0.
  c.bones = {{"tail", {{0.0f, {{0, 0}, 0.0f, {1, 1}}}, {1.0f, {{0, 1}, 20.0f, {1, 1}}}}}};
  c.slots = {{"eyes", {{0.0f, "open"}, {1.5f, "closed"}}}};
  EXPECT_FLOAT_EQ(c.Sample("tail", 0.5f).rotation, 10.0f);    // eased midpoint
  // 0.25 eases to 0.15625, giving 3.125 where a straight line would give 5.
  EXPECT_LT(c.Sample("tail", 0.25f).rotation, 5.0f);          // slow start
  EXPECT_FLOAT_EQ(c.Sample("tail", 1.0f).offset.y, 1.0f);
  EXPECT_FLOAT_EQ(c.Sample("tail", 1.5f).rotation, 10.0f);    // back towards the first key
  EXPECT_FLOAT_EQ(c.Sample("tail", 2.5f).rotation, 10.0f);    // second pass
  EXPECT_FLOAT_EQ(c.Sample("head", 0.7f).rotation, 0.0f);     // no track: rest
  EXPECT_EQ(*c.SlotFrame("eyes", 1.6f), "closed");
  EXPECT_EQ(*c.SlotFrame("eyes", 2.1f), "open");
  c.loop = false;
  EXPECT_FLOAT_EQ(c.Sample("tail", 5.0f).rotation, 20.0f);    // holds the end
}

TEST(BoneClip, PlayerFollowsTheAnimatorAndBlends) {
  World world;
  auto ctrl = std::make_shared<AnimatorController>();
  ctrl->parameters = {{"Go", Parameter::Type::Trigger}};
  ctrl->base().states = {StateDef{"Idle"}, StateDef{"Wag"}};
  // No duration, so Wag is current in the frame that takes the trigger.
  ctrl->base().transitions = {Transition{"Idle", "Wag", {Condition::Trigger("Go")}}};
  Object& pet = world.CreateObject("Pet");
  Object& tail = world.CreateObject("Tail", &pet);
  tail.transform().SetLocalPosition({1, 0, 0});
  auto& animator = pet.AddComponent<Animator>();
  animator.controller = ctrl;
  auto& player = pet.AddComponent<BoneClipPlayer>();
  player.animator.Reset(&animator);
  player.blendSeconds = 0.1f;
  auto wag = std::make_shared<BoneClip>();
  // A single key holds at any time, so only the blend moves the rotation.
  wag->bones = {{"Tail", {{0.0f, {{0, 0.5f}, 30.0f, {1, 1}}}}}};
  wag->slots = {{"eyes", {{0.0f, "happy"}}}};
  player.clips["Wag"] = wag;
  // Comes after the position is set, so x = 1 belongs to the rest pose.
  player.AddBone("Tail", tail.transform());
  std::vector<std::string> frames;
  player.AddSlot("eyes", "open");
  player.onSlotFrame = [&](const std::string&, const std::string& f) { frames.push_back(f); };
  world.Frame(0.02);
  EXPECT_EQ(player.shownState(), "Idle");
  animator.SetTrigger("Go");
  world.Frame(0.02);
  EXPECT_EQ(player.shownState(), "Wag");
  EXPECT_FLOAT_EQ(player.appliedPose("Tail").rotation, 0.0f);  // blend starts at the old pose
  world.Run(3, 0.02);
  // Three frames bring the blend to 0.6, which eases to 0.648, so about 19.4 degrees.
  const float mid = player.appliedPose("Tail").rotation;
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 30.0f);
  world.Run(5, 0.02);
  EXPECT_FLOAT_EQ(player.appliedPose("Tail").rotation, 30.0f);
  EXPECT_NEAR(tail.transform().localPosition().y, 0.5f, 1e-5f);
  EXPECT_NEAR(tail.transform().localPosition().x, 1.0f, 1e-5f);  // relative to the rest pose
  // Without a clip, Idle shows the slot's default; each slot frame is reported once although many
  // updates ran.
  EXPECT_EQ(frames, (std::vector<std::string>{"open", "happy"}));
}

}  // namespace
}  // namespace pp::anim
