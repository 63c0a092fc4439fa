// The care items a child drags around the room: the base item (pick up, follow the finger,
// release or throw), the balloon (pumped up in its tank by holding, then dragged; pops), the
// soap (always goes back to the bath), the floor shadow that marks where an item will land and
// sets its drawing order, and the balloon pump's sounds.
//
// Bodies: an item in its container or in the hand is kinematic (moved by its transform or by
// MovePosition, so it pushes nothing and still meets the pet's triggers); a released item on
// the floor is dynamic (DroppedPlayItemManager, room_floor.h). Layers: held 16, dropped 14,
// in a container 15.
#pragma once

#include <vector>

#include "pp/audio/audio_source.h"
#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/math/vec.h"
#include "pp/pet/reward_item.h"
#include "pp/pet/user_interaction.h"

namespace pp {

class IResourceContainer;
class SpriteRenderer;
namespace physics2d {
class Collider2D;
class Rigidbody2D;
}  // namespace physics2d

/// How high above the floor a held item is carried (world units): its shadow is this far below.
inline constexpr float kCarryHeight = 2.4f;

namespace room_layers {
inline constexpr int kDropped = 14;
inline constexpr int kInContainer = 15;  // waiting in a container: nothing lands on it
inline constexpr int kHeld = 16;
}  // namespace room_layers

class DraggableItem : public Behaviour, public IInteractable {
 public:
  DraggableItemType _type = DraggableItemType::Food;
  float _followSpeed = 50.0f;        // drag gain, times the physics step
  float gravityScaleOnDrop = 3.0f;
  bool overrideMouseInput = false;   // ignore the finger (synthetic releases)
  /// Raised with true when the item is picked up, false when released.
  Event<bool> onPickStateChanged;
  /// The item's floor point, written by its shadow (the item position until then).
  Vec3 dropPos{};
  bool hasVelocity = false;
  Vec3 baseScale{1, 1, 1};
  Ref<Object> itemPlatform;

  DraggableItemType Type() const { return _type; }
  IResourceContainer* container() const;
  physics2d::Collider2D* col() const { return col_.get(); }
  physics2d::Rigidbody2D* body() const { return body_.get(); }
  bool isTouching() const { return _isTouching; }
  bool pickable() const { return _pickable; }
  Vec2 dragVelocity() const { return _dragVelocity; }

  void OnTouchDown() override;
  void OnTouchUp() override;

  void ReturnToContainer();
  void SetNotPickable() { _pickable = false; }
  void SetPickable() { _pickable = true; }
  void SetFollowSpeed(float s) { _followSpeed = s; }
  void SetCurrentMousePosition(Vec2 p) { _touchCurrentPos = p; }
  void OverrideStartPos(Vec2 p) { _touchStartPos = p; }
  void StartTracking();
  void StopTracking() { _isTouching = false; }
  /// Dynamic, no constraints, gravity scale `gravityScaleOnDrop`; a throw's velocity is given
  /// now.
  void ActivatePhysics();
  void AddForce(Vec2 impulse);
  void SetVelocity(Vec2 v);
  void SetSpriteOrder(int order);
  /// -100 without a sprite.
  int GetSpriteOrder() const;
  virtual Vec3 GetVisualPosition() const;

  void OnSetUp() override;
  void OnUpdate() override;
  void OnFixedStep() override;
  void OnDisable() override;

 protected:
  /// The base pick-up and release, for the variants.
  void BaseTouchDown();
  void BaseTouchUp(bool raiseDrop = true);
  Vec2 FingerWorld() const;
  /// The x (and for the balloon y) limits of the drag target.
  virtual Vec2 ClampTarget(Vec2 target) const;
  void MakeKinematic();

  bool _isTouching = false;
  bool _pickable = true;
  Vec2 _touchStartPos{}, _touchCurrentPos{}, _prevFramePos{};
  Vec3 _initialPosition{};
  Vec2 _dragVelocity{};
  Vec2 throwVelocity_{};
  Vec2 pendingImpulse_{};  // an impulse given while kinematic, applied when the item falls
  Ref<SpriteRenderer> _spriteRenderer;
  Ref<physics2d::Collider2D> col_;
  Ref<physics2d::Rigidbody2D> body_;
  Ref<Object> containerObject_;
};

/// Balloon pump events (sounds).
struct BalloonPumpSfxActions {
  static inline Event<> onPumpStart;
  static inline Event<> onPumpFinished;
  static inline Event<> onPop;
  static void PumpStarted() { onPumpStart.Trigger(); }
  static void PumpFinished() { onPumpFinished.Trigger(); }
  static void Pop() { onPop.Trigger(); }
};

/// The balloon: the first touch pumps it up in the tank (it pops when held too long), moving
/// the finger away takes it out; a short tap on a held-up balloon pops it. Floats on a string
/// once out of the tank.
class BalloonDraggableItem final : public DraggableItem, public IBalloonItem {
 public:
  float pumpFillDuration = 4.0f;       // seconds
  float minScale = 0.4f, maxScale = 1.2f;
  float maxDistBeforeDetachSq = 0.625f;  // squared world units
  float maxTapDurationToPop = 0.3f;    // seconds
  float maxMovementToPop = 0.2f;       // world units
  float topLimit = 4.6f, bottomLimit = -4.9f;  // world y of the drag limits
  Ref<Object> visual;
  Ref<Object> centerOfMass;
  FXPackPtr popFx;

  bool pumpingAir() const { return _pumpingAir; }
  bool popped() const { return popped_; }
  float pumpTimer() const { return pumpTimer_; }

  void OnTouchDown() override;
  void OnTouchUp() override;
  void OnSetUp() override;
  void OnStart() override;
  void OnUpdate() override;
  Vec3 GetVisualPosition() const override;

  // IBalloonItem
  void Pop() override;
  void Push(Vec2 impulse) override;
  Vec3 FloorPoint() const override { return dropPos; }

 protected:
  Vec2 ClampTarget(Vec2 target) const override;

 private:
  void StopPumping();
  void Detach();
  Routine ReleaseAfterPump();
  bool _shouldPumpOnTouchDown = true;
  bool _pumpingAir = false;
  bool popped_ = false;
  bool floating_ = false;
  float pumpTimer_ = 0.0f;
  float floatPhase_ = 0.0f;
  Vec2 pumpStart_{}, pumpCurrent_{};
  Vec2 tapStartPos_{};
  double tapStart_ = 0.0;
};

/// The soap: drawn in front while held, on the bath rim otherwise; never thrown; the pet sends
/// it back to the bath on every release.
class SoapDraggableItem final : public DraggableItem {
 public:
  void OnTouchDown() override;
  void OnTouchUp() override;
  void OnSetUp() override;
};

/// The floor marker under an item (its own object at the world root). While the item is held
/// it follows it, kept on the floor between the room's front and back lines, and gives the
/// item the drawing order of that floor line; it writes the item's drop point every frame.
class ShadowBehaviour final : public Behaviour {
 public:
  float yOffset = -kCarryHeight;  // world units from the item's visual position
  Ref<DraggableItem> followedItem;
  bool copyParentScale = true;

  bool following() const { return following_; }
  void OnSetUp() override;
  void OnEnable() override;
  void OnLateUpdate() override;

 private:
  void PickStateChanged(bool held);
  bool following_ = false;
  Vec3 target_{};
  Color defaultColor_{};
  Vec3 startScale_{1, 1, 1};
  float itemStartScaleX_ = 1.0f;
};

/// Pump sounds: a fill sound while pumping (random clip, pitch and volume), a finish effect,
/// silence on a pop.
class BalloonPumpSfxManager final : public Behaviour {
 public:
  Ref<audio::AudioSource> source;
  std::vector<audio::ClipPtr> fillClips;
  Vec2 pitchRange{0.9f, 1.1f};
  Vec2 volumeRange{0.8f, 1.0f};
  FXPackPtr pumpFinishFx;

  int fills() const { return fills_; }
  void OnEnable() override;

 private:
  void Stop();
  int fills_ = 0;
};

}  // namespace pp
