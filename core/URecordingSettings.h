#pragma once
// The recording settings block: one fixed-layout record per process holding the system-wide,
// per-channel and per-module settings of the recording server. Stored whole as Nagrywanie.K5P and
// sent whole to clients, so the layout below is the file format byte for byte.
//
// The block is described once, by the tables below (core/RecordFields.h says how they are read):
// they give the packed structs, the check of every offset, and the accessors, Get and Set followed
// by the row's accessor name (GetChannelControlMode, SetRecBufferDir, GetP7ModuleId, ...).
//
// Every accessor takes the block's lock for the copy in or out. Numbers that reach an accessor from
// a client (channel, module slot, mask, byte position) are checked: out of range, a getter returns
// 0 or an empty text and a setter writes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/RecordFields.h"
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

// The configuration a K6 module reports about itself (no accessors: copied whole).
#define ORV_FIELDS_TInstConf(R) \
  ORV_RAW(R, roSubProt, std::uint8_t, [8], 0) \
  ORV_RAW(R, ouSubProt, std::uint8_t, [8], 8) \
  ORV_RAW(R, chCardStr, std::uint8_t, [8], 16) /* first channel of each card position */ \
  ORV_RAW(R, chCardCnt, std::uint8_t, [8], 24) /* channels of each card position */ \
  ORV_RAW(R, chCardTyp, std::uint8_t, [8], 32) /* type code of each card position */ \
  ORV_RAW(R, chVoIPStr, std::uint8_t, , 40) /* first VoIP channel, counted from 0 */ \
  ORV_RAW(R, chVoIPCnt, std::uint8_t, , 41) \
  ORV_RAW(R, TotalChan, std::uint8_t, , 42) \
  ORV_RAW(R, Granul, std::uint8_t, , 43) \
  ORV_RAW(R, ChanType, ShortString<32>, [256], 44) /* the first TotalChan used */

// One P7 line-control module as it reported itself; P7 slot 1-16 of the block.
#define ORV_FIELDS_TP7ModuleSlot(R) \
  ORV_GS(R, Active, std::uint8_t, , 0, SLOT, P7ModuleActive) /* its port events drive channels only when set */ \
  ORV_GS(R, Id, std::uint16_t, , 1, SLOT, P7ModuleId) /* 12 bits used; 0 = free slot */ \
  ORV_GS(R, FirstChannel, std::uint8_t, , 3, SLOT, P7ModuleFirstChannel) /* port p drives channel FirstChannel + p + 1 */ \
  ORV_GS(R, PortCount, std::uint8_t, , 4, SLOT, P7ModulePortCount) \
  ORV_GS(R, Status, std::uint8_t, , 5, SLOT, P7ModuleStatus)

#define ORV_FIELDS_TRecordingSettings(R) \
  ORV_S(R, HeaderId, std::uint8_t, , 0, ONE, RecordingSettingsHeaderId) \
  ORV_S(R, HeaderSize, std::uint32_t, , 1, ONE, RecordingSettingsHeaderSize) \
  ORV_GS(R, Autostart, std::uint8_t, , 5, ONE) \
  /* Per-channel settings, first group: element c - 1 belongs to channel c. */ \
  ORV_TEXT(R, ChannelType, ShortString<40>, [256], 6, CHANNEL) \
  ORV_GS(R, ChannelControlMode, std::uint8_t, [256], 10502, CHANNEL) \
  ORV_GS(R, ChannelSilenceOff, std::uint8_t, [256], 10758, CHANNEL) \
  ORV_GS(R, ChannelTriggerLevel, std::uint8_t, [256], 11014, CHANNEL) \
  ORV_GS(R, ChannelHoldLevel, std::uint8_t, [256], 11270, CHANNEL) \
  ORV_GS(R, ChannelPabxPairing, std::uint8_t, [256], 11526, CHANNEL) \
  ORV_TEXT(R, ChannelNumber, ShortString<16>, [256], 11782, CHANNEL) \
  ORV_GS(R, ChannelMinCallTime, std::uint8_t, [256], 16134, CHANNEL) \
  ORV_GS(R, ChannelDelayTime, std::uint8_t, [256], 16390, CHANNEL) \
  ORV_GS(R, ChannelK5Line, std::uint8_t, [256], 16646, CHANNEL) \
  ORV_GS(R, ChannelIsdnVoipData, std::uint8_t, [256], 16902, CHANNEL) \
  ORV_GS(R, ChannelCompression, std::uint8_t, [256], 17158, CHANNEL) \
  ORV_GS(R, ChannelDynamicCompression, std::uint8_t, [256], 17414, CHANNEL) \
  ORV_GS(R, ChannelTransferTestTime, std::uint8_t, [256], 17670, CHANNEL) \
  ORV_TEXT(R, ChannelCtiLine, ShortString<8>, [256], 17926, CHANNEL) \
  ORV_GS(R, ChannelAnalogClip, std::uint8_t, [256], 20230, CHANNEL) \
  ORV_GS(R, ChannelDspFunctions, std::uint8_t, [256], 20486, CHANNEL) \
  /* Module descriptions and identities. */ \
  ORV_TEXT(R, ModulePort, ShortString<40>, [8], 20742, SLOT) \
  ORV_RAW(R, FormerModuleIdentity, ShortString<16>, [8], 21070) /* only the upgrade of an older file reads them */ \
  ORV_TEXT(R, K5ATRecorderId, ShortString<16>, [8], 21206, SLOT) \
  ORV_GS(R, ModuleKind, std::uint8_t, [8], 21342, SLOT) \
  /* Folders. */ \
  ORV_TEXT(R, RecBufferDir, ShortString<255>, , 21350, ONE) \
  ORV_TEXT(R, PlaybackDir, ShortString<255>, , 21606, ONE) \
  ORV_TEXT(R, RecMainDir, ShortString<255>, , 21862, ONE) \
  ORV_TEXT(R, RecSpare1Dir, ShortString<255>, , 22118, ONE) \
  ORV_TEXT(R, RecSpare2Dir, ShortString<255>, , 22374, ONE) \
  ORV_TEXT(R, ExportDir, ShortString<255>, , 22630, ONE) \
  ORV_TEXT(R, PromptsDir, ShortString<255>, , 22886, ONE) \
  ORV_TEXT(R, ProgramsDir, ShortString<255>, , 23142, ONE) \
  ORV_TEXT(R, ShareDir, ShortString<255>, , 23398, ONE) \
  ORV_TEXT(R, InfoDir, ShortString<255>, , 23654, ONE) \
  ORV_TEXT(R, ArchiveDir, ShortString<255>, , 23910, ONE) \
  /* Engine options. */ \
  ORV_GS(R, ProcessPriority, std::uint8_t, , 24166, ONE) \
  ORV_GS(R, MainThreadPriority, std::uint8_t, , 24167, ONE) \
  ORV_GS(R, K6ThreadPriority, std::uint8_t, , 24168, ONE) \
  ORV_GS(R, K5P7ThreadPriority, std::uint8_t, , 24169, ONE) \
  ORV_GS(R, W8ThreadPriority, std::uint8_t, , 24170, ONE) \
  ORV_GS(R, K6Enabled, std::uint8_t, , 24171, ONE) \
  ORV_GS(R, K5Enabled, std::uint8_t, , 24172, ONE) \
  ORV_GS(R, W8Enabled, std::uint8_t, , 24173, ONE) \
  ORV_GS(R, P7Enabled, std::uint8_t, , 24174, ONE) \
  ORV_GS(R, DeleteExpiredCalls, std::uint8_t, , 24175, ONE) \
  ORV_GS(R, DeleteExpiredRecordings, std::uint8_t, , 24176, ONE) \
  ORV_GS(R, JoinedCallsEnabled, std::uint8_t, , 24177, ONE) \
  ORV_GS(R, BillingDelayTime, std::uint8_t, , 24178, ONE) \
  ORV_GS(R, AutoExportMode, std::uint8_t, , 24179, ONE) \
  ORV_GS(R, AutoDeleteRegistrations, std::uint8_t, , 24180, ONE) \
  ORV_GS(R, DeleteRegistrationsAge, std::uint8_t, , 24181, ONE) \
  ORV_GS(R, DeleteWhenBufferFull, std::uint8_t, , 24182, ONE) \
  ORV_GS(R, RemoteAssistAllowed, std::uint8_t, , 24183, ONE) \
  ORV_GS(R, ConsoleWizard, std::uint8_t, , 24184, ONE) \
  ORV_GS(R, StartupLevel, std::uint8_t, , 24185, ONE) \
  ORV_GS(R, MultiCardPortEnabled, std::uint8_t, [16], 24186, INDEX) /* index 0-15: port index mod 4 of multichannel card index div 4 + 1 */ \
  ORV_RAW(R, Reserved24202, std::uint8_t, [240], 24202) /* carried unchanged */ \
  ORV_GS(R, AutoArchive, std::uint8_t, , 24442, ONE) \
  ORV_RAW(R, P7Module, TP7ModuleSlot, [16], 24443) /* rows of its own */ \
  /* Periodic report and alarms. */ \
  ORV_GS(R, ReportInterval, std::uint16_t, , 24539, ONE) \
  ORV_TEXT(R, ReportFile, ShortString<255>, , 24541, ONE) \
  ORV_GS(R, ReportEmailEnabled, std::uint8_t, , 24797, ONE) \
  ORV_TEXT(R, ReportSender, ShortString<127>, , 24798, ONE) \
  ORV_TEXT(R, ReportSmtpHost, ShortString<63>, , 24926, ONE) \
  ORV_TEXT(R, ReportSmtpUser, ShortString<63>, , 24990, ONE) \
  ORV_TEXT(R, ReportSmtpPassword, ShortString<63>, , 25054, ONE) \
  ORV_GS(R, ReportSmtpAuth, std::uint8_t, , 25118, ONE) \
  ORV_TEXT(R, ReportRecipient, ShortString<127>, , 25119, ONE) \
  ORV_TEXT(R, ReportSubject, ShortString<127>, , 25247, ONE) \
  ORV_GS(R, AlarmShowMessage, std::uint8_t, , 25375, ONE) \
  ORV_TEXT(R, AlarmLogFile, ShortString<255>, , 25376, ONE) \
  ORV_GS(R, AlarmEmailEnabled, std::uint8_t, , 25632, ONE) \
  ORV_TEXT(R, AlarmSender, ShortString<127>, , 25633, ONE) \
  ORV_TEXT(R, AlarmSmtpHost, ShortString<63>, , 25761, ONE) \
  ORV_TEXT(R, AlarmSmtpUser, ShortString<63>, , 25825, ONE) \
  ORV_TEXT(R, AlarmSmtpPassword, ShortString<63>, , 25889, ONE) \
  ORV_GS(R, AlarmSmtpAuth, std::uint8_t, , 25953, ONE) \
  ORV_TEXT(R, AlarmRecipient, ShortString<127>, , 25954, ONE) \
  ORV_TEXT(R, AlarmSubject, ShortString<127>, , 26082, ONE) \
  ORV_GS(R, AlarmOnDiskFull, std::uint8_t, , 26210, ONE) \
  ORV_GS(R, AlarmOnK6Link, std::uint8_t, , 26211, ONE) \
  ORV_GS(R, AlarmOnK5Link, std::uint8_t, , 26212, ONE) \
  ORV_GS(R, AlarmOnP7Link, std::uint8_t, , 26213, ONE) \
  ORV_GS(R, AlarmOnW8Error, std::uint8_t, , 26214, ONE) \
  ORV_GS(R, AlarmOnPriSync, std::uint8_t, , 26215, ONE) \
  ORV_GS(R, AlarmOnBriSync, std::uint8_t, , 26216, ONE) \
  ORV_GS(R, AlarmNoRecordingMinutes, std::uint16_t, , 26217, ONE) \
  ORV_GS(R, AlarmOnTapiLink, std::uint8_t, , 26219, ONE) \
  ORV_GS(R, AlarmOnDatabaseLink, std::uint8_t, , 26220, ONE) \
  /* CTI link. */ \
  ORV_TEXT(R, CtiDriver, ShortString<64>, , 26221, ONE) \
  ORV_GS(R, CtiComPort, std::uint8_t, , 26286, ONE) \
  ORV_GS(R, CtiComSpeed, std::uint32_t, , 26287, ONE) \
  ORV_GS(R, CtiComParity, std::uint8_t, , 26291, ONE) \
  ORV_GS(R, CtiComDataBits, std::uint8_t, , 26292, ONE) \
  ORV_GS(R, CtiComStopBits, std::uint8_t, , 26293, ONE) \
  ORV_TEXT(R, CtiTcpHost, ShortString<64>, , 26294, ONE) \
  ORV_GS(R, CtiTcpPort, std::uint16_t, , 26359, ONE) \
  ORV_GS(R, CtiOptions1, std::uint8_t, , 26361, ONE) \
  /* Recording filter. */ \
  ORV_GS(R, RecFilter1Mode, std::uint8_t, , 26362, ONE) \
  ORV_TEXT(R, RecFilter1Mask, ShortString<255>, [8], 26363, SLOT) \
  ORV_GS(R, RecFilter2Mode, std::uint8_t, , 28411, ONE) \
  ORV_TEXT(R, RecFilter2Mask, ShortString<255>, [8], 28412, SLOT) \
  ORV_RAW(R, Reserved30460, std::uint8_t, , 30460) \
  /* Database connection. */ \
  ORV_TEXT(R, SqlHost, ShortString<32>, , 30461, ONE) \
  ORV_GS(R, SqlPort, std::uint16_t, , 30494, ONE) \
  ORV_TEXT(R, SqlUser, ShortString<32>, , 30496, ONE) \
  ORV_TEXT(R, SqlPassword, ShortString<32>, , 30529, ONE) \
  ORV_RAW(R, Reserved30562, ShortString<32>, , 30562) /* filled only by the upgrade of the oldest file */ \
  ORV_RAW(R, Reserved30595, std::uint8_t, [3], 30595) \
  ORV_GS(R, CallerIdFromDatabase, std::uint8_t, , 30598, ONE) \
  /* CTI options. */ \
  ORV_GS(R, CtiOptions2, std::uint8_t, , 30599, ONE) \
  ORV_TEXT(R, CtiExtensionsDef, ShortString<128>, , 30600, ONE) \
  ORV_TEXT(R, CtiTrunksDef, ShortString<128>, , 30729, ONE) \
  ORV_GS(R, CtiDatabaseLink, std::uint8_t, , 30858, ONE) \
  ORV_TEXT(R, DChannelTraceDir, ShortString<128>, , 30859, ONE) \
  /* Number conversion. */ \
  ORV_GS(R, CallingNumberDigits, std::uint8_t, , 30988, ONE) \
  ORV_TEXT(R, DefaultCallingNumber, ShortString<16>, , 30989, ONE) \
  ORV_TEXT(R, OutgoingNumberRule, ShortString<255>, [8], 31006, SLOT) \
  ORV_GS(R, DdiDigits, std::uint8_t, , 33054, ONE) \
  ORV_TEXT(R, DefaultDdiNumber, ShortString<16>, , 33055, ONE) \
  ORV_TEXT(R, IncomingNumberRule, ShortString<255>, [8], 33072, SLOT) \
  /* Per-channel VoIP settings. */ \
  ORV_GS(R, ChannelVoipProtocol, std::uint8_t, [256], 35120, CHANNEL) \
  ORV_ADDR(R, ChannelVoipCtlMac, std::uint8_t, [256][6], 35376, CHANNEL_INDEX) \
  ORV_ADDR(R, ChannelVoipCtlIp4, std::uint8_t, [256][4], 36912, CHANNEL_INDEX) \
  ORV_ADDR(R, ChannelVoipCtlIp6, std::uint8_t, [256][16], 37936, CHANNEL_INDEX) \
  ORV_GS(R, ChannelVoipCtlCheck, std::uint8_t, [256], 42032, CHANNEL) \
  ORV_GS(R, ChannelVoipCtlPort1, std::uint16_t, [256], 42288, CHANNEL) \
  ORV_GS(R, ChannelVoipCtlPort2, std::uint16_t, [256], 42800, CHANNEL) \
  ORV_GS(R, ChannelVoipCtlTransport, std::uint8_t, [256], 43312, CHANNEL) \
  ORV_ADDR(R, ChannelVoipAudioMac, std::uint8_t, [256][6], 43568, CHANNEL_INDEX) \
  ORV_ADDR(R, ChannelVoipAudioIp4, std::uint8_t, [256][4], 45104, CHANNEL_INDEX) \
  ORV_ADDR(R, ChannelVoipAudioIp6, std::uint8_t, [256][16], 46128, CHANNEL_INDEX) \
  ORV_GS(R, ChannelVoipAudioCheck, std::uint8_t, [256], 50224, CHANNEL) \
  ORV_GS(R, ChannelVoipAudioTransport, std::uint8_t, [256], 50480, CHANNEL) \
  ORV_TEXT(R, ChannelVoipId, ShortString<16>, [256], 50736, CHANNEL) \
  /* VoIP module modes and trace paths. */ \
  ORV_GS(R, VoipModuleLcdMode, std::uint8_t, [8], 55088, SLOT) \
  ORV_GS(R, VoipModuleLanRx, std::uint8_t, [8], 55096, SLOT) \
  ORV_GS(R, VoipModuleLanTx, std::uint8_t, [8], 55104, SLOT) \
  ORV_TEXT(R, VoipSipLog, ShortString<128>, , 55112, ONE) \
  ORV_TEXT(R, VoipRtpLog, ShortString<128>, , 55241, ONE) \
  ORV_TEXT(R, VoipLanLog, ShortString<128>, , 55370, ONE) \
  /* K6 modules: configurations, identities, network settings. */ \
  ORV_RAW(R, ModuleConfig, TInstConf, [8], 55499) /* ReadModuleConfig, WriteModuleConfig */ \
  ORV_TEXT(R, ModuleIdentity, ShortString<32>, [8], 123435, SLOT) \
  ORV_BYTES(R, VoipModuleNetMac, std::uint8_t, [8][6], 123699, SLOT_INDEX) \
  ORV_GS(R, VoipModuleNetMode, std::uint8_t, [8], 123747, SLOT) \
  ORV_BYTES(R, VoipModuleNet4IP, std::uint8_t, [8][4], 123755, SLOT_INDEX) \
  ORV_BYTES(R, VoipModuleNet4Mask, std::uint8_t, [8][4], 123787, SLOT_INDEX) \
  ORV_BYTES(R, VoipModuleNet4Gate, std::uint8_t, [8][4], 123819, SLOT_INDEX) \
  ORV_BYTES(R, VoipModuleNet4Dns1, std::uint8_t, [8][4], 123851, SLOT_INDEX) \
  ORV_BYTES(R, VoipModuleNet4Dns2, std::uint8_t, [8][4], 123883, SLOT_INDEX) \
  ORV_GS(R, VoipModuleNetOption1, std::uint8_t, [8], 123915, SLOT) \
  ORV_GS(R, VoipModuleNetOption2, std::uint8_t, [8], 123923, SLOT) \
  ORV_GS(R, VoipModuleNetOption3, std::uint8_t, [8], 123931, SLOT) \
  ORV_BYTES(R, VoipModuleNet6IP, std::uint8_t, [8][16], 123939, SLOT_INDEX) \
  ORV_BYTES(R, VoipModuleNet6Suffix, std::uint8_t, [8][16], 124067, SLOT_INDEX) \
  ORV_BYTES(R, VoipModuleNet6Gate, std::uint8_t, [8][16], 124195, SLOT_INDEX) \
  ORV_BYTES(R, VoipModuleNet6Dns1, std::uint8_t, [8][16], 124323, SLOT_INDEX) \
  ORV_BYTES(R, VoipModuleNet6Dns2, std::uint8_t, [8][16], 124451, SLOT_INDEX) \
  ORV_GS(R, VoipModuleNetPort, std::uint16_t, [8], 124579, SLOT) \
  /* Per-channel VLAN numbers. */ \
  ORV_GS(R, ChannelVoipCtlVlan, std::uint16_t, [256], 124595, CHANNEL) \
  ORV_GS(R, ChannelVoipAudioVlan, std::uint16_t, [256], 125107, CHANNEL)

// The block's tables and where each lies in it.
#define ORV_RECORD_TRecordingSettings(T, B)                                                  \
  T(ORV_FIELDS_TRecordingSettings, TRecordingSettings, B, 0, 0, 0)                           \
  T(ORV_FIELDS_TP7ModuleSlot, TP7ModuleSlot, B, offsetof(TRecordingSettings, P7Module),      \
    sizeof(TP7ModuleSlot), kRecP7Modules)

#pragma pack(push, 1)
struct TInstConf {
  ORV_FIELDS_TInstConf((ORV_ROW_MEMBER, TInstConf, _, 0, 0, 0))
};
struct TP7ModuleSlot {
  ORV_FIELDS_TP7ModuleSlot((ORV_ROW_MEMBER, TP7ModuleSlot, _, 0, 0, 0))
};
struct TRecordingSettings {
  ORV_FIELDS_TRecordingSettings((ORV_ROW_MEMBER, TRecordingSettings, _, 0, 0, 0))
};
#pragma pack(pop)

static_assert(sizeof(TInstConf) == 8492);
ORV_FIELDS_TInstConf((ORV_ROW_OFFSET, TInstConf, _, 0, 0, 0))
ORV_DESCRIBE_STRUCT(TInstConf)
static_assert(sizeof(TP7ModuleSlot) == 6);
ORV_FIELDS_TP7ModuleSlot((ORV_ROW_OFFSET, TP7ModuleSlot, _, 0, 0, 0))
static_assert(sizeof(TRecordingSettings) == kRecordingSettingsSize);
ORV_FIELDS_TRecordingSettings((ORV_ROW_OFFSET, TRecordingSettings, _, 0, 0, 0))

// ---- Whole block and file -----------------------------------------------------------------

// Copies all 125,619 bytes out to dest, or in from src.
void ReadRecordingSettings(void* dest);
void WriteRecordingSettings(const void* src);
// Loads or saves the block through the safe-config store (the path is the data folder +
// kRecordingSettingsFile). A failed load leaves what the store left in the block (the start-up's
// upgrade chain decides whether the file is damaged); a failed save is journalled.
[[nodiscard]] bool LoadRecordingSettings(const std::string& path);
[[nodiscard]] bool SaveRecordingSettings(const std::string& path);
// Replaces the folders that are needed and missing by the data folder: the buffer, prompts and
// programs folders when empty or not an existing directory, and the main recordings folder when
// none of the three recordings folders is an existing directory.
void ApplyRecordingFolderDefaults(const std::string& dataFolder);

// ---- Field accessors ----------------------------------------------------------------------

ORV_RECORD_TRecordingSettings(ORV_TABLE_DECLARE, _)
ORV_DESCRIBE_RECORD(TRecordingSettings)

// What the audio handler reads of a channel's settings for each block, taken in one hold of the
// lock; zero for a channel out of range.
struct TChannelAudioSettings {
  std::uint8_t ControlMode = 0;
  std::uint8_t TriggerLevel = 0;
  std::uint8_t HoldLevel = 0;
  std::uint8_t SilenceOff = 0;
  std::uint8_t DspFunctions = 0;
  bool AnalogType = false;  // the channel's type names an analogue line ("ANAL")
};
TChannelAudioSettings ReadChannelAudioSettings(std::uint16_t channel);

// A copy of the slot's configuration record; a zeroed record for a slot out of range.
TInstConf ReadModuleConfig(std::uint8_t slot);
void WriteModuleConfig(std::uint8_t slot, const TInstConf& conf);

// The slot of the P7 module with this identifier; a module not yet known takes the first free
// slot (identifier 0), which is set to inactive, base 0, no ports, status 0, in one hold of the
// lock. 0 when the identifier is 0 or every slot is taken.
std::uint8_t FindOrTakeP7ModuleSlot(std::uint16_t id);

}  // namespace orv
