// A camera picture placed in the world: a rectangle of `size` world units centred on its
// object (scaled and turned with it), showing `texture` through the same resize material as a
// model input, so that keypoints in 0..1 of the model input land on the picture. It stands
// for the raw-image widget that camera views use; its rectangle is the drawing plane of the
// pose overlays.
#pragma once

#include <array>

#include "pp/image/render_texture.h"
#include "pp/math/vec.h"
#include "pp/render/renderer.h"
#include "pp/vision/texture_resizer.h"

namespace pp::vision {

class CameraView : public Renderer {
 public:
  /// Rectangle size in world units at scale 1.
  Vec2 size{4.0f, 4.0f};
  RenderTexturePtr texture;
  /// Applied to `texture` before it is shown (identity: shown as it is).
  ResizeMaterial material;
  /// How the picture is sampled outside its edges (Border: black letterbox bars).
  WrapMode wrap = WrapMode::Clamp;
  Color color = Color::White();

  /// World corners: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> GetWorldCorners() const;

  void Draw(Painter& painter, const Affine2& worldToFrame) override;

  /// The picture as drawn (the texture through the material); for tests and debug output.
  const Image& shownImage();

 private:
  void Refresh();
  Image shown_;
  std::shared_ptr<Texture> cache_;
  const RenderTexture* shownFrom_ = nullptr;
  uint64_t shownVersion_ = 0;
  ResizeMaterial shownMaterial_;
  WrapMode shownWrap_ = WrapMode::Clamp;
};

}  // namespace pp::vision
