// Releases engine resources that may or may not exist (each only if present).
#pragma once

#include <memory>

namespace pp::vision {

struct DisposeUtil {
  /// Render textures, textures, materials, buffers: anything held by a smart pointer.
  template <class P>
  static void TryDispose(P& resource) {
    if (resource) resource.reset();
  }
};

}  // namespace pp::vision
