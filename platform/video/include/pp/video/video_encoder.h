// Video file writing from RGBA frames (FFmpeg behind a pimpl), for videos the game makes of
// itself (the frog's difficulty clips). MPEG-4 Part 2 in an MP4 container, YUV 4:2:0, a
// constant frame rate; the file is written to `path.part` and renamed to `path` by Finish, so
// `path` is only ever a whole video. Single-threaded.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "pp/image/image.h"

namespace pp::video {

struct EncoderOptions {
  int width = 0;   // even, 16..4096
  int height = 0;  // even, 16..4096
  int frameRate = 12;
  /// Bits per second (rate control, quantizer 0).
  int bitRate = 600'000;
  /// A fixed quantizer 2 (best) .. 31 (smallest) instead of rate control: the short flat
  /// cartoon clips of the game stay small and clean at about 8.
  int quantizer = 0;
};

class VideoEncoder {
 public:
  /// Null (with `error`) when the options are out of range or the file cannot be made.
  static std::unique_ptr<VideoEncoder> Create(const std::filesystem::path& path, const EncoderOptions& options,
                                              std::string* error = nullptr);
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  /// Adds one frame; an image of another size is scaled to the video's. False on error.
  bool WriteFrame(const Image& frame, std::string* error = nullptr);
  /// Flushes, closes and renames the file into place. False on error (the part file is
  /// removed). Without Finish the part file is removed when the encoder goes.
  bool Finish(std::string* error = nullptr);
  long long framesWritten() const;

 private:
  struct Impl;
  explicit VideoEncoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pp::video
