#include "pp/video/video_player.h"

#include <cmath>

#include "pp/core/log.h"
#include "pp/core/time.h"
#include "pp/video/video_decoder.h"

namespace pp::video {
namespace {
// Frame times are multiples of 1 / rate; the tolerance keeps an update that lands exactly on a
// frame boundary (13.0 s at 5 fps) from missing it through rounding of the accumulated time.
constexpr double kFrameEpsilon = 1e-6;
}  // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

long long VideoPlayer::frameCount() const { return decoder_ ? decoder_->info().frameCount : 0; }
double VideoPlayer::frameRate() const { return decoder_ ? decoder_->info().frameRate : 0.0; }

void VideoPlayer::Fail(const std::string& message) {
  log::Error("VideoPlayer '", name(), "': ", message);
  playing_ = false;
  errorReceived.Trigger(message);
}

bool VideoPlayer::Prepare() {
  if (decoder_ && openedUrl_ == url) return true;
  decoder_.reset();
  shown_ = -1;
  presented_ = 0;
  std::string error;
  auto dec = VideoDecoder::Open(url, &error);
  if (!dec) {
    Fail(error);
    return false;
  }
  const auto& info = dec->info();
  if (!targetTexture) targetTexture = std::make_shared<RenderTexture>(info.width, info.height, name() + " video");
  decoder_ = std::move(dec);
  openedUrl_ = url;
  return true;
}

bool VideoPlayer::ShowFrame(long long index) {
  // Decode forward to `index`; earlier frames are dropped. Going back needs a rewind.
  if (index < decoder_->frameIndex()) {
    std::string error;
    if (!decoder_->Rewind(&error)) {
      Fail(error);
      return false;
    }
  }
  Image& img = targetTexture->mutableImage();
  bool decoded = false;
  while (decoder_->frameIndex() < index) {
    std::string error;
    if (!decoder_->ReadFrame(img, &error)) {
      if (!error.empty()) Fail(error);
      return false;
    }
    decoded = true;
  }
  if (decoded) {
    targetTexture->MarkUpdated();
    shown_ = index;
    ++presented_;
    frameReady.Trigger(index);
  }
  return true;
}

void VideoPlayer::Play() {
  if (!Prepare()) return;
  if (finished_ || shown_ < 0) {
    time_ = 0.0;
    finished_ = false;
    if (!ShowFrame(0)) return;
  }
  playing_ = true;
}

void VideoPlayer::Pause() { playing_ = false; }

void VideoPlayer::Stop() {
  playing_ = false;
  finished_ = false;
  time_ = 0.0;
  if (decoder_) {
    std::string error;
    if (!decoder_->Rewind(&error)) Fail(error);
  }
  shown_ = -1;
}

void VideoPlayer::OnSetUp() {
  if (playOnAwake && !url.empty()) Play();
}

void VideoPlayer::OnUpdate() {
  if (!playing_ || !decoder_) return;
  const Time& t = Behaviour::time();
  time_ += timeKind == TimeKind::Real ? t.unscaledDeltaTime() : t.deltaTime();
  const double rate = decoder_->info().frameRate;
  const long long count = decoder_->info().frameCount;
  if (count <= 0 || !(rate > 0)) return;  // the decoder refuses such files
  const double duration = count / rate;
  long long due = static_cast<long long>(std::floor(time_ * rate + kFrameEpsilon));
  while (due >= count) {
    loopPointReached.Trigger();
    if (!isLooping) {
      // Stay on the last frame.
      playing_ = false;
      finished_ = true;
      time_ = duration;
      return;
    }
    time_ -= duration;
    due = static_cast<long long>(std::floor(time_ * rate + kFrameEpsilon));
  }
  if (due == shown_) return;
  if (!ShowFrame(due) && playing_) {
    // The file holds fewer frames than its header said: treat this as its end.
    loopPointReached.Trigger();
    if (isLooping) {
      time_ = 0.0;
      ShowFrame(0);
    } else {
      playing_ = false;
      finished_ = true;
    }
  }
}

void VideoPlayer::OnTearDown() { decoder_.reset(); }

}  // namespace pp::video
