// A desktop window that shows rendered frames (SDL2) and turns its events into platform
// events. The window is resizable; the world's screen orientation turns it between landscape
// (16:9) and portrait (9:16). Whatever the window's shape, frames keep that aspect: they are
// drawn at the largest 16:9 (or 9:16) size that fits and centred, with bars around them
// (letterboxing), and touches map into that area. F11 switches full screen. Screenshots can
// be written as in headless runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "pp/input/input.h"
#include "pp/render/render_system.h"

namespace pp {

class SdlWindowPresenter : public Presenter {
 public:
  struct Options {
    std::string title = "Pebble Pals";
    /// Landscape size; portrait uses the same sides turned.
    int width = 1280;
    int height = 720;
    /// "surface" (default; "auto" and "software" mean the same): frames, drawn at the
    /// window's size, are copied straight into the window. "accelerated": through the
    /// platform's accelerated 2D renderer (scales frames of another size on the GPU).
    std::string renderer = "surface";
    /// The accelerated renderer waits for the display's refresh (the surface path is paced
    /// by the frame loop at refreshRate()).
    bool vsync = true;
    bool fullscreen = false;
    /// Class of the window (X11 WM_CLASS, Wayland app id): the launcher's id.
    std::string appId;
    /// Colour of the bars around the picture (0xRRGGBB).
    uint32_t barColor = 0x000000;
    std::filesystem::path screenshotDir;  // empty: none
    int screenshotEvery = 1;
  };

  /// nullptr with `error` set when no window can be opened (no display, no video driver).
  static std::unique_ptr<SdlWindowPresenter> Create(const Options& options, std::string* error = nullptr);
  ~SdlWindowPresenter() override;

  void Prepare(Screen& screen) override;
  void Present(const FrameBuffer& frame) override;
  /// Queues every pending window event into `input` as platform events.
  void PollEvents(InputSystem& input);

  /// The window's drawable size in pixels.
  Vec2i outputSize() const;
  /// The part of the window the picture fills (x, y from the top-left, in pixels).
  struct Viewport {
    int x = 0, y = 0, width = 1, height = 1;
  };
  Viewport viewport() const;

  /// Resizes the window (in window points), as a person dragging its edge would.
  void SetWindowSize(int width, int height);
  void SetFullscreen(bool on);
  bool fullscreen() const;
  /// Called when F11 switched full screen (with the new state), so that it can be remembered.
  void OnFullscreenToggled(std::function<void(bool)> callback);
  /// The window's icon (straight-alpha RGBA).
  void SetIcon(const Image& icon);
  void SetTitle(const std::string& title);
  /// Minimised or hidden: nothing is drawn then.
  bool minimized() const;
  /// The display's refresh rate in Hz (60 when unknown).
  int refreshRate() const;
  /// Pixels per point of the display (1 on ordinary screens, 2 on a HiDPI screen), from
  /// the drawable size or, where the system does not scale windows, the display's DPI.
  float displayScale() const;
  int presentedFrames() const { return presented_; }
  /// Name of the path in use ("window surface", or the renderer's, e.g. "opengl").
  std::string rendererName() const;
  /// The last presented image read back from the window (for tests).
  Image ReadBack() const;
  /// Whether the window is minimised (or hidden) and whether it has the keyboard focus now.
  struct WindowState {
    bool minimized = false;
    bool focused = true;
  };
  WindowState windowState() const;

 private:
  struct Impl;
  explicit SdlWindowPresenter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  int presented_ = 0;
};

}  // namespace pp
