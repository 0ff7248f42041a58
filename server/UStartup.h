#pragma once
// The engine's start-up and shut-down: the fixed order in which the process sets its tables to
// their first values, creates its locks and threads and the server data module, and the reverse
// order in which it frees them. The main window only triggers them (ui/UService), so the engine
// starts and stops without Qt in the tests.
//
// A stop asked for while the start-up runs (SIGTERM while a conversion's message box is open) is
// recorded: from then on every message box answers its default at once (the open one is closed
// with its default), the start-up ends before its next step, and the caller runs the ordinary
// shut-down once, in order.
//
// Each step is named in the file that the environment variable ORVANTA_TRACE names, when it is
// set (for tests and diagnosis).
#include <string>

namespace orv {

class TServer;

// The first start-up step: the data folder (from the program folder and its K6_Inf.K5P, made the
// current folder) and the first values of the process-wide tables. Runs before any other thread
// exists and before the locks are in use. Without a folder, the running program's.
void InitGlobalState();
void InitGlobalState(const std::string& programFolder);

// The steps that belong to the windows and dialogs (ui/ implements them; the tests leave them
// out). Each runs on the thread that runs the start-up or the shut-down.
class EngineFrontEnd {
 public:
  virtual ~EngineFrontEnd() = default;
  virtual void LumoNetPolInit() {}  // the Lumo configuration client
  virtual void CreateSysSet() {}    // the system window
  virtual void FreeSysSet() {}      // stops recording when it runs, as the Stop button does
  virtual void LumoNetPolDone() {}
};

struct EngineOptions {
  std::string programFolder;           // empty: the running program's folder
  EngineFrontEnd* frontEnd = nullptr;  // must outlive EngineShutdown
};

enum class EngineStart {
  Started,
  Stopped,         // a stop was asked for: the start-up ended early; run EngineShutdown
  AlreadyStarted,  // nothing was done
  FolderInUse,     // another server holds the data folder: nothing was written but the refusal
};

// The lock file by which a server holds its data folder for its whole run (platform/FolderLock.h).
inline constexpr char kServerFolderLockFile[] = "Orvanta.lock";

// The start-up, in order: InitGlobalState, CreateSyncSections, BuildPortNames,
// CreateRecordingBlobStream (with the database connection objects), LumoNetPolInit, MorvelInit,
// LoadTextSettings, StartSystemLog, CreateSysSet, CreateServer (which loads and converts the
// configuration files and starts recording when Autostart is on), and event 1.
// On the way it removes the temporary files that an earlier run killed during a save left in
// the data folder, and says once (standard error, event log) when the data folder is read-only
// or its disk is full; the start-up goes on all the same.
// Right after the first step finds the data folder, the server takes its lock
// (kServerFolderLockFile). When another server holds it, the start-up says so on standard error
// and in the event log and ends there with FolderInUse: no other step runs, nothing else is
// written, and there is nothing to shut down. The lock is given back at the end of the shut-down.
[[nodiscard]] EngineStart EngineStartup(const EngineOptions& options = {});

// The shut-down, in order: FreeServer, FreeSysSet (after which recording is stopped, window or
// not), UnloadSmsPlugin, FreeRecordingBlobStream (with the database connection objects),
// LumoNetPolDone, MorvelDone, FreeSyncSections, event 2, StopSystemLog. Runs once after a
// start-up (also one that a stop ended early); otherwise does nothing. Called while the start-up
// still runs (from a handler inside one of its message boxes) it only records the stop: the
// start-up's caller shuts down once the start-up has returned.
void EngineShutdown();

// Records a stop: every message box answers its default from now on, and a running start-up
// ends before its next step. Any thread (not a signal handler). EngineShutdown clears it.
void RequestEngineStop();
bool EngineStopRequested();
// True while EngineStartup runs.
bool EngineStarting();

// The process-wide reference to the server data module; empty outside its span.
TServer* Server();

// Appends the step's name to the ORVANTA_TRACE file when the variable is set.
void TraceStep(const char* step);

// What the start-up finds of its data folder (ending in '/').
enum class DataFolderState { Writable, ReadOnly, Full };
// Looks at the file system (mounted read-only?) and makes, writes and removes a small file, so
// that permissions, quotas and free space all show.
DataFolderState ProbeDataFolder(const std::string& folder);
// Says it on standard error and in the event log (when that can be written); nothing for a
// writable folder. A full disk is event 96 for the data folder.
void ReportDataFolderState(DataFolderState state, const std::string& folder);

}  // namespace orv
