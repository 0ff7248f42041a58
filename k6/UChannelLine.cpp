/*
 * Takes line commands, dialling, playback and monitor capture addressed by a system-wide channel
 * number to the unit that owns the channel. The Channel functions check the range and pass the
 * call to the module object; the TK6LinkUnit methods then check the channel's type or capability
 * and use the K6 functions, which find the link and the unit channel and drop a command without
 * notice when there is no link. Playback state is kept per channel outside this code: opening
 * stores handle, length and start tick before it raises the active flag, and closing works only
 * while that flag is up.
 */
#include "k6/UChannelLine.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/DateTime.h"
#include "core/UMonitorQueues.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6Module.h"
#include "k6/UWavForm.h"

namespace orv {
namespace {

// The channel's unit link and unit channel; nullptr without one.
TK6Comm* LinkOf(std::uint16_t channel, std::uint8_t& unitChannel) {
  std::uint8_t unit;
  // On a bad channel unitChannel stays unwritten, so callers may use it only after a non-null
  // link.
  if (!K6UnitOfChannel(channel, unit, unitChannel)) return nullptr;
  return GetModuleComm(unit);
}

TK6Comm* LinkOfUnit(std::uint8_t unit) {
  if (unit < 1 || unit > kRecK6Modules) return nullptr;
  return GetModuleComm(unit);
}

bool HasPlaybackType(std::uint16_t channel) {
  return GetChannelType(channel).find("RW") != std::string::npos;
}

// Modules count from 1 and hold 32 channels: channel 32 gives 31 / 32 + 1 = 1, channel 33 gives 2.
// Channel 0 would also give 1, so callers check the range first.
std::uint8_t ModuleOf(std::uint16_t channel) { return static_cast<std::uint8_t>((channel - 1) / 32 + 1); }

bool IsPlayHandle(std::int64_t h) { return h != 0 && h != -1; }

}  // namespace

bool K6UnitOfChannel(std::uint16_t channel, std::uint8_t& unit, std::uint8_t& unitChannel) {
  if (channel < 1 || channel > kRecChannels) return false;
  unit = ModuleOf(channel);
  // Unit channels count from 0, unlike channels and units: channel 64 is unit 2, unit channel 31.
  unitChannel = static_cast<std::uint8_t>((channel - 1) % 32);
  return true;
}

bool ChannelPlaybackCapable(std::uint16_t channel) {
  if (channel < 1 || channel > kRecChannels) return false;
  return HasPlaybackType(channel) && GetModuleActiveKind(ModuleOf(channel)) == kModuleKindUnit;
}

void ChannelLineCommand(std::uint16_t channel, std::uint8_t code) {
  if (channel >= 1 && channel <= kRecChannels) K6ModuleOf(ModuleOf(channel)).LineCommand(channel, code);
}

void ChannelDialDtmf(std::uint16_t channel, const std::string& digits) {
  if (channel >= 1 && channel <= kRecChannels) K6ModuleOf(ModuleOf(channel)).DialDtmf(channel, digits);
}

void ChannelPlayOn(std::uint16_t channel, const std::string& fileName) {
  if (channel >= 1 && channel <= kRecChannels) K6ModuleOf(ModuleOf(channel)).PlayOn(channel, fileName);
}

void ChannelPlayOff(std::uint16_t channel) {
  if (channel >= 1 && channel <= kRecChannels) K6ModuleOf(ModuleOf(channel)).PlayOff(channel);
}

void TK6LinkUnit::LineCommand(std::uint16_t channel, std::uint8_t code) {
  if (!ChannelPlaybackCapable(channel)) return;
  // Flash codes form a run whose first code gives 1 tenth, the next 2, and so on.
  if (code == kLineCmdHookOff)
    K6HookOff(channel);
  else if (code == kLineCmdHookOn)
    K6HookOn(channel);
  else if (code >= kLineCmdFlashFirst && code <= kLineCmdFlashLast)
    K6Flash(channel, static_cast<std::uint8_t>(code - (kLineCmdFlashFirst - 1)));
  // Every other code (the scripts' dialling codes 16-28 among them) does nothing here.
}

void TK6LinkUnit::DialDtmf(std::uint16_t channel, const std::string& digits) {
  if (ChannelPlaybackCapable(channel)) K6Dtmf(channel, digits);
}

void TK6LinkUnit::PlayOn(std::uint16_t channel, const std::string& fileName) {
  if (!ChannelPlaybackCapable(channel)) return;
  OpenPlayFile(channel, fileName);
  // The link sleeps until its next due time: its playback pacing starts now.
  std::uint8_t unitChannel = 0;
  // The wake follows the open, so that the link finds the playback state already set.
  if (TK6Comm* link = LinkOf(channel, unitChannel)) link->WakeLink();
}

void TK6LinkUnit::PlayOff(std::uint16_t channel) {
  // The module's active kind is not asked, so a playback can still be closed after the unit
  // stopped running.
  if (HasPlaybackType(channel)) ClosePlayFile(channel);
}

void TK6Module::PlayOff(std::uint16_t channel) {
  if (HasPlaybackType(channel) && !GetChannelPlaybackActive(channel)) SetChannelPlaying(channel, 0);
}

void OpenPlayFile(std::uint16_t channel, const std::string& fileName) {
  if (channel < 1 || channel > kRecChannels) return;
  if (GetChannelPlaybackActive(channel)) return;  // a running playback is left alone
  SetChannelPlayedSamples(channel, 0);
  SetPlayDataLength(channel, 0);
  // The active flag is down here, so a handle still stored serves no running playback. It is
  // closed before being replaced, or its descriptor would leak.
  const std::int64_t old = GetPlayFileHandle(channel);
  if (old != 0) {
    if (IsPlayHandle(old)) ::close(static_cast<int>(old));
    SetPlayFileHandle(channel, -1);
  }
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // the handle stays -1
  if (fd == 0) {
    // 0 means "no file" to the play handler: keep the file under another number.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    if (moved < 0) return;
    fd = moved;
  }
  FileWavSource source(fd);
  TWavAudio audio;
  // The search moves the read position, hence the seek back to the first audio byte.
  if (!FindALawWavAudio(source, audio) ||
      ::lseek(fd, static_cast<off_t>(audio.Offset), SEEK_SET) < 0) {
    ::close(fd);
    return;
  }
  // From here the channel's state owns the descriptor and ClosePlayFile closes it. The active flag
  // goes up last, after everything a reader of the playback needs.
  SetPlayFileHandle(channel, fd);
  SetPlayDataLength(channel, audio.Length);
  SetChannelPlayedSamples(channel, 0);
  SetPlayStartTick(channel, static_cast<std::uint32_t>(TickMs()));
  SetChannelPlaybackActive(channel, 1);
}

void ClosePlayFile(std::uint16_t channel) {
  if (channel < 1 || channel > kRecChannels || !GetChannelPlaybackActive(channel)) return;
  SetChannelPlaybackActive(channel, 0);
  const std::int64_t h = GetPlayFileHandle(channel);
  if (IsPlayHandle(h)) ::close(static_cast<int>(h));
  SetPlayFileHandle(channel, -1);
}

void ClearChannelAnalogInfo(std::uint16_t channel) {
  if (channel < 1 || channel > kRecChannels) return;
  SetChannelRingCount(channel, 0);
  SetChannelDtmf(channel, "");
  SetChannelClip(channel, "");
  SetChannelClipName(channel, "");
}

void K6RecOn(std::uint16_t channel) {
  std::uint8_t uc;
  if (TK6Comm* c = LinkOf(channel, uc)) c->RecOn(uc);
}

void K6RecOff(std::uint16_t channel) {
  std::uint8_t uc;
  if (TK6Comm* c = LinkOf(channel, uc)) c->RecOff(uc);
}

void K6HookOn(std::uint16_t channel) {
  std::uint8_t uc;
  if (TK6Comm* c = LinkOf(channel, uc)) c->HookOn(uc);
}

void K6HookOff(std::uint16_t channel) {
  std::uint8_t uc;
  if (TK6Comm* c = LinkOf(channel, uc)) c->HookOff(uc);
}

void K6Flash(std::uint16_t channel, std::uint8_t tenths) {
  std::uint8_t uc;
  if (TK6Comm* c = LinkOf(channel, uc)) c->Flash(uc, tenths);
}

void K6Dtmf(std::uint16_t channel, const std::string& digits) {
  std::uint8_t uc;
  if (TK6Comm* c = LinkOf(channel, uc)) c->Dtmf(uc, digits);
}

namespace {

// Attaches the monitor handler after emptying its queue, or detaches it and then empties the queue.
void SwitchCapture(std::uint8_t unit, std::uint8_t on, TK6MonitorHandler handler,
                   TEventSlot<TK6CommCore::TReadNETEvent> TK6CommCore::*event,
                   TBufPacket16& (*queue)()) {
  TK6Comm* c = LinkOfUnit(unit);
  if (!c) return;
  // Emptying first keeps an earlier capture's packets from the new monitor; detaching first keeps
  // the handler from refilling the emptied queue. Any value but 1 detaches.
  if (on == 1) {
    queue().Reset();
    (c->*event) = std::move(handler);
  } else {
    (c->*event) = nullptr;
    queue().Reset();
  }
}

}  // namespace

void SetK6RtpCapture(std::uint8_t unit, std::uint8_t on, TK6MonitorHandler handler) {
  // The queue is not per unit: switching one unit's capture also empties what another's has
  // waiting.
  SwitchCapture(unit, on, std::move(handler), &TK6CommCore::OnReadRTP, &RtpMonitorQueue);
}

void SetK6SipCapture(std::uint8_t unit, std::uint8_t on, TK6MonitorHandler handler) {
  SwitchCapture(unit, on, std::move(handler), &TK6CommCore::OnReadSIP, &SipMonitorQueue);
}

void SetK6RawCapture(std::uint8_t unit, std::uint8_t on, TK6MonitorHandler handler) {
  TK6Comm* c = LinkOfUnit(unit);
  if (!c) return;
  if (on == 1) {
    LanMonitorQueue().Reset();
    c->OnReadRAW = std::move(handler);
    // Raw sending starts only once the handler is attached, and stops before it is detached.
    c->LanRawOn();
  } else {
    c->LanRawOff();
    c->OnReadRAW = nullptr;
    LanMonitorQueue().Reset();
  }
}

bool ResetK6Instance(std::uint8_t unit) {
  TK6Comm* c = LinkOfUnit(unit);
  // False means either no link or a reset that the link reported as failed.
  return c && c->ResetSystem();
}

}  // namespace orv
