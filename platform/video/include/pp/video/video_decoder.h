// Video file decoding into RGBA frames (FFmpeg's libavformat/libavcodec/libswscale behind a
// pimpl; no FFmpeg header is visible here).
//
// A file is checked when it is opened: it must exist, be a container FFmpeg can read, hold a
// video stream with a decoder, a positive size and frame rate, and its sample index (where the
// container has one) must lie inside the file. A truncated file therefore fails at Open with a
// message instead of stopping part way through. The first frame is decoded at Open as a last check.
//
// Frames come out in presentation order as pp::Image RGBA8 (row 0 = top, alpha 255), at the
// stream's own size. Single-threaded: one decoder is used by one thread at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "pp/image/image.h"

namespace pp::video {

struct VideoInfo {
  int width = 0;
  int height = 0;
  /// Frames per second (the stream's average rate; its nominal rate when the average is absent).
  double frameRate = 0.0;
  /// Number of frames the file holds: from the container's index when present, else from the
  /// duration and the frame rate (then an estimate).
  long long frameCount = 0;
  /// Seconds: frameCount / frameRate.
  double duration = 0.0;
};

class VideoDecoder {
 public:
  /// Opens and checks `path`. Null (with `error` set) when the file is missing, unreadable,
  /// not a video, truncated or its first frame cannot be decoded.
  static std::unique_ptr<VideoDecoder> Open(const std::filesystem::path& path, std::string* error = nullptr);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  const VideoInfo& info() const;
  const std::filesystem::path& path() const;

  /// Decodes the next frame into `out` (reusing its storage). False at the end of the stream
  /// or on a decoding error (then `error` says which); the decoder stays usable via Rewind.
  bool ReadFrame(Image& out, std::string* error = nullptr);
  /// Index of the frame the last ReadFrame produced (0-based), -1 before the first.
  long long frameIndex() const;
  /// Back to the first frame. False (with `error`) when the container cannot seek.
  bool Rewind(std::string* error = nullptr);

 private:
  struct Impl;
  explicit VideoDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pp::video
