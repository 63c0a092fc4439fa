// WebCamInput: picks a camera, starts it, and once per new camera frame publishes the
// normalised frame (upright, mirrored like a mirror for a front camera, the screen's aspect
// ratio, the whole camera picture fitted inside, black bars around it) through `OnTextureUpdate`. Also runs the
// one-second camera-permission check.
//
// The normalised frame is owned by `resizer` and reused from frame to frame (replaced only
// when its size changes): listeners use it inside the event or copy it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pp/camera/camera_device.h"
#include "pp/camera/webcam_texture.h"
#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/math/vec.h"
#include "pp/vision/pose_frame.h"
#include "pp/vision/texture_resizer.h"
#include "pp/vision/webcam_util.h"

namespace pp::camera {
class CameraSystem;
}

namespace pp::vision {

/// The frame normalisation as numbers: output size, vertex transform and UV rectangle.
struct WebcamNormalization {
  int width = 0;
  int height = 0;
  Mat4 transform;
  Vec4 uvRect;
};

/// `camWidth` x `camHeight` frames reported with `rotationAngle` (0/90/180/270) and the
/// vertically-mirrored flag, shown on a `width` x `height` target.
WebcamNormalization ComputeWebcamNormalization(int camWidth, int camHeight, int rotationAngle, bool verticallyMirrored,
                                               bool isFrontFacing, int width, int height,
                                               DevicePlatform platform = DevicePlatform::Current());

class WebCamInput : public Behaviour {
 public:
  using TextureUpdateEvent = Event<const RenderTexturePtr&>;

  // Settings.
  std::string editorCameraName;  // not used on this platform
  camera::CameraKind preferKind = camera::CameraKind::WideAngle;
  /// Preferred facing; once a camera runs, that camera's own flag.
  bool isFrontFacing = false;
  Vec2i requestSize{1280, 720};
  int requestFps = 60;
  DevicePlatform platform = DevicePlatform::Current();

  /// Raised once per new camera frame with the normalised frame; listeners run inside the
  /// frame step.
  TextureUpdateEvent OnTextureUpdate;
  Event<> onNoCameraPermissionGiven;

  std::unique_ptr<TextureResizer> resizer;
  std::unique_ptr<camera::WebCamTexture> webCamTexture;
  std::vector<camera::CameraDevice> devices;
  int deviceIndex = 0;
  /// Empty until a camera started.
  std::string cameraName;
  /// The camera frame OnTextureUpdate is raised for (valid inside the event and until the
  /// next frame): id, camera time, the camera's size, rotation and mirror flags.
  CameraFrameInfo lastFrame;

  void OnStart() override;
  void OnUpdate() override;

  void InitCamera(bool isFrontFace);
  void StartCamera(const camera::CameraDevice& device);
  void StopCamera();
  void ToggleCamera();
  /// Starts "CheckCameraPermissionAfterSomeDelay": after 1 s (real time), raises
  /// onNoCameraPermissionGiven when no camera can be opened.
  void CheckCameraPermission();
  const RenderTexturePtr& NormalizeWebcam(const camera::WebCamTexture& texture, int width, int height,
                                          bool isFrontFacing);
  bool IsPortrait(const camera::WebCamTexture& texture) const;

 private:
  Routine CheckCameraPermissionAfterSomeDelay();
  camera::CameraSystem& cameras();
  std::string startedPreference_;  // the camera system's preferred camera when this one started
};

}  // namespace pp::vision
