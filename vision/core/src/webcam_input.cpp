#include "pp/vision/webcam_input.h"

#include <cmath>

#include "pp/camera/camera_system.h"
#include "pp/core/log.h"
#include "pp/core/world.h"

namespace pp::vision {

WebcamNormalization ComputeWebcamNormalization(int camWidth, int camHeight, int rotationAngle, bool verticallyMirrored,
                                               bool isFrontFacing, int width, int height, DevicePlatform platform) {
  const bool portrait = rotationAngle == 90 || rotationAngle == 270;
  int cw = camWidth, ch = camHeight;
  if (portrait) std::swap(cw, ch);
  const float camAspect = static_cast<float>(cw) / static_cast<float>(ch);
  const float targetAspect = static_cast<float>(width) / static_cast<float>(height);
  if (camAspect > targetAspect)
    cw = static_cast<int>(std::floor(targetAspect * static_cast<float>(ch)));
  else
    ch = static_cast<int>(std::floor(static_cast<float>(cw) / targetAspect));
  const float rotation = static_cast<float>(platform.android ? -rotationAngle : rotationAngle);
  WebcamNormalization n;
  n.width = cw;
  n.height = ch;
  if (portrait) {
    // Mirroring is applied before the 90 degree turn, so the flags trade places; the
    // rectangle is in the unrotated source's axes, so the aspects trade places too.
    n.transform = TextureResizer::GetVertTransform(rotation, verticallyMirrored, isFrontFacing);
    n.uvRect = TextureResizer::GetTextureST(targetAspect, camAspect, AspectMode::Fit);
  } else {
    n.transform = TextureResizer::GetVertTransform(rotation, isFrontFacing, verticallyMirrored);
    n.uvRect = TextureResizer::GetTextureST(camAspect, targetAspect, AspectMode::Fit);
  }
  return n;
}

camera::CameraSystem& WebCamInput::cameras() { return camera::CameraSystem::Of(world()); }

void WebCamInput::OnStart() { resizer = std::make_unique<TextureResizer>(); }

void WebCamInput::OnUpdate() {
  // Any failure (no camera yet, a camera that cannot start, a broken frame) is retried on the
  // next frame; nothing is shown to the person.
  try {
    if (webCamTexture && !webCamTexture->isPlaying()) {
      // Its camera went away (CameraSystem::cameraLost); it is looked for again every frame.
      StopCamera();
      cameraName.clear();
    }
    if (!cameraName.empty() && cameras().preferredCamera() != startedPreference_) {
      // Another camera was chosen (the settings' camera picker): switch when it is present.
      startedPreference_ = cameras().preferredCamera();
      const auto chosen = cameras().FindCamera(startedPreference_);
      if (chosen && chosen->name != cameraName) cameraName.clear();
    }
    if (cameraName.empty()) InitCamera(false);
    if (webCamTexture && webCamTexture->didUpdateThisFrame()) {
      const auto& tex = NormalizeWebcam(*webCamTexture, world().screen().width, world().screen().height, isFrontFacing);
      lastFrame.id += 1;
      lastFrame.time = cameras().now();
      lastFrame.width = webCamTexture->width();
      lastFrame.height = webCamTexture->height();
      lastFrame.rotation = webCamTexture->videoRotationAngle();
      lastFrame.mirrorHorizontal = isFrontFacing;
      lastFrame.mirrorVertical = webCamTexture->videoVerticallyMirrored();
      OnTextureUpdate.Trigger(tex);
    }
  } catch (const std::exception& e) {
    log::Debug("WebCamInput '", name(), "': ", e.what());
  }
}

void WebCamInput::InitCamera(bool /*isFrontFace*/) {
  devices = cameras().devices();
  startedPreference_ = cameras().preferredCamera();
  const auto preferred = cameras().FindCamera(startedPreference_);
  const std::string wanted =
      preferred ? preferred->name : WebCamUtil::FindName(devices, preferKind, isFrontFacing, platform);
  camera::CameraDevice chosen;  // empty: the platform's default camera
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].name == wanted) {
      chosen = devices[i];
      deviceIndex = static_cast<int>(i);
      break;
    }
  StartCamera(chosen);
  // Only a started camera counts: until then initialisation is retried every frame.
  cameraName = webCamTexture->deviceName();
}

void WebCamInput::StartCamera(const camera::CameraDevice& device) {
  StopCamera();
  isFrontFacing = device.isFrontFacing;
  auto tex = std::make_unique<camera::WebCamTexture>(cameras(), device.name, requestSize.x, requestSize.y, requestFps);
  tex->Play();  // throws when the camera cannot start
  isFrontFacing = tex->device().isFrontFacing;
  webCamTexture = std::move(tex);
}

void WebCamInput::StopCamera() {
  if (webCamTexture) {
    webCamTexture->Stop();
    webCamTexture.reset();
  }
}

void WebCamInput::ToggleCamera() {
  if (devices.empty()) {
    log::Warning("WebCamInput '", name(), "': no camera to switch to");
    return;
  }
  deviceIndex = (deviceIndex + 1) % static_cast<int>(devices.size());
  try {
    StartCamera(devices[static_cast<size_t>(deviceIndex)]);
    cameraName = webCamTexture->deviceName();
  } catch (const std::exception& e) {
    log::Warning("WebCamInput '", name(), "': cannot start '", devices[static_cast<size_t>(deviceIndex)].name,
                 "': ", e.what());
    cameraName.clear();
  }
}

void WebCamInput::CheckCameraPermission() {
  StartRoutine("CheckCameraPermissionAfterSomeDelay", CheckCameraPermissionAfterSomeDelay());
}

Routine WebCamInput::CheckCameraPermissionAfterSomeDelay() {
  co_await RealSeconds(1.0);
  if (!cameras().AnyCameraCanBeOpened()) onNoCameraPermissionGiven.Trigger();
}

bool WebCamInput::IsPortrait(const camera::WebCamTexture& texture) const {
  const int r = texture.videoRotationAngle();
  return r == 90 || r == 270;
}

const RenderTexturePtr& WebCamInput::NormalizeWebcam(const camera::WebCamTexture& texture, int width, int height,
                                                     bool frontFacing) {
  if (!resizer) resizer = std::make_unique<TextureResizer>();
  const auto n = ComputeWebcamNormalization(texture.width(), texture.height(), texture.videoRotationAngle(),
                                            texture.videoVerticallyMirrored(), frontFacing, width, height, platform);
  // Black bars where the fitted picture leaves room (rather than smeared edge pixels).
  return resizer->Resize(texture.texture()->image(), n.width, n.height, false, n.transform, n.uvRect, WrapMode::Border);
}

}  // namespace pp::vision
