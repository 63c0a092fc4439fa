// Movement recorder: a world system that writes what the pose drivers produce, frame by frame,
// into a movement recording (`pebble-pals --record-movement FILE`, `pebble-pals-vision
// keypoints ... --record FILE`). Drivers hand it each camera frame's result; pixels never
// reach it. The file appears under its name when the recorder finishes (see MovementWriter).
#pragma once

#include <filesystem>
#include <string>

#include "pp/core/world.h"
#include "pp/vision/movement_recording.h"

namespace pp::vision {

class MovementRecorder : public System {
 public:
  /// Opens `FILE.part`; check ok() / error().
  MovementRecorder(const std::filesystem::path& file, MovementHeader header);
  ~MovementRecorder() override;

  bool ok() const { return writer_.isOpen() || finished_; }
  const std::string& error() const { return error_; }

  /// One MoveNet driver result (the raw keypoints and the camera frame).
  void Add(const MoveNetFrame& frame);
  /// Closes the file and moves it into place; false with error() when that failed.
  bool Finish();
  size_t frames() const { return writer_.framesWritten(); }

 private:
  MovementWriter writer_;
  std::string error_;
  bool finished_ = false;
};

}  // namespace pp::vision
