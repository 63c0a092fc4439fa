/*
 * Turns the two frame formats the capture code accepts, YUYV and Motion-JPEG, into RGBA images.
 * YUYV is converted by integer arithmetic straight from the caller's bytes. MJPEG goes through
 * libavcodec and then libswscale, whose objects live in Impl and are kept from frame to frame. A
 * decoder that could not be set up is noticed only in Decode, which then fails on each call.
 */
#include "pixel_formats.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace pp::camera {
namespace {

inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void YuyvToRgba(const uint8_t* src, size_t stride, Image& out) {
  const int w = out.width(), h = out.height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src + static_cast<size_t>(y) * stride;
    uint8_t* d = out.row(y);
    for (int x = 0; x < w; x += 2, s += 4) {
      // BT.601, limited range, integer form with 8 fractional bits.
      const int u = s[1] - 128, v = s[3] - 128;
      // The factors are the BT.601 ones times 256, for example 1.596 * 256 = 409 for V in red.
      // Both pixels of a pair share these chroma terms.
      const int rv = 409 * v, guv = -100 * u - 208 * v, bu = 516 * u;
      for (int k = 0; k < 2 && x + k < w; ++k) {
        // Adding 128 rounds the later shift by 8. With neutral chroma, luma 16 gives 128 >> 8 = 0
        // and luma 235 gives 65390 >> 8 = 255.
        const int c = 298 * (s[k * 2] - 16) + 128;
        *d++ = Clamp8((c + rv) >> 8);
        *d++ = Clamp8((c + guv) >> 8);
        *d++ = Clamp8((c + bu) >> 8);
        *d++ = 255;
      }
    }
  }
}

struct MjpegDecoder::Impl {
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  // The libav free functions accept null, so a partly built Impl is released correctly too.
  ~Impl() {
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
};

MjpegDecoder::MjpegDecoder() : impl_(std::make_unique<Impl>()) {
  // This level applies to libav in the whole process, not just to this decoder.
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  if (!c) return;
  impl_->codec = avcodec_alloc_context3(c);
  impl_->frame = av_frame_alloc();
  impl_->packet = av_packet_alloc();
  if (impl_->codec) {
    // Frame threading would hold pictures back, while Decode expects each one right after its
    // packet.
    impl_->codec->thread_count = 1;
    // Freeing also sets the pointer to null, which is what Decode tests.
    if (avcodec_open2(impl_->codec, c, nullptr) < 0) avcodec_free_context(&impl_->codec);
  }
}

MjpegDecoder::~MjpegDecoder() = default;

bool MjpegDecoder::Decode(std::span<const uint8_t> jpeg, Image& out, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return false;
  };
  Impl& d = *impl_;
  if (!d.codec || !d.frame || !d.packet) return fail("no MJPEG decoder available");
  if (jpeg.empty()) return fail("empty MJPEG frame");
  // The packet refers to the caller's bytes for the duration of this call only.
  d.packet->data = const_cast<uint8_t*>(jpeg.data());
  d.packet->size = static_cast<int>(jpeg.size());
  int r = avcodec_send_packet(d.codec, d.packet);
  d.packet->data = nullptr;
  d.packet->size = 0;
  if (r < 0) return fail("broken MJPEG frame");
  r = avcodec_receive_frame(d.codec, d.frame);
  if (r < 0) return fail("broken MJPEG frame");
  const int w = d.frame->width, h = d.frame->height;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    av_frame_unref(d.frame);
    return fail("bad MJPEG frame size");
  }
  // The scaler is reused while size and pixel format stay the same and rebuilt when either
  // changes.
  d.sws = sws_getCachedContext(d.sws, w, h, static_cast<AVPixelFormat>(d.frame->format), w, h, AV_PIX_FMT_RGBA,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!d.sws) {
    av_frame_unref(d.frame);
    return fail("unsupported MJPEG pixel format");
  }
  // Every failure returns before this point, so a broken frame leaves `out` as it was.
  out.Resize(w, h);
  uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(out.stride()), 0, 0, 0};
  sws_scale(d.sws, d.frame->data, d.frame->linesize, 0, h, dst, dstStride);
  av_frame_unref(d.frame);
  return true;
}

}  // namespace pp::camera
