/*
 * Turns the queued platform events into one consistent picture of touches, mouse and keys per
 * frame. OnFrameStart first ages last frame's state, then applies the queue in order through
 * Begin, MoveTo and End, and finally copies fingers_ into touches_, the list that callers read.
 * Mouse button 0 goes through the same finger functions as real touches. Events pushed between
 * frames have no effect until the next OnFrameStart.
 */
#include "pp/input/input.h"

#include <algorithm>

namespace pp {

// The pointer leads into touches_, which is rebuilt each frame, so it must not be kept past the
// next OnFrameStart. Returns nullptr when no touch has this id.
const Touch* InputSystem::FindTouch(int fingerId) const {
  for (const Touch& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

bool InputSystem::anyKeyDown() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& k) { return k.down; });
}

// With fingers 0 and 2 present, the result is 1. A finger that has ended but is still being
// reported keeps its id in use.
int InputSystem::FreeFingerId() const {
  for (int id = 0;; ++id) {
    const bool used = std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.touch.fingerId == id; });
    if (!used) return id;
  }
}

// Skips fingers that have ended or are about to, so a device id reused within the same frame
// starts a new finger instead of reviving the old one. The mouse has a single finger, so its
// touchId is ignored. The pointer is valid only until fingers_ changes.
InputSystem::Finger* InputSystem::FindFinger(bool mouse, int64_t touchId) {
  for (Finger& f : fingers_) {
    const bool ended = f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled || f.endPending;
    if (!ended && f.mouse == mouse && (mouse || f.touchId == touchId)) return &f;
  }
  return nullptr;
}

void InputSystem::Begin(bool mouse, int64_t touchId, Vec2 pos, float now) {
  if (FindFinger(mouse, touchId)) return;  // a repeated down for a finger already down
  Finger f;
  f.mouse = mouse;
  f.touchId = touchId;
  f.touch.fingerId = FreeFingerId();
  f.touch.position = f.touch.startPosition = pos;
  f.touch.phase = TouchPhase::Began;
  f.touch.startTime = now;
  fingers_.push_back(f);
}

void InputSystem::MoveTo(bool mouse, int64_t touchId, Vec2 pos) {
  if (Finger* f = FindFinger(mouse, touchId)) {
    // The flag remembers movement even if the finger returns to its starting point within the
    // frame; it is then Moved with a zero delta.
    if (f->touch.position != pos) f->movedThisFrame = true;
    f->touch.position = pos;
  }
}

void InputSystem::End(bool mouse, int64_t touchId, Vec2 pos, bool canceled) {
  Finger* f = FindFinger(mouse, touchId);
  if (!f) return;
  if (f->touch.position != pos) f->movedThisFrame = true;
  f->touch.position = pos;
  f->canceled = canceled;
  // The phase is Began only in the frame of the down event, because OnFrameStart changes it before
  // reading new events.
  if (f->touch.phase == TouchPhase::Began)
    f->endPending = true;  // report Began now, the end next frame
  else
    f->touch.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void InputSystem::OnFrameStart(World& world) {
  const float now = static_cast<float>(world.time().unscaledTime());
  // Fingers reported as ended last frame go; the rest start the frame unmoved.
  std::erase_if(fingers_, [](const Finger& f) {
    return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled;
  });
  // Position i belongs to fingers_[i]. This holds through the event loop because Begin only
  // appends and nothing is erased there.
  std::vector<Vec2> before;
  for (Finger& f : fingers_) {
    f.movedThisFrame = false;
    before.push_back(f.touch.position);
    // The finger was shown as Began last frame. It becomes Ended or Canceled only after the erase
    // above, so it stays visible for this one frame.
    if (f.endPending) {
      f.endPending = false;
      f.touch.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    } else {
      f.touch.phase = TouchPhase::Stationary;
    }
  }
  const size_t existing = fingers_.size();
  // The down and up flags last one frame; held carries over.
  for (auto& k : keys_) k.down = k.up = false;
  mouseDown_ = {};
  mouseUp_ = {};
  wheel_ = {};
  text_.clear();

  while (!queue_.empty()) {
    // Taken out of the queue before it is handled, so an onEvent handler may call Push; that event
    // is then processed in this same loop.
    PlatformEvent e = std::move(queue_.front());
    queue_.pop_front();
    std::visit(
        [&](auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<T, MouseDown>) {
            mousePosition_ = ev.position;
            if (ev.button >= 0 && ev.button < 3) {
              // Only a change from released to held counts as a press. A click that fits within
              // one frame sets both down and up and leaves held false.
              if (!mouseHeld_[ev.button]) mouseDown_[ev.button] = true;
              mouseHeld_[ev.button] = true;
            }
            if (ev.button == 0) Begin(true, 0, ev.position, now);
          } else if constexpr (std::is_same_v<T, MouseUp>) {
            mousePosition_ = ev.position;
            if (ev.button >= 0 && ev.button < 3) {
              if (mouseHeld_[ev.button]) mouseUp_[ev.button] = true;
              mouseHeld_[ev.button] = false;
            }
            if (ev.button == 0) End(true, 0, ev.position, false);
          } else if constexpr (std::is_same_v<T, MouseMove>) {
            mousePosition_ = ev.position;
            MoveTo(true, 0, ev.position);
          } else if constexpr (std::is_same_v<T, MouseWheel>) {
            // Several wheel events in one frame add up.
            wheel_ += ev.delta;
          } else if constexpr (std::is_same_v<T, TouchDown>) {
            Begin(false, ev.touchId, ev.position, now);
          } else if constexpr (std::is_same_v<T, TouchMove>) {
            MoveTo(false, ev.touchId, ev.position);
          } else if constexpr (std::is_same_v<T, TouchUp>) {
            End(false, ev.touchId, ev.position, ev.canceled);
          } else if constexpr (std::is_same_v<T, KeyDown>) {
            // A key value out of range shares slot 0 with Key::Unknown.
            KeyState& k = keys_[Index(ev.key)];
            // Auto-repeat sends further downs while the key is held; they are not new presses.
            if (!k.held) k.down = true;
            k.held = true;
          } else if constexpr (std::is_same_v<T, KeyUp>) {
            KeyState& k = keys_[Index(ev.key)];
            if (k.held) k.up = true;
            k.held = false;
          } else if constexpr (std::is_same_v<T, TextInput>) {
            text_ += ev.text;
          } else if constexpr (std::is_same_v<T, FocusChanged>) {
            focused_ = ev.focused;
            if (!ev.focused) {
              // Keys and buttons released while unfocused never arrive: let go of them now.
              for (auto& k : keys_) {
                if (k.held) k.up = true;
                k.held = false;
              }
              for (int b = 0; b < 3; ++b) {
                if (mouseHeld_[b]) mouseUp_[b] = true;
                mouseHeld_[b] = false;
              }
              // End changes fingers in place without resizing the list, so looping over it is
              // fine, and it ignores those that have already ended. A finger that went down this
              // frame still shows Began first and Canceled next frame.
              for (Finger& f : fingers_) End(f.mouse, f.touchId, f.touch.position, true);
            }
          } else if constexpr (std::is_same_v<T, QuitRequested>) {
            // Stays set from here on; no code in this class clears it.
            quitRequested_ = true;
          }
        },
        e);
    // Handlers see mouse and key state with this event applied, but touches_ still holds last
    // frame's list until the queue is empty.
    onEvent.Trigger(e);
  }

  touches_.clear();
  for (size_t i = 0; i < fingers_.size(); ++i) {
    Finger& f = fingers_[i];
    if (i < existing) {
      // Net movement over the frame: from x = 10 to 15 and back to 12 gives 2.
      f.touch.deltaPosition = f.touch.position - before[i];
      // Only Stationary is upgraded, so a finger that moves and lifts in one frame stays Ended and
      // still carries its last delta.
      if (f.touch.phase == TouchPhase::Stationary && f.movedThisFrame) f.touch.phase = TouchPhase::Moved;
    } else {
      // A finger new this frame has no earlier position to compare with, so it stays Began with a
      // zero delta even if it has already moved.
      f.touch.deltaPosition = {};
    }
    touches_.push_back(f.touch);
  }
}

}  // namespace pp
