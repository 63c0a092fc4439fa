// Movement recorder: a world system that writes what the pose drivers produce, frame by frame,
// into a movement recording (`pebble-pals --record-movement FILE`, `pebble-pals-vision
// keypoints ... --record FILE`). Drivers hand it each camera frame's result; pixels never
// reach it. The file appears under its name when the recorder finishes (see Writer).
#pragma once

#include <filesystem>
#include <string>

#include "pp/core/world.h"
#include "pp/vision/movement/recording.h"

namespace pp::vision::movement {

class Recorder : public System {
 public:
  /// Opens `FILE.part`; check ok() / error().
  Recorder(const std::filesystem::path& file, Header header);
  ~Recorder() override;

  bool ok() const { return writer_.isOpen() || finished_; }
  const std::string& error() const { return error_; }

  /// One MoveNet driver result (the raw keypoints and the camera frame).
  void Add(const MoveNetFrame& frame);
  /// One BlazePose driver result (the raw detector and landmark output and the camera frame).
  void Add(const BlazePoseFrame& frame);
  /// A face driver's frame: a line of its own with the "face" stream.
  void Add(const FaceFrame& frame);
  /// Closes the file and moves it into place; false with error() when that failed.
  bool Finish();
  size_t frames() const { return writer_.framesWritten(); }

 private:
  Writer writer_;
  std::string error_;
  bool finished_ = false;
};

}  // namespace pp::vision::movement
