#pragma once
// An X server of its own for a test: Xvfb on a display number it picks itself (-displayfd), with
// one screen of the given geometry, stopped and waited for when the object goes.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace orv::test {

class XvfbDisplay {
 public:
  explicit XvfbDisplay(const std::string& geometry = "1024x768x24") {
    // The shell prints Xvfb's pid at once; Xvfb prints its display number once it accepts clients.
    const std::string cmd = "Xvfb -displayfd 1 -screen 0 " + geometry +
                            " -nolisten tcp -noreset 2>/dev/null & echo $!";
    FILE* out = ::popen(cmd.c_str(), "r");
    if (out == nullptr) return;
    char line[64];
    if (std::fgets(line, sizeof line, out) != nullptr) pid_ = static_cast<pid_t>(std::atoi(line));
    if (pid_ > 0 && std::fgets(line, sizeof line, out) != nullptr && line[0] >= '0' && line[0] <= '9')
      name_ = ":" + std::string(line, std::strcspn(line, "\r\n"));
    ::pclose(out);  // waits for the shell only
  }
  ~XvfbDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Xvfb is the shell's child, adopted by init once the shell ended: wait until it is gone.
    for (int i = 0; i < 500 && ::kill(pid_, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace orv::test
