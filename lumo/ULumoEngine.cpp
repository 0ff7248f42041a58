#include "lumo/ULumoEngine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/Ansi.h"
#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/USafeConfig.h"
#include "lumo/ULumoLog.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

std::string CurrentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof(buf)) ? std::string(buf) : std::string();
}

constexpr const char* kPortTaken = "Błąd uruchomienia serwera TCP, zajęty port.";

// A session's send buffer. Left to itself the kernel grows it to megabytes, and a DATAGET reply
// would count as sent once it sat there, even when the client goes away before reading it; kept
// this small, a reply is accepted only as the client takes it, and a LAN still runs at full speed.
constexpr int kSessionSendBuffer = 64 * 1024;

// The accept loop and the service loop sleep until something happens; this only bounds a wait
// whose wake-up went missing.
constexpr std::uint32_t kIdleWaitMs = 60000;

// A DATAGET for more than is queued is answered with zeros from here, piece by piece.
constexpr unsigned char kZeros[65536] = {};

std::uint64_t Earliest(std::uint64_t a, std::uint64_t b) {
  return a == 0 ? b : b == 0 ? a : std::min(a, b);
}

}  // namespace

TLumoEngine::TLumoEngine(TLumoRing& ring, TLumoEngineOptions options)
    : ring_(ring),
      opt_(std::move(options)),
      feed_(ring_, cnf_,
            IncludeTrailingSlash(opt_.startupDir.empty() ? CurrentFolder() : opt_.startupDir)) {
  if (opt_.programDir.empty()) opt_.programDir = ProgramFolder();
  workDir_ = IncludeTrailingSlash(opt_.programDir);
}

TLumoEngine::~TLumoEngine() { Stop(); }

std::string TLumoEngine::CnfFileName() const { return LumoCnfFileName(workDir_, opt_.serviceName); }

int TLumoEngine::Start() {
  if (started_) return 0;
  workDir_ = FindLumoWorkFolder(opt_.programDir);
  if (opt_.changeFolder && ::chdir(workDir_.c_str()) != 0) {
    LumoLog("Nie można przejść do folderu roboczego " + workDir_ + ".");
    return -EIO;
  }
  // One service of a name per work folder: a second one stops before it touches the folder.
  if (folderLock_.Take(IncludeTrailingSlash(workDir_), opt_.serviceName + ".lock") ==
      TFolderLock::Result::Held) {
    const pid_t holder = folderLock_.Holder();
    LumoLog("Folder roboczy " + workDir_ + " jest już używany przez usługę " + opt_.serviceName +
            (holder > 0 ? " (proces " + std::to_string(holder) + ")" : std::string()) +
            ": druga usługa nie zostanie uruchomiona.");
    return -EBUSY;
  }
  // A save killed half-way (here, or by the server sharing the folder) left its temporary file.
  (void)RemoveStaleTempFiles(IncludeTrailingSlash(workDir_));
  TLumoCnf c;
  LoadLumoCnf(CnfFileName(), workDir_, c);
  if (ApplyLumoStartParameter(c, opt_.startArgs) && !SaveLumoCnf(CnfFileName(), c))
    LumoLog("Nie można zapisać konfiguracji " + CnfFileName() + ".");
  cnf_.Set(c);

  std::vector<std::string> errors;
  access_ = LoadLumoAccess(workDir_, opt_.serviceName, &errors);
  for (const std::string& e : errors)
    LumoLog("Pominięto błędne ustawienie w " + opt_.serviceName + ".net: " + e);

  const int r = listener_.Listen(access_.ListenAddress, c.Port, 32);
  if (r != 0) {
    // A service has nobody to answer a box: the error goes to the log and the engine goes on.
    LumoLog(std::string("Błąd: ") + kPortTaken + " (" + access_.ListenAddress + ":" +
            std::to_string(c.Port) + ")");
  } else {
    listenPort_.store(listener_.LocalPort());
    LumoLog(opt_.serviceName + ": protokół na " + access_.ListenAddress + ":" +
            std::to_string(listenPort_.load()) +
            (access_.AllowedClients.empty() ? ", bez listy dozwolonych klientów" : "") + ".");
    acceptThread_ = std::thread([this] { AcceptLoop(); });
  }
  {
    MutexLock lock(timerLock_);
    timer1At_ = TickMs() + opt_.timings.timerMs;
  }
  serviceThread_ = std::thread([this] { ServiceLoop(); });
  started_ = true;
  return 0;
}

void TLumoEngine::Stop() {
  if (!started_) return;
  stopping_.store(true);
  {
    MutexLock lock(timerLock_);
    timerWake_.NotifyAll();
    infoSet_.NotifyAll();
  }
  if (acceptThread_.joinable()) {
    WakeAcceptLoop();
    acceptThread_.join();
  }
  ReapSessions(true);
  listener_.Close();
  listenPort_.store(0);
  if (serviceThread_.joinable()) serviceThread_.join();
  (void)refusals_.Flush(true);
  (void)sessionFaults_.Flush(true);
  folderLock_.Release();
  started_ = false;
}

// ---- sessions ----

void TLumoEngine::WakeAcceptLoop() {
  // The accept loop sleeps until a client comes: be that client.
  std::string address = access_.ListenAddress;
  if (address == "0.0.0.0") address = "127.0.0.1";
  if (address == "::") address = "::1";
  TcpSocket wake;
  (void)wake.Connect(address, listenPort_.load(), 1000);
}

void TLumoEngine::AcceptLoop() {
  while (!stopping_.load()) {
    TcpSocket s = listener_.Accept(kIdleWaitMs);
    ReapSessions(false);
    if (stopping_.load()) break;
    if (s.Valid()) Admit(std::move(s));
  }
}

void TLumoEngine::LogEpisode(TLumoLogEpisodes& episodes, const std::string& address,
                             const std::string& line) {
  if (episodes.Event(address, line)) {
    // A new episode: the service loop schedules its summary.
    MutexLock lock(timerLock_);
    timerWake_.NotifyAll();
  }
}

void TLumoEngine::Admit(TcpSocket s) {
  const std::string peer = s.PeerAddress();
  const std::string address = LumoPeerKey(peer);
  if (!LumoClientAllowed(access_, peer)) {
    LogEpisode(refusals_, address,
               "Odrzucono połączenie z " + peer + ": adres spoza listy dozwolonych klientów.");
    return;
  }
  MutexLock lock(sessionsLock_);
  if (sessionsOpen_.load() >= access_.MaxSessions) {
    LogEpisode(refusals_, address,
               "Odrzucono połączenie z " + peer + ": otwartych jest już " +
                   std::to_string(access_.MaxSessions) + " sesji (MaxSessions).");
    return;
  }
  int& fromAddress = sessionsPerAddress_[address];
  if (fromAddress >= access_.MaxSessionsPerAddress) {
    LogEpisode(refusals_, address,
               "Odrzucono połączenie z " + peer + ": z tego adresu otwartych jest już " +
                   std::to_string(access_.MaxSessionsPerAddress) +
                   " sesji (MaxSessionsPerAddress).");
    return;
  }
  ++fromAddress;
  sessionsOpen_.fetch_add(1);
  const int sendBuffer = kSessionSendBuffer;
  (void)::setsockopt(s.Fd(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
  auto slot = std::make_unique<SessionSlot>();
  slot->sock = std::move(s);
  slot->address = address;
  SessionSlot* p = slot.get();
  sessions_.push_back(std::move(slot));
  p->thread = std::thread([this, p, peer] {
    SessionEnd end = SessionEnd::Abandoned;
    try {
      TLumoSocketConn conn(p->sock, opt_.timings.sendTimeoutMs);
      end = RunSession(conn, peer);
    } catch (const std::exception& e) {
      LumoLog(std::string("Sesja zakończona błędem: ") + e.what());
    }
    // The connection goes with its session, not when the slot is reaped later. A client that
    // went silent may well be gone (a machine switched off, a cable pulled): it gets a reset,
    // so nothing is left queued and retried for nobody.
    TcpSocket sock;
    {
      MutexLock l(sessionsLock_);
      sock = std::move(p->sock);
    }
    if (end == SessionEnd::Abandoned)
      sock.Abort();
    else
      sock.Close();
    {
      MutexLock l(sessionsLock_);
      if (--sessionsPerAddress_[p->address] <= 0) sessionsPerAddress_.erase(p->address);
      sessionsOpen_.fetch_sub(1);
    }
    p->done.store(true);
  });
}

void TLumoEngine::ReapSessions(bool all) {
  std::list<std::unique_ptr<SessionSlot>> finished;
  {
    MutexLock lock(sessionsLock_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (all) (*it)->sock.Shutdown();
      if (all || (*it)->done.load()) {
        finished.push_back(std::move(*it));
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& s : finished)
    if (s->thread.joinable()) s->thread.join();
}

TLumoEngine::SessionEnd TLumoEngine::RunSession(ILumoConn& c, const std::string& peer) {
  const TLumoTimings& t = opt_.timings;
  auto send = [&](const std::string& s) { return c.Send(s.data(), s.size()); };
  while (!stopping_.load()) {
    if (c.WaitReadable(t.sessionIdleMs) != 1) return SessionEnd::Abandoned;
    TLumoLineEnd how = TLumoLineEnd::Closed;
    const std::string line = LumoRecvLine(c, t.lineWaitMs, &how);
    if (how == TLumoLineEnd::TooLong)
      LogEpisode(sessionFaults_, LumoPeerKey(peer),
                 "Sesja " + peer + ": zbyt długie żądanie, połączenie zamknięte.");
    if (how == TLumoLineEnd::Empty || how == TLumoLineEnd::Closed) return SessionEnd::Closed;
    if (how != TLumoLineEnd::Line) return SessionEnd::Abandoned;
    bool ok = true;
    switch (ParseLumoCommand(line)) {
      case TLumoCmd::None:
        break;
      case TLumoCmd::DataCnt:
        ok = send(std::to_string(ring_.Count()) + "\r\n");
        break;
      case TLumoCmd::DataGet:
        ok = DataGet(c, LumoNumber(std::string_view(line).substr(7)), peer);
        break;
      case TLumoCmd::DataCnf:
        ok = send("0;0;0;0\r\n");
        break;
      case TLumoCmd::DataSet:
        ok = send("OK\r\n");
        break;
      case TLumoCmd::CnfRead: {
        // The passwords stay here: a client that can connect is no reason to hand them out.
        const TLumoCnf cnf = LumoCnfWithoutPasswords(cnf_.Get());
        std::string reply = std::to_string(kLumoCnfSize) + "\r\n";
        reply.append(reinterpret_cast<const char*>(&cnf), sizeof(cnf));
        (void)send(reply);  // a broken connection shows at the next wait
        break;
      }
      case TLumoCmd::CnfWrite: {
        SessionEnd end = SessionEnd::Closed;
        if (!ConfigWrite(c, peer, end)) return end;
        break;
      }
      case TLumoCmd::TestSer:
        ok = send("OK\r\n");
        if (ok) StartTest(kTestSerial);
        break;
      case TLumoCmd::TestTcpCli:
        ok = send("OK\r\n");
        if (ok) StartTest(kTestTcpClient);
        break;
      case TLumoCmd::TestFtpCli:
        ok = send("OK\r\n");
        if (ok) StartTest(kTestFtpClient);
        break;
      case TLumoCmd::CheckSer:
      case TLumoCmd::CheckTcpCli:
      case TLumoCmd::CheckFtpCli:
        ok = send(ToAnsi(AwaitInfoRes()) + "\r\n");
        break;
      case TLumoCmd::TestTcpSrv:
      case TLumoCmd::TestFtpSrv:
        ok = send("OK\r\n");
        break;
      case TLumoCmd::CheckTcpSrv:
      case TLumoCmd::CheckFtpSrv:
        ok = send("\r\n");
        break;
    }
    if (!ok) return SessionEnd::Abandoned;
  }
  return SessionEnd::Closed;
}

bool TLumoEngine::DataGet(ILumoConn& c, std::int64_t n, const std::string& peer) {
  if (n <= 0 || n > static_cast<std::int64_t>(MaxDataGet())) return true;  // no reply
  const auto count = static_cast<std::uint32_t>(n);
  // The reply's buffer is made only when the bytes are there to fill it.
  if (ring_.Count() >= count) {
    const auto reply = std::make_unique_for_overwrite<unsigned char[]>(count);
    if (ring_.Take(reply.get(), count)) {
      if (c.Send(reply.get(), count)) {
        ring_.Sent(count);
        return true;
      }
      ring_.Unsent(reply.get(), count);
      LogEpisode(sessionFaults_, LumoPeerKey(peer),
                 "Sesja " + peer + ": odpowiedź na DATAGET" + std::to_string(count) +
                     " nie została wysłana w całości; dane wróciły do bufora.");
      return false;
    }
  }
  // Fewer queued than asked for: as many zero bytes, and the ring stays as it is. The server's
  // client reads exactly the count it asked for and takes the zeros for nothing.
  for (std::uint32_t sent = 0; sent < count;) {
    const std::uint32_t piece = std::min<std::uint32_t>(count - sent, sizeof(kZeros));
    if (!c.Send(kZeros, piece)) return false;
    sent += piece;
  }
  return true;
}

bool TLumoEngine::ConfigWrite(ILumoConn& c, const std::string& peer, SessionEnd& end) {
  const TLumoTimings& t = opt_.timings;
  // A reply that does not go out means a client that stopped taking them.
  end = SessionEnd::Abandoned;
  auto send = [&](const std::string& s) { return c.Send(s.data(), s.size()); };
  TLumoLineEnd how = TLumoLineEnd::Closed;
  const std::string lenLine = LumoRecvLine(c, t.lineWaitMs, &how);
  if (lenLine.empty()) {
    if (how == TLumoLineEnd::Empty || how == TLumoLineEnd::Closed) end = SessionEnd::Closed;
    return false;
  }
  if (LumoNumber(lenLine) != kLumoCnfSize) return send("ERROR\r\n");
  unsigned char rec[kLumoCnfSize];
  TLumoCnf cnf;
  const std::size_t got = LumoRecvExact(c, rec, sizeof(rec), t.lineWaitMs);
  if (!DecodeLumoCnf(rec, got, cnf)) return send("ERROR\r\n");
  // In force, saved and its restart on the way before the client hears "OK": a test the client
  // starts next must find the new record, never the old one.
  AcceptCnf(cnf, peer);
  return send("OK\r\n");
}

void TLumoEngine::AcceptCnf(TLumoCnf cnf, const std::string& peer) {
  MutexLock save(saveLock_);
  KeepBlankLumoPasswords(cnf, cnf_.Get());
  {
    MutexLock lock(timerLock_);
    cnf_.Set(cnf);
    ++cnfGen_;
    restartPending_.store(true);
    // Enabling an enabled timer does not move it: several writes close together, one restart.
    if (timer1At_ == 0) timer1At_ = TickMs() + opt_.timings.timerMs;
    timerWake_.NotifyAll();
  }
  LumoLog("Przyjęto nową konfigurację (~~LUMOWR) od " + peer + ".");
  if (!SaveLumoCnf(CnfFileName(), cnf))
    LumoLog("Nie można zapisać konfiguracji " + CnfFileName() + ".");
}

// ---- timers and acquisition, on the service thread ----

std::string TLumoEngine::InfoRes() const {
  MutexLock lock(timerLock_);
  return infoRes_;
}

void TLumoEngine::SetInfoRes(const std::string& text) {
  MutexLock lock(timerLock_);
  infoRes_ = text;
  if (!text.empty()) statusPending_ = false;
  infoSet_.NotifyAll();
}

std::string TLumoEngine::AwaitInfoRes() {
  MutexLock lock(timerLock_);
  infoSet_.WaitFor(timerLock_, std::chrono::milliseconds(opt_.timings.checkWaitMs),
                   [this]() REQUIRES(timerLock_) {
                     return !infoRes_.empty() || !statusPending_ || stopping_.load();
                   });
  return infoRes_;
}

void TLumoEngine::StartTest(int tag) {
  MutexLock lock(timerLock_);
  infoRes_.clear();
  pendingTag_ = tag;
  if (tag == kTestFtpClient) {
    // The next poll reports, if one is coming: polling runs, or a new record is about to start.
    statusPending_ = ftpIntervalMs_ != 0 || sourceGen_ != cnfGen_;
    return;
  }
  statusPending_ = true;
  statusDeadline_ = TickMs() + opt_.timings.statusWaitMs;
  timer2Tag_ = tag;
  if (timer2At_ == 0) timer2At_ = TickMs() + opt_.timings.timerMs;
  timerWake_.NotifyAll();
}

bool TLumoEngine::WaitService(std::uint32_t ms) {
  MutexLock lock(timerLock_);
  timerWake_.WaitFor(timerLock_, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
  return !stopping_.load();
}

bool TLumoEngine::SourceSettled(int tag) const {
  // Called with timerLock_ held, on the service thread (the only one that moves the sources).
  if (sourceGen_ != cnfGen_) return false;  // a new configuration waits for its restart
  if (tag == kTestSerial) return !serClient_ || serClient_->Settled();
  if (tag == kTestTcpClient) return !tcpClient_ || tcpClient_->Settled();
  return true;
}

void TLumoEngine::ServiceLoop() {
  ReleasableMutexLock lock(timerLock_);
  while (!stopping_.load()) {
    lock.Release();
    const std::uint64_t flushAt = Earliest(refusals_.Flush(), sessionFaults_.Flush());
    lock.Reacquire();
    const std::uint64_t now = TickMs();
    if (timer1At_ != 0 && now >= timer1At_) {
      timer1At_ = 0;
      restartPending_.store(false);
      lock.Release();
      Restart();
      lock.Reacquire();
      continue;
    }
    if (timer2At_ != 0 && now >= timer2At_) {
      const int tag = timer2Tag_;
      // The status of a source the last configuration has just started waits for its first
      // attempt; asked every timer period, up to the status wait.
      if (!SourceSettled(tag) && now < statusDeadline_) {
        timer2At_ = now + opt_.timings.timerMs;
        continue;
      }
      timer2At_ = 0;
      lock.Release();
      StatusStep(tag);
      lock.Reacquire();
      continue;
    }
    if (ftpAt_ != 0 && now >= ftpAt_) {
      ftpAt_ = 0;  // the period runs from the end of one poll to the start of the next
      lock.Release();
      FtpPoll();
      lock.Reacquire();
      if (ftpIntervalMs_ != 0) ftpAt_ = TickMs() + ftpIntervalMs_;
      continue;
    }
    std::uint64_t next = flushAt;
    for (std::uint64_t at : {timer1At_, timer2At_, ftpAt_}) next = Earliest(next, at);
    const std::uint64_t wait =
        next == 0 ? kIdleWaitMs : std::min<std::uint64_t>(next > now ? next - now : 0, kIdleWaitMs);
    timerWake_.WaitFor(timerLock_, std::chrono::milliseconds(wait));
  }
  lock.Release();
  StopSources();
}

void TLumoEngine::StopSources() {
  if (serClient_) serClient_->Terminate();
  if (tcpClient_) tcpClient_->Terminate();
  serClient_.reset();  // joins
  tcpClient_.reset();
  MutexLock lock(timerLock_);
  ftpAt_ = 0;
  ftpIntervalMs_ = 0;
}

void TLumoEngine::Restart() {
  StopSources();
  if (!WaitService(opt_.timings.restartDelayMs)) return;
  TLumoCnf c;
  {
    MutexLock lock(timerLock_);
    c = cnf_.Get();
    sourceGen_ = cnfGen_;
    if (c.Source == kSourceFtpClient && c.CnfFtpClient.Interval != 0) {
      ftpIntervalMs_ = static_cast<std::uint64_t>(c.CnfFtpClient.Interval) * opt_.timings.ftpUnitMs;
      ftpAt_ = TickMs() + ftpIntervalMs_;  // the first poll comes one interval later
    }
    // An FTP test waits for a poll that this configuration will not make.
    if (statusPending_ && pendingTag_ == kTestFtpClient && ftpIntervalMs_ == 0) {
      statusPending_ = false;
      infoSet_.NotifyAll();
    }
  }
  restarts_.fetch_add(1);
  if (c.Source == kSourceSerial) {
    serClient_ = std::make_unique<TLumoSerClient>(c.CnfSerClient, workDir_, feed_, opt_.timings);
    serClient_->Start();
  } else if (c.Source == kSourceTcpClient) {
    tcpClient_ = std::make_unique<TLumoTcpClient>(c.CnfTcpClient, feed_, opt_.timings);
    tcpClient_->Start();
  }
  // Kinds 2 and 4 are kept but collect nothing.
}

void TLumoEngine::StatusStep(int tag) {
  using namespace lumo_text;
  if (tag == kTestSerial) {
    SetInfoRes(!serClient_ ? kNoObject : serClient_->CheckConn() ? kPortOpen : kPortClosed);
  } else if (tag == kTestTcpClient) {
    SetInfoRes(!tcpClient_                  ? kNoObject
               : !tcpClient_->CheckConn()   ? kTcpNoConn
               : tcpClient_->CheckLogin()   ? kTcpLoggedIn
                                            : kTcpNoLogin);
  }
}

void TLumoEngine::FtpPoll() {
  TLumoCnf c;
  std::uint64_t gen = 0;
  {
    MutexLock lock(timerLock_);
    c = cnf_.Get();
    gen = cnfGen_;
  }
  // A new configuration ends the poll at once: its restart is waiting for this thread.
  const std::string info = ftp_.Poll(c.CnfFtpClient, feed_, opt_.timings, [this] {
    return stopping_.load() || restartPending_.load();
  });
  MutexLock lock(timerLock_);
  if (gen != cnfGen_) return;  // a result for a record that is no longer in force
  infoRes_ = info;
  statusPending_ = false;
  infoSet_.NotifyAll();
}

}  // namespace orv
