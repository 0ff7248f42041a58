#pragma once
// The working core of one Lumo instance: finds the work folder and loads the configuration,
// serves the line protocol, and runs the acquisition source the configuration names, restarting
// it whenever a new configuration arrives. Everything collected goes into one ring buffer that
// the server drains over the protocol.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumo/ULumoAccess.h"
#include "lumo/ULumoCnf.h"
#include "lumo/ULumoLog.h"
#include "lumo/ULumoProtocol.h"
#include "lumo/ULumoRing.h"
#include "lumo/ULumoSources.h"
#include "platform/FolderLock.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"

namespace orv {

struct TLumoEngineOptions {
  std::string programDir;            // where LUMO_Inf.K5P is looked for; ends in '/'
  std::string startupDir;            // the process's folder at start: the raw log goes there
  std::string serviceName = "Lumo1"; // base name of the configuration file
  std::vector<std::string> startArgs;
  TLumoTimings timings;
  bool changeFolder = true;          // make the work folder the current folder
};

class TLumoEngine {
 public:
  // ring: the process's buffer, which outlives the engine and keeps its bytes across restarts.
  TLumoEngine(TLumoRing& ring, TLumoEngineOptions options);
  ~TLumoEngine();
  TLumoEngine(const TLumoEngine&) = delete;
  TLumoEngine& operator=(const TLumoEngine&) = delete;

  // Work folder, configuration, listener, and the first acquisition start a moment later.
  // 0, or -EIO when the work folder cannot be made the current folder, or -EBUSY when another
  // service of the same name holds the work folder (its lock file "<serviceName>.lock", held
  // until Stop; the log says so and nothing in the folder is touched). A taken port is reported
  // in the log and the engine runs on without a listener.
  [[nodiscard]] int Start();
  // Ends the sessions, the listener, the timers and the acquisition source, and joins them.
  void Stop();

  // The longest a DATAGET may ask for: the ring's size. Larger counts, like counts of 0 or
  // less, get no reply.
  std::uint32_t MaxDataGet() const { return ring_.Size(); }

  const std::string& WorkDir() const { return workDir_; }
  std::string CnfFileName() const;
  TLumoCnf Cnf() const { return cnf_.Get(); }
  // The port the listener got (0 when it does not listen).
  std::uint16_t ListenPort() const { return listenPort_.load(); }
  std::string InfoRes() const;
  std::uint32_t Restarts() const { return restarts_.load(); }
  int OpenSessions() const { return sessionsOpen_.load(); }

  // How a session ended: by the client (an empty line, the end of its stream) or the engine's
  // stop; or because the client went silent (no request within the idle time, a request or
  // record not completed within its wait) or stopped taking a reply within the send wait.
  enum class SessionEnd : std::uint8_t { Closed, Abandoned };
  // One session over a connection: requests until an empty line, the idle time-out or a failed
  // reply. Public so the fuzz target can drive it over bytes in memory.
  SessionEnd RunSession(ILumoConn& conn, const std::string& peer);

 private:
  struct SessionSlot {
    TcpSocket sock;
    std::string address;  // what the per-address limit counts it under
    std::thread thread;
    std::atomic<bool> done{false};
  };

  // Test tags: the serial and TCP client sources have a status step, the FTP poll reports.
  static constexpr int kTestSerial = 0;
  static constexpr int kTestTcpClient = 1;
  static constexpr int kTestFtpClient = 3;

  void AcceptLoop();
  void Admit(TcpSocket s);
  // Logs through an episode log and lets the service loop schedule its summary.
  void LogEpisode(TLumoLogEpisodes& episodes, const std::string& address, const std::string& line);
  void WakeAcceptLoop();
  void ServiceLoop();
  void ReapSessions(bool all);
  void Restart();
  void StopSources();
  bool SourceSettled(int tag) const;
  void StatusStep(int tag);
  void FtpPoll();
  void StartTest(int tag);
  void SetInfoRes(const std::string& text);
  std::string AwaitInfoRes();
  bool WaitService(std::uint32_t ms);  // false when stopping

  // Commands with more to them than a fixed reply; false when the session must end.
  bool DataGet(ILumoConn& c, std::int64_t n, const std::string& peer);
  bool ConfigWrite(ILumoConn& c, const std::string& peer, SessionEnd& end);
  void AcceptCnf(TLumoCnf cnf, const std::string& peer);

  TLumoRing& ring_;
  TLumoEngineOptions opt_;
  std::string workDir_;
  TFolderLock folderLock_;
  TLumoCnfStore cnf_;
  TLumoAccess access_;
  TLumoFeed feed_;
  TLumoFtpPoller ftp_;

  TcpListener listener_;
  std::atomic<std::uint16_t> listenPort_{0};
  std::thread acceptThread_;
  Mutex sessionsLock_{lock_ranks::kLumoSessions};
  std::list<std::unique_ptr<SessionSlot>> sessions_ GUARDED_BY(sessionsLock_);
  std::map<std::string, int> sessionsPerAddress_ GUARDED_BY(sessionsLock_);
  std::atomic<int> sessionsOpen_{0};
  TLumoLogEpisodes refusals_{"Odrzucone połączenia"};
  TLumoLogEpisodes sessionFaults_{"Zerwane odpowiedzi i zbyt długie żądania"};

  std::thread serviceThread_;
  std::atomic<bool> stopping_{false};
  // Under timerLock_: the timers, the test status and which configuration the source runs.
  mutable Mutex timerLock_{lock_ranks::kLumoTimer};
  CondVar timerWake_;
  CondVar infoSet_;
  std::uint64_t timer1At_ GUARDED_BY(timerLock_) = 0;  // 0: disabled
  std::uint64_t timer2At_ GUARDED_BY(timerLock_) = 0;
  int timer2Tag_ GUARDED_BY(timerLock_) = 0;
  std::uint64_t ftpAt_ GUARDED_BY(timerLock_) = 0;
  std::uint64_t ftpIntervalMs_ GUARDED_BY(timerLock_) = 0;  // 0: no polling
  std::string infoRes_ GUARDED_BY(timerLock_);
  bool statusPending_ GUARDED_BY(timerLock_) = false;  // a test runs and its status has not come
  int pendingTag_ GUARDED_BY(timerLock_) = 0;
  std::uint64_t statusDeadline_ = 0;
  std::uint64_t cnfGen_ = 0;        // counts accepted configurations
  std::uint64_t sourceGen_ = 0;     // the configuration the running source was started with
  std::atomic<bool> restartPending_{false};  // a new configuration waits for its restart
  std::atomic<std::uint32_t> restarts_{0};
  Mutex saveLock_{lock_ranks::kLumoSave};  // one configuration write at a time: the record and its file agree

  // Touched only on the service thread.
  std::unique_ptr<TLumoSerClient> serClient_;
  std::unique_ptr<TLumoTcpClient> tcpClient_;
  bool started_ = false;
};

}  // namespace orv
