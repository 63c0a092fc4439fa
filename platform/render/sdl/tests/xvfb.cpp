/*
 * Starts Xvfb as a child process, learns its display number through a pipe and sets the
 * environment for SDL; the destructor stops and reaps the child. If no number arrives, pid_ stays
 * -1 and the offscreen driver is chosen instead.
 */
#include "xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pp::testing {

XvfbDisplay::XvfbDisplay() {
  int fds[2];
  if (access("/usr/bin/Xvfb", X_OK) == 0 && pipe(fds) == 0) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent's copy of the write end has to go, or read would not see end of file when the
    // child exits without writing.
    close(fds[1]);
    if (pid > 0) {
      // Xvfb writes the display number once it accepts clients.
      std::string number;
      pollfd p{fds[0], POLLIN, 0};
      char c = 0;
      while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      if (!number.empty()) {
        pid_ = pid;
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
      } else {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
    close(fds[0]);
  }
  if (pid_ <= 0) {
    name_ = "offscreen";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace pp::testing
