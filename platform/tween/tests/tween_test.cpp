/*
 * Plays tweens, sequences and TweenAnimation components in a fresh World and compares values,
 * callback counts and live tweens after a known number of frames. The expected values follow from
 * frames times step: three 20 ms frames of a linear 0.1 s tween give 0.6. Some tests begin with a
 * frame of zero length, which starts the tween without using up time. Finished tweens leave the
 * world unless auto-kill is off, and the checks on counts rely on that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/tween/tween.h"
#include "pp/tween/tween_animation.h"

namespace pp::tween {
namespace {

constexpr double kFrame = 0.02;  // frames in these tests are 20 ms so that halves land exactly

struct EaseCase {
  Ease ease;
  float half;
};

TEST(Tween, EveryEaseStartsAtZeroPassesItsMidValueAndEnds) {
  const EaseCase cases[] = {
      {Ease::Linear, 0.5f},        {Ease::InQuad, 0.25f},        {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},     {Ease::InCubic, 0.125f},      {Ease::OutCubic, 0.875f},
      {Ease::InOutCubic, 0.5f},    {Ease::InQuart, 0.0625f},     {Ease::OutQuart, 0.9375f},
      {Ease::InOutQuart, 0.5f},    {Ease::InQuint, 0.03125f},    {Ease::OutQuint, 0.96875f},
      {Ease::InOutQuint, 0.5f},    {Ease::InSine, 0.292893f},    {Ease::OutSine, 0.707107f},
      {Ease::InOutSine, 0.5f},     {Ease::InExpo, 0.03125f},     {Ease::OutExpo, 0.96875f},
      {Ease::InOutExpo, 0.5f},     {Ease::InCirc, 0.133975f},    {Ease::OutCirc, 0.866025f},
      {Ease::InOutCirc, 0.5f},     {Ease::InBack, -0.0876975f},  {Ease::OutBack, 1.0876975f},
      {Ease::InOutBack, 0.5f},     {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
      {Ease::InOutElastic, 0.5f},  {Ease::InBounce, 0.234375f},  {Ease::OutBounce, 0.765625f},
      {Ease::InOutBounce, 0.5f},
  };
  for (const auto& c : cases) {
    World world;
    std::vector<float> seen;
    // Binary fractions, so that the half-way frame lands on 0.5 exactly.
    Value(world, 10.0f, 20.0f, 0.3125f, [&](float v) { seen.push_back(v); }).SetEase(c.ease);
    world.Frame(0.0);  // starts: progress 0
    world.Run(5, 0.03125);  // half-way
    world.Run(5, 0.03125);  // end
    // One value from the zero-length frame and ten from the steps of 0.03125 s, which add up to
    // the 0.3125 s duration. Index 5 is therefore the half-way value.
    ASSERT_EQ(seen.size(), 11u) << static_cast<int>(c.ease);
    EXPECT_NEAR(seen.front(), 10.0f, 1e-4) << static_cast<int>(c.ease);
    // InQuad, for example, has 0.25 here, which gives 10 + 10 * 0.25 = 12.5.
    EXPECT_NEAR(seen[5], 10.0f + 10.0f * c.half, 1e-3) << static_cast<int>(c.ease);
    EXPECT_NEAR(seen.back(), 20.0f, 1e-4) << static_cast<int>(c.ease);
  }
}

TEST(Tween, ScaledTimeStopsAtTimeScaleZeroRealTimeRunsOn) {
  World world;
  Object& a = world.CreateObject("a");
  Object& b = world.CreateObject("b");
  MoveLocalX(a.transform(), 1.0f, 0.1f).SetEase(Ease::Linear);
  MoveLocalX(b.transform(), 1.0f, 0.1f).SetEase(Ease::Linear).SetTimeKind(TimeKind::Real);
  world.time().SetTimeScale(0.0f);
  world.Run(3, kFrame);
  EXPECT_FLOAT_EQ(a.transform().localPosition().x, 0.0f);
  // 0.06 s of real time out of 0.1 s, while the scaled tween has not moved.
  EXPECT_NEAR(b.transform().localPosition().x, 0.6f, 1e-5);
  world.time().SetTimeScale(1.0f);
  // Five frames are the full 0.1 s that the scaled tween still needs, and the real-time one ends
  // on the way, so none is left.
  world.Run(5, kFrame);
  EXPECT_NEAR(a.transform().localPosition().x, 1.0f, 1e-5);
  EXPECT_EQ(Tweens(world).count(), 0u);
}

TEST(Tween, KillAndCompleteById) {
  World world;
  float killed = 0, completed = 0;
  int killedDone = 0, completedDone = 0;
  Value(world, 0, 1, 1.0f, [&](float v) { killed = v; }).SetId("k").OnComplete([&] { ++killedDone; });
  Value(world, 0, 1, 1.0f, [&](float v) { completed = v; }).SetId("c").OnComplete([&] { ++completedDone; });
  world.Run(10, kFrame);
  // The value after 0.2 s, which must stay as it is once the tween is killed.
  const float at = killed;
  EXPECT_EQ(Kill(world, "k"), 1);
  EXPECT_EQ(Complete(world, "c"), 1);
  EXPECT_FLOAT_EQ(completed, 1.0f);
  EXPECT_EQ(completedDone, 1);
  // 1.2 s is longer than either tween, so a killed tween that still ran would change its value and
  // call OnComplete, and a completed one could report a second time.
  world.Run(60, kFrame);
  EXPECT_FLOAT_EQ(killed, at);
  EXPECT_EQ(killedDone, 0);
  EXPECT_EQ(completedDone, 1);
  EXPECT_FALSE(IsTweening(world, "k"));
  // An id that no longer matches a live tween gives 0.
  EXPECT_EQ(Kill(world, "k"), 0);
}

TEST(Tween, KillAndCompleteByTargetAndKillWithComplete) {
  World world;
  Object& o = world.CreateObject("o");
  Object& other = world.CreateObject("other");
  Scale(o.transform(), 2.0f, 1.0f);
  MoveLocal(o.transform(), {5, 0, 0}, 1.0f);
  Scale(other.transform(), 3.0f, 1.0f);
  world.Frame(kFrame);
  // The tweens were given the transform, yet asking by its object finds them as well.
  EXPECT_TRUE(IsTweening(o));
  // Both the scale and the move of this transform are counted; the tween on the other object is
  // left alone.
  EXPECT_EQ(Complete(o.transform()), 2);
  EXPECT_EQ(o.transform().localScale(), Vec3(2, 2, 2));
  EXPECT_EQ(o.transform().localPosition(), Vec3(5, 0, 0));
  EXPECT_FALSE(IsTweening(o));
  EXPECT_TRUE(IsTweening(other));
  // With true, the kill first brings the tween to its goal, so the scale is 3 after only one frame
  // of a 1 s tween.
  EXPECT_EQ(Kill(other, true), 1);
  EXPECT_EQ(other.transform().localScale(), Vec3(3, 3, 3));
}

TEST(Tween, StepCompleteRunsOncePerLoopEvenWhenAFrameSpansSeveral) {
  World world;
  int steps = 0, done = 0;
  std::vector<float> values;
  Tween t = Value(world, 0, 1, 0.1f, [&](float v) { values.push_back(v); })
                .SetEase(Ease::Linear)
                .SetLoops(4, LoopType::Yoyo)
                .OnStepComplete([&] { ++steps; })
                .OnComplete([&] { ++done; });
  EXPECT_EQ(t.loops(), 4);
  EXPECT_EQ(t.loopType(), LoopType::Yoyo);
  world.Frame(0.0);
  world.Run(5, kFrame);  // first loop ends
  EXPECT_EQ(steps, 1);
  EXPECT_NEAR(values.back(), 1.0f, 1e-5);  // yoyo: now at the far end
  world.Run(2, kFrame);
  // 0.14 s is 0.04 s into the second loop, which runs backwards: 1 - 0.4 = 0.6.
  EXPECT_NEAR(values.back(), 0.6f, 1e-5);  // coming back
  world.Frame(0.25);  // the rest of loop 2, all of loop 3 and part of loop 4
  // The time goes from 0.14 s to 0.39 s and crosses the loop ends at 0.2 s and 0.3 s, so one frame
  // has to report two steps. The last loop ends at 0.4 s.
  EXPECT_EQ(steps, 3);
  world.Run(10, kFrame);
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(values.back(), 0.0f, 1e-5);  // an even number of yoyo loops ends at the start
}

TEST(Tween, EndlessRestartLoopsCountEachLoop) {
  World world;
  int steps = 0;
  float v = 0;
  Value(world, 0, 1, 0.1f, [&](float x) { v = x; }).SetEase(Ease::Linear).SetLoops(-1).OnStepComplete([&] { ++steps; });
  world.Run(51, kFrame);  // 1.02 s: ten loops, 0.02 s into the eleventh
  EXPECT_EQ(steps, 10);
  EXPECT_NEAR(v, 0.2f, 1e-4);
  // An endless tween never completes, so auto-kill does not remove it.
  EXPECT_EQ(Tweens(world).count(), 1u);
}

TEST(Tween, DelayedTweenReadsItsStartWhenItStarts) {
  World world;
  Object& o = world.CreateObject("o");
  MoveLocalX(o.transform(), 10.0f, 0.1f).SetEase(Ease::Linear);
  MoveLocalX(o.transform(), 0.0f, 0.1f).SetEase(Ease::Linear).SetDelay(0.1);
  world.Run(6, kFrame);  // the first is done; the second starts from 10
  // 0.12 s is 0.02 s into the second move: 10 - 10 * 0.2 = 8. Had the start been read at creation,
  // when x was 0, the move would go from 0 to 0.
  EXPECT_NEAR(o.transform().localPosition().x, 8.0f, 1e-4);
  world.Run(5, kFrame);
  EXPECT_NEAR(o.transform().localPosition().x, 0.0f, 1e-4);
}

TEST(Tween, DestroyedTargetKillsItsTweensWithoutCallbacks) {
  World world;
  Object& o = world.CreateObject("o");
  int calls = 0;
  Scale(o.transform(), 2.0f, 1.0f).OnUpdate([&] { ++calls; }).OnComplete([&] { ++calls; });
  // The sequence has no target itself; only its step is tied to the object.
  Tween seq = MakeSequence(world).Append(MoveLocalX(o.transform(), 1.0f, 0.5f));
  world.Frame(kFrame);
  const int before = calls;
  world.Destroy(o);
  world.Frame(kFrame);  // removed at the end of this frame
  world.Run(10, kFrame);
  // The object goes at the end of the frame, so its tween may still update once in that frame, but
  // it must not call OnComplete.
  EXPECT_LE(calls, before + 1);
  // About 0.24 s of the sequence's 0.5 s have passed, so it has not ended by itself.
  EXPECT_EQ(Tweens(world).count(), 1u);  // the sequence (no target) plays on, its step is dead
  seq.Complete();                        // must not touch the destroyed transform
  EXPECT_EQ(Tweens(world).count(), 0u);
}

TEST(Tween, SequencePlaysStepsInOrderWithJoinsIntervalsAndCallbacks) {
  World world;
  Object& o = world.CreateObject("o");
  std::vector<std::string> events;
  Sequence s = MakeSequence(world);
  s.Append(MoveLocalX(o.transform(), 1.0f, 0.1f).SetEase(Ease::Linear))
      .Join(MoveLocalY(o.transform(), 2.0f, 0.1f).SetEase(Ease::Linear))
      .AppendCallback([&] { events.push_back("mid"); })
      .AppendInterval(0.1)
      .Append(MoveLocalX(o.transform(), 0.0f, 0.1f).SetEase(Ease::Linear))
      .OnComplete([&] { events.push_back("done"); });
  // The joined move runs beside the first and the callback takes no time, which leaves move,
  // interval and move at 0.1 s each.
  EXPECT_NEAR(s.duration(), 0.3, 1e-6);
  world.Frame(0.0);
  world.Run(5, kFrame);
  EXPECT_NEAR(o.transform().localPosition().x, 1.0f, 1e-4);
  EXPECT_NEAR(o.transform().localPosition().y, 2.0f, 1e-4);
  // The callback sits at 0.1 s, the end of the first two moves, and has to run in the frame that
  // lands on that time.
  EXPECT_EQ(events, std::vector<std::string>{"mid"});
  world.Run(5, kFrame);  // the interval
  EXPECT_NEAR(o.transform().localPosition().x, 1.0f, 1e-4);
  world.Run(3, kFrame);
  // 0.26 s is 0.06 s into the last move, which goes from 1 to 0.
  EXPECT_NEAR(o.transform().localPosition().x, 0.4f, 1e-4);
  world.Run(2, kFrame);
  EXPECT_NEAR(o.transform().localPosition().x, 0.0f, 1e-4);
  EXPECT_EQ(events, (std::vector<std::string>{"mid", "done"}));
}

TEST(Tween, RestartLoopingSequenceGoesBackToTheFirstStartEachLoop) {
  World world;
  Object& o = world.CreateObject("o");
  int loops = 0, mids = 0;
  Sequence s = MakeSequence(world);
  s.Append(MoveLocalX(o.transform(), 5.0f, 0.1f).SetEase(Ease::Linear))
      .AppendCallback([&] { ++mids; })
      .Append(MoveLocalX(o.transform(), 10.0f, 0.1f).SetEase(Ease::Linear));
  s.SetLoops(3).OnStepComplete([&] { ++loops; });
  world.Frame(0.0);
  world.Run(12, kFrame);  // 0.24 s: second loop, 0.04 s in
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(mids, 1);
  // The loop starts again from x = 0, so 0.04 s of the move to 5 gives 2. A start read anew from
  // the 10 that the first loop left behind would give 8.
  EXPECT_NEAR(o.transform().localPosition().x, 2.0f, 1e-4);
  // 0.84 s in all, beyond the 0.6 s of three loops, so the counts must stop at 3.
  world.Run(30, kFrame);
  EXPECT_EQ(loops, 3);
  EXPECT_EQ(mids, 3);
  EXPECT_NEAR(o.transform().localPosition().x, 10.0f, 1e-4);
}

TEST(Tween, YoyoSequenceRetracesItsStepsBackwards) {
  World world;
  Object& o = world.CreateObject("o");
  Sequence s = MakeSequence(world);
  s.Append(MoveLocalX(o.transform(), 1.0f, 0.1f).SetEase(Ease::Linear))
      .Append(MoveLocalX(o.transform(), 2.0f, 0.1f).SetEase(Ease::Linear));
  s.SetLoops(2, LoopType::Yoyo);
  world.Frame(0.0);
  world.Run(10, kFrame);
  // 0.2 s is the turning point, where the second step has reached its goal.
  EXPECT_NEAR(o.transform().localPosition().x, 2.0f, 1e-4);
  world.Run(3, kFrame);  // coming back through the second step
  // At 0.26 s the sequence is back at 0.14 s of its timeline, 0.04 s into the second step: 1 +
  // 0.4.
  EXPECT_NEAR(o.transform().localPosition().x, 1.4f, 1e-4);
  world.Run(4, kFrame);  // into the first step
  // At 0.34 s it is back at 0.06 s, inside the first step, so x is 0.6.
  EXPECT_NEAR(o.transform().localPosition().x, 0.6f, 1e-4);
  world.Run(3, kFrame);
  EXPECT_NEAR(o.transform().localPosition().x, 0.0f, 1e-4);
  EXPECT_FALSE(s.active());
}

TEST(Tween, JumpArcsHopsAndLands) {
  World world;
  Object& o = world.CreateObject("o");
  Jump(o.transform(), {4, 0, 0}, 2.0f, 2, 0.4f).SetEase(Ease::Linear);
  world.Frame(0.0);
  world.Run(5, kFrame);  // half of the first hop: top of the arc
  // Each of the two hops takes 0.2 s. After 0.1 s a quarter of the way to x = 4 is done, and y is
  // at the full jump height of 2.
  EXPECT_NEAR(o.transform().position().x, 1.0f, 1e-4);
  EXPECT_NEAR(o.transform().position().y, 2.0f, 1e-4);
  world.Run(5, kFrame);  // between the hops: on the line
  EXPECT_NEAR(o.transform().position().y, 0.0f, 1e-4);
  world.Run(10, kFrame);
  EXPECT_NEAR(o.transform().position().x, 4.0f, 1e-4);
  EXPECT_NEAR(o.transform().position().y, 0.0f, 1e-4);
}

TEST(Tween, RotateTakesTheShortArcAndEulerTweenSpinsBeyond360) {
  World world;
  Object& a = world.CreateObject("a");
  Object& b = world.CreateObject("b");
  RotateLocal(a.transform(), {0, 0, 90}, 0.1f).SetEase(Ease::Linear);
  RotateLocalEuler(b.transform(), {0, 0, 720}, 0.1f).SetEase(Ease::Linear);
  world.Frame(0.0);
  world.Run(2, kFrame);
  EXPECT_NEAR(a.transform().localEulerAngles().z, 36.0f, 1e-2);
  // 40 percent of 720 degrees. As a plain rotation 720 equals no turn at all, so a short-arc tween
  // would stand still.
  EXPECT_NEAR(b.transform().localEulerAngles().z, 288.0f, 1e-2);
  world.Run(3, kFrame);
  EXPECT_NEAR(a.transform().localEulerAngles().z, 90.0f, 1e-2);
}

// Offers position and colour through getters and setters, the first of two component shapes that
// the tween functions accept.
struct FakeRect : Component {
  Vec2 pos;
  Color tint = Color::White();
  Vec2 anchoredPosition() const { return pos; }
  void SetAnchoredPosition(Vec2 p) { pos = p; }
  Color color() const { return tint; }
  void SetColor(Color c) { tint = c; }
};

TEST(Tween, AccessorTweensMoveAnchoredPositionColourAndAlpha) {
  World world;
  auto& r = world.CreateObject("r").AddComponent<FakeRect>();
  MoveAnchoredY(r, -240.0f, 0.1f);
  ColorTo(r, Color::Red().WithAlpha(0.5f), 0.1f);
  world.Run(6, kFrame);
  EXPECT_NEAR(r.pos.y, -240.0f, 1e-3);
  EXPECT_EQ(r.tint, Color::Red().WithAlpha(0.5f));
  Fade(r, 0.0f, 0.1f);
  world.Run(6, kFrame);
  EXPECT_FLOAT_EQ(r.tint.a, 0.0f);
  // Fade changes the alpha alone, so the red of the earlier colour tween stays.
  EXPECT_FLOAT_EQ(r.tint.r, 1.0f);
  Fade(r, 1.0f, 1.0f);
  // The new fade can be killed before any frame has run. The count is 1 because the earlier tweens
  // on this component have finished and gone.
  EXPECT_EQ(Kill(r), 1);
}

// The UI library's shape: public fields.
struct FieldRect : Component {
  Vec2 anchoredPosition{};
  Color color = Color::White();
};
struct FieldGroup : Component {
  float alpha = 1.0f;
};

// The same functions work on public fields. Fade picks the alpha inside `color` for one component
// and the plain `alpha` for the other, and both run side by side on one object.
TEST(Tween, FieldTweensMoveAnchoredPositionColourAndGroupAlpha) {
  World world;
  Object& o = world.CreateObject("r");
  auto& r = o.AddComponent<FieldRect>();
  auto& g = o.AddComponent<FieldGroup>();
  MoveAnchored(r, {10, 20}, 0.1f);
  Fade(r, 0.25f, 0.1f);
  Fade(g, 0.0f, 0.1f);
  world.Run(6, kFrame);
  EXPECT_EQ(r.anchoredPosition, Vec2(10, 20));
  EXPECT_FLOAT_EQ(r.color.a, 0.25f);
  EXPECT_FLOAT_EQ(g.alpha, 0.0f);
}

TEST(Tween, ThrowingCallbackIsLoggedAndOthersGoOn) {
  World world;
  // Has to exist before the frames run to catch the message.
  LogCapture logs;
  float v = 0;
  Value(world, 0, 1, 0.05f, [](float) {}).SetId("bad").OnComplete([] { throw std::runtime_error("boom"); });
  Value(world, 0, 1, 0.1f, [&](float x) { v = x; });
  world.Run(10, kFrame);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "boom"));
  // The second tween outlasts the throwing one by 0.05 s, so it reaches 1 only if the exception
  // stops neither the frame nor the later ones.
  EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST(Tween, SceneSwitchKillsTweensWithoutTargetPersistentTargetsPlayOn) {
  World world;
  world.RegisterScene("one", [](World&) {});
  world.RegisterScene("two", [](World&) {});
  world.LoadSceneNow("one");
  Object& keep = world.CreateObject("keep");
  world.KeepAcrossLoads(keep);
  Object& gone = world.CreateObject("gone");
  float loose = 0;
  Value(world, 0, 1, 1.0f, [&](float x) { loose = x; });
  Scale(keep.transform(), 2.0f, 0.1f);
  Scale(gone.transform(), 2.0f, 0.1f);
  world.Frame(kFrame);
  world.LoadScene("two");
  world.Frame(kFrame);
  // Read after the frame with the scene switch. The value tween has most of its 1 s left, so it
  // would move on in the next 0.2 s if it were still alive.
  const float at = loose;
  world.Run(10, kFrame);
  EXPECT_FLOAT_EQ(loose, at);
  EXPECT_EQ(keep.transform().localScale(), Vec3(2, 2, 2));
  // The persistent object's tween has finished, and the other two went with the old scene.
  EXPECT_EQ(Tweens(world).count(), 0u);
}

TEST(Tween, DelayCallAndPauseRewindRestart) {
  World world;
  int fired = 0;
  Delay(world, 0.1, [&] { ++fired; });
  float v = 0;
  Tween t = Value(world, 0, 1, 0.1f, [&](float x) { v = x; }).SetEase(Ease::Linear).SetAutoKill(false);
  world.Run(3, kFrame);
  t.Pause();
  world.Run(3, kFrame);
  // Paused after 0.06 s, so the three later frames do not count for it.
  EXPECT_NEAR(v, 0.6f, 1e-4);
  t.Rewind();
  // Rewind writes the start value at once, without waiting for a frame.
  EXPECT_FLOAT_EQ(v, 0.0f);
  t.Restart();
  world.Run(10, kFrame);
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_TRUE(t.active());  // kept: auto-kill off
  // The delayed call is a tween of its own and went on while the other was paused.
  EXPECT_EQ(fired, 1);
}

TEST(TweenAnimation, RestartByIdAndLoopEvents) {
  World world;
  Object& root = world.CreateObject("root");
  Object& child = world.CreateObject("child", &root);
  auto& hover = child.AddComponent<TweenAnimation>();
  // The fields are set before the first frame, so that the component already has its builder and
  // stays paused when it first runs.
  hover.id = "Hovering";
  hover.autoPlay = false;
  hover.build = [](TweenAnimation& a) {
    return MoveLocalY(a.transform(), 1.0f, 0.1f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
  };
  int steps = 0, done = 0;
  auto c1 = hover.onStepComplete.Subscribe([&] { ++steps; });
  auto c2 = hover.onComplete.Subscribe([&] { ++done; });
  world.Frame(kFrame);
  EXPECT_FLOAT_EQ(child.transform().localPosition().y, 0.0f);  // not auto-played
  // The search starts at the root and finds the component on its child.
  EXPECT_EQ(TweenAnimation::PlayById(root, "Hovering"), 1);
  world.Run(12, kFrame);
  // 0.24 s covers both 0.1 s loops: two step events, then one completion.
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(TweenAnimation::RestartById(root, "Other"), 0);
  // Works after completion because CreateTween turned auto-kill off. The tween runs from the start
  // again, and 0.06 s later y is 0.6.
  EXPECT_EQ(TweenAnimation::RestartAll(root), 1);
  world.Run(3, kFrame);
  EXPECT_NEAR(child.transform().localPosition().y, 0.6f, 1e-4);
}

}  // namespace
}  // namespace pp::tween
