// UI widgets: graphics (image, raw image, text) and controls (button, toggle, slider,
// scrollbar, scroll view). Controls receive pointer events from the UI system.
#pragma once

#include <optional>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/image/render_texture.h"
#include "pp/render/sprite.h"
#include "pp/render/text.h"
#include "pp/ui/layout.h"

namespace pp::ui {

// --- pointer events --------------------------------------------------------------------

struct PointerEvent {
  int fingerId = 0;
  Vec2 position;       // screen pixels, origin bottom-left
  Vec2 delta;          // since the previous event of this finger
  Vec2 pressPosition;  // where the finger went down
  Vec2 scrollDelta;    // wheel steps (scroll events)
};

/// Implemented by components that take pointer events. The UI system sends each event to
/// the first enabled component, from the hit graphic's object up through its parents, whose
/// pointerEvents() has that event's bit.
class PointerHandler {
 public:
  enum : unsigned { kDown = 1, kUp = 2, kClick = 4, kBeginDrag = 8, kDrag = 16, kEndDrag = 32, kScroll = 64 };
  virtual ~PointerHandler() = default;
  virtual unsigned pointerEvents() const = 0;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
  virtual void OnScroll(const PointerEvent&) {}
};

// --- graphics --------------------------------------------------------------------------

class Graphic : public Behaviour {
 public:
  Color color = Color::White();
  /// False: touches pass through this graphic.
  bool raycastTarget = true;
  /// Set by controls for their state (pressed, disabled); multiplied with `color`.
  Color stateTint = Color::White();

  /// Draws into `r`: the rectangle in the painter's space (y down, r.y is the top).
  virtual void Paint(Painter& painter, const Rect& r) = 0;
  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  Color drawColor() const { return color * stateTint; }
};

/// Sliced: nine-slice with the sprite's border (sprite pixels = canvas units).
enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
/// Where a radial fill starts.
enum class FillOrigin { Bottom, Right, Top, Left };

class Image : public Graphic {
 public:
  SpritePtr sprite;
  /// Shown instead of `sprite` while set (controls use it for their states).
  SpritePtr overrideSprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  /// Radial: the start; horizontal: Left or Right; vertical: Bottom or Top.
  FillOrigin fillOrigin = FillOrigin::Bottom;
  bool fillClockwise = true;
  float fillAmount = 1.0f;  // 0..1
  bool preserveAspect = false;
  /// Without a sprite the image is a filled rectangle with these rounded corners.
  float cornerRadius = 0.0f;

  Image() = default;
  explicit Image(SpritePtr s) : sprite(std::move(s)) {}
  void Paint(Painter& painter, const Rect& r) override;
};

/// Shows a render texture (camera frames) through its rectangle.
class RawImage : public Graphic {
 public:
  RenderTexturePtr texture;
  Rect uvRect{0, 0, 1, 1};  // part of the texture shown, v down
  void Paint(Painter& painter, const Rect& r) override;

 private:
  Texture cache_;
};

/// Nine alignments of text within its rectangle.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
 public:
  std::string text;
  std::string fontFamily = kDefaultFontFamily;
  float fontSize = 36.0f;  // canvas units
  bool bold = true;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  /// Wrap at the rectangle's width; otherwise each paragraph is one line.
  bool wrap = true;
  float lineSpacing = 1.0f;

  Text() { color = Color::Hex(0x3d2c8d); raycastTarget = false; }
  explicit Text(std::string t, float size = 36.0f) : Text() {
    text = std::move(t);
    fontSize = size;
  }
  void Paint(Painter& painter, const Rect& r) override;
  /// The layout of the last drawing (pixel sizes of the frame).
  const TextLayout& layout() const { return layout_; }

 private:
  TextLayout layout_;
};

// --- controls --------------------------------------------------------------------------

/// Base of controls: interactable flag, pressed state and state visuals on a target graphic.
class Selectable : public Behaviour, public PointerHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  Color normalColor = Color::White();
  Color pressedColor = Color(0.85f, 0.85f, 0.85f, 1.0f);
  Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.6f);
  /// Optional sprites for the states (on an Image target).
  SpritePtr pressedSprite;
  SpritePtr disabledSprite;
  /// Scale of the object while pressed (a soft "squish"); 1 disables it.
  float pressedScale = 0.94f;

  /// Interactable and not inside a non-interactable canvas group.
  bool IsInteractable() const;
  bool pressed() const { return pressed_; }

  unsigned pointerEvents() const override { return kDown | kUp; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnSetUp() override;
  void OnLateUpdate() override;
  void OnDisable() override;

 protected:
  bool pressed_ = false;

 private:
  std::optional<Vec3> restScale_;
};

class Button : public Selectable {
 public:
  /// Raised when a touch goes down and up on the button while it is interactable.
  Event<> onClick;
  unsigned pointerEvents() const override { return kDown | kUp | kClick; }
  void OnPointerClick(const PointerEvent& e) override;
};

class Toggle : public Selectable {
 public:
  /// Shown while on (its object is activated and deactivated).
  Ref<Graphic> graphic;
  Event<bool> onValueChanged;
  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  unsigned pointerEvents() const override { return kDown | kUp | kClick; }
  void OnPointerClick(const PointerEvent& e) override;
  void OnStart() override;

 private:
  void Show();
  bool isOn_ = false;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  /// Stretched from the start to the value (anchors are set by the slider).
  Ref<RectTransform> fillRect;
  /// Placed at the value along its parent (the slide area).
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;

  float value() const { return value_; }
  /// Clamps (and rounds for whole numbers); raises onValueChanged when it changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

  unsigned pointerEvents() const override { return kDown | kUp | kBeginDrag | kDrag; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnLateUpdate() override;

 private:
  float Clamp(float v) const;
  void UpdateVisuals();
  void FollowPointer(const PointerEvent& e);
  float value_ = 0.0f;
  Vec2 grabOffset_{};  // where on the handle the finger took it, local units of the area
};

/// A scroll position 0..1 with a handle of `size` (fraction of the track).
class Scrollbar : public Selectable {
 public:
  Ref<RectTransform> handleRect;
  /// Vertical bars run bottom (0) to top (1).
  bool vertical = true;
  float size = 0.2f;
  Event<float> onValueChanged;
  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  unsigned pointerEvents() const override { return kDown | kUp | kBeginDrag | kDrag; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnLateUpdate() override;

 private:
  void FollowPointer(const PointerEvent& e);
  float value_ = 1.0f;
};

/// A scroll view: drags (and the mouse wheel) move `content` within `viewport`; movement
/// stops at the ends. Vertical position 1 shows the top of the content, 0 the bottom.
class ScrollRect : public Behaviour, public PointerHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // defaults to this object's rectangle
  bool vertical = true;
  bool horizontal = false;
  bool inertia = true;
  float decelerationRate = 0.135f;  // fraction of velocity left after one second
  float scrollSensitivity = 60.0f;  // canvas units per wheel step
  Ref<Scrollbar> verticalScrollbar;
  Event<Vec2> onValueChanged;  // normalized position

  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  /// Content height minus viewport height (canvas units); <= 0 when everything fits.
  float scrollableHeight() const;

  unsigned pointerEvents() const override { return kBeginDrag | kDrag | kEndDrag | kScroll; }
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void OnScroll(const PointerEvent& e) override;
  void OnEnable() override;
  void OnLateUpdate() override;

 private:
  RectTransform* ViewRect() const;
  /// Canvas units per screen pixel along the content's y axis.
  float UnitsPerPixel() const;
  void MoveContent(float dy);
  bool dragging_ = false;
  float velocity_ = 0.0f;  // canvas units per second
  float lastReported_ = -1.0f;
};

}  // namespace pp::ui
