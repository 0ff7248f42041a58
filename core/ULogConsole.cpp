#include "core/ULogConsole.h"

#include <unistd.h>

#include <atomic>
#include <string>

namespace orv {
namespace {

std::atomic<bool> g_console{false};

}  // namespace

void SetLogConsole(bool on) { g_console.store(on, std::memory_order_relaxed); }
bool LogConsoleOn() { return g_console.load(std::memory_order_relaxed); }

void MirrorLogLine(std::string_view line) {
  if (!LogConsoleOn()) return;
  // One write per line, so lines of several threads do not interleave.
  std::string out(line);
  out += '\n';
  std::size_t at = 0;
  while (at < out.size()) {
    const ssize_t n = ::write(STDERR_FILENO, out.data() + at, out.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

}  // namespace orv
