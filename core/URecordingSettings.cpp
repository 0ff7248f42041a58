#include "core/URecordingSettings.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/USafeConfig.h"
#include "core/USettingsStore.h"

namespace orv {

namespace {

// The block: zero-filled static storage, alive as long as the process.
TRecordingSettings gBlock;

// Guards every field of gBlock, single bytes too: a plain access racing a write would be a data
// race, and the lock is only ever held for a copy.
std::mutex& Lock() { return RecordingSettingsLock(); }
using Guard = std::lock_guard<std::mutex>;

constexpr bool InRange(unsigned n, unsigned first, unsigned last) {
  return n >= first && n <= last;
}
constexpr bool ChannelOk(std::uint16_t c) { return InRange(c, 1, kRecChannels); }

// Texts: the characters are copied out under the lock and converted after it, and a text is
// converted before the lock is taken, so the lock is held only for the copy.
template <std::size_t N>
std::string GetText(const ShortString<N>& s) {
  char buf[N];
  std::size_t n;
  {
    Guard g(Lock());
    n = s.Length();
    std::memcpy(buf, s.data, n);
  }
  return FromAnsi(std::string_view(buf, n));
}

template <std::size_t N>
void SetText(ShortString<N>& s, std::string_view utf8) {
  const std::string ansi = ToAnsi(utf8);
  Guard g(Lock());
  s.SetRaw(ansi);
}

}  // namespace

// Plain fields.
#define ORV_SCALAR(Name, Type)                                  \
  Type Get##Name() {                                            \
    Guard g(Lock());                                            \
    return gBlock.Name;                                         \
  }                                                             \
  void Set##Name(Type v) {                                      \
    Guard g(Lock());                                            \
    gBlock.Name = v;                                            \
  }

#define ORV_STRING(Name)                                                       \
  std::string Get##Name() { return GetText(gBlock.Name); }                     \
  void Set##Name(std::string_view v) { SetText(gBlock.Name, v); }

// Tables indexed first..last (element index - first).
#define ORV_TABLE_SCALAR(Name, Type, IndexType, first, last)    \
  Type Get##Name(IndexType n) {                                 \
    if (!InRange(n, first, last)) return 0;                     \
    Guard g(Lock());                                            \
    return gBlock.Name[n - (first)];                            \
  }                                                             \
  void Set##Name(IndexType n, Type v) {                         \
    if (!InRange(n, first, last)) return;                       \
    Guard g(Lock());                                            \
    gBlock.Name[n - (first)] = v;                               \
  }

#define ORV_TABLE_STRING(Name, IndexType, first, last)          \
  std::string Get##Name(IndexType n) {                          \
    if (!InRange(n, first, last)) return {};                    \
    return GetText(gBlock.Name[n - (first)]);                   \
  }                                                             \
  void Set##Name(IndexType n, std::string_view v) {             \
    if (!InRange(n, first, last)) return;                       \
    SetText(gBlock.Name[n - (first)], v);                       \
  }

// Byte i of a table of fixed-width byte arrays.
#define ORV_TABLE_BYTES(Accessor, Member, IndexType, first, last)                     \
  std::uint8_t Get##Accessor(IndexType n, std::uint8_t i) {                           \
    if (!InRange(n, first, last) || i >= sizeof gBlock.Member[0]) return 0;           \
    Guard g(Lock());                                                                  \
    return gBlock.Member[n - (first)][i];                                             \
  }                                                                                   \
  void Set##Accessor(IndexType n, std::uint8_t i, std::uint8_t v) {                   \
    if (!InRange(n, first, last) || i >= sizeof gBlock.Member[0]) return;             \
    Guard g(Lock());                                                                  \
    gBlock.Member[n - (first)][i] = v;                                                \
  }

// A channel's address: the whole field copied out or in, and its bytes one by one.
#define ORV_CHANNEL_ADDRESS(Member)                                                   \
  bool Read##Member(std::uint16_t c, std::uint8_t* dest) {                            \
    constexpr std::size_t kWidth = sizeof gBlock.Member[0];                           \
    if (!ChannelOk(c)) {                                                              \
      std::memset(dest, 0, kWidth);                                                   \
      return false;                                                                   \
    }                                                                                 \
    Guard g(Lock());                                                                  \
    std::memcpy(dest, gBlock.Member[c - 1], kWidth);                                  \
    return true;                                                                      \
  }                                                                                   \
  bool Write##Member(const std::uint8_t* src, std::uint16_t c) {                      \
    if (!ChannelOk(c)) return false;                                                  \
    Guard g(Lock());                                                                  \
    std::memcpy(gBlock.Member[c - 1], src, sizeof gBlock.Member[0]);                  \
    return true;                                                                      \
  }                                                                                   \
  ORV_TABLE_BYTES(Member##Byte, Member, std::uint16_t, 1, kRecChannels)

#define ORV_CHANNEL_SCALAR(Name, Type) ORV_TABLE_SCALAR(Name, Type, std::uint16_t, 1, kRecChannels)
#define ORV_CHANNEL_STRING(Name) ORV_TABLE_STRING(Name, std::uint16_t, 1, kRecChannels)
#define ORV_MODULE_SCALAR(Name, Type) ORV_TABLE_SCALAR(Name, Type, std::uint8_t, 1, kRecK6Modules)
#define ORV_MODULE_STRING(Name) ORV_TABLE_STRING(Name, std::uint8_t, 1, kRecK6Modules)
#define ORV_MODULE_BYTES(Name) ORV_TABLE_BYTES(Name, Name, std::uint8_t, 1, kRecK6Modules)

// ---- Whole block and file -----------------------------------------------------------------

void ReadRecordingSettings(void* dest) {
  Guard g(Lock());
  std::memcpy(dest, &gBlock, sizeof gBlock);
}

void WriteRecordingSettings(const void* src) {
  Guard g(Lock());
  std::memcpy(&gBlock, src, sizeof gBlock);
}

bool LoadRecordingSettings(const std::string& path) {
  Guard g(Lock());
  return SafeConfigLoad(path, &gBlock, static_cast<std::int32_t>(sizeof gBlock));
}

bool SaveRecordingSettings(const std::string& path) {
  Guard g(Lock());
  return SafeConfigSaveJournalled(path, &gBlock, static_cast<std::int32_t>(sizeof gBlock));
}

void SetRecordingSettingsHeaderId(std::uint8_t id) {
  Guard g(Lock());
  gBlock.HeaderId = id;
}

void SetRecordingSettingsHeaderSize(std::uint32_t size) {
  Guard g(Lock());
  gBlock.HeaderSize = size;
}

namespace {
bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}
}  // namespace

void ApplyRecordingFolderDefaults(const std::string& dataFolder) {
  // Each folder is read and written under the lock, the file system is asked outside it.
  if (!IsDirectory(GetRecBufferDir())) SetRecBufferDir(dataFolder);
  if (!IsDirectory(GetPromptsDir())) SetPromptsDir(dataFolder);
  if (!IsDirectory(GetProgramsDir())) SetProgramsDir(dataFolder);
  if (!IsDirectory(GetRecMainDir()) && !IsDirectory(GetRecSpare1Dir()) &&
      !IsDirectory(GetRecSpare2Dir())) {
    SetRecMainDir(dataFolder);
  }
}

// ---- Header, folders, engine options ------------------------------------------------------

ORV_SCALAR(Autostart, std::uint8_t)
ORV_STRING(RecBufferDir)
ORV_STRING(PlaybackDir)
ORV_STRING(RecMainDir)
ORV_STRING(RecSpare1Dir)
ORV_STRING(RecSpare2Dir)
ORV_STRING(ExportDir)
ORV_STRING(PromptsDir)
ORV_STRING(ProgramsDir)
ORV_STRING(ShareDir)
ORV_STRING(InfoDir)
ORV_STRING(ArchiveDir)
ORV_SCALAR(ProcessPriority, std::uint8_t)
ORV_SCALAR(MainThreadPriority, std::uint8_t)
ORV_SCALAR(K6ThreadPriority, std::uint8_t)
ORV_SCALAR(K5P7ThreadPriority, std::uint8_t)
ORV_SCALAR(W8ThreadPriority, std::uint8_t)
ORV_SCALAR(K6Enabled, std::uint8_t)
ORV_SCALAR(K5Enabled, std::uint8_t)
ORV_SCALAR(W8Enabled, std::uint8_t)
ORV_SCALAR(P7Enabled, std::uint8_t)
ORV_SCALAR(DeleteExpiredCalls, std::uint8_t)
ORV_SCALAR(DeleteExpiredRecordings, std::uint8_t)
ORV_SCALAR(JoinedCallsEnabled, std::uint8_t)
ORV_SCALAR(BillingDelayTime, std::uint8_t)
ORV_SCALAR(AutoExportMode, std::uint8_t)
ORV_SCALAR(AutoDeleteRegistrations, std::uint8_t)
ORV_SCALAR(DeleteRegistrationsAge, std::uint8_t)
ORV_SCALAR(DeleteWhenBufferFull, std::uint8_t)
ORV_SCALAR(RemoteAssistAllowed, std::uint8_t)
ORV_SCALAR(ConsoleWizard, std::uint8_t)
ORV_SCALAR(StartupLevel, std::uint8_t)
ORV_SCALAR(AutoArchive, std::uint8_t)

// ---- Reports and alarms -------------------------------------------------------------------

ORV_SCALAR(ReportInterval, std::uint16_t)
ORV_STRING(ReportFile)
ORV_SCALAR(ReportEmailEnabled, std::uint8_t)
ORV_STRING(ReportSender)
ORV_STRING(ReportSmtpHost)
ORV_STRING(ReportSmtpUser)
ORV_STRING(ReportSmtpPassword)
ORV_SCALAR(ReportSmtpAuth, std::uint8_t)
ORV_STRING(ReportRecipient)
ORV_STRING(ReportSubject)
ORV_SCALAR(AlarmShowMessage, std::uint8_t)
ORV_STRING(AlarmLogFile)
ORV_SCALAR(AlarmEmailEnabled, std::uint8_t)
ORV_STRING(AlarmSender)
ORV_STRING(AlarmSmtpHost)
ORV_STRING(AlarmSmtpUser)
ORV_STRING(AlarmSmtpPassword)
ORV_SCALAR(AlarmSmtpAuth, std::uint8_t)
ORV_STRING(AlarmRecipient)
ORV_STRING(AlarmSubject)
ORV_SCALAR(AlarmOnDiskFull, std::uint8_t)
ORV_SCALAR(AlarmOnK6Link, std::uint8_t)
ORV_SCALAR(AlarmOnK5Link, std::uint8_t)
ORV_SCALAR(AlarmOnP7Link, std::uint8_t)
ORV_SCALAR(AlarmOnW8Error, std::uint8_t)
ORV_SCALAR(AlarmOnPriSync, std::uint8_t)
ORV_SCALAR(AlarmOnBriSync, std::uint8_t)
ORV_SCALAR(AlarmNoRecordingMinutes, std::uint16_t)
ORV_SCALAR(AlarmOnTapiLink, std::uint8_t)
ORV_SCALAR(AlarmOnDatabaseLink, std::uint8_t)

// ---- CTI link and options -----------------------------------------------------------------

ORV_STRING(CtiDriver)
ORV_SCALAR(CtiComPort, std::uint8_t)
ORV_SCALAR(CtiComSpeed, std::uint32_t)
ORV_SCALAR(CtiComParity, std::uint8_t)
ORV_SCALAR(CtiComDataBits, std::uint8_t)
ORV_SCALAR(CtiComStopBits, std::uint8_t)
ORV_STRING(CtiTcpHost)
ORV_SCALAR(CtiTcpPort, std::uint16_t)
ORV_SCALAR(CtiOptions1, std::uint8_t)
ORV_SCALAR(CtiOptions2, std::uint8_t)
ORV_STRING(CtiExtensionsDef)
ORV_STRING(CtiTrunksDef)
ORV_SCALAR(CtiDatabaseLink, std::uint8_t)

// ---- Recording filter ---------------------------------------------------------------------

ORV_SCALAR(RecFilter1Mode, std::uint8_t)
ORV_TABLE_STRING(RecFilter1Mask, std::uint8_t, 1, kRecFilterMasks)
ORV_SCALAR(RecFilter2Mode, std::uint8_t)
ORV_TABLE_STRING(RecFilter2Mask, std::uint8_t, 1, kRecFilterMasks)

// ---- Database connection ------------------------------------------------------------------

ORV_STRING(SqlHost)
ORV_SCALAR(SqlPort, std::uint16_t)
ORV_STRING(SqlUser)
ORV_STRING(SqlPassword)
ORV_SCALAR(CallerIdFromDatabase, std::uint8_t)
ORV_STRING(DChannelTraceDir)

// ---- Number conversion --------------------------------------------------------------------

ORV_SCALAR(CallingNumberDigits, std::uint8_t)
ORV_STRING(DefaultCallingNumber)
ORV_TABLE_STRING(OutgoingNumberRule, std::uint8_t, 1, kRecFilterMasks)
ORV_SCALAR(DdiDigits, std::uint8_t)
ORV_STRING(DefaultDdiNumber)
ORV_TABLE_STRING(IncomingNumberRule, std::uint8_t, 1, kRecFilterMasks)

// ---- Per-channel settings -----------------------------------------------------------------

ORV_CHANNEL_STRING(ChannelType)
ORV_CHANNEL_SCALAR(ChannelControlMode, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelSilenceOff, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelTriggerLevel, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelHoldLevel, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelPabxPairing, std::uint8_t)
ORV_CHANNEL_STRING(ChannelNumber)
ORV_CHANNEL_SCALAR(ChannelMinCallTime, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelDelayTime, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelK5Line, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelIsdnVoipData, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelCompression, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelDynamicCompression, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelTransferTestTime, std::uint8_t)
ORV_CHANNEL_STRING(ChannelCtiLine)
ORV_CHANNEL_SCALAR(ChannelAnalogClip, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelDspFunctions, std::uint8_t)

ORV_CHANNEL_SCALAR(ChannelVoipProtocol, std::uint8_t)
ORV_CHANNEL_ADDRESS(ChannelVoipCtlMac)
ORV_CHANNEL_ADDRESS(ChannelVoipCtlIp4)
ORV_CHANNEL_ADDRESS(ChannelVoipCtlIp6)
ORV_CHANNEL_SCALAR(ChannelVoipCtlCheck, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelVoipCtlPort1, std::uint16_t)
ORV_CHANNEL_SCALAR(ChannelVoipCtlPort2, std::uint16_t)
ORV_CHANNEL_SCALAR(ChannelVoipCtlTransport, std::uint8_t)
ORV_CHANNEL_ADDRESS(ChannelVoipAudioMac)
ORV_CHANNEL_ADDRESS(ChannelVoipAudioIp4)
ORV_CHANNEL_ADDRESS(ChannelVoipAudioIp6)
ORV_CHANNEL_SCALAR(ChannelVoipAudioCheck, std::uint8_t)
ORV_CHANNEL_SCALAR(ChannelVoipAudioTransport, std::uint8_t)
ORV_CHANNEL_STRING(ChannelVoipId)
ORV_CHANNEL_SCALAR(ChannelVoipCtlVlan, std::uint16_t)
ORV_CHANNEL_SCALAR(ChannelVoipAudioVlan, std::uint16_t)

// ---- Modules ------------------------------------------------------------------------------

ORV_MODULE_STRING(ModulePort)
ORV_MODULE_SCALAR(ModuleKind, std::uint8_t)
ORV_MODULE_STRING(ModuleIdentity)
ORV_TABLE_STRING(K5ATRecorderId, std::uint8_t, 1, kRecK5ATRecorders)

TInstConf ReadModuleConfig(std::uint8_t slot) {
  TInstConf conf{};
  if (!InRange(slot, 1, kRecK6Modules)) return conf;
  Guard g(Lock());
  std::memcpy(&conf, &gBlock.ModuleConfig[slot - 1], sizeof conf);
  return conf;
}

void WriteModuleConfig(std::uint8_t slot, const TInstConf& conf) {
  if (!InRange(slot, 1, kRecK6Modules)) return;
  Guard g(Lock());
  std::memcpy(&gBlock.ModuleConfig[slot - 1], &conf, sizeof conf);
}

ORV_MODULE_SCALAR(VoipModuleLcdMode, std::uint8_t)
ORV_MODULE_SCALAR(VoipModuleLanRx, std::uint8_t)
ORV_MODULE_SCALAR(VoipModuleLanTx, std::uint8_t)
ORV_STRING(VoipSipLog)
ORV_STRING(VoipRtpLog)
ORV_STRING(VoipLanLog)

ORV_MODULE_BYTES(VoipModuleNetMac)
ORV_MODULE_SCALAR(VoipModuleNetMode, std::uint8_t)
ORV_MODULE_BYTES(VoipModuleNet4IP)
ORV_MODULE_BYTES(VoipModuleNet4Mask)
ORV_MODULE_BYTES(VoipModuleNet4Gate)
ORV_MODULE_BYTES(VoipModuleNet4Dns1)
ORV_MODULE_BYTES(VoipModuleNet4Dns2)
ORV_MODULE_SCALAR(VoipModuleNetOption1, std::uint8_t)
ORV_MODULE_SCALAR(VoipModuleNetOption2, std::uint8_t)
ORV_MODULE_SCALAR(VoipModuleNetOption3, std::uint8_t)
ORV_MODULE_BYTES(VoipModuleNet6IP)
ORV_MODULE_BYTES(VoipModuleNet6Suffix)
ORV_MODULE_BYTES(VoipModuleNet6Gate)
ORV_MODULE_BYTES(VoipModuleNet6Dns1)
ORV_MODULE_BYTES(VoipModuleNet6Dns2)
ORV_MODULE_SCALAR(VoipModuleNetPort, std::uint16_t)

// P7 slots: one field of the slot's sub-record.
#define ORV_P7_FIELD(Name, Field, Type)                         \
  Type Get##Name(std::uint8_t m) {                              \
    if (!InRange(m, 1, kRecP7Modules)) return 0;                \
    Guard g(Lock());                                            \
    return gBlock.P7Module[m - 1].Field;                        \
  }                                                             \
  void Set##Name(std::uint8_t m, Type v) {                      \
    if (!InRange(m, 1, kRecP7Modules)) return;                  \
    Guard g(Lock());                                            \
    gBlock.P7Module[m - 1].Field = v;                           \
  }

ORV_P7_FIELD(P7ModuleActive, Active, std::uint8_t)
ORV_P7_FIELD(P7ModuleId, Id, std::uint16_t)
ORV_P7_FIELD(P7ModuleFirstChannel, FirstChannel, std::uint8_t)
ORV_P7_FIELD(P7ModulePortCount, PortCount, std::uint8_t)
ORV_P7_FIELD(P7ModuleStatus, Status, std::uint8_t)

std::uint8_t FindOrTakeP7ModuleSlot(std::uint16_t id) {
  if (id == 0) return 0;
  Guard g(Lock());
  for (int m = 0; m < kRecP7Modules; ++m) {
    if (gBlock.P7Module[m].Id == id) return static_cast<std::uint8_t>(m + 1);
  }
  for (int m = 0; m < kRecP7Modules; ++m) {
    TP7ModuleSlot& s = gBlock.P7Module[m];
    if (s.Id != 0) continue;
    s.Active = 0;
    s.Id = id;
    s.FirstChannel = 0;
    s.PortCount = 0;
    s.Status = 0;
    return static_cast<std::uint8_t>(m + 1);
  }
  return 0;
}

ORV_TABLE_SCALAR(MultiCardPortEnabled, std::uint8_t, std::uint8_t, 0, kRecMultiCardPorts - 1)

}  // namespace orv
