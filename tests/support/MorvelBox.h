#pragma once
// A fake Morvel I/O box (cti/testdata/morvel_box.py) on a free loopback port, started for the
// test and stopped at its end. It logs each connection and each 16-byte frame, and answers "OK",
// nothing or junk as the test sets its mode.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace orv::test {

class MorvelBox {
 public:
  MorvelBox() {
    std::string script = SourceDir() + "cti/testdata/morvel_box.py";
    std::string python = "/usr/bin/python3", folder = dir_.path();
    char* argv[] = {python.data(), script.data(), folder.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    for (int i = 0; i < 200 && pid_ > 0 && !std::filesystem::exists(dir_ / "port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (std::filesystem::exists(dir_ / "port")) port_ = std::stoi(ReadText(dir_ / "port"));
  }
  ~MorvelBox() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st;
      ::waitpid(pid_, &st, 0);
    }
  }
  MorvelBox(const MorvelBox&) = delete;
  MorvelBox& operator=(const MorvelBox&) = delete;

  std::uint16_t Port() const { return static_cast<std::uint16_t>(port_); }
  // "ok", "silent" or "junk".
  void SetMode(const std::string& mode) const { WriteText(dir_ / "mode", mode); }
  // The lines logged so far: "conn N", "frame N HEX".
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(dir_ / "log")) return lines;
    std::istringstream in(ReadText(dir_ / "log"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Waits until the log holds n lines: generously, as five silent tries on a loaded machine can
  // take several seconds; it returns as soon as the lines are there.
  std::vector<std::string> WaitLog(std::size_t n, int timeoutMs = 30000) const {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      auto l = Log();
      if (l.size() >= n) return l;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Log();
  }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace orv::test
