// The platform's cameras: V4L2 capture devices, and video files or image folders standing in
// for a camera (--camera-file, --camera-images). All of them run through the same
// WebCamTexture interface.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pp::camera {

/// Lens kind of a camera. Desktop webcams report wide-angle.
enum class CameraKind { WideAngle = 1, Telephoto = 2, UltraWideAngle = 3, ColorAndDepth = 4 };

enum class CameraSourceType { Device, VideoFile, ImageFolder };

struct CameraDevice {
  /// Shown to people and used to pick a camera ("Integrated Camera", a file name, ...).
  std::string name;
  /// A laptop or desktop webcam faces the person in front of the screen: front-facing.
  bool isFrontFacing = false;
  CameraKind kind = CameraKind::WideAngle;
  CameraSourceType source = CameraSourceType::Device;
  /// The device node (/dev/video0), the video file, or the image folder (or one image file).
  std::filesystem::path path;
  /// Image folders: seconds each image is shown.
  double imageHoldSeconds = 1.0;
};

/// V4L2 devices under `devDir` (files named video<N>, in numeric order) that can capture
/// video, named by the driver's card name (VIDIOC_QUERYCAP). Devices that cannot be opened
/// (busy, no permission) are listed by node name so that a later open reports the reason.
std::vector<CameraDevice> ListV4L2Devices(const std::filesystem::path& devDir = "/dev");

}  // namespace pp::camera
