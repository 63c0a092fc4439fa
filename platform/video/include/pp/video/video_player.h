// A behaviour that plays a video file into a render texture at the file's own frame rate,
// in engine time: frame i is shown from i / frameRate seconds after Play. Scaled time by
// default (a paused game pauses the video); `timeKind = Real` keeps it running.
//
// Frames are decoded on the frame loop when they become due; frames that fall between two
// updates (slow frames, very high video rates) are decoded and dropped, never shown late.
// The texture is created at Prepare with the video's size unless one is given; it is owned
// jointly with whoever else holds the pointer.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/routine.h"
#include "pp/image/render_texture.h"

namespace pp::video {

class VideoDecoder;

class VideoPlayer : public Behaviour {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  // Settings.
  std::filesystem::path url;
  bool isLooping = false;
  bool playOnAwake = true;
  TimeKind timeKind = TimeKind::Scaled;
  /// Where frames go. Null: created by Prepare at the video's size.
  RenderTexturePtr targetTexture;

  /// Raised when playback passes the end of the last frame (each time round when looping).
  Event<> loopPointReached;
  /// Raised with a message when the file cannot be opened or a frame cannot be decoded.
  Event<const std::string&> errorReceived;
  /// Raised with the frame index each time a new frame is shown.
  Event<long long> frameReady;

  /// Opens `url` (once; again after `url` changed). False on error (logged and raised).
  bool Prepare();
  /// Starts or resumes. From the start when stopped or finished.
  void Play();
  void Pause();
  /// Back to the start, not playing; the texture keeps the last shown frame.
  void Stop();

  bool isPrepared() const { return decoder_ != nullptr; }
  bool isPlaying() const { return playing_; }
  /// Playback position in seconds since the start of the current loop.
  double time() const { return time_; }
  /// Index of the frame on the texture, -1 before the first.
  long long frame() const { return shown_; }
  long long frameCount() const;
  double frameRate() const;
  /// Frames put on the texture since Prepare (dropped ones are not counted).
  unsigned long long framesPresented() const { return presented_; }

  void OnSetUp() override;
  void OnUpdate() override;
  void OnTearDown() override;

 private:
  bool ShowFrame(long long index);
  void Fail(const std::string& message);

  std::unique_ptr<VideoDecoder> decoder_;
  std::filesystem::path openedUrl_;
  bool playing_ = false;
  bool finished_ = false;
  double time_ = 0.0;
  long long shown_ = -1;
  unsigned long long presented_ = 0;
};

}  // namespace pp::video
