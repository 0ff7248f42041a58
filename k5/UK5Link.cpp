#include "k5/UK5Link.h"

#include <algorithm>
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
#include "platform/Mutex.h"
#include "platform/SerialPort.h"

namespace orv {

namespace {

using Guard = RecursiveLock;

// The run-time record keeps handles of its open devices, as the rest of the system reads them;
// the devices themselves are byte links, so the handle is a token: the instance number.
constexpr std::uint32_t kModemAbortSliceMs = 500;

constinit Mutex g_searchMutex{lock_ranks::kK5Search};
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

void AppendModemLog(std::uint8_t inst, const std::string& text) {
  AppendK5BufRS232(inst, text);
  if (GetK5BufRS232(inst).size() >= kK5ModemLogMax) SetK5BufRS232(inst, std::string());
}

SerialParity ParityOf(std::uint8_t parity) {
  switch (parity) {
    case kK5ParityOdd: return SerialParity::Odd;
    case kK5ParityEven: return SerialParity::Even;
    case kK5ParityMark: return SerialParity::Mark;
    case kK5ParitySpace: return SerialParity::Space;
    default: return SerialParity::None;
  }
}

}  // namespace

// ---- Serial port

bool K5OpenCom(std::uint8_t inst, std::uint8_t port, std::uint32_t speed, bool dtr, bool rts,
               bool ctsFlow, std::uint8_t dataBits, std::uint8_t parity) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return false;
  if (r->ComPort) K5CloseCom(inst);
  TSerialLinkOptions o;
  o.path = SerialPortPath(port, GetDataFolder());
  if (o.path.empty()) return false;
  o.settings.baud = speed;
  o.settings.dataBits = dataBits;
  o.settings.parity = ParityOf(parity);
  o.settings.stopBits = 1;
  o.settings.rtsCts = ctsFlow;
  o.dtr = dtr;
  o.rts = rts;
  // The port's write time-out: 1,000 ms plus 1,000 ms per byte would let a stuck line hold the
  // lock for minutes; one second plus the bytes' own time at the slowest speed we use is enough.
  o.writeBaseMs = 1000;
  o.writePerByteMs = 10;
  o.purgeOnClose = true;
  std::unique_ptr<TByteLink> link = MakeK5ComPort(inst, o);
  if (!link || !link->Open()) {
    r->hK5ComPort = kInvalidHandle;
    return false;
  }
  r->ComPort = std::move(link);
  r->hK5ComPort = inst;
  return true;
}

bool K5OpenCableCom(std::uint8_t inst) {
  return K5OpenCom(inst, ComNr(inst), kK5LinkSpeed, false, false, false, 8, kK5ParityNone);
}

bool K5OpenModemCom(std::uint8_t inst) {
  return K5OpenCom(inst, ComNr(inst), kK5LinkSpeed, true, true, true, 8, kK5ParityNone);
}

void K5CloseCom(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return;
  if (r->ComPort) r->ComPort->Close();
  r->ComPort.reset();
  r->hK5ComPort = kInvalidHandle;
}

bool K5ComOpen(std::uint8_t inst) {
  Guard g(K5AccessLock());
  return K5ComPort(inst) != nullptr;
}

std::size_t K5WriteComBuf(std::uint8_t inst, const std::uint8_t* buf, std::size_t count) {
  Guard g(K5AccessLock());
  TByteLink* com = K5ComPort(inst);
  if (com == nullptr || buf == nullptr || count == 0) return 0;
  const long n = com->Write(buf, count);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t K5ReadComWait(std::uint8_t inst, std::uint8_t* buf, std::uint32_t waitMs,
                          std::size_t max) {
  Guard g(K5AccessLock());
  TByteLink* com = K5ComPort(inst);
  if (com == nullptr || buf == nullptr || max == 0) return 0;
  if (waitMs != 0) (void)LinkWait(-1, waitMs);
  return K5Gather(*com, buf, max, max, 0);
}

std::size_t K5ReadComFrame(std::uint8_t inst, std::uint8_t* buf, std::uint32_t timeoutMs,
                           std::size_t expected, std::size_t max) {
  Guard g(K5AccessLock());
  TByteLink* com = K5ComPort(inst);
  if (com == nullptr || buf == nullptr || max == 0) return 0;
  return K5Gather(*com, buf, max, expected, timeoutMs);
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
  TByteLink* com = K5ComPort(inst);
  std::uint32_t lines = 0;
  if (com == nullptr || com->ModemLines(lines) != 0) return;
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
  TByteLink* com = K5ComPort(inst);
  if (r == nullptr || com == nullptr || buf == nullptr) return 0;
  std::size_t gathered = 0;
  const std::uint64_t start = TickMs();
  for (;;) {
    if (gathered < maxCount) {
      const long n = com->Read(buf + gathered, maxCount - gathered);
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
    const auto left = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(timeoutMs - spent, kModemAbortSliceMs));
    if (com->WaitReadable(left) < 0) break;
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
    if (!K5OpenModemCom(inst)) return kK5ModemNone;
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
  if (r == nullptr || K5UsbPort(inst) != nullptr) return false;
  auto usb = std::make_shared<TK5UsbDriver>();
  if (!usb->Open()) {
    r->hK5USBPort = kInvalidHandle;
    return false;
  }
  r->UsbPort = std::move(usb);
  r->hK5USBPort = inst;
  return true;
}

void K5CloseUsb(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return;
  r->UsbPort.reset();
  r->hK5USBPort = kInvalidHandle;
}

bool K5UsbOpen(std::uint8_t inst) {
  Guard g(K5AccessLock());
  return K5UsbPort(inst) != nullptr;
}

bool K5UsbReset(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TK5UsbDriver* usb = K5UsbPort(inst);
  return usb != nullptr && usb->Clear();
}

std::size_t K5UsbWrite(std::uint8_t inst, const std::uint8_t* buf, std::size_t count,
                       bool textLine) {
  Guard g(K5AccessLock());
  TK5UsbDriver* usb = K5UsbPort(inst);
  if (usb == nullptr || buf == nullptr) return 0;
  const long n = textLine ? usb->WriteTextLine(buf, count) : usb->Write(buf, count);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::uint32_t K5UsbFirstWaitMs(std::size_t expected) {
  if (expected > 38) return 0;
  return static_cast<std::uint32_t>(std::lround(static_cast<double>(expected) * 0.175)) + 5;
}

std::size_t K5UsbReadFrame(std::uint8_t inst, std::uint8_t* buf, std::size_t cap,
                           std::uint32_t timeoutMs, std::size_t expected) {
  Guard g(K5AccessLock());
  TK5UsbDriver* usb = K5UsbPort(inst);
  if (usb == nullptr || buf == nullptr) return 0;
  // The time-out counts from the start, the first pause included.
  const std::uint32_t first = K5UsbFirstWaitMs(expected);
  if (first != 0) (void)LinkWait(-1, first);
  return K5Gather(*usb, buf, cap, expected, timeoutMs > first ? timeoutMs - first : 0);
}

// ---- TCP client

bool K5TcpConnectTo(std::uint8_t inst, const std::string& host, const std::string& port) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return false;
  TTCPConnect& c = K5TcpClient(*r);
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
  return K5TcpPort(inst) != nullptr;
}

void K5TcpDisconnect(std::uint8_t inst) {
  Guard g(K5AccessLock());
  if (TTCPConnect* c = K5TcpPort(inst)) c->Disconnect();
}

long K5TcpSend(std::uint8_t inst, const void* data, std::size_t len) {
  Guard g(K5AccessLock());
  TTCPConnect* c = K5TcpPort(inst);
  return c != nullptr ? c->SendBuf(data, len) : -1;
}

std::size_t K5TcpReadBuf(std::uint8_t inst, std::uint32_t timeoutMs, std::uint8_t* buf,
                         std::size_t count) {
  Guard g(K5AccessLock());
  TTCPConnect* c = K5TcpPort(inst);
  if (c == nullptr || buf == nullptr) return 0;
  return K5Gather(*c, buf, count, count, timeoutMs);
}

std::string K5TcpReadLn(std::uint8_t inst, std::uint32_t timeoutMs,
                        const std::string& terminator) {
  Guard g(K5AccessLock());
  TTCPConnect* c = K5TcpPort(inst);
  if (c == nullptr || terminator.empty()) return {};
  // The line gathered so far: a terminator may arrive in a piece of its own or split across two
  // pieces, so it is looked for in what was taken together with what is waiting.
  std::string line;
  char peek[511];
  while (c->Connected()) {
    if (c->WaitReadable(timeoutMs) <= 0) return {};
    const std::size_t n = c->PeekBuf(peek, sizeof peek);
    if (n == 0) return {};
    const std::size_t from =
        line.size() >= terminator.size() ? line.size() - terminator.size() + 1 : 0;
    std::string both = line;
    both.append(peek, n);
    const std::size_t at = both.find(terminator, from);
    if (at != std::string::npos) {
      const std::size_t take = at + terminator.size() - line.size();
      if (c->ReceiveBuf(peek, take) != take) return {};
      return both.substr(0, at);
    }
    if (c->ReceiveBuf(peek, n) != n) return {};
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
  MutexLock l(g_searchMutex);
  SearchHost() = host;
  SearchPort() = port;
}

bool K5IpModuleSearch(std::uint8_t inst, Z5ErModuleInfo* info) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr || info == nullptr) return false;
  std::string host, port;
  {
    MutexLock l(g_searchMutex);
    host = SearchHost();
    port = SearchPort();
  }
  TTCPConnect& c = K5TcpClient(*r);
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

void K5CloseLinks(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return;
  K5CloseCom(inst);
  K5CloseUsb(inst);
  TTCPConnect& c = K5TcpClient(*r);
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
