// The channel operations and engine operations as they act on a USB module.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/DateTime.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "x86/UUsbState.h"

namespace orv::x86 {
namespace {

bool RwChannel(std::uint16_t c) { return ChannelNumber(c) && HasText(GetChannelType(c), "RW"); }
bool WholeUnit(std::uint8_t n) { return n >= 247 && n <= 254; }
bool WholeCard(std::uint8_t card) { return card >= 251 && card <= 254; }

// A play file opened on a descriptor other than 0, which the play state reads as "no file".
int OpenPlay(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == 0) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    fd = moved;
  }
  return fd;
}

}  // namespace

// ---- Channel operations -----------------------------------------------------------------------------

void TUsbEngine::ChannelRecOn(std::uint16_t c) {
  if (!RwChannel(c) || !SendPending(c, kCmdRecOn)) return;
  SetChannelRecording(c, 1);
  if (C(c).resumeMark.load()) return;
  SetChannelRecPaused(c, 0);
  SetChannelClipSamples(c, 0);
  SetChannelClip(c, "");
  SetChannelClipName(c, "");
}

void TUsbEngine::ChannelRecOff(std::uint16_t c) {
  if (!RwChannel(c) || !SendPending(c, kCmdRecOff)) return;
  SetChannelRecording(c, 0);
  SetRecEventCode(c, 0);
}

void TUsbEngine::ChannelRecOffWithInfo(std::uint16_t c, const TMailRequest& request, std::uint8_t code) {
  if (!RwChannel(c) || !SendPending(c, kCmdRecOff)) return;
  SetChannelRecording(c, 0);
  TRecEventData data;
  static_assert(sizeof data == sizeof request);
  std::memcpy(&data, &request, sizeof data);
  (void)WriteRecEventData(c, data);
  SetRecEventCode(c, code);
}

void TUsbEngine::ChannelLineCommand(std::uint16_t c, std::uint8_t code) {
  if (RwChannel(c)) (void)Send(ModuleOf(c), BuildLineCommand(ChannelAddress(c), code));
}

void TUsbEngine::ChannelDialDtmf(std::uint16_t c, const std::string& digits) {
  if (RwChannel(c)) (void)Send(ModuleOf(c), BuildDtmf(ChannelAddress(c), digits));
}

void TUsbEngine::ChannelPlayOff(std::uint16_t c) {
  if (!RwChannel(c)) return;
  if (!GetChannelPlaybackActive(c)) {
    SetChannelPlaying(c, 0);
    return;
  }
  if (SendPending(c, kCmdPlayOff)) SetChannelPlaying(c, 0);
}

void TUsbEngine::ResumeUsbChannelPlayback(std::uint16_t c) {
  if (!RwChannel(c)) return;
  if (!GetChannelPlaybackActive(c)) {
    SetChannelPlaying(c, 0);
    return;
  }
  if (SendPending(c, kCmdPlayOn)) SetChannelPlaying(c, 1);
}

void TUsbEngine::ChannelPlayOn(std::uint16_t c, const std::string& fileName) {
  if (!RwChannel(c) || GetChannelPlaybackActive(c)) return;
  SetChannelPlayedSamples(c, 0);
  SetPlayDataLength(c, 0);
  if (const std::int64_t old = GetPlayFileHandle(c); old > 0) ::close(static_cast<int>(old));
  SetPlayFileHandle(c, -1);
  const int fd = OpenPlay(fileName);
  if (fd < 0) return;
  struct stat st {};
  TPlayWav wav;
  const bool ok =
      ::fstat(fd, &st) == 0 &&
      ParsePlayWav(static_cast<std::uint64_t>(st.st_size),
                   [fd](std::uint64_t at, std::uint8_t* buf, std::size_t n) -> std::size_t {
                     const ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(at));
                     return got > 0 ? static_cast<std::size_t>(got) : 0;
                   },
                   wav) &&
      ::lseek(fd, static_cast<off_t>(wav.dataOffset), SEEK_SET) >= 0;
  if (!ok) {
    ::close(fd);
    return;
  }
  SetPlayFileHandle(c, fd);
  SetPlayDataLength(c, wav.dataSize);
  if (SendPending(c, kCmdPlayOn)) SetChannelPlaying(c, 1);
}

// ---- Engine operations --------------------------------------------------------------------------

void TUsbEngine::KickWatchdog() {
  for (std::uint8_t m = 1; m <= 8; ++m) KickUsbModuleWatchdog(m);
}

void TUsbEngine::ResetRecorderModule(std::uint8_t n) {
  if (!WholeUnit(n) && ModuleNumber(n)) ResetUsbModule(n);
}
void TUsbEngine::ResetRecorderCard(std::uint8_t n, std::uint8_t card) {
  if (!WholeUnit(n) && !WholeCard(card) && ModuleNumber(n)) ResetUsbCard(n, card);
}
void TUsbEngine::ReinitRecorderCard(std::uint8_t n, std::uint8_t card) {
  if (!WholeUnit(n) && !WholeCard(card) && ModuleNumber(n)) ReinitUsbCard(n, card);
}
void TUsbEngine::TestRecorderCard(std::uint8_t n, std::uint8_t card) {
  if (!WholeUnit(n) && !WholeCard(card) && ModuleNumber(n)) TestUsbCard(n, card);
}
void TUsbEngine::ResetPriReceiver(std::uint8_t n) {
  if (ModuleNumber(n)) ResetUsbPriReceiver(n);
}
void TUsbEngine::ResetPriTransmitter(std::uint8_t n) {
  if (ModuleNumber(n)) ResetUsbPriTransmitter(n);
}
void TUsbEngine::SetChannelAudioLevel(std::uint16_t c) { SetUsbChannelLevel(c); }
void TUsbEngine::DisablePriCard(std::uint8_t n) {
  if (ModuleNumber(n)) DisableUsbPriCard(n);
}
void TUsbEngine::RequestPriCardConfig(std::uint8_t n) {
  if (ModuleNumber(n)) RequestUsbPriConfig(n);
}
void TUsbEngine::ProgramPriCard(std::uint8_t n, const std::uint8_t (&config)[14]) {
  if (ModuleNumber(n)) ProgramUsbPriCard(n, std::span<const std::uint8_t, kPriProgramBytes>(config));
}
void TUsbEngine::ProgramUsbCard(std::uint8_t n, std::string_view text) {
  if (ModuleNumber(n)) WriteUsbModuleDescription(n, text);
}

}  // namespace orv::x86
