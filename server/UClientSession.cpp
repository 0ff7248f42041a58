#include "server/UClientSession.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <list>
#include <map>
#include <set>
#include <system_error>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UFiles.h"
#include "core/ULogSys.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTypy.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6Util.h"
#include "platform/Mutex.h"
#include "server/UAccounts.h"
#include "server/UClientListener.h"

namespace orv {

// ---- secrets ---------------------------------------------------------------------------------

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

namespace {

std::string SettingsPath() { return GetDataFolder() + kClientServerFile; }

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The key=value lines of the settings file, in order; a missing file gives none.
std::vector<std::pair<std::string, std::string>> ReadSettingsLines() {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(SettingsPath());
  std::string line;
  // A few short lines; a runaway file is read no further than this.
  for (int n = 0; n < 64 && std::getline(in, line); ++n) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    out.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  return out;
}

constexpr char kServiceKeysKey[] = "ServiceKeys";
constexpr char kLocalPasswordKey[] = "LocalRegisterPassword";

// A whole decimal number within 1..max, else the default.
std::uint32_t LimitValue(const std::string& text, std::uint32_t max, std::uint32_t fallback) {
  if (text.empty() || text.size() > 10) return fallback;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v >= 1 && v <= max ? static_cast<std::uint32_t>(v) : fallback;
}

}  // namespace

TClientSecrets ReadClientSecrets() {
  TClientSecrets s;
  for (const auto& [key, value] : ReadSettingsLines()) {
    if (key == kServiceKeysKey) s.ServiceKeys = value;
    if (key == kLocalPasswordKey) s.LocalRegisterPassword = value;
  }
  return s;
}

bool WriteClientSecrets(const TClientSecrets& secrets) {
  std::string text = std::string(kServiceKeysKey) + "=" + secrets.ServiceKeys + "\n" +
                     kLocalPasswordKey + "=" + secrets.LocalRegisterPassword + "\n";
  for (const auto& [key, value] : ReadSettingsLines())
    if (key != kServiceKeysKey && key != kLocalPasswordKey) text += key + "=" + value + "\n";
  const std::string path = SettingsPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  (void)::fchmod(fd, 0600);
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return (::close(fd) == 0) && ok;
}

TClientSessionOptions ReadClientSessionSettings() {
  TClientSessionOptions o;
  for (const auto& [key, value] : ReadSettingsLines()) {
    if (key == "MaxSessions") o.MaxSessions = LimitValue(value, kMaxSessionsLimit, o.MaxSessions);
    if (key == "MaxSessionsPerAddress")
      o.MaxSessionsPerAddress = LimitValue(value, kMaxSessionsLimit, o.MaxSessionsPerAddress);
    if (key == "LineCompleteSeconds")
      o.LineCompleteMs =
          LimitValue(value, kMaxLineCompleteSeconds, o.LineCompleteMs / 1000) * 1000;
    if (key == "LoginFailuresPerMinute")
      o.LoginFailuresPerMinute =
          LimitValue(value, kMaxLoginFailuresPerMinute, o.LoginFailuresPerMinute);
  }
  return o;
}

bool KeyListHolds(const std::string& list, const std::string& keyId) {
  bool found = false;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string id = Trim(list.substr(start, end - start));
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
    if (id.size() == 16 && ConstantTimeEqual(id, keyId)) found = true;
    start = end + 1;
  }
  return found;
}

bool IsServiceKey(const std::string& keyId) { return KeyListHolds(ReadClientSecrets().ServiceKeys, keyId); }

// ---- failed logins --------------------------------------------------------------------------

namespace {

// Failed logins of one client address within the current minute.
struct TGuessWindow {
  std::uint64_t Start = 0;
  std::uint32_t Failures = 0;
  bool Journalled = false;  // the burst of this minute is in the journal
};

constinit Mutex g_guessLock{lock_ranks::kLoginGuess};
std::map<std::string, TGuessWindow> g_addressGuesses GUARDED_BY(g_guessLock);  // by peer address
// Failures in a row, by account tried.
std::map<std::string, std::uint32_t> g_accountGuesses GUARDED_BY(g_guessLock);
constexpr std::size_t kMaxGuessEntries = 4096;  // bounded memory: older entries are dropped

// The window of the address, started afresh when its minute is over; the caller holds the lock.
TGuessWindow& AddressWindowLocked(const std::string& address, std::uint64_t now)
    REQUIRES(g_guessLock) {
  if (g_addressGuesses.size() > kMaxGuessEntries) {
    for (auto it = g_addressGuesses.begin(); it != g_addressGuesses.end();)
      it = now - it->second.Start >= kGuessWindowMs ? g_addressGuesses.erase(it) : std::next(it);
    if (g_addressGuesses.size() > kMaxGuessEntries) g_addressGuesses.clear();
  }
  TGuessWindow& w = g_addressGuesses[address];
  if (w.Failures == 0 || now - w.Start >= kGuessWindowMs) w = TGuessWindow{now, 0, false};
  return w;
}

}  // namespace

bool TClientSession::LoginAllowed() const {
  MutexLock l(g_guessLock);
  return AddressWindowLocked(peerText_, TickMs()).Failures < options_.LoginFailuresPerMinute;
}

void TClientSession::LoginFailed(const std::string& account) {
  std::uint32_t n;
  bool journal = false;
  {
    MutexLock l(g_guessLock);
    TGuessWindow& w = AddressWindowLocked(peerText_, TickMs());
    n = ++w.Failures;
    if (n > options_.LoginFailuresPerMinute && !w.Journalled) journal = w.Journalled = true;
    if (!account.empty()) {
      if (g_accountGuesses.size() > kMaxGuessEntries) g_accountGuesses.clear();
      n = std::max(n, ++g_accountGuesses[account]);
    }
  }
  if (journal)
    WriteOvlLog("Zbyt wiele nieudanych logowań z adresu " + peerText_ +
                    ": kolejne logowania z niego są odrzucane do końca minuty.",
                0);
  std::uint64_t delay = options_.GuessDelayMs;
  for (std::uint32_t i = 1; i < n && delay < kMaxGuessDelayMs; ++i) delay *= 2;
  delay = std::min<std::uint64_t>(delay, kMaxGuessDelayMs);
  if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

void TClientSession::LoginSucceeded(const std::string& account) {
  MutexLock l(g_guessLock);
  g_accountGuesses.erase(account);
}

// ---- session -----------------------------------------------------------------------------------

TClientSession::TClientSession(TcpSocket&& socket, const TClientSessionOptions& options)
    : socket_(std::move(socket)), options_(options) {
  peerText_ = socket_.PeerAddress();
  peerAddress_ = IPv4StrToDWord(peerText_);
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(socket_.Fd(), reinterpret_cast<sockaddr*>(&ss), &len) == 0) {
    if (ss.ss_family == AF_INET)
      peerPort_ = ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    else if (ss.ss_family == AF_INET6)
      peerPort_ = ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  }
}

TClientSession::~TClientSession() = default;

void TClientSession::Wake() {
  MutexLock l(socketLock_);
  if (socket_.Valid()) socket_.Shutdown();
}

void TClientSession::Run() {
  ReportSystemEvent(kEventRemoteConnect, peerAddress_, peerPort_, "");
  try {
    for (;;) {
      sendFailed_ = false;
      if (socket_.WaitReadable(options_.IdleMs) != 1) break;
      if (!ReadClientLine(line_)) break;
      Pass();
      IncClientSessionPasses();
      if (end_ || sendFailed_) break;
      if (options_.ListenerActive && !options_.ListenerActive()) break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "client session ended by a fault: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "client session ended by a fault\n");
  }
  {
    MutexLock l(socketLock_);
    socket_.Close();
  }
  ReportSystemEvent(kEventRemoteEnd, peerAddress_, peerPort_, "");
}

void TClientSession::Pass() {
  IncClientLinesReceived();
  const TClientCommand* command = MatchClientCommand(line_);
  if (!command) return;  // unknown lines stay without reply
  if (!Admit(*command)) {
    Drain(*command);
    if (!end_) (void)SendLine("ERROR");
    return;
  }
  if (command->Handler) command->Handler(*this);
}

void TClientSession::RefreshLogin() {
  // The account table may have changed since the login: look the key up again, so a disabled or
  // deleted account loses its session and changed rights take effect at once.
  if (!account_) return;
  if (installer_) {
    if (!IsServiceKey(keyId_)) LogOut();
    return;
  }
  TKontoD a;
  if (FindRemoteLoginAccount(keyId_, a))
    account_ = a;
  else
    LogOut();
}

bool TClientSession::Admit(const TClientCommand& command) {
  if (command.BeforeLogin) return true;
  RefreshLogin();
  if (!account_) return false;
  return HasRight(command.Right);
}

bool TClientSession::HasRight(TAccountRight right) const {
  if (!account_) return false;
  return right == nullptr || (*account_).*right != 0;
}

void TClientSession::LogIn(const TKontoD& account, bool installer, const std::string& keyId) {
  account_ = account;
  installer_ = installer;
  keyId_ = keyId;
}

void TClientSession::LogOut() {
  account_.reset();
  installer_ = false;
  keyId_.clear();
}

namespace {

// The field-th "|" field after the command word (1 = the first), read with StrToInt64Val.
std::int64_t BarField(std::string_view rest, std::uint32_t field) {
  std::size_t start = 0;
  for (std::uint32_t f = 1; f < field; ++f) {
    const auto bar = rest.find('|', start);
    if (bar == std::string_view::npos) return 0;
    start = bar + 1;
  }
  const auto bar = rest.find('|', start);
  return StrToInt64Val(rest.substr(start, bar == std::string_view::npos ? rest.npos : bar - start));
}

}  // namespace

void TClientSession::Drain(const TClientCommand& command) {
  std::string extra;
  std::int64_t count = 0;
  switch (command.Shape) {
    case RequestShape::Line:
      return;
    case RequestShape::NextLine:
      if (!ReadClientLine(extra)) EndSession();
      return;
    case RequestShape::CountBlock:
      if (!ReadCountLine(count)) return EndSession();
      if (count > 0 && !DrainFromClient(count)) EndSession();
      return;
    case RequestShape::CountRecords:
      if (!ReadCountLine(count)) return EndSession();
      if (count > 0 && count <= INT64_MAX / 512 && !DrainFromClient(count * 512)) EndSession();
      return;
    case RequestShape::FieldBytes:
      count = BarField(Rest(std::strlen(command.Word)), command.ShapeArg);
      if (count > 0 && count <= command.ShapeMax && !DrainFromClient(count)) EndSession();
      return;
    case RequestShape::FixedBytes:
      if (!DrainFromClient(command.ShapeArg)) EndSession();
      return;
  }
}

// ---- framing -----------------------------------------------------------------------------------

TLineStep ClientLineStep(std::string_view sofar, std::string_view window) {
  TLineStep step;
  if (window.empty()) return step;
  if (!sofar.empty() && sofar.back() == '\r' && window[0] == '\n') {
    step.Take = 1;
    step.Ends = true;
    step.DropCr = true;
    return step;
  }
  const auto at = window.find("\r\n");
  if (at != std::string_view::npos) {
    step.Take = at + 2;
    step.Keep = at;
    step.Ends = true;
    return step;
  }
  step.Take = step.Keep = window.size();
  return step;
}

bool ParseClientKeyRecord(std::string_view rest, std::uint8_t (&record)[16]) {
  if (rest.size() != 32) return false;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (int i = 0; i < 16; ++i) {
    const int hi = hex(rest[2 * i]), lo = hex(rest[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      std::memset(record, 255, sizeof record);
      return true;
    }
    record[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

bool TClientSession::ReadClientLine(std::string& out) {
  out.clear();
  std::string raw;
  char look[kLineLookAhead];
  std::uint64_t firstByte = 0;
  bool started = false;
  for (;;) {
    // Each wait is bounded, and so is the whole line from its first byte: a client that trickles
    // a byte now and then neither keeps its session nor a lock it waits under.
    const auto overdue = [&] { return started && TickMs() - firstByte >= options_.LineCompleteMs; };
    if (overdue()) return false;
    // Bytes that are there already are looked at at once: the session has just waited for them,
    // and a wait per look is a system call per command that only lengthens the round trip.
    ssize_t n = socket_.PeekNow(look, sizeof look);
    if (n == -EAGAIN || n == -EWOULDBLOCK) {
      std::uint64_t wait = kSessionWaitMs;
      if (started) {
        const std::uint64_t spent = TickMs() - firstByte;
        wait = spent >= options_.LineCompleteMs ? 0 : std::min(wait, options_.LineCompleteMs - spent);
      }
      if (socket_.WaitReadable(static_cast<std::uint32_t>(wait)) != 1 || overdue()) return false;
      n = socket_.PeekNow(look, sizeof look);
    }
    if (n <= 0) return false;
    if (!started) {
      started = true;
      firstByte = TickMs();
    }
    const TLineStep step = ClientLineStep(raw, std::string_view(look, static_cast<std::size_t>(n)));
    // Only the bytes of the line and its CR LF leave the socket: a block sent right after the
    // line stays there for the command. They were looked at, so they are there to take.
    const ssize_t got = socket_.RecvNow(look, step.Take);
    const std::size_t have = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (have < step.Take &&
        socket_.RecvExact(look + have, step.Take - have, kSessionWaitMs) != step.Take - have)
      return false;
    if (step.DropCr) raw.pop_back();
    raw.append(look, step.Keep);
    if (raw.size() > kMaxLineBytes) return false;
    if (step.Ends) break;
  }
  out = FromAnsi(raw);
  return !out.empty();
}

bool TClientSession::ReadCountLine(std::int64_t& count) {
  std::string text;
  if (!ReadClientLine(text)) {
    count = 0;
    return false;
  }
  count = StrToInt64Val(text);
  return true;
}

std::size_t TClientSession::ReceiveFromClient(void* buffer, std::size_t count) {
  return socket_.RecvExact(buffer, count, kSessionWaitMs);
}

bool TClientSession::DrainFromClient(std::int64_t count) {
  std::vector<char> piece(std::min<std::int64_t>(std::max<std::int64_t>(count, 0), kFilePieceBytes));
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count, kFilePieceBytes));
    if (ReceiveFromClient(piece.data(), n) != n) return false;
    count -= static_cast<std::int64_t>(n);
  }
  return true;
}

bool TClientSession::SendRaw(const void* data, std::size_t len) {
  if (sendFailed_) return false;
  if (len == 0) return true;
  if (!socket_.SendAll(data, len, kSessionSendTimeoutMs)) sendFailed_ = true;
  return !sendFailed_;
}

bool TClientSession::SendLine(std::string_view text) {
  std::string wire = ToAnsi(text);
  wire += "\r\n";
  return SendRaw(wire.data(), wire.size());
}

bool TClientSession::SendBlock(const void* data, std::size_t len) {
  if (!SendLine(std::to_string(len))) return false;
  return SendRaw(data, len);
}

void TClientSession::CompressBlock(const void* data, std::size_t len,
                                   std::vector<std::uint8_t>& out) {
  uLongf size = compressBound(static_cast<uLong>(len));
  if (out.size() < size) out.resize(size);
  if (compress2(out.data(), &size, static_cast<const Bytef*>(data), static_cast<uLong>(len),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    size = 0;
  out.resize(size);
}

bool TClientSession::SendCompressedBlock(const void* data, std::size_t len) {
  CompressBlock(data, len, packed_);
  return SendBlock(packed_.data(), packed_.size());
}

std::vector<std::uint8_t>& TClientSession::BlockBuffer(std::size_t size) {
  block_.resize(size);
  return block_;
}

bool TClientSession::SendHandleToClient(int fd, std::int64_t count) {
  std::vector<char> piece(static_cast<std::size_t>(std::min<std::int64_t>(count, kFilePieceBytes)));
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count, kFilePieceBytes));
    std::size_t have = 0;
    while (have < n) {
      const ssize_t r = ::read(fd, piece.data() + have, n - have);
      if (r <= 0) break;
      have += static_cast<std::size_t>(r);
    }
    // A file that shrank meanwhile still sends the count announced: the rest is zeros.
    std::fill(piece.begin() + static_cast<std::ptrdiff_t>(have),
              piece.begin() + static_cast<std::ptrdiff_t>(n), 0);
    if (!SendRaw(piece.data(), n)) return false;
    count -= static_cast<std::int64_t>(n);
  }
  return true;
}

bool TClientSession::SendFileToClient(const std::string& fileName, std::int64_t count) {
  if (count <= 0) return true;
  // The files sent sit in folders of the settings under names the server makes; a link planted
  // in their place is not followed out of the folder.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    sendFailed_ = true;  // the size line promised bytes that cannot come
    return false;
  }
  const bool ok = SendHandleToClient(fd, count);
  ::close(fd);
  return ok;
}

bool K6ModuleLinkQuality(std::uint8_t module, std::uint32_t& quality) {
  if (GetModuleKind(module) != kModuleKindUnit) return false;
  const TK6Comm* link = GetModuleComm(module);
  if (link == nullptr) return false;
  quality = MakeLinkQuality(link->ReadErrQuality(), link->ReadTim());
  return true;
}

// ---- the session server ------------------------------------------------------------------------

namespace {

// One session thread: it runs a session, then waits idle for the next connection while the cache
// has room, else it ends.
struct SessionThread {
  std::thread thread;
  std::shared_ptr<TClientSession> session;  // the one it runs, for the wake-up at shut-down
  std::unique_ptr<TClientSession> next;     // handed over while it waits idle
  CondVar wake;
  bool done = false;
};

constinit Mutex g_sessionsLock{lock_ranks::kClientSessions};
// every thread, running or idle
std::list<std::unique_ptr<SessionThread>> g_sessions GUARDED_BY(g_sessionsLock);
// the idle ones, the latest last
std::vector<SessionThread*> g_idle GUARDED_BY(g_sessionsLock);
bool g_accepting GUARDED_BY(g_sessionsLock) = false;
std::uint32_t g_idleLimit GUARDED_BY(g_sessionsLock) = kIdleSessionThreads;
std::atomic<int> g_running{0};
// Running sessions by peer address.
std::map<std::string, std::uint32_t> g_openByAddress GUARDED_BY(g_sessionsLock);
// Refusals journalled in the current episode: of the total cap, and of the cap per address.
bool g_refusingAll GUARDED_BY(g_sessionsLock) = false;
std::set<std::string> g_refusingAddresses GUARDED_BY(g_sessionsLock);

// Joins the threads that have ended; the caller holds g_sessionsLock.
void ReapLocked() REQUIRES(g_sessionsLock) {
  for (auto it = g_sessions.begin(); it != g_sessions.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      it = g_sessions.erase(it);
    } else {
      ++it;
    }
  }
}

void ServeSessions(SessionThread* self) {
  ReleasableMutexLock l(g_sessionsLock);
  for (;;) {
    std::shared_ptr<TClientSession> session = std::move(self->next);
    self->session = session;
    l.Release();
    session->Run();
    g_running.fetch_sub(1);
    l.Reacquire();
    self->session.reset();
    if (auto it = g_openByAddress.find(session->PeerText()); it != g_openByAddress.end())
      if (--it->second == 0) g_openByAddress.erase(it);
    l.Release();
    session.reset();  // closes the connection outside the lock
    l.Reacquire();
    if (!g_accepting || g_idle.size() >= g_idleLimit) break;
    g_idle.push_back(self);
    self->wake.Wait(g_sessionsLock, [self]() REQUIRES(g_sessionsLock) {
      return self->next != nullptr || !g_accepting;
    });
    if (!self->next) break;  // shut down while idle (it was taken off the idle list)
  }
  self->done = true;
}

// Admits a new session under the caps, or gives the journal line of a refusal (empty when the
// episode's line was written already); the caller holds g_sessionsLock.
bool AdmitLocked(const TClientSessionOptions& options, const std::string& address,
                 std::string& journal) REQUIRES(g_sessionsLock) {
  if (static_cast<std::uint32_t>(g_running.load()) >= options.MaxSessions) {
    if (!g_refusingAll)
      journal = "Serwer TCP: odrzucono połączenie z " + address + ", otwartych jest już " +
                std::to_string(options.MaxSessions) + " sesji (MaxSessions).";
    g_refusingAll = true;
    return false;
  }
  std::uint32_t& fromAddress = g_openByAddress[address];
  if (fromAddress >= options.MaxSessionsPerAddress) {
    if (g_refusingAddresses.size() > 4096) g_refusingAddresses.clear();
    if (g_refusingAddresses.insert(address).second)
      journal = "Serwer TCP: odrzucono połączenie z " + address +
                ", z tego adresu otwartych jest już " +
                std::to_string(options.MaxSessionsPerAddress) + " sesji (MaxSessionsPerAddress).";
    if (fromAddress == 0) g_openByAddress.erase(address);
    return false;
  }
  ++fromAddress;
  g_refusingAll = false;
  g_refusingAddresses.erase(address);
  return true;
}

}  // namespace

void StartClientSessions(const TClientSessionOptions& options) {
  {
    MutexLock l(g_sessionsLock);
    g_accepting = true;
    g_idleLimit = options.IdleThreads;
  }
  {
    MutexLock l(g_guessLock);
    g_addressGuesses.clear();
    g_accountGuesses.clear();
  }
  SetClientSessionHandler([options](TcpSocket&& connection) {
    auto session = std::make_unique<TClientSession>(std::move(connection), options);
    std::string journal;
    {
      MutexLock l(g_sessionsLock);
      ReapLocked();
      if (!g_accepting) return;
      if (AdmitLocked(options, session->PeerText(), journal)) {
        g_running.fetch_add(1);
        if (!g_idle.empty()) {
          SessionThread* t = g_idle.back();
          g_idle.pop_back();
          t->next = std::move(session);
          t->wake.NotifyOne();
          return;
        }
        auto entry = std::make_unique<SessionThread>();
        SessionThread* raw = entry.get();
        raw->next = std::move(session);
        try {
          raw->thread = std::thread(ServeSessions, raw);
        } catch (const std::system_error&) {
          // No thread to be had: the connection is dropped and counts no more.
          g_running.fetch_sub(1);
          if (auto it = g_openByAddress.find(raw->next->PeerText()); it != g_openByAddress.end())
            if (--it->second == 0) g_openByAddress.erase(it);
          return;
        }
        g_sessions.push_back(std::move(entry));
        return;
      }
    }
    // Refused: the connection closes with the session object, without events; one journal line
    // tells the episode.
    if (!journal.empty()) WriteOvlLog(journal, 0);
  });
}

void StopClientSessions() {
  SetClientSessionHandler(nullptr);
  std::list<std::unique_ptr<SessionThread>> sessions;
  {
    MutexLock l(g_sessionsLock);
    g_accepting = false;
    // Wakes every session out of its wait (each then closes its own socket and ends) and every
    // idle thread, which then ends.
    for (auto& s : g_sessions) {
      if (s->session) s->session->Wake();
      if (s->next) s->next->Wake();  // handed over, not yet taken up
      s->wake.NotifyOne();
    }
    g_idle.clear();
    sessions.swap(g_sessions);
  }
  for (auto& s : sessions) s->thread.join();
}

int ClientSessionThreadCount() {
  MutexLock l(g_sessionsLock);
  int n = 0;
  for (const auto& s : g_sessions) n += s->done ? 0 : 1;
  return n;
}

int IdleClientSessionThreadCount() {
  MutexLock l(g_sessionsLock);
  return static_cast<int>(g_idle.size());
}

int ClientSessionCount() { return g_running.load(); }

}  // namespace orv
