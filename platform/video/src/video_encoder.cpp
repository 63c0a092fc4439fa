/*
 * Scales RGBA pictures to the video's size, encodes them as MPEG-4 and writes them into an MP4
 * part file. Create sets up the codec, the stream and the file and writes the header; each
 * WriteFrame then converts one picture into a shared YUV frame and passes it to Drain, and Finish
 * drains the rest, writes the trailer and renames. The Impl destructor cleans up after a stop at
 * any point, and its `finished` flag decides whether the part file is removed.
 */
#include "pp/video/video_encoder.h"

#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace pp::video {
namespace {

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// Returns false so that a failing step can set the message and return in one statement.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

struct VideoEncoder::Impl {
  std::filesystem::path path, part;
  EncoderOptions options;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  int swsWidth = 0, swsHeight = 0;
  long long frames = 0;
  bool headerWritten = false;
  bool finished = false;

  // Also runs on a half-built Impl when Create fails, so each pointer may still be null. The file
  // is closed before the part file is removed, since some platforms refuse to delete an open file.
  ~Impl() {
    if (sws) sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    if (!finished) {
      std::error_code ec;
      std::filesystem::remove(part, ec);
    }
  }

  // Sends `f` (null: flush) and writes every packet the encoder has ready.
  bool Drain(AVFrame* f, std::string* error) {
    int r = avcodec_send_frame(codec, f);
    if (r < 0) return Fail(error, part.string() + ": cannot encode a frame (" + AvError(r) + ")");
    while ((r = avcodec_receive_packet(codec, packet)) >= 0) {
      // The codec counts in frames, but the muxer may choose a finer time base when the header is
      // written. At 12 frames per second, pts 12 means one second and must still mean that in the
      // stream's units.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(format, packet);
      if (r < 0) return Fail(error, part.string() + ": cannot write (" + AvError(r) + ")");
    }
    // The loop ends on a negative code. EAGAIN means the encoder wants another frame and
    // AVERROR_EOF that a flush is complete; both are the normal way out.
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF || Fail(error, part.string() + ": " + AvError(r));
  }
};

VideoEncoder::VideoEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoEncoder::~VideoEncoder() = default;
long long VideoEncoder::framesWritten() const { return impl_->frames; }

std::unique_ptr<VideoEncoder> VideoEncoder::Create(const std::filesystem::path& path, const EncoderOptions& o,
                                                   std::string* error) {
  // YUV 4:2:0 stores colour at half the width and height, hence the even sizes.
  const auto even = [](int v) { return v >= 16 && v <= 4096 && v % 2 == 0; };
  if (!even(o.width) || !even(o.height) || o.frameRate < 1 || o.frameRate > 120 || o.bitRate < 10'000 ||
      o.quantizer < 0 || o.quantizer > 31) {
    Fail(error, path.string() + ": video size must be even and 16..4096, the frame rate 1..120, the quantizer 0..31");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->part = path.string() + ".part";
  impl->options = o;
  const AVCodec* enc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!enc) {
    Fail(error, "no MPEG-4 video encoder in this FFmpeg");
    return nullptr;
  }
  int r = avformat_alloc_output_context2(&impl->format, nullptr, "mp4", impl->part.c_str());
  if (r < 0 || !impl->format) {
    Fail(error, path.string() + ": cannot make an MP4 file (" + AvError(r) + ")");
    return nullptr;
  }
  impl->stream = avformat_new_stream(impl->format, nullptr);
  impl->codec = avcodec_alloc_context3(enc);
  impl->frame = av_frame_alloc();
  impl->packet = av_packet_alloc();
  if (!impl->stream || !impl->codec || !impl->frame || !impl->packet) {
    Fail(error, "out of memory for the video encoder");
    return nullptr;
  }
  AVCodecContext* c = impl->codec;
  c->width = o.width;
  c->height = o.height;
  // One tick is one frame, so WriteFrame can use the plain frame number as its timestamp.
  c->time_base = AVRational{1, o.frameRate};
  c->framerate = AVRational{o.frameRate, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->bit_rate = o.bitRate;
  c->gop_size = o.frameRate * 10;  // short clips: one key frame at the start
  // The fixed quantizer is given in FFmpeg's lambda units. Like the flag below, it must be set
  // before avcodec_open2, which reads the settings.
  if (o.quantizer > 0) {
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * o.quantizer;
  }
  // MP4 keeps the codec's headers once in the container instead of in the stream, and the encoder
  // has to be told so.
  if (impl->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((r = avcodec_open2(c, enc, nullptr)) < 0 || (r = avcodec_parameters_from_context(impl->stream->codecpar, c)) < 0) {
    Fail(error, path.string() + ": cannot open the encoder (" + AvError(r) + ")");
    return nullptr;
  }
  impl->stream->time_base = c->time_base;
  impl->stream->avg_frame_rate = c->framerate;
  impl->frame->format = c->pix_fmt;
  impl->frame->width = o.width;
  impl->frame->height = o.height;
  if ((r = av_frame_get_buffer(impl->frame, 0)) < 0 ||
      (r = avio_open(&impl->format->pb, impl->part.c_str(), AVIO_FLAG_WRITE)) < 0 ||
      (r = avformat_write_header(impl->format, nullptr)) < 0) {
    Fail(error, impl->part.string() + ": cannot write (" + AvError(r) + ")");
    return nullptr;
  }
  impl->headerWritten = true;
  return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(impl)));
}

bool VideoEncoder::WriteFrame(const Image& image, std::string* error) {
  Impl& m = *impl_;
  if (m.finished) return Fail(error, m.path.string() + ": the video is already finished");
  if (image.empty()) return Fail(error, m.path.string() + ": empty frame");
  // The scaler is tied to the source size, so it is rebuilt only when a picture of another size
  // arrives.
  if (!m.sws || m.swsWidth != image.width() || m.swsHeight != image.height()) {
    if (m.sws) sws_freeContext(m.sws);
    m.sws = sws_getContext(image.width(), image.height(), AV_PIX_FMT_RGBA, m.options.width, m.options.height,
                           AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    m.swsWidth = image.width();
    m.swsHeight = image.height();
    if (!m.sws) return Fail(error, "cannot convert frames for the video");
  }
  // The encoder may still hold a reference to the last frame's buffer. This gives the frame a
  // fresh one in that case, so that the new picture does not overwrite pixels still being encoded.
  const int r = av_frame_make_writable(m.frame);
  if (r < 0) return Fail(error, AvError(r));
  const uint8_t* src[1] = {image.data()};
  const int stride[1] = {static_cast<int>(image.stride())};
  sws_scale(m.sws, src, stride, 0, image.height(), m.frame->data, m.frame->linesize);
  m.frame->pts = m.frames;
  // With a fixed quantizer the encoder takes the quality from each frame.
  m.frame->quality = m.codec->global_quality;
  if (!m.Drain(m.frame, error)) return false;
  ++m.frames;
  return true;
}

bool VideoEncoder::Finish(std::string* error) {
  Impl& m = *impl_;
  if (m.finished) return true;
  if (!m.Drain(nullptr, error)) return false;
  int r = av_write_trailer(m.format);
  if (r < 0) return Fail(error, m.part.string() + ": cannot finish (" + AvError(r) + ")");
  // Closed before the rename so that all bytes are written out; it also nulls `pb`, which keeps
  // the destructor from closing it again.
  avio_closep(&m.format->pb);
  std::error_code ec;
  std::filesystem::rename(m.part, m.path, ec);
  if (ec) return Fail(error, m.path.string() + ": " + ec.message());
  // Set only after the rename, so a failure above still lets the destructor remove the part file.
  m.finished = true;
  return true;
}

}  // namespace pp::video
