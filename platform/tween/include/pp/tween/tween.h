// Tweens: values that move from where they are to a goal over a duration, eased.
//
//   pp::tween::Scale(t, 1.25f, 0.425f).SetEase(pp::Ease::OutBounce).OnComplete([] { ... });
//   pp::tween::MoveLocalY(tray, -240.0f, 0.3f).SetId("tray").SetDelay(0.1);
//   pp::tween::Kill(world, "tray");
//
// Every tween belongs to its world's TweenSystem (created on first use), which advances it at
// the start of each frame by the frame's scaled time (default) or real time (SetTimeKind).
// A tween that moves a transform or a component has that object as its target: the tween
// is killed silently once the target is destroyed, and Kill/Complete by target find it. A
// tween without a target lives until it ends or is killed, except that a scene switch kills
// it (its callbacks may point into the scene that goes).
//
// Values: the start value is read when the tween starts (after its delay), so chained and
// delayed tweens begin from wherever the previous step left off. Durations are seconds.
// Loops: 1 plays once, n > 1 n times, -1 forever; Restart jumps back to the start each loop,
// Yoyo plays back and forth (each way counts as one loop). OnStepComplete runs once at the
// end of every loop, OnComplete once at the end of the last.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pp/core/routine.h"
#include "pp/core/world.h"
#include "pp/math/color.h"
#include "pp/math/easing.h"
#include "pp/math/quat.h"
#include "pp/math/vec.h"

namespace pp::tween {

enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenState;
}

/// Handle to a tween. Copyable; every call on a handle whose tween has ended or was killed
/// does nothing (the setters still return the handle so chains stay valid).
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenState> s) : state_(std::move(s)) {}

  Tween& SetEase(Ease ease);
  /// Seconds before the tween starts (and reads its start value).
  Tween& SetDelay(double seconds);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetId(std::string id);
  Tween& SetTimeKind(TimeKind kind);
  /// Ties the tween to an object's or a component's life (helpers set this themselves).
  Tween& SetTarget(const Object& target);
  Tween& SetTarget(const Component& target);
  /// Kept after it completes (paused at the end) so it can be rewound and played again;
  /// killed only by Kill or by its target's destruction.
  Tween& SetAutoKill(bool autoKill);
  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnStepComplete(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);
  Tween& OnKill(std::function<void()> fn);

  /// Removed at once; with `complete` it first jumps to its end (callbacks run).
  void Kill(bool complete = false);
  /// Jumps to the end of the last loop and runs OnComplete (an endless tween ends at the end
  /// of its current loop).
  void Complete();
  void Pause();
  void Play();
  /// Back to the start value and playing again from the beginning (delay included).
  void Restart();
  /// Back to the start value, paused.
  void Rewind();
  /// Moves to `seconds` of its timeline (delay excluded), paused state unchanged.
  void Goto(double seconds);

  /// Not killed and not (auto-killed) finished.
  bool active() const;
  bool isPlaying() const;
  bool isComplete() const;
  /// Completed loops.
  int completedLoops() const;
  /// Seconds of one loop (a sequence: its whole length).
  double duration() const;
  /// Position in the current loop, 0..1, before easing.
  float progress() const;
  const std::string& id() const;
  /// Loops as set (-1: endless) and how they repeat.
  int loops() const;
  LoopType loopType() const;
  double delay() const;

  const std::shared_ptr<detail::TweenState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::TweenState> state_;
};

/// Steps that run one after another (Append), together (Join: with the last appended step)
/// or at set times (Insert). Appended tweens belong to the sequence from then on. The
/// sequence's own delay, loops, ids and callbacks work as for a tween.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::TweenState> s) : Tween(std::move(s)) {}

  Sequence& Append(Tween t);
  Sequence& Join(Tween t);
  Sequence& Insert(double at, Tween t);
  Sequence& AppendInterval(double seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(double at, std::function<void()> fn);
};

/// The per-world runner. Usually reached through the free functions below.
class TweenSystem final : public System {
 public:
  TweenSystem();
  ~TweenSystem() override;

  void OnFrameStart(World& world) override;
  void OnSceneUnloading(World& world) override;

  Tween Add(std::shared_ptr<detail::TweenState> state);
  /// Number of live top-level tweens (sequences count once).
  size_t count() const;

  /// Each returns how many tweens it affected.
  int Kill(std::string_view id, bool complete = false);
  int KillTarget(const void* target, bool complete = false);
  int KillAll(bool complete = false);
  int Complete(std::string_view id);
  int CompleteTarget(const void* target);
  int Pause(std::string_view id);
  int Play(std::string_view id);
  int Restart(std::string_view id);
  bool IsTweening(std::string_view id) const;
  bool IsTweeningTarget(const void* target) const;

 private:
  template <class Pred, class Fn>
  int ForEach(Pred pred, Fn fn);
  void Sweep();

  std::vector<std::shared_ptr<detail::TweenState>> tweens_;
  std::vector<std::shared_ptr<detail::TweenState>> added_;  // during a tick
  bool ticking_ = false;
};

/// The world's tween system, created on first use.
TweenSystem& Tweens(World& world);

// --- building tweens -----------------------------------------------------------------------

/// A tween from the value `get` returns when it starts to `to`, written with `set`.
Tween To(World& world, std::function<float()> get, std::function<void(float)> set, float to, float duration);
Tween To(World& world, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float duration);
Tween To(World& world, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float duration);
Tween To(World& world, std::function<Color()> get, std::function<void(Color)> set, Color to, float duration);
/// A plain number from `from` to `to`; `onValue` receives each eased value.
Tween Value(World& world, float from, float to, float duration, std::function<void(float)> onValue);
/// Waits `seconds`, then runs OnComplete (a delayed call owned by the tween system).
Tween Delay(World& world, double seconds, std::function<void()> fn);
/// An empty sequence, already playing.
Sequence MakeSequence(World& world);

// Transforms (target: the transform's object). Rotations in degrees, interpolated along the
// shortest arc; RotateLocalEuler interpolates the angles themselves (spins beyond 360).
Tween Move(Transform& t, Vec3 to, float duration);
Tween MoveX(Transform& t, float to, float duration);
Tween MoveY(Transform& t, float to, float duration);
Tween MoveLocal(Transform& t, Vec3 to, float duration);
Tween MoveLocalX(Transform& t, float to, float duration);
Tween MoveLocalY(Transform& t, float to, float duration);
Tween MoveLocalZ(Transform& t, float to, float duration);
Tween Scale(Transform& t, Vec3 to, float duration);
Tween Scale(Transform& t, float uniform, float duration);
Tween Rotate(Transform& t, Vec3 eulerDeg, float duration);
Tween RotateLocal(Transform& t, Vec3 eulerDeg, float duration);
Tween RotateLocalEuler(Transform& t, Vec3 eulerDeg, float duration);
/// Moves to `to` (world) in `hops` arcs of `height` world units above the straight line;
/// the ease shapes the progress along the line, each hop is a parabola.
Tween Jump(Transform& t, Vec3 to, float height, int hops, float duration);

// Components whose value is a public field or a getter/setter pair (no dependency on their
// library), e.g. the UI's RectTransform, image colour and CanvasGroup alpha:
//   anchored position: field `Vec2 anchoredPosition`  or  anchoredPosition() / SetAnchoredPosition(Vec2)
//   colour:            field `Color color`            or  color() / SetColor(Color)
//   alpha:             field `float alpha`            or  alpha() / SetAlpha(float); else colour's a
namespace detail {
template <class T>
Vec2 GetAnchored(T& c) {
  if constexpr (requires { c.anchoredPosition(); }) return c.anchoredPosition();
  else return c.anchoredPosition;
}
template <class T>
void SetAnchored(T& c, Vec2 v) {
  if constexpr (requires { c.SetAnchoredPosition(v); }) c.SetAnchoredPosition(v);
  else c.anchoredPosition = v;
}
template <class T>
Color GetColor(T& c) {
  if constexpr (requires { c.color(); }) return c.color();
  else return c.color;
}
template <class T>
void SetColor(T& c, Color v) {
  if constexpr (requires { c.SetColor(v); }) c.SetColor(v);
  else c.color = v;
}
template <class T>
concept HasAlphaAccessors = requires(T& c) { c.alpha(); c.SetAlpha(1.0f); };
template <class T>
concept HasAlphaField = requires(T& c) { c.alpha = 1.0f; };
}  // namespace detail

template <class T>
Tween MoveAnchored(T& c, Vec2 to, float duration) {
  return To(c.world(), std::function<Vec2()>([&c] { return detail::GetAnchored(c); }),
            std::function<void(Vec2)>([&c](Vec2 v) { detail::SetAnchored(c, v); }), to, duration)
      .SetTarget(c);
}
template <class T>
Tween MoveAnchoredX(T& c, float to, float duration) {
  return To(c.world(), std::function<float()>([&c] { return detail::GetAnchored(c).x; }),
            std::function<void(float)>([&c](float x) { detail::SetAnchored(c, {x, detail::GetAnchored(c).y}); }),
            to, duration)
      .SetTarget(c);
}
template <class T>
Tween MoveAnchoredY(T& c, float to, float duration) {
  return To(c.world(), std::function<float()>([&c] { return detail::GetAnchored(c).y; }),
            std::function<void(float)>([&c](float y) { detail::SetAnchored(c, {detail::GetAnchored(c).x, y}); }),
            to, duration)
      .SetTarget(c);
}
template <class T>
Tween ColorTo(T& c, Color to, float duration) {
  return To(c.world(), std::function<Color()>([&c] { return detail::GetColor(c); }),
            std::function<void(Color)>([&c](Color v) { detail::SetColor(c, v); }), to, duration)
      .SetTarget(c);
}
template <class T>
Tween Fade(T& c, float alpha, float duration) {
  if constexpr (detail::HasAlphaAccessors<T>) {
    return To(c.world(), std::function<float()>([&c] { return c.alpha(); }),
              std::function<void(float)>([&c](float a) { c.SetAlpha(a); }), alpha, duration)
        .SetTarget(c);
  } else if constexpr (detail::HasAlphaField<T>) {
    return To(c.world(), std::function<float()>([&c] { return c.alpha; }),
              std::function<void(float)>([&c](float a) { c.alpha = a; }), alpha, duration)
        .SetTarget(c);
  } else {
    return To(c.world(), std::function<float()>([&c] { return detail::GetColor(c).a; }),
              std::function<void(float)>([&c](float a) { detail::SetColor(c, detail::GetColor(c).WithAlpha(a)); }),
              alpha, duration)
        .SetTarget(c);
  }
}

// --- kill and complete -------------------------------------------------------------------
int Kill(World& world, std::string_view id, bool complete = false);
int Kill(const Object& target, bool complete = false);
int Kill(const Transform& target, bool complete = false);
int Kill(const Component& target, bool complete = false);
int Complete(World& world, std::string_view id);
int Complete(const Object& target);
int Complete(const Transform& target);
int Complete(const Component& target);
bool IsTweening(World& world, std::string_view id);
bool IsTweening(const Object& target);
bool IsTweening(const Component& target);

}  // namespace pp::tween
