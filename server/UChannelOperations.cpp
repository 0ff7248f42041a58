#include "server/UChannelOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "core/Paths.h"
#include "core/UFiles.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UIsdnTrace.h"
#include "k6/UK6.h"
#include "k6/UPromptFiles.h"
#include "platform/Mutex.h"
#include "server/UUsbModuleRequests.h"

namespace orv {
namespace {

bool WholeUnit(std::uint8_t module) { return module >= kWholeUnitFirst && module <= kWholeUnitLast; }
bool WholeCard(std::uint8_t card) { return card >= kWholeCardFirst && card <= kWholeCardLast; }
bool K6Module(std::uint8_t module) { return module >= 1 && module <= 8; }

// ---- The system-phone trace: nothing fills it yet, but it is kept exactly as the D-channel one.
std::string& SystemTraceBuffer() {
  static std::string buffer;
  return buffer;
}
std::atomic<std::uint16_t> gSystemTraceChannel{0};

// ---- Live listening: the open output and the channel, under one lock.
struct TListenState {
  Mutex lock{lock_ranks::kListenState};
  TListenOutputFactory factory GUARDED_BY(lock);
  std::shared_ptr<TListenSink> output GUARDED_BY(lock);
  std::uint16_t channel GUARDED_BY(lock) = 0;
};
TListenState& Listen() {
  static TListenState state;
  return state;
}

std::string DataFolderPath() {
  std::string folder = GetDataFolder();
  return folder.empty() ? std::string("./") : folder;
}

}  // namespace

// ---- Module and card requests ------------------------------------------------------------------

bool ResetRecorderModule(std::uint8_t module) {
  if (const auto fn = UsbModuleRequests().ResetModule) fn(module);
  return WholeUnit(module);
}

void RestartRecorderModule(std::uint8_t module) {
  if (K6Module(module)) SetModuleState(module, kK6StateRestartRequested);
}

bool ResetRecorderCard(std::uint8_t module, std::uint8_t card) {
  if (const auto fn = UsbModuleRequests().ResetCard) fn(module, card);
  return WholeUnit(module) || WholeCard(card);
}
bool ReinitRecorderCard(std::uint8_t module, std::uint8_t card) {
  if (const auto fn = UsbModuleRequests().ReinitCard) fn(module, card);
  return WholeUnit(module) || WholeCard(card);
}
bool TestRecorderCard(std::uint8_t module, std::uint8_t card) {
  if (const auto fn = UsbModuleRequests().TestCard) fn(module, card);
  return WholeUnit(module) || WholeCard(card);
}
bool ResetPriReceiver(std::uint8_t module) {
  if (const auto fn = UsbModuleRequests().ResetPriReceiver) fn(module);
  return WholeUnit(module);
}
bool ResetPriTransmitter(std::uint8_t module) {
  if (const auto fn = UsbModuleRequests().ResetPriTransmitter) fn(module);
  return WholeUnit(module);
}
bool ProgramPriCard(std::uint8_t module, const std::uint8_t (&config)[14]) {
  if (const auto fn = UsbModuleRequests().ProgramPriCard) fn(module, config);
  return WholeUnit(module);
}
void ProgramUsbCard(std::uint8_t module, std::string_view description) {
  if (const auto fn = UsbModuleRequests().ProgramUsbCard) fn(module, description);
}
void NotifyK5SettingsChanged() {}

// ---- PRI card flags -------------------------------------------------------------------------------

void EnablePriCard(std::uint8_t module) {
  if (K6Module(module)) SetModulePriCard(module, 1);
}
void DisablePriCard(std::uint8_t module) {
  if (K6Module(module)) SetModulePriCard(module, 0);
  if (const auto fn = UsbModuleRequests().DisablePriCard) fn(module);
}
void RequestPriCardConfig(std::uint8_t module) {
  if (K6Module(module)) SetModulePriConfigFlag(module, 0);
  if (const auto fn = UsbModuleRequests().RequestPriCardConfig) fn(module);
}

// ---- Channel operations ---------------------------------------------------------------------------

void StartChannelRecording(std::uint16_t channel) {
  if (ValidChannel(channel)) ChannelRecOn(channel);
}
void StopChannelRecording(std::uint16_t channel) {
  if (ValidChannel(channel)) ChannelRecOff(channel);
}
void BreakChannelRecording(std::uint16_t channel) {
  if (ValidChannel(channel)) ChannelRecBreak(channel);
}

void ToggleChannelPause(std::uint16_t channel) {
  if (!ValidChannel(channel)) return;
  if (GetChannelRecordingActive(channel))
    SetChannelRecPaused(channel, GetChannelRecPaused(channel) ? 0 : 1);
  else
    SetChannelRecPaused(channel, 0);
}

void SetChannelAudioLevel(std::uint16_t channel) {
  if (const auto fn = UsbModuleRequests().SetChannelAudioLevel; fn && ValidChannel(channel)) fn(channel);
}

void StartChannelPlayback(std::uint16_t channel, const std::string& name) {
  if (!ValidChannel(channel) || !PlainFileName(name)) return;
  ChannelPlayOn(channel, GetPromptsDir() + name);
}

void StopChannelPlayback(std::uint16_t channel) {
  if (ValidChannel(channel)) ChannelPlayOff(channel);
}

bool SendChannelDtmf(std::uint16_t channel, const std::string& digits) {
  if (!ValidChannel(channel)) return false;
  if (GetChannelType(channel).find("V1.7") != std::string::npos) {
    ChannelDialDtmf(channel, digits.substr(0, 255));
    return true;
  }
  if (!BuildCharPromptFile(digits, channel, "dtmf")) return false;
  ChannelPlayOn(channel, PromptBuildFileName(channel));
  return true;
}

void SendChannelControl(std::uint16_t channel, std::uint8_t code) {
  if (ValidChannel(channel)) ChannelLineCommand(channel, code);
}

void ClearChannelDtmf(std::uint16_t channel) {
  if (ValidChannel(channel)) SetChannelDtmf(channel, "");
}

// ---- Traces ---------------------------------------------------------------------------------------

void SelectIsdnTraceChannel(std::uint16_t channel) {
  if (channel > kChannelCount) return;
  ClearIsdnTraceBuffer();
  SetIsdnTraceChannel(channel);
}

std::size_t ReadIsdnTrace(char* dest, std::size_t destSize) {
  if (!dest || !destSize) return 0;
  const std::string taken = TakeIsdnTraceBuffer(std::min(destSize, kTraceReadBytes));
  std::memcpy(dest, taken.data(), taken.size());
  return taken.size();
}

void StopIsdnTrace() { SetIsdnTraceChannel(0); }

void SelectSystemTraceChannel(std::uint16_t channel) {
  if (channel > kChannelCount) return;
  {
    MutexLock l(MonitorBuffersLock());
    SystemTraceBuffer().clear();
  }
  gSystemTraceChannel.store(channel);
  // The status block holds a byte; channel 256 shows as its low byte there.
  SetSystemTraceChannel(static_cast<std::uint8_t>(channel));
}

std::size_t ReadSystemTrace(char* dest, std::size_t destSize) {
  if (!dest || !destSize) return 0;
  MutexLock l(MonitorBuffersLock());
  std::string& b = SystemTraceBuffer();
  const std::size_t n = std::min({b.size(), destSize, kTraceReadBytes});
  std::memcpy(dest, b.data(), n);
  b.clear();
  return n;
}

void StopSystemTrace() {
  gSystemTraceChannel.store(0);
  SetSystemTraceChannel(0);
}

std::uint16_t SystemTraceChannel() { return gSystemTraceChannel.load(); }

bool AppendSystemTraceBuffer(std::string_view text, std::size_t limit) {
  MutexLock l(MonitorBuffersLock());
  std::string& b = SystemTraceBuffer();
  if (b.size() + text.size() >= std::min(limit, kTraceReadBytes)) return false;
  b.append(text);
  return true;
}

void ClearTraceBuffers() {
  ClearIsdnTraceBuffer();
  MutexLock l(MonitorBuffersLock());
  SystemTraceBuffer().clear();
}

// ---- Live listening -------------------------------------------------------------------------------

void SetListenOutputFactory(TListenOutputFactory factory) {
  MutexLock l(Listen().lock);
  Listen().factory = std::move(factory);
}

bool StartLiveListen(std::uint16_t channel) {
  if (!ValidChannel(channel)) return false;
  auto& s = Listen();
  MutexLock l(s.lock);
  if (s.channel == 0) {
    std::shared_ptr<TListenSink> out =
        s.factory ? s.factory() : std::shared_ptr<TListenSink>(OpenAudioOutput());
    if (!out) return false;
    s.output = std::move(out);
  }
  s.channel = channel;
  RouteLiveListen(channel, s.output);
  return true;
}

void StopLiveListen() {
  auto& s = Listen();
  MutexLock l(s.lock);
  if (s.channel == 0) return;
  s.channel = 0;
  // The supervisor drops its reference and its part-filled second; the output closes with the
  // last reference.
  RouteLiveListen(0, nullptr);
  s.output.reset();
}

std::uint16_t LiveListenChannel() {
  MutexLock l(Listen().lock);
  return Listen().channel;
}

// ---- W8 script state ------------------------------------------------------------------------------

void SetW8DebugChannel(bool on) { SetScriptDebug(on ? 1 : 0); }
void ClearW8ChannelError(std::uint16_t channel) {
  if (ValidChannel(channel)) SetScriptError(channel, 0);
}
void ClearW8ChannelState(std::uint16_t channel) {
  if (ValidChannel(channel)) SetScriptDebugPause(channel, 0);
}

// ---- Files ----------------------------------------------------------------------------------------

bool PlainFileName(std::string_view name) {
  if (name.empty() || name == ".") return false;
  if (name.find("..") != std::string_view::npos) return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool MaskMatchesNoCase(std::string_view mask, std::string_view name) {
  // "*.*" names every file, also one without a dot, as the original's file search had it.
  if (mask == "*.*") mask = "*";
  auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Iterative match with one back-track point for the last '*'.
  std::size_t m = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || low(mask[m]) == low(name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

namespace {
void ListFolder(const std::string& folder, std::vector<std::string>& names,
                const std::function<bool(const std::string&)>& take) {
  std::error_code ec;
  std::vector<std::string> found;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Regular files only, links among them not: a listed name is one the file commands serve.
    std::error_code fe;
    if (!it->is_regular_file(fe) || it->is_symlink(fe)) continue;
    const std::string name = it->path().filename().string();
    if (take(name)) found.push_back(name);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return LessNoCase(a, b); });
  names.insert(names.end(), found.begin(), found.end());
}
}  // namespace

void ListWavePrompts(std::vector<std::string>& list) {
  std::vector<std::string> names;
  ListFolder(GetPromptsDir(), names, [](const std::string& n) {
    return n.size() > 4 && SameNameNoCase(std::string_view(n).substr(n.size() - 4), ".wav");
  });
  for (auto& n : names) list.push_back(n.substr(0, n.size() - 4));
}

void ListSettingsFiles(std::vector<std::string>& list, const std::string& mask) {
  if (!PlainFileName(mask)) return;
  ListFolder(DataFolderPath(), list, [&](const std::string& n) { return MaskMatchesNoCase(mask, n); });
}

std::int64_t ReadSettingsFile(const std::string& name, void* buffer, std::size_t length) {
  if (!PlainFileName(name)) return -1;
  const int fd = ::open((DataFolderPath() + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const std::size_t want = std::min<std::size_t>(length, static_cast<std::size_t>(st.st_size));
  const std::size_t got = want ? ReadFully(fd, buffer, want) : 0;
  ::close(fd);
  return static_cast<std::int64_t>(got);
}

std::int64_t WriteSettingsFile(const std::string& name, const void* buffer, std::size_t length) {
  if (!PlainFileName(name)) return -1;
  const std::string folder = DataFolderPath();
  const std::string target = folder + name;
  const std::string temp = target + ".tmp~";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  bool ok = WriteFully(fd, buffer, length) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return -1;
  }
  TouchChangeMarkerIn(folder);
  return static_cast<std::int64_t>(length);
}

void DeleteSettingsFile(const std::string& name) {
  if (!PlainFileName(name)) return;
  (void)::unlink((DataFolderPath() + name).c_str());
}

}  // namespace orv
