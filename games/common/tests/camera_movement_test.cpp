// The camera's own movement on a real photo: crops of it at other offsets stand for a camera
// that moved, a patch moved inside it for a child moving in front of a still camera.
#include <gtest/gtest.h>

#include <random>

#include "pp/core/world.h"
#include "pp/games/common/calibration_hints.h"
#include "pp/games/common/camera_movement.h"
#include "pp/image/image.h"
#include "pp/shell/onboarding/onboarding_ui_manager.h"
#include "pp/testsupport/shared_data.h"

namespace pp::games::common {
namespace {

// Copies without any clamping here, so the rectangle has to lie inside `src`. On the 640 x 480
// photo, a 560 x 420 crop at (40, 30) leaves 40 pixels spare at each side and 30 above and below,
// which is what limits the offsets used further down.
Image Crop(const Image& src, int x0, int y0, int w, int h) {
  Image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.set(x, y, src.at(x0 + x, y0 + y));
  return out;
}

TEST(CameraMovement, AShiftOfTheWholePictureIsMovementAChildMovingInItIsNot) {
  PP_REQUIRE_SHARED_FILE(photo, "media/tfex_negative_table.jpg");  // 640 x 480, a room
  std::string error;
  const auto room = LoadImageFile(photo, &error);
  ASSERT_TRUE(room) << error;
  constexpr int kX = 40, kY = 30, kW = 560, kH = 420;
  const Image still = Crop(*room, kX, kY, kW, kH);
  // The child: the middle third of the picture moved by 25 camera pixels.
  Image child = still;
  // Rows 105 to 314 and columns 186 to 372 are rewritten. Reading from `still` rather than `child`
  // matters: reading the picture being written would pick up pixels that had already been moved.
  for (int y = kH / 4; y < 3 * kH / 4; ++y)
    for (int x = kW / 3; x < 2 * kW / 3; ++x) child.set(x, y, still.at(x - 25, y - 10));
  Image brighter = still, noisy = still;
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> noise(-4, 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Rgba8 p = still.at(x, y);
      // Without the clamp the cast to 8 bits would wrap: 250 + 35 = 285 would turn into 29, a dark
      // speck in a brightened picture.
      auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
      brighter.set(x, y, {clamp(p.r + 35), clamp(p.g + 35), clamp(p.b + 35), 255});
      noisy.set(x, y, {clamp(p.r + noise(rng)), clamp(p.g + noise(rng)), clamp(p.b + noise(rng)), 255});
    }
  struct Case {
    const char* what;
    Image next;
    bool moved;
  };
  const Case cases[] = {
      {"the same picture", still, false},
      {"sensor noise", noisy, false},
      {"the exposure changes", brighter, false},
      {"a child moves in front of a still camera", child, false},
      {"the camera turns right (20 pixels)", Crop(*room, kX + 20, kY, kW, kH), true},
      {"the lid tilts (15 pixels up)", Crop(*room, kX, kY - 15, kW, kH), true},
      {"bumped diagonally", Crop(*room, kX - 12, kY + 12, kW, kH), true},
  };
  const MovementFrame before = ShrinkForMovement(still);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShiftVote v = CompareFrames(before, ShrinkForMovement(c.next));
    // A vote over too few textured blocks would say "not moved" for want of evidence, so the still
    // cases count only with at least 6 of them.
    EXPECT_GE(v.textured, 6);
    EXPECT_EQ(v.moved, c.moved) << v.agreeing << " of " << v.textured << " blocks at (" << v.dx << ", " << v.dy << ")";
  }
  // The hint: in after two moved frames, out after a second of still ones.
  World world;
  world.RegisterScene("watch", [](World& w) {
    auto& hints = w.CreateObject("Canvas");
    HintTerms terms;
    auto& m = BuildCalibrationHintPanels(w, hints, terms);
    auto& watch = w.CreateObject("Watch").AddComponent<CameraMovementWatch>();
    watch.manager.Reset(&m);
  });
  world.LoadSceneNow("watch");
  auto* watch = world.FindAnyObject<CameraMovementWatch>();
  auto* m = world.FindAnyObject<shell::onboarding::QVROnboardingUIManager>();
  ASSERT_TRUE(watch && m);
  // Each crop lies 10 pixels from `still` and 20 from the other, so going from `still` to `left`
  // to `right` makes two movements in a row.
  const Image left = Crop(*room, kX - 10, kY, kW, kH), right = Crop(*room, kX + 10, kY, kW, kH);
  // Every fed frame is followed by a world step of 1/30 s, so frame counts below are also times:
  // 15 frames are half a second.
  auto feed = [&](const Image& frame, int frames) {
    for (int i = 0; i < frames; ++i) {
      watch->Feed(frame);
      world.Frame(1.0 / 30);
    }
  };
  feed(still, 10);
  EXPECT_FALSE(watch->moving());
  feed(child, 1);
  feed(still, 1);
  EXPECT_FALSE(watch->moving()) << "the child moving is not the camera";
  feed(left, 1);
  EXPECT_FALSE(watch->moving()) << "one jolt";
  feed(right, 1);
  EXPECT_TRUE(watch->moving());
  feed(right, 20);  // 0.67 s still: stays
  EXPECT_TRUE(watch->moving());
  EXPECT_FLOAT_EQ(m->phoneMovePanel->position(), shell::onboarding::kHintOnScreen);
  // Together with the 20 frames before, this makes 35 still frames, about 1.17 s, which is past
  // the second the hint waits.
  feed(right, 15);
  EXPECT_FALSE(watch->moving());
  // The watch has already let go; this further half second gives the panel time to reach its
  // parked place.
  feed(right, 15);
  EXPECT_FLOAT_EQ(m->phoneMovePanel->position(), shell::onboarding::kHintParkedLeft);
}

}  // namespace
}  // namespace pp::games::common
