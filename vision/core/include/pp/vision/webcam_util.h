// Picks the preferred camera by name.
#pragma once

#include <string>
#include <vector>

#include "pp/camera/camera_device.h"

namespace pp::vision {

/// What the running platform is; decides camera ordering and the rotation sign.
struct DevicePlatform {
  bool mobile = false;
  bool android = false;
  /// This build: a Linux desktop or laptop.
  static DevicePlatform Current() { return {}; }
};

class WebCamUtil {
 public:
  struct PreferSpec {
    camera::CameraKind kind = camera::CameraKind::WideAngle;
    bool isFrontFacing = false;
  };

  /// Name of the first camera of `devices` after ordering. On a mobile platform the list is
  /// ordered by descending score, stably (score: +1 when the facing matches, +1 when the kind
  /// matches); elsewhere it keeps its order. Throws camera::CameraError for an empty list.
  static std::string FindName(const std::vector<camera::CameraDevice>& devices, const PreferSpec& spec,
                              DevicePlatform platform = DevicePlatform::Current());
  static std::string FindName(const std::vector<camera::CameraDevice>& devices, camera::CameraKind kind,
                              bool isFrontFacing, DevicePlatform platform = DevicePlatform::Current()) {
    return FindName(devices, PreferSpec{kind, isFrontFacing}, platform);
  }
};

}  // namespace pp::vision
