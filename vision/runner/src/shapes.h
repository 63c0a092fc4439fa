// Output shape checks shared by both back ends (XNNPACK nodes and reference kernels). Each
// throws ModelError naming `what` (the operator) when the shapes do not fit.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model.h"

namespace pp::tflite::detail {

std::vector<int> BroadcastShape(const std::vector<int>& a, const std::vector<int>& b, const std::string& what);
std::string ShapeText(const std::vector<int>& shape);
void RequireShape(const TensorDef& t, const std::vector<int>& want, const std::string& what);
/// Output size and leading padding of a windowed op along one axis (SAME = 0, VALID = 1).
struct WindowAxis {
  int out = 0;
  int padBefore = 0;
  int padAfter = 0;
};
WindowAxis ComputeWindow(int in, int kernel, int stride, int dilation, int padding, const std::string& what);
/// Clamp range of a fused activation; throws for activations not supported.
std::pair<float, float> ActivationRange(int activation, const std::string& what);

}  // namespace pp::tflite::detail
