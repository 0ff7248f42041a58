// The engine of the USB modules: senders, the driver, discovery, opening, the service pass, the
// reopen and the stop.
#include <algorithm>
#include <unistd.h>

#include <cmath>

#include "core/DateTime.h"
#include "core/UChannelState.h"
#include "core/ULogSys.h"
#include "core/UMessage.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6.h"
#include "k6/UK6Instances.h"
#include "platform/ByteLink.h"
#include "server/UEngineControl.h"
#include "x86/UUsbState.h"

namespace orv::x86 {
namespace {

constexpr char kDriverBoxText[] = "Nie zainstalowany sterownik K6/TT9 lub niewłaściwa wersja sterownika.";
constexpr char kDriverBoxCaption[] = "Błąd";
constexpr std::uint32_t kBoxTimeoutMs = 30000;
constexpr const char* kModuleDescriptions[] = {"K6 Digital Record", "K6 or TT9"};
constexpr std::size_t kSerialCompare = 16;
constexpr std::size_t kActivePortMax = 64;
constexpr std::uint32_t kUsbInBytes = 65536;
constexpr std::uint32_t kUsbOutBytes = 4096;
constexpr std::uint8_t kLatencyMs = 2;
constexpr std::uint32_t kPipeRetries = 255;
constexpr std::uint32_t kScriptEventUsb = 2;
constexpr std::uint8_t kKindAnswerBytes = 10;
constexpr std::uint8_t kIdentityCommand = 0x1D;
constexpr double kMsPerDay = 86400000.0;

std::uint64_t Now64() { return TickMs(); }
// The core's tick fields are 32-bit: compared as the supervisor compares them, across the wrap.
bool Passed32(std::uint32_t deadline, std::uint64_t now) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - deadline) >= 0;
}
std::uint32_t Tick32(std::uint64_t t) { return static_cast<std::uint32_t>(t); }

bool LevelMode(std::uint16_t c) {
  const std::uint8_t mode = GetChannelControlMode(c);
  return mode == 5 || mode == 13 || mode == 14 || (mode == 22 && HasText(GetChannelType(c), "ANAL"));
}
bool SilenceMode(std::uint16_t c) {
  const std::uint8_t mode = GetChannelControlMode(c);
  return mode == 15 || mode == 13 || mode == 18 || (mode == 22 && HasText(GetChannelType(c), "ISDN"));
}
std::uint32_t SilenceDeadline(std::uint16_t c, std::uint64_t now) {
  return Tick32(now + (GetChannelSilenceOff(c) + 1u) * 1000u);
}

std::string CutSerial(const std::string& s) { return s.substr(0, std::min(s.size(), kSerialCompare)); }

}  // namespace

TUsbEngine::TUsbEngine(std::unique_ptr<TUsbDriver> driver)
    : driver_(std::move(driver)),
      modules_(std::make_unique<Module[]>(9)),
      channels_(std::make_unique<Channel[]>(257)),
      readBuffer_(std::make_unique<std::uint8_t[]>(kReadBufferBytes)) {}

TUsbEngine::~TUsbEngine() {
  for (std::uint8_t m = 1; m <= 8; ++m) CloseDevice(m);
  ReleaseLibrary();
}

TUsbEngine::Module& TUsbEngine::M(std::uint8_t module) { return modules_[module]; }
const TUsbEngine::Module& TUsbEngine::M(std::uint8_t module) const { return modules_[module]; }
TUsbEngine::Channel& TUsbEngine::C(std::uint16_t channel) { return channels_[channel]; }
const TUsbEngine::Channel& TUsbEngine::C(std::uint16_t channel) const { return channels_[channel]; }

void TUsbEngine::Event(std::uint8_t No, std::uint32_t Par0, std::uint16_t Par1) {
  if (OnEvent)
    OnEvent(No, Par0, Par1);
  else
    ReportSystemEvent(No, Par0, Par1, std::string());
}

void TUsbEngine::Pause(std::uint32_t ms) { (void)LinkWait(-1, ms); }

// ---- Senders ------------------------------------------------------------------------------------

void TUsbEngine::MarkFailed(std::uint8_t module) {
  M(module).watchdogPending.store(2);
  M(module).watchdogDue.store(1);
}

bool TUsbEngine::Send(std::uint8_t module, std::span<const std::uint8_t> frame) {
  if (!ModuleNumber(module)) return false;
  Module& mod = M(module);
  std::uint32_t written = 0;
  bool ok = false;
  {
    std::lock_guard l(mod.io);
    const std::int32_t h = mod.handle.load();
    if (h != kNoHandle)
      ok = driver_->Write(h, frame.data(), static_cast<std::uint32_t>(frame.size()), written) &&
           written == frame.size();
  }
  if (ok) {
    AddK6BytesSent(written);
    AddK6WindowBytesSent(written);
    IncK6CommandsSent();
  }
  const bool watchdog = frame.size() == 3 && frame[1] == kModuleAddress && frame[2] == kCmdWatchdog;
  if (!ok && !watchdog) MarkFailed(module);
  return ok;
}

bool TUsbEngine::SendPending(std::uint16_t channel, std::uint8_t code) {
  const TFrame f = BuildCommand(ChannelAddress(channel), code);
  if (!Send(ModuleOf(channel), f)) return false;
  C(channel).pending.store(PackPending(code, kPendingRetries, Now64() + kPendingWaitMs));
  return true;
}

void TUsbEngine::ResetUsbModule(std::uint8_t module) {
  (void)Send(module, BuildCommand(kModuleAddress, kCmdReset));
  Pause(kResetPauseMs);
}
void TUsbEngine::ResetUsbCard(std::uint8_t module, std::uint8_t card) {
  if (card >= 1 && card <= 4) (void)Send(module, BuildCommand(CardAddress(card), kCmdReset));
}
void TUsbEngine::ReinitUsbCard(std::uint8_t module, std::uint8_t card) {
  if (card >= 1 && card <= 4) (void)Send(module, BuildCommand(CardAddress(card), kCmdCardReinit));
}
void TUsbEngine::TestUsbCard(std::uint8_t module, std::uint8_t card) {
  if (card >= 1 && card <= 4) (void)Send(module, BuildCommand(CardAddress(card), kCmdCardTest));
}
void TUsbEngine::KickUsbModuleWatchdog(std::uint8_t module) {
  (void)Send(module, BuildCommand(kModuleAddress, kCmdWatchdog));
}
void TUsbEngine::SetUsbChannelLevel(std::uint16_t channel) {
  if (ChannelNumber(channel) && HasText(GetChannelType(channel), "RW"))
    (void)Send(ModuleOf(channel), BuildCommand(ChannelAddress(channel), kCmdLevel));
}
void TUsbEngine::SendUsbChannelCmd(std::uint8_t code, std::uint16_t channel) {
  if (ChannelNumber(channel)) (void)Send(ModuleOf(channel), BuildCommand(ChannelAddress(channel), code));
}
void TUsbEngine::WriteUsbModuleDescription(std::uint8_t module, std::string_view text) {
  (void)Send(module, BuildDescription(text));
}
void TUsbEngine::WriteUsbModuleBanner(std::uint8_t module, std::string_view text) {
  (void)Send(module, BuildBanner(text));
}
void TUsbEngine::DefineUsbModuleGlyph(std::uint8_t module, std::uint8_t position,
                                      std::span<const std::uint8_t> rows) {
  (void)Send(module, BuildGlyph(position, rows));
}
void TUsbEngine::DisableUsbPriCard(std::uint8_t module) { (void)Send(module, BuildCommand(kPriAddress, kCmdPriOff)); }
void TUsbEngine::EnableUsbPriCard(std::uint8_t module) { (void)Send(module, BuildCommand(kPriAddress, kCmdPriOn)); }
void TUsbEngine::PollUsbPriState(std::uint8_t module) { (void)Send(module, BuildCommand(kPriAddress, kCmdPriState)); }
void TUsbEngine::RequestUsbPriConfig(std::uint8_t module) { (void)Send(module, BuildCommand(kPriAddress, kCmdPriConfig)); }
void TUsbEngine::ProgramUsbPriCard(std::uint8_t module, std::span<const std::uint8_t, kPriProgramBytes> config) {
  (void)Send(module, BuildPriProgram(config));
}
void TUsbEngine::ResetUsbPriReceiver(std::uint8_t module) { (void)Send(module, BuildCommand(kPriAddress, kCmdPriRxReset)); }
void TUsbEngine::ResetUsbPriTransmitter(std::uint8_t module) { (void)Send(module, BuildCommand(kPriAddress, kCmdPriTxReset)); }

void TUsbEngine::WriteUsbModuleText(std::uint8_t module, std::string_view ansiText) {
  if (!ModuleNumber(module)) return;
  const TDisplayText d = BuildDisplayText(ansiText);
  for (const auto& [index, rows] : d.glyphs) DefineUsbModuleGlyph(module, static_cast<std::uint8_t>(8 * index), rows);
  WriteUsbModuleBanner(module, d.line);
}

// ---- Device calls under the module's lock ------------------------------------------------------------

std::int32_t TUsbEngine::OpenDevice(std::uint8_t module, const std::string& serial) {
  Module& mod = M(module);
  std::lock_guard l(mod.io);
  // A module the service holds open is not opened again (the query then fails); the start and
  // the reopen close their old handle first.
  if (mod.handle.load() != kNoHandle) return kNoHandle;
  const std::int32_t h = driver_->Open(serial);
  mod.handle.store(h);
  return h;
}

void TUsbEngine::CloseDevice(std::uint8_t module) {
  Module& mod = M(module);
  std::lock_guard l(mod.io);
  const std::int32_t h = mod.handle.exchange(kNoHandle);
  if (h != kNoHandle) driver_->Close(h);
}

std::uint32_t TUsbEngine::ReadWaiting(std::uint8_t module, std::uint8_t* buffer, std::uint32_t max,
                                      bool& bufferFull) {
  Module& mod = M(module);
  std::lock_guard l(mod.io);
  bufferFull = false;
  const std::int32_t h = mod.handle.load();
  std::uint32_t waiting = 0, got = 0;
  if (h == kNoHandle || !driver_->Status(h, waiting) || waiting == 0) return 0;
  bufferFull = waiting >= kReadBufferBytes;
  if (!driver_->Read(h, buffer, std::min(waiting, max), got)) return 0;
  return got;
}

void TUsbEngine::DiscardWaiting(std::uint8_t module) {
  bool full = false;
  while (ReadWaiting(module, readBuffer_.get(), kReadBufferBytes, full) == kReadBufferBytes) {
  }
}

void TUsbEngine::SetupOpened(std::uint8_t module) {
  Module& mod = M(module);
  std::lock_guard l(mod.io);
  const std::int32_t h = mod.handle.load();
  if (h == kNoHandle) return;
  (void)driver_->SetUsbParameters(h, kUsbInBytes, kUsbOutBytes);
  (void)driver_->SetLatencyTimer(h, kLatencyMs);
  (void)driver_->SetResetPipeRetryCount(h, kPipeRetries);
  (void)driver_->SetFlowControl(h);
}

bool TUsbEngine::WriteOn(std::int32_t handle, std::span<const std::uint8_t> frame) {
  std::uint32_t written = 0;
  const bool ok = driver_->Write(handle, frame.data(), static_cast<std::uint32_t>(frame.size()), written) &&
                  written == frame.size();
  if (ok) {
    AddK6BytesSent(written);
    AddK6WindowBytesSent(written);
    IncK6CommandsSent();
  }
  return ok;
}

bool TUsbEngine::ResetThrough(const std::string& serial) {
  const std::int32_t h = driver_->Open(serial);
  if (h == kNoHandle) return false;
  (void)driver_->SetTimeouts(h, kDeviceTimeoutMs, kDeviceTimeoutMs);
  (void)WriteOn(h, BuildCommand(kModuleAddress, kCmdReset));
  Pause(kResetPauseMs);
  driver_->Close(h);
  return true;
}

// ---- The driver and discovery -------------------------------------------------------------------

bool TUsbEngine::BindLibrary() {
  if (loaded_.load() && driver_->Bound()) return true;
  switch (driver_->Bind()) {
    case TBindResult::Bound: loaded_.store(true); return true;
    case TBindResult::Incomplete:
      loaded_.store(false);
      (void)ShowMessageBox(kDriverBoxText, kDriverBoxCaption, kMbIconError, kBoxTimeoutMs, kIdOk);
      return false;
    case TBindResult::Missing: break;
  }
  loaded_.store(false);
  return false;
}

bool TUsbEngine::LibraryLoaded() const { return loaded_.load(); }

void TUsbEngine::ReleaseLibrary() {
  // Each handle is closed under its module's lock, so a device call in progress ends first. The
  // threads that call the driver must have ended before: the library's code goes with it.
  for (std::uint8_t m = 1; m <= 8; ++m) CloseDevice(m);
  if (loaded_.exchange(false)) driver_->Unbind();
}

std::int32_t TUsbEngine::StartCheck() const {
  return GetK6Enabled() != 0 && !LibraryLoaded() ? kStartNoK6Device : 0;
}

void TUsbEngine::PrepareK6Instances() {
  if (!BindLibrary()) return;
  PrepareK6Slots();
  for (std::uint8_t m = 1; m <= 8; ++m) {
    if (GetModuleState(m) == kStateUnused) continue;
    if (!ResetThrough(GetModuleIdentity(m))) return;
  }
}

std::int32_t TUsbEngine::ScanK6UsbD2xx() {
  if (!BindLibrary()) return kScanNoDevice;
  std::uint32_t count = 0;
  if (!driver_->DeviceCount(count) || count == 0) return kScanNoDevice;
  std::vector<std::uint32_t> modules;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string description;
    if (!driver_->Description(i, description)) return kScanNoDevice;
    for (const char* d : kModuleDescriptions)
      if (description == d) modules.push_back(i);
  }
  if (modules.empty()) return kScanNoDevice;
  if (modules.size() > 8) return kScanTooMany;
  for (std::uint8_t m = 1; m <= 8; ++m) SetModuleState(m, kStateUnused);
  for (const std::uint32_t i : modules) {
    std::string description, serial;
    if (!driver_->Description(i, description) || !driver_->Serial(i, serial)) return kScanNoDevice;
    const std::string cut = CutSerial(serial);
    std::uint8_t slot = 0;
    for (std::uint8_t m = 1; m <= 8 && !slot; ++m)
      if (GetModuleIdentity(m) == cut) slot = m;
    if (!slot) {
      for (std::uint8_t m = 1; m <= 8 && !slot; ++m)
        if (GetModuleIdentity(m).empty()) slot = m;
      if (!slot) return kScanNoFreeSlot;
      SetModuleIdentity(slot, cut);
    }
    std::string port = serial + '\0';
    if (port.size() > kActivePortMax) port.resize(kActivePortMax);
    SetModuleActivePort(slot, port);
    SetModuleState(slot, kStateStart);
  }
  for (std::uint8_t m = 1; m <= 8; ++m) {
    if (GetModuleState(m) == kStateUnused) continue;
    std::string serial = GetModuleActivePort(m);
    while (!serial.empty() && serial.back() == '\0') serial.pop_back();
    if (!ResetThrough(serial)) return kScanOpenFailed;
  }
  return kScanDone;
}

std::int32_t TUsbEngine::QueryK6UsbD2xx(std::uint8_t module) {
  if (!ModuleNumber(module)) return kQueryNotOpened;
  if (!LibraryLoaded()) return kQueryNotLoaded;
  std::string serial = GetModuleActivePort(module);
  while (!serial.empty() && serial.back() == '\0') serial.pop_back();
  if (OpenDevice(module, serial) == kNoHandle) return kQueryNotOpened;
  {
    std::lock_guard l(M(module).io);
    (void)driver_->SetTimeouts(M(module).handle.load(), kDeviceTimeoutMs, kDeviceTimeoutMs);
  }
  ResetUsbModule(module);
  Pause(50);
  DiscardWaiting(module);
  std::int32_t result = 0;
  std::uint8_t kind = 'O';
  (void)Send(module, BuildCommand(kModuleAddress, kCmdKindQuery));
  Pause(50);
  {
    Module& mod = M(module);
    std::lock_guard l(mod.io);
    std::uint32_t waiting = 0, got = 0;
    std::uint8_t answer[kKindAnswerBytes];
    if (driver_->Status(mod.handle.load(), waiting) && waiting == kKindAnswerBytes &&
        driver_->Read(mod.handle.load(), answer, kKindAnswerBytes, got) && got == kKindAnswerBytes) {
      if (answer[9] == 'N') kind = 'N';
      if (answer[9] == 'P') kind = 'P';
      result += 256;
    }
  }
  SetModuleActiveKind(module, kind);
  SetModuleKind(module, kind);
  (void)Send(module, BuildCommand(kModuleAddress, kCmdReset));
  Pause(100);
  DiscardWaiting(module);
  (void)Send(module, BuildCommand(kModuleAddress, kCmdReset));
  Pause(1500);
  const std::uint16_t base = static_cast<std::uint16_t>((module - 1) * 32);
  for (std::uint16_t c = base + 1; c <= base + 32; ++c) SetChannelType(c, "");
  SetModulePort(module, "");
  TUsbReceiver rx;
  std::uint8_t ports = 0;
  for (std::uint8_t card = 1; card <= 4; ++card)
    if (GetMultiCardPortEnabled(static_cast<std::uint8_t>((module - 1) * 4 + card - 1))) ports |= 1u << (card - 1);
  rx.Configure(kind, base, ports);
  bool full = false;
  for (;;) {
    const std::uint32_t n = ReadWaiting(module, readBuffer_.get(), kReadBufferBytes, full);
    if (n == 0) break;
    rx.Demultiplex(readBuffer_.get(), n);
    if (n < kReadBufferBytes) break;
  }
  rx.Cut(Now64(), [&](std::uint8_t ring, std::uint16_t channel, std::span<const std::uint8_t> f) {
    if (f[2] != kIdentityCommand || f.size() < 4) return;
    const std::string text(reinterpret_cast<const char*>(f.data() + 4), f.size() - 4);
    if (ring == kModuleRing) {
      result += 512;
      if (GetModulePort(module).empty()) SetModulePort(module, text);
    } else {
      result += 1;
      if (channel && GetChannelType(channel).empty()) SetChannelType(channel, text);
    }
  });
  CloseDevice(module);
  return result;
}

// ---- Start, reopen, stop ------------------------------------------------------------------------

void TUsbEngine::ClearReceive(std::uint8_t module) {
  Module& mod = M(module);
  mod.receiver.Clear();
  mod.receiver.windowEnd = Now64() + kErrorWindowMs;
  mod.overflow.store(false);
  mod.dchan[0].clear();
  mod.dchan[1].clear();
  const std::uint16_t base = static_cast<std::uint16_t>((module - 1) * 32);
  for (std::uint16_t c = base + 1; c <= base + 32; ++c) {
    C(c).windowCount = 0;
    C(c).priSampleCount = 0;
  }
}

void TUsbEngine::DisplaySetup(std::uint8_t module, bool reopen) {
  const std::string version = GetModulePort(module);
  if (HasText(version, "V0.") || HasText(version, "V1.") || HasText(version, "V2.")) return;
  if (HasText(version, "USBm")) {
    DefineUsbModuleGlyph(module, 32, kMarkerGlyph);
    WriteUsbModuleBanner(module, std::string(" QUELDA ") + '\x04' + " Z6ediv");
    return;
  }
  if (!reopen) {
    DefineUsbModuleGlyph(module, 0, kSlotGlyphs[module - 1]);
    DefineUsbModuleGlyph(module, 8, kMarkerGlyph);
    WriteUsbModuleBanner(module, std::string(" QUELDA ") + '\x01' + " K6   " + '\x00');
    return;
  }
  // Only modules 1-4 have their slot glyph in a glyph of their own number: modules 5-8 show the
  // same display as at their start, so no line points at a glyph that was never defined.
  if (module <= 4) {
    const auto g = static_cast<std::uint8_t>(module - 1);
    DefineUsbModuleGlyph(module, static_cast<std::uint8_t>(8 * g), kSlotGlyphs[module - 1]);
    DefineUsbModuleGlyph(module, 32, kMarkerGlyph);
    WriteUsbModuleBanner(module, std::string(" QUELDA ") + '\x04' + " K6   " + static_cast<char>(g));
  } else {
    DefineUsbModuleGlyph(module, 0, kSlotGlyphs[module - 1]);
    DefineUsbModuleGlyph(module, 8, kMarkerGlyph);
    WriteUsbModuleBanner(module, std::string(" QUELDA ") + '\x01' + " K6   " + '\x00');
  }
}

void TUsbEngine::ChannelStartCommands(std::uint8_t module, bool reopen) {
  const std::uint64_t now = Now64();
  const std::uint8_t kind = GetModuleActiveKind(module);
  const std::uint16_t base = static_cast<std::uint16_t>((module - 1) * 32);
  for (std::uint16_t c = base + 1; c <= base + 32; ++c) {
    const std::uint8_t mode = GetChannelControlMode(c);
    if (LevelMode(c)) {
      SetUsbChannelLevel(c);
      C(c).dataDeadline.store(now + kDataDeadlineMs);
    }
    const bool silence = reopen ? SilenceMode(c) : (mode == 15 || mode == 13 || mode == 18);
    if (kind != 'P' && silence) {
      orv::ChannelRecOn(c);
      SetRecHoldOffDeadline(c, SilenceDeadline(c, now));
    }
    if (mode == 23) {
      orv::ChannelRecOn(c);
      C(c).activityTick.store(now + 1000);
    }
    if (!reopen) continue;
    if (GetChannelRecordingActive(c)) {
      C(c).resumeMark.store(1);
      orv::ChannelRecOn(c);
      if (kind == 'P') C(c).resumeMark.store(0);
      SetRecIdleDeadline(c, Tick32(now + kIdleDeadlineMs));
    }
    if (GetChannelPlaybackActive(c)) {
      ResumeUsbChannelPlayback(c);
      C(c).playDeadline.store(now + kPlayDeadlineMs);
    }
    OrScriptEvents(c, kScriptEventUsb);
  }
}

bool TUsbEngine::OpenPaced(std::uint8_t module) {
  Module& mod = M(module);
  const std::uint64_t now = Now64();
  if (now < mod.nextOpen) return false;
  std::string serial = GetModuleActivePort(module);
  while (!serial.empty() && serial.back() == '\0') serial.pop_back();
  if (OpenDevice(module, serial) != kNoHandle || OpenDevice(module, serial) != kNoHandle) {
    mod.openFailures = 0;
    mod.nextOpen = 0;
    return true;
  }
  mod.openFailures = std::min(mod.openFailures + 1, kOpenRetryStepsMax);
  mod.nextOpen = now + std::uint64_t{mod.openFailures} * kOpenRetryStepMs;
  return false;
}

void TUsbEngine::StartInstance(TK6*, std::uint8_t module) {
  if (!ModuleNumber(module)) return;
  Module& mod = M(module);
  // Until a device that did not open is due again, the step does nothing at all.
  if (Now64() < mod.nextOpen) return;
  CloseDevice(module);
  mod.watchdogPending.store(0);
  mod.watchdogDue.store(1);
  ClearReceive(module);
  const std::uint64_t now = Now64();
  mod.lastWatchdog = now;
  mod.lastPriPoll = now;
  mod.reported = mod.receiver.counts;
  if (!OpenPaced(module)) return;
  SetupOpened(module);
  ResetUsbModule(module);
  Pause(100);
  DisplaySetup(module, false);
  ChannelStartCommands(module, false);
  mod.priStatusDeadline.store(Now64() + kPriStatusWaitMs);
  SetModuleState(module, kStateRunning);
}

void TUsbEngine::ReopenUsbInstance(TK6*, std::uint8_t module) {
  if (!ModuleNumber(module)) return;
  Module& mod = M(module);
  if (Now64() < mod.nextOpen) return;
  CloseDevice(module);
  ClearReceive(module);
  mod.lastWatchdog = mod.lastPriPoll = Now64();
  if (!OpenPaced(module)) return;
  SetupOpened(module);
  ResetUsbModule(module);
  Pause(100);
  KickUsbModuleWatchdog(module);
  mod.overflow.store(false);
  mod.watchdogPending.store(0);
  mod.watchdogDue.store(0);
  mod.lastWatchdog = Now64();
  DisplaySetup(module, true);
  ChannelStartCommands(module, true);
  KickUsbModuleWatchdog(module);
  mod.overflow.store(false);
  mod.watchdogPending.store(0);
  mod.watchdogDue.store(0);
  mod.lastWatchdog = Now64();
  mod.priStatusDeadline.store(Now64() + kPriStatusWaitMs);
  SetModuleState(module, kStateRunning);
  IncModuleWatchdog2Count(module);
}

void TUsbEngine::StopInstance(std::uint8_t module) {
  if (!ModuleNumber(module)) return;
  Pause(kResetPauseMs);
  ResetUsbModule(module);
  CloseDevice(module);
  // The next start of the supervisor tries the device at once.
  M(module).openFailures = 0;
  M(module).nextOpen = 0;
}

// ---- The service pass ----------------------------------------------------------------------------

void TUsbEngine::Playback(std::uint8_t module) {
  const std::uint64_t now = Now64();
  const std::uint16_t base = static_cast<std::uint16_t>((module - 1) * 32);
  std::uint8_t block[kPlayBlockMax];
  for (std::uint16_t c = base + 1; c <= base + 32; ++c) {
    if (!GetChannelPlaybackActive(c) || !GetChannelPlaying(c)) continue;
    const std::uint32_t sent = GetChannelPlayedSamples(c);
    if (sent >= GetPlayDataLength(c)) continue;
    if ((now - C(c).playStart.load()) * 8 < sent) continue;
    const std::int64_t h = GetPlayFileHandle(c);
    if (h < 0) continue;
    const std::size_t want = std::min<std::size_t>(kPlayBlockMax, GetPlayDataLength(c) - sent);
    const ssize_t got = ::read(static_cast<int>(h), block, want);
    if (got <= 0) continue;
    AddChannelPlayedSamples(c, static_cast<std::uint32_t>(got));
    (void)Send(module, BuildPlayAudio(ChannelAddress(c), std::span<const std::uint8_t>(block, static_cast<std::size_t>(got))));
    C(c).playDeadline.store(now + kPlayDeadlineMs);
  }
}

void TUsbEngine::ChannelTimers(std::uint8_t module) {
  const std::uint64_t now = Now64();
  const std::uint8_t kind = GetModuleActiveKind(module);
  const std::uint16_t base = static_cast<std::uint16_t>((module - 1) * 32);
  const TDateTime tnow = Now();
  for (std::uint16_t c = base + 1; c <= base + 32; ++c) {
    const std::uint8_t mode = GetChannelControlMode(c);
    if (LevelMode(c) && GetChannelRecordingActive(c)) {
      if (GetChannelRecLevel(c) / 256 > GetChannelHoldLevel(c)) SetRecHoldOffDeadline(c, SilenceDeadline(c, now));
      if (Passed32(GetRecHoldOffDeadline(c), now) && !GetChannelRecPaused(c)) orv::ChannelRecOff(c);
    }
    if (mode == 23) {
      const std::uint64_t t = C(c).activityTick.load();
      if (t != 0 && now >= t) {
        SetChannelRecPaused(c, 1);
        C(c).activityTick.store(0);
      }
    }
    if (kind != 'P' && SilenceMode(c) && Passed32(GetRecHoldOffDeadline(c), now)) SetChannelRecPaused(c, 1);
    if (mode == 18 || mode == 19 || mode == 20) {
      const TDateTime release = GetCallReleaseTime(c);
      if (release != 0 && tnow >= release) {
        if (mode == 18)
          ChannelRecBreak(c);
        else
          orv::ChannelRecOff(c);
        SetCallReleaseTime(c, 0);
      }
    }
    const std::uint64_t p = C(c).pending.load();
    if (PendingCodeOf(p) != 0 && now >= PendingDeadlineOf(p)) {
      if (PendingRetriesOf(p) > 0) {
        SendUsbChannelCmd(PendingCodeOf(p), c);
        C(c).pending.store(PackPending(PendingCodeOf(p), static_cast<std::uint8_t>(PendingRetriesOf(p) - 1),
                                       now + kPendingWaitMs));
      } else {
        C(c).pending.store(0);
      }
    }
  }
}

bool TUsbEngine::DChannelSupervision(std::uint8_t module) {
  const TDateTime tnow = Now();
  const double fiveMin = kDChannelAlarmMs / kMsPerDay;
  const std::uint16_t base = static_cast<std::uint16_t>((module - 1) * 32);
  for (std::uint16_t c = base + 1; c <= base + 32; ++c) {
    const TDateTime a = GetDChannelTimeA(c), b = GetDChannelTimeB(c);
    double& t = C(c).dchanAlarm;
    if (a != 0 && b != 0 && std::fabs(a - b) <= fiveMin) {
      t = 0;
      ClearChannelHold(c);
      Event(85, c, 0);
      Event(85, c, 1);
    } else if ((a != 0 && b != 0) || (a != 0 && tnow - a < fiveMin) || (b != 0 && tnow - b < fiveMin)) {
      if (t != 0 && tnow >= t) {
        t = 0;
        Event(84, c, 0);
        Event(84, c, 1);
        MarkChannelHold(c, (a == 0 || (b != 0 && a < b)) ? 2 : 3);
      } else if (t == 0) {
        t = tnow + fiveMin;
      }
    }
  }
  return true;
}

bool TUsbEngine::CardRecovery(std::uint8_t module) {
  const TDateTime tnow = Now();
  const std::uint16_t base = static_cast<std::uint16_t>((module - 1) * 32);
  const bool pri = GetModuleKind(module) == 'P';
  for (std::uint8_t i = 1; i <= 32; ++i) {
    const TDateTime expiry = GetModuleChannelHoldUntil(module, i);
    if (expiry == 0) continue;
    const std::uint16_t c = static_cast<std::uint16_t>(base + i);
    const std::uint8_t card = static_cast<std::uint8_t>((i - 1) / 8 + 1);
    bool busy = false;
    const std::uint16_t first = pri ? base + 1 : base + (card - 1) * 8 + 1;
    const std::uint16_t last = pri ? base + 32 : first + 7;
    for (std::uint16_t k = first; k <= last && !busy; ++k)
      busy = GetChannelRecordingActive(k) && !GetChannelRecPaused(k);
    // An idle card is recovered at once; a busy one only once its hold has run out, so a call in
    // progress is not cut by a recovery that can wait for it.
    if (busy && tnow < expiry) continue;
    const std::uint8_t step = GetModuleChannelHoldFlag(module, i);
    if (step == 0) {
      ReinitUsbCard(module, card);
      IncModuleChannelHoldFlag(module, i);
    } else if (step == 1) {
      ResetUsbCard(module, card);
      IncModuleChannelHoldFlag(module, i);
    } else {
      SetModuleState(module, kStateReopen);
    }
    const std::uint8_t value = GetModuleChannelHoldValue(module, i);
    if (value == 2 || value == 3) {
      const std::string type = GetChannelType(c);
      if ((c == base + 1 && HasText(type, "ISDN PRA")) || (i % 2 == 1 && HasText(type, "ISDN BRA"))) {
        SetDChannelTimeA(c, tnow);
        SetDChannelTimeB(c, tnow);
      } else {
        SetDChannelTimeA(c, 0);
        SetDChannelTimeB(c, 0);
      }
    }
    SetModuleChannelHoldUntil(module, i, 0);
    SetModuleChannelHoldValue(module, i, 0);
    if (GetModuleState(module) == kStateReopen) return false;
  }
  return true;
}

bool TUsbEngine::Watchdog(std::uint8_t module) {
  Module& mod = M(module);
  const std::uint64_t now = Now64();
  if (now - mod.lastWatchdog < kWatchdogPeriodMs && !mod.watchdogDue.load()) return true;
  if (mod.watchdogPending.load() >= 2) {
    SetModuleState(module, kStateReopen);
    return false;
  }
  KickUsbModuleWatchdog(module);
  mod.watchdogPending.fetch_add(1);
  mod.watchdogDue.store(0);
  mod.lastWatchdog = now;
  const std::uint16_t base = static_cast<std::uint16_t>((module - 1) * 32);
  for (std::uint16_t c = base + 1; c <= base + 32; ++c) {
    if (GetChannelRecordingActive(c) && Passed32(GetRecIdleDeadline(c), now) && !GetChannelRecPaused(c))
      CloseRecordingFile(c);
    if (GetChannelPlaybackActive(c) && now >= C(c).playDeadline.load()) EndPlayback(c);
    if (GetChannelPhoneRing(c) == 255 && Passed32(GetChannelRingDeadline(c), now)) {
      SetChannelPhoneRing(c, 0);
      SetChannelRingCount(c, RingCountFromMs(std::llround((Now() - GetChannelRingStartTime(c)) * kMsPerDay)));
    }
    if (LevelMode(c) && now >= C(c).dataDeadline.load()) {
      SetModuleState(module, kStateReopen);
      return false;
    }
  }
  return true;
}

void TUsbEngine::ServiceUsbInstance(TK6* supervisor, std::uint8_t module) {
  if (!ModuleNumber(module)) return;
  Module& mod = M(module);
  Playback(module);
  bool full = false;
  const std::uint32_t n = ReadWaiting(module, readBuffer_.get(), kReadBufferBytes, full);
  if (full) IncModuleBufferFullCount(module);
  TUsbReceiver& rx = mod.receiver;
  std::uint8_t ports = 0;
  for (std::uint8_t card = 1; card <= 4; ++card)
    if (GetMultiCardPortEnabled(static_cast<std::uint8_t>((module - 1) * 4 + card - 1))) ports |= 1u << (card - 1);
  rx.Configure(GetModuleActiveKind(module), static_cast<std::uint16_t>((module - 1) * 32), ports);
  if (n) rx.Demultiplex(readBuffer_.get(), n);
  const std::uint64_t now = Now64();
  rx.Cut(now, [&](std::uint8_t ring, std::uint16_t channel, std::span<const std::uint8_t> frame) {
    if (OnFrame)
      OnFrame(module, ring, channel, frame);
    else
      HandleFrame(supervisor, module, ring, channel, frame);
  });
  // The status block learns what the pass counted.
  TReceiveCounts& seen = mod.reported;
  const TReceiveCounts& c = rx.counts;
  if (c.bytes != seen.bytes) {
    AddK6BytesReceived(c.bytes - seen.bytes);
    AddK6WindowBytesReceived(static_cast<std::uint32_t>(c.bytes - seen.bytes));
  }
  for (std::uint64_t k = seen.syncErrors; k < c.syncErrors; ++k) IncModuleSyncCount(module);
  for (std::uint64_t k = seen.bufferFull; k < c.bufferFull; ++k) IncModuleBufferFullCount(module);
  for (std::uint64_t k = seen.commands; k < c.commands; ++k) IncK6CommandsReceived();
  if (c.resyncs != seen.resyncs)
    SetModuleLinkQuality(module, GetModuleLinkQuality(module) + static_cast<std::uint32_t>(c.resyncs - seen.resyncs));
  if (c.frameErrors != seen.frameErrors)
    SetModuleErrorFlags(module, GetModuleErrorFlags(module) + static_cast<std::uint32_t>(c.frameErrors - seen.frameErrors));
  seen = c;

  ChannelTimers(module);
  if (GetModuleActiveKind(module) == 'P' && now - mod.lastPriPoll >= kPriPollMs) {
    PollUsbPriState(module);
    mod.lastPriPoll = now;
  }
  if (now >= rx.windowEnd) {
    rx.windowResyncs = rx.windowFrameErrors = 0;
    rx.windowEnd = now + kErrorWindowMs;
  }
  if (mod.overflow.load() || rx.windowResyncs > kErrorWindowLimit || rx.windowFrameErrors > kErrorWindowLimit ||
      (GetModuleActiveKind(module) == 'P' && now >= mod.priStatusDeadline.load())) {
    rx.windowResyncs = rx.windowFrameErrors = 0;
    SetModuleState(module, kStateReopen);
    return;
  }
  (void)DChannelSupervision(module);
  if (!CardRecovery(module)) return;
  (void)Watchdog(module);
}

// ---- State read by the tests --------------------------------------------------------------------

std::int32_t TUsbEngine::Handle(std::uint8_t m) const { return ModuleNumber(m) ? M(m).handle.load() : kNoHandle; }
std::uint8_t TUsbEngine::WatchdogPending(std::uint8_t m) const { return ModuleNumber(m) ? M(m).watchdogPending.load() : 0; }
std::uint8_t TUsbEngine::WatchdogDue(std::uint8_t m) const { return ModuleNumber(m) ? M(m).watchdogDue.load() : 0; }
bool TUsbEngine::Overflow(std::uint8_t m) const { return ModuleNumber(m) && M(m).overflow.load(); }
std::uint64_t TUsbEngine::PriStatusDeadline(std::uint8_t m) const { return ModuleNumber(m) ? M(m).priStatusDeadline.load() : 0; }
std::uint8_t TUsbEngine::PendingCommand(std::uint16_t c) const { return ChannelNumber(c) ? PendingCodeOf(C(c).pending.load()) : 0; }
std::uint8_t TUsbEngine::PendingRetries(std::uint16_t c) const { return ChannelNumber(c) ? PendingRetriesOf(C(c).pending.load()) : 0; }
std::uint64_t TUsbEngine::PendingDeadline(std::uint16_t c) const { return ChannelNumber(c) ? PendingDeadlineOf(C(c).pending.load()) : 0; }
std::uint8_t TUsbEngine::ResumeMark(std::uint16_t c) const { return ChannelNumber(c) ? C(c).resumeMark.load() : 0; }
std::uint64_t TUsbEngine::PlayDeadline(std::uint16_t c) const { return ChannelNumber(c) ? C(c).playDeadline.load() : 0; }
std::uint64_t TUsbEngine::DataDeadline(std::uint16_t c) const { return ChannelNumber(c) ? C(c).dataDeadline.load() : 0; }
std::uint64_t TUsbEngine::ActivityTick(std::uint16_t c) const { return ChannelNumber(c) ? C(c).activityTick.load() : 0; }
double TUsbEngine::DChannelAlarm(std::uint16_t c) const { return ChannelNumber(c) ? C(c).dchanAlarm : 0; }
std::string TUsbEngine::KeyText(std::uint16_t c) const { return ChannelNumber(c) ? C(c).keyText : std::string(); }
const TUsbReceiver* TUsbEngine::Receiver(std::uint8_t m) const { return ModuleNumber(m) ? &M(m).receiver : nullptr; }
TReceiveCounts TUsbEngine::ReceiveCounts(std::uint8_t m) const { return ModuleNumber(m) ? M(m).receiver.counts : TReceiveCounts{}; }

}  // namespace orv::x86
