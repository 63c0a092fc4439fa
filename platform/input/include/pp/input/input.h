// Touches, mouse and keys, updated once per frame (World's OnFrameStart) from the platform
// events queued since the previous frame.
//
// Touches carry finger ids and phases: a finger is Began on its first frame, then Moved or
// Stationary each frame, and Ended (or Canceled) on the frame it lifts; it is gone the frame
// after. A finger that goes down and up between two frames still shows Began, then Ended on
// the next frame, so no tap is lost. The left mouse button acts as a touch: it is finger 0
// (unless a real finger already holds 0); every finger takes the smallest free id, so the
// first finger down is always 0, as game code expects.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "pp/core/event.h"
#include "pp/core/world.h"
#include "pp/input/events.h"

namespace pp {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;       // screen pixels, origin bottom-left
  Vec2 deltaPosition;  // since the previous frame
  Vec2 startPosition;
  TouchPhase phase = TouchPhase::Began;
  float startTime = 0.0f;  // unscaled seconds
};

class InputSystem : public System {
 public:
  /// Queues an event for the next frame (any number per frame, in order).
  void Push(PlatformEvent e) { queue_.push_back(std::move(e)); }

  void OnFrameStart(World& world) override;

  // --- touches ------------------------------------------------------------------------
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* FindTouch(int fingerId) const;

  // --- mouse --------------------------------------------------------------------------
  Vec2 mousePosition() const { return mousePosition_; }
  bool GetMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
  bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
  bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }
  /// Wheel steps this frame.
  Vec2 mouseScrollDelta() const { return wheel_; }

  // --- keys ---------------------------------------------------------------------------
  bool GetKey(Key k) const { return keys_[Index(k)].held; }
  bool GetKeyDown(Key k) const { return keys_[Index(k)].down; }
  bool GetKeyUp(Key k) const { return keys_[Index(k)].up; }
  bool anyKeyDown() const;
  /// Text typed this frame (UTF-8).
  const std::string& textInput() const { return text_; }

  bool focused() const { return focused_; }
  bool quitRequested() const { return quitRequested_; }

  /// Every event of the frame, raised during OnFrameStart in arrival order.
  Event<const PlatformEvent&> onEvent;

 private:
  struct Finger {
    bool mouse = false;
    int64_t touchId = 0;
    Touch touch;
    bool movedThisFrame = false;
    bool endPending = false;  // lifted in the same frame it went down
    bool canceled = false;
  };
  struct KeyState {
    bool held = false, down = false, up = false;
  };
  static size_t Index(Key k) {
    const auto i = static_cast<size_t>(k);
    return i < static_cast<size_t>(Key::Count) ? i : 0;
  }
  int FreeFingerId() const;
  Finger* FindFinger(bool mouse, int64_t touchId);
  void Begin(bool mouse, int64_t touchId, Vec2 pos, float now);
  void MoveTo(bool mouse, int64_t touchId, Vec2 pos);
  void End(bool mouse, int64_t touchId, Vec2 pos, bool canceled);

  std::deque<PlatformEvent> queue_;
  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;
  Vec2 mousePosition_;
  std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  Vec2 wheel_;
  std::array<KeyState, static_cast<size_t>(Key::Count)> keys_{};
  std::string text_;
  bool focused_ = true;
  bool quitRequested_ = false;
};

}  // namespace pp
