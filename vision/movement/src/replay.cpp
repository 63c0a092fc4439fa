#include "pp/vision/movement/replay.h"

#include <algorithm>

namespace pp::vision::movement {

Replay::Replay(Recording recording, bool loop) : recording_(std::move(recording)), loop_(loop) {
  const auto& frames = recording_.frames;
  micros_.reserve(frames.size());
  const double t0 = frames.empty() ? 0.0 : frames.front().camera.time;
  for (const auto& f : frames) micros_.push_back(Micros(f.camera.time - t0));
  if (!frames.empty()) {
    const int64_t last = micros_.back();
    // One more frame interval (the mean one; 1/30 s for a single frame) before the next pass.
    const int64_t interval = frames.size() > 1 ? std::max<int64_t>(1, last / static_cast<int64_t>(frames.size() - 1))
                                               : 33'333;
    period_ = last + interval;
  }
}

void Replay::OnFrameStart(World& world) { AdvanceTo(world.time().unscaledTime()); }

bool Replay::finished() const { return !loop_ && next_ >= recording_.frames.size(); }

void Replay::AdvanceTo(double now) {
  due_.clear();
  const auto& frames = recording_.frames;
  if (frames.empty() || !wanted_) return;
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  // Half a millisecond of grace: recorded times are whole microseconds, the engine clock is a
  // sum of frame times.
  auto elapsed = [&] { return Micros(now - start_) + 500; };
  for (;;) {
    if (next_ >= frames.size()) {
      if (!loop_) return;
      ++loops_;
      idBase_ += frames.back().camera.id;
      start_ += static_cast<double>(period_) * 1e-6;
      next_ = 0;
    }
    if (micros_[next_] > elapsed()) return;
    Frame f = frames[next_];
    f.camera.id += idBase_;
    if (f.movenet) f.movenet->sourceFrameId += idBase_;
    if (f.blazepose) f.blazepose->sourceFrameId += idBase_;
    f.camera.time = start_ + static_cast<double>(micros_[next_]) * 1e-6;
    due_.push_back(std::move(f));
    ++next_;
    ++played_;
  }
}

}  // namespace pp::vision::movement
