#include "k5/UK5Link.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/DateTime.h"
#include "core/USettingsStore.h"
#include "core/UTypy.h"
#include "k5/UK5Frame.h"
#include "k5/UK5Inst.h"
#include "k5/URejInst.h"
#include "k5/UTCPConnect.h"
#include "platform/DeviceIo.h"
#include "platform/SerialPort.h"
#include "platform/Socket.h"

namespace orv {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The open device objects of each instance. The run-time record keeps only their handles (the
// COM descriptor, a token for the USB driver), as the rest of the system reads them.
struct K5LinkSlot {
  SerialPort com;
  std::unique_ptr<IDevice> usb;
};

K5LinkSlot* Slot(std::uint8_t inst) {
  static std::array<K5LinkSlot, kK5InstCount> slots;
  if (inst >= kK5InstCount) return nullptr;
  return &slots[inst];
}

std::mutex g_hookMutex;
std::function<int(int, std::uint32_t)>& WaitHook() {
  static std::function<int(int, std::uint32_t)> hook;
  return hook;
}

std::mutex g_searchMutex;
std::string& SearchHost() {
  static std::string host = kK5IpModuleFactoryName;
  return host;
}
std::string& SearchPort() {
  static std::string port = kK5IpModuleHttpPort;
  return port;
}

std::uint64_t Elapsed(std::uint64_t start) {
  const std::uint64_t now = TickMs();
  return now >= start ? now - start : 0;
}

struct ModemStrings {
  std::string reset, init, answer, dial, remote;
};

ModemStrings ReadModemStrings(std::uint8_t inst) {
  ModemStrings m;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) {
    m.reset = std::string(r.PcModemReset.Raw());
    m.init = std::string(r.PcModemInit.Raw());
    m.answer = std::string(r.PcModemAnswer.Raw());
    m.dial = std::string(r.PcModemDial.Raw());
    m.remote = std::string(r.RemoteModemNumber.Raw());
  });
  return m;
}

std::uint8_t ComNr(std::uint8_t inst) {
  std::uint8_t n = 0;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) { n = r.ComNr; });
  return n;
}

std::uint8_t LinkKindOf(std::uint8_t inst) {
  std::uint8_t k = 0xFF;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) { k = r.LinkKind; });
  return k;
}

TTCPConnect& Tcp(TRejInst& r) {
  if (!r.TCPConnect) r.TCPConnect = std::make_shared<TTCPConnect>();
  return *r.TCPConnect;
}

bool OpenModemPort(std::uint8_t inst) {
  return K5OpenCom(inst, ComNr(inst), kK5LinkSpeed, true, true, true, 8, kK5ParityNone);
}

void AppendModemLog(std::uint8_t inst, const std::string& text) {
  AppendK5BufRS232(inst, text);
  if (GetK5BufRS232(inst).size() >= kK5ModemLogMax) SetK5BufRS232(inst, std::string());
}

// Waits for the first byte on a serial port. A port that reads as ready with nothing queued has
// lost its other side; waiting on it again at once would only spin until the time-out.
void WaitForData(const SerialPort& com, std::uint32_t ms) {
  if (K5WaitReadable(com.Fd(), ms) > 0 && com.BytesWaiting() <= 0) (void)K5WaitReadable(-1, 1);
}

bool UsbRequest(IDevice& dev, const std::uint8_t (&req)[kK5UsbRequestSize], std::uint8_t* out,
                std::size_t outLen, std::size_t& returned) {
  returned = 0;
  return dev.Control(kK5UsbControlCode, req, kK5UsbRequestSize, out, outLen, returned);
}

}  // namespace

// ---- Waiting

int K5WaitReadable(int fd, std::uint32_t ms) {
  std::function<int(int, std::uint32_t)> hook;
  {
    std::lock_guard<std::mutex> l(g_hookMutex);
    hook = WaitHook();
  }
  if (hook) return hook(fd, ms);
  if (fd < 0) {
    if (ms != 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
  }
  return PollFd(fd, false, ms) > 0 ? 1 : 0;
}

void SetK5WaitHook(std::function<int(int, std::uint32_t)> hook) {
  std::lock_guard<std::mutex> l(g_hookMutex);
  WaitHook() = std::move(hook);
}

// ---- Serial port

bool K5OpenCom(std::uint8_t inst, std::uint8_t port, std::uint32_t speed, bool dtr, bool rts,
               bool ctsFlow, std::uint8_t dataBits, std::uint8_t parity) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  K5LinkSlot* s = Slot(inst);
  if (r == nullptr || s == nullptr) return false;
  if (s->com.IsOpen()) K5CloseCom(inst);
  const std::string path = SerialPortPath(port, GetDataFolder());
  if (path.empty()) return false;
  SerialSettings st;
  st.baud = speed;
  st.dataBits = dataBits;
  switch (parity) {
    case kK5ParityOdd: st.parity = SerialParity::Odd; break;
    case kK5ParityEven: st.parity = SerialParity::Even; break;
    case kK5ParityMark: st.parity = SerialParity::Mark; break;
    case kK5ParitySpace: st.parity = SerialParity::Space; break;
    default: st.parity = SerialParity::None; break;
  }
  st.stopBits = 1;
  st.rtsCts = ctsFlow;
  if (s->com.Open(path, st) != 0) {
    r->hK5ComPort = kInvalidHandle;
    return false;
  }
  // A pseudo-terminal has no lines to set; the port is usable all the same.
  (void)s->com.SetModemLines(dtr, rts);
  r->hK5ComPort = s->com.Fd();
  return true;
}

void K5CloseCom(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  K5LinkSlot* s = Slot(inst);
  if (r == nullptr || s == nullptr) return;
  if (s->com.IsOpen()) {
    (void)s->com.Flush();
    s->com.Close();
  }
  r->hK5ComPort = kInvalidHandle;
}

bool K5ComOpen(std::uint8_t inst) {
  Guard g(K5AccessLock());
  K5LinkSlot* s = Slot(inst);
  return s != nullptr && s->com.IsOpen();
}

std::size_t K5WriteComBuf(std::uint8_t inst, const std::uint8_t* buf, std::size_t count) {
  Guard g(K5AccessLock());
  K5LinkSlot* s = Slot(inst);
  if (s == nullptr || !s->com.IsOpen() || buf == nullptr || count == 0) return 0;
  // The port's write time-out: 1,000 ms plus 1,000 ms per byte would let a stuck line hold the
  // lock for minutes; one second plus the bytes' own time at the slowest speed we use is enough.
  const auto timeout = static_cast<std::uint32_t>(1000 + count * 10);
  const long n = s->com.Write(buf, count, timeout);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t K5ReadComWait(std::uint8_t inst, std::uint8_t* buf, std::uint32_t waitMs,
                          std::size_t max) {
  Guard g(K5AccessLock());
  K5LinkSlot* s = Slot(inst);
  if (s == nullptr || !s->com.IsOpen() || buf == nullptr) return 0;
  if (waitMs != 0) (void)K5WaitReadable(-1, waitMs);
  const long queued = s->com.BytesWaiting();
  if (queued <= 0 || max == 0) return 0;
  const long n = s->com.Read(buf, std::min<std::size_t>(static_cast<std::size_t>(queued), max), 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t K5ReadComFrame(std::uint8_t inst, std::uint8_t* buf, std::uint32_t timeoutMs,
                           std::size_t expected, std::size_t max) {
  Guard g(K5AccessLock());
  K5LinkSlot* s = Slot(inst);
  if (s == nullptr || !s->com.IsOpen() || buf == nullptr) return 0;
  const std::uint64_t start = TickMs();
  long queued = 0;
  for (;;) {
    queued = s->com.BytesWaiting();
    if (queued < 0) return 0;
    if (static_cast<std::size_t>(queued) >= expected) break;
    const std::uint64_t spent = Elapsed(start);
    if (spent >= timeoutMs) break;
    const auto left = static_cast<std::uint32_t>(timeoutMs - spent);
    // Nothing there: sleep until the first byte. Part of the frame there: the rest follows
    // within a few byte times, so look again in 1 ms.
    if (queued != 0)
      (void)K5WaitReadable(-1, 1);
    else
      WaitForData(s->com, left);
  }
  if (queued <= 0 || max == 0) return 0;
  const long n = s->com.Read(buf, std::min<std::size_t>(static_cast<std::size_t>(queued), max), 0);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool K5OpenComTerminal(std::uint8_t inst, std::uint8_t port) {
  return K5OpenCom(inst, port, kK5TerminalSpeed, false, false, false, 8, kK5ParityNone);
}

std::size_t K5ReadCom(std::uint8_t inst, std::uint8_t* buf) {
  return K5ReadComWait(inst, buf, 0, 2048);
}

std::size_t K5WriteComByte(std::uint8_t inst, std::uint8_t value) {
  return K5WriteComBuf(inst, &value, 1);
}

void K5GetModemLines(std::uint8_t inst, bool& dcd, bool& dsr, bool& cts, bool& ring) {
  Guard g(K5AccessLock());
  dcd = dsr = cts = ring = false;
  K5LinkSlot* s = Slot(inst);
  if (s == nullptr || !s->com.IsOpen()) return;
  std::uint32_t lines = 0;
  if (s->com.ModemLines(lines) != 0) return;
  dcd = (lines & kSerialLineCd) != 0;
  dsr = (lines & kSerialLineDsr) != 0;
  cts = (lines & kSerialLineCts) != 0;
  ring = (lines & kSerialLineRi) != 0;
}

bool K5ModemCarrier(std::uint8_t inst) {
  bool dcd, dsr, cts, ring;
  K5GetModemLines(inst, dcd, dsr, cts, ring);
  return dcd;
}

// ---- PC modem

std::size_t K5ModemRead(std::uint8_t inst, std::uint8_t* buf, std::uint32_t timeoutMs,
                        std::size_t minCount, std::size_t maxCount,
                        const std::string_view* answers, std::size_t answerCount,
                        std::uint8_t& index) {
  Guard g(K5AccessLock());
  index = kK5ModemNone;
  TRejInst* r = K5RejInst(inst);
  K5LinkSlot* s = Slot(inst);
  if (r == nullptr || s == nullptr || !s->com.IsOpen() || buf == nullptr) return 0;
  std::size_t gathered = 0;
  const std::uint64_t start = TickMs();
  for (;;) {
    if (gathered < maxCount) {
      const long n = s->com.Read(buf + gathered, maxCount - gathered, 0);
      if (n > 0) gathered += static_cast<std::size_t>(n);
    }
    if (gathered != 0) {
      const std::string_view got(reinterpret_cast<const char*>(buf), gathered);
      for (std::size_t a = 0; a < answerCount && a < kK5ModemNone; ++a) {
        if (!answers[a].empty() && got.find(answers[a]) != std::string_view::npos) {
          index = static_cast<std::uint8_t>(a);
          break;
        }
      }
    }
    const std::uint64_t spent = Elapsed(start);
    if (spent >= timeoutMs || gathered >= minCount || gathered >= maxCount ||
        index != kK5ModemNone || r->ModemBrk.load())
      break;
    // Sleep until more arrives, in slices, so an abort is seen within half a second.
    const auto left = static_cast<std::uint32_t>(std::min<std::uint64_t>(timeoutMs - spent, 500));
    WaitForData(s->com, left);
  }
  return gathered;
}

std::uint8_t K5ModemExchange(std::uint8_t inst, const std::string& command,
                             std::string* response, std::size_t responseCap,
                             std::uint32_t timeoutMs, bool reopen) {
  Guard g(K5AccessLock());
  if (response != nullptr) response->clear();
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || command.empty()) return kK5ModemNone;
  r->ComLastErr = kK5ErrOpen;
  if (reopen || !K5ComOpen(inst)) {
    if (!OpenModemPort(inst)) return kK5ModemNone;
  }
  const std::string line = command + '\r';
  r->ComLastErr = kK5ErrSend;
  if (K5WriteComBuf(inst, reinterpret_cast<const std::uint8_t*>(line.data()), line.size()) !=
      line.size())
    return kK5ModemNone;
  std::uint8_t buf[256];
  std::uint8_t index = kK5ModemNone;
  const std::size_t n = K5ModemRead(inst, buf, timeoutMs, sizeof buf, sizeof buf,
                                    K5ModemAnswer.data(), K5ModemAnswer.size(), index);
  r->ComLastErr = kK5ErrReply;
  if (n == 0) return index;
  std::string text(reinterpret_cast<const char*>(buf), std::min(n, responseCap));
  AppendModemLog(inst, text);
  if (response != nullptr) *response = std::move(text);
  r->ComLastErr = kK5LinkOk;
  return index;
}

std::uint8_t K5ModemCommand(std::uint8_t inst, std::uint8_t kind) {
  Guard g(K5AccessLock());
  const ModemStrings m = ReadModemStrings(inst);
  auto send = [&](const std::string& text, std::uint32_t timeoutMs) {
    return K5ModemExchange(inst, text.substr(0, kK5ModemStringMax), nullptr, 255, timeoutMs,
                           true);
  };
  switch (kind) {
    case kK5ModemProbe: {
      const std::uint8_t a = send("AT", kK5ModemResetTimeoutMs);
      if (a == kK5ModemOk) (void)send("ATI1", kK5ModemInitTimeoutMs);
      K5CloseLinks(inst);
      return a;
    }
    case kK5ModemDialKind: {
      std::uint8_t a = send(m.reset, kK5ModemResetTimeoutMs);
      if (a != kK5ModemOk) return a;
      a = send(m.init, kK5ModemInitTimeoutMs);
      if (a != kK5ModemOk) return a;
      const std::string dial = (m.dial + m.remote).substr(0, kK5ModemDialMax);
      // The dial line is cut at 64 characters, not at the 32 of the other strings.
      return K5ModemExchange(inst, dial, nullptr, 255, kK5ModemDialTimeoutMs, true);
    }
    case kK5ModemAnswerMode: {
      std::uint8_t a = send(m.reset, kK5ModemResetTimeoutMs);
      if (a != kK5ModemOk) return a;
      a = send(m.init, kK5ModemInitTimeoutMs);
      if (a != kK5ModemOk) return a;
      return send(m.answer, kK5ModemInitTimeoutMs);
    }
    default:
      return kK5ModemNone;
  }
}

bool K5ModemDial(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return false;
  bool ok = false;
  if (!r->ModemBrk.load()) {
    ok = K5ModemCommand(inst, kK5ModemProbe) == kK5ModemOk &&
         K5ModemCommand(inst, kK5ModemDialKind) == kK5ModemConnect;
  }
  if (!ok) {
    r->ComLastErr = kK5ErrDial;
    K5CloseLinks(inst);
  }
  return ok;
}

// ---- USB driver

bool K5OpenUsb(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  K5LinkSlot* s = Slot(inst);
  if (r == nullptr || s == nullptr || s->usb) return false;
  s->usb = OpenDevice(kK5UsbDeviceName);
  if (!s->usb) {
    r->hK5USBPort = kInvalidHandle;
    return false;
  }
  r->hK5USBPort = inst;  // a token: the device object lives in the link table
  return true;
}

void K5CloseUsb(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  K5LinkSlot* s = Slot(inst);
  if (r == nullptr || s == nullptr) return;
  s->usb.reset();
  r->hK5USBPort = kInvalidHandle;
}

bool K5UsbOpen(std::uint8_t inst) {
  Guard g(K5AccessLock());
  K5LinkSlot* s = Slot(inst);
  return s != nullptr && s->usb != nullptr;
}

bool K5UsbReset(std::uint8_t inst) {
  Guard g(K5AccessLock());
  K5LinkSlot* s = Slot(inst);
  if (s == nullptr || !s->usb) return false;
  const std::uint8_t req[kK5UsbRequestSize] = {kK5UsbClear, 0, 0, 0, 0};
  std::uint8_t out[kK5UsbRequestSize] = {};
  std::size_t returned = 0;
  return UsbRequest(*s->usb, req, out, sizeof out, returned);
}

std::size_t K5UsbWrite(std::uint8_t inst, const std::uint8_t* buf, std::size_t count,
                       bool textLine) {
  Guard g(K5AccessLock());
  K5LinkSlot* s = Slot(inst);
  if (s == nullptr || !s->usb || buf == nullptr) return 0;
  std::size_t pos = 0;
  bool first = true;
  std::uint8_t out[kK5UsbRequestSize] = {};
  std::size_t returned = 0;
  while (count - pos > 3) {
    const std::uint8_t type =
        first ? (textLine ? kK5UsbFirstTextChunk : kK5UsbFirstChunk) : kK5UsbNextChunk;
    const std::uint8_t req[kK5UsbRequestSize] = {type, 3, buf[pos], buf[pos + 1], buf[pos + 2]};
    if (!UsbRequest(*s->usb, req, out, sizeof out, returned)) return pos;
    pos += 3;
    first = false;
  }
  const std::size_t rest = count - pos;
  if (rest == 0) return pos;
  std::uint8_t req[kK5UsbRequestSize] = {kK5UsbLastChunk, static_cast<std::uint8_t>(rest), 0, 0,
                                         0};
  for (std::size_t i = 0; i < rest; ++i) req[2 + i] = buf[pos + i];
  if (!UsbRequest(*s->usb, req, out, sizeof out, returned)) return pos;
  return count;
}

std::uint32_t K5UsbFirstWaitMs(std::size_t expected) {
  if (expected > 38) return 0;
  return static_cast<std::uint32_t>(std::lround(static_cast<double>(expected) * 0.175)) + 5;
}

std::size_t K5UsbReadFrame(std::uint8_t inst, std::uint8_t* buf, std::size_t cap,
                           std::uint32_t timeoutMs, std::size_t expected) {
  Guard g(K5AccessLock());
  K5LinkSlot* s = Slot(inst);
  if (s == nullptr || !s->usb || buf == nullptr) return 0;
  const std::uint64_t start = TickMs();
  const std::uint32_t first = K5UsbFirstWaitMs(expected);
  if (first != 0) (void)K5WaitReadable(-1, first);
  std::size_t gathered = 0;
  const std::uint8_t req[kK5UsbRequestSize] = {kK5UsbRead, 0, 0, 0, 0};
  for (;;) {
    std::uint8_t answer[kK5UsbReadAnswerSize] = {};
    std::size_t returned = 0;
    bool got = false;
    if (UsbRequest(*s->usb, req, answer, sizeof answer, returned) && returned > 1) {
      const std::size_t n = answer[0];
      if (n >= 1 && n <= kK5UsbMaxAnswerData && n < returned) {
        const std::size_t take = std::min(n, cap - gathered);
        std::memcpy(buf + gathered, answer + 1, take);
        gathered += take;
        got = true;
      }
    }
    if (gathered >= expected || gathered >= cap || Elapsed(start) >= timeoutMs) break;
    // An empty answer: the driver has nothing yet. Asking again at once would only spin.
    if (!got) (void)K5WaitReadable(-1, 1);
  }
  return gathered;
}

// ---- TCP client

bool K5TcpConnectTo(std::uint8_t inst, const std::string& host, const std::string& port) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return false;
  TTCPConnect& c = Tcp(*r);
  if (c.RemoteHost != host || c.RemotePort != port) {
    if (c.Connected()) c.Disconnect();
    c.RemoteHost = host;
    c.RemotePort = port;
  }
  if (!c.Connected()) (void)c.Connect();
  return c.Connected();
}

bool K5TcpConnected(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  return r != nullptr && r->TCPConnect && r->TCPConnect->Connected();
}

void K5TcpDisconnect(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r != nullptr && r->TCPConnect && r->TCPConnect->Connected()) r->TCPConnect->Disconnect();
}

long K5TcpSend(std::uint8_t inst, const void* data, std::size_t len) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || !r->TCPConnect || !r->TCPConnect->Connected()) return -1;
  return r->TCPConnect->SendBuf(data, len);
}

std::size_t K5TcpReadBuf(std::uint8_t inst, std::uint32_t timeoutMs, std::uint8_t* buf,
                         std::size_t count) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || buf == nullptr || !r->TCPConnect || !r->TCPConnect->Connected()) return 0;
  TTCPConnect& c = *r->TCPConnect;
  std::size_t received = 0;
  while (received < count && c.Connected()) {
    if (K5WaitReadable(c.Fd(), timeoutMs) <= 0) break;
    const std::size_t peeked = c.PeekBuf(buf + received, count - received);
    if (peeked == 0) break;
    const std::size_t got = c.ReceiveBuf(buf + received, peeked);
    received += got;
    if (got < peeked) break;
  }
  return received;
}

std::string K5TcpReadLn(std::uint8_t inst, std::uint32_t timeoutMs,
                        const std::string& terminator) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || terminator.empty() || !r->TCPConnect || !r->TCPConnect->Connected())
    return {};
  TTCPConnect& c = *r->TCPConnect;
  // The line gathered so far: a terminator may arrive in a piece of its own or split across two
  // pieces, so it is looked for in what was taken together with what is waiting.
  std::string line;
  char peek[511];
  while (c.Connected()) {
    if (K5WaitReadable(c.Fd(), timeoutMs) <= 0) return {};
    const std::size_t n = c.PeekBuf(peek, sizeof peek);
    if (n == 0) return {};
    const std::size_t from = line.size() >= terminator.size() ? line.size() - terminator.size() + 1 : 0;
    std::string both = line;
    both.append(peek, n);
    const std::size_t at = both.find(terminator, from);
    if (at != std::string::npos) {
      const std::size_t take = at + terminator.size() - line.size();
      if (c.ReceiveBuf(peek, take) != take) return {};
      return both.substr(0, at);
    }
    if (c.ReceiveBuf(peek, n) != n) return {};
    line.append(peek, n);
  }
  return {};
}

std::string K5NetHost(std::uint8_t inst) {
  std::string host;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) { host = std::string(r.NetAddress.Raw()); });
  host.erase(std::remove(host.begin(), host.end(), ' '), host.end());
  return host.substr(0, 64);
}

std::string K5NetPort(std::uint8_t inst) {
  std::uint16_t port = 0;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& r) { port = r.NetPort; });
  return std::to_string(port).substr(0, 5);
}

// ---- The link as a whole

void SetK5IpModuleSearchTarget(const std::string& host, const std::string& port) {
  std::lock_guard<std::mutex> l(g_searchMutex);
  SearchHost() = host;
  SearchPort() = port;
}

namespace {

bool IpModuleSearch(std::uint8_t inst, Z5ErModuleInfo* info) {
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || info == nullptr) return false;
  std::string host, port;
  {
    std::lock_guard<std::mutex> l(g_searchMutex);
    host = SearchHost();
    port = SearchPort();
  }
  TTCPConnect& c = Tcp(*r);
  if (c.Connected()) c.Disconnect();
  c.RemoteHost = host;
  c.RemotePort = port;
  (void)c.Connect();
  bool ok = false;
  std::string lines[9];
  if (c.Connected()) {
    const std::string request = "GET /USTAW.TXT\r\n";
    ok = c.SendBuf(request.data(), request.size()) == static_cast<long>(request.size());
    auto next = [&] { return K5TcpReadLn(inst, kK5IpSearchLineTimeoutMs, "\r\n"); };
    ok = ok && next() == "HTTP/1.1 200 OK";
    ok = ok && next() == "Content-type: text/plain";
    // The empty line after the header reads the same as a wait that ran out; only its arrival
    // tells them apart, so the connection must still hold what follows.
    ok = ok && next().empty();
    for (int i = 0; ok && i < 9; ++i) {
      lines[i] = next();
      ok = !lines[i].empty();
    }
  }
  if (c.Connected()) c.Disconnect();
  if (!ok) return false;
  const std::string mac = lines[0].substr(0, 32);
  std::string f[8];
  for (int i = 1; i < 9; ++i) f[i - 1] = lines[i].substr(0, 16);
  const std::string& ip = f[0];
  const std::string& mask = f[1];
  const std::string& gateway = f[2];
  const std::string& dhcp = f[3];
  const std::string& name = f[4];
  const std::string& portLine = f[5];
  info->Address.SetRaw(dhcp == "Tak" ? name : ip);
  info->Port.SetRaw(portLine);
  std::string text = "Odnaleziono moduł Z5ER\rMAC:\t" + mac + "\rIP:\t" + ip + "\rMaska:\t" +
                     mask + "\rBrama:\t" + gateway + "\rDhcp:\t" + dhcp + "\rNazwa:\t" + name +
                     "\rPort:\t" + portLine;
  const std::string ansi = ToAnsi(text);
  info->Text.SetRaw(std::string_view(ansi).substr(0, 199));
  return true;
}

}  // namespace

bool K5Connect(std::uint8_t inst, bool search, Z5ErModuleInfo* info) {
  Guard g(K5AccessLock());
  if (K5RejInst(inst) == nullptr) return false;
  switch (LinkKindOf(inst)) {
    case kLinkSerial:
      if (!K5ComOpen(inst))
        return K5OpenCom(inst, ComNr(inst), kK5LinkSpeed, false, false, false, 8, kK5ParityNone);
      return true;
    case kLinkUsb:
      if (!K5UsbOpen(inst)) return K5OpenUsb(inst);
      return true;
    case kLinkPcModem:
      if (!K5ComOpen(inst) && !OpenModemPort(inst)) return false;
      if (!K5ModemCarrier(inst)) return K5ModemDial(inst);
      return true;
    case kLinkNetwork:
      if (search) return IpModuleSearch(inst, info);
      return K5TcpConnectTo(inst, K5NetHost(inst), K5NetPort(inst));
    default:
      return true;
  }
}

void K5CloseLinks(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return;
  K5CloseCom(inst);
  K5CloseUsb(inst);
  TTCPConnect& c = Tcp(*r);
  if (c.Connected()) c.Disconnect();
}

std::int32_t K5GetLinkStatus(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  return r != nullptr ? r->ComLastErr : 0;
}

std::string K5GetModemLog(std::uint8_t inst) { return GetK5BufRS232(inst); }

void K5AppendBufRS232(std::uint8_t inst, char ch) {
  (void)AppendK5BufRS232(inst, std::string(1, ch));
}

void K5SetModemBrk(std::uint8_t inst, bool value) {
  TRejInst* r = K5RejInst(inst);
  if (r != nullptr) r->ModemBrk.store(value);
}

char K5PrintableChar(char ch) {
  return static_cast<unsigned char>(ch) < 32 ? '.' : ch;
}

}  // namespace orv
