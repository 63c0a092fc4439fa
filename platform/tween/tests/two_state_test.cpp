/*
 * Checks a two-state tween's value, state and reached events by stepping a world by hand. Panel
 * records what the tween writes and reports; it runs linearly from 1 to 0 in 0.2 s, so each 0.02 s
 * frame moves alpha by 0.1 and ten frames finish a play.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pp/core/world.h"
#include "pp/tween/two_state.h"

namespace pp::tween {
namespace {

constexpr double kFrame = 0.02;

// Alpha begins at -1, outside the tween's range, so a value of 1 proves that adding the component
// already showed the start. Both lambdas capture this, so a Panel must not be copied or moved.
struct Panel {
  World world;
  float alpha = -1.0f;
  TwoStateTween<float>* anim = nullptr;
  std::vector<TwoStateAnimation::State> reached;
  Connection c;
  Panel() {
    Object& o = world.CreateObject("fade");
    anim = &o.AddComponent<TwoStateTween<float>>([this](float a) { alpha = a; }, 1.0f, 0.0f);
    anim->ease = Ease::Linear;
    anim->SetDuration(0.2f);
    c = anim->onReached.Subscribe([this](TwoStateAnimation::State s) { reached.push_back(s); });
  }
};

TEST(TwoState, ShowsStartAtSetUpAndToggleAnimatesToTheOtherState) {
  Panel p;
  EXPECT_FLOAT_EQ(p.alpha, 1.0f);
  p.anim->Toggle();
  EXPECT_EQ(p.anim->state(), TwoStateAnimation::State::End);
  p.world.Run(5, kFrame);
  EXPECT_NEAR(p.alpha, 0.5f, 1e-4);
  EXPECT_TRUE(p.anim->isAnimating());
  p.world.Run(5, kFrame);
  EXPECT_NEAR(p.alpha, 0.0f, 1e-4);
  EXPECT_EQ(p.reached, std::vector<TwoStateAnimation::State>{TwoStateAnimation::State::End});
  p.anim->Toggle();
  p.world.Run(10, kFrame);
  EXPECT_NEAR(p.alpha, 1.0f, 1e-4);
  EXPECT_EQ(p.reached.size(), 2u);
}

TEST(TwoState, TurnedRoundHalfWayTakesHalfTheDurationBack) {
  Panel p;
  p.anim->PlayForward();
  p.world.Run(5, kFrame);
  // Five frames brought alpha to 0.5. The way back keeps the rate of 0.1 a frame: 0.9 after four
  // frames, 1.0 after the fifth. The interrupted forward play reports nothing, so only Start is
  // recorded.
  p.anim->PlayBackward();
  p.world.Run(4, kFrame);
  EXPECT_NEAR(p.alpha, 0.9f, 1e-4);
  p.world.Run(1, kFrame);
  EXPECT_NEAR(p.alpha, 1.0f, 1e-4);
  EXPECT_FALSE(p.anim->isAnimating());
  EXPECT_EQ(p.reached, std::vector<TwoStateAnimation::State>{TwoStateAnimation::State::Start});
}

TEST(TwoState, RunsInRealTimeWhilePausedAndOnAnInactiveObject) {
  Panel p;
  p.world.time().SetTimeScale(0.0f);
  p.anim->object().SetActive(false);
  p.anim->PlayForward();
  p.world.Run(10, kFrame);
  EXPECT_NEAR(p.alpha, 0.0f, 1e-4);
}

TEST(TwoState, ForceStateStopsAPlayAndSetStartAndEndShowsAtOnce) {
  Panel p;
  p.anim->PlayForward();
  p.world.Run(3, kFrame);
  p.anim->ForceState(TwoStateAnimation::State::Start);
  EXPECT_FLOAT_EQ(p.alpha, 1.0f);
  p.world.Run(10, kFrame);
  EXPECT_FLOAT_EQ(p.alpha, 1.0f);
  // Neither the stopped play nor the forced state raises onReached.
  EXPECT_TRUE(p.reached.empty());
  p.anim->SetStartAndEnd(0.8f, 0.2f);
  EXPECT_FLOAT_EQ(p.alpha, 0.8f);
  p.anim->ForceState(TwoStateAnimation::State::End);
  EXPECT_FLOAT_EQ(p.alpha, 0.2f);
  p.anim->PlayForward();  // already there: reached at once
  EXPECT_EQ(p.reached.size(), 1u);
  // With no duration the toggle from End lands on 0.8 without any frame being run.
  p.anim->SetDuration(0.0f);
  p.anim->Toggle();
  EXPECT_FLOAT_EQ(p.alpha, 0.8f);
}

TEST(TwoState, SlidingPanelWithVectors) {
  World world;
  Vec2 pos;
  auto& slide = world.CreateObject("tray").AddComponent<TwoStateTween<Vec2>>([&](Vec2 v) { pos = v; }, Vec2{0, 175},
                                                                              Vec2{0, -240});
  slide.ease = Ease::OutQuad;
  slide.SetDuration(0.1f);
  slide.Toggle();
  // Six frames make 0.12 s, just past the 0.1 s duration.
  world.Run(6, kFrame);
  EXPECT_NEAR(pos.y, -240.0f, 1e-3);
  world.Destroy(slide.object());
  slide.Toggle();  // the play dies with the component
  world.Run(3, kFrame);
}

}  // namespace
}  // namespace pp::tween
