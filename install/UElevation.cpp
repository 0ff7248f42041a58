/*
 * Starts a program again with administrator rights and waits for it. FindInPath gives a full path,
 * which RunElevated needs because posix_spawn does not search PATH; ElevatedCommand puts that path
 * at the head of the word list that RunElevated starts. No shell is involved, so blanks and quotes
 * in arguments need no escaping.
 */
#include "install/UElevation.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/Paths.h"

extern char** environ;

namespace orv {

bool IsUserAdmin() { return ::geteuid() == 0; }

std::string FindInPath(const std::string& name, const std::string& pathVariable) {
  std::size_t start = 0;
  // With "/usr/bin:" start ends up equal to the size; that last empty entry is skipped and the
  // next start ends the loop.
  while (start <= pathVariable.size()) {
    std::size_t end = pathVariable.find(':', start);
    if (end == std::string::npos) end = pathVariable.size();
    const std::string dir = pathVariable.substr(start, end - start);
    start = end + 1;
    // Only absolute folders: pkexec must not be picked up from wherever the installer was started.
    if (dir.empty() || dir[0] != '/') continue;
    const std::string candidate = IncludeTrailingSlash(dir) + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::vector<std::string> ElevatedCommand(const std::string& pkexec, const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::function<const char*(const char*)>& getenv) {
  std::vector<std::string> display;
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"}) {
    const char* v = getenv(name);
    if (v == nullptr || *v == '\0') continue;
    std::string value = v;
    // "wayland-0" with the runtime folder "/run/user/1000" becomes "/run/user/1000/wayland-0";
    // without an absolute runtime folder the name goes on unchanged.
    if (std::string(name) == "WAYLAND_DISPLAY" && value[0] != '/') {
      const char* runtime = getenv("XDG_RUNTIME_DIR");
      if (runtime != nullptr && *runtime == '/') value = IncludeTrailingSlash(runtime) + value;
    }
    display.push_back(std::string(name) + "=" + value);
  }
  std::vector<std::string> cmd{pkexec};
  if (!display.empty()) {
    // The assignments must stand between env and the program, since env takes the first word
    // without "=" as the command.
    cmd.push_back("/usr/bin/env");
    cmd.insert(cmd.end(), display.begin(), display.end());
  }
  cmd.push_back(program);
  cmd.insert(cmd.end(), args.begin(), args.end());
  return cmd;
}

TElevation RunElevated(const std::vector<std::string>& command) {
  if (command.empty() || command[0].empty()) return TElevation::kRefused;
  // argv points into these copies, so words must stay unchanged until the spawn returns.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return TElevation::kRefused;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return TElevation::kRefused;
  }
  // A child ended by a signal had started, so it counts as run.
  if (!WIFEXITED(status)) return TElevation::kRan;
  const int code = WEXITSTATUS(status);
  return code == 126 || code == 127 ? TElevation::kRefused : TElevation::kRan;
}

}  // namespace orv
