// A running camera as a texture: frames arrive in `texture()` (RGBA, row 0 = top, as the
// sensor delivers them: not yet rotated or mirrored; `videoRotationAngle` and
// `videoVerticallyMirrored` say what the consumer must undo).
//
// Lifetime: created by its user and registered with the world's CameraSystem, which fills it
// at each frame start while it plays. Destroying it stops the camera.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "pp/camera/camera_device.h"
#include "pp/camera/camera_system.h"
#include "pp/image/render_texture.h"

namespace pp::camera {

class CameraSystem;
class FrameSource;

/// A camera that cannot be started (no such device, busy, unsupported format, bad file).
class CameraError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WebCamTexture {
 public:
  /// `deviceName` empty: the system's preferred camera when present, else the first camera of
  /// the list (the platform's default camera). A device path (/dev/video0) names one too.
  WebCamTexture(CameraSystem& system, std::string deviceName, int requestedWidth, int requestedHeight,
                int requestedFPS);
  ~WebCamTexture();
  WebCamTexture(const WebCamTexture&) = delete;
  WebCamTexture& operator=(const WebCamTexture&) = delete;

  /// Opens the camera. Throws CameraError when it cannot start.
  void Play();
  void Stop();
  /// Playing from Play() until Stop(), or until its camera went away (then it stops itself).
  bool isPlaying() const { return playing_; }
  /// A new frame arrived at this frame's start.
  bool didUpdateThisFrame() const { return updated_; }

  /// Size of the frames (0 before the camera runs).
  int width() const { return texture_->width(); }
  int height() const { return texture_->height(); }
  /// Clockwise degrees the picture must be turned to be upright: 0, 90, 180 or 270.
  int videoRotationAngle() const;
  bool videoVerticallyMirrored() const;
  /// The source's own frame rate (frames per second) once playing.
  double frameRate() const;

  const std::string& deviceName() const { return deviceName_; }
  const CameraDevice& device() const { return device_; }
  int requestedWidth() const { return requestedWidth_; }
  int requestedHeight() const { return requestedHeight_; }
  int requestedFPS() const { return requestedFPS_; }
  const RenderTexturePtr& texture() const { return texture_; }

 private:
  friend class CameraSystem;
  void Poll(double now);
  void OpenSource();
  void Suspend();
  void Resume();

  std::weak_ptr<CameraSystem::Registry> registry_;
  CameraSystem& system_;
  std::string deviceName_;
  CameraDevice device_;
  int requestedWidth_;
  int requestedHeight_;
  int requestedFPS_;
  RenderTexturePtr texture_ = std::make_shared<RenderTexture>();
  std::unique_ptr<FrameSource> source_;  // null while suspended
  bool playing_ = false;
  bool updated_ = false;
};

}  // namespace pp::camera
