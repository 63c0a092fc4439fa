// `pebble-pals-vision detect`: the person detector on a photo or a video file.
#pragma once

#include <string>
#include <vector>

namespace pp::vision::tool {

/// args[0] is "detect". Returns the process exit code (0, 1 on a file or model error, 2 on usage).
int RunDetect(const std::vector<std::string>& args);

}  // namespace pp::vision::tool
