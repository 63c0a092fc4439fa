/*
 * Checks InputSystem from the outside: events are pushed, one frame is run, and the polled state
 * is compared with what that frame should show. Each Rig owns its own World, so no input state
 * carries over between tests. Within a test the order counts, since a press, a release or typed
 * text shows up for one frame and the next Frame() moves the state on.
 */
#include <gtest/gtest.h>

#include "pp/input/input.h"

namespace pp {
namespace {

struct Rig {
  World world;
  // Declared after world, because members are initialised in declaration order and this reference
  // comes from world.
  InputSystem& input = world.AddSystem<InputSystem>();
  void Frame() { world.Frame(1.0 / 60.0); }
};

TEST(Input, MouseIsFingerZeroThroughEveryPhase) {
  Rig r;
  r.input.Push(MouseDown{0, {10, 20}});
  r.Frame();
  ASSERT_EQ(r.input.touchCount(), 1);
  EXPECT_EQ(r.input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(r.input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(r.input.GetMouseButtonDown(0));
  // A frame without events still moves the state on: Began turns Stationary and the button-down
  // edge goes, while the button stays held.
  r.Frame();
  EXPECT_EQ(r.input.GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_FALSE(r.input.GetMouseButtonDown(0));
  EXPECT_TRUE(r.input.GetMouseButton(0));
  r.input.Push(MouseMove{{15, 28}});
  r.Frame();
  EXPECT_EQ(r.input.GetTouch(0).phase, TouchPhase::Moved);
  // The delta is {15 - 10, 28 - 20} = {5, 8}; the start position keeps the point of the press.
  EXPECT_EQ(r.input.GetTouch(0).deltaPosition, (Vec2{5, 8}));
  EXPECT_EQ(r.input.GetTouch(0).startPosition, (Vec2{10, 20}));
  r.input.Push(MouseUp{0, {15, 28}});
  r.Frame();
  ASSERT_EQ(r.input.touchCount(), 1);
  EXPECT_EQ(r.input.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(r.input.GetMouseButtonUp(0));
  // An ended touch stays listed for one frame so that its phase can be read; this frame drops it.
  r.Frame();
  EXPECT_EQ(r.input.touchCount(), 0);
  // Moving without a button makes no touch, and the right button is not a finger.
  r.input.Push(MouseMove{{1, 1}});
  r.input.Push(MouseDown{1, {1, 1}});
  r.Frame();
  EXPECT_EQ(r.input.touchCount(), 0);
  EXPECT_TRUE(r.input.GetMouseButtonDown(1));
  EXPECT_EQ(r.input.mousePosition(), (Vec2{1, 1}));
}

TEST(Input, FingersGetSmallestFreeIdsAndQuickTapsAreNotLost) {
  Rig r;
  r.input.Push(TouchDown{1001, {1, 1}});
  r.input.Push(TouchDown{1002, {2, 2}});
  r.Frame();
  ASSERT_EQ(r.input.touchCount(), 2);
  EXPECT_EQ(r.input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(r.input.GetTouch(1).fingerId, 1);
  r.input.Push(TouchUp{1001, {1, 1}});
  r.Frame();
  EXPECT_EQ(r.input.FindTouch(0)->phase, TouchPhase::Ended);
  EXPECT_EQ(r.input.FindTouch(1)->phase, TouchPhase::Stationary);
  // Drops the ended finger 0, which frees that id for the touch 1003.
  r.Frame();
  r.input.Push(TouchDown{1003, {3, 3}});  // down and up between two frames
  r.input.Push(TouchUp{1003, {3, 3}, true});
  r.Frame();
  ASSERT_NE(r.input.FindTouch(0), nullptr);
  EXPECT_EQ(r.input.FindTouch(0)->phase, TouchPhase::Began);
  // The release was held back by a frame so that Began is seen first; the true flag on TouchUp
  // makes it Canceled instead of Ended.
  r.Frame();
  EXPECT_EQ(r.input.FindTouch(0)->phase, TouchPhase::Canceled);
  r.Frame();
  EXPECT_EQ(r.input.touchCount(), 1);
  EXPECT_EQ(r.input.GetTouch(0).fingerId, 1);
}

TEST(Input, KeysHeldDownUpAndFocusLossReleasesEverything) {
  Rig r;
  r.input.Push(KeyDown{Key::Space});
  r.input.Push(TextInput{"a"});
  r.Frame();
  EXPECT_TRUE(r.input.GetKeyDown(Key::Space));
  EXPECT_TRUE(r.input.GetKey(Key::Space));
  EXPECT_TRUE(r.input.anyKeyDown());
  EXPECT_EQ(r.input.textInput(), "a");
  r.input.Push(KeyDown{Key::Space, true});  // auto-repeat is not a new press
  r.Frame();
  EXPECT_FALSE(r.input.GetKeyDown(Key::Space));
  EXPECT_TRUE(r.input.GetKey(Key::Space));
  EXPECT_EQ(r.input.textInput(), "");
  r.input.Push(KeyUp{Key::Space});
  r.Frame();
  EXPECT_TRUE(r.input.GetKeyUp(Key::Space));
  EXPECT_FALSE(r.input.GetKey(Key::Space));

  r.input.Push(KeyDown{Key::Left});
  r.input.Push(MouseDown{0, {5, 5}});
  r.Frame();
  r.input.Push(FocusChanged{false});
  int seen = 0;
  // Subscribed after the push and still called once: events reach listeners during Frame(), not
  // inside Push().
  auto c = r.input.onEvent.Subscribe([&](const PlatformEvent& e) { seen += std::holds_alternative<FocusChanged>(e); });
  r.Frame();
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(r.input.GetKeyUp(Key::Left));
  EXPECT_FALSE(r.input.GetMouseButton(0));
  EXPECT_EQ(r.input.GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_FALSE(r.input.focused());
  r.input.Push(QuitRequested{});
  r.Frame();
  EXPECT_TRUE(r.input.quitRequested());
}

}  // namespace
}  // namespace pp
