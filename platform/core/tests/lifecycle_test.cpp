/*
 * Checks the order in which a World calls its behaviours, and when destruction, scene requests and
 * added systems take effect. A recording behaviour appends each callback to a shared log, which
 * the tests compare with the expected sequence. Most tests step the world by hand with Frame() or
 * Run(), so the time that passes is fixed by the test.
 */
#include <gtest/gtest.h>

#include "pp/core/world.h"

namespace pp {
namespace {

// Points to the current fixture's log. It is a global because behaviours are created by the world
// and have no link to the fixture.
std::vector<std::string>* gLog = nullptr;

// Logs its callbacks as "tag:event". The tag is read when the callback runs, so a recorder
// activated before its tag is assigned logs set-up and enable with an empty one.
class Recorder : public Behaviour {
 public:
  std::string tag;
  Recorder* peer = nullptr;
  void Note(const std::string& what) {
    if (gLog) gLog->push_back(tag + ":" + what);
  }
  void OnSetUp() override { Note(peer ? "setup(peer)" : "setup"); }
  void OnEnable() override { Note("enable"); }
  void OnStart() override { Note("start"); }
  void OnUpdate() override { Note("update"); }
  void OnLateUpdate() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnTearDown() override { Note("teardown"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log_; }
  // Runs after the test body, so the local World has already been destroyed and its tear-down
  // calls still reached the log.
  void TearDown() override { gLog = nullptr; }
  std::vector<std::string> log_;
};

TEST_F(LifecycleTest, SceneObjectsAreSetUpAfterWiringThenStartBeforeUpdate) {
  World world;
  world.RegisterScene("s", [](World& w) {
    auto& a = w.CreateObject("a").AddComponent<Recorder>();
    auto& b = w.CreateObject("b").AddComponent<Recorder>();
    a.tag = "a";
    b.tag = "b";
    a.peer = &b;  // wired after AddComponent, visible in set-up
  });
  world.LoadSceneNow("s");
  // Set-up sees the peer because activation waits for the builder to return. Each behaviour is set
  // up and enabled before the next one is touched.
  EXPECT_EQ(log_, (std::vector<std::string>{"a:setup(peer)", "a:enable", "b:setup", "b:enable"}));
  log_.clear();
  world.Frame(0.016);
  // Each phase finishes for both objects before the next begins.
  EXPECT_EQ(log_, (std::vector<std::string>{"a:start", "b:start", "a:update", "b:update", "a:late", "b:late"}));
}

TEST_F(LifecycleTest, InactiveObjectsAreSetUpWhenFirstActivated) {
  World world;
  Object& o = world.CreateObject("o");
  // Deactivated before the component is added; otherwise set-up would run inside AddComponent().
  o.SetActive(false);
  auto& r = o.AddComponent<Recorder>();
  r.tag = "r";
  world.Frame(0.016);
  EXPECT_TRUE(log_.empty());
  o.SetActive(true);
  world.Frame(0.016);
  o.SetActive(false);
  // The disable entry appears without another frame, because SetActive(false) takes effect at
  // once.
  EXPECT_EQ(log_, (std::vector<std::string>{"r:setup", "r:enable", "r:start", "r:update", "r:late", "r:disable"}));
}

class SelfDestroyer : public Behaviour {
 public:
  void OnUpdate() override { object().Destroy(); }
};

TEST_F(LifecycleTest, DestroyedObjectDisappearsOnlyAtTheEndOfTheFrame) {
  World world;
  Object& victim = world.CreateObject("victim");
  victim.AddComponent<SelfDestroyer>();
  auto& rec = world.CreateObject("victim-child", &victim).AddComponent<Recorder>();
  rec.tag = "c";
  struct Probe : Behaviour {
    bool sawVictim = false;
    // Late update runs after the victim asked to be destroyed but before the end-of-frame cleanup,
    // so the lookup must still succeed.
    void OnLateUpdate() override { sawVictim = world().Find("victim") != nullptr; }
  };
  auto& probe = world.CreateObject("probe").AddComponent<Probe>();
  world.Frame(0.016);
  EXPECT_TRUE(probe.sawVictim);
  EXPECT_EQ(world.Find("victim"), nullptr);
  // The child goes with its parent, since Destroy() marks descendants too.
  EXPECT_EQ(world.Find("victim-child"), nullptr);
  EXPECT_EQ(log_.back(), "c:teardown");
}

TEST_F(LifecycleTest, LastSceneRequestInAFrameWinsAndUnknownIsIgnored) {
  World world;
  std::vector<std::string> built;
  for (std::string name : {"one", "two", "three"}) {
    world.RegisterScene(name, [&built, name](World& w) {
      built.push_back(name);
      w.CreateObject(name + "-object");
    });
  }
  // Outside a frame this builds at once, which puts "one" first in the list.
  world.LoadSceneNow("one");
  LogCapture log;
  world.LoadScene("two");
  world.LoadScene("three");
  // The unknown name is refused and leaves the pending "three" untouched; "two" was already
  // replaced and is never built.
  world.LoadScene("nope");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'nope' is not registered"));
  world.Frame(0.016);
  EXPECT_EQ(built, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(world.activeSceneName(), "three");
  EXPECT_EQ(world.Find("one-object"), nullptr);
  EXPECT_NE(world.Find("three-object"), nullptr);
}

class Thrower : public Behaviour {
 public:
  void OnUpdate() override { throw std::runtime_error("bad value"); }
};

TEST_F(LifecycleTest, ThrowingBehaviourIsLoggedWithItsObjectAndTheFrameGoesOn) {
  World world;
  // Created before the calm object, so its exception comes first in the update loop and would cut
  // off the other one if it escaped.
  world.CreateObject("grumpy").AddComponent<Thrower>();
  auto& r = world.CreateObject("calm").AddComponent<Recorder>();
  r.tag = "calm";
  LogCapture log;
  world.Frame(0.016);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'grumpy': update threw: bad value"));
  EXPECT_NE(std::find(log_.begin(), log_.end(), "calm:late"), log_.end());
}

TEST_F(LifecycleTest, TemplatesBuildTreesAndFixedStepsFollowScaledTime) {
  World world;
  struct Counter : Behaviour {
    int fixed = 0;
    void OnFixedStep() override { ++fixed; }
  };
  Template tpl{"crate", [](Object& root) {
                 root.AddComponent<Counter>();
                 root.world().CreateObject("lid", &root);
               }};
  Object& crate = world.Instantiate(tpl, Vec3{1, 2, 0});
  EXPECT_EQ(crate.transform().childCount(), 1);
  // The lid never gets a position of its own; its x of 1 comes from the crate, which was placed
  // before the template's build ran.
  EXPECT_FLOAT_EQ(crate.transform().GetChild(0)->position().x, 1.0f);
  world.Run(10, 0.02);  // first frame runs Start, steps run from then on
  // Fixed steps come before starts within a frame, so the first frame's step is not counted and
  // nine of ten remain.
  EXPECT_GE(crate.GetComponent<Counter>()->fixed, 9);
  const int before = crate.GetComponent<Counter>()->fixed;
  world.time().SetTimeScale(0);
  world.Run(10, 0.02);
  // A time scale of 0 makes the scaled delta 0, so nothing accumulates and no step runs, though
  // frames go on.
  EXPECT_EQ(crate.GetComponent<Counter>()->fixed, before);
  world.time().SetTimeScale(1);
  world.Frame(5.0);  // a stall is clamped: no more than a third of a second of steps
  EXPECT_LE(crate.GetComponent<Counter>()->fixed, before + 17);
}

}  // namespace
}  // namespace pp

namespace pp {
namespace {

struct LateSystem : System {
  int frames = 0;
  void OnFrameStart(World&) override { ++frames; }
};
struct AddingSystem : System {
  void OnFrameStart(World& w) override {
    // The check keeps the second frame from adding another one.
    if (!w.GetSystem<LateSystem>()) w.AddSystem<LateSystem>();
  }
};

TEST(Systems, ASystemAddedDuringAPhaseJoinsThatPhaseSafely) {
  World world;
  world.AddSystem<AddingSystem>();
  world.Frame(0.016);
  ASSERT_NE(world.GetSystem<LateSystem>(), nullptr);
  // Added during OnFrameStart, the new system still gets that same call in the first frame, so it
  // has counted 1 and not 0.
  EXPECT_EQ(world.GetSystem<LateSystem>()->frames, 1);
  world.Frame(0.016);
  EXPECT_EQ(world.GetSystem<LateSystem>()->frames, 2);
}

}  // namespace
}  // namespace pp
