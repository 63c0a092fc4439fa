#include "pp/games/common/high_ar_camera_resize.h"

#include <algorithm>

#include "pp/core/world.h"
#include "pp/render/camera.h"

namespace pp::games::common {

float HighARCameraResize::SizeFor(float screenRatio) const {
  std::vector<AspectRatioSizeData> sorted = aspectRatioSizes;
  // Tallest first. An entry with width 0 has ratio 0 and goes last (treating it as equal to
  // every other entry would not be an ordering a sort can rely on); it matches any screen.
  std::stable_sort(sorted.begin(), sorted.end(), [](const AspectRatioSizeData& a, const AspectRatioSizeData& b) {
    return a._aspectRatio() > b._aspectRatio();
  });
  for (const AspectRatioSizeData& e : sorted)
    if (e._aspectRatio() - 0.01f <= screenRatio) return e._cameraOrthoSize;
  return defaultCameraSize;
}

void HighARCameraResize::OnSetUp() {
  Camera* cam = cameraToResize.get();
  if (!cam || aspectRatioSizes.empty()) return;
  const Screen& s = world().screen();
  if (s.width <= 0) return;
  cam->orthographicSize = SizeFor(static_cast<float>(s.height) / static_cast<float>(s.width));
}

}  // namespace pp::games::common
