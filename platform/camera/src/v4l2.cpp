// V4L2 capture: listing devices, opening one with a requested size and rate, and fetching the
// newest frame without blocking the frame loop (non-blocking dequeue of mmap buffers).
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "frame_source.h"
#include "pixel_formats.h"
#include "pp/camera/webcam_texture.h"
#include "pp/core/log.h"

namespace pp::camera {
namespace {

// Repeats a call that a signal interrupted. Any other failure is returned with errno still set,
// which Errno and Poll rely on.
int Xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ::ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

// Reads errno when called, so use it directly after the failing call.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// `capabilities` describes the whole physical device and `device_caps` just the opened node, so
// the node's own flags are preferred when the driver supplies them. Streaming is required because
// frames are fetched through mapped buffers, not read().
bool CanCapture(const v4l2_capability& cap) {
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

class V4L2Source final : public FrameSource {
 public:
  // Releases whatever Open got hold of, including after it threw halfway: streaming stops first,
  // then the buffers are unmapped, then the node is closed.
  ~V4L2Source() override {
    if (fd_ < 0) return;
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      Xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    for (auto& b : buffers_)
      if (b.start != MAP_FAILED) ::munmap(b.start, b.length);
    ::close(fd_);
  }

  // The order of steps matters: the format decides how large the buffers are, so it is set before
  // they are requested, and the buffers are queued before streaming starts so that the driver has
  // somewhere to write. Members are filled in as resources are obtained, which lets the destructor
  // clean up after a throw at any step.
  void Open(const CameraDevice& device, int width, int height, int fps) {
    name_ = device.path.string();
    fd_ = ::open(device.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw CameraError(Errno(name_));
    v4l2_capability cap{};
    if (Xioctl(fd_, VIDIOC_QUERYCAP, &cap) < 0) throw CameraError(Errno(name_ + ": not a V4L2 device"));
    if (!CanCapture(cap)) throw CameraError(name_ + ": cannot stream video");

    // MJPEG reaches HD rates on USB 2 webcams; YUYV is the format every UVC camera has.
    bool mjpeg = false, yuyv = false;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver ends the enumeration by failing the call for the first index past its last
    // format.
    for (desc.index = 0; Xioctl(fd_, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
      mjpeg |= desc.pixelformat == V4L2_PIX_FMT_MJPEG;
      yuyv |= desc.pixelformat == V4L2_PIX_FMT_YUYV;
    }
    if (!mjpeg && !yuyv) throw CameraError(name_ + ": offers neither MJPEG nor YUYV frames");
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Without the lower bound a negative size would wrap to a huge unsigned one.
    fmt.fmt.pix.width = static_cast<uint32_t>(std::max(1, width));
    fmt.fmt.pix.height = static_cast<uint32_t>(std::max(1, height));
    fmt.fmt.pix.pixelformat = mjpeg ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    if (Xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) throw CameraError(Errno(name_ + ": cannot set the format"));
    // The driver may change the requested size and format and writes its choice back into `fmt`,
    // so everything from here on uses the values it returned, not the requested ones.
    pixelFormat_ = fmt.fmt.pix.pixelformat;
    if (pixelFormat_ != V4L2_PIX_FMT_MJPEG && pixelFormat_ != V4L2_PIX_FMT_YUYV)
      throw CameraError(name_ + ": the driver chose an unsupported pixel format");
    width_ = static_cast<int>(fmt.fmt.pix.width);
    height_ = static_cast<int>(fmt.fmt.pix.height);
    // When the driver gives no row length, rows are taken as packed at two bytes per pixel: 640
    // pixels make 1280 bytes. Only YUYV frames use the stride.
    stride_ = fmt.fmt.pix.bytesperline ? fmt.fmt.pix.bytesperline : static_cast<size_t>(width_) * 2;
    if (width_ <= 0 || height_ <= 0 || width_ > kMaxImageSide || height_ > kMaxImageSide)
      throw CameraError(name_ + ": bad frame size");
    // With shorter rows the converter would read beyond the end of each row, and at the last one
    // beyond the frame.
    if (pixelFormat_ == V4L2_PIX_FMT_YUYV && stride_ < static_cast<size_t>(width_) * 2)
      throw CameraError(name_ + ": the driver reports rows shorter than the frame");

    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // V4L2 takes the time per frame, the inverse of the rate: 30 fps is 1/30 s. The driver writes
    // back what it will use, so an answer of 1001/30000 becomes a rate of about 29.97. If the call
    // fails, the requested rate is reported.
    parm.parm.capture.timeperframe = {1, static_cast<uint32_t>(std::max(1, fps))};
    if (Xioctl(fd_, VIDIOC_S_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0)
      rate_ = static_cast<double>(parm.parm.capture.timeperframe.denominator) / parm.parm.capture.timeperframe.numerator;
    else
      rate_ = fps;

    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may grant a different count than the four requested. At least two are needed so
    // that it can fill one while Poll reads another.
    if (Xioctl(fd_, VIDIOC_REQBUFS, &req) < 0 || req.count < 2) throw CameraError(Errno(name_ + ": no capture buffers"));
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      if (Xioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) throw CameraError(Errno(name_ + ": cannot query a buffer"));
      void* p = ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
      // Added in index order, so that a position in buffers_ equals the driver's buffer index,
      // which Poll uses to find the data. A failed mapping is stored as well, and the destructor
      // skips it.
      buffers_.push_back({p, buf.length});
      if (p == MAP_FAILED) throw CameraError(Errno(name_ + ": cannot map a buffer"));
      if (Xioctl(fd_, VIDIOC_QBUF, &buf) < 0) throw CameraError(Errno(name_ + ": cannot queue a buffer"));
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(fd_, VIDIOC_STREAMON, &type) < 0) throw CameraError(Errno(name_ + ": cannot start streaming"));
    // Set only once streaming runs, so the destructor does not stop a stream that never started.
    streaming_ = true;
  }

  double frameRate() const override { return rate_; }
  // A capture device that stops answering (ENODEV when unplugged, EIO on some drivers) is gone.
  bool lost() const override { return failed_; }

  bool Poll(double, Image& frame) override {
    if (failed_) return false;
    // Take the newest filled buffer; older ones go straight back to the driver.
    v4l2_buffer newest{};
    bool have = false;
    for (;;) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      if (Xioctl(fd_, VIDIOC_DQBUF, &buf) < 0) {
        // EAGAIN only means that no filled buffer is waiting. Any other error marks the source as
        // failed for good, and lost() then lets the texture stop.
        if (errno != EAGAIN) {
          log::Error("camera ", Errno(name_));
          failed_ = true;
        }
        break;
      }
      // With buffers 0, 1 and 2 waiting, 0 and 1 are handed back here and 2 is kept, so a slow
      // frame loop skips old pictures and does not lag behind the camera.
      if (have) Xioctl(fd_, VIDIOC_QBUF, &newest);
      newest = buf;
      have = true;
    }
    if (!have) return false;
    bool ok = false;
    // A buffer the driver flags as damaged is not converted but still goes back to the queue
    // below.
    if (newest.index < buffers_.size() && !(newest.flags & V4L2_BUF_FLAG_ERROR)) {
      const auto* data = static_cast<const uint8_t*>(buffers_[newest.index].start);
      // An MJPEG frame fills only part of its buffer, so the driver's byte count is used, capped
      // at the mapped length.
      const size_t used = std::min<size_t>(newest.bytesused, buffers_[newest.index].length);
      if (pixelFormat_ == V4L2_PIX_FMT_YUYV) {
        // Drops incomplete frames: 640x480 with a stride of 1280 needs 614400 bytes.
        if (used >= stride_ * static_cast<size_t>(height_)) {
          frame.Resize(width_, height_);
          YuyvToRgba(data, stride_, frame);
          ok = true;
        }
      } else {
        std::string error;
        ok = mjpeg_.Decode({data, used}, frame, &error);
        if (!ok) log::Debug("camera ", name_, ": ", error);  // a dropped frame; the next one follows
      }
    }
    // Handed back only after the conversion, because `data` points into the mapped memory and the
    // driver may overwrite it once it is queued. Skipping this on a bad frame would leave the
    // driver with fewer and fewer buffers.
    Xioctl(fd_, VIDIOC_QBUF, &newest);
    return ok;
  }

 private:
  struct Mapped {
    void* start;
    size_t length;
  };
  std::string name_;
  // Stays -1 until the node has been opened, which tells the destructor that there is nothing to
  // release.
  int fd_ = -1;
  uint32_t pixelFormat_ = 0;
  int width_ = 0, height_ = 0;
  size_t stride_ = 0;
  double rate_ = 30.0;
  std::vector<Mapped> buffers_;
  bool streaming_ = false;
  bool failed_ = false;
  MjpegDecoder mjpeg_;
};

}  // namespace

std::vector<CameraDevice> ListV4L2Devices(const std::filesystem::path& devDir) {
  std::vector<std::pair<int, std::filesystem::path>> nodes;
  std::error_code ec;
  // With the error_code forms, a folder that is missing or unreadable ends the loop instead of
  // throwing, and the list is empty.
  for (std::filesystem::directory_iterator it(devDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.rfind("video", 0) != 0 || n.size() == 5) continue;
    int number = 0;
    const auto r = std::from_chars(n.data() + 5, n.data() + n.size(), number);
    // The whole rest of the name must be a number: "video10" is taken, "video1a" is not.
    if (r.ec != std::errc{} || r.ptr != n.data() + n.size()) continue;
    nodes.emplace_back(number, it->path());
  }
  // Sorting by the parsed number puts video2 before video10, which sorting by name would not. The
  // first entry is the default camera.
  std::sort(nodes.begin(), nodes.end());
  std::vector<CameraDevice> out;
  for (const auto& [number, path] : nodes) {
    CameraDevice d;
    d.path = path;
    d.isFrontFacing = true;
    d.kind = CameraKind::WideAngle;
    d.source = CameraSourceType::Device;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      d.name = path.filename().string();
      out.push_back(d);
      continue;
    }
    v4l2_capability cap{};
    const bool isV4l2 = Xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    // Metadata nodes (a second /dev/videoN per UVC camera) cannot capture: not cameras.
    if (!isV4l2 || !CanCapture(cap)) continue;
    const char* card = reinterpret_cast<const char*>(cap.card);
    // `card` is a fixed-size array, so the length is bounded in case it holds no zero byte.
    d.name = std::string(card, strnlen(card, sizeof cap.card));
    if (d.name.empty()) d.name = path.filename().string();
    out.push_back(d);
  }
  // Two identical webcams share a card name; number the later ones so names stay unique.
  for (size_t i = 0; i < out.size(); ++i) {
    int same = 1;
    // Earlier entries may already carry a number, so both forms count. With three cameras named
    // "Cam", the second finds one match and becomes "Cam #2"; the third finds "Cam" and "Cam #2"
    // and becomes "Cam #3".
    for (size_t j = 0; j < i; ++j) same += out[j].name == out[i].name || out[j].name.rfind(out[i].name + " #", 0) == 0;
    if (same > 1) out[i].name += " #" + std::to_string(same);
  }
  return out;
}

std::unique_ptr<FrameSource> OpenV4L2Source(const CameraDevice& device, int width, int height, int fps) {
  // The object is complete before Open runs, so if Open throws, its destructor still runs and
  // releases what was opened.
  auto src = std::make_unique<V4L2Source>();
  src->Open(device, width, height, fps);
  return src;
}

}  // namespace pp::camera
