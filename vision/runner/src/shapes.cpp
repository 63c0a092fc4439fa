#include "shapes.h"

#include <algorithm>
#include <limits>

#include "op_codes.h"

namespace pp::tflite::detail {

std::string ShapeText(const std::vector<int>& shape) {
  std::string s = "[";
  for (size_t i = 0; i < shape.size(); ++i) s += (i ? "," : "") + std::to_string(shape[i]);
  return s + "]";
}

void RequireShape(const TensorDef& t, const std::vector<int>& want, const std::string& what) {
  if (t.shape != want)
    throw ModelError(what + ": tensor '" + t.name + "' has shape " + ShapeText(t.shape) + ", expected " +
                     ShapeText(want));
}

std::vector<int> BroadcastShape(const std::vector<int>& a, const std::vector<int>& b, const std::string& what) {
  const size_t n = std::max(a.size(), b.size());
  std::vector<int> out(n);
  for (size_t i = 0; i < n; ++i) {
    const int da = i < n - a.size() ? 1 : a[i - (n - a.size())];
    const int db = i < n - b.size() ? 1 : b[i - (n - b.size())];
    if (da != db && da != 1 && db != 1)
      throw ModelError(what + ": shapes " + ShapeText(a) + " and " + ShapeText(b) + " do not broadcast");
    out[i] = da == 1 ? db : da;
  }
  return out;
}

WindowAxis ComputeWindow(int in, int kernel, int stride, int dilation, int padding, const std::string& what) {
  if (kernel < 1 || stride < 1 || dilation < 1 || stride > 1024 || kernel > 4096 || dilation > 1024)
    throw ModelError(what + ": bad window (kernel " + std::to_string(kernel) + ", stride " + std::to_string(stride) +
                     ", dilation " + std::to_string(dilation) + ")");
  const int64_t effective = int64_t(kernel - 1) * dilation + 1;
  WindowAxis w;
  if (padding == 0) {  // SAME
    w.out = (in + stride - 1) / stride;
    const int64_t total = std::max<int64_t>(int64_t(w.out - 1) * stride + effective - in, 0);
    w.padBefore = static_cast<int>(total / 2);
    w.padAfter = static_cast<int>(total - total / 2);
  } else if (padding == 1) {  // VALID
    if (effective > in) throw ModelError(what + ": window larger than the input");
    w.out = static_cast<int>((in - effective) / stride + 1);
  } else {
    throw ModelError(what + ": unknown padding " + std::to_string(padding));
  }
  return w;
}

std::pair<float, float> ActivationRange(int activation, const std::string& what) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  switch (activation) {
    case 0:
      return {-inf, inf};
    case 1:
      return {0.0f, inf};
    case 2:
      return {-1.0f, 1.0f};
    case 3:
      return {0.0f, 6.0f};
    default:
      throw ModelError(what + ": unsupported fused activation " + std::to_string(activation));
  }
}

}  // namespace pp::tflite::detail
