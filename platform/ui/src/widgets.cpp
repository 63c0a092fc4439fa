/*
 * Draws the UI widgets and turns pointer events into widget state. Pointer handlers change pressed
 * flags, values or the content offset; OnLateUpdate then copies that state into tints, sprites and
 * anchors, and Paint reads only what is set by then. Sliders and scrollbars place their parts
 * through anchors, as fractions of the parent, so the layout must have run before a pointer
 * position can be turned back into a value. Setters that notify compare the stored value before
 * and after, while the WithoutNotify forms let one widget drive another without an event loop.
 */
#include "pp/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pp/core/world.h"
#include "pp/ui/ui_system.h"

namespace pp::ui {

namespace {
constexpr double kPi = std::numbers::pi;

/// Frame pixels per painter unit along x (the painter's current scale).
double PainterScale(const Painter& p) {
  // The length of the transformed x unit vector, so a rotation does not change the result.
  const Affine2 m = p.transform();
  return std::hypot(m.a, m.b);
}

Rect FitAspect(const Rect& r, Vec2 size) {
  // An empty sprite or rect has no usable ratio and gets the rect back unchanged, which also
  // avoids dividing by zero. Otherwise the smaller ratio wins: a 50x50 sprite in a 200x100 rect
  // gets s = 2, so it is drawn 100x100 with 50 units free on either side.
  if (size.x <= 0 || size.y <= 0 || r.width <= 0 || r.height <= 0) return r;
  const float s = std::min(r.width / size.x, r.height / size.y);
  const Vec2 d = size * s;
  return {r.x + (r.width - d.x) * 0.5f, r.y + (r.height - d.y) * 0.5f, d.x, d.y};
}
}  // namespace

// --- Image ---------------------------------------------------------------------------

void Image::Paint(Painter& p, const Rect& rIn) {
  const Color c = drawColor();
  if (c.a <= 0) return;
  Sprite* s = overrideSprite ? overrideSprite.get() : sprite.get();
  const Rect r = preserveAspect && s ? FitAspect(rIn, s->pixelSize()) : rIn;
  const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
  if (type == ImageType::Filled) {
    // Zero draws nothing at all, and a full amount skips the clip, so only partial fills pay for
    // one.
    if (amount <= 0.0f) return;
    if (amount < 1.0f) {
      if (fillMethod == FillMethod::Radial360) {
        // Painter space is y down, so a positive sweep turns clockwise on screen.
        double start = 0;
        switch (fillOrigin) {
          case FillOrigin::Bottom: start = kPi / 2; break;
          case FillOrigin::Right: start = 0; break;
          case FillOrigin::Top: start = -kPi / 2; break;
          case FillOrigin::Left: start = kPi; break;
        }
        // A quarter fill clockwise from the top starts at -pi/2 and sweeps pi/2, ending at the
        // right: the top-right quarter.
        const double sweep = amount * 2 * kPi * (fillClockwise ? 1 : -1);
        // The full diagonal is twice the distance from the centre to a corner, so the pie's round
        // edge never cuts into the rect.
        p.ClipPie(r.center(), std::hypot(r.width, r.height), start, sweep);
      } else if (fillMethod == FillMethod::Horizontal) {
        const float w = r.width * amount;
        // Only Right pins the right edge; every other origin, including Top or Bottom, fills from
        // the left.
        p.ClipRect(fillOrigin == FillOrigin::Right ? Rect{r.xMax() - w, r.y, w, r.height} : Rect{r.x, r.y, w, r.height});
      } else {
        const float h = r.height * amount;
        // With y down, r.y is the upper edge on screen. Only Top grows from it; the other origins
        // grow upwards from yMax.
        p.ClipRect(fillOrigin == FillOrigin::Top ? Rect{r.x, r.y, r.width, h} : Rect{r.x, r.yMax() - h, r.width, h});
      }
    }
  }
  // A sliced image without any border falls through to the plain sprite draw. The corner radius
  // matters only when there is no sprite.
  if (s && type == ImageType::Sliced && (s->border.x + s->border.y + s->border.z + s->border.w) > 0)
    p.DrawSpriteSliced(*s, r, s->border, 1.0f, c);
  else if (s)
    p.DrawSprite(*s, r, c);
  else
    p.FillRoundedRect(r, cornerRadius, c);
}

// --- RawImage ------------------------------------------------------------------------

void RawImage::Paint(Painter& p, const Rect& r) {
  const Color c = drawColor();
  if (c.a <= 0) return;
  if (!texture || texture->image().empty()) {
    p.FillRect(r, Color(0, 0, 0, 0.25f * c.a));  // an empty camera view reads as a dim panel
    return;
  }
  // The cache must be synced before the draw so that an updated texture shows its new pixels.
  cache_.Sync(*texture);
  p.DrawTexture(cache_, r, uvRect, c);
}

// --- Text ----------------------------------------------------------------------------

void Text::Paint(Painter& p, const Rect& r) {
  const Color c = drawColor();
  if (text.empty() || c.a <= 0) return;
  // Text is laid out in frame pixels, not in local units: font size and box are multiplied by the
  // scale here and the painter is scaled back by its inverse before drawing. At scale 0.5 a size
  // of 40 is laid out as 20 pixels.
  const double s = PainterScale(p);
  // A collapsed scale would make the 1 / s below infinite.
  if (s <= 1e-6) return;
  TextStyle style;
  style.fontFamily = fontFamily;
  style.size = static_cast<float>(fontSize * s);
  style.bold = bold;
  style.color = c;
  style.lineSpacing = lineSpacing;
  // The alignment value is row * 3 + column, so the enum order matters: 5 gives column 2 (right)
  // and row 1 (middle).
  const int column = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  style.align = column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
  const float boxW = static_cast<float>(r.width * s), boxH = static_cast<float>(r.height * s);
  // Zero stands for no wrapping, so a wrapped box of no width is raised to 1 to stay wrapped.
  style.wrapWidth = wrap ? std::max(1.0f, boxW) : 0.0f;
  layout_.SetStyle(style);
  layout_.SetText(text);
  const Vec2 size = layout_.Size();
  float x = 0;
  // Wrapped text keeps x at 0 because the layout aligns its lines within wrapWidth. Unwrapped text
  // has no such width, so the whole block is shifted by its measured size; the offset turns
  // negative when the text is wider than the box.
  if (!wrap) x = column == 0 ? 0 : column == 1 ? (boxW - size.x) * 0.5f : boxW - size.x;
  const float y = row == 0 ? 0 : row == 1 ? (boxH - size.y) * 0.5f : boxH - size.y;
  p.Save();
  p.Transform(Affine2::Translate(r.x, r.y) * Affine2::Scale(1.0 / s, 1.0 / s));
  p.DrawText(layout_, {x, y});
  p.Restore();
}

// --- Selectable ----------------------------------------------------------------------

bool Selectable::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  // The walk starts at the widget's own object and goes up to the root, so one non-interactable
  // group anywhere on that path is enough to disable it.
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto* g : t->object().GetComponents<CanvasGroup>())
      if (!g->interactable) return false;
  return true;
}

void Selectable::OnSetUp() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnPointerDown(const PointerEvent&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  // restScale_ holds the scale from before the press and also marks that the press scale is
  // applied. Without the check a second press would compound: 0.9 would become 0.81 and the
  // release would restore 0.9.
  if (pressedScale != 1.0f && !restScale_) {
    restScale_ = transform().localScale();
    transform().SetLocalScale(*restScale_ * pressedScale);
  }
}

void Selectable::OnPointerUp(const PointerEvent&) {
  // Interactability is not checked here, so a widget disabled in mid-press still loses its pressed
  // state and gets its scale back.
  pressed_ = false;
  if (restScale_) {
    transform().SetLocalScale(*restScale_);
    restScale_.reset();
  }
}

// A widget disabled while held may get no release, so it is released here, before it can come back
// shrunken.
void Selectable::OnDisable() { OnPointerUp({}); }

void Selectable::OnLateUpdate() {
  // The lookup from OnSetUp is repeated because the graphic may have been added after this
  // component.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  Graphic* g = targetGraphic.get();
  if (!g) return;
  const bool usable = IsInteractable();
  // Disabled takes precedence over pressed, for the tint as for the sprite.
  g->stateTint = !usable ? disabledColor : pressed_ ? pressedColor : normalColor;
  if (auto* img = dynamic_cast<Image*>(g)) {
    // Written each frame, so this owns overrideSprite on the target image; null lets Image::Paint
    // fall back to its own sprite.
    img->overrideSprite = !usable && disabledSprite ? disabledSprite : usable && pressed_ && pressedSprite ? pressedSprite : nullptr;
  }
}

void Button::OnPointerClick(const PointerEvent&) {
  if (IsInteractable()) onClick.Trigger();
}

// --- Toggle --------------------------------------------------------------------------

void Toggle::OnStart() { Show(); }

void Toggle::Show() {
  if (Graphic* g = graphic.get()) g->object().SetActive(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  Show();
}

void Toggle::SetIsOn(bool on) {
  // Setting the current value again is silent. On a real change the state and the mark are updated
  // before the event, so handlers see the new value.
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Trigger(on);
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

// --- Slider --------------------------------------------------------------------------

float Slider::Clamp(float v) const {
  // The bounds are sorted because std::clamp needs lo <= hi, which allows a range given as 10 to
  // 0.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero, so it counts as the start of the slider.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamp(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  const float before = value_;
  SetValueWithoutNotify(v);
  // The comparison comes after clamping and rounding: with whole numbers, moving from 6.2 to 6.4
  // stays at 6 and sends no event.
  if (value_ != before) onValueChanged.Trigger(value_);
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  // Position measured from the left or bottom edge, whatever the direction. At t = 0.25 from right
  // to left it is 0.75, and the fill spans 0.75 to 1.
  const float at = reversed ? 1.0f - t : t;
  if (RectTransform* f = fillRect.get()) {
    if (horizontal) {
      f->anchorMin = {reversed ? at : 0.0f, 0.0f};
      f->anchorMax = {reversed ? 1.0f : at, 1.0f};
    } else {
      f->anchorMin = {0.0f, reversed ? at : 0.0f};
      f->anchorMax = {1.0f, reversed ? 1.0f : at};
    }
  }
  if (RectTransform* h = handleRect.get()) {
    // Both anchors share one point along the slide axis and stretch across the other, so the
    // handle's sizeDelta is its length along the track but an addition to the area's size across
    // it.
    h->anchorMin = horizontal ? Vec2{at, 0.0f} : Vec2{0.0f, at};
    h->anchorMax = horizontal ? Vec2{at, 1.0f} : Vec2{1.0f, at};
  }
}

void Slider::OnLateUpdate() {
  Selectable::OnLateUpdate();
  // Repeated each frame so that direct changes to the range, the direction or the rects show up
  // without a setter call.
  UpdateVisuals();
}

namespace {
RectTransform* SlideArea(Component& self, RectTransform* handle, RectTransform* fill) {
  // Anchors are relative to the parent, so the pointer must be measured in the parent of the
  // handle, or else of the fill. The slider's own rect is the last resort.
  for (RectTransform* r : {handle, fill})
    if (r && r->transform().parent())
      if (auto* area = r->transform().parent()->object().GetComponent<RectTransform>()) return area;
  return self.GetComponent<RectTransform>();
}
}  // namespace

void Slider::FollowPointer(const PointerEvent& e) {
  RectTransform* area = SlideArea(*this, handleRect.get(), fillRect.get());
  if (!area || !area->laidOut()) return;
  const Rect r = area->rect();
  const Vec2 local = area->ScreenToLocal(e.position) - grabOffset_;
  float t = 0;
  switch (direction) {
    case SliderDirection::LeftToRight: t = (local.x - r.x) / r.width; break;
    case SliderDirection::RightToLeft: t = 1.0f - (local.x - r.x) / r.width; break;
    case SliderDirection::BottomToTop: t = (local.y - r.y) / r.height; break;
    case SliderDirection::TopToBottom: t = 1.0f - (local.y - r.y) / r.height; break;
  }
  // An area of no size gives infinity or NaN; the value is then left as it was.
  if (!std::isfinite(t)) return;
  SetNormalizedValue(std::clamp(t, 0.0f, 1.0f));
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // Cleared first, so that a press on the track does not reuse the offset of an earlier handle
  // grab.
  grabOffset_ = {};
  RectTransform* h = handleRect.get();
  RectTransform* area = SlideArea(*this, h, fillRect.get());
  if (h && area && h->ContainsScreenPoint(e.position)) {
    // Taking the handle keeps it under the finger instead of jumping its centre there.
    const Vec2 centre = area->ScreenToLocal(h->localToScreen().Apply(h->rect().center()));
    grabOffset_ = area->ScreenToLocal(e.position) - centre;
    return;
  }
  FollowPointer(e);
}

void Slider::OnDrag(const PointerEvent& e) {
  if (IsInteractable()) FollowPointer(e);
}

// --- Scrollbar -----------------------------------------------------------------------

void Scrollbar::SetValueWithoutNotify(float v) { value_ = std::clamp(v, 0.0f, 1.0f); }
void Scrollbar::SetValue(float v) {
  const float before = value_;
  SetValueWithoutNotify(v);
  if (before != value_) onValueChanged.Trigger(value_);
}

void Scrollbar::OnLateUpdate() {
  Selectable::OnLateUpdate();
  if (RectTransform* h = handleRect.get()) {
    const float s = std::clamp(size, 0.05f, 1.0f);
    // The handle travels only over the part it does not cover: size 0.4 and value 0.5 place it
    // from 0.3 to 0.7.
    const float lo = value_ * (1.0f - s);
    if (vertical) {
      h->anchorMin = {0.0f, lo};
      h->anchorMax = {1.0f, lo + s};
    } else {
      h->anchorMin = {lo, 0.0f};
      h->anchorMax = {lo + s, 1.0f};
    }
  }
}

void Scrollbar::FollowPointer(const PointerEvent& e) {
  auto* track = GetComponent<RectTransform>();
  if (!track || !track->laidOut()) return;
  const Rect r = track->rect();
  const Vec2 local = track->ScreenToLocal(e.position);
  const float s = std::clamp(size, 0.05f, 1.0f);
  const float span = (vertical ? r.height : r.width) * (1.0f - s);
  // A handle that fills the track has nowhere to go, and dividing by the span would fail.
  if (span <= 0) return;
  const float pos = vertical ? local.y - r.y : local.x - r.x;
  const float handle = (vertical ? r.height : r.width) * s;
  // The inverse of the placement in OnLateUpdate, putting the handle's centre under the pointer.
  // On a 400 unit track with size 0.4, a press at 200 gives (200 - 80) / 240 = 0.5. SetValue
  // clamps presses near the ends.
  SetValue((pos - handle * 0.5f) / span);
}

void Scrollbar::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) FollowPointer(e);
}
void Scrollbar::OnDrag(const PointerEvent& e) {
  if (IsInteractable()) FollowPointer(e);
}

// --- ScrollRect ----------------------------------------------------------------------

RectTransform* ScrollRect::ViewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

namespace {
/// Content's vertical extent [min, max] in the view's local units.
bool ContentSpan(const RectTransform& view, const RectTransform& content, float& lo, float& hi) {
  if (!view.laidOut() || !content.laidOut()) return false;
  // Goes through screen space, so scales and offsets between the content and the view are
  // included; the two results are sorted below in case y is flipped.
  const Affine2 toView = view.localToScreen().Inverse() * content.localToScreen();
  const Rect r = content.rect();
  const float a = toView.Apply(r.min()).y, b = toView.Apply(r.max()).y;
  lo = std::min(a, b);
  hi = std::max(a, b);
  return true;
}
}  // namespace

float ScrollRect::scrollableHeight() const {
  RectTransform* v = ViewRect();
  RectTransform* c = content.get();
  float lo = 0, hi = 0;
  if (!v || !c || !ContentSpan(*v, *c, lo, hi)) return 0.0f;
  // Negative when the content is shorter than the view; callers must test for > 0.
  return (hi - lo) - v->rect().height;
}

float ScrollRect::verticalNormalizedPosition() const {
  RectTransform* v = ViewRect();
  RectTransform* c = content.get();
  float lo = 0, hi = 0;
  if (!v || !c || !ContentSpan(*v, *c, lo, hi)) return 1.0f;
  const float scrollable = (hi - lo) - v->rect().height;
  if (scrollable <= 0) return 1.0f;
  // 1 is the top and 0 the bottom. With 1000 units of content in a view of 400, the content's
  // lower edge lies 600 below the view's at the top, giving 600 / 600. The result is not clamped,
  // so overshoot can be detected.
  return (v->rect().yMin() - lo) / scrollable;
}

float ScrollRect::UnitsPerPixel() const {
  RectTransform* v = ViewRect();
  if (!v) return 1.0f;
  const Affine2& m = v->localToScreen();
  // Length of the view's y axis in screen pixels; its inverse turns a pointer delta into view
  // units, for example 1.5 units per pixel at scale 2/3.
  const double s = std::hypot(m.c, m.d);
  return s > 1e-9 ? static_cast<float>(1.0 / s) : 1.0f;
}

void ScrollRect::MoveContent(float dy) {
  RectTransform* c = content.get();
  if (!c || dy == 0) return;
  c->anchoredPosition.y += dy;
  // Laid out at once because callers read the content's rect right after the move and would
  // otherwise get the old position.
  if (auto* ui = world().GetSystem<UISystem>()) ui->Layout(world());
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
  RectTransform* view = ViewRect();
  RectTransform* c = content.get();
  float lo = 0, hi = 0;
  if (!view || !c || !ContentSpan(*view, *c, lo, hi)) return;
  const float scrollable = std::max(0.0f, (hi - lo) - view->rect().height);
  const float wantLo = view->rect().yMin() - std::clamp(v, 0.0f, 1.0f) * scrollable;
  // With everything fitting, the top of the content sits at the top of the view.
  const float target = scrollable > 0 ? wantLo : view->rect().yMax() - (hi - lo);
  MoveContent(target - lo);
}

void ScrollRect::OnBeginDrag(const PointerEvent&) {
  dragging_ = true;
  velocity_ = 0;
}

void ScrollRect::OnDrag(const PointerEvent& e) {
  if (!vertical) return;
  const float dy = e.delta.y * UnitsPerPixel();
  MoveContent(dy);
  // Pulls an overshoot back to the nearer end. Content that fits reports 1, so this returns it to
  // the top.
  SetVerticalNormalizedPosition(std::clamp(verticalNormalizedPosition(), 0.0f, 1.0f));
  const float dt = time().unscaledDeltaTime();
  // Units per second, averaged half and half with the previous value to smooth uneven input. A
  // delta of 10 in 1/60 s is 600, which from rest gives 300.
  if (dt > 0) velocity_ = velocity_ * 0.5f + (dy / dt) * 0.5f;
}

void ScrollRect::OnEndDrag(const PointerEvent&) { dragging_ = false; }

void ScrollRect::OnScroll(const PointerEvent& e) {
  if (!vertical) return;
  velocity_ = 0;
  MoveContent(-e.scrollDelta.y * scrollSensitivity);
  SetVerticalNormalizedPosition(std::clamp(verticalNormalizedPosition(), 0.0f, 1.0f));
}

void ScrollRect::OnEnable() {
  if (Scrollbar* bar = verticalScrollbar.get())
    WhileEnabled(bar->onValueChanged.Subscribe([this](float v) { SetVerticalNormalizedPosition(v); }));
}

void ScrollRect::OnLateUpdate() {
  if (!dragging_ && inertia && std::abs(velocity_) > 1.0f) {
    const float dt = time().unscaledDeltaTime();
    MoveContent(velocity_ * dt);
    const float n = verticalNormalizedPosition();
    if (n < 0.0f || n > 1.0f) {
      SetVerticalNormalizedPosition(std::clamp(n, 0.0f, 1.0f));
      velocity_ = 0;
    }
    // The rate is the share of speed left after one second; the power makes the slowdown
    // independent of frame rate. A rate of 0.25 leaves half after 0.5 s.
    velocity_ *= std::pow(decelerationRate, dt);
  } else if (!dragging_) {
    velocity_ = 0;
  }
  const float n = verticalNormalizedPosition();
  if (Scrollbar* bar = verticalScrollbar.get()) {
    const float sh = scrollableHeight();
    RectTransform* v = ViewRect();
    if (v && sh > 0) bar->size = v->rect().height / (v->rect().height + sh);
    // While the bar is held it leads and the content follows, so its value is not overwritten.
    if (!bar->pressed()) bar->SetValueWithoutNotify(n);
  }
  // Comparing once per frame catches every cause of movement, including layout changes, and sends
  // at most one event here.
  if (n != lastReported_) {
    lastReported_ = n;
    onValueChanged.Trigger({0.0f, n});
  }
}

}  // namespace pp::ui
