// A camera picture placed in the world: a rectangle of `size` world units centred on its
// object (scaled and turned with it), showing `texture` through the same resize material as a
// model input, so that keypoints in 0..1 of the model input land on the picture. It stands
// for the raw-image widget that camera views use; its rectangle is the drawing plane of the
// pose overlays.
//
// Drawing: a material that fills the rectangle (the crops, mirrors and quarter turns of the
// model inputs) and a clamping or black-border wrap are drawn by the rasteriser straight from
// the camera picture, mapped and sampled bilinearly; a new picture then costs one pixel-format
// conversion into a reused surface, and an unchanged one nothing. Other materials (other turns,
// repeating wrap) are resampled on the CPU at the drawn size once per new picture.
#pragma once

#include <array>

#include "pp/image/render_texture.h"
#include "pp/math/vec.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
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

  /// The picture through the material at the texture's size, resampled on the CPU (what the
  /// drawing shows, up to the sampling); for tests and debug output.
  const Image& shownImage();

 private:
  /// A CPU resample of the texture through the material, redone when any input changed.
  struct Resampled {
    Image image;
    const RenderTexture* from = nullptr;
    uint64_t version = 0;
    ResizeMaterial material;
    WrapMode wrap = WrapMode::Clamp;
    /// Resamples into `width` x `height` unless that picture is current; true when it changed.
    bool Update(const RenderTexture& texture, const ResizeMaterial& material, WrapMode wrap, int width, int height);
  };
  /// The rasteriser maps the picture itself; false when the material needs the CPU resample.
  bool DrawMapped(Painter& painter);
  void DrawResampled(Painter& painter, const Affine2& localToFrame);

  Resampled shown_;      // shownImage
  Resampled resampled_;  // the drawing's CPU path
  Texture picture_;      // the camera picture in the rasteriser's format
  Texture resampledTexture_;
};

}  // namespace pp::vision
