// Frame time as behaviours see it. All values in seconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace pp {

class Time {
 public:
  /// Scaled, clamped frame time (the fixed step while fixed steps run).
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  /// Real frame time, unaffected by the time scale.
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  /// Scaled time since start (advances by deltaTime each frame).
  double time() const { return time_; }
  /// Real time since start.
  double unscaledTime() const { return unscaledTime_; }
  double realtimeSinceStartup() const { return unscaledTime_; }
  double fixedTime() const { return fixedTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  float timeScale() const { return timeScale_; }
  /// Longest frame the scaled clock accepts; longer frames are clamped so that a stall does
  /// not run dozens of fixed steps at once.
  float maximumDeltaTime() const { return maximumDeltaTime_; }
  uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  void SetTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }
  void SetFixedDeltaTime(float s) { fixedDeltaTime_ = s > 1e-4f ? s : 1e-4f; }
  void SetMaximumDeltaTime(float s) { maximumDeltaTime_ = s; }

 private:
  friend class World;
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  double fixedTime_ = 0.0;
  double fixedAccumulator_ = 0.0;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1.0f;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

/// Local wall-clock time for dates shown to people and stored in records. Injected so tests
/// can fix "now".
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::chrono::system_clock::time_point Now() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(std::chrono::system_clock::time_point t = {}) : now_(t) {}
  std::chrono::system_clock::time_point Now() const override { return now_; }
  void Set(std::chrono::system_clock::time_point t) { now_ = t; }
  void Advance(std::chrono::seconds s) { now_ += s; }

 private:
  std::chrono::system_clock::time_point now_;
};

}  // namespace pp
