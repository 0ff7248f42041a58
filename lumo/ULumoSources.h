#pragma once
// The acquisition sources of a Lumo instance: a serial port, a TCP connection to the exchange
// (with its SMDR login when asked), and a file fetched from an FTP server. Each hands what it
// collects, unchanged, to the feed, which puts it into the ring buffer and the raw log.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lumo/ULumoCnf.h"
#include "lumo/ULumoLog.h"
#include "lumo/ULumoRing.h"
#include "platform/ByteLink.h"
#include "lumo/ULumoProtocol.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/TThread.h"

namespace orv {

// Waits of the engine and its sources. The defaults are the service's; tests shorten them.
struct TLumoTimings {
  std::uint32_t sessionIdleMs = 30000;   // a session with no request for this long ends
  std::uint32_t lineWaitMs = 5000;       // each wait for more of a request line or record
  std::uint32_t sendTimeoutMs = 5000;    // a reply that cannot be sent within this fails
  std::uint32_t timerMs = 100;           // the one-shot restart and test-status timers
  std::uint32_t restartDelayMs = 1000;   // pause between stopping a source and starting one
  std::uint32_t cycleMs = 50;            // serial and TCP source cycle
  std::uint32_t tcpReadWaitMs = 1000;    // each wait for exchange data once logged in
  std::uint32_t loginWaitMs = 5000;      // each wait for a login prompt
  std::uint32_t loginRetryMs = 1000;     // pause after a failed login
  std::uint32_t connectTimeoutMs = 10000;
  std::uint32_t connectBackoffMinMs = 1000;   // first pause after a failed connect
  std::uint32_t connectBackoffMaxMs = 30000;  // the pause doubles up to this
  std::uint32_t ftpUnitMs = 1000;        // length of one second of the FTP poll interval
  std::uint32_t ftpSizeWaitMs = 1000;    // between the two size readings of a pair
  std::uint32_t ftpSizePairs = 30;       // the last pair counts as no file
  std::uint32_t ftpTimeoutMs = 60000;    // any one FTP request
  // A test's status waits for a source that a new configuration has just started, until its
  // first open or connect (and login) is over; beyond this it reports the state as it is.
  std::uint32_t statusWaitMs = 30000;
  // A status query while a test runs waits this long for the result before it answers empty;
  // well inside the 5 s the server's configuration client waits for a reply.
  std::uint32_t checkWaitMs = 2000;
};

// The largest piece of an FTP file fed at once into the raw log.
inline constexpr std::size_t kFtpPieceSize = 4096;

// "<folder>Lumo_<port>.log".
std::string RawLogFileName(const std::string& folder, std::uint16_t port);
// Appends the bytes to the raw log, creating it when missing; errors are ignored.
void WriteRawLog(const void* data, std::size_t len, const std::string& folder, std::uint16_t port);

// Where collected bytes go: the ring (cut when it is full: stored bytes are never overwritten)
// and, when LogFile is on, the raw log. An overflow is logged once per episode: from the first
// cut write to the next write that fits whole.
class TLumoFeed {
 public:
  TLumoFeed(TLumoRing& ring, const TLumoCnfStore& cnf, std::string logFolder);
  // A block from a stream source; the part that does not fit is dropped.
  void Write(const void* data, std::size_t len);
  // A whole file: stored whole, or (when there is not room for all of it) nothing and false.
  [[nodiscard]] bool WriteWhole(const void* data, std::size_t len);
  std::uint32_t Room() const { return ring_.Room(); }
  std::uint64_t Dropped() const { return dropped_.load(); }

 private:
  void Log(const void* data, std::size_t len);

  TLumoRing& ring_;
  const TLumoCnfStore& cnf_;
  const std::string logFolder_;
  Mutex lock_{lock_ranks::kLumoSources};  // one writer at a time, so the room seen is the room written into
  bool overflowing_ GUARDED_BY(lock_) = false;
  std::atomic<std::uint64_t> dropped_{0};
};

// Serial port source: opens the port once, then moves what it receives every cycle.
class TLumoSerClient : public TThread {
 public:
  TLumoSerClient(const TCnfSerClient& cnf, std::string dataFolder, TLumoFeed& feed,
                 const TLumoTimings& t);
  ~TLumoSerClient() override;
  // True while the port is open.
  bool CheckConn() const { return open_.load(); }
  // True once the first open has been tried, whatever came of it.
  bool Settled() const { return settled_.load(); }
  // The device that port number Port + 1 maps to.
  const std::string& Device() const { return device_; }

 protected:
  void Execute() override;
  void WakeForTerminate() override { wake_.Signal(); }

 private:
  const TCnfSerClient cnf_;
  std::string device_;
  TLumoFeed& feed_;
  const TLumoTimings t_;
  std::atomic<bool> open_{false};
  std::atomic<bool> settled_{false};
  TLinkWake wake_;  // ends the wait on the port when the thread is told to stop
};

// A TCP socket as the byte stream of the protocol functions.
class TLumoSocketConn final : public ILumoConn {
 public:
  TLumoSocketConn(TcpSocket& s, std::uint32_t sendTimeoutMs)
      : s_(s), sendTimeoutMs_(sendTimeoutMs) {}
  int WaitReadable(std::uint32_t timeoutMs) override { return s_.WaitReadable(timeoutMs); }
  ssize_t PeekNow(void* buf, std::size_t len) override { return s_.PeekNow(buf, len); }
  ssize_t RecvNow(void* buf, std::size_t len) override { return s_.RecvNow(buf, len); }
  bool Send(const void* data, std::size_t len) override {
    return len > 0 && s_.SendAll(data, len, sendTimeoutMs_);
  }

 private:
  TcpSocket& s_;
  const std::uint32_t sendTimeoutMs_;
};

// What the exchange sends, as the TCP source takes it (over a socket, or bytes in memory in the
// fuzz target). stop() is asked between waits, which last at most 100 ms each.
//
// Receives up to len bytes, each piece waiting up to pieceMs; stops early on stop(). *closed is
// set when the stream ended or failed.
std::size_t LumoRecvData(ILumoConn& c, void* buf, std::size_t len, std::uint32_t pieceMs,
                         const std::function<bool()>& stop, bool* closed);
// The exchange's SMDR login on a fresh connection: the prompt "\r-", the login line, the prompt
// "SMDR\rEnter Password:", the password line, and "*******\r"; each prompt must arrive whole
// and exactly, each piece within waitMs.
bool LumoSmdrLogin(ILumoConn& c, const std::string& login, const std::string& pass,
                   std::uint32_t waitMs, const std::function<bool()>& stop);

// TCP client source: connects to the exchange, logs in when Prot is 1, then moves what it
// receives. A failed connect backs off from 1 s to 30 s; a failed login retries after 1 s.
class TLumoTcpClient : public TThread {
 public:
  TLumoTcpClient(const TCnfTcpClient& cnf, TLumoFeed& feed, const TLumoTimings& t);
  ~TLumoTcpClient() override;
  bool CheckConn() const { return conn_.load(); }
  bool CheckLogin() const { return login_.load(); }
  // True once the first connect, and with the SMDR login the first login, is over.
  bool Settled() const { return settled_.load(); }
  // Connections made and logins completed so far (for the status and the tests).
  std::uint32_t Attempts() const { return attempts_.load(); }

 protected:
  void Execute() override;

 private:
  const TCnfTcpClient cnf_;
  TLumoFeed& feed_;
  const TLumoTimings t_;
  std::atomic<bool> conn_{false};
  std::atomic<bool> login_{false};
  std::atomic<std::uint32_t> attempts_{0};
  std::atomic<bool> settled_{false};
  TLumoLogEpisodes loginFailures_{"Nieudane logowania do centrali"};
};

// FTP polling source: one poll fetches the file when its size has settled, feeds it whole and
// deletes it on the server. It keeps only the fingerprint of a file it fed but could not
// delete, so that file is not fed twice.
class TLumoFtpPoller {
 public:
  TLumoFtpPoller();
  ~TLumoFtpPoller();
  TLumoFtpPoller(const TLumoFtpPoller&) = delete;
  TLumoFtpPoller& operator=(const TLumoFtpPoller&) = delete;
  // One poll; returns the status text. stop() is asked during waits and transfers.
  std::string Poll(const TCnfFtpClient& cnf, TLumoFeed& feed, const TLumoTimings& t,
                   const std::function<bool()>& stop);

 private:
  bool pendingDelete_ = false;
  std::size_t pendingLen_ = 0;
  std::uint32_t pendingCrc_ = 0;
  TLumoLogEpisodes problems_{"Kłopoty z serwerem FTP"};  // per host
};

// The status texts of the sources.
namespace lumo_text {
inline constexpr const char* kNoObject = "Błąd : nie utworzono obiektu obsługi połączenia.";
inline constexpr const char* kPortOpen = "Port został otwarty prawidłowo.";
inline constexpr const char* kPortClosed = "Błąd : port jest niedostępny.";
inline constexpr const char* kTcpLoggedIn = "Połączenie nawiązane, zalogowano do centrali.";
inline constexpr const char* kTcpNoLogin = "Połączenie nawiązane, błąd logowania do centrali.";
inline constexpr const char* kTcpNoConn = "Błąd : nie można nawiązać połączenia.";
inline constexpr const char* kFtpBadParams = "Błąd : niewłaściwe parametry połaczenia.";
inline constexpr const char* kFtpNoConnect = "Błąd : nie można się połączyć z serwerem FTP.";
inline constexpr const char* kFtpNoFile = "Ostrzeżenie : brak wskazanego pliku na serwerze FTP.";
inline constexpr const char* kFtpReadError = "Błąd : nieudany odczyt pliku z serwera FTP.";
inline constexpr const char* kFtpRead = "Połączono i odczytano wskazany plik z serwera FTP.";
inline constexpr const char* kFtpDeleteError = "Błąd : nie można usunąć pliku z serwera FTP.";
inline constexpr const char* kFtpIncomplete =
    "Błąd : plik nie został w całości odczytany z serwera FTP.";
inline constexpr const char* kFtpNoRoom =
    "Błąd : plik z serwera FTP nie mieści się w buforze, pozostawiono go na serwerze.";
}  // namespace lumo_text

}  // namespace orv
