// Internal: one running camera of any kind.
#pragma once

#include <memory>
#include <string>

#include "pp/camera/camera_device.h"
#include "pp/image/image.h"

namespace pp::camera {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  /// Called once per frame with real time in seconds. True when a new frame was written to
  /// `frame` (storage reused). Errors are logged by the source; it then delivers nothing.
  virtual bool Poll(double now, Image& frame) = 0;
  virtual double frameRate() const = 0;
  virtual int rotationAngle() const { return 0; }
  virtual bool verticallyMirrored() const { return false; }
  /// The camera went away (unplugged, its file removed): it will deliver nothing more and is
  /// closed; opening it again may work once it is back.
  virtual bool lost() const { return false; }
};

/// Throw CameraError when the source cannot start. `now`: real time of the start.
std::unique_ptr<FrameSource> OpenVideoFileSource(const CameraDevice& device, double now);
std::unique_ptr<FrameSource> OpenImageFolderSource(const CameraDevice& device, double now);
std::unique_ptr<FrameSource> OpenV4L2Source(const CameraDevice& device, int width, int height, int fps);

/// Images an image folder camera shows, in name order (png, jpg, jpeg, bmp; any case).
std::vector<std::filesystem::path> ListFolderImages(const std::filesystem::path& folder);

}  // namespace pp::camera
