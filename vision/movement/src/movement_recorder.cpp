/*
 * Turns each MoveNet driver result into one recorded frame through a writer opened at
 * construction, and closes the file in Finish or, failing that, in the destructor.
 */
#include "pp/vision/movement_recorder.h"

#include "pp/core/log.h"

namespace pp::vision {

MovementRecorder::MovementRecorder(const std::filesystem::path& file, MovementHeader header) {
  writer_.Open(file, header, &error_);
}

MovementRecorder::~MovementRecorder() {
  if (writer_.isOpen() && !Finish()) log::Error("movement recording: ", error_);
}

void MovementRecorder::Add(const MoveNetFrame& frame) {
  MovementFrame f;
  f.camera = frame.camera;
  f.movenet = MoveNetSample{frame.sourceFrameId, frame.keypoints};
  writer_.Write(f);
}

bool MovementRecorder::Finish() {
  // Later calls only report whether an error was stored.
  if (finished_) return error_.empty();
  finished_ = true;
  if (!writer_.isOpen()) return false;
  return writer_.Finish(&error_);
}

}  // namespace pp::vision
