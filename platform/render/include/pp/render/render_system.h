// The render system: every frame (OnRender) it clears the frame, lets each camera draw the
// world's renderers, draws debug shapes and the screen layers (UI), and hands the frame to
// the presenter. The frame size follows world.screen() (the presenter sets it).
#pragma once

#include <memory>
#include <vector>

#include "pp/core/world.h"
#include "pp/render/debug_draw.h"
#include "pp/render/frame.h"
#include "pp/render/painter.h"

namespace pp {

/// Shows frames: a window, PNG files, or nothing.
class Presenter {
 public:
  virtual ~Presenter() = default;
  /// Before drawing: set screen.width/height (orientation may have changed).
  virtual void Prepare(Screen& screen) = 0;
  virtual void Present(const FrameBuffer& frame) = 0;
};

/// Something drawn in frame pixels above the world (the UI).
class ScreenLayer {
 public:
  virtual ~ScreenLayer() = default;
  virtual void DrawScreen(Painter& painter, World& world) = 0;
};

struct RenderStats {
  int renderers = 0;   // drawn last frame
  int cameras = 0;
  double milliseconds = 0.0;  // drawing time of the last frame (without presenting)
};

class RenderSystem : public System {
 public:
  /// `presenter` is not owned and may be null (render only).
  explicit RenderSystem(Presenter* presenter = nullptr) : presenter_(presenter) {}

  void OnRender(World& world) override;
  /// Draws one frame at the world's screen size without presenting.
  void Render(World& world);

  const FrameBuffer& frame() const { return frame_; }
  DebugDraw& debug() { return debug_; }
  void SetPresenter(Presenter* p) { presenter_ = p; }
  /// Layers are drawn in the order added; not owned.
  void AddLayer(ScreenLayer* layer) { layers_.push_back(layer); }
  void RemoveLayer(ScreenLayer* layer);
  const RenderStats& stats() const { return stats_; }
  /// Shown where no camera clears the frame.
  Color fallbackColor = Color::Hex(0x2b2d42);

 private:
  Presenter* presenter_ = nullptr;
  FrameBuffer frame_;
  DebugDraw debug_;
  std::vector<ScreenLayer*> layers_;
  RenderStats stats_;
};

/// Writes every Nth presented frame as DIR/frame_000123.png (the frame number counts
/// presented frames from 1). Size: `landscape` pixels, turned for portrait orientation.
class HeadlessPresenter : public Presenter {
 public:
  struct Options {
    std::filesystem::path screenshotDir;  // empty: write nothing
    int every = 1;
    int width = 1280;
    int height = 720;
  };
  explicit HeadlessPresenter(Options options);
  void Prepare(Screen& screen) override;
  void Present(const FrameBuffer& frame) override;
  int presentedFrames() const { return presented_; }
  int writtenFiles() const { return written_; }
  /// False once a write failed (the error is logged once).
  bool ok() const { return ok_; }

 private:
  Options options_;
  int presented_ = 0;
  int written_ = 0;
  bool ok_ = true;
};

/// Saves a frame as PNG; false with `error` on failure.
bool SaveFramePng(const FrameBuffer& frame, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace pp
