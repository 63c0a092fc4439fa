// Draws the published BlazePose world joints (y up, in the camera view's plane) as a stick
// figure: bones as lines, joints as dots. Draws only; computes nothing a game reads.
#pragma once

#include <memory>

#include "pp/core/behaviour.h"
#include "pp/math/color.h"

namespace pp::vision {
class PrimitiveDraw;
}

namespace pp::tracking {

class UpperBodySkeleton : public Behaviour {
 public:
  Color boneColor = Color::Hex(0xffc93c);
  Color jointColor = Color::Hex(0xffffff);
  float thickness = 0.06f;
  float jointSize = 0.12f;
  float z = -0.1f;  // in front of the camera view
  UpperBodySkeleton();
  ~UpperBodySkeleton() override;
  void OnStart() override;
  void OnLateUpdate() override;
  void OnTearDown() override;

 private:
  std::unique_ptr<vision::PrimitiveDraw> bones_, joints_;
};

}  // namespace pp::tracking
