#include "lumo/ULumoEngine.h"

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

namespace orv {
namespace {

std::string CurrentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof(buf)) ? std::string(buf) : std::string();
}

constexpr const char* kPortTaken = "Błąd uruchomienia serwera TCP, zajęty port.";

}  // namespace

TLumoEngine::TLumoEngine(TBufFifo& ring, TLumoEngineOptions options)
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
    std::lock_guard lock(timerLock_);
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
    std::lock_guard lock(timerLock_);
    timerWake_.notify_all();
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  ReapSessions(true);
  listener_.Close();
  listenPort_.store(0);
  if (serviceThread_.joinable()) serviceThread_.join();
  started_ = false;
}

// ---- sessions ----

void TLumoEngine::AcceptLoop() {
  while (!stopping_.load()) {
    TcpSocket s = listener_.Accept(200);
    ReapSessions(false);
    if (!s.Valid()) continue;
    const std::string peer = s.PeerAddress();
    if (!LumoClientAllowed(access_, peer)) {
      LumoLog("Odrzucono połączenie z " + peer + ": adres spoza listy dozwolonych klientów.");
      continue;
    }
    if (sessionsOpen_.load() >= access_.MaxSessions) {
      LumoLog("Odrzucono połączenie z " + peer + ": za dużo otwartych sesji.");
      continue;
    }
    auto slot = std::make_unique<SessionSlot>();
    slot->sock = std::move(s);
    SessionSlot* p = slot.get();
    sessionsOpen_.fetch_add(1);
    std::lock_guard lock(sessionsLock_);
    sessions_.push_back(std::move(slot));
    p->thread = std::thread([this, p, peer] {
      try {
        TLumoSocketConn conn(p->sock, opt_.timings.sendTimeoutMs);
        RunSession(conn, peer);
      } catch (const std::exception& e) {
        LumoLog(std::string("Sesja zakończona błędem: ") + e.what());
      }
      p->sock.Shutdown();
      sessionsOpen_.fetch_sub(1);
      p->done.store(true);
    });
  }
}

void TLumoEngine::ReapSessions(bool all) {
  std::list<std::unique_ptr<SessionSlot>> finished;
  {
    std::lock_guard lock(sessionsLock_);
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

void TLumoEngine::RunSession(ILumoConn& c, const std::string& peer) {
  const TLumoTimings& t = opt_.timings;
  auto send = [&](const std::string& s) { return c.Send(s.data(), s.size()); };
  while (!stopping_.load()) {
    if (c.WaitReadable(t.sessionIdleMs) != 1) return;
    bool tooLong = false;
    const std::string line = LumoRecvLine(c, t.lineWaitMs, &tooLong);
    if (tooLong) LumoLog("Sesja " + peer + ": zbyt długie żądanie, połączenie zamknięte.");
    if (line.empty()) return;
    bool ok = true;
    switch (ParseLumoCommand(line)) {
      case TLumoCmd::None:
        break;
      case TLumoCmd::DataCnt:
        ok = send(std::to_string(ring_.Count()) + "\r\n");
        break;
      case TLumoCmd::DataGet: {
        const std::int64_t n = LumoNumber(std::string_view(line).substr(7));
        if (n <= 0) break;
        // Only the bytes really taken are sent: padding with zeros would reach the server as
        // call records. The client counts what arrives.
        const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(n, ring_.Size()));
        std::vector<unsigned char> buf(want);
        const std::uint32_t got = ring_.RdDatas(buf.data(), want);
        if (got > 0) ok = c.Send(buf.data(), got);
        break;
      }
      case TLumoCmd::DataCnf:
        ok = send("0;0;0;0\r\n");
        break;
      case TLumoCmd::DataSet:
        ok = send("OK\r\n");
        break;
      case TLumoCmd::CnfRead: {
        const TLumoCnf cnf = cnf_.Get();
        std::string reply = std::to_string(kLumoCnfSize) + "\r\n";
        reply.append(reinterpret_cast<const char*>(&cnf), sizeof(cnf));
        (void)send(reply);  // a broken connection shows at the next wait
        break;
      }
      case TLumoCmd::CnfWrite: {
        const std::string lenLine = LumoRecvLine(c, t.lineWaitMs);
        if (lenLine.empty()) return;
        if (LumoNumber(lenLine) != kLumoCnfSize) {
          ok = send("ERROR\r\n");
          break;
        }
        unsigned char rec[kLumoCnfSize];
        TLumoCnf cnf;
        const std::size_t got = LumoRecvExact(c, rec, sizeof(rec), t.lineWaitMs);
        if (!DecodeLumoCnf(rec, got, cnf)) {
          ok = send("ERROR\r\n");
          break;
        }
        cnf_.Set(cnf);
        ok = send("OK\r\n");
        LumoLog("Przyjęto nową konfigurację (~~LUMOWR) od " + peer + ".");
        {
          std::lock_guard lock(saveLock_);
          if (!SaveLumoCnf(CnfFileName(), cnf))
            LumoLog("Nie można zapisać konfiguracji " + CnfFileName() + ".");
        }
        EnableTimer1();
        break;
      }
      case TLumoCmd::TestSer:
        ok = send("OK\r\n");
        if (ok) StartTest(0);
        break;
      case TLumoCmd::TestTcpCli:
        ok = send("OK\r\n");
        if (ok) StartTest(1);
        break;
      case TLumoCmd::TestFtpCli:
        ok = send("OK\r\n");
        if (ok) SetInfoRes("");
        break;
      case TLumoCmd::CheckSer:
      case TLumoCmd::CheckTcpCli:
      case TLumoCmd::CheckFtpCli:
        ok = send(ToAnsi(InfoRes()) + "\r\n");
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
    if (!ok) return;
  }
}

// ---- timers and acquisition, on the service thread ----

std::string TLumoEngine::InfoRes() const {
  std::lock_guard lock(timerLock_);
  return infoRes_;
}

void TLumoEngine::SetInfoRes(const std::string& text) {
  std::lock_guard lock(timerLock_);
  infoRes_ = text;
}

void TLumoEngine::EnableTimer1() {
  std::lock_guard lock(timerLock_);
  // Enabling an enabled timer does not move it: several writes close together, one restart.
  if (timer1At_ == 0) timer1At_ = TickMs() + opt_.timings.timerMs;
  timerWake_.notify_all();
}

void TLumoEngine::StartTest(int tag) {
  std::lock_guard lock(timerLock_);
  infoRes_.clear();
  timer2Tag_ = tag;
  if (timer2At_ == 0) timer2At_ = TickMs() + opt_.timings.timerMs;
  timerWake_.notify_all();
}

bool TLumoEngine::WaitService(std::uint32_t ms) {
  std::unique_lock lock(timerLock_);
  timerWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
  return !stopping_.load();
}

void TLumoEngine::ServiceLoop() {
  std::unique_lock lock(timerLock_);
  while (!stopping_.load()) {
    const std::uint64_t now = TickMs();
    if (timer1At_ != 0 && now >= timer1At_) {
      timer1At_ = 0;
      lock.unlock();
      Restart();
      lock.lock();
      continue;
    }
    if (timer2At_ != 0 && now >= timer2At_) {
      timer2At_ = 0;
      const int tag = timer2Tag_;
      lock.unlock();
      StatusStep(tag);
      lock.lock();
      continue;
    }
    if (ftpAt_ != 0 && now >= ftpAt_) {
      ftpAt_ = 0;  // the period runs from the end of one poll to the start of the next
      lock.unlock();
      FtpPoll();
      lock.lock();
      if (ftpIntervalMs_ != 0) ftpAt_ = TickMs() + ftpIntervalMs_;
      continue;
    }
    std::uint64_t next = 0;
    for (std::uint64_t at : {timer1At_, timer2At_, ftpAt_})
      if (at != 0 && (next == 0 || at < next)) next = at;
    const std::uint64_t wait = next == 0 ? 1000 : std::min<std::uint64_t>(next - now, 1000);
    timerWake_.wait_for(lock, std::chrono::milliseconds(wait));
  }
  lock.unlock();
  StopSources();
}

void TLumoEngine::StopSources() {
  if (serClient_) serClient_->Terminate();
  if (tcpClient_) tcpClient_->Terminate();
  serClient_.reset();  // joins
  tcpClient_.reset();
  std::lock_guard lock(timerLock_);
  ftpAt_ = 0;
  ftpIntervalMs_ = 0;
}

void TLumoEngine::Restart() {
  StopSources();
  if (!WaitService(opt_.timings.restartDelayMs)) return;
  const TLumoCnf c = cnf_.Get();
  restarts_.fetch_add(1);
  switch (c.Source) {
    case kSourceSerial:
      serClient_ = std::make_unique<TLumoSerClient>(c.CnfSerClient, workDir_, feed_, opt_.timings);
      serClient_->Start();
      break;
    case kSourceTcpClient:
      tcpClient_ = std::make_unique<TLumoTcpClient>(c.CnfTcpClient, feed_, opt_.timings);
      tcpClient_->Start();
      break;
    case kSourceFtpClient:
      if (c.CnfFtpClient.Interval != 0) {
        std::lock_guard lock(timerLock_);
        ftpIntervalMs_ = static_cast<std::uint64_t>(c.CnfFtpClient.Interval) * opt_.timings.ftpUnitMs;
        ftpAt_ = TickMs() + ftpIntervalMs_;
      }
      break;
    default:
      break;  // kinds 2 and 4 are kept but collect nothing
  }
}

void TLumoEngine::StatusStep(int tag) {
  using namespace lumo_text;
  if (tag == 0) {
    SetInfoRes(!serClient_ ? kNoObject : serClient_->CheckConn() ? kPortOpen : kPortClosed);
  } else if (tag == 1) {
    SetInfoRes(!tcpClient_                  ? kNoObject
               : !tcpClient_->CheckConn()   ? kTcpNoConn
               : tcpClient_->CheckLogin()   ? kTcpLoggedIn
                                            : kTcpNoLogin);
  }
}

void TLumoEngine::FtpPoll() {
  const TLumoCnf c = cnf_.Get();
  const std::string info =
      ftp_.Poll(c.CnfFtpClient, feed_, opt_.timings, [this] { return stopping_.load(); });
  SetInfoRes(info);
}

}  // namespace orv
