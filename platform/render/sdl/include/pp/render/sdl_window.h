// A desktop window that shows rendered frames (SDL2) and turns its events into platform
// events. The window is resizable; the world's screen orientation turns it between landscape
// (16:9) and portrait (9:16). Screenshots can be written as in headless runs.
#pragma once

#include <filesystem>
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
    bool vsync = false;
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

  /// The window's size in pixels (as the frame is drawn).
  Vec2i outputSize() const;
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
