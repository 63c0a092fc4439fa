// Things a camera draws. Renderers are drawn in order of (sortingLayer, sortingOrder), then
// farther z first, then creation order. All sizes are in world units.
#pragma once

#include <vector>

#include "pp/core/behaviour.h"
#include "pp/math/color.h"
#include "pp/math/rect.h"
#include "pp/render/painter.h"
#include "pp/render/sprite.h"
#include "pp/render/text.h"

namespace pp {

class Renderer : public Behaviour {
 public:
  int sortingLayer = 0;
  int sortingOrder = 0;
  /// Draws in world space: `toFrame` maps world units to frame pixels.
  virtual void Draw(Painter& painter, const Affine2& worldToFrame) = 0;
  /// True when Draw would paint every pixel of the painter's frame opaquely (a full-screen
  /// backdrop), so the clear before it can be left out. False when unsure.
  virtual bool CoversFrame(Painter&, const Affine2& /*worldToFrame*/) { return false; }
  /// The object's 2D local-to-world map (position, z rotation, scale).
  Affine2 LocalToWorld2D() const;
};

class SpriteRenderer : public Renderer {
 public:
  SpritePtr sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;
  /// Size in world units at scale 1; zero uses the sprite's own size.
  Vec2 size{};
  /// Overrides the sprite's pivot when set (0..1, (0,0) bottom-left).
  bool overridePivot = false;
  Vec2 pivot{0.5f, 0.5f};
  /// Discs cut out of the sprite (x, y centre and z radius in local units): a bitten look.
  std::vector<Vec3> cutouts;

  SpriteRenderer() = default;
  explicit SpriteRenderer(SpritePtr s) : sprite(std::move(s)) {}
  /// The drawn rectangle in local units.
  Rect LocalBounds() const;
  void Draw(Painter& painter, const Affine2& worldToFrame) override;
  bool CoversFrame(Painter& painter, const Affine2& worldToFrame) override;
};

/// Triangles in local space, coloured per vertex or textured.
class MeshRenderer : public Renderer {
 public:
  std::vector<Vec2> vertices;
  std::vector<int> triangles;  // three indices per triangle
  std::vector<Color> colors;   // one per vertex, or empty for `color`
  std::vector<Vec2> uvs;       // one per vertex (0..1, v down) when textured
  Color color = Color::White();
  /// Optional; with uvs the triangles show this texture.
  std::shared_ptr<Texture> texture;

  void Draw(Painter& painter, const Affine2& worldToFrame) override;
};

/// Text in the world, centred on the object by default.
class TextRenderer : public Renderer {
 public:
  std::string text;
  TextStyle style;  // style.size and style.wrapWidth in world units here
  Vec2 pivot{0.5f, 0.5f};
  /// World units; a text wider than this (a long word in some language) is set smaller until
  /// it fits. 0: no limit.
  float maxWidth = 0.0f;

  void Draw(Painter& painter, const Affine2& worldToFrame) override;
  const TextLayout& layout() const { return layout_; }

 private:
  TextLayout layout_;
};

}  // namespace pp
