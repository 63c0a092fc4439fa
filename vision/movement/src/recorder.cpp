/*
 * Wraps each driver result in a frame of its own, with the camera data and just that one stream
 * filled, and passes it to the writer opened at construction.
 */
#include "pp/vision/movement/recorder.h"

#include "pp/core/log.h"

namespace pp::vision::movement {

Recorder::Recorder(const std::filesystem::path& file, Header header) {
  writer_.Open(file, header, &error_);
}

Recorder::~Recorder() {
  // A recorder dropped without Finish still delivers its file; with no caller left to tell, a
  // failure is logged.
  if (writer_.isOpen() && !Finish()) log::Error("movement recording: ", error_);
}

void Recorder::Add(const MoveNetFrame& frame) {
  Frame f;
  f.camera = frame.camera;
  f.movenet = MoveNetSample{frame.sourceFrameId, frame.keypoints};
  writer_.Write(f);
}

void Recorder::Add(const BlazePoseFrame& frame) {
  Frame f;
  f.camera = frame.camera;
  f.blazepose = BlazePoseSample{frame.sourceFrameId, frame.output};
  writer_.Write(f);
}

void Recorder::Add(const FaceFrame& frame) {
  Frame f;
  f.camera = frame.camera;
  f.face = frame.face;
  writer_.Write(f);
}

bool Recorder::Finish() {
  if (finished_) return error_.empty();
  finished_ = true;
  if (!writer_.isOpen()) return false;
  return writer_.Finish(&error_);
}

}  // namespace pp::vision::movement
