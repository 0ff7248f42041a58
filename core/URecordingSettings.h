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
#define ORV_FIELDS_TInstConf(X, ...)                                                     \
  X(__VA_ARGS__, roSubProt, std::uint8_t, [8], 0, L, NONE, _, ONE)                       \
  X(__VA_ARGS__, ouSubProt, std::uint8_t, [8], 8, L, NONE, _, ONE)                       \
  X(__VA_ARGS__, chCardStr, std::uint8_t, [8], 16, L, NONE, _, ONE) /* first channel of each card position */ \
  X(__VA_ARGS__, chCardCnt, std::uint8_t, [8], 24, L, NONE, _, ONE) /* channels of each card position */ \
  X(__VA_ARGS__, chCardTyp, std::uint8_t, [8], 32, L, NONE, _, ONE) /* type code of each card position */ \
  X(__VA_ARGS__, chVoIPStr, std::uint8_t, , 40, L, NONE, _, ONE) /* first VoIP channel, counted from 0 */ \
  X(__VA_ARGS__, chVoIPCnt, std::uint8_t, , 41, L, NONE, _, ONE)                         \
  X(__VA_ARGS__, TotalChan, std::uint8_t, , 42, L, NONE, _, ONE)                         \
  X(__VA_ARGS__, Granul, std::uint8_t, , 43, L, NONE, _, ONE)                            \
  X(__VA_ARGS__, ChanType, ShortString<32>, [256], 44, L, NONE, _, ONE) /* the first TotalChan used */

// One P7 line-control module as it reported itself; P7 slot 1-16 of the block.
#define ORV_FIELDS_TP7ModuleSlot(X, ...)                                                                \
  X(__VA_ARGS__, Active, std::uint8_t, , 0, L, GS, P7ModuleActive, SLOT) /* its port events drive channels only when set */ \
  X(__VA_ARGS__, Id, std::uint16_t, , 1, L, GS, P7ModuleId, SLOT) /* 12 bits used; 0 = free slot */      \
  X(__VA_ARGS__, FirstChannel, std::uint8_t, , 3, L, GS, P7ModuleFirstChannel, SLOT) /* port p drives channel FirstChannel + p + 1 */ \
  X(__VA_ARGS__, PortCount, std::uint8_t, , 4, L, GS, P7ModulePortCount, SLOT)                         \
  X(__VA_ARGS__, Status, std::uint8_t, , 5, L, GS, P7ModuleStatus, SLOT)

#define ORV_FIELDS_TRecordingSettings(X, ...) \
  X(__VA_ARGS__, HeaderId, std::uint8_t, , 0, L, S, RecordingSettingsHeaderId, ONE) \
  X(__VA_ARGS__, HeaderSize, std::uint32_t, , 1, L, S, RecordingSettingsHeaderSize, ONE) \
  X(__VA_ARGS__, Autostart, std::uint8_t, , 5, L, GS, Autostart, ONE) \
  /* Per-channel settings, first group: element c - 1 belongs to channel c. */ \
  X(__VA_ARGS__, ChannelType, ShortString<40>, [256], 6, L, TEXT, ChannelType, CHANNEL) \
  X(__VA_ARGS__, ChannelControlMode, std::uint8_t, [256], 10502, L, GS, ChannelControlMode, CHANNEL) \
  X(__VA_ARGS__, ChannelSilenceOff, std::uint8_t, [256], 10758, L, GS, ChannelSilenceOff, CHANNEL) \
  X(__VA_ARGS__, ChannelTriggerLevel, std::uint8_t, [256], 11014, L, GS, ChannelTriggerLevel, CHANNEL) \
  X(__VA_ARGS__, ChannelHoldLevel, std::uint8_t, [256], 11270, L, GS, ChannelHoldLevel, CHANNEL) \
  X(__VA_ARGS__, ChannelPabxPairing, std::uint8_t, [256], 11526, L, GS, ChannelPabxPairing, CHANNEL) \
  X(__VA_ARGS__, ChannelNumber, ShortString<16>, [256], 11782, L, TEXT, ChannelNumber, CHANNEL) \
  X(__VA_ARGS__, ChannelMinCallTime, std::uint8_t, [256], 16134, L, GS, ChannelMinCallTime, CHANNEL) \
  X(__VA_ARGS__, ChannelDelayTime, std::uint8_t, [256], 16390, L, GS, ChannelDelayTime, CHANNEL) \
  X(__VA_ARGS__, ChannelK5Line, std::uint8_t, [256], 16646, L, GS, ChannelK5Line, CHANNEL) \
  X(__VA_ARGS__, ChannelIsdnVoipData, std::uint8_t, [256], 16902, L, GS, ChannelIsdnVoipData, CHANNEL) \
  X(__VA_ARGS__, ChannelCompression, std::uint8_t, [256], 17158, L, GS, ChannelCompression, CHANNEL) \
  X(__VA_ARGS__, ChannelDynamicCompression, std::uint8_t, [256], 17414, L, GS, ChannelDynamicCompression, CHANNEL) \
  X(__VA_ARGS__, ChannelTransferTestTime, std::uint8_t, [256], 17670, L, GS, ChannelTransferTestTime, CHANNEL) \
  X(__VA_ARGS__, ChannelCtiLine, ShortString<8>, [256], 17926, L, TEXT, ChannelCtiLine, CHANNEL) \
  X(__VA_ARGS__, ChannelAnalogClip, std::uint8_t, [256], 20230, L, GS, ChannelAnalogClip, CHANNEL) \
  X(__VA_ARGS__, ChannelDspFunctions, std::uint8_t, [256], 20486, L, GS, ChannelDspFunctions, CHANNEL) \
  /* Module descriptions and identities. */ \
  X(__VA_ARGS__, ModulePort, ShortString<40>, [8], 20742, L, TEXT, ModulePort, SLOT) \
  X(__VA_ARGS__, FormerModuleIdentity, ShortString<16>, [8], 21070, L, NONE, _, ONE) /* only the upgrade of an older file reads them */ \
  X(__VA_ARGS__, K5ATRecorderId, ShortString<16>, [8], 21206, L, TEXT, K5ATRecorderId, SLOT) \
  X(__VA_ARGS__, ModuleKind, std::uint8_t, [8], 21342, L, GS, ModuleKind, SLOT) \
  /* Folders. */ \
  X(__VA_ARGS__, RecBufferDir, ShortString<255>, , 21350, L, TEXT, RecBufferDir, ONE) \
  X(__VA_ARGS__, PlaybackDir, ShortString<255>, , 21606, L, TEXT, PlaybackDir, ONE) \
  X(__VA_ARGS__, RecMainDir, ShortString<255>, , 21862, L, TEXT, RecMainDir, ONE) \
  X(__VA_ARGS__, RecSpare1Dir, ShortString<255>, , 22118, L, TEXT, RecSpare1Dir, ONE) \
  X(__VA_ARGS__, RecSpare2Dir, ShortString<255>, , 22374, L, TEXT, RecSpare2Dir, ONE) \
  X(__VA_ARGS__, ExportDir, ShortString<255>, , 22630, L, TEXT, ExportDir, ONE) \
  X(__VA_ARGS__, PromptsDir, ShortString<255>, , 22886, L, TEXT, PromptsDir, ONE) \
  X(__VA_ARGS__, ProgramsDir, ShortString<255>, , 23142, L, TEXT, ProgramsDir, ONE) \
  X(__VA_ARGS__, ShareDir, ShortString<255>, , 23398, L, TEXT, ShareDir, ONE) \
  X(__VA_ARGS__, InfoDir, ShortString<255>, , 23654, L, TEXT, InfoDir, ONE) \
  X(__VA_ARGS__, ArchiveDir, ShortString<255>, , 23910, L, TEXT, ArchiveDir, ONE) \
  /* Engine options. */ \
  X(__VA_ARGS__, ProcessPriority, std::uint8_t, , 24166, L, GS, ProcessPriority, ONE) \
  X(__VA_ARGS__, MainThreadPriority, std::uint8_t, , 24167, L, GS, MainThreadPriority, ONE) \
  X(__VA_ARGS__, K6ThreadPriority, std::uint8_t, , 24168, L, GS, K6ThreadPriority, ONE) \
  X(__VA_ARGS__, K5P7ThreadPriority, std::uint8_t, , 24169, L, GS, K5P7ThreadPriority, ONE) \
  X(__VA_ARGS__, W8ThreadPriority, std::uint8_t, , 24170, L, GS, W8ThreadPriority, ONE) \
  X(__VA_ARGS__, K6Enabled, std::uint8_t, , 24171, L, GS, K6Enabled, ONE) \
  X(__VA_ARGS__, K5Enabled, std::uint8_t, , 24172, L, GS, K5Enabled, ONE) \
  X(__VA_ARGS__, W8Enabled, std::uint8_t, , 24173, L, GS, W8Enabled, ONE) \
  X(__VA_ARGS__, P7Enabled, std::uint8_t, , 24174, L, GS, P7Enabled, ONE) \
  X(__VA_ARGS__, DeleteExpiredCalls, std::uint8_t, , 24175, L, GS, DeleteExpiredCalls, ONE) \
  X(__VA_ARGS__, DeleteExpiredRecordings, std::uint8_t, , 24176, L, GS, DeleteExpiredRecordings, ONE) \
  X(__VA_ARGS__, JoinedCallsEnabled, std::uint8_t, , 24177, L, GS, JoinedCallsEnabled, ONE) \
  X(__VA_ARGS__, BillingDelayTime, std::uint8_t, , 24178, L, GS, BillingDelayTime, ONE) \
  X(__VA_ARGS__, AutoExportMode, std::uint8_t, , 24179, L, GS, AutoExportMode, ONE) \
  X(__VA_ARGS__, AutoDeleteRegistrations, std::uint8_t, , 24180, L, GS, AutoDeleteRegistrations, ONE) \
  X(__VA_ARGS__, DeleteRegistrationsAge, std::uint8_t, , 24181, L, GS, DeleteRegistrationsAge, ONE) \
  X(__VA_ARGS__, DeleteWhenBufferFull, std::uint8_t, , 24182, L, GS, DeleteWhenBufferFull, ONE) \
  X(__VA_ARGS__, RemoteAssistAllowed, std::uint8_t, , 24183, L, GS, RemoteAssistAllowed, ONE) \
  X(__VA_ARGS__, ConsoleWizard, std::uint8_t, , 24184, L, GS, ConsoleWizard, ONE) \
  X(__VA_ARGS__, StartupLevel, std::uint8_t, , 24185, L, GS, StartupLevel, ONE) \
  X(__VA_ARGS__, MultiCardPortEnabled, std::uint8_t, [16], 24186, L, GS, MultiCardPortEnabled, INDEX) /* index 0-15: port index mod 4 of multichannel card index div 4 + 1 */ \
  X(__VA_ARGS__, Reserved24202, std::uint8_t, [240], 24202, L, NONE, _, ONE) /* carried unchanged */ \
  X(__VA_ARGS__, AutoArchive, std::uint8_t, , 24442, L, GS, AutoArchive, ONE) \
  X(__VA_ARGS__, P7Module, TP7ModuleSlot, [16], 24443, L, NONE, _, ONE) /* rows of its own */ \
  /* Periodic report and alarms. */ \
  X(__VA_ARGS__, ReportInterval, std::uint16_t, , 24539, L, GS, ReportInterval, ONE) \
  X(__VA_ARGS__, ReportFile, ShortString<255>, , 24541, L, TEXT, ReportFile, ONE) \
  X(__VA_ARGS__, ReportEmailEnabled, std::uint8_t, , 24797, L, GS, ReportEmailEnabled, ONE) \
  X(__VA_ARGS__, ReportSender, ShortString<127>, , 24798, L, TEXT, ReportSender, ONE) \
  X(__VA_ARGS__, ReportSmtpHost, ShortString<63>, , 24926, L, TEXT, ReportSmtpHost, ONE) \
  X(__VA_ARGS__, ReportSmtpUser, ShortString<63>, , 24990, L, TEXT, ReportSmtpUser, ONE) \
  X(__VA_ARGS__, ReportSmtpPassword, ShortString<63>, , 25054, L, TEXT, ReportSmtpPassword, ONE) \
  X(__VA_ARGS__, ReportSmtpAuth, std::uint8_t, , 25118, L, GS, ReportSmtpAuth, ONE) \
  X(__VA_ARGS__, ReportRecipient, ShortString<127>, , 25119, L, TEXT, ReportRecipient, ONE) \
  X(__VA_ARGS__, ReportSubject, ShortString<127>, , 25247, L, TEXT, ReportSubject, ONE) \
  X(__VA_ARGS__, AlarmShowMessage, std::uint8_t, , 25375, L, GS, AlarmShowMessage, ONE) \
  X(__VA_ARGS__, AlarmLogFile, ShortString<255>, , 25376, L, TEXT, AlarmLogFile, ONE) \
  X(__VA_ARGS__, AlarmEmailEnabled, std::uint8_t, , 25632, L, GS, AlarmEmailEnabled, ONE) \
  X(__VA_ARGS__, AlarmSender, ShortString<127>, , 25633, L, TEXT, AlarmSender, ONE) \
  X(__VA_ARGS__, AlarmSmtpHost, ShortString<63>, , 25761, L, TEXT, AlarmSmtpHost, ONE) \
  X(__VA_ARGS__, AlarmSmtpUser, ShortString<63>, , 25825, L, TEXT, AlarmSmtpUser, ONE) \
  X(__VA_ARGS__, AlarmSmtpPassword, ShortString<63>, , 25889, L, TEXT, AlarmSmtpPassword, ONE) \
  X(__VA_ARGS__, AlarmSmtpAuth, std::uint8_t, , 25953, L, GS, AlarmSmtpAuth, ONE) \
  X(__VA_ARGS__, AlarmRecipient, ShortString<127>, , 25954, L, TEXT, AlarmRecipient, ONE) \
  X(__VA_ARGS__, AlarmSubject, ShortString<127>, , 26082, L, TEXT, AlarmSubject, ONE) \
  X(__VA_ARGS__, AlarmOnDiskFull, std::uint8_t, , 26210, L, GS, AlarmOnDiskFull, ONE) \
  X(__VA_ARGS__, AlarmOnK6Link, std::uint8_t, , 26211, L, GS, AlarmOnK6Link, ONE) \
  X(__VA_ARGS__, AlarmOnK5Link, std::uint8_t, , 26212, L, GS, AlarmOnK5Link, ONE) \
  X(__VA_ARGS__, AlarmOnP7Link, std::uint8_t, , 26213, L, GS, AlarmOnP7Link, ONE) \
  X(__VA_ARGS__, AlarmOnW8Error, std::uint8_t, , 26214, L, GS, AlarmOnW8Error, ONE) \
  X(__VA_ARGS__, AlarmOnPriSync, std::uint8_t, , 26215, L, GS, AlarmOnPriSync, ONE) \
  X(__VA_ARGS__, AlarmOnBriSync, std::uint8_t, , 26216, L, GS, AlarmOnBriSync, ONE) \
  X(__VA_ARGS__, AlarmNoRecordingMinutes, std::uint16_t, , 26217, L, GS, AlarmNoRecordingMinutes, ONE) \
  X(__VA_ARGS__, AlarmOnTapiLink, std::uint8_t, , 26219, L, GS, AlarmOnTapiLink, ONE) \
  X(__VA_ARGS__, AlarmOnDatabaseLink, std::uint8_t, , 26220, L, GS, AlarmOnDatabaseLink, ONE) \
  /* CTI link. */ \
  X(__VA_ARGS__, CtiDriver, ShortString<64>, , 26221, L, TEXT, CtiDriver, ONE) \
  X(__VA_ARGS__, CtiComPort, std::uint8_t, , 26286, L, GS, CtiComPort, ONE) \
  X(__VA_ARGS__, CtiComSpeed, std::uint32_t, , 26287, L, GS, CtiComSpeed, ONE) \
  X(__VA_ARGS__, CtiComParity, std::uint8_t, , 26291, L, GS, CtiComParity, ONE) \
  X(__VA_ARGS__, CtiComDataBits, std::uint8_t, , 26292, L, GS, CtiComDataBits, ONE) \
  X(__VA_ARGS__, CtiComStopBits, std::uint8_t, , 26293, L, GS, CtiComStopBits, ONE) \
  X(__VA_ARGS__, CtiTcpHost, ShortString<64>, , 26294, L, TEXT, CtiTcpHost, ONE) \
  X(__VA_ARGS__, CtiTcpPort, std::uint16_t, , 26359, L, GS, CtiTcpPort, ONE) \
  X(__VA_ARGS__, CtiOptions1, std::uint8_t, , 26361, L, GS, CtiOptions1, ONE) \
  /* Recording filter. */ \
  X(__VA_ARGS__, RecFilter1Mode, std::uint8_t, , 26362, L, GS, RecFilter1Mode, ONE) \
  X(__VA_ARGS__, RecFilter1Mask, ShortString<255>, [8], 26363, L, TEXT, RecFilter1Mask, SLOT) \
  X(__VA_ARGS__, RecFilter2Mode, std::uint8_t, , 28411, L, GS, RecFilter2Mode, ONE) \
  X(__VA_ARGS__, RecFilter2Mask, ShortString<255>, [8], 28412, L, TEXT, RecFilter2Mask, SLOT) \
  X(__VA_ARGS__, Reserved30460, std::uint8_t, , 30460, L, NONE, _, ONE) \
  /* Database connection. */ \
  X(__VA_ARGS__, SqlHost, ShortString<32>, , 30461, L, TEXT, SqlHost, ONE) \
  X(__VA_ARGS__, SqlPort, std::uint16_t, , 30494, L, GS, SqlPort, ONE) \
  X(__VA_ARGS__, SqlUser, ShortString<32>, , 30496, L, TEXT, SqlUser, ONE) \
  X(__VA_ARGS__, SqlPassword, ShortString<32>, , 30529, L, TEXT, SqlPassword, ONE) \
  X(__VA_ARGS__, Reserved30562, ShortString<32>, , 30562, L, NONE, _, ONE) /* filled only by the upgrade of the oldest file */ \
  X(__VA_ARGS__, Reserved30595, std::uint8_t, [3], 30595, L, NONE, _, ONE) \
  X(__VA_ARGS__, CallerIdFromDatabase, std::uint8_t, , 30598, L, GS, CallerIdFromDatabase, ONE) \
  /* CTI options. */ \
  X(__VA_ARGS__, CtiOptions2, std::uint8_t, , 30599, L, GS, CtiOptions2, ONE) \
  X(__VA_ARGS__, CtiExtensionsDef, ShortString<128>, , 30600, L, TEXT, CtiExtensionsDef, ONE) \
  X(__VA_ARGS__, CtiTrunksDef, ShortString<128>, , 30729, L, TEXT, CtiTrunksDef, ONE) \
  X(__VA_ARGS__, CtiDatabaseLink, std::uint8_t, , 30858, L, GS, CtiDatabaseLink, ONE) \
  X(__VA_ARGS__, DChannelTraceDir, ShortString<128>, , 30859, L, TEXT, DChannelTraceDir, ONE) \
  /* Number conversion. */ \
  X(__VA_ARGS__, CallingNumberDigits, std::uint8_t, , 30988, L, GS, CallingNumberDigits, ONE) \
  X(__VA_ARGS__, DefaultCallingNumber, ShortString<16>, , 30989, L, TEXT, DefaultCallingNumber, ONE) \
  X(__VA_ARGS__, OutgoingNumberRule, ShortString<255>, [8], 31006, L, TEXT, OutgoingNumberRule, SLOT) \
  X(__VA_ARGS__, DdiDigits, std::uint8_t, , 33054, L, GS, DdiDigits, ONE) \
  X(__VA_ARGS__, DefaultDdiNumber, ShortString<16>, , 33055, L, TEXT, DefaultDdiNumber, ONE) \
  X(__VA_ARGS__, IncomingNumberRule, ShortString<255>, [8], 33072, L, TEXT, IncomingNumberRule, SLOT) \
  /* Per-channel VoIP settings. */ \
  X(__VA_ARGS__, ChannelVoipProtocol, std::uint8_t, [256], 35120, L, GS, ChannelVoipProtocol, CHANNEL) \
  X(__VA_ARGS__, ChannelVoipCtlMac, std::uint8_t, [256][6], 35376, L, ADDR, ChannelVoipCtlMac, CHANNEL_INDEX) \
  X(__VA_ARGS__, ChannelVoipCtlIp4, std::uint8_t, [256][4], 36912, L, ADDR, ChannelVoipCtlIp4, CHANNEL_INDEX) \
  X(__VA_ARGS__, ChannelVoipCtlIp6, std::uint8_t, [256][16], 37936, L, ADDR, ChannelVoipCtlIp6, CHANNEL_INDEX) \
  X(__VA_ARGS__, ChannelVoipCtlCheck, std::uint8_t, [256], 42032, L, GS, ChannelVoipCtlCheck, CHANNEL) \
  X(__VA_ARGS__, ChannelVoipCtlPort1, std::uint16_t, [256], 42288, L, GS, ChannelVoipCtlPort1, CHANNEL) \
  X(__VA_ARGS__, ChannelVoipCtlPort2, std::uint16_t, [256], 42800, L, GS, ChannelVoipCtlPort2, CHANNEL) \
  X(__VA_ARGS__, ChannelVoipCtlTransport, std::uint8_t, [256], 43312, L, GS, ChannelVoipCtlTransport, CHANNEL) \
  X(__VA_ARGS__, ChannelVoipAudioMac, std::uint8_t, [256][6], 43568, L, ADDR, ChannelVoipAudioMac, CHANNEL_INDEX) \
  X(__VA_ARGS__, ChannelVoipAudioIp4, std::uint8_t, [256][4], 45104, L, ADDR, ChannelVoipAudioIp4, CHANNEL_INDEX) \
  X(__VA_ARGS__, ChannelVoipAudioIp6, std::uint8_t, [256][16], 46128, L, ADDR, ChannelVoipAudioIp6, CHANNEL_INDEX) \
  X(__VA_ARGS__, ChannelVoipAudioCheck, std::uint8_t, [256], 50224, L, GS, ChannelVoipAudioCheck, CHANNEL) \
  X(__VA_ARGS__, ChannelVoipAudioTransport, std::uint8_t, [256], 50480, L, GS, ChannelVoipAudioTransport, CHANNEL) \
  X(__VA_ARGS__, ChannelVoipId, ShortString<16>, [256], 50736, L, TEXT, ChannelVoipId, CHANNEL) \
  /* VoIP module modes and trace paths. */ \
  X(__VA_ARGS__, VoipModuleLcdMode, std::uint8_t, [8], 55088, L, GS, VoipModuleLcdMode, SLOT) \
  X(__VA_ARGS__, VoipModuleLanRx, std::uint8_t, [8], 55096, L, GS, VoipModuleLanRx, SLOT) \
  X(__VA_ARGS__, VoipModuleLanTx, std::uint8_t, [8], 55104, L, GS, VoipModuleLanTx, SLOT) \
  X(__VA_ARGS__, VoipSipLog, ShortString<128>, , 55112, L, TEXT, VoipSipLog, ONE) \
  X(__VA_ARGS__, VoipRtpLog, ShortString<128>, , 55241, L, TEXT, VoipRtpLog, ONE) \
  X(__VA_ARGS__, VoipLanLog, ShortString<128>, , 55370, L, TEXT, VoipLanLog, ONE) \
  /* K6 modules: configurations, identities, network settings. */ \
  X(__VA_ARGS__, ModuleConfig, TInstConf, [8], 55499, L, NONE, _, ONE) /* ReadModuleConfig, WriteModuleConfig */ \
  X(__VA_ARGS__, ModuleIdentity, ShortString<32>, [8], 123435, L, TEXT, ModuleIdentity, SLOT) \
  X(__VA_ARGS__, VoipModuleNetMac, std::uint8_t, [8][6], 123699, L, BYTES, VoipModuleNetMac, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNetMode, std::uint8_t, [8], 123747, L, GS, VoipModuleNetMode, SLOT) \
  X(__VA_ARGS__, VoipModuleNet4IP, std::uint8_t, [8][4], 123755, L, BYTES, VoipModuleNet4IP, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNet4Mask, std::uint8_t, [8][4], 123787, L, BYTES, VoipModuleNet4Mask, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNet4Gate, std::uint8_t, [8][4], 123819, L, BYTES, VoipModuleNet4Gate, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNet4Dns1, std::uint8_t, [8][4], 123851, L, BYTES, VoipModuleNet4Dns1, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNet4Dns2, std::uint8_t, [8][4], 123883, L, BYTES, VoipModuleNet4Dns2, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNetOption1, std::uint8_t, [8], 123915, L, GS, VoipModuleNetOption1, SLOT) \
  X(__VA_ARGS__, VoipModuleNetOption2, std::uint8_t, [8], 123923, L, GS, VoipModuleNetOption2, SLOT) \
  X(__VA_ARGS__, VoipModuleNetOption3, std::uint8_t, [8], 123931, L, GS, VoipModuleNetOption3, SLOT) \
  X(__VA_ARGS__, VoipModuleNet6IP, std::uint8_t, [8][16], 123939, L, BYTES, VoipModuleNet6IP, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNet6Suffix, std::uint8_t, [8][16], 124067, L, BYTES, VoipModuleNet6Suffix, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNet6Gate, std::uint8_t, [8][16], 124195, L, BYTES, VoipModuleNet6Gate, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNet6Dns1, std::uint8_t, [8][16], 124323, L, BYTES, VoipModuleNet6Dns1, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNet6Dns2, std::uint8_t, [8][16], 124451, L, BYTES, VoipModuleNet6Dns2, SLOT_INDEX) \
  X(__VA_ARGS__, VoipModuleNetPort, std::uint16_t, [8], 124579, L, GS, VoipModuleNetPort, SLOT) \
  /* Per-channel VLAN numbers. */ \
  X(__VA_ARGS__, ChannelVoipCtlVlan, std::uint16_t, [256], 124595, L, GS, ChannelVoipCtlVlan, CHANNEL) \
  X(__VA_ARGS__, ChannelVoipAudioVlan, std::uint16_t, [256], 125107, L, GS, ChannelVoipAudioVlan, CHANNEL)

// The block's tables and where each lies in it.
#define ORV_RECORD_TRecordingSettings(T, B)                                                  \
  T(ORV_FIELDS_TRecordingSettings, TRecordingSettings, B, 0, 0, 0)                           \
  T(ORV_FIELDS_TP7ModuleSlot, TP7ModuleSlot, B, offsetof(TRecordingSettings, P7Module),      \
    sizeof(TP7ModuleSlot), kRecP7Modules)

#pragma pack(push, 1)
struct TInstConf {
  ORV_FIELDS_TInstConf(ORV_ROW_MEMBER, TInstConf, _, 0, 0, 0)
};
struct TP7ModuleSlot {
  ORV_FIELDS_TP7ModuleSlot(ORV_ROW_MEMBER, TP7ModuleSlot, _, 0, 0, 0)
};
struct TRecordingSettings {
  ORV_FIELDS_TRecordingSettings(ORV_ROW_MEMBER, TRecordingSettings, _, 0, 0, 0)
};
#pragma pack(pop)

static_assert(sizeof(TInstConf) == 8492);
ORV_FIELDS_TInstConf(ORV_ROW_OFFSET, TInstConf, _, 0, 0, 0)
static_assert(sizeof(TP7ModuleSlot) == 6);
ORV_FIELDS_TP7ModuleSlot(ORV_ROW_OFFSET, TP7ModuleSlot, _, 0, 0, 0)
static_assert(sizeof(TRecordingSettings) == kRecordingSettingsSize);
ORV_FIELDS_TRecordingSettings(ORV_ROW_OFFSET, TRecordingSettings, _, 0, 0, 0)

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
