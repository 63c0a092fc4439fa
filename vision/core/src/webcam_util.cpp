/*
 * Picks a camera's name from a device list: off mobile it is the first entry, on mobile the entry
 * that best matches the wanted facing and kind.
 */
#include "pp/vision/webcam_util.h"

#include <algorithm>

#include "pp/camera/webcam_texture.h"

namespace pp::vision {

std::string WebCamUtil::FindName(const std::vector<camera::CameraDevice>& devices, const PreferSpec& spec,
                                 DevicePlatform platform) {
  if (devices.empty()) throw camera::CameraError("no camera found");
  if (!platform.mobile) return devices.front().name;
  auto score = [&](const camera::CameraDevice& d) {
    return (d.isFrontFacing == spec.isFrontFacing ? 1 : 0) + (d.kind == spec.kind ? 1 : 0);
  };
  std::vector<camera::CameraDevice> ordered = devices;
  // One point per match, highest first; the stable sort keeps list order between equal scores.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&](const auto& a, const auto& b) { return score(a) > score(b); });
  return ordered.front().name;
}

}  // namespace pp::vision
