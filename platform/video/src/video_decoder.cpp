/*
 * Turns a video file into RGBA pictures, one per call. Open checks the file step by step, then
 * reads one frame and rewinds, so a decoder that reaches the caller has already decoded once.
 * ReadFrame pulls a frame through Decode, which moves packets from the demuxer to the codec, and
 * then Convert, which changes the pixel format into the caller's image. Both work on the frame and
 * flags held in Impl, so Convert must follow a successful Decode. Rewind resets the demuxer, the
 * codec and those flags together.
 */
#include "pp/video/video_decoder.h"

#include <cmath>
#include <cstring>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace pp::video {
namespace {

// Larger frames than this are refused as broken or hostile (same limit as still images).
constexpr int kMaxSide = kMaxImageSide;

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// An unset or negative ratio gives 0, which also keeps a zero denominator out of the division;
// Open tests for 0 to fall back or refuse.
double Rate(AVRational r) { return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0; }

// FFmpeg's free functions take the address of the pointer so they can null it. Here that is the
// deleter's own parameter, which is enough because the unique_ptr is letting go of it.
struct FormatDeleter {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

struct VideoDecoder::Impl {
  std::filesystem::path path;
  VideoInfo info;
  std::unique_ptr<AVFormatContext, FormatDeleter> format;
  std::unique_ptr<AVCodecContext, CodecDeleter> codec;
  std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
  std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
  std::unique_ptr<SwsContext, SwsDeleter> sws;
  int stream = -1;
  bool flushing = false;  // the demuxer is at its end; draining the decoder
  bool ended = false;
  // Moves only after a frame was both decoded and converted, so a failed read leaves it at the
  // last good frame.
  long long index = -1;

  // Next decoded frame into `frame`; false at the end or on error.
  bool Decode(std::string* error) {
    // Asks the codec for a frame first and feeds it a packet only when it wants more input. One
    // packet need not give one frame: a codec may take several packets before the first frame and
    // hold frames back for reordering.
    for (;;) {
      const int r = avcodec_receive_frame(codec.get(), frame.get());
      if (r == 0) return true;
      if (r == AVERROR_EOF) {
        ended = true;
        return false;
      }
      if (r != AVERROR(EAGAIN)) {
        SetError(error, path.string() + ": cannot decode a frame: " + AvError(r));
        return false;
      }
      // The codec has had its end marker and still asks for input, so nothing more can come;
      // reading on would loop for ever.
      if (flushing) {
        ended = true;
        return false;
      }
      const int rd = av_read_frame(format.get(), packet.get());
      if (rd < 0) {
        if (rd != AVERROR_EOF) {
          SetError(error, path.string() + ": cannot read: " + AvError(rd));
          return false;
        }
        flushing = true;
        // A null packet tells the codec that the input is over. The next receive calls hand out
        // the frames it held back, then AVERROR_EOF; stopping at the end of the file instead would
        // lose those last frames.
        avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (packet->stream_index == stream) {
        const int s = avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (s < 0 && s != AVERROR(EAGAIN)) {
          SetError(error, path.string() + ": cannot decode a packet: " + AvError(s));
          return false;
        }
      } else {
        // Packets of other streams, such as sound, are dropped, but each must still be
        // unreferenced before the packet is read into again.
        av_packet_unref(packet.get());
      }
    }
  }

  bool Convert(Image& out, std::string* error) {
    const int w = frame->width, h = frame->height;
    // Callers size their textures from `info`, so a stream that changes size part way is an error
    // rather than a picture of another size.
    if (w != info.width || h != info.height) {
      SetError(error, path.string() + ": frame size changed in the stream");
      return false;
    }
    // sws_getCachedContext returns the same context when the parameters match and otherwise frees
    // it and makes a new one. Ownership is therefore released before the call; keeping it in `sws`
    // would free the old context twice.
    sws.reset(sws_getCachedContext(sws.release(), w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws) {
      SetError(error, path.string() + ": unsupported pixel format");
      return false;
    }
    out.Resize(w, h);
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(out.stride()), 0, 0, 0};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, h, dst, dstStride);
    av_frame_unref(frame.get());
    return true;
  }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoDecoder::~VideoDecoder() = default;

const VideoInfo& VideoDecoder::info() const { return impl_->info; }
const std::filesystem::path& VideoDecoder::path() const { return impl_->path; }
long long VideoDecoder::frameIndex() const { return impl_->index; }

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::filesystem::path& path, std::string* error) {
  // FFmpeg's own console chatter would duplicate our messages.
  av_log_set_level(AV_LOG_QUIET);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    SetError(error, path.string() + ": no such video file");
    return nullptr;
  }
  const auto fileSize = std::filesystem::file_size(path, ec);
  if (ec || fileSize == 0) {
    SetError(error, path.string() + ": empty or unreadable video file");
    return nullptr;
  }

  auto impl = std::make_unique<Impl>();
  impl->path = path;
  if (!impl->frame || !impl->packet) {
    SetError(error, "out of memory");
    return nullptr;
  }
  AVFormatContext* fmt = nullptr;
  int r = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
  if (r < 0) {
    SetError(error, path.string() + ": not a readable video file (" + AvError(r) + ")");
    return nullptr;
  }
  // Owned from here on, so each later return closes the file. A failed avformat_open_input frees
  // the context itself, which is why this comes after the check.
  impl->format.reset(fmt);
  r = avformat_find_stream_info(fmt, nullptr);
  if (r < 0) {
    SetError(error, path.string() + ": cannot read the stream information (" + AvError(r) + ")");
    return nullptr;
  }
  const AVCodec* decoder = nullptr;
  r = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (r < 0 || !decoder) {
    SetError(error, path.string() + ": no decodable video stream");
    return nullptr;
  }
  impl->stream = r;
  AVStream* st = fmt->streams[r];
  const AVCodecParameters* par = st->codecpar;
  if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide) {
    SetError(error, path.string() + ": bad frame size " + std::to_string(par->width) + "x" + std::to_string(par->height));
    return nullptr;
  }

  VideoInfo& info = impl->info;
  info.width = par->width;
  info.height = par->height;
  info.frameRate = Rate(st->avg_frame_rate);
  if (info.frameRate <= 0.0) info.frameRate = Rate(st->r_frame_rate);
  if (info.frameRate <= 0.0 || info.frameRate > 1000.0) {
    SetError(error, path.string() + ": the video has no usable frame rate");
    return nullptr;
  }

  // The sample index (MP4, MOV, MKV cues...) must point inside the file; a cut-off download
  // fails here rather than ending early during play.
  const int entries = avformat_index_get_entries_count(st);
  for (int i = 0; i < entries; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    // Summed in 64 bits so that large offsets do not wrap. In a file of 1000 bytes, a sample at
    // 900 with size 200 ends at 1100 and is refused.
    if (e && e->pos >= 0 && static_cast<uint64_t>(e->pos) + static_cast<uint64_t>(e->size) > fileSize) {
      SetError(error, path.string() + ": the file is truncated (frame " + std::to_string(i) + " lies past its end)");
      return nullptr;
    }
  }
  // The best source comes first: the count the container states, then the number of index entries,
  // then time multiplied by rate. With the last, 13.0 s at 5 frames per second gives 65.
  if (st->nb_frames > 0) {
    info.frameCount = st->nb_frames;
  } else if (entries > 0) {
    info.frameCount = entries;
  } else {
    const double seconds = st->duration != AV_NOPTS_VALUE ? st->duration * av_q2d(st->time_base)
                           : fmt->duration != AV_NOPTS_VALUE ? fmt->duration / static_cast<double>(AV_TIME_BASE)
                                                             : 0.0;
    info.frameCount = static_cast<long long>(std::llround(seconds * info.frameRate));
  }
  if (info.frameCount <= 0) {
    // Players and cameras loop on the frame count; a stream that does not state it (raw
    // MJPEG, concatenated images) cannot be timed.
    SetError(error, path.string() + ": the video does not say how many frames it has");
    return nullptr;
  }
  info.duration = info.frameCount / info.frameRate;

  impl->codec.reset(avcodec_alloc_context3(decoder));
  if (!impl->codec || avcodec_parameters_to_context(impl->codec.get(), par) < 0) {
    SetError(error, path.string() + ": cannot set up the decoder");
    return nullptr;
  }
  impl->codec->thread_count = 1;  // frames are decoded on the frame loop, one at a time
  r = avcodec_open2(impl->codec.get(), decoder, nullptr);
  if (r < 0) {
    SetError(error, path.string() + ": cannot open the decoder (" + AvError(r) + ")");
    return nullptr;
  }

  auto dec = std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(impl)));
  // The first frame must decode; then start again from it.
  Image probe;
  std::string why;
  // ReadFrame leaves the message empty when the stream simply ends, so an empty `why` here means
  // that there was no frame at all.
  if (!dec->ReadFrame(probe, &why)) {
    SetError(error, why.empty() ? path.string() + ": the video holds no frame" : why);
    return nullptr;
  }
  if (!dec->Rewind(&why)) {
    SetError(error, why);
    return nullptr;
  }
  return dec;
}

bool VideoDecoder::ReadFrame(Image& out, std::string* error) {
  Impl& d = *impl_;
  // The end is remembered and reported without touching `error`; callers tell it from a failure by
  // the empty message.
  if (d.ended) return false;
  if (!d.Decode(error)) return false;
  if (!d.Convert(out, error)) return false;
  ++d.index;
  return true;
}

bool VideoDecoder::Rewind(std::string* error) {
  Impl& d = *impl_;
  const AVStream* st = d.format->streams[d.stream];
  // A stream's first timestamp need not be 0. Seeking backward from it lands on a key frame at or
  // before the start, where decoding can begin.
  const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  const int r = av_seek_frame(d.format.get(), d.stream, start, AVSEEK_FLAG_BACKWARD);
  if (r < 0) {
    SetError(error, d.path.string() + ": cannot seek to the start (" + AvError(r) + ")");
    return false;
  }
  // Drops frames still buffered from the old position and takes the codec out of draining. Without
  // it, a codec that had reached its end would go on answering AVERROR_EOF after the seek.
  avcodec_flush_buffers(d.codec.get());
  d.flushing = false;
  d.ended = false;
  d.index = -1;
  return true;
}

}  // namespace pp::video
