// A private X server for window tests: starts Xvfb on a free display and points DISPLAY at
// it; without Xvfb, SDL's offscreen video driver stands in.
#pragma once

#include <string>
#include <sys/types.h>

namespace pp::testing {

class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  /// ":N" when an X server runs, "offscreen" for the fallback.
  const std::string& name() const { return name_; }
  bool isX() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace pp::testing
