// A named float cell shared by the behaviour that writes it (a game writes the child's
// range-of-motion value) and those that read it (the workout recorder). Scenes hold it by
// std::shared_ptr and hand the same instance to writer and readers.
#pragma once

#include <string>

#include "pp/core/event.h"

namespace pp {

class FloatRef {
 public:
  explicit FloatRef(std::string name = {}, float startRaiseThreshold = 0.2f, float raiseThreshold = 0.75f)
      : name(std::move(name)), startRaiseThreshold(startRaiseThreshold), raiseThreshold(raiseThreshold) {}
  FloatRef(const FloatRef&) = delete;
  FloatRef& operator=(const FloatRef&) = delete;

  float Value() const { return _val; }
  bool IsRaising() const { return _isRaising; }
  bool IsInUpPosition() const { return _isInUpPosition; }

  /// Stores `v` and updates the two states, raising their edge events:
  ///   not raising, v >= startRaiseThreshold  -> raising, onStartRaising
  ///   raising,     v <  startRaiseThreshold  -> not raising, onStopRaising
  ///   up,          v <  raiseThreshold       -> dropped, onStartDrop
  ///   not up,      v >= raiseThreshold       -> up, onRaisedEnough
  /// The states change whether or not anyone listens.
  void SetVal(float v);

  std::string name;
  float startRaiseThreshold;
  float raiseThreshold;

  Event<> onStartRaising;
  Event<> onStopRaising;
  Event<> onRaisedEnough;
  Event<> onStartDrop;

 private:
  float _val = 0.0f;
  bool _isRaising = false;
  bool _isInUpPosition = false;
};

}  // namespace pp
