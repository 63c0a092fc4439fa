/*
 * Tells a moved camera from a moving person by comparing consecutive webcam frames. Feed shrinks
 * each frame to a small grey picture, and CompareFrames lets its textured blocks vote on a common
 * shift. Feed keeps the last four votes and reports movement once two of them agree that the
 * picture moved. OnUpdate ends the movement after stillSeconds without such a vote, so both
 * methods share moving_, recent_ and lastMove_.
 */
#include "pp/games/common/camera_movement.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/shell/onboarding/onboarding_ui_manager.h"
#include "pp/vision/webcam_input.h"

namespace pp::games::common {

namespace {

constexpr int kW = MovementFrame::kWidth, kH = MovementFrame::kHeight;
// Also the margin left free around the block grid. A block shifted by up to three pixels therefore
// stays inside the frame, and the pixel lookups need no bounds checks. Raising it shrinks the
// blocks and adds many more comparisons.
constexpr int kMaxShift = 3;
constexpr int kBlocksX = 4, kBlocksY = 4;
constexpr int kBlockW = (kW - 2 * kMaxShift) / kBlocksX;  // 14
constexpr int kBlockH = (kH - 2 * kMaxShift) / kBlocksY;  // 10
constexpr float kMinVariance = 20.0f;  // grey levels squared: flat walls tell nothing
constexpr float kMinChange = 2.0f;     // mean absolute difference unshifted: a real change
constexpr float kBetter = 0.7f;        // the best shift must match this much better than none

struct Block {
  int x0, y0;
};

float Mean(const MovementFrame& f, int x0, int y0) {
  float sum = 0;
  for (int y = y0; y < y0 + kBlockH; ++y)
    for (int x = x0; x < x0 + kBlockW; ++x) sum += f.luma[static_cast<size_t>(y * kW + x)];
  return sum / static_cast<float>(kBlockW * kBlockH);
}

/// Mean absolute difference of the previous block against the current one shifted by (dx, dy),
/// each without its mean brightness.
float Difference(const MovementFrame& prev, const MovementFrame& cur, Block b, int dx, int dy, float prevMean) {
  // The mean is taken at the shifted place and subtracted, so an even brightness change cancels
  // out. If exposure lifts all pixels by 10, curMean rises by 10 too and the difference stays the
  // same.
  const float curMean = Mean(cur, b.x0 + dx, b.y0 + dy);
  float sum = 0;
  for (int y = 0; y < kBlockH; ++y)
    for (int x = 0; x < kBlockW; ++x) {
      const float p = prev.luma[static_cast<size_t>((b.y0 + y) * kW + b.x0 + x)] - prevMean;
      const float c = cur.luma[static_cast<size_t>((b.y0 + y + dy) * kW + b.x0 + x + dx)] - curMean;
      sum += std::fabs(p - c);
    }
  return sum / static_cast<float>(kBlockW * kBlockH);
}

}  // namespace

// Each output pixel averages 16 samples spread over its source area. An empty frame gives a
// full-size picture of zeros, which passes the size check in CompareFrames but yields no moved
// blocks: it has no texture, and all shifts match it equally well.
MovementFrame ShrinkForMovement(const Image& frame) {
  MovementFrame out;
  out.luma.assign(static_cast<size_t>(kW * kH), 0.0f);
  if (frame.empty()) return out;
  const float sx = static_cast<float>(frame.width()) / kW, sy = static_cast<float>(frame.height()) / kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float sum = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          // With sx = 10 and x = 0, the four samples fall at 1.25, 3.75, 6.25 and 8.75, so columns
          // 1, 3, 6 and 8 are read. The clamp keeps rounding from stepping past the last column.
          const int px = std::min(frame.width() - 1, static_cast<int>((static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4) * sx));
          const int py = std::min(frame.height() - 1, static_cast<int>((static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4) * sy));
          const uint8_t* p = frame.row(py) + static_cast<size_t>(px) * 4;
          sum += 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        }
      out.luma[static_cast<size_t>(y * kW + x)] = sum / 16.0f;
    }
  return out;
}

ShiftVote CompareFrames(const MovementFrame& previous, const MovementFrame& current) {
  ShiftVote vote;
  if (previous.luma.size() != static_cast<size_t>(kW * kH) || current.luma.size() != previous.luma.size()) return vote;
  struct Moved {
    int dx, dy;
  };
  std::vector<Moved> moved;
  for (int by = 0; by < kBlocksY; ++by)
    for (int bx = 0; bx < kBlocksX; ++bx) {
      const Block b{kMaxShift + bx * kBlockW, kMaxShift + by * kBlockH};
      const float mean = Mean(previous, b.x0, b.y0);
      float variance = 0;
      for (int y = b.y0; y < b.y0 + kBlockH; ++y)
        for (int x = b.x0; x < b.x0 + kBlockW; ++x) {
          const float d = previous.luma[static_cast<size_t>(y * kW + x)] - mean;
          variance += d * d;
        }
      // A flat block matches equally well at many shifts, so it neither votes nor counts towards
      // the textured total.
      if (variance / static_cast<float>(kBlockW * kBlockH) < kMinVariance) continue;
      ++vote.textured;
      const float still = Difference(previous, current, b, 0, 0, mean);
      float best = still;
      int bestX = 0, bestY = 0;
      for (int dy = -kMaxShift; dy <= kMaxShift; ++dy)
        for (int dx = -kMaxShift; dx <= kMaxShift; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const float d = Difference(previous, current, b, dx, dy, mean);
          // The comparison is strict and best starts at the unshifted value, so a tie never counts
          // as a shift.
          if (d < best) {
            best = d;
            bestX = dx;
            bestY = dy;
          }
        }
      // With still = 10 the best shift must come in below 7. With still = 1.5 the block is ignored
      // however well a shift fits, as the change is too small to mean anything.
      if (still > kMinChange && best < kBetter * still) moved.push_back({bestX, bestY});
    }
  // Fewer than six textured blocks out of 16 are too little evidence, so the vote goes back with
  // moved unset.
  if (moved.empty() || vote.textured < 6) return vote;
  // The shift most moved blocks share (each block counts those within one small pixel of it).
  for (const Moved& m : moved) {
    int n = 0;
    // A block counts itself. For shifts (2,0), (3,1) and (-1,0) the first gets 2 and wins; on a
    // tie the earlier block keeps the lead.
    for (const Moved& o : moved) n += std::abs(o.dx - m.dx) <= 1 && std::abs(o.dy - m.dy) <= 1 ? 1 : 0;
    if (n > vote.agreeing) {
      vote.agreeing = n;
      vote.dx = m.dx;
      vote.dy = m.dy;
    }
  }
  // Done in integers: with 10 textured blocks 6 must agree (60 >= 60), with 7 it takes 5 (50 >=
  // 42).
  vote.moved = vote.agreeing * 10 >= vote.textured * 6;  // 60 % of the textured blocks
  return vote;
}

void CameraMovementWatch::OnEnable() {
  if (auto* in = input.get())
    WhileEnabled(in->OnTextureUpdate.Subscribe([this](const RenderTexturePtr& t) {
      if (t) Feed(t->image());
    }));
}

void CameraMovementWatch::Feed(const Image& frame) {
  auto current = std::make_unique<MovementFrame>(ShrinkForMovement(frame));
  if (previous_) {
    const bool moved = CompareFrames(*previous_, *current).moved;
    // One bit per comparison, newest lowest, cut to four. From 0101 a moved frame gives 1011. A
    // single moved vote among four is treated as noise.
    recent_ = ((recent_ << 1) | (moved ? 1u : 0u)) & 0xFu;
    if (moved) lastMove_ = time().unscaledTime();
    if (!moving_ && std::popcount(recent_) >= 2) {
      moving_ = true;
      // moving_ is set even if the manager is missing or hidden, and the panel is not requested
      // again during the same movement.
      if (auto* m = manager.get(); m && m->object().activeInHierarchy()) m->PhoneIsMovingAndShowPhoneMovePanel();
    }
  }
  previous_ = std::move(current);
}

void CameraMovementWatch::OnUpdate() {
  // Unscaled time lets the movement end even while the game is frozen. Clearing recent_ below
  // means that two new moved votes are needed to start again.
  if (!moving_ || time().unscaledTime() - lastMove_ < stillSeconds) return;
  moving_ = false;
  recent_ = 0;
  if (auto* m = manager.get(); m && m->object().activeInHierarchy()) m->PhoneIsNotMovingAndHidePhoneMovePanel();
}

}  // namespace pp::games::common
