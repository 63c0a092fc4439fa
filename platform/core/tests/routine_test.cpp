/*
 * Drives coroutine routines and delayed calls on a small World with fixed 0.1 s frames, so a wait
 * can be counted in frames. Sequencer's coroutines append words to its log around their waits, and
 * the tests compare that log after stepping. The cases cover scaled and real time, nesting,
 * failures, and stopping by name, by disabling and by destroying the owner.
 */
#include <gtest/gtest.h>

#include "pp/core/world.h"

namespace pp {
namespace {

class Sequencer : public Behaviour {
 public:
  std::vector<std::string> log;
  Routine Scaled(double s) {
    co_await Seconds(s);
    log.push_back("scaled");
  }
  Routine Real(double s) {
    co_await RealSeconds(s);
    log.push_back("real");
  }
  Routine Nested() {
    log.push_back("outer-begin");
    co_await Inner();
    log.push_back("outer-end");
  }
  Routine Inner() {
    co_await NextFrame();
    log.push_back("inner");
  }
  Routine Failing() {
    co_await NextFrame();
    throw std::runtime_error("oops");
  }
};

struct Fixture : ::testing::Test {
  World world;
  Sequencer& seq = world.CreateObject("seq").AddComponent<Sequencer>();
  void Frames(int n) { world.Run(n, 0.1); }
};

TEST_F(Fixture, ScaledWaitsFreezeAtTimeScaleZeroWhileRealWaitsContinue) {
  world.time().SetTimeScale(0);
  seq.StartRoutine("a", seq.Scaled(0.5));
  seq.StartRoutine("b", seq.Real(0.5));
  // Ten frames are 1 s of real time, enough for the 0.5 s real wait, while scaled time stands
  // still.
  Frames(10);
  EXPECT_EQ(seq.log, (std::vector<std::string>{"real"}));
  world.time().SetTimeScale(1);
  Frames(6);
  EXPECT_EQ(seq.log, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(Fixture, WaitEndsInTheFirstFrameAtOrAfterItsTime) {
  seq.StartRoutine("a", seq.Scaled(0.3));
  // Two frames make 0.2 s, short of 0.3 s; the third reaches it.
  Frames(2);
  EXPECT_TRUE(seq.log.empty());
  Frames(1);
  EXPECT_EQ(seq.log.size(), 1u);
  EXPECT_FALSE(seq.IsRoutineRunning("a"));
}

TEST_F(Fixture, StopByNameAndDisablingTheOwnerStopRoutines) {
  seq.StartRoutine("a", seq.Scaled(0.2));
  seq.StartRoutine("b", seq.Scaled(0.2));
  seq.StopRoutine("a");
  EXPECT_FALSE(seq.IsRoutineRunning("a"));
  EXPECT_TRUE(seq.IsRoutineRunning("b"));
  Frames(3);
  EXPECT_EQ(seq.log, (std::vector<std::string>{"scaled"}));
  seq.StartRoutine("c", seq.Scaled(0.2));
  seq.SetEnabled(false);
  // Enabling again does not revive the stopped routine: 0.5 s pass, its wait was 0.2 s, and the
  // log keeps its single entry.
  seq.SetEnabled(true);
  Frames(5);
  EXPECT_EQ(seq.log.size(), 1u);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(Fixture, NestedRoutinesRunToTheirEndAndFailuresAreLogged) {
  seq.StartRoutine("n", seq.Nested());
  // The routine runs up to its first wait inside StartRoutine, before any frame.
  EXPECT_EQ(seq.log, (std::vector<std::string>{"outer-begin"}));
  Frames(1);
  EXPECT_EQ(seq.log, (std::vector<std::string>{"outer-begin", "inner", "outer-end"}));
  LogCapture log;
  seq.StartRoutine("f", seq.Failing());
  Frames(1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "routine 'f' failed: oops"));
}

TEST_F(Fixture, DelayedCallsRepeatAndCancelByName) {
  int once = 0, every = 0;
  seq.Invoke("once", 0.25, [&] { ++once; });
  seq.InvokeRepeating("every", 0.0, 0.2, [&] { ++every; }, TimeKind::Real);
  world.time().SetTimeScale(0);
  Frames(10);  // 1 s of real time
  EXPECT_EQ(once, 0);
  // The first call is due at 0 s and the next ones 0.2 s apart, so 1 s holds at least five.
  EXPECT_GE(every, 5);
  seq.CancelInvoke("every");
  const int seen = every;
  world.time().SetTimeScale(1);
  Frames(3);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(every, seen);
}

TEST_F(Fixture, RoutinesGoWithADestroyedOwner) {
  seq.StartRoutine("a", seq.Scaled(1.0));
  world.Destroy(seq.object());
  Frames(20);
  EXPECT_EQ(world.routineCount(), 0u);
}

}  // namespace
}  // namespace pp
