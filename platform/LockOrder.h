#pragma once
// The lock order, written once: every lock of the program by name, outermost first. A thread that
// holds a lock may take only locks that stand below it in this list; two locks of one rank (the
// channels of one per-channel array) are never held together. platform/Mutex.h gives each lock
// its rank from here, and the address-sanitizer build aborts on a lock taken against the order,
// naming both locks.
//
// Most locks are leaves: held only for a copy, nothing is taken under them. The locks above the
// leaves are the ones a caller holds across a call that locks again:
//   - K5AccessLock over a whole recorder exchange, which reads and saves the instance table;
//   - the per-channel operation locks over a recording start or stop, which touch the channel's
//     file, the slot table and the shared blocks;
//   - CallRegisterLock over the store of a call, which takes the slot table and the blocks;
//   - CallQueueLock over the pairing, which takes the Rec monitor ring (MonitorBuffersLock);
//   - the session and engine locks of the server over operations that reach the engine (a
//     client's button press, one at a time, over the engine's start and stop).
namespace orv {

struct LockRank {
  const char* name;
  int rank;
};

// X(Rank, "name"), outermost first.
#define ORV_LOCK_ORDER(X)                                                       \
  /* engine and session control */                                              \
  X(kClientSystem, "ClientSystemLock")                                          \
  X(kEngineControl, "EngineControlLock")                                        \
  X(kChannelOperations, "ChannelOperationsLock")                                \
  X(kClientSessions, "ClientSessionsLock")                                      \
  X(kK6Options, "K6OptionsLock")                                                \
  X(kClientBlockWrite, "ClientBlockWriteLock")                                  \
  X(kClientHandler, "ClientHandlerLock")                                        \
  X(kServerListener, "ServerListenerLock")                                      \
  X(kSessionSocket, "SessionSocketLock")                                        \
  X(kServerMail, "ServerMailLock")                                              \
  X(kAlarmReaders, "AlarmReadersLock")                                          \
  X(kServerAlarms, "ServerAlarmsLock")                                          \
  X(kTray, "TrayLock")                                                          \
  X(kLoginGuess, "LoginGuessLock")                                              \
  X(kForcedRebootHook, "ForcedRebootHookLock")                                  \
  /* scripts and CTI */                                                         \
  X(kScriptLoad, "ScriptLoadLock")                                              \
  X(kScriptDatabase, "ScriptDatabaseLock")                                      \
  X(kScriptDbErrors, "ScriptDbErrorsLock")                                      \
  X(kSmsPlugin, "SmsPluginLock")                                                \
  X(kCtiPlugin, "CtiPluginLock")                                                \
  X(kMorvelQueue, "MorvelQueueLock")                                            \
  /* the K5 collector and its recorders */                                      \
  X(kK5Access, "K5AccessLock")                                                  \
  X(kK5Firmware, "K5FirmwareLock")                                              \
  X(kK5Search, "K5SearchLock")                                                  \
  X(kK5Dump, "K5DumpLock")                                                      \
  X(kK5InstTable, "K5InstTableLock")                                            \
  X(kRejBuffer, "RejBufferLock")                                                \
  X(kUdpTarget, "UdpTargetLock")                                                \
  X(kK5PortHook, "K5PortHookLock")                                              \
  /* Lumo */                                                                    \
  X(kLumoSave, "LumoSaveLock")                                                  \
  X(kLumoSessions, "LumoSessionsLock")                                          \
  X(kLumoTimer, "LumoTimerLock")                                                \
  X(kLumoSources, "LumoSourcesLock")                                            \
  X(kLumoRing, "LumoRingLock")                                                  \
  X(kLumoCnf, "LumoCnfLock")                                                    \
  X(kLumoLog, "LumoLogLock")                                                    \
  X(kLumoLogGlobal, "LumoLogGlobalLock")                                        \
  X(kLumoClientJobs, "LumoClientJobsLock")                                      \
  /* recordings, calls and registers */                                         \
  X(kChannelOps, "ChannelOpsLock")                                              \
  X(kCallRegister, "CallRegisterLock")                                          \
  X(kCallQueue, "CallQueueLock")                                                \
  X(kMonitorBuffers, "MonitorBuffersLock")                                      \
  X(kRecFile, "RecFileLock")                                                    \
  X(kDatabase, "DatabaseLock")                                                  \
  X(kSqlThread, "SqlThreadLock")                                                \
  X(kSqlNames, "SqlNamesLock")                                                  \
  X(kCallJournalWriter, "CallJournalWriterLock")                                \
  X(kDiskReserve, "DiskReserveLock")                                            \
  /* the K6 link */                                                             \
  X(kListenState, "ListenStateLock")                                            \
  X(kK6ListenRoute, "K6ListenRouteLock")                                        \
  X(kK6Listen, "K6ListenLock")                                                  \
  X(kK6SyncOps, "K6SyncOpsLock")                                                \
  X(kK6Layout, "K6LayoutLock")                                                  \
  X(kK6Conf, "K6ConfLock")                                                      \
  X(kK6Fields, "K6FieldsLock")                                                  \
  X(kK6StreamTx, "K6StreamTxLock")                                              \
  X(kK6MgTx, "K6MgTxLock")                                                      \
  X(kK6MgRx, "K6MgRxLock")                                                      \
  X(kK6Callback, "K6CallbackLock")                                              \
  /* the shared blocks */                                                       \
  X(kGroups, "GroupsLock")                                                      \
  X(kBillingTables, "BillingTablesLock")                                        \
  X(kK5LineTable, "K5LineTableLock")                                            \
  X(kRecordingSettings, "RecordingSettingsLock")                                \
  X(kChannelState, "ChannelStateLock")                                          \
  X(kRecordingState, "RecordingStateLock")                                      \
  X(kSystemStatus, "SystemStatusLock")                                          \
  X(kNetUsers, "NetUsersLock")                                                  \
  X(kBillingSettings, "BillingSettingsLock")                                    \
  X(kProfiles, "ProfilesLock")                                                  \
  X(kScriptLines, "ScriptLinesLock")                                            \
  X(kSipTable, "SipTableLock")                                                  \
  /* core services */                                                           \
  X(kTypyGlobals, "TypyGlobalsLock")                                            \
  X(kKeyReader, "KeyReaderLock")                                                \
  X(kJournal, "JournalLock")                                                    \
  X(kRemoteFiles, "RemoteFilesLock")                                            \
  X(kKeyFiller, "KeyFillerLock")                                                \
  X(kRandomId, "RandomIdLock")                                                  \
  X(kLogGlobal, "LogGlobalLock")                                                \
  X(kLogEvents, "LogEventsLock")                                                \
  /* the ring buffers' own locks, taken under the event log's: a packet queue's */ \
  /* over its rings' */                                                         \
  X(kSyncPacket, "SyncPacketLock")                                              \
  X(kSyncBuffer, "SyncBufferLock")                                              \
  /* platform */                                                                \
  X(kDesktop, "DesktopLock")                                                    \
  X(kXDisplay, "XDisplayLock")                                                  \
  X(kPower, "PowerLock")                                                        \
  X(kPortDevice, "PortDeviceLock")                                              \
  X(kDeviceRegistry, "DeviceRegistryLock")                                      \
  X(kOneWireKeys, "OneWireKeysLock")                                            \
  X(kSimulatedSerialLines, "SimulatedSerialLinesLock")                          \
  X(kSerialLockFolder, "SerialLockFolderLock")                                  \
  X(kLinkWaitHook, "LinkWaitHookLock")                                          \
  X(kThreadWake, "ThreadWakeLock")

namespace lock_ranks {
enum : int {
#define ORV_LOCK_RANK_INDEX(Rank, Name) Rank##Index,
  ORV_LOCK_ORDER(ORV_LOCK_RANK_INDEX)
#undef ORV_LOCK_RANK_INDEX
};
#define ORV_LOCK_RANK(Rank, Name) inline constexpr LockRank Rank{Name, Rank##Index};
ORV_LOCK_ORDER(ORV_LOCK_RANK)
#undef ORV_LOCK_RANK
}  // namespace lock_ranks

}  // namespace orv
