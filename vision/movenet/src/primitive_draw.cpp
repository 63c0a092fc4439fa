/*
 * Queues line and rectangle shapes and hands them to a renderer on a hidden object, which paints
 * them as filled polygons. The drawing calls fill two queues; Apply moves both into the renderer
 * and stamps it with the current frame number. The renderer compares that stamp with the world's
 * frame count, so shapes vanish by themselves when Apply is not called again. Dispose removes the
 * hidden object.
 */
#include "pp/vision/primitive_draw.h"

#include "pp/core/world.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"

namespace pp::vision {
namespace {

// Draws the shapes of the frame they were applied in, above the scene's other renderers.
class PrimitiveDrawRenderer final : public Renderer {
 public:
  std::vector<PrimitiveDraw::Shape> shapes;
  uint64_t frame = 0;

  bool current() const { return frame == world().time().frameCount(); }

  void Draw(Painter& painter, const Affine2& worldToFrame) override {
    if (!current()) return;
    for (const auto& s : shapes) {
      // half runs along the length and side across it. Axis (1, 0), length 4 and width 1 give (2,
      // 0) and (0, 0.5), and the corners are listed in order around the outline.
      const Vec2 half = s.axis * (s.length * 0.5f);
      const Vec2 side = Vec2{-s.axis.y, s.axis.x} * (s.width * 0.5f);
      const Vec2 c = s.center.xy();
      const Vec2 pts[4] = {worldToFrame.Apply(c - half - side), worldToFrame.Apply(c + half - side),
                           worldToFrame.Apply(c + half + side), worldToFrame.Apply(c - half + side)};
      painter.FillPolygon(pts, s.color);
    }
  }
};

// Divides by the length in the plane, so callers must first reject segments whose ends differ only
// in z.
PrimitiveDraw::Shape Segment(Vec3 a, Vec3 b, float thickness, Color c) {
  const Vec2 d = (b - a).xy();
  const float len = d.Length();
  return {(a + b) * 0.5f, d / len, len, thickness, c};
}

}  // namespace

PrimitiveDraw::PrimitiveDraw(World& world, Camera* camera, int layer)
    : world_(world), camera_(camera ? camera : Camera::Main(world)), layer_(layer) {
  Object& o = world.CreateObject("PrimitiveDraw");
  o.SetLayer(layer);
  auto& r = o.AddComponent<PrimitiveDrawRenderer>();
  r.sortingLayer = 1000;  // overlays stay above the camera picture
  holder_.Reset(&o);
  cubes_.reserve(512);
  quads_.reserve(512);
}

PrimitiveDraw::~PrimitiveDraw() { Dispose(); }

void PrimitiveDraw::Line3D(Vec3 start, Vec3 end, float thickness) {
  if ((end - start).xy().SqrLength() <= 0.0f) return;
  cubes_.push_back(Segment(start, end, thickness, color));
}

void PrimitiveDraw::Line(Vec3 start, Vec3 end, float thickness) {
  if ((end - start).xy().SqrLength() <= 0.0f) return;
  quads_.push_back(Segment(start, end, thickness, color));
}

void PrimitiveDraw::Cube(Vec3 center, float size) { cubes_.push_back({center, {1, 0}, size, size, color}); }

void PrimitiveDraw::Rect(Vec3 center, Vec2 size) { quads_.push_back({center, {1, 0}, size.x, size.y, color}); }

void PrimitiveDraw::Apply(bool) {
  if (Object* o = holder_.get()) {
    auto* r = o->GetComponent<PrimitiveDrawRenderer>();
    // Shapes are replaced, not added: a second Apply in the same frame discards what the first
    // handed over.
    r->shapes.clear();
    // The colour of the draw call applies to everything drawn in it.
    for (auto* q : {&cubes_, &quads_})
      for (Shape s : *q) {
        s.color = color;
        r->shapes.push_back(s);
      }
    r->frame = world_.time().frameCount();
  }
  Clear();
}

void PrimitiveDraw::Clear() {
  cubes_.clear();
  quads_.clear();
}

const std::vector<PrimitiveDraw::Shape>& PrimitiveDraw::applied() const {
  // A static empty list gives the returned reference something to point to when there is nothing
  // current.
  static const std::vector<Shape> none;
  Object* o = holder_.get();
  if (!o || o->pendingDestroy()) return none;
  auto* r = o->GetComponent<PrimitiveDrawRenderer>();
  return r && r->current() ? r->shapes : none;
}

// Can be called repeatedly: the holder is released here, so the destructor's call finds nothing
// left to destroy.
void PrimitiveDraw::Dispose() {
  if (Object* o = holder_.get()) {
    if (!o->pendingDestroy()) world_.Destroy(*o);
  }
  holder_.Reset();
  Clear();
}

}  // namespace pp::vision
