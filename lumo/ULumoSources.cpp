#include "lumo/ULumoSources.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/DateTime.h"
#include "core/Paths.h"
#include "core/UCrc32.h"
#include "lumo/ULumoLog.h"
#include "platform/Mutex.h"
#include "platform/SerialPort.h"

namespace orv {

// ---- raw log and feed ----

std::string RawLogFileName(const std::string& folder, std::uint16_t port) {
  return folder + "Lumo_" + std::to_string(port) + ".log";
}

void WriteRawLog(const void* data, std::size_t len, const std::string& folder,
                 std::uint16_t port) {
  const int fd = ::open(RawLogFileName(folder, port).c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) return;
  (void)WriteFully(fd, data, len);
  ::close(fd);
}

TLumoFeed::TLumoFeed(TLumoRing& ring, const TLumoCnfStore& cnf, std::string logFolder)
    : ring_(ring), cnf_(cnf), logFolder_(std::move(logFolder)) {}

void TLumoFeed::Log(const void* data, std::size_t len) {
  const TLumoCnf c = cnf_.Get();
  if (c.LogFile) WriteRawLog(data, len, logFolder_, c.Port);
}

void TLumoFeed::Write(const void* data, std::size_t len) {
  if (len == 0) return;
  {
    MutexLock lock(lock_);
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(len, UINT32_MAX));
    const std::uint32_t stored = ring_.Write(data, n);
    if (stored < n) {
      dropped_ += n - stored;
      if (!overflowing_) {
        overflowing_ = true;
        LumoLog("Bufor danych pełny: odrzucono " + std::to_string(n - stored) +
                " B; dalsze dane są odrzucane, dopóki serwer ich nie odbierze.");
      }
    } else if (overflowing_) {
      overflowing_ = false;
      LumoLog("Bufor danych znów przyjmuje dane; odrzucono razem " +
              std::to_string(dropped_.load()) + " B.");
    }
  }
  Log(data, len);
}

bool TLumoFeed::WriteWhole(const void* data, std::size_t len) {
  if (len > UINT32_MAX) return false;
  {
    MutexLock lock(lock_);
    if (!ring_.WriteWhole(data, static_cast<std::uint32_t>(len))) return false;
  }
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t off = 0; off < len; off += kFtpPieceSize)
    Log(p + off, std::min(kFtpPieceSize, len - off));
  return true;
}

// ---- serial source ----

TLumoSerClient::TLumoSerClient(const TCnfSerClient& cnf, std::string dataFolder,
                               TLumoFeed& feed, const TLumoTimings& t)
    : cnf_(cnf), feed_(feed), t_(t) {
  device_ = SerialPortPath(static_cast<unsigned>(cnf_.Port) + 1, dataFolder);
}

TLumoSerClient::~TLumoSerClient() { Stop(); }

void TLumoSerClient::Execute() {
  SerialPort port;
  SerialSettings s;
  s.baud = cnf_.Speed;
  s.dataBits = static_cast<std::uint8_t>(cnf_.Data + 5);
  static constexpr SerialParity kParity[] = {SerialParity::None, SerialParity::Odd,
                                             SerialParity::Even, SerialParity::Mark,
                                             SerialParity::Space};
  s.parity = cnf_.Parity < 5 ? kParity[cnf_.Parity] : SerialParity::None;
  // termios has no one and a half stop bits; the second stop bit is the nearest.
  s.stopBits = cnf_.Stop == 0 ? 1 : 2;
  s.rtsCts = false;
  const int r = device_.empty() ? -ENODEV : port.Open(device_, s);
  if (r == 0) {
    // A pseudo-terminal has no modem lines; that is no reason to refuse the port.
    (void)port.SetModemLines(cnf_.DTR_Out != 0, cnf_.RTS_Out != 0);
    open_.store(true);
  } else {
    LumoLog("Port szeregowy " + device_ + " niedostępny (" + std::to_string(-r) + ").");
  }
  settled_.store(true);
  std::vector<unsigned char> buf(65536);
  // The thread sleeps on the port until bytes come (or a stop); the bound only backs the wake
  // up. After each read it gathers for one cycle, so a busy port is read as often as before and
  // a port in error (a hang-up keeps it readable) is tried once a cycle.
  constexpr std::uint32_t kIdleWaitMs = 10000;
  while (!Terminated()) {
    if (!port.IsOpen()) {
      Sleep(kIdleWaitMs);
      continue;
    }
    pollfd p[2] = {{port.Fd(), POLLIN, 0}, {wake_.Fd(), POLLIN, 0}};
    const bool wakes = wake_.Fd() >= 0;
    const int w = ::poll(p, wakes ? 2 : 1, static_cast<int>(wakes ? kIdleWaitMs : t_.cycleMs));
    if (Terminated()) break;
    if (w > 0 && p[0].revents != 0) {
      const long n = port.Read(buf.data(), buf.size(), 0);
      if (n > 0) feed_.Write(buf.data(), static_cast<std::size_t>(n));
      Sleep(t_.cycleMs);
    }
  }
  if (port.IsOpen()) {
    (void)port.SetModemLines(false, false);
    (void)port.Flush();
    port.Close();
  }
  open_.store(false);
}

// ---- TCP client source ----

TLumoTcpClient::TLumoTcpClient(const TCnfTcpClient& cnf, TLumoFeed& feed, const TLumoTimings& t)
    : cnf_(cnf), feed_(feed), t_(t) {}

TLumoTcpClient::~TLumoTcpClient() { Stop(); }

std::size_t LumoRecvData(ILumoConn& c, void* buf, std::size_t len, std::uint32_t pieceMs,
                         const std::function<bool()>& stop, bool* closed) {
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t got = 0;
  while (got < len && !stop()) {
    // Waits in short slices so a stop request is seen within one slice.
    std::uint32_t waited = 0;
    int w = 0;
    while (waited < pieceMs && !stop()) {
      const std::uint32_t slice = std::min<std::uint32_t>(100, pieceMs - waited);
      w = c.WaitReadable(slice);
      if (w != 0) break;
      waited += slice;
    }
    if (w <= 0) {
      if (w < 0) *closed = true;
      break;
    }
    const ssize_t n = c.RecvNow(p + got, len - got);
    if (n == 0 || (n < 0 && n != -EAGAIN)) {
      *closed = true;
      break;
    }
    if (n < 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool LumoSmdrLogin(ILumoConn& c, const std::string& login, const std::string& pass,
                   std::uint32_t waitMs, const std::function<bool()>& stop) {
  bool closed = false;
  auto expect = [&](std::string_view want) {
    std::string got(want.size(), '\0');
    return LumoRecvData(c, got.data(), got.size(), waitMs, stop, &closed) == want.size() &&
           got == want;
  };
  auto sendLine = [&](const std::string& text) {
    const std::string line = text + "\r\n";
    return c.Send(line.data(), line.size());
  };
  return expect("\r-") && sendLine(login) && expect("SMDR\rEnter Password:") && sendLine(pass) &&
         expect("*******\r");
}

void TLumoTcpClient::Execute() {
  TcpSocket sock;
  TLumoSocketConn conn(sock, t_.loginWaitMs);
  const std::function<bool()> stop = [this] { return Terminated(); };
  const std::string host = cnf_.Host.Get();
  std::uint32_t backoff = t_.connectBackoffMinMs;
  std::vector<unsigned char> buf(256);
  while (!Terminated()) {
    (void)loginFailures_.Flush();
    if (!sock.Valid()) {
      login_.store(false);
      const int r = sock.Connect(host, cnf_.Port, t_.connectTimeoutMs);
      conn_.store(r == 0);
      if (r != 0) {
        settled_.store(true);
        // The original retried every cycle; an exchange that is down is not hammered.
        Sleep(backoff);
        backoff = std::min(backoff * 2, t_.connectBackoffMaxMs);
        continue;
      }
      attempts_.fetch_add(1);
      backoff = t_.connectBackoffMinMs;
      // Raw data needs no login: the connection delivers data at once.
      if (cnf_.Prot != 1) {
        login_.store(true);
        settled_.store(true);
      }
    }
    if (login_.load()) {
      bool closed = false;
      const std::size_t n =
          LumoRecvData(conn, buf.data(), buf.size(), t_.tcpReadWaitMs, stop, &closed);
      if (n > 0) feed_.Write(buf.data(), n);
      if (closed) {
        sock.Close();
        conn_.store(false);
        login_.store(false);
      }
    } else if (LumoSmdrLogin(conn, std::string(cnf_.Login.Raw()), std::string(cnf_.Pass.Raw()),
                             t_.loginWaitMs, stop)) {
      login_.store(true);
      settled_.store(true);
    } else {
      (void)loginFailures_.Event(host, "Logowanie do centrali " + host + " nie powiodło się.");
      settled_.store(true);
      sock.Close();
      Sleep(t_.loginRetryMs);
      continue;
    }
    Sleep(t_.cycleMs);
  }
  (void)loginFailures_.Flush(true);
  sock.Close();
  conn_.store(false);
  login_.store(false);
}

// ---- FTP polling source ----

namespace {

struct CurlHandle {
  CURL* h = curl_easy_init();
  ~CurlHandle() {
    if (h) curl_easy_cleanup(h);
  }
};

struct CurlList {
  curl_slist* l = nullptr;
  ~CurlList() { curl_slist_free_all(l); }
};

struct Download {
  std::vector<unsigned char> data;
  std::size_t limit = 0;
};

std::size_t WriteToVector(char* ptr, std::size_t size, std::size_t n, void* user) {
  auto* d = static_cast<Download*>(user);
  const std::size_t len = size * n;
  // A file that grew after its size was taken is not wanted whole: stop at one byte over.
  if (d->data.size() + len > d->limit + 1) return 0;
  d->data.insert(d->data.end(), ptr, ptr + len);
  return len;
}

std::size_t Discard(char*, std::size_t size, std::size_t n, void*) { return size * n; }

int StopProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const std::function<bool()>*>(user);
  return (*stop)() ? 1 : 0;
}

// The path of the file in a URL: every byte except unreserved ones and inner '/' escaped; a
// leading '/' is escaped too, so the server gets the absolute path it was given.
std::string UrlPath(std::string_view raw) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (c == '/' && i > 0)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

class FtpSession {
 public:
  // report: where the session's failures go (a stop asked for by the caller is none).
  FtpSession(const TCnfFtpClient& cnf, const TLumoTimings& t, const std::function<bool()>& stop,
             std::function<void(const std::string&)> report)
      : stop_(stop), report_(std::move(report)) {
    host_ = cnf.Host.Get();
    const bool v6 = host_.find(':') != std::string::npos;
    base_ = "ftp://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(cnf.Port) + "/";
    file_ = std::string(cnf.FtpFile.Raw());
    CURL* h = c_.h;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERNAME, std::string(cnf.Login.Raw()).c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, std::string(cnf.Pass.Raw()).c_str());
    // No separate connect time-out: on a reused control connection libcurl measures the data
    // connection's connect time from an earlier request, which the size readings outlast.
    // The time-out of each request bounds its connects as well.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(t.ftpTimeoutMs));
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    if (!cnf.Pasiv) curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, StopProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stop_);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
  }

  bool Valid() const { return c_.h != nullptr; }

  // Logs in (and nothing more): the connection is kept for the requests that follow.
  bool Connect() {
    Reset(base_, true);
    const CURLcode r = curl_easy_perform(c_.h);
    Report("FTP: " + host_ + ": ", r);
    return r == CURLE_OK;
  }

  // The file's size, or -1 when it is missing or the server does not say.
  long long Size() {
    Reset(base_ + UrlPath(file_), true);
    curl_easy_setopt(c_.h, CURLOPT_FILETIME, 0L);
    if (curl_easy_perform(c_.h) != CURLE_OK) return -1;
    curl_off_t len = -1;
    if (curl_easy_getinfo(c_.h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) != CURLE_OK) return -1;
    return len;
  }

  bool Fetch(std::size_t expected, std::vector<unsigned char>& out) {
    Download d;
    d.limit = expected;
    d.data.reserve(expected);
    Reset(base_ + UrlPath(file_), false);
    curl_easy_setopt(c_.h, CURLOPT_WRITEFUNCTION, WriteToVector);
    curl_easy_setopt(c_.h, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(c_.h, CURLOPT_TRANSFERTEXT, 0L);
    const CURLcode r = curl_easy_perform(c_.h);
    curl_easy_setopt(c_.h, CURLOPT_WRITEFUNCTION, Discard);
    out = std::move(d.data);
    Report("FTP: odczyt pliku: ", r);
    return r == CURLE_OK;
  }

  bool Delete() {
    CurlList cmds;
    cmds.l = curl_slist_append(nullptr, ("DELE " + file_).c_str());
    Reset(base_, true);
    curl_easy_setopt(c_.h, CURLOPT_QUOTE, cmds.l);
    const CURLcode r = curl_easy_perform(c_.h);
    curl_easy_setopt(c_.h, CURLOPT_QUOTE, nullptr);
    Report("FTP: usuwanie pliku: ", r);
    return r == CURLE_OK;
  }

 private:
  void Report(const std::string& what, CURLcode r) {
    if (r != CURLE_OK && r != CURLE_ABORTED_BY_CALLBACK) report_(what + curl_easy_strerror(r));
  }

  void Reset(const std::string& url, bool noBody) {
    curl_easy_setopt(c_.h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c_.h, CURLOPT_NOBODY, noBody ? 1L : 0L);
  }

  CurlHandle c_;
  std::function<bool()> stop_;
  std::function<void(const std::string&)> report_;
  std::string host_, base_, file_;
};

bool HasControlChars(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == 0; });
}

}  // namespace

TLumoFtpPoller::TLumoFtpPoller() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TLumoFtpPoller::~TLumoFtpPoller() { (void)problems_.Flush(true); }

std::string TLumoFtpPoller::Poll(const TCnfFtpClient& cnf, TLumoFeed& feed,
                                 const TLumoTimings& t, const std::function<bool()>& stop) {
  using namespace lumo_text;
  // A line break in a name or password would smuggle a command into the control connection.
  if (cnf.Host.Length() == 0 || cnf.Login.Length() == 0 || cnf.Pass.Length() == 0 ||
      cnf.FtpFile.Length() == 0 || cnf.Port == 0 || HasControlChars(cnf.FtpFile.Raw()) ||
      HasControlChars(cnf.Login.Raw()) || HasControlChars(cnf.Pass.Raw()) ||
      HasControlChars(cnf.Host.Raw()))
    return kFtpBadParams;
  // A server that stays down or a file that stays too big would say so at every poll.
  (void)problems_.Flush();
  auto report = [&](const std::string& line) { (void)problems_.Event(cnf.Host.Get(), line); };
  FtpSession ftp(cnf, t, stop, report);
  if (!ftp.Valid() || !ftp.Connect()) return kFtpNoConnect;

  // Wait until two readings a moment apart agree: the exchange may still be writing the file.
  long long size = -1;
  for (std::uint32_t pair = 1; pair <= t.ftpSizePairs && !stop(); ++pair) {
    const long long first = ftp.Size();
    if (first <= 0) break;
    const std::uint64_t until = TickMs() + t.ftpSizeWaitMs;
    while (TickMs() < until && !stop()) ::usleep(10000);
    const long long second = ftp.Size();
    if (second <= 0) break;
    if (first == second) {
      if (pair < t.ftpSizePairs) size = second;
      break;
    }
  }
  if (size <= 0) return kFtpNoFile;
  if (pendingDelete_ == false && static_cast<unsigned long long>(size) > feed.Room()) {
    report("Plik FTP (" + std::to_string(size) + " B) nie mieści się w buforze (" +
           std::to_string(feed.Room()) + " B wolne); pozostaje na serwerze.");
    return kFtpNoRoom;
  }

  std::vector<unsigned char> data;
  const bool fetched = ftp.Fetch(static_cast<std::size_t>(size), data);
  if (data.size() != static_cast<std::size_t>(size)) return fetched ? kFtpIncomplete : kFtpReadError;

  const std::uint32_t crc = Crc32Update(0, data.data(), data.size());
  const bool alreadyFed = pendingDelete_ && pendingLen_ == data.size() && pendingCrc_ == crc;
  if (!alreadyFed) {
    if (!feed.WriteWhole(data.data(), data.size())) {
      report("Plik FTP (" + std::to_string(size) +
             " B) nie mieści się w buforze; pozostaje na serwerze.");
      return kFtpNoRoom;
    }
  }
  if (!ftp.Delete()) {
    // Fed but still on the server: the next poll only retries the delete.
    pendingDelete_ = true;
    pendingLen_ = data.size();
    pendingCrc_ = crc;
    report("Nie można usunąć pliku z serwera FTP; zostanie usunięty przy następnym odczycie.");
    return kFtpDeleteError;
  }
  pendingDelete_ = false;
  return kFtpRead;
}

}  // namespace orv
