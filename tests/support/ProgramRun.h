#pragma once
// Test helpers that run one of our programs as a child process: started with extra environment
// variables before the test's own, and waited for with a bound.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orv::test {

// Starts prog (no arguments) with extra ("NAME=value") ahead of this process's environment;
// the child's pid, or -1.
inline pid_t SpawnProgram(const std::string& prog, const std::vector<std::string>& extra) {
  std::vector<std::string> env = extra;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(prog.c_str()), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// Waits for the child up to ms; returns its wait status, or -1 when it has not ended.
inline int WaitChild(pid_t pid, int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

}  // namespace orv::test
