#include "server/UStartup.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "billing/UBlobStream.h"
#include "billing/UFinishedCalls.h"
#include "billing/USqlDatabase.h"
#include "core/Paths.h"
#include "core/UIsdnCallTable.h"
#include "core/ULogSys.h"
#include "core/UMessage.h"
#include "core/UMonitorQueues.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "cti/UMorvel.h"
#include "cti/USmsPlugin.h"
#include "k5/UCallQueue.h"
#include "k5/URejInst.h"
#include "k6/URecordingSlots.h"
#include "platform/FolderLock.h"
#include "server/UCallJournal.h"
#include "server/UEngineControl.h"
#include "server/URegisterHousekeeping.h"
#include "server/UServer.h"
#include "server/UUsbModuleRequests.h"

namespace orv {
namespace {

enum class Phase { Idle, Starting, Up, ShuttingDown };

void ReleaseUsbDriver() {
  for (EngineKind k : {EngineKind::K6, EngineKind::K5, EngineKind::P7, EngineKind::W8})
    if (EngineThreadLingering(k)) return;
  if (const auto release = UsbModuleRequests().ReleaseDriver) release();
}

// Start-up and shut-down run on one thread (the main thread); the stop request may come from
// any, and the phase is read by the window's handlers.
std::atomic<Phase> g_phase{Phase::Idle};
std::atomic<bool> g_stop{false};
std::atomic<TServer*> g_server{nullptr};
EngineFrontEnd* g_frontEnd = nullptr;  // start-up and shut-down thread only
bool g_tablesReady = false;             // the first step ran; same thread
TFolderLock* g_folderLock = nullptr;    // the data folder's lock while it is held; same thread

// Event 96 "no free space on the disk" names its area: 3 is the data folder.
constexpr std::uint32_t kAreaDataFolder = 3;
constexpr std::uint8_t kEventNoSpace = 96;
constexpr std::uint8_t kEventServiceStart = 1;
constexpr std::uint8_t kEventServiceStop = 2;

bool NoSpace(int err) { return err == ENOSPC || err == EDQUOT; }

// Takes the data folder for this server; false when another one holds it, which is then said on
// standard error and in the folder's event log. A folder that can hold no lock file (read-only)
// is left unlocked: the start-up reports it anyway, and nothing is written there.
bool LockDataFolder() {
  const std::string folder = GetDataFolder();
  auto lock = std::make_unique<TFolderLock>();
  const TFolderLock::Result r = lock->Take(folder, kServerFolderLockFile);
  if (r == TFolderLock::Result::Taken) g_folderLock = lock.release();
  if (r != TFolderLock::Result::Held) return true;
  const std::string holder = lock->Holder() > 0 ? " (proces " + std::to_string(lock->Holder()) + ")" : "";
  const std::string text = "Katalog danych programu " + folder + " jest już używany przez inny serwer" +
                           holder + ": drugi serwer nie zostanie uruchomiony.";
  std::fprintf(stderr, "Orvanta: %s\n", text.c_str());
  // Read for the log's own settings only: nothing is journalled and no file is made.
  LoadTextSettingsFrom(folder, false);
  (void)WriteSystemLogLine(text);
  return false;
}

}  // namespace

void InitGlobalState() { InitGlobalState(std::string()); }

void InitGlobalState(const std::string& programFolder) {
  if (programFolder.empty()) {
    LoadWorkFolder();
  } else {
    LoadWorkFolderFrom(programFolder);
  }
  InitSystemStatus();
  InitEngineInfo();
  // The one-second constant is a compile-time value (OneSecond()).
  InitVersionBlock();
  InitK5InstanceStates();
  ClearRecordingSlotsUsed();
  ClearPendingCallSlotsUsed();
  ClearFinishedCallSlotsUsed();
  ClearIsdnCallTables();
  CreateMonitorQueues();
}

TServer* Server() { return g_server.load(); }

void TraceStep(const char* step) {
  const char* path = std::getenv("ORVANTA_TRACE");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", step);
    std::fclose(f);
  }
}

void RequestEngineStop() {
  g_stop.store(true);
  SetMessageBoxesStopping(true);
}

bool EngineStopRequested() { return g_stop.load(); }
bool EngineStarting() { return g_phase.load() == Phase::Starting; }

DataFolderState ProbeDataFolder(const std::string& folder) {
  const std::string dir = folder.empty() ? "." : folder;
  struct statvfs vfs {};
  const bool haveVfs = ::statvfs(dir.c_str(), &vfs) == 0;
  if (haveVfs && (vfs.f_flag & ST_RDONLY) != 0) return DataFolderState::ReadOnly;
  // A real write tells what the mount flags do not: permissions, quotas, a full disk. The name
  // ends like the store's temporary files, so a probe left by a kill is cleaned like them.
  const std::string probe = folder + ".orvanta-probe-" + std::to_string(::getpid()) + ".tmp~";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return NoSpace(errno) ? DataFolderState::Full : DataFolderState::ReadOnly;
  static const char block[4096] = {};
  const bool ok = WriteFully(fd, block, sizeof block) && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  if (!ok) return NoSpace(err) ? DataFolderState::Full : DataFolderState::ReadOnly;
  if (haveVfs && vfs.f_bavail == 0) return DataFolderState::Full;
  return DataFolderState::Writable;
}

void ReportDataFolderState(DataFolderState state, const std::string& folder) {
  switch (state) {
    case DataFolderState::Writable:
      return;
    case DataFolderState::ReadOnly: {
      const std::string text = "Katalog danych programu " + folder +
                               " jest tylko do odczytu: ustawienia i rejestracje nie zostaną "
                               "zapisane.";
      std::fprintf(stderr, "Orvanta: %s\n", text.c_str());
      (void)WriteSystemLogLine(text);
      return;
    }
    case DataFolderState::Full:
      std::fprintf(stderr,
                   "Orvanta: Brak wolnej przestrzeni na dysku w obszarze katalogu danych "
                   "programu %s.\n",
                   folder.c_str());
      ReportSystemEvent(kEventNoSpace, kAreaDataFolder, 0, std::string());
      return;
  }
}

EngineStart EngineStartup(const EngineOptions& options) {
  Phase idle = Phase::Idle;
  if (!g_phase.compare_exchange_strong(idle, Phase::Starting)) return EngineStart::AlreadyStarted;
  g_frontEnd = options.frontEnd;
  EngineFrontEnd none;
  EngineFrontEnd& fe = g_frontEnd ? *g_frontEnd : none;

  // Each step runs whole; a stop asked for meanwhile ends the start-up before the next one.
  bool stopped = false;
  auto step = [&](const char* name, auto&& run) {
    if (!stopped) stopped = g_stop.load();
    if (stopped) return;
    TraceStep(name);
    run();
  };
  bool folderInUse = false;
  step("InitGlobalState", [&] {
    InitGlobalState(options.programFolder);
    // One server per data folder: a second one stops here, before it writes anything.
    if (!LockDataFolder()) {
      folderInUse = true;
      return;
    }
    g_tablesReady = true;
    // A save killed half-way left its temporary file behind; nothing else removes it.
    (void)RemoveStaleTempFiles(GetDataFolder());
  });
  if (folderInUse) {
    g_frontEnd = nullptr;
    g_phase.store(Phase::Idle);
    return EngineStart::FolderInUse;
  }
  step("CreateSyncSections", [] { CreateSyncSections(); });
  step("BuildPortNames", [] { BuildPortNames(); });
  step("CreateRecordingBlobStream", [] {
    CreateRecordingBlobStream();
    // The finished-call output's database connection and query, beside the stream it writes.
    CreateSqlObjects();
  });
  step("LumoNetPolInit", [&] { fe.LumoNetPolInit(); });
  step("MorvelInit", [] { MorvelInit(); });
  step("LoadTextSettings", [] { LoadTextSettings(); });
  step("StartSystemLog", [] {
    StartSystemLog();
    // Said once per start, where the operator can find it; the start-up goes on as it is.
    const std::string folder = GetDataFolder();
    ReportDataFolderState(ProbeDataFolder(folder), folder);
  });
  step("CreateSysSet", [&] { fe.CreateSysSet(); });
  step("CreateServer", [] { g_server.store(new TServer()); });
  step("ReportSystemEvent 1", [] { ReportSystemEvent(kEventServiceStart, 0, 0, std::string()); });

  g_phase.store(Phase::Up);
  return stopped ? EngineStart::Stopped : EngineStart::Started;
}

void EngineShutdown() {
  Phase phase = g_phase.load();
  if (phase == Phase::Starting) {
    // From a handler inside one of the start-up's boxes: freeing now would pull the tables from
    // under the step that is still running.
    RequestEngineStop();
    return;
  }
  if (phase != Phase::Up || !g_phase.compare_exchange_strong(phase, Phase::ShuttingDown)) return;
  // Nobody answers boxes any more: the shut-down never waits on one.
  SetMessageBoxesStopping(true);
  EngineFrontEnd none;
  EngineFrontEnd& fe = g_frontEnd ? *g_frontEnd : none;

  // Each reference is emptied before its object is freed, so nothing reaches a half-freed one.
  TraceStep("FreeServer");
  delete g_server.exchange(nullptr);
  TraceStep("FreeSysSet");
  fe.FreeSysSet();
  // The window's Stop ends the engine threads when there is a window; without one this does, so
  // no engine thread outlives the tables it works on.
  if (g_tablesReady) {
    StopRecording();
    // The calls that ended with the stop are registered now; what still waits for a partner is
    // kept in the call journal for the next start.
    DrainCallsAtStop();
    StopCallJournal();
  }
  // The USB modules' driver goes only now that no thread can be inside it: the client sessions
  // ended with the server and the engine threads above. While one of those would not end, the
  // library stays loaded: its code is still under that thread.
  ReleaseUsbDriver();
  TraceStep("UnloadSmsPlugin");
  UnloadSmsPlugin();
  TraceStep("FreeRecordingBlobStream");
  FreeSqlObjects();
  FreeRecordingBlobStream();
  TraceStep("LumoNetPolDone");
  fe.LumoNetPolDone();
  TraceStep("MorvelDone");
  MorvelDone();
  TraceStep("FreeSyncSections");
  FreeSyncSections();
  TraceStep("ReportSystemEvent 2");
  ReportSystemEvent(kEventServiceStop, 0, 0, std::string());
  TraceStep("StopSystemLog");
  StopSystemLog();
  // The last write is done: another server may have the folder now.
  delete std::exchange(g_folderLock, nullptr);

  g_frontEnd = nullptr;
  g_tablesReady = false;
  g_stop.store(false);
  SetMessageBoxesStopping(false);
  g_phase.store(Phase::Idle);
}

}  // namespace orv
