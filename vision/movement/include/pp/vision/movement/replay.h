// Movement replay: a recording standing in for the camera and the models. Installed as a world
// system (`pebble-pals --movement FILE`); each frame it hands out the recorded frames whose time
// has come on the engine's unscaled clock (the clock live camera frames arrive on), and every
// pose driver of the world takes them in place of its model's output. Everything after the
// models runs as it does live; headless runs with a fixed frame time are repeatable.
//
// Clock: the replay waits for its first user (a pose driver calls Begin when it starts, so a
// run that opens on the menu keeps the movement for the game); the first recorded frame falls
// due at the next frame start, frame i at that time + its recorded offset. Several frames that fall due in one
// engine frame are all handed out, in order. With `loop` the recording starts again one frame
// interval after its last frame; camera frame ids keep counting up across loops.
#pragma once

#include <span>
#include <vector>

#include "pp/core/world.h"
#include "pp/vision/movement/recording.h"

namespace pp::vision::movement {

class Replay : public System {
 public:
  Replay(Recording recording, bool loop);

  void OnFrameStart(World& world) override;
  /// Starts the clock at the next advance (later calls change nothing).
  void Begin() { wanted_ = true; }
  bool begun() const { return wanted_; }
  /// Advances to `now` (seconds of the unscaled clock): what falls due becomes `due()`. Nothing
  /// falls due before Begin.
  void AdvanceTo(double now);

  /// The frames that fell due at this frame's start, renumbered and timed on this run's clock
  /// (camera.time in seconds of the unscaled clock). Valid until the next frame start.
  std::span<const Frame> due() const { return due_; }
  /// Not looping, and every frame has been handed out.
  bool finished() const;
  const Recording& recording() const { return recording_; }
  bool loop() const { return loop_; }
  /// Completed passes through the recording.
  int loops() const { return loops_; }
  /// Frames handed out since the start.
  uint64_t framesPlayed() const { return played_; }

 private:
  Recording recording_;
  std::vector<int64_t> micros_;  // each frame's offset from the first, microseconds
  int64_t period_ = 0;           // one pass, including one frame interval, microseconds
  bool loop_;
  bool wanted_ = false;
  bool started_ = false;
  double start_ = 0.0;  // unscaled time of the current pass's first frame
  size_t next_ = 0;
  int loops_ = 0;
  uint64_t played_ = 0;
  uint64_t idBase_ = 0;  // ids of earlier passes
  std::vector<Frame> due_;
};

}  // namespace pp::vision::movement
