#include "core/UScriptLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Ansi.h"
#include "core/Paths.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

using Guard = MutexLock;
using Lines = std::vector<std::string>;
using Ref = std::shared_ptr<const Lines>;

// Under ScriptLinesLock(). A list is never changed in place once it is in the table: a change
// makes a new list and puts it in place of the old one, so whoever holds a reference (a step of
// the engine) keeps reading the list it took. The last holder frees a list, outside the lock.
Ref gLists[kChannelCount];

Ref* Entry(std::uint16_t channel) { return ValidChannel(channel) ? &gLists[channel - 1] : nullptr; }

// Splits text into lines as the script files are written: CR LF, LF or a lone CR ends a line; a
// last line without an end still counts, an end at the very end adds no empty line.
Lines SplitLines(const std::string& ansi) {
  Lines out;
  const std::string_view text(ansi);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      out.push_back(FromAnsi(text.substr(i)));
      break;
    }
    out.push_back(FromAnsi(text.substr(i, end - i)));
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  return out;
}

// Replaces the channel's list by a changed copy when edit accepts the current one. The copy is
// made outside the lock; when the list changed meanwhile the edit is tried again on the new one.
template <class Edit>
bool ChangeLines(std::uint16_t channel, Edit edit) {
  auto* e = Entry(channel);
  if (!e) return false;
  for (;;) {
    Ref cur;
    {
      Guard g(ScriptLinesLock());
      cur = *e;
    }
    if (!cur) return false;
    auto next = std::make_shared<Lines>(*cur);
    if (!edit(*next)) return false;
    Ref old;
    {
      Guard g(ScriptLinesLock());
      if (*e != cur) continue;
      old = std::exchange(*e, std::move(next));
    }
    return true;
  }
}

}  // namespace

bool CreateScriptLines(std::uint16_t channel) { return ReplaceScriptLines(channel, {}); }

std::vector<std::string> SplitScriptText(const std::string& ansi) { return SplitLines(ansi); }

bool ReadScriptLinesFile(const std::string& path, std::vector<std::string>& out) {
  std::string text;
  const bool ok = ReadWholeFile(path, text);
  out = SplitLines(text);
  return ok;
}

bool LoadScriptLines(std::uint16_t channel, const std::string& path) {
  auto* e = Entry(channel);
  if (!e) return false;
  // The file is read before the lock is taken: the engine's steps never wait for a disk.
  Lines lines;
  if (!ReadScriptLinesFile(path, lines)) return false;
  Ref fresh = std::make_shared<const Lines>(std::move(lines));
  Ref old;
  Guard g(ScriptLinesLock());
  if (!*e) return false;
  old = std::exchange(*e, std::move(fresh));
  return true;
}

bool ReplaceScriptLines(std::uint16_t channel, std::vector<std::string> lines) {
  auto* e = Entry(channel);
  if (!e) return false;
  Ref fresh = std::make_shared<const Lines>(std::move(lines));
  Ref old;
  {
    Guard g(ScriptLinesLock());
    old = std::exchange(*e, std::move(fresh));
  }
  return true;  // `old` is freed here, outside the lock, unless a step still holds it
}

TScriptLinesRef GetScriptLinesRef(std::uint16_t channel) {
  auto* e = Entry(channel);
  if (!e) return nullptr;
  Guard g(ScriptLinesLock());
  return *e;
}

std::string GetScriptLine(std::uint16_t channel, std::size_t line) {
  auto* e = Entry(channel);
  if (!e) return {};
  Guard g(ScriptLinesLock());
  if (!*e || line >= (*e)->size()) return {};
  return (**e)[line];
}

bool SetScriptLine(std::uint16_t channel, std::size_t line, const std::string& text) {
  return ChangeLines(channel, [&](Lines& l) {
    if (line >= l.size()) return false;
    l[line] = text;
    return true;
  });
}

bool DeleteScriptLine(std::uint16_t channel, std::size_t line) {
  return ChangeLines(channel, [&](Lines& l) {
    if (line >= l.size()) return false;
    l.erase(l.begin() + static_cast<std::ptrdiff_t>(line));
    return true;
  });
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
  Ref old;
  {
    Guard g(ScriptLinesLock());
    old = std::move(*e);
    e->reset();
  }
}

}  // namespace orv
