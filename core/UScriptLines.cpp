#include "core/UScriptLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"

namespace orv {
namespace {

using Guard = std::lock_guard<std::mutex>;
using Lines = std::vector<std::string>;

// Under ScriptLinesLock(). The table owns the lists; what start-up leaves behind is freed at exit.
std::unique_ptr<Lines> gLists[kChannelCount];

std::unique_ptr<Lines>* Entry(std::uint16_t channel) {
  return ValidChannel(channel) ? &gLists[channel - 1] : nullptr;
}

// Splits text into lines as the script files are written: CR LF, LF or a lone CR ends a line; a
// last line without an end still counts, an end at the very end adds no empty line.
Lines SplitLines(const std::string& ansi) {
  Lines out;
  std::string cur;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const char c = ansi[i];
    if (c == '\r' || c == '\n') {
      out.push_back(FromAnsi(cur));
      cur.clear();
      if (c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(FromAnsi(cur));
  return out;
}

}  // namespace

bool CreateScriptLines(std::uint16_t channel) {
  auto* e = Entry(channel);
  if (!e) return false;
  auto fresh = std::make_unique<Lines>();
  std::unique_ptr<Lines> old;
  {
    Guard g(ScriptLinesLock());
    old = std::move(*e);
    *e = std::move(fresh);
  }
  return true;  // `old` is freed here, outside the lock
}

bool LoadScriptLines(std::uint16_t channel, const std::string& path) {
  auto* e = Entry(channel);
  if (!e) return false;
  // The file is read before the lock is taken: the engine's steps never wait for a disk.
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  Lines lines = SplitLines(text);
  Guard g(ScriptLinesLock());
  if (!*e) return false;
  (*e)->swap(lines);
  return true;
}

std::string GetScriptLine(std::uint16_t channel, std::size_t line) {
  auto* e = Entry(channel);
  if (!e) return {};
  Guard g(ScriptLinesLock());
  if (!*e || line >= (*e)->size()) return {};
  return (**e)[line];
}

bool SetScriptLine(std::uint16_t channel, std::size_t line, const std::string& text) {
  auto* e = Entry(channel);
  if (!e) return false;
  std::string copy = text;
  Guard g(ScriptLinesLock());
  if (!*e || line >= (*e)->size()) return false;
  (**e)[line].swap(copy);
  return true;
}

bool DeleteScriptLine(std::uint16_t channel, std::size_t line) {
  auto* e = Entry(channel);
  if (!e) return false;
  Guard g(ScriptLinesLock());
  if (!*e || line >= (*e)->size()) return false;
  (*e)->erase((*e)->begin() + static_cast<std::ptrdiff_t>(line));
  return true;
}

std::size_t GetScriptLineCount(std::uint16_t channel) {
  auto* e = Entry(channel);
  if (!e) return 0;
  Guard g(ScriptLinesLock());
  return *e ? (*e)->size() : 0;
}

bool HasScriptLines(std::uint16_t channel) {
  auto* e = Entry(channel);
  if (!e) return false;
  Guard g(ScriptLinesLock());
  return static_cast<bool>(*e);
}

void FreeScriptLines(std::uint16_t channel) {
  auto* e = Entry(channel);
  if (!e) return;
  std::unique_ptr<Lines> old;
  {
    Guard g(ScriptLinesLock());
    old = std::move(*e);
  }
}

}  // namespace orv
