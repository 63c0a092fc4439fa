/*
 * Poses bones and picks slot frames from keyframed clips for the state an Animator shows. Advance
 * finds that state, starts or continues a blend, samples the clip once per bone and writes the
 * result relative to the rest pose AddBone stored, then reports changed slot frames. Each bone's
 * applied pose is kept, since the next state change blends from it.
 */
#include "pp/anim/bone_clip.h"

#include <algorithm>
#include <cmath>

#include "pp/core/object.h"
#include "pp/core/time.h"

namespace pp::anim {

namespace {
// Smoothstep: slow at both ends, with 0.5 staying 0.5 and 0.25 becoming 0.15625.
float Smooth(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}
}  // namespace

BonePose BonePose::Lerp(const BonePose& a, const BonePose& b, float t) {
  // Angles blend as plain numbers, not the short way round: 350 to 10 passes through 180.
  return BonePose{a.offset + (b.offset - a.offset) * t, a.rotation + (b.rotation - a.rotation) * t,
                  a.scale + (b.scale - a.scale) * t};
}

float BoneClip::LocalTime(float seconds) const {
  if (length <= 0.0f) return 0.0f;
  if (!loop) return std::clamp(seconds, 0.0f, length);
  // fmod keeps the sign of its input: with length 2, -0.5 stays -0.5 and is then lifted to 1.5.
  const float t = std::fmod(seconds, length);
  return t < 0.0f ? t + length : t;
}

BonePose BoneClip::Sample(std::string_view bone, float seconds) const {
  const BoneTrack* track = nullptr;
  for (const auto& b : bones)
    if (b.bone == bone) track = &b;
  if (!track || track->keys.empty()) return {};
  const auto& keys = track->keys;
  const float t = LocalTime(seconds);
  if (keys.size() == 1) return keys.front().pose;
  if (t <= keys.front().time) {
    if (!loop) return keys.front().pose;
    // Wrapping from the last key (at its time minus one length) to the first.
    const float from = keys.back().time - length;
    // Keys at 0.5 and 1.5 in a 2 s loop, t at 0.25: from is -0.5 and span 1, so the ease gets
    // 0.75.
    const float span = keys.front().time - from;
    return BonePose::Lerp(keys.back().pose, keys.front().pose, span > 0.0f ? Smooth((t - from) / span) : 1.0f);
  }
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    const BoneKey& a = keys[i];
    const BoneKey& b = keys[i + 1];
    if (t <= b.time) {
      const float span = b.time - a.time;
      return BonePose::Lerp(a.pose, b.pose, span > 0.0f ? Smooth((t - a.time) / span) : 1.0f);
    }
  }
  if (!loop) return keys.back().pose;
  const float span = keys.front().time + length - keys.back().time;
  return BonePose::Lerp(keys.back().pose, keys.front().pose, span > 0.0f ? Smooth((t - keys.back().time) / span) : 1.0f);
}

const std::string* BoneClip::SlotFrame(std::string_view slot, float seconds) const {
  for (const auto& s : slots) {
    if (s.slot != slot || s.keys.empty()) continue;
    const float t = LocalTime(seconds);
    const std::string* frame = &s.keys.front().frame;
    for (const auto& k : s.keys)
      if (k.time <= t + 1e-5f) frame = &k.frame;
    return frame;
  }
  return nullptr;
}

void BoneClipPlayer::AddBone(std::string name, Transform& t) {
  // Adding a name again replaces the bone and takes the transform as it stands now for the rest
  // pose.
  Bone b;
  b.object.Reset(&t.object());
  b.restPosition = t.localPosition();
  b.restRotation = t.localRotation();
  b.restScale = t.localScale();
  bones_[std::move(name)] = b;
}

BonePose BoneClipPlayer::appliedPose(std::string_view bone) const {
  auto it = bones_.find(bone);
  return it == bones_.end() ? BonePose{} : it->second.applied;
}

void BoneClipPlayer::OnLateUpdate() { Advance(time().deltaTime()); }

void BoneClipPlayer::Advance(float dt) {
  Animator* a = animator.get();
  if (!a) return;
  const std::string& next = a->IsInTransition(layer) ? a->nextStateName(layer) : a->currentStateName(layer);
  if (!started_ || next != shown_) {
    // States are compared by name, so the end of a transition does not restart the clip: the
    // destination simply becomes the current state.
    shown_ = next;
    for (auto& [name, b] : bones_) b.blendFrom = b.applied;
    time_ = 0.0f;
    // The first state snaps in; later ones start at 0, so the frame of the change still shows the
    // old pose.
    blend_ = started_ && blendSeconds > 0.0f ? 0.0f : 1.0f;
    started_ = true;
  } else {
    // Animator speed scales the clip's time but not the blend.
    time_ += dt * a->speed;
    blend_ = blendSeconds > 0.0f ? std::min(1.0f, blend_ + dt / blendSeconds) : 1.0f;
  }
  auto it = clips.find(shown_);
  const BoneClip* clip = it == clips.end() ? nullptr : it->second.get();
  for (auto& [name, b] : bones_) {
    Object* o = b.object.get();
    if (!o) continue;
    const BonePose target = clip ? clip->Sample(name, time_) : BonePose{};
    b.applied = blend_ >= 1.0f ? target : BonePose::Lerp(b.blendFrom, target, Smooth(blend_));
    Transform& t = o->transform();
    t.SetLocalPosition({b.restPosition.x + b.applied.offset.x, b.restPosition.y + b.applied.offset.y, b.restPosition.z});
    t.SetLocalRotation(b.restRotation * Quat::Euler({0, 0, b.applied.rotation}));
    t.SetLocalScale({b.restScale.x * b.applied.scale.x, b.restScale.y * b.applied.scale.y, b.restScale.z});
  }
  // Slots switch at once, without waiting for the blend; shown limits the callback to real
  // changes.
  for (auto& [name, slot] : slots_) {
    const std::string* f = clip ? clip->SlotFrame(name, time_) : nullptr;
    const std::string& frame = f ? *f : slot.defaultFrame;
    if (frame != slot.shown) {
      slot.shown = frame;
      if (onSlotFrame) onSlotFrame(name, frame);
    }
  }
}

}  // namespace pp::anim
