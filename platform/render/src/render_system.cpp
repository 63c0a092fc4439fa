/*
 * Draws one frame of a world into a frame buffer and hands the result to an optional presenter.
 * The presenter goes first because it may set the screen size that the buffer is then resized to.
 * Active cameras paint in order of rising depth, and each walks the same sorted list of renderers;
 * debug shapes and then screen layers are drawn on top. The headless presenter imposes a fixed
 * size and saves every Nth frame as a PNG.
 */
#include "pp/render/render_system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/storage/files.h"

namespace pp {

void RenderSystem::RemoveLayer(ScreenLayer* layer) { std::erase(layers_, layer); }

void RenderSystem::OnRender(World& world) {
  if (presenter_) presenter_->Prepare(world.screen());
  Render(world);
  if (presenter_) presenter_->Present(frame_);
}

void RenderSystem::Render(World& world) {
  const auto start = std::chrono::steady_clock::now();
  const Screen& screen = world.screen();
  frame_.Resize(screen.width, screen.height);
  const Vec2 size{float(frame_.width()), float(frame_.height())};
  Painter painter(frame_);

  std::vector<Camera*> cameras;
  for (Camera* c : world.FindObjects<Camera>())
    if (c->isActiveAndEnabled()) cameras.push_back(c);
  // The stable sort keeps cameras of equal depth in the order FindObjects returned them, so
  // overlapping views do not swap between frames.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  // The first camera's own clear (or its backdrop, below) paints every pixel anyway.
  if (cameras.empty() || cameras.front()->clearFlags != CameraClear::SolidColor) painter.Clear(fallbackColor);

  struct Item {
    Renderer* r;
    float z;
    size_t index;
  };
  std::vector<Item> items;
  size_t index = 0;
  for (Renderer* r : world.FindObjects<Renderer>())
    if (r->isActiveAndEnabled()) items.push_back({r, r->transform().position().z, index++});
  // The index as last key makes this a total order, so std::sort gives the same result each frame.
  // With equal layer and order, a renderer at z 5 is painted before one at z 0, which then covers
  // it.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.r->sortingLayer != b.r->sortingLayer) return a.r->sortingLayer < b.r->sortingLayer;
    if (a.r->sortingOrder != b.r->sortingOrder) return a.r->sortingOrder < b.r->sortingOrder;
    if (a.z != b.z) return a.z > b.z;  // farther from the camera (larger z) first
    return a.index < b.index;
  });

  int drawn = 0;
  auto visible = [](const Camera* cam, const Item& it) {
    // Layer 3 tests mask bit 8. The & 31 keeps the shift inside 32 bits, so layer 35 would share
    // the bit of layer 3.
    return (cam->cullingMask & (1u << (static_cast<unsigned>(it.r->object().layer()) & 31u))) != 0;
  };
  for (Camera* cam : cameras) {
    const Affine2 toFrame = cam->WorldToFrame(size);
    if (cam->clearFlags == CameraClear::SolidColor) {
      // A clear that the first drawing covers opaquely (a full-screen backdrop) is left out.
      const Item* first = nullptr;
      for (const Item& it : items)
        if (visible(cam, it)) {
          first = &it;
          break;
        }
      bool covered = false;
      if (first) {
        // CoversFrame may set its own transform on the painter, so the state is saved around the
        // question as it is around a drawing.
        painter.Save();
        covered = first->r->CoversFrame(painter, toFrame);
        painter.Restore();
      }
      if (!covered) painter.Clear(cam->backgroundColor);
    }
    for (const Item& it : items) {
      if (!visible(cam, it)) continue;
      painter.Save();
      it.r->Draw(painter, toFrame);
      painter.Restore();
      ++drawn;
#ifndef NDEBUG
      painter.CheckStatus(it.r->object().name());
#endif
    }
  }
  if (Camera* main = Camera::Main(world)) {
    painter.Save();
    debug_.Flush(painter, main->WorldToFrame(size), world.time().unscaledDeltaTime());
    painter.Restore();
  } else {
    // Without a main camera there is no map from world to frame, so the queued shapes are dropped
    // instead of waiting for a later frame.
    debug_.Clear();
  }
  for (ScreenLayer* layer : layers_) {
    painter.Save();
    // The identity transform lets layers work directly in frame pixels.
    painter.SetTransform({});
    layer->DrawScreen(painter, world);
    painter.Restore();
#ifndef NDEBUG
    painter.CheckStatus("screen layer");
#endif
  }
  // Counts draw calls, so a renderer seen by two cameras counts twice.
  stats_.renderers = drawn;
  stats_.cameras = static_cast<int>(cameras.size());
  stats_.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// --- headless --------------------------------------------------------------------------

bool SaveFramePng(const FrameBuffer& frame, const std::filesystem::path& path, std::string* error) {
  return SavePng(frame.ToImage(), path, error);
}

HeadlessPresenter::HeadlessPresenter(Options options) : options_(std::move(options)) {
  // At least 1, because Present takes a remainder by this value.
  options_.every = std::max(1, options_.every);
  options_.width = std::max(1, options_.width);
  options_.height = std::max(1, options_.height);
}

void HeadlessPresenter::Prepare(Screen& screen) {
  // The orientation decides which side is longer, not the order of the options: 1280 x 720 becomes
  // 720 x 1280 in portrait.
  const int longSide = std::max(options_.width, options_.height);
  const int shortSide = std::min(options_.width, options_.height);
  const bool portrait = screen.orientation == ScreenOrientation::Portrait;
  screen.width = portrait ? shortSide : longSide;
  screen.height = portrait ? longSide : shortSide;
}

void HeadlessPresenter::Present(const FrameBuffer& frame) {
  ++presented_;
  // The count starts at 1, so every = 3 writes frames 3, 6 and 9. After one failure ok_ stays
  // false: frames are still counted, but the error is logged once and not per frame.
  if (options_.screenshotDir.empty() || presented_ % options_.every != 0 || !ok_) return;
  std::string error;
  if (!storage::EnsureFolder(options_.screenshotDir, &error)) {
    log::Error("screenshots: ", error);
    ok_ = false;
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06d.png", presented_);
  if (!SaveFramePng(frame, options_.screenshotDir / name, &error)) {
    log::Error("screenshots: ", error);
    ok_ = false;
    return;
  }
  ++written_;
}

}  // namespace pp
