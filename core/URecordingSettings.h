#pragma once
// The recording settings block: one fixed-layout record per process holding the system-wide,
// per-channel and per-module settings of the recording server. Stored whole as Nagrywanie.K5P and
// sent whole to clients, so the layout below is the file format byte for byte.
//
// Every accessor takes the block's lock for the copy in or out. Numbers that reach an accessor from
// a client (channel, module slot, mask, byte position) are checked: out of range, a getter returns
// 0 or an empty text and a setter writes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ShortString.h"

namespace orv {

inline constexpr std::size_t kRecordingSettingsSize = 125619;
inline constexpr char kRecordingSettingsFile[] = "Nagrywanie.K5P";
inline constexpr int kRecChannels = 256;     // channels 1-256
inline constexpr int kRecK6Modules = 8;      // K6 module slots 1-8
inline constexpr int kRecK5ATRecorders = 8;  // K5AT recorders 1-8
inline constexpr int kRecP7Modules = 16;     // P7 module slots 1-16
inline constexpr int kRecFilterMasks = 8;    // filter masks and number rules 1-8
inline constexpr int kRecMultiCardPorts = 16;  // multichannel card ports 0-15

#pragma pack(push, 1)

// The configuration a K6 module reports about itself.
struct TInstConf {
  std::uint8_t roSubProt[8];
  std::uint8_t ouSubProt[8];
  std::uint8_t chCardStr[8];   // first channel of each card position
  std::uint8_t chCardCnt[8];   // channels of each card position
  std::uint8_t chCardTyp[8];   // type code of each card position
  std::uint8_t chVoIPStr;      // first VoIP channel, counted from 0
  std::uint8_t chVoIPCnt;
  std::uint8_t TotalChan;
  std::uint8_t Granul;
  ShortString<32> ChanType[256];  // the first TotalChan used
};

// One P7 line-control module as it reported itself.
struct TP7ModuleSlot {
  std::uint8_t Active;        // its port events drive channels only when set
  std::uint16_t Id;           // 12 bits used; 0 = free slot
  std::uint8_t FirstChannel;  // port p drives channel FirstChannel + p + 1
  std::uint8_t PortCount;
  std::uint8_t Status;
};

struct TRecordingSettings {
  std::uint8_t HeaderId;
  std::uint32_t HeaderSize;
  std::uint8_t Autostart;

  // Per-channel settings, first group: element c - 1 belongs to channel c.
  ShortString<40> ChannelType[256];
  std::uint8_t ChannelControlMode[256];
  std::uint8_t ChannelSilenceOff[256];
  std::uint8_t ChannelTriggerLevel[256];
  std::uint8_t ChannelHoldLevel[256];
  std::uint8_t ChannelPabxPairing[256];
  ShortString<16> ChannelNumber[256];
  std::uint8_t ChannelMinCallTime[256];
  std::uint8_t ChannelDelayTime[256];
  std::uint8_t ChannelK5Line[256];
  std::uint8_t ChannelIsdnVoipData[256];
  std::uint8_t ChannelCompression[256];
  std::uint8_t ChannelDynamicCompression[256];
  std::uint8_t ChannelTransferTestTime[256];
  ShortString<8> ChannelCtiLine[256];
  std::uint8_t ChannelAnalogClip[256];
  std::uint8_t ChannelDspFunctions[256];

  // Module descriptions and identities.
  ShortString<40> ModulePort[8];
  ShortString<16> FormerModuleIdentity[8];  // only the upgrade of an older file reads them
  ShortString<16> K5ATRecorderId[8];
  std::uint8_t ModuleKind[8];

  // Folders.
  ShortString<255> RecBufferDir;
  ShortString<255> PlaybackDir;
  ShortString<255> RecMainDir;
  ShortString<255> RecSpare1Dir;
  ShortString<255> RecSpare2Dir;
  ShortString<255> ExportDir;
  ShortString<255> PromptsDir;
  ShortString<255> ProgramsDir;
  ShortString<255> ShareDir;
  ShortString<255> InfoDir;
  ShortString<255> ArchiveDir;

  // Engine options.
  std::uint8_t ProcessPriority;
  std::uint8_t MainThreadPriority;
  std::uint8_t K6ThreadPriority;
  std::uint8_t K5P7ThreadPriority;
  std::uint8_t W8ThreadPriority;
  std::uint8_t K6Enabled;
  std::uint8_t K5Enabled;
  std::uint8_t W8Enabled;
  std::uint8_t P7Enabled;
  std::uint8_t DeleteExpiredCalls;
  std::uint8_t DeleteExpiredRecordings;
  std::uint8_t JoinedCallsEnabled;
  std::uint8_t BillingDelayTime;
  std::uint8_t AutoExportMode;
  std::uint8_t AutoDeleteRegistrations;
  std::uint8_t DeleteRegistrationsAge;
  std::uint8_t DeleteWhenBufferFull;
  std::uint8_t RemoteAssistAllowed;
  std::uint8_t ConsoleWizard;
  std::uint8_t StartupLevel;
  std::uint8_t MultiCardPortEnabled[16];
  std::uint8_t Reserved24202[240];  // carried unchanged
  std::uint8_t AutoArchive;
  TP7ModuleSlot P7Module[16];

  // Periodic report and alarms.
  std::uint16_t ReportInterval;
  ShortString<255> ReportFile;
  std::uint8_t ReportEmailEnabled;
  ShortString<127> ReportSender;
  ShortString<63> ReportSmtpHost;
  ShortString<63> ReportSmtpUser;
  ShortString<63> ReportSmtpPassword;
  std::uint8_t ReportSmtpAuth;
  ShortString<127> ReportRecipient;
  ShortString<127> ReportSubject;
  std::uint8_t AlarmShowMessage;
  ShortString<255> AlarmLogFile;
  std::uint8_t AlarmEmailEnabled;
  ShortString<127> AlarmSender;
  ShortString<63> AlarmSmtpHost;
  ShortString<63> AlarmSmtpUser;
  ShortString<63> AlarmSmtpPassword;
  std::uint8_t AlarmSmtpAuth;
  ShortString<127> AlarmRecipient;
  ShortString<127> AlarmSubject;
  std::uint8_t AlarmOnDiskFull;
  std::uint8_t AlarmOnK6Link;
  std::uint8_t AlarmOnK5Link;
  std::uint8_t AlarmOnP7Link;
  std::uint8_t AlarmOnW8Error;
  std::uint8_t AlarmOnPriSync;
  std::uint8_t AlarmOnBriSync;
  std::uint16_t AlarmNoRecordingMinutes;
  std::uint8_t AlarmOnTapiLink;
  std::uint8_t AlarmOnDatabaseLink;

  // CTI link.
  ShortString<64> CtiDriver;
  std::uint8_t CtiComPort;
  std::uint32_t CtiComSpeed;
  std::uint8_t CtiComParity;
  std::uint8_t CtiComDataBits;
  std::uint8_t CtiComStopBits;
  ShortString<64> CtiTcpHost;
  std::uint16_t CtiTcpPort;
  std::uint8_t CtiOptions1;

  // Recording filter.
  std::uint8_t RecFilter1Mode;
  ShortString<255> RecFilter1Mask[8];
  std::uint8_t RecFilter2Mode;
  ShortString<255> RecFilter2Mask[8];
  std::uint8_t Reserved30460;

  // Database connection.
  ShortString<32> SqlHost;
  std::uint16_t SqlPort;
  ShortString<32> SqlUser;
  ShortString<32> SqlPassword;
  ShortString<32> Reserved30562;  // filled only by the upgrade of the oldest file
  std::uint8_t Reserved30595[3];
  std::uint8_t CallerIdFromDatabase;

  // CTI options.
  std::uint8_t CtiOptions2;
  ShortString<128> CtiExtensionsDef;
  ShortString<128> CtiTrunksDef;
  std::uint8_t CtiDatabaseLink;
  ShortString<128> DChannelTraceDir;

  // Number conversion.
  std::uint8_t CallingNumberDigits;
  ShortString<16> DefaultCallingNumber;
  ShortString<255> OutgoingNumberRule[8];
  std::uint8_t DdiDigits;
  ShortString<16> DefaultDdiNumber;
  ShortString<255> IncomingNumberRule[8];

  // Per-channel VoIP settings.
  std::uint8_t ChannelVoipProtocol[256];
  std::uint8_t ChannelVoipCtlMac[256][6];
  std::uint8_t ChannelVoipCtlIp4[256][4];
  std::uint8_t ChannelVoipCtlIp6[256][16];
  std::uint8_t ChannelVoipCtlCheck[256];
  std::uint16_t ChannelVoipCtlPort1[256];
  std::uint16_t ChannelVoipCtlPort2[256];
  std::uint8_t ChannelVoipCtlTransport[256];
  std::uint8_t ChannelVoipAudioMac[256][6];
  std::uint8_t ChannelVoipAudioIp4[256][4];
  std::uint8_t ChannelVoipAudioIp6[256][16];
  std::uint8_t ChannelVoipAudioCheck[256];
  std::uint8_t ChannelVoipAudioTransport[256];
  ShortString<16> ChannelVoipId[256];

  // VoIP module modes and trace paths.
  std::uint8_t VoipModuleLcdMode[8];
  std::uint8_t VoipModuleLanRx[8];
  std::uint8_t VoipModuleLanTx[8];
  ShortString<128> VoipSipLog;
  ShortString<128> VoipRtpLog;
  ShortString<128> VoipLanLog;

  // K6 modules: configurations, identities, network settings.
  TInstConf ModuleConfig[8];
  ShortString<32> ModuleIdentity[8];
  std::uint8_t VoipModuleNetMac[8][6];
  std::uint8_t VoipModuleNetMode[8];
  std::uint8_t VoipModuleNet4IP[8][4];
  std::uint8_t VoipModuleNet4Mask[8][4];
  std::uint8_t VoipModuleNet4Gate[8][4];
  std::uint8_t VoipModuleNet4Dns1[8][4];
  std::uint8_t VoipModuleNet4Dns2[8][4];
  std::uint8_t VoipModuleNetOption1[8];
  std::uint8_t VoipModuleNetOption2[8];
  std::uint8_t VoipModuleNetOption3[8];
  std::uint8_t VoipModuleNet6IP[8][16];
  std::uint8_t VoipModuleNet6Suffix[8][16];
  std::uint8_t VoipModuleNet6Gate[8][16];
  std::uint8_t VoipModuleNet6Dns1[8][16];
  std::uint8_t VoipModuleNet6Dns2[8][16];
  std::uint16_t VoipModuleNetPort[8];

  // Per-channel VLAN numbers.
  std::uint16_t ChannelVoipCtlVlan[256];
  std::uint16_t ChannelVoipAudioVlan[256];
};

#pragma pack(pop)

static_assert(sizeof(TInstConf) == 8492);
static_assert(offsetof(TInstConf, ouSubProt) == 8);
static_assert(offsetof(TInstConf, chCardStr) == 16);
static_assert(offsetof(TInstConf, chCardCnt) == 24);
static_assert(offsetof(TInstConf, chCardTyp) == 32);
static_assert(offsetof(TInstConf, chVoIPStr) == 40);
static_assert(offsetof(TInstConf, chVoIPCnt) == 41);
static_assert(offsetof(TInstConf, TotalChan) == 42);
static_assert(offsetof(TInstConf, Granul) == 43);
static_assert(offsetof(TInstConf, ChanType) == 44);

static_assert(sizeof(TP7ModuleSlot) == 6);
static_assert(offsetof(TP7ModuleSlot, Id) == 1);
static_assert(offsetof(TP7ModuleSlot, FirstChannel) == 3);
static_assert(offsetof(TP7ModuleSlot, PortCount) == 4);
static_assert(offsetof(TP7ModuleSlot, Status) == 5);

#define ORV_REC_AT(field, offset) \
  static_assert(offsetof(TRecordingSettings, field) == (offset), #field " lies at " #offset)
static_assert(sizeof(TRecordingSettings) == kRecordingSettingsSize);
ORV_REC_AT(HeaderId, 0);
ORV_REC_AT(HeaderSize, 1);
ORV_REC_AT(Autostart, 5);
ORV_REC_AT(ChannelType, 6);
ORV_REC_AT(ChannelControlMode, 10502);
ORV_REC_AT(ChannelSilenceOff, 10758);
ORV_REC_AT(ChannelTriggerLevel, 11014);
ORV_REC_AT(ChannelHoldLevel, 11270);
ORV_REC_AT(ChannelPabxPairing, 11526);
ORV_REC_AT(ChannelNumber, 11782);
ORV_REC_AT(ChannelMinCallTime, 16134);
ORV_REC_AT(ChannelDelayTime, 16390);
ORV_REC_AT(ChannelK5Line, 16646);
ORV_REC_AT(ChannelIsdnVoipData, 16902);
ORV_REC_AT(ChannelCompression, 17158);
ORV_REC_AT(ChannelDynamicCompression, 17414);
ORV_REC_AT(ChannelTransferTestTime, 17670);
ORV_REC_AT(ChannelCtiLine, 17926);
ORV_REC_AT(ChannelAnalogClip, 20230);
ORV_REC_AT(ChannelDspFunctions, 20486);
ORV_REC_AT(ModulePort, 20742);
ORV_REC_AT(FormerModuleIdentity, 21070);
ORV_REC_AT(K5ATRecorderId, 21206);
ORV_REC_AT(ModuleKind, 21342);
ORV_REC_AT(RecBufferDir, 21350);
ORV_REC_AT(PlaybackDir, 21606);
ORV_REC_AT(RecMainDir, 21862);
ORV_REC_AT(RecSpare1Dir, 22118);
ORV_REC_AT(RecSpare2Dir, 22374);
ORV_REC_AT(ExportDir, 22630);
ORV_REC_AT(PromptsDir, 22886);
ORV_REC_AT(ProgramsDir, 23142);
ORV_REC_AT(ShareDir, 23398);
ORV_REC_AT(InfoDir, 23654);
ORV_REC_AT(ArchiveDir, 23910);
ORV_REC_AT(ProcessPriority, 24166);
ORV_REC_AT(MainThreadPriority, 24167);
ORV_REC_AT(K6ThreadPriority, 24168);
ORV_REC_AT(K5P7ThreadPriority, 24169);
ORV_REC_AT(W8ThreadPriority, 24170);
ORV_REC_AT(K6Enabled, 24171);
ORV_REC_AT(K5Enabled, 24172);
ORV_REC_AT(W8Enabled, 24173);
ORV_REC_AT(P7Enabled, 24174);
ORV_REC_AT(DeleteExpiredCalls, 24175);
ORV_REC_AT(DeleteExpiredRecordings, 24176);
ORV_REC_AT(JoinedCallsEnabled, 24177);
ORV_REC_AT(BillingDelayTime, 24178);
ORV_REC_AT(AutoExportMode, 24179);
ORV_REC_AT(AutoDeleteRegistrations, 24180);
ORV_REC_AT(DeleteRegistrationsAge, 24181);
ORV_REC_AT(DeleteWhenBufferFull, 24182);
ORV_REC_AT(RemoteAssistAllowed, 24183);
ORV_REC_AT(ConsoleWizard, 24184);
ORV_REC_AT(StartupLevel, 24185);
ORV_REC_AT(MultiCardPortEnabled, 24186);
ORV_REC_AT(Reserved24202, 24202);
ORV_REC_AT(AutoArchive, 24442);
ORV_REC_AT(P7Module, 24443);
ORV_REC_AT(ReportInterval, 24539);
ORV_REC_AT(ReportFile, 24541);
ORV_REC_AT(ReportEmailEnabled, 24797);
ORV_REC_AT(ReportSender, 24798);
ORV_REC_AT(ReportSmtpHost, 24926);
ORV_REC_AT(ReportSmtpUser, 24990);
ORV_REC_AT(ReportSmtpPassword, 25054);
ORV_REC_AT(ReportSmtpAuth, 25118);
ORV_REC_AT(ReportRecipient, 25119);
ORV_REC_AT(ReportSubject, 25247);
ORV_REC_AT(AlarmShowMessage, 25375);
ORV_REC_AT(AlarmLogFile, 25376);
ORV_REC_AT(AlarmEmailEnabled, 25632);
ORV_REC_AT(AlarmSender, 25633);
ORV_REC_AT(AlarmSmtpHost, 25761);
ORV_REC_AT(AlarmSmtpUser, 25825);
ORV_REC_AT(AlarmSmtpPassword, 25889);
ORV_REC_AT(AlarmSmtpAuth, 25953);
ORV_REC_AT(AlarmRecipient, 25954);
ORV_REC_AT(AlarmSubject, 26082);
ORV_REC_AT(AlarmOnDiskFull, 26210);
ORV_REC_AT(AlarmOnK6Link, 26211);
ORV_REC_AT(AlarmOnK5Link, 26212);
ORV_REC_AT(AlarmOnP7Link, 26213);
ORV_REC_AT(AlarmOnW8Error, 26214);
ORV_REC_AT(AlarmOnPriSync, 26215);
ORV_REC_AT(AlarmOnBriSync, 26216);
ORV_REC_AT(AlarmNoRecordingMinutes, 26217);
ORV_REC_AT(AlarmOnTapiLink, 26219);
ORV_REC_AT(AlarmOnDatabaseLink, 26220);
ORV_REC_AT(CtiDriver, 26221);
ORV_REC_AT(CtiComPort, 26286);
ORV_REC_AT(CtiComSpeed, 26287);
ORV_REC_AT(CtiComParity, 26291);
ORV_REC_AT(CtiComDataBits, 26292);
ORV_REC_AT(CtiComStopBits, 26293);
ORV_REC_AT(CtiTcpHost, 26294);
ORV_REC_AT(CtiTcpPort, 26359);
ORV_REC_AT(CtiOptions1, 26361);
ORV_REC_AT(RecFilter1Mode, 26362);
ORV_REC_AT(RecFilter1Mask, 26363);
ORV_REC_AT(RecFilter2Mode, 28411);
ORV_REC_AT(RecFilter2Mask, 28412);
ORV_REC_AT(Reserved30460, 30460);
ORV_REC_AT(SqlHost, 30461);
ORV_REC_AT(SqlPort, 30494);
ORV_REC_AT(SqlUser, 30496);
ORV_REC_AT(SqlPassword, 30529);
ORV_REC_AT(Reserved30562, 30562);
ORV_REC_AT(Reserved30595, 30595);
ORV_REC_AT(CallerIdFromDatabase, 30598);
ORV_REC_AT(CtiOptions2, 30599);
ORV_REC_AT(CtiExtensionsDef, 30600);
ORV_REC_AT(CtiTrunksDef, 30729);
ORV_REC_AT(CtiDatabaseLink, 30858);
ORV_REC_AT(DChannelTraceDir, 30859);
ORV_REC_AT(CallingNumberDigits, 30988);
ORV_REC_AT(DefaultCallingNumber, 30989);
ORV_REC_AT(OutgoingNumberRule, 31006);
ORV_REC_AT(DdiDigits, 33054);
ORV_REC_AT(DefaultDdiNumber, 33055);
ORV_REC_AT(IncomingNumberRule, 33072);
ORV_REC_AT(ChannelVoipProtocol, 35120);
ORV_REC_AT(ChannelVoipCtlMac, 35376);
ORV_REC_AT(ChannelVoipCtlIp4, 36912);
ORV_REC_AT(ChannelVoipCtlIp6, 37936);
ORV_REC_AT(ChannelVoipCtlCheck, 42032);
ORV_REC_AT(ChannelVoipCtlPort1, 42288);
ORV_REC_AT(ChannelVoipCtlPort2, 42800);
ORV_REC_AT(ChannelVoipCtlTransport, 43312);
ORV_REC_AT(ChannelVoipAudioMac, 43568);
ORV_REC_AT(ChannelVoipAudioIp4, 45104);
ORV_REC_AT(ChannelVoipAudioIp6, 46128);
ORV_REC_AT(ChannelVoipAudioCheck, 50224);
ORV_REC_AT(ChannelVoipAudioTransport, 50480);
ORV_REC_AT(ChannelVoipId, 50736);
ORV_REC_AT(VoipModuleLcdMode, 55088);
ORV_REC_AT(VoipModuleLanRx, 55096);
ORV_REC_AT(VoipModuleLanTx, 55104);
ORV_REC_AT(VoipSipLog, 55112);
ORV_REC_AT(VoipRtpLog, 55241);
ORV_REC_AT(VoipLanLog, 55370);
ORV_REC_AT(ModuleConfig, 55499);
ORV_REC_AT(ModuleIdentity, 123435);
ORV_REC_AT(VoipModuleNetMac, 123699);
ORV_REC_AT(VoipModuleNetMode, 123747);
ORV_REC_AT(VoipModuleNet4IP, 123755);
ORV_REC_AT(VoipModuleNet4Mask, 123787);
ORV_REC_AT(VoipModuleNet4Gate, 123819);
ORV_REC_AT(VoipModuleNet4Dns1, 123851);
ORV_REC_AT(VoipModuleNet4Dns2, 123883);
ORV_REC_AT(VoipModuleNetOption1, 123915);
ORV_REC_AT(VoipModuleNetOption2, 123923);
ORV_REC_AT(VoipModuleNetOption3, 123931);
ORV_REC_AT(VoipModuleNet6IP, 123939);
ORV_REC_AT(VoipModuleNet6Suffix, 124067);
ORV_REC_AT(VoipModuleNet6Gate, 124195);
ORV_REC_AT(VoipModuleNet6Dns1, 124323);
ORV_REC_AT(VoipModuleNet6Dns2, 124451);
ORV_REC_AT(VoipModuleNetPort, 124579);
ORV_REC_AT(ChannelVoipCtlVlan, 124595);
ORV_REC_AT(ChannelVoipAudioVlan, 125107);
#undef ORV_REC_AT

// ---- Whole block and file -----------------------------------------------------------------

// Copies all 125,619 bytes out to dest, or in from src.
void ReadRecordingSettings(void* dest);
void WriteRecordingSettings(const void* src);
// Loads or saves the block through the safe-config store (the path is the data folder +
// kRecordingSettingsFile). A failed load leaves what the store left in the block (the start-up's
// upgrade chain decides whether the file is damaged); a failed save is journalled.
[[nodiscard]] bool LoadRecordingSettings(const std::string& path);
[[nodiscard]] bool SaveRecordingSettings(const std::string& path);
// Header bytes, written just before the block is sent to a client.
void SetRecordingSettingsHeaderId(std::uint8_t id);
void SetRecordingSettingsHeaderSize(std::uint32_t size);
// Replaces the folders that are needed and missing by the data folder: the buffer, prompts and
// programs folders when empty or not an existing directory, and the main recordings folder when
// none of the three recordings folders is an existing directory.
void ApplyRecordingFolderDefaults(const std::string& dataFolder);

// ---- Header, folders, engine options ------------------------------------------------------

std::uint8_t GetAutostart();
void SetAutostart(std::uint8_t v);

std::string GetRecBufferDir();
void SetRecBufferDir(std::string_view v);
std::string GetPlaybackDir();
void SetPlaybackDir(std::string_view v);
std::string GetRecMainDir();
void SetRecMainDir(std::string_view v);
std::string GetRecSpare1Dir();
void SetRecSpare1Dir(std::string_view v);
std::string GetRecSpare2Dir();
void SetRecSpare2Dir(std::string_view v);
std::string GetExportDir();
void SetExportDir(std::string_view v);
std::string GetPromptsDir();
void SetPromptsDir(std::string_view v);
std::string GetProgramsDir();
void SetProgramsDir(std::string_view v);
std::string GetShareDir();
void SetShareDir(std::string_view v);
std::string GetInfoDir();
void SetInfoDir(std::string_view v);
std::string GetArchiveDir();
void SetArchiveDir(std::string_view v);

std::uint8_t GetProcessPriority();
void SetProcessPriority(std::uint8_t v);
std::uint8_t GetMainThreadPriority();
void SetMainThreadPriority(std::uint8_t v);
std::uint8_t GetK6ThreadPriority();
void SetK6ThreadPriority(std::uint8_t v);
std::uint8_t GetK5P7ThreadPriority();
void SetK5P7ThreadPriority(std::uint8_t v);
std::uint8_t GetW8ThreadPriority();
void SetW8ThreadPriority(std::uint8_t v);
std::uint8_t GetK6Enabled();
void SetK6Enabled(std::uint8_t v);
std::uint8_t GetK5Enabled();
void SetK5Enabled(std::uint8_t v);
std::uint8_t GetW8Enabled();
void SetW8Enabled(std::uint8_t v);
std::uint8_t GetP7Enabled();
void SetP7Enabled(std::uint8_t v);
std::uint8_t GetDeleteExpiredCalls();
void SetDeleteExpiredCalls(std::uint8_t v);
std::uint8_t GetDeleteExpiredRecordings();
void SetDeleteExpiredRecordings(std::uint8_t v);
std::uint8_t GetJoinedCallsEnabled();
void SetJoinedCallsEnabled(std::uint8_t v);
std::uint8_t GetBillingDelayTime();
void SetBillingDelayTime(std::uint8_t v);
std::uint8_t GetAutoExportMode();
void SetAutoExportMode(std::uint8_t v);
std::uint8_t GetAutoDeleteRegistrations();
void SetAutoDeleteRegistrations(std::uint8_t v);
std::uint8_t GetDeleteRegistrationsAge();
void SetDeleteRegistrationsAge(std::uint8_t v);
std::uint8_t GetDeleteWhenBufferFull();
void SetDeleteWhenBufferFull(std::uint8_t v);
std::uint8_t GetRemoteAssistAllowed();
void SetRemoteAssistAllowed(std::uint8_t v);
std::uint8_t GetConsoleWizard();
void SetConsoleWizard(std::uint8_t v);
std::uint8_t GetStartupLevel();
void SetStartupLevel(std::uint8_t v);
std::uint8_t GetAutoArchive();
void SetAutoArchive(std::uint8_t v);

// ---- Reports and alarms -------------------------------------------------------------------

std::uint16_t GetReportInterval();
void SetReportInterval(std::uint16_t v);
std::string GetReportFile();
void SetReportFile(std::string_view v);
std::uint8_t GetReportEmailEnabled();
void SetReportEmailEnabled(std::uint8_t v);
std::string GetReportSender();
void SetReportSender(std::string_view v);
std::string GetReportSmtpHost();
void SetReportSmtpHost(std::string_view v);
std::string GetReportSmtpUser();
void SetReportSmtpUser(std::string_view v);
std::string GetReportSmtpPassword();
void SetReportSmtpPassword(std::string_view v);
std::uint8_t GetReportSmtpAuth();
void SetReportSmtpAuth(std::uint8_t v);
std::string GetReportRecipient();
void SetReportRecipient(std::string_view v);
std::string GetReportSubject();
void SetReportSubject(std::string_view v);

std::uint8_t GetAlarmShowMessage();
void SetAlarmShowMessage(std::uint8_t v);
std::string GetAlarmLogFile();
void SetAlarmLogFile(std::string_view v);
std::uint8_t GetAlarmEmailEnabled();
void SetAlarmEmailEnabled(std::uint8_t v);
std::string GetAlarmSender();
void SetAlarmSender(std::string_view v);
std::string GetAlarmSmtpHost();
void SetAlarmSmtpHost(std::string_view v);
std::string GetAlarmSmtpUser();
void SetAlarmSmtpUser(std::string_view v);
std::string GetAlarmSmtpPassword();
void SetAlarmSmtpPassword(std::string_view v);
std::uint8_t GetAlarmSmtpAuth();
void SetAlarmSmtpAuth(std::uint8_t v);
std::string GetAlarmRecipient();
void SetAlarmRecipient(std::string_view v);
std::string GetAlarmSubject();
void SetAlarmSubject(std::string_view v);
std::uint8_t GetAlarmOnDiskFull();
void SetAlarmOnDiskFull(std::uint8_t v);
std::uint8_t GetAlarmOnK6Link();
void SetAlarmOnK6Link(std::uint8_t v);
std::uint8_t GetAlarmOnK5Link();
void SetAlarmOnK5Link(std::uint8_t v);
std::uint8_t GetAlarmOnP7Link();
void SetAlarmOnP7Link(std::uint8_t v);
std::uint8_t GetAlarmOnW8Error();
void SetAlarmOnW8Error(std::uint8_t v);
std::uint8_t GetAlarmOnPriSync();
void SetAlarmOnPriSync(std::uint8_t v);
std::uint8_t GetAlarmOnBriSync();
void SetAlarmOnBriSync(std::uint8_t v);
std::uint16_t GetAlarmNoRecordingMinutes();
void SetAlarmNoRecordingMinutes(std::uint16_t v);
std::uint8_t GetAlarmOnTapiLink();
void SetAlarmOnTapiLink(std::uint8_t v);
std::uint8_t GetAlarmOnDatabaseLink();
void SetAlarmOnDatabaseLink(std::uint8_t v);

// ---- CTI link and options -----------------------------------------------------------------

std::string GetCtiDriver();
void SetCtiDriver(std::string_view v);
std::uint8_t GetCtiComPort();
void SetCtiComPort(std::uint8_t v);
std::uint32_t GetCtiComSpeed();
void SetCtiComSpeed(std::uint32_t v);
std::uint8_t GetCtiComParity();
void SetCtiComParity(std::uint8_t v);
std::uint8_t GetCtiComDataBits();
void SetCtiComDataBits(std::uint8_t v);
std::uint8_t GetCtiComStopBits();
void SetCtiComStopBits(std::uint8_t v);
std::string GetCtiTcpHost();
void SetCtiTcpHost(std::string_view v);
std::uint16_t GetCtiTcpPort();
void SetCtiTcpPort(std::uint16_t v);
std::uint8_t GetCtiOptions1();
void SetCtiOptions1(std::uint8_t v);
std::uint8_t GetCtiOptions2();
void SetCtiOptions2(std::uint8_t v);
std::string GetCtiExtensionsDef();
void SetCtiExtensionsDef(std::string_view v);
std::string GetCtiTrunksDef();
void SetCtiTrunksDef(std::string_view v);
std::uint8_t GetCtiDatabaseLink();
void SetCtiDatabaseLink(std::uint8_t v);

// ---- Recording filter (masks 1-8) ---------------------------------------------------------

std::uint8_t GetRecFilter1Mode();
void SetRecFilter1Mode(std::uint8_t v);
std::string GetRecFilter1Mask(std::uint8_t mask);
void SetRecFilter1Mask(std::uint8_t mask, std::string_view v);
std::uint8_t GetRecFilter2Mode();
void SetRecFilter2Mode(std::uint8_t v);
std::string GetRecFilter2Mask(std::uint8_t mask);
void SetRecFilter2Mask(std::uint8_t mask, std::string_view v);

// ---- Database connection ------------------------------------------------------------------

std::string GetSqlHost();
void SetSqlHost(std::string_view v);
std::uint16_t GetSqlPort();
void SetSqlPort(std::uint16_t v);
std::string GetSqlUser();
void SetSqlUser(std::string_view v);
std::string GetSqlPassword();
void SetSqlPassword(std::string_view v);
std::uint8_t GetCallerIdFromDatabase();
void SetCallerIdFromDatabase(std::uint8_t v);
std::string GetDChannelTraceDir();
void SetDChannelTraceDir(std::string_view v);

// ---- Number conversion (rules 1-8) --------------------------------------------------------

std::uint8_t GetCallingNumberDigits();
void SetCallingNumberDigits(std::uint8_t v);
std::string GetDefaultCallingNumber();
void SetDefaultCallingNumber(std::string_view v);
std::string GetOutgoingNumberRule(std::uint8_t rule);
void SetOutgoingNumberRule(std::uint8_t rule, std::string_view v);
std::uint8_t GetDdiDigits();
void SetDdiDigits(std::uint8_t v);
std::string GetDefaultDdiNumber();
void SetDefaultDdiNumber(std::string_view v);
std::string GetIncomingNumberRule(std::uint8_t rule);
void SetIncomingNumberRule(std::uint8_t rule, std::string_view v);

// ---- Per-channel settings (channel 1-256) -------------------------------------------------

std::string GetChannelType(std::uint16_t channel);
void SetChannelType(std::uint16_t channel, std::string_view v);
std::uint8_t GetChannelControlMode(std::uint16_t channel);
void SetChannelControlMode(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelSilenceOff(std::uint16_t channel);
void SetChannelSilenceOff(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelTriggerLevel(std::uint16_t channel);
void SetChannelTriggerLevel(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelHoldLevel(std::uint16_t channel);
void SetChannelHoldLevel(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelPabxPairing(std::uint16_t channel);
void SetChannelPabxPairing(std::uint16_t channel, std::uint8_t v);
std::string GetChannelNumber(std::uint16_t channel);
void SetChannelNumber(std::uint16_t channel, std::string_view v);
std::uint8_t GetChannelMinCallTime(std::uint16_t channel);
void SetChannelMinCallTime(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelDelayTime(std::uint16_t channel);
void SetChannelDelayTime(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelK5Line(std::uint16_t channel);
void SetChannelK5Line(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelIsdnVoipData(std::uint16_t channel);
void SetChannelIsdnVoipData(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelCompression(std::uint16_t channel);
void SetChannelCompression(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelDynamicCompression(std::uint16_t channel);
void SetChannelDynamicCompression(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelTransferTestTime(std::uint16_t channel);
void SetChannelTransferTestTime(std::uint16_t channel, std::uint8_t v);
std::string GetChannelCtiLine(std::uint16_t channel);
void SetChannelCtiLine(std::uint16_t channel, std::string_view v);
std::uint8_t GetChannelAnalogClip(std::uint16_t channel);
void SetChannelAnalogClip(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelDspFunctions(std::uint16_t channel);
void SetChannelDspFunctions(std::uint16_t channel, std::uint8_t v);

std::uint8_t GetChannelVoipProtocol(std::uint16_t channel);
void SetChannelVoipProtocol(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelVoipCtlCheck(std::uint16_t channel);
void SetChannelVoipCtlCheck(std::uint16_t channel, std::uint8_t v);
std::uint16_t GetChannelVoipCtlPort1(std::uint16_t channel);
void SetChannelVoipCtlPort1(std::uint16_t channel, std::uint16_t v);
std::uint16_t GetChannelVoipCtlPort2(std::uint16_t channel);
void SetChannelVoipCtlPort2(std::uint16_t channel, std::uint16_t v);
std::uint8_t GetChannelVoipCtlTransport(std::uint16_t channel);
void SetChannelVoipCtlTransport(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelVoipAudioCheck(std::uint16_t channel);
void SetChannelVoipAudioCheck(std::uint16_t channel, std::uint8_t v);
std::uint8_t GetChannelVoipAudioTransport(std::uint16_t channel);
void SetChannelVoipAudioTransport(std::uint16_t channel, std::uint8_t v);
std::string GetChannelVoipId(std::uint16_t channel);
void SetChannelVoipId(std::uint16_t channel, std::string_view v);
std::uint16_t GetChannelVoipCtlVlan(std::uint16_t channel);
void SetChannelVoipCtlVlan(std::uint16_t channel, std::uint16_t v);
std::uint16_t GetChannelVoipAudioVlan(std::uint16_t channel);
void SetChannelVoipAudioVlan(std::uint16_t channel, std::uint16_t v);

// Addresses of a channel's VoIP streams. Read copies the field's 6, 4 or 16 bytes to dest and
// Write copies that many from src, whatever the caller's buffer; on a channel out of range Read
// fills dest with zeros and both return false. The byte forms take the byte position i.
bool ReadChannelVoipCtlMac(std::uint16_t channel, std::uint8_t* dest);
bool WriteChannelVoipCtlMac(const std::uint8_t* src, std::uint16_t channel);
std::uint8_t GetChannelVoipCtlMacByte(std::uint16_t channel, std::uint8_t i);
void SetChannelVoipCtlMacByte(std::uint16_t channel, std::uint8_t i, std::uint8_t v);
bool ReadChannelVoipCtlIp4(std::uint16_t channel, std::uint8_t* dest);
bool WriteChannelVoipCtlIp4(const std::uint8_t* src, std::uint16_t channel);
std::uint8_t GetChannelVoipCtlIp4Byte(std::uint16_t channel, std::uint8_t i);
void SetChannelVoipCtlIp4Byte(std::uint16_t channel, std::uint8_t i, std::uint8_t v);
bool ReadChannelVoipCtlIp6(std::uint16_t channel, std::uint8_t* dest);
bool WriteChannelVoipCtlIp6(const std::uint8_t* src, std::uint16_t channel);
std::uint8_t GetChannelVoipCtlIp6Byte(std::uint16_t channel, std::uint8_t i);
void SetChannelVoipCtlIp6Byte(std::uint16_t channel, std::uint8_t i, std::uint8_t v);
bool ReadChannelVoipAudioMac(std::uint16_t channel, std::uint8_t* dest);
bool WriteChannelVoipAudioMac(const std::uint8_t* src, std::uint16_t channel);
std::uint8_t GetChannelVoipAudioMacByte(std::uint16_t channel, std::uint8_t i);
void SetChannelVoipAudioMacByte(std::uint16_t channel, std::uint8_t i, std::uint8_t v);
bool ReadChannelVoipAudioIp4(std::uint16_t channel, std::uint8_t* dest);
bool WriteChannelVoipAudioIp4(const std::uint8_t* src, std::uint16_t channel);
std::uint8_t GetChannelVoipAudioIp4Byte(std::uint16_t channel, std::uint8_t i);
void SetChannelVoipAudioIp4Byte(std::uint16_t channel, std::uint8_t i, std::uint8_t v);
bool ReadChannelVoipAudioIp6(std::uint16_t channel, std::uint8_t* dest);
bool WriteChannelVoipAudioIp6(const std::uint8_t* src, std::uint16_t channel);
std::uint8_t GetChannelVoipAudioIp6Byte(std::uint16_t channel, std::uint8_t i);
void SetChannelVoipAudioIp6Byte(std::uint16_t channel, std::uint8_t i, std::uint8_t v);

// ---- Modules (K6 slot 1-8, K5AT recorder 1-8, P7 slot 1-16) -------------------------------

std::string GetModulePort(std::uint8_t slot);
void SetModulePort(std::uint8_t slot, std::string_view v);
std::uint8_t GetModuleKind(std::uint8_t slot);
void SetModuleKind(std::uint8_t slot, std::uint8_t v);
std::string GetModuleIdentity(std::uint8_t slot);
void SetModuleIdentity(std::uint8_t slot, std::string_view v);
// A copy of the slot's configuration record; a zeroed record for a slot out of range.
TInstConf ReadModuleConfig(std::uint8_t slot);
void WriteModuleConfig(std::uint8_t slot, const TInstConf& conf);
std::string GetK5ATRecorderId(std::uint8_t recorder);
void SetK5ATRecorderId(std::uint8_t recorder, std::string_view v);

std::uint8_t GetVoipModuleLcdMode(std::uint8_t slot);
void SetVoipModuleLcdMode(std::uint8_t slot, std::uint8_t v);
std::uint8_t GetVoipModuleLanRx(std::uint8_t slot);
void SetVoipModuleLanRx(std::uint8_t slot, std::uint8_t v);
std::uint8_t GetVoipModuleLanTx(std::uint8_t slot);
void SetVoipModuleLanTx(std::uint8_t slot, std::uint8_t v);
std::string GetVoipSipLog();
void SetVoipSipLog(std::string_view v);
std::string GetVoipRtpLog();
void SetVoipRtpLog(std::string_view v);
std::string GetVoipLanLog();
void SetVoipLanLog(std::string_view v);

// Network settings of a VoIP module, byte i of each address.
std::uint8_t GetVoipModuleNetMac(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNetMac(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNetMode(std::uint8_t slot);
void SetVoipModuleNetMode(std::uint8_t slot, std::uint8_t v);
std::uint8_t GetVoipModuleNet4IP(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet4IP(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNet4Mask(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet4Mask(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNet4Gate(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet4Gate(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNet4Dns1(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet4Dns1(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNet4Dns2(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet4Dns2(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNetOption1(std::uint8_t slot);
void SetVoipModuleNetOption1(std::uint8_t slot, std::uint8_t v);
std::uint8_t GetVoipModuleNetOption2(std::uint8_t slot);
void SetVoipModuleNetOption2(std::uint8_t slot, std::uint8_t v);
std::uint8_t GetVoipModuleNetOption3(std::uint8_t slot);
void SetVoipModuleNetOption3(std::uint8_t slot, std::uint8_t v);
std::uint8_t GetVoipModuleNet6IP(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet6IP(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNet6Suffix(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet6Suffix(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNet6Gate(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet6Gate(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNet6Dns1(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet6Dns1(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint8_t GetVoipModuleNet6Dns2(std::uint8_t slot, std::uint8_t i);
void SetVoipModuleNet6Dns2(std::uint8_t slot, std::uint8_t i, std::uint8_t v);
std::uint16_t GetVoipModuleNetPort(std::uint8_t slot);
void SetVoipModuleNetPort(std::uint8_t slot, std::uint16_t v);

std::uint8_t GetP7ModuleActive(std::uint8_t slot);
void SetP7ModuleActive(std::uint8_t slot, std::uint8_t v);
std::uint16_t GetP7ModuleId(std::uint8_t slot);
void SetP7ModuleId(std::uint8_t slot, std::uint16_t v);
std::uint8_t GetP7ModuleFirstChannel(std::uint8_t slot);
void SetP7ModuleFirstChannel(std::uint8_t slot, std::uint8_t v);
std::uint8_t GetP7ModulePortCount(std::uint8_t slot);
void SetP7ModulePortCount(std::uint8_t slot, std::uint8_t v);
std::uint8_t GetP7ModuleStatus(std::uint8_t slot);
void SetP7ModuleStatus(std::uint8_t slot, std::uint8_t v);
// The slot of the P7 module with this identifier; a module not yet known takes the first free
// slot (identifier 0), which is set to inactive, base 0, no ports, status 0, in one hold of the
// lock. 0 when the identifier is 0 or every slot is taken.
std::uint8_t FindOrTakeP7ModuleSlot(std::uint16_t id);

// Index 0-15: port index mod 4 of multichannel card index div 4 + 1.
std::uint8_t GetMultiCardPortEnabled(std::uint8_t index);
void SetMultiCardPortEnabled(std::uint8_t index, std::uint8_t v);

}  // namespace orv
