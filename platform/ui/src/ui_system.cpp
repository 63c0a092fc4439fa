/*
 * Lays out canvases, finds the graphic under a point, turns touches into pointer events and paints
 * the tree. Layout writes the rectangles and matrices that hit testing and drawing read, so
 * OnFrameStart and DrawScreen both run it first. Drawing goes from back to front and hit testing
 * walks the same order in reverse, so the top graphic is tried first. A touch gets a record in
 * pointers_ when it begins, and Dispatch works from that record until the finger lifts.
 */
#include "pp/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pp/core/object.h"

namespace pp::ui {

namespace {

// The product applies from right to left: a local point is scaled, then rotated about the pivot,
// then moved to the pivot's place in the parent.
Affine2 LocalPlacement(const Transform& t, Vec2 pivotPos) {
  const Vec3 s = t.localScale();
  const float zDeg = t.localEulerAngles().z;
  Affine2 m = Affine2::Translate(pivotPos.x, pivotPos.y);
  if (zDeg != 0.0f && zDeg != 360.0f) m = m * Affine2::Rotate(zDeg * std::numbers::pi / 180.0);
  if (s.x != 1.0f || s.y != 1.0f) m = m * Affine2::Scale(s.x, s.y);
  return m;
}

/// Painter space of a node: its local units, y down.
Rect DownRect(const Rect& r) { return {r.x, -(r.y + r.height), r.width, r.height}; }

}  // namespace

// A disabled handler is passed over, so the event can reach a parent instead. The owner is the
// same object seen as a Component, which is what a Ref can hold; it is set to null when nothing is
// found.
PointerHandler* FindHandler(Object* from, unsigned kind, Component** owner) {
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->object().components()) {
      auto* h = dynamic_cast<PointerHandler*>(c.get());
      if (!h || !(h->pointerEvents() & kind)) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
      if (owner) *owner = c.get();
      return h;
    }
  }
  if (owner) *owner = nullptr;
  return nullptr;
}

UISystem& UISystem::Install(World& world) {
  auto& ui = world.AddSystem<UISystem>();
  if (auto* r = world.GetSystem<RenderSystem>()) r->AddLayer(&ui);
  return ui;
}

std::vector<Canvas*> UISystem::SortedCanvases(World& world) const {
  std::vector<Canvas*> out;
  for (Canvas* c : world.FindObjects<Canvas>()) {
    // A canvas inside another canvas is laid out as part of it.
    const Transform* p = c->transform().parent();
    if (p && p->object().GetComponentInParent<Canvas>()) continue;
    if (c->GetComponent<RectTransform>()) out.push_back(c);
  }
  // The stable sort keeps canvases of equal order in the sequence they were found, so drawing and
  // hit testing agree on which is on top.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void UISystem::LayoutChildren(Transform& parent, const Rect& parentRect, const Affine2& parentToScreen) {
  for (Transform* child : parent.children()) {
    Object& o = child->object();
    if (!o.activeSelf()) continue;
    RectTransform* rt = o.GetComponent<RectTransform>();
    if (!rt) {
      LayoutChildren(*child, parentRect, parentToScreen);  // plain objects pass their parent's rectangle on
      continue;
    }
    // Along x, a parent rectangle from -200 to 200 with anchors 0.25 and 0.75 gives pmin -100 and
    // pmax 100. A sizeDelta of -20 makes the width 180, and a pivot of 0.5 puts the reference
    // point at 0 and the local rectangle at -90 to 90.
    const Vec2 pmin = parentRect.min() + Vec2{parentRect.width * rt->anchorMin.x, parentRect.height * rt->anchorMin.y};
    const Vec2 pmax = parentRect.min() + Vec2{parentRect.width * rt->anchorMax.x, parentRect.height * rt->anchorMax.y};
    const Vec2 size = (pmax - pmin) + rt->sizeDelta;
    const Vec2 ref = pmin + Vec2{(pmax.x - pmin.x) * rt->pivot.x, (pmax.y - pmin.y) * rt->pivot.y};
    rt->rect_ = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    rt->toScreen_ = parentToScreen * LocalPlacement(*child, ref + rt->anchoredPosition);
    rt->laidOut_ = true;
    LayoutChildren(*child, rt->rect_, rt->toScreen_);
  }
}

void UISystem::Layout(World& world) {
  // Screen and reference sizes are held to at least 1, which keeps the logarithms and divisions
  // below finite.
  const float w = static_cast<float>(std::max(1, world.screen().width));
  const float h = static_cast<float>(std::max(1, world.screen().height));
  for (Canvas* c : SortedCanvases(world)) {
    RectTransform* rt = c->GetComponent<RectTransform>();
    const Vec2 ref{std::max(1.0f, c->referenceResolution.x), std::max(1.0f, c->referenceResolution.y)};
    const float match = std::clamp(c->matchWidthOrHeight, 0.0f, 1.0f);
    // A 3840x1080 screen with a 1920x1080 reference has ratios 2 and 1; at match 0.5 the logs 1
    // and 0 average to 0.5, a scale of about 1.41.
    const float logScale = std::log2(w / ref.x) * (1.0f - match) + std::log2(h / ref.y) * match;
    c->scaleFactor_ = std::exp2(logScale);
    const float s = c->scaleFactor_;
    // The root rectangle starts at 0,0 and covers the screen; the canvas's own anchors, pivot,
    // rotation and scale play no part.
    rt->rect_ = {0, 0, w / s, h / s};
    rt->toScreen_ = Affine2::Scale(s, s);
    rt->laidOut_ = true;
    LayoutChildren(c->transform(), rt->rect_, rt->toScreen_);
  }
}

// --- drawing ---------------------------------------------------------------------------

void UISystem::DrawNode(Painter& painter, Transform& node, const Affine2& frameFromScreen) {
  Object& o = node.object();
  if (!o.activeSelf()) return;
  RectTransform* rt = o.GetComponent<RectTransform>();
  // Opacity and clipping set on this node must last until its children are drawn, so the matching
  // Restore comes after the recursion.
  painter.Save();
  for (auto* g : o.GetComponents<CanvasGroup>()) painter.MultiplyOpacity(g->alpha);
  if (painter.opacity() > 0.0f) {
    if (rt && rt->laidOut()) {
      // The last factor makes the node's units y down, as Paint expects, and cancels the flip in
      // frameFromScreen so that content is not mirrored. A rectangle from y 0 to 40 is then passed
      // with its top at -40.
      painter.SetTransform(frameFromScreen * rt->localToScreen() * Affine2::Scale(1, -1));
      if (o.GetComponent<RectMask>()) painter.ClipRect(DownRect(rt->rect()));
      for (auto* g : o.GetComponents<Graphic>()) {
        if (!g->isActiveAndEnabled()) continue;
        painter.Save();
        g->Paint(painter, DownRect(rt->rect()));
        painter.Restore();
#ifndef NDEBUG
        painter.CheckStatus(o.name());
#endif
      }
    }
    for (Transform* child : node.children()) DrawNode(painter, *child, frameFromScreen);
  }
  painter.Restore();
}

void UISystem::DrawScreen(Painter& painter, World& world) {
  Layout(world);
  // Maps screen y to height - y: on a frame 1080 high, y 0 goes to 1080.
  const Affine2 frameFromScreen{1, 0, 0, -1, 0, static_cast<double>(painter.height())};
  for (Canvas* c : SortedCanvases(world)) DrawNode(painter, c->transform(), frameFromScreen);
}

// --- hit testing -----------------------------------------------------------------------

Graphic* UISystem::HitNode(Transform& node, Vec2 screen) {
  Object& o = node.object();
  if (!o.activeSelf()) return nullptr;
  // One group that does not block turns off hits for its whole subtree, whatever groups lie
  // further down.
  for (auto* g : o.GetComponents<CanvasGroup>())
    if (!g->blocksRaycasts) return nullptr;
  RectTransform* rt = o.GetComponent<RectTransform>();
  const bool inside = rt && rt->laidOut() && rt->ContainsScreenPoint(screen);
  if (o.GetComponent<RectMask>() && !inside) return nullptr;
  // Children are tried before the node's own rectangle is required to hold the point, since
  // without a mask a child may stick out of its parent. The last child is drawn last, so it goes
  // first here.
  const auto& kids = node.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (Graphic* g = HitNode(**it, screen)) return g;
  if (!inside) return nullptr;
  const auto graphics = o.GetComponents<Graphic>();
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
    if ((*it)->raycastTarget && (*it)->isActiveAndEnabled()) return *it;
  return nullptr;
}

Graphic* UISystem::Raycast(World& world, Vec2 screen) const {
  const auto canvases = SortedCanvases(world);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
    if (Graphic* g = HitNode((*it)->transform(), screen)) return g;
  return nullptr;
}

std::optional<Vec2> UISystem::LocateControl(World& world, std::string_view name) const {
  for (Selectable* s : world.FindObjects<Selectable>()) {
    if (s->object().name() != name || !s->IsInteractable()) continue;
    const RectTransform* rt = s->GetComponent<RectTransform>();
    if (!rt || !rt->laidOut()) continue;
    // Only the centre is probed. If something else covers it, the search goes on to another
    // control of the same name.
    const Vec2 c = rt->ScreenRect().center();
    Graphic* hit = Raycast(world, c);
    // The touch must land on the control or on something of its own (label, icon).
    for (Object* o = hit ? &hit->object() : nullptr; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
      if (o == &s->object()) return c;
  }
  return std::nullopt;
}

bool UISystem::IsPointerOverUI(int fingerId) const {
  auto it = pointers_.find(fingerId);
  // Decided when the finger went down, so sliding off or onto the UI later does not change the
  // answer.
  return it != pointers_.end() && it->second.overUI;
}

// --- dispatch --------------------------------------------------------------------------

namespace {
// A null reference casts to null, so callers need just one test.
PointerHandler* Handler(const Ref<Component>& ref) { return dynamic_cast<PointerHandler*>(ref.get()); }
}  // namespace

void UISystem::Dispatch(World& world, const Touch& t) {
  PointerEvent ev;
  ev.fingerId = t.fingerId;
  ev.position = t.position;
  if (t.phase == TouchPhase::Began) {
    Pointer p;
    Graphic* hit = Raycast(world, t.position);
    Object* obj = hit ? &hit->object() : nullptr;
    p.overUI = hit != nullptr;
    p.pressPosition = p.lastPosition = t.position;
    ev.pressPosition = t.position;
    Component* owner = nullptr;
    // A component that takes presses wins over one that takes only clicks; the latter is still
    // remembered so that it can be clicked on lifting.
    if (PointerHandler* h = FindHandler(obj, PointerHandler::kDown, &owner)) {
      p.press.Reset(owner);
      h->OnPointerDown(ev);
    } else if (FindHandler(obj, PointerHandler::kClick, &owner)) {
      p.press.Reset(owner);
    }
    // Searched separately from the press: on a button inside a scroll view, the button gets the
    // press and the scroll view the drag.
    if (FindHandler(obj, PointerHandler::kDrag, &owner)) p.drag.Reset(owner);
    pointers_[t.fingerId] = p;
    return;
  }
  auto it = pointers_.find(t.fingerId);
  // A finger without a record, for instance after a scene unload cleared them, is ignored until it
  // touches down again.
  if (it == pointers_.end()) return;
  Pointer& p = it->second;
  ev.pressPosition = p.pressPosition;
  ev.delta = t.position - p.lastPosition;
  p.lastPosition = t.position;
  // With the default threshold of 10, moving from (100, 100) to (106, 108) is a distance of
  // exactly 10 and starts the drag.
  if (p.drag && !p.dragging && Vec2::Distance(t.position, p.pressPosition) >= dragThreshold) {
    p.dragging = true;
    if (auto* d = Handler(p.drag)) d->OnBeginDrag(ev);
    // A slider is both press and drag target, so it keeps its press and gets its up event when the
    // finger lifts.
    if (p.press.get() != p.drag.get()) {
      // The drag takes the finger: the pressed control lets go without a click.
      if (auto* h = Handler(p.press); h && (h->pointerEvents() & PointerHandler::kUp)) h->OnPointerUp(ev);
      p.press.Reset();
    }
    p.eligibleForClick = false;
  }
  if (p.dragging && (ev.delta.x != 0 || ev.delta.y != 0))
    if (auto* d = Handler(p.drag)) d->OnDrag(ev);
  if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
    if (auto* h = Handler(p.press)) {
      if (h->pointerEvents() & PointerHandler::kUp) h->OnPointerUp(ev);
      // A canceled touch still gets the up event above but no click.
      if (p.eligibleForClick && t.phase == TouchPhase::Ended) {
        Graphic* hit = Raycast(world, t.position);
        Component* owner = nullptr;
        PointerHandler* click = FindHandler(hit ? &hit->object() : nullptr, PointerHandler::kClick, &owner);
        // The click needs the lifting point to lead to the same component that was pressed, so a
        // short slide onto a neighbour clicks neither.
        if (click && owner == p.press.get()) click->OnPointerClick(ev);
      }
    }
    if (p.dragging)
      if (auto* d = Handler(p.drag)) d->OnEndDrag(ev);
    // Erased last, because p refers into this entry.
    pointers_.erase(it);
  }
}

void UISystem::OnFrameStart(World& world) {
  InputSystem* input = world.GetSystem<InputSystem>();
  if (!input) return;
  // Touches are tested against the rectangles, so these must be current before the first Dispatch.
  Layout(world);
  for (const Touch& t : input->touches()) Dispatch(world, t);
  // Fingers the input no longer reports (focus loss, scene switch) are dropped.
  std::erase_if(pointers_, [input](const auto& kv) { return input->FindTouch(kv.first) == nullptr; });
  if (input->mouseScrollDelta().x != 0 || input->mouseScrollDelta().y != 0) {
    // The wheel goes to whatever lies under the mouse and needs no press or pointer record.
    Graphic* hit = Raycast(world, input->mousePosition());
    if (PointerHandler* h = FindHandler(hit ? &hit->object() : nullptr, PointerHandler::kScroll)) {
      PointerEvent ev;
      ev.position = input->mousePosition();
      ev.scrollDelta = input->mouseScrollDelta();
      h->OnScroll(ev);
    }
  }
}

}  // namespace pp::ui
