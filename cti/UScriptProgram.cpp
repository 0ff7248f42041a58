#include "cti/UScriptProgram.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/UChannelState.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/UScriptLines.h"
#include "core/USystemStatus.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

// Held over a whole load of one channel, so two loads of it never interleave their resets and
// publications. Taken before any lock of the settings store, never after one.
constinit MutexArray<kChannelCount> gLoadLocks{lock_ranks::kScriptLoad};

void RemoveBlanks(std::string& s, std::size_t from, std::size_t to) {
  std::size_t w = from;
  for (std::size_t r = from; r < to; ++r)
    if (!IsScriptBlank(s[r])) s[w++] = s[r];
  s.erase(w, to - w);
}

void RemoveAllBlanks(std::string& s) { RemoveBlanks(s, 0, s.size()); }

constexpr std::string_view kCutKeywords[] = {"sql_quwery:", "sql_query:", "send_event"};
constexpr std::string_view kJumpKeywords[] = {"goto=", "gosub=", "break="};
constexpr std::string_view kComputedJumps[] = {"goto=str", "gosub=str", "break=str"};

}  // namespace

std::string ChannelProgramFileName(std::uint16_t channel) {
  return "Prg" + IntToStrPad(channel, 2, '0') + ".K6Z";
}

std::string ChannelProgramPath(std::uint16_t channel) {
  const std::string folder = GetProgramsDir();
  const std::string name = ChannelProgramFileName(channel);
  // The name as written is the usual case and needs no scan of a folder of 256 programs.
  std::string exact = folder + name;
  struct stat st {};
  if (::stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
  return ResolveNameNoCase(folder, name);
}

std::string LowerAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool NormaliseScriptLine(std::string& line) {
  std::string low = LowerAscii(line);
  const std::size_t comment = low.find("//");
  for (std::size_t rule = 0; rule < 3; ++rule) {
    const std::string_view key = kCutKeywords[rule];
    const std::size_t at = low.find(key);
    if (at == std::string::npos || (comment != std::string::npos && comment < at)) continue;
    std::string rest = line.substr(at + key.size());
    if (rule < 2) {
      if (rest.starts_with("//")) return false;
      line = std::string(key) + rest;
      return true;
    }
    line = std::string(key) + rest;
    // Up to the first "(", and never the line's last character.
    std::size_t end = line.find('(');
    if (end == std::string::npos) end = line.size() - 1;
    RemoveBlanks(line, 0, end);
    return true;
  }
  if (const std::size_t q1 = line.find('\''); q1 != std::string::npos) {
    const std::size_t q2 = line.find('\'', q1 + 1);
    if (q2 != std::string::npos) RemoveBlanks(line, q2, line.size());
    else RemoveBlanks(line, q1 + 1, line.size());
    RemoveBlanks(line, 0, q1 + 1);
  } else {
    line = std::move(low);
    RemoveAllBlanks(line);
  }
  return !line.empty() && !line.starts_with("//");
}

TPreparedProgram PrepareProgram(std::vector<std::string> lines) {
  TPreparedProgram p;
  p.Handlers.fill(-1);

  // Step 4: normalise in place, dropping comments and empty lines.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!NormaliseScriptLine(lines[i])) continue;
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);

  // Step 5: a computed jump needs the label lines at run time.
  for (const std::string& l : lines) {
    for (const std::string_view k : kComputedJumps)
      if (l.find(k) != std::string::npos) p.Compacted = false;
    if (!p.Compacted) break;
  }

  // Step 6: labels and handlers; the first of two equal labels is the one that counts.
  std::unordered_map<std::string_view, std::int32_t> labels;
  std::vector<std::string> out;
  out.reserve(lines.size());
  std::vector<std::string> names;  // keeps the label names alive for the map's views
  names.reserve(lines.size());
  for (std::string& l : lines) {
    const auto here = static_cast<std::int32_t>(out.size());
    bool marker = false;
    if (l.starts_with("label=")) {
      names.push_back(l.substr(6));
      labels.emplace(names.back(), here);
      marker = true;
    } else {
      for (int h = 0; h < kScriptHandlerLabelCount; ++h) {
        if (l.starts_with(kScriptHandlerLabels[h])) {
          p.Handlers[h] = here;
          marker = true;
          break;
        }
      }
    }
    if (!(marker && p.Compacted)) out.push_back(std::move(l));
  }

  // Step 7: jump targets that name a label become "^" and its line.
  if (!labels.empty()) {
    for (std::string& l : out) {
      for (const std::string_view k : kJumpKeywords) {
        const std::size_t at = l.find(k);
        if (at == std::string::npos) continue;
        const std::size_t from = at + k.size();
        const auto it = labels.find(std::string_view(l).substr(from));
        if (it != labels.end()) {
          l.resize(from);
          l += '^';
          l += std::to_string(it->second);
        }
        break;
      }
    }
  }
  p.Lines = std::move(out);
  return p;
}

void LoadChannelProgram(std::uint16_t channel) {
  if (!ValidChannel(channel)) return;
  MutexLock load(gLoadLocks[channel - 1]);

  // Step 1: stop the program and reset what a new program must not inherit. The variables,
  // timers, call-record and CTI fields, the result and the globals keep their values.
  SetScriptRunning(channel, 0);
  SetScriptProgramCounter(channel, 0);
  SetScriptResumeLine(channel, 0);
  FreeScriptLines(channel);
  for (std::uint8_t i = 0; i < kScriptReturnStack; ++i) SetScriptReturnAddress(channel, i, 0);
  SetScriptStackDepth(channel, 0);
  for (std::uint8_t h = 0; h < kScriptHandlers; ++h) SetScriptHandlerLine(channel, h, -1);
  SetScriptError(channel, 0);
  SetScriptDebugPause(channel, 0);
  const auto tick = static_cast<std::uint32_t>(TickMs());
  for (std::uint8_t s = 1; s <= kScriptTimers; ++s) SetScriptStopwatch(channel, s, tick);
  SetScriptFindFlag(channel, 0);
  SetScriptDialNumber(channel, "");
  WriteScriptEmail(channel, TScriptEmail{});
  SetScriptInfo(channel, "");
  SetScriptEvents(channel, 0);

  // Step 2.
  const std::uint8_t mode = GetChannelControlMode(channel);
  if (mode == kControlModeOff || mode == kControlModeDisabled) return;

  // Step 3: a missing or unreadable file gives what could be read, normally nothing.
  std::vector<std::string> file;
  (void)ReadScriptLinesFile(ChannelProgramPath(channel), file);

  // Steps 4 to 7 on the side, then the program goes in place whole (step 8).
  TPreparedProgram p = PrepareProgram(std::move(file));
  for (std::uint8_t h = 0; h < kScriptHandlerLabelCount; ++h)
    SetScriptHandlerLine(channel, h, p.Handlers[h]);
  const bool any = !p.Lines.empty();
  (void)ReplaceScriptLines(channel, std::move(p.Lines));
  if (any) SetScriptRunning(channel, 1);
}

}  // namespace orv
