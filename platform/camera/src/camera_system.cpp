/*
 * Decides which camera a texture opens and feeds the open ones once per frame. The system and its
 * textures share a Registry: Play adds a texture to the playing list, Stop removes it, and the
 * system's Poll walks that list. Play picks a CameraDevice, and OpenSource turns it into a
 * FrameSource that writes into the texture's image. When a source reports itself lost, the texture
 * notes the camera's name in the registry and stops; the next successful Play clears the note.
 * Suspending drops the sources but keeps the textures registered, so that resuming can reopen them
 * from the stored device.
 */
#include "pp/camera/camera_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "frame_source.h"
#include "pp/camera/webcam_texture.h"
#include "pp/core/log.h"

namespace pp::camera {

// Playing textures; textures hold it weakly so either side may go first.
struct CameraSystem::Registry {
  // Raw pointers: a texture's destructor calls Stop, which erases its entry, and Play returns
  // early while playing, so a texture is listed once.
  std::vector<WebCamTexture*> playing;
  bool lost = false;
  std::string lostName;
};

CameraSystem::CameraSystem(std::filesystem::path devDir)
    : devDir_(std::move(devDir)), registry_(std::make_shared<Registry>()) {}
CameraSystem::~CameraSystem() = default;

CameraSystem& CameraSystem::Of(World& world) {
  if (auto* s = world.GetSystem<CameraSystem>()) return *s;
  return world.AddSystem<CameraSystem>();
}

void CameraSystem::UseVideoFile(const std::filesystem::path& file) {
  CameraDevice d;
  d.name = file.filename().string();
  d.isFrontFacing = true;
  d.source = CameraSourceType::VideoFile;
  d.path = file;
  UseList({d});
}

void CameraSystem::UseImageFolder(const std::filesystem::path& folder, double holdSeconds) {
  CameraDevice d;
  // A path that ends in a slash has an empty filename, so the parent's name is used: both
  // /data/shots and /data/shots/ give "shots".
  d.name = folder.filename().empty() ? folder.parent_path().filename().string() : folder.filename().string();
  d.isFrontFacing = true;
  d.source = CameraSourceType::ImageFolder;
  d.path = folder;
  d.imageHoldSeconds = holdSeconds;
  UseList({d});
}

void CameraSystem::UseDevices(std::filesystem::path devDir) {
  mode_ = Mode::Devices;
  devDir_ = std::move(devDir);
  list_.clear();
}

// Affects later lookups only; textures already playing keep the source they opened.
void CameraSystem::UseList(std::vector<CameraDevice> devices) {
  mode_ = Mode::List;
  list_ = std::move(devices);
}

std::vector<CameraDevice> CameraSystem::devices() const {
  return mode_ == Mode::Devices ? ListV4L2Devices(devDir_) : list_;
}

bool CameraSystem::AnyCameraCanBeOpened() const {
  for (const auto& d : devices()) {
    std::error_code ec;
    switch (d.source) {
      case CameraSourceType::Device: {
        // Same flags as the capture source uses, so a node without read and write permission fails
        // here as it would in Play.
        const int fd = ::open(d.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          ::close(fd);
          return true;
        }
        break;
      }
      case CameraSourceType::VideoFile:
        // On Linux a directory may open as a stream too, hence the extra check of the file type.
        if (std::ifstream(d.path, std::ios::binary).good() && std::filesystem::is_regular_file(d.path, ec)) return true;
        break;
      case CameraSourceType::ImageFolder:
        if (std::filesystem::is_regular_file(d.path, ec) || !ListFolderImages(d.path).empty()) return true;
        break;
    }
  }
  return false;
}

std::optional<CameraDevice> CameraSystem::FindCamera(const std::string& nameOrPath) const {
  if (nameOrPath.empty()) return std::nullopt;
  const auto list = devices();
  // Names are tried over the whole list before paths, so a name match wins even when an earlier
  // camera matches by path.
  for (const auto& d : list)
    if (d.name == nameOrPath) return d;
  for (const auto& d : list)
    if (d.path == std::filesystem::path(nameOrPath)) return d;
  return std::nullopt;
}

std::optional<CameraDevice> CameraSystem::ChosenCamera() const {
  // A preferred camera that is absent stays stored and is chosen again once it is listed.
  if (auto d = FindCamera(preferred_)) return d;
  const auto list = devices();
  if (list.empty()) return std::nullopt;
  return list.front();
}

bool CameraSystem::cameraLost() const { return registry_->lost; }
std::string CameraSystem::lostCameraName() const { return registry_->lost ? registry_->lostName : std::string(); }

void CameraSystem::SetSuspended(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  // Copied because a failed Resume calls Stop, which erases from the registry's list during this
  // loop.
  const auto playing = registry_->playing;
  for (WebCamTexture* t : playing) {
    if (suspended)
      t->Suspend();
    else
      t->Resume();
  }
}

void CameraSystem::Poll(double now) {
  // Stored even while suspended, because file sources reopened by Resume take it as their start
  // time: suspended at 10 s and resumed at 60 s, a video starts over from 60.
  now_ = now;
  if (suspended_) return;
  // Copy: a texture may stop (unregister) while others are polled.
  const auto playing = registry_->playing;
  for (WebCamTexture* t : playing) t->Poll(now);
}

void CameraSystem::OnFrameStart(World& world) { Poll(world.time().unscaledTime()); }

// --- WebCamTexture ---------------------------------------------------------------------

WebCamTexture::WebCamTexture(CameraSystem& system, std::string deviceName, int requestedWidth, int requestedHeight,
                             int requestedFPS)
    : registry_(system.registry_),
      system_(system),
      deviceName_(std::move(deviceName)),
      requestedWidth_(requestedWidth),
      requestedHeight_(requestedHeight),
      requestedFPS_(requestedFPS) {}

WebCamTexture::~WebCamTexture() { Stop(); }

// The texture is registered and marked playing only after the source has opened, so a CameraError
// leaves it stopped and Play can be tried again. While the system is suspended nothing is opened
// here, and a camera that cannot start is reported by Resume as lost.
void WebCamTexture::Play() {
  if (playing_) return;
  const auto list = system_.devices();
  if (list.empty()) throw CameraError("no camera found");
  std::optional<CameraDevice> chosen;
  if (deviceName_.empty()) {
    chosen = system_.ChosenCamera();
  } else {
    chosen = system_.FindCamera(deviceName_);
  }
  if (!chosen) throw CameraError("no camera named '" + deviceName_ + "'");
  device_ = *chosen;
  if (!system_.suspended()) OpenSource();  // throws when the camera cannot start
  // From here on the texture is tied to this camera's name: one created with an empty name or a
  // device path looks up the same name at the next Play.
  deviceName_ = device_.name;
  playing_ = true;
  if (auto reg = registry_.lock()) {
    reg->playing.push_back(this);
    reg->lost = false;
    reg->lostName.clear();
  }
}

void WebCamTexture::OpenSource() {
  switch (device_.source) {
    case CameraSourceType::Device:
      source_ = OpenV4L2Source(device_, requestedWidth_, requestedHeight_, requestedFPS_);
      break;
    case CameraSourceType::VideoFile:
      source_ = OpenVideoFileSource(device_, system_.now());
      break;
    case CameraSourceType::ImageFolder:
      source_ = OpenImageFolderSource(device_, system_.now());
      break;
  }
}

void WebCamTexture::Stop() {
  if (!playing_) return;
  if (auto reg = registry_.lock()) std::erase(reg->playing, this);
  // Destroying the source closes the camera; texture_ is not touched, so the last picture stays.
  source_.reset();
  playing_ = false;
  updated_ = false;
}

void WebCamTexture::Suspend() {
  source_.reset();
  updated_ = false;
}

void WebCamTexture::Resume() {
  if (!playing_ || source_) return;
  // Caught here so that one camera failing to reopen does not keep SetSuspended from resuming the
  // others.
  try {
    OpenSource();
  } catch (const std::exception& e) {
    log::Warning("camera '", device_.name, "' did not come back after the pause: ", e.what());
    if (auto reg = registry_.lock()) {
      reg->lost = true;
      reg->lostName = device_.name;
    }
    Stop();
  }
}

void WebCamTexture::Poll(double now) {
  updated_ = false;
  if (!source_) return;
  // Loss is looked at only when no frame came, so a last frame fetched together with the failure
  // is still shown and the texture stops at the next poll.
  if (source_->Poll(now, texture_->mutableImage())) {
    texture_->MarkUpdated();
    updated_ = true;
  } else if (source_->lost()) {
    log::Warning("camera '", device_.name, "' went away");
    if (auto reg = registry_.lock()) {
      reg->lost = true;
      reg->lostName = device_.name;
    }
    Stop();
  }
}

int WebCamTexture::videoRotationAngle() const { return source_ ? source_->rotationAngle() : 0; }
bool WebCamTexture::videoVerticallyMirrored() const { return source_ && source_->verticallyMirrored(); }
double WebCamTexture::frameRate() const { return source_ ? source_->frameRate() : 0.0; }

}  // namespace pp::camera
