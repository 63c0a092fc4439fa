// UI layout: canvases, rectangle transforms, canvas groups and rectangular masks.
//
// Canvas space: units of the canvas's reference resolution scaled to the screen, origin at
// the bottom-left, y up. Every UI object has a RectTransform; its rectangle is placed
// relative to its parent's rectangle by anchors (fractions of the parent's size), a pivot
// (fraction of its own size) and the pivot's offset from the anchor point. The object's
// Transform adds local rotation (z) and scale around the pivot; its localPosition is not used.
// The UI system lays everything out at the start of input handling and again before drawing.
#pragma once

#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/object.h"
#include "pp/math/rect.h"
#include "pp/render/painter.h"

namespace pp::ui {

class UISystem;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  /// Pivot position relative to the anchor reference point, canvas units.
  Vec2 anchoredPosition{};
  /// Size minus the anchors' span, canvas units (the size itself when both anchors match).
  Vec2 sizeDelta{100.0f, 100.0f};

  /// Anchors to the parent's whole rectangle with the given insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  /// Fixed size at an anchor point of the parent (both anchors and the pivot at `anchor`).
  void Place(Vec2 anchor, Vec2 position, Vec2 size);

  // --- results of the last layout ------------------------------------------------------
  /// The rectangle in local units, relative to the pivot.
  const Rect& rect() const { return rect_; }
  Vec2 size() const { return rect_.size(); }
  /// Local units to screen pixels (origin bottom-left, y up).
  const Affine2& localToScreen() const { return toScreen_; }
  /// False when the object was not laid out (not under an active canvas).
  bool laidOut() const { return laidOut_; }
  Vec2 ScreenToLocal(Vec2 screen) const { return toScreen_.Inverse().Apply(screen); }
  bool ContainsScreenPoint(Vec2 screen) const;
  /// Axis-aligned bounds of the rectangle in screen pixels.
  Rect ScreenRect() const;

 private:
  friend class UISystem;
  Rect rect_;
  Affine2 toScreen_;
  bool laidOut_ = false;
};

/// The root of a UI tree, drawn above the world. Scales with the screen: the scale factor
/// interpolates (in log space) between width ratio (match 0) and height ratio (match 1).
class Canvas : public Component {
 public:
  Vec2 referenceResolution{1920.0f, 1080.0f};
  float matchWidthOrHeight = 0.5f;
  /// Canvases draw in increasing order (later ones on top, and hit first).
  int sortingOrder = 0;
  float scaleFactor() const { return scaleFactor_; }

 private:
  friend class UISystem;
  float scaleFactor_ = 1.0f;
};

/// Alpha, interactivity and input blocking for a subtree (multiplied with parent groups).
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  /// False lets touches pass through the subtree's graphics.
  bool blocksRaycasts = true;
};

/// Clips the subtree's drawing and hits to this object's rectangle.
class RectMask : public Component {};

// --- building helpers ------------------------------------------------------------------

/// A new root object with a Canvas and a RectTransform.
Canvas& CreateCanvas(World& world, std::string name, Vec2 referenceResolution = {1920, 1080},
                     float matchWidthOrHeight = 0.5f);
/// A new child object with a RectTransform placed at `anchor` of the parent.
RectTransform& CreateRect(Object& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size);
/// A new child object stretched over the parent with the given insets.
RectTransform& CreateStretched(Object& parent, std::string name, float left = 0, float bottom = 0, float right = 0,
                               float top = 0);

}  // namespace pp::ui
