#include "server/UServer.h"

#include <cmath>

#include "core/UChannelState.h"
#include "core/UMessage.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/USettingsUpgrade.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "cti/UScriptCheck.h"
#include "cti/UW8.h"
#include "k5/UK5Boot.h"
#include "k5/UK5Inst.h"
#include "k6/UK6Instances.h"
#include "platform/Mutex.h"
#include "server/UCallJournal.h"
#include "server/UChannelOperations.h"
#include "server/UClientListener.h"
#include "server/UClientSession.h"
#include "server/UEngineControl.h"
#include "server/UEngineThreads.h"
#include "server/UScriptChannelOpsServer.h"
#include "server/UKeyReaderOutputs.h"

namespace orv {
namespace {

void ResetRunCounters() {
  SetK6LoopCount(0);
  SetK5LoopCount(0);
  SetP7LoopCount(0);
  SetW8LoopCount(0);
  SetServerTimerEntered(0);
  SetServerTimerFinished(0);
  SetClientLinesReceived(0);
  SetClientSessionPasses(0);
}

}  // namespace

TServer::TServer() {
  const std::string folder = GetDataFolder();
  SetKeyReaderOutputs(0, 0, 0);
  ResetRunCounters();
  // A damaged record buffer found by the link's integrity check is dumped from the recorder's
  // flash for the maker's analysis.
  RegisterK5FlashDump();
  // The configuration files, older layouts converted on the way; a file that cannot be loaded
  // leaves its block as the store left it, and the defaults below fill in the folders.
  (void)LoadOrUpgradeRecordingSettings(folder);
  ApplyRecordingFolderDefaults(folder);
  (void)LoadBillingSettings(folder + "Profil.K5P");
  (void)LoadOrConvertNetUsers(folder);
  (void)LoadOrConvertProfiles(folder);
  (void)LoadK5InstTable(folder);
  // The number groups and the accounts are loaded under one hold of the groups lock in the
  // original; each load takes it here, which no other thread can observe at this point.
  (void)LoadNumberGroups(folder);
  (void)LoadAccounts(folder);
  (void)LoadRules(folder);
  (void)LoadLoginGroup(folder + kLoginGroupFileName);
  (void)LoadSipTable(folder + "SipTab.K5P");

  TClientSessionOptions sessions = ReadClientSessionSettings();
  sessions.ListenerActive = [this] { return ListenerActive(); };
  StartClientSessions(sessions);
  // A port that cannot be bound is said once; the first timer retries the bind.
  if (GetNetServerEnabled() != 0 && !BindListener())
    (void)ShowMessageBox(kListenerBusyMessage, "Błąd", kMbIconError, kServerMessageTimeoutMs,
                         kIdOk);

  // The database connection objects exist from the start-up's blob-stream step on.
  timer1Enabled_.store(true);
  runTimeTotal_.store(Now());
  PrepareK6Instances();
  ClearTraceBuffers();
  const TDateTime today = std::floor(Now());
  SetLastCleanupDate(today);
  SetAutoArchiveDate(today);
  SetScriptEngineVersion(GetScriptLanguageVersion());
  RegisterScriptChannelOps();
  {
    MutexLock l(AlarmsLock);
    Alarm_Wr = 0;
    Alarm_Rd = 0;
  }
  // The calls a crash or a stop left unregistered come back before anything new arrives.
  (void)RestoreCallJournal();
  if (GetAutostart() != 0) (void)StartRecording(0);
}

TServer::~TServer() {
  timer1Enabled_.store(false);
  if (GetNetServerEnabled() != 0) DeactivateListener();
  StopClientSessions();
  MutexLock l(listenerLock_);
  TCPServer1.reset();
}

bool TServer::BindListener() {
  if (GetNetServerEnabled() == 0) return false;
  MutexLock l(listenerLock_);
  if (!TCPServer1) TCPServer1 = std::make_unique<TClientListener>();
  return TCPServer1->Activate(kListenerAddress, GetNetServerPort()) == 0;
}

bool TServer::ListenerActive() const {
  MutexLock l(listenerLock_);
  return TCPServer1 && TCPServer1->Active();
}

std::uint16_t TServer::ListenerPort() const {
  MutexLock l(listenerLock_);
  return TCPServer1 ? TCPServer1->Port() : 0;
}

void TServer::CheckListener() {
  const bool on = GetNetServerEnabled() != 0;
  if (ListenerActive() == on && (!on || ListenerPort() == GetNetServerPort())) return;
  if (ListenerActive()) DeactivateListener();
  if (on && !BindListener())
    (void)ShowMessageBox(kListenerBusyMessage, "Błąd", kMbIconError, kServerMessageTimeoutMs, kIdOk);
}

void TServer::DeactivateListener() {
  MutexLock l(listenerLock_);
  if (TCPServer1) TCPServer1->Deactivate();
}

}  // namespace orv
