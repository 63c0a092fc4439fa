// Bone-style clips: keyframed offsets, rotations and scales of named transforms ("bones"),
// plus frame swaps on named slots (a face's eyes, a mouth), played for the animator's state.
//
// A BoneClipPlayer watches its Animator: the state shown is the transition's destination while
// one runs, else the current state. On every change it blends from the pose last applied into
// the new state's clip over `blendSeconds`. Poses are relative to each bone's rest pose (the
// transform as it was when the bone was added). Times are seconds, rotations degrees about z,
// offsets in the parent's local units.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pp/anim/animator.h"
#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/math/quat.h"
#include "pp/math/vec.h"

namespace pp {
class Transform;
}

namespace pp::anim {

struct BonePose {
  Vec2 offset{};
  float rotation = 0.0f;
  Vec2 scale{1.0f, 1.0f};

  static BonePose Lerp(const BonePose& a, const BonePose& b, float t);
};

struct BoneKey {
  float time = 0.0f;
  BonePose pose{};
};

struct BoneTrack {
  std::string bone;
  std::vector<BoneKey> keys;  // in time order
};

struct SlotKey {
  float time = 0.0f;
  std::string frame;
};

struct SlotTrack {
  std::string slot;
  std::vector<SlotKey> keys;  // in time order; the frame holds until the next key
};

struct BoneClip {
  std::string name;
  float length = 1.0f;
  bool loop = true;
  std::vector<BoneTrack> bones;
  std::vector<SlotTrack> slots;

  /// The bone's pose `seconds` after the clip started (wrapping when looping, holding the
  /// end otherwise); the rest pose when the clip has no track for it. Keys ease in and out.
  BonePose Sample(std::string_view bone, float seconds) const;
  /// The slot's frame at that time; nullptr when the clip has no track for it.
  const std::string* SlotFrame(std::string_view slot, float seconds) const;
  float LocalTime(float seconds) const;
};

class BoneClipPlayer final : public Behaviour {
 public:
  Ref<Animator> animator;
  int layer = 0;
  /// Clip by state name; a state without one shows the rest pose.
  std::map<std::string, std::shared_ptr<const BoneClip>, std::less<>> clips;
  float blendSeconds = 0.12f;
  /// Called when a slot's frame changes (the scene swaps the sprite).
  std::function<void(const std::string& slot, const std::string& frame)> onSlotFrame;

  /// Registers a bone; its current local transform is its rest pose.
  void AddBone(std::string name, Transform& t);
  /// Registers a slot; a clip without a track for it shows `defaultFrame`.
  void AddSlot(std::string name, std::string defaultFrame) { slots_[std::move(name)] = Slot{{}, std::move(defaultFrame)}; }

  const std::string& shownState() const { return shown_; }
  float shownTime() const { return time_; }
  /// The pose applied last for `bone` (rest when unknown).
  BonePose appliedPose(std::string_view bone) const;

  /// Applies the pose of the shown state after `dt` more seconds (late update does this with
  /// the frame's scaled time; tests may call it).
  void Advance(float dt);
  void OnLateUpdate() override;

 private:
  struct Bone {
    Ref<Object> object;
    Vec3 restPosition;
    Quat restRotation;
    Vec3 restScale;
    BonePose applied;
    BonePose blendFrom;
  };
  std::map<std::string, Bone, std::less<>> bones_;
  struct Slot {
    std::string shown;
    std::string defaultFrame;
  };
  std::map<std::string, Slot, std::less<>> slots_;
  std::string shown_;
  bool started_ = false;
  float time_ = 0.0f;
  float blend_ = 1.0f;  // 0..1 progress of the blend from the previous state
};

}  // namespace pp::anim
