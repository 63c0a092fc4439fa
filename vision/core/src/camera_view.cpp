#include "pp/vision/camera_view.h"

#include <cstring>

#include "pp/core/object.h"
#include "pp/render/sprite.h"

namespace pp::vision {
namespace {
bool SameMaterial(const ResizeMaterial& a, const ResizeMaterial& b) {
  return a.vertTransform == b.vertTransform && a.uvRect == b.uvRect;
}
}  // namespace

std::array<Vec3, 4> CameraView::GetWorldCorners() const {
  const Transform& t = transform();
  const float hx = size.x * 0.5f, hy = size.y * 0.5f;
  return {t.TransformPoint({-hx, -hy, 0}), t.TransformPoint({-hx, hy, 0}), t.TransformPoint({hx, hy, 0}),
          t.TransformPoint({hx, -hy, 0})};
}

void CameraView::Refresh() {
  if (!texture || texture->image().empty()) return;
  if (shownFrom_ == texture.get() && shownVersion_ == texture->version() && SameMaterial(material, shownMaterial_) &&
      shownWrap_ == wrap)
    return;
  const Image& src = texture->image();
  shown_.Resize(src.width(), src.height());
  if (SameMaterial(material, ResizeMaterial{})) {
    std::memcpy(shown_.data(), src.data(), src.bytes().size());
  } else {
    shown_.Fill({0, 0, 0, 255});
    BlitResize(src, shown_, material, wrap);
  }
  if (!cache_) cache_ = std::make_shared<Texture>();
  cache_->Update(shown_);
  shownFrom_ = texture.get();
  shownVersion_ = texture->version();
  shownMaterial_ = material;
  shownWrap_ = wrap;
}

const Image& CameraView::shownImage() {
  Refresh();
  return shown_;
}

void CameraView::Draw(Painter& painter, const Affine2& worldToFrame) {
  Refresh();
  if (!cache_ || cache_->empty()) return;
  painter.Transform(worldToFrame * LocalToWorld2D());
  // Local space is y up; the texture's top row goes to the top edge.
  painter.Transform(Affine2::Scale(1, -1));
  painter.DrawTexture(*cache_, Rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y}, Rect{0, 0, 1, 1}, color);
}

}  // namespace pp::vision
