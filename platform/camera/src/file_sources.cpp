// Video files and image folders as cameras: they loop, at their own frame rate, in real time.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "frame_source.h"
#include "pp/camera/webcam_texture.h"
#include "pp/core/log.h"
#include "pp/video/video_decoder.h"

namespace pp::camera {
namespace {

// Keeps a frame that is due exactly on a boundary from slipping by rounding.
constexpr double kEpsilon = 1e-6;

class VideoFileSource final : public FrameSource {
 public:
  VideoFileSource(std::unique_ptr<video::VideoDecoder> dec, double now) : dec_(std::move(dec)), start_(now) {}

  double frameRate() const override { return dec_->info().frameRate; }
  bool lost() const override { return lost_; }

  bool Poll(double now, Image& frame) override {
    if (failed_) return false;
    const auto& info = dec_->info();
    if (info.frameCount <= 0 || !(info.frameRate > 0)) return false;  // the decoder refuses such files
    const double duration = info.duration;
    long long due = static_cast<long long>(std::floor((now - start_) * info.frameRate + kEpsilon));
    if (due < 0) due = 0;
    if (due >= info.frameCount) {
      // A file removed while it played is a camera unplugged: it ends here instead of looping
      // (the open file would still play), and plays again once a file is back at its path.
      std::error_code ec;
      if (!std::filesystem::exists(dec_->path(), ec)) {
        failed_ = lost_ = true;
        return false;
      }
      // Loop: whole periods are dropped so a long stall does not replay them.
      const long long periods = due / info.frameCount;
      start_ += periods * duration;
      due -= periods * info.frameCount;
      if (!Rewind()) return false;
    }
    if (due == shown_) return false;
    if (due < dec_->frameIndex() && !Rewind()) return false;
    while (dec_->frameIndex() < due) {
      std::string error;
      if (!dec_->ReadFrame(frame, &error)) {
        if (!error.empty()) {
          log::Error("camera file ", dec_->path().string(), ": ", error);
          failed_ = true;
          return false;
        }
        // Fewer frames than announced: start over.
        start_ = now;
        if (!Rewind() || !dec_->ReadFrame(frame, &error)) {
          failed_ = true;
          return false;
        }
        shown_ = 0;
        return true;
      }
    }
    shown_ = due;
    return true;
  }

 private:
  bool Rewind() {
    std::string error;
    if (dec_->Rewind(&error)) return true;
    log::Error("camera file: ", error);
    failed_ = true;
    return false;
  }
  std::unique_ptr<video::VideoDecoder> dec_;
  double start_;
  long long shown_ = -1;
  bool failed_ = false;
  bool lost_ = false;
};

// Each image is held for `hold` seconds and, like a camera looking at a still scene, delivered
// as a new frame kImageCameraFps times a second meanwhile.
constexpr double kImageCameraFps = 30.0;

class ImageFolderSource final : public FrameSource {
 public:
  ImageFolderSource(std::vector<std::filesystem::path> files, double hold, double now, Image first)
      : files_(std::move(files)), hold_(hold), start_(now), current_(std::move(first)) {}

  double frameRate() const override { return kImageCameraFps; }

  bool Poll(double now, Image& frame) override {
    const double t = std::max(0.0, now - start_);
    const long long tick = static_cast<long long>(std::floor(t * kImageCameraFps + kEpsilon));
    if (tick == tick_) return false;
    tick_ = tick;
    const long long slot = static_cast<long long>(std::floor(t / hold_ + kEpsilon));
    const long long index = slot % static_cast<long long>(files_.size());
    if (index != shown_ && shown_ >= 0) {
      std::string error;
      if (auto img = LoadImageFile(files_[static_cast<size_t>(index)], &error)) {
        current_ = std::move(*img);
      } else {
        // Keep the previous picture; report the bad file once per pass.
        log::Error("camera images: ", error);
      }
    }
    shown_ = index;
    frame = current_;  // storage reused when the size is unchanged
    return true;
  }

 private:
  std::vector<std::filesystem::path> files_;
  double hold_;
  double start_;
  Image current_;
  long long shown_ = -1;
  long long tick_ = -1;
};

}  // namespace

std::vector<std::filesystem::path> ListFolderImages(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::unique_ptr<FrameSource> OpenVideoFileSource(const CameraDevice& device, double now) {
  std::string error;
  auto dec = video::VideoDecoder::Open(device.path, &error);
  if (!dec) throw CameraError(error);
  return std::make_unique<VideoFileSource>(std::move(dec), now);
}

std::unique_ptr<FrameSource> OpenImageFolderSource(const CameraDevice& device, double now) {
  std::error_code ec;
  const bool single = std::filesystem::is_regular_file(device.path, ec);
  if (!single && !std::filesystem::is_directory(device.path, ec))
    throw CameraError(device.path.string() + ": no such image folder");
  if (!(device.imageHoldSeconds > 0.0) || !std::isfinite(device.imageHoldSeconds))
    throw CameraError("image hold time must be more than 0 seconds");
  auto files = single ? std::vector<std::filesystem::path>{device.path} : ListFolderImages(device.path);
  if (files.empty()) throw CameraError(device.path.string() + ": the folder holds no PNG, JPEG or BMP image");
  std::string error;
  auto first = LoadImageFile(files.front(), &error);
  if (!first) throw CameraError(error);
  return std::make_unique<ImageFolderSource>(std::move(files), device.imageHoldSeconds, now, std::move(*first));
}

}  // namespace pp::camera
