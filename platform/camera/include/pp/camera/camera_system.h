// The camera service of a world: which cameras exist, whether any can be opened (the Linux
// form of camera permission), and the per-frame step that fetches new frames into every
// playing WebCamTexture (at frame start, before behaviours update, in real time so a paused
// game keeps its camera view live).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pp/camera/camera_device.h"
#include "pp/core/world.h"

namespace pp::camera {

class WebCamTexture;

class CameraSystem : public System {
 public:
  /// Lists the V4L2 devices under `devDir`.
  explicit CameraSystem(std::filesystem::path devDir = "/dev");
  ~CameraSystem() override;

  /// The world's camera system, added (listing V4L2 devices) when the world has none.
  static CameraSystem& Of(World& world);

  /// Replace the device list by one video file / one image folder or image file (looping at
  /// their own rate).
  void UseVideoFile(const std::filesystem::path& file);
  void UseImageFolder(const std::filesystem::path& folder, double holdSeconds);
  /// Back to the V4L2 devices under `devDir`.
  void UseDevices(std::filesystem::path devDir = "/dev");
  /// Tests: a fixed list.
  void UseList(std::vector<CameraDevice> devices);

  /// The current camera list (re-scanned for V4L2 devices on every call: cameras come and go).
  std::vector<CameraDevice> devices() const;
  /// False while a video file, an image folder or a fixed list stands in for the webcams.
  bool usesDevices() const { return mode_ == Mode::Devices; }
  /// Camera permission on Linux: true when at least one listed camera can be opened now.
  bool AnyCameraCanBeOpened() const;

  /// The camera that textures without a device name open: a camera's name or its path
  /// (/dev/video2, the video file). Empty, or a camera not present now: the first camera.
  void SetPreferredCamera(std::string nameOrPath) { preferred_ = std::move(nameOrPath); }
  const std::string& preferredCamera() const { return preferred_; }
  /// The listed camera whose name or path is `nameOrPath`; nullopt when none is.
  std::optional<CameraDevice> FindCamera(const std::string& nameOrPath) const;
  /// The preferred camera when it is present, else the first one; nullopt with no camera.
  std::optional<CameraDevice> ChosenCamera() const;

  /// True from the moment a playing camera went away (unplugged, file removed) until a
  /// camera plays again. The texture that lost its camera has stopped.
  bool cameraLost() const;
  /// Name of the camera that went away (empty when none did).
  std::string lostCameraName() const;

  /// While suspended (a minimised window) every playing camera is closed, so the device is
  /// free and no frames arrive; resuming opens them again (one that cannot open counts as
  /// lost). Textures stay "playing" throughout.
  void SetSuspended(bool suspended);
  bool suspended() const { return suspended_; }

  /// Fetches frames for every playing texture; `now` in seconds of real time.
  void Poll(double now);
  void OnFrameStart(World& world) override;
  double now() const { return now_; }

  struct Registry;

 private:
  friend class WebCamTexture;
  enum class Mode { Devices, List };
  Mode mode_ = Mode::Devices;
  std::filesystem::path devDir_;
  std::vector<CameraDevice> list_;
  std::shared_ptr<Registry> registry_;
  std::string preferred_;
  bool suspended_ = false;
  double now_ = 0.0;
};

}  // namespace pp::camera
