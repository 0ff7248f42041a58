#include "k5/UK5LinkKinds.h"

#include <cerrno>
#include <mutex>

#include "core/USettingsStore.h"
#include "k5/UK5Frame.h"
#include "k5/UK5Inst.h"
#include "k5/URejInst.h"
#include "k5/UTCPConnect.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

using Guard = RecursiveLock;

constexpr std::size_t kStreamMin = 2048;  // what a device kind's data-stream read needs
constexpr std::uint32_t kNetDataWaitMs = 1000;

// A kind with a device: made ready by opening it.
class TK5DeviceLink : public TK5Link {
 public:
  using TK5Link::TK5Link;
  TK5Ready Prepare(TK5LinkUse) override { return Open() ? TK5Ready::Ok : TK5Ready::OpenFailed; }
  // What is queued now, without waiting; the caller's buffer must hold a whole read.
  std::size_t ReadStream(std::uint8_t* buf, std::size_t high) override {
    if (high + 1 < kStreamMin || !IsOpen()) return 0;
    return K5Gather(*this, buf, kStreamMin, kStreamMin, 0);
  }
};

// The serial cable: the instance's COM port at 57,600 baud, 8N1, no lines.
class TK5CableLink : public TK5DeviceLink {
 public:
  using TK5DeviceLink::TK5DeviceLink;
  bool Open() override { return IsOpen() || K5OpenCableCom(Instance()); }
  void Close() override { K5CloseCom(Instance()); }

 protected:
  TByteLink* Device() const override { return K5ComPort(Instance()); }
};

// The PC modem: the same port with DTR, RTS and CTS flow control, dialled when its carrier is off.
class TK5ModemLink final : public TK5CableLink {
 public:
  using TK5CableLink::TK5CableLink;
  bool Open() override { return IsOpen() || K5OpenModemCom(Instance()); }
  TK5Ready Prepare(TK5LinkUse use) override {
    if (!Open()) return TK5Ready::OpenFailed;
    if (K5ModemCarrier(Instance())) return TK5Ready::Ok;
    if (use == TK5LinkUse::Exchange) return K5ModemDial(Instance()) ? TK5Ready::Ok : TK5Ready::DialFailed;
    // Maintenance dials without the abort flag and without the dial's failure code.
    if (K5ModemCommand(Instance(), kK5ModemProbe) != kK5ModemOk) return TK5Ready::DialFailed;
    if (K5ModemCommand(Instance(), kK5ModemDialKind) != kK5ModemConnect) return TK5Ready::DialFailed;
    return TK5Ready::Ok;
  }
  bool Dials() const override { return true; }
};

// The maker's USB driver.
class TK5UsbLink final : public TK5DeviceLink {
 public:
  using TK5DeviceLink::TK5DeviceLink;
  bool Open() override { return IsOpen() || K5OpenUsb(Instance()); }
  void Close() override { K5CloseUsb(Instance()); }
  // The driver is asked at once only for a long frame; a short one is given its time on the
  // line (57,600 baud) first.
  std::size_t ReadReply(std::uint8_t* buf, std::size_t cap, std::size_t expected,
                        std::uint32_t timeoutMs) override {
    return K5UsbReadFrame(Instance(), buf, cap, timeoutMs, expected);
  }
  bool WriteLine(const std::string& wire) override {
    return K5UsbWrite(Instance(), reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size(),
                      true) == wire.size();
  }

 protected:
  TByteLink* Device() const override { return K5UsbPort(Instance()); }
};

// The network module's TCP connection (the instance's TCP client).
class TK5NetworkLink final : public TK5DeviceLink {
 public:
  using TK5DeviceLink::TK5DeviceLink;
  bool Open() override { return K5TcpConnectTo(Instance(), K5NetHost(Instance()), K5NetPort(Instance())); }
  void Close() override { K5TcpDisconnect(Instance()); }
  // An ordinary exchange goes on without a connection: it sends nothing and its reply wait
  // finds none.
  TK5Ready Prepare(TK5LinkUse use) override {
    const bool open = Open();
    return open || use == TK5LinkUse::Exchange ? TK5Ready::Ok : TK5Ready::OpenFailed;
  }
  bool Connect(bool search, Z5ErModuleInfo* info) override {
    return search ? K5IpModuleSearch(Instance(), info) : Open();
  }
  // Nothing is thrown away before a request: bytes on a stream are the recorder's answers.
  void Purge() override {}
  std::size_t ReadReply(std::uint8_t* buf, std::size_t cap, std::size_t expected,
                        std::uint32_t timeoutMs) override {
    return TK5DeviceLink::ReadReply(buf, cap < expected ? cap : expected, expected, timeoutMs);
  }
  std::size_t ReadStream(std::uint8_t* buf, std::size_t high) override {
    TByteLink* d = Device();
    return d != nullptr ? K5Gather(*d, buf, high, high, kNetDataWaitMs) : 0;
  }
  bool Stream() const override { return true; }

 protected:
  TByteLink* Device() const override { return K5TcpPort(Instance()); }
};

// The file or Lumo source: no device.
class TK5SourceLink final : public TK5Link {
 public:
  using TK5Link::TK5Link;
  bool Source() const override { return true; }
};

constexpr TK5LinkTimes kCableTimes{kK5SerialAnswerTimeoutMs, kK5MemSerialWaitMs, kK5BootPageWaitMs,
                                   kK5DumpQuietMs, kK5DumpQuietMs, kK5DumpChunk, kK5DumpReadMs};
constexpr TK5LinkTimes kUsbTimes{kK5UsbAnswerTimeoutMs, kK5MemUsbWaitMs, kK5BootPageWaitMs,
                                 kK5DumpQuietMs, kK5DumpQuietMs, kK5DumpChunk, kK5DumpReadMs};
constexpr TK5LinkTimes kModemTimes{kK5ModemAnswerTimeoutMs, kK5MemModemWaitMs, kK5BootPageWaitMs,
                                   kK5DumpModemQuietMs, kK5DumpModemQuietMs, kK5DumpChunk,
                                   kK5DumpReadMs};
// On the network a dump waits half a second for its first chunk, then the whole answer time
// more for each further one; it takes eight bytes at a time.
constexpr TK5LinkTimes kNetworkTimes{K5TcpAnswerTimeOut, K5TcpAnswerTimeOut, K5TcpAnswerTimeOut,
                                     kK5DumpQuietMs, K5TcpAnswerTimeOut + kK5DumpQuietMs,
                                     kK5DumpTcpChunk, K5TcpAnswerTimeOut};
constexpr TK5LinkTimes kNoTimes{};

}  // namespace

// ---- The byte link over the kind's device

bool TK5Link::IsOpen() const { return Device() != nullptr; }

long TK5Link::Write(const std::uint8_t* data, std::size_t len) {
  TByteLink* d = Device();
  return d != nullptr ? d->Write(data, len) : -ENOTCONN;
}

long TK5Link::Waiting() {
  TByteLink* d = Device();
  return d != nullptr ? d->Waiting() : -ENOTCONN;
}

long TK5Link::Read(std::uint8_t* data, std::size_t len) {
  TByteLink* d = Device();
  return d != nullptr ? d->Read(data, len) : -ENOTCONN;
}

int TK5Link::WaitReadable(std::uint32_t ms) {
  TByteLink* d = Device();
  return d != nullptr ? d->WaitReadable(ms) : -ENOTCONN;
}

void TK5Link::Purge() {
  if (TByteLink* d = Device()) d->Purge();
}

int TK5Link::ModemLines(std::uint32_t& lines) {
  TByteLink* d = Device();
  if (d != nullptr) return d->ModemLines(lines);
  lines = 0;
  return -ENOTCONN;
}

// ---- What the kinds share

TK5Ready TK5Link::Prepare(TK5LinkUse) { return TK5Ready::Ok; }

bool TK5Link::Connect(bool, Z5ErModuleInfo*) { return Prepare(TK5LinkUse::Exchange) == TK5Ready::Ok; }

std::size_t TK5Link::ReadReply(std::uint8_t* buf, std::size_t cap, std::size_t expected,
                               std::uint32_t timeoutMs) {
  return IsOpen() ? K5Gather(*this, buf, cap, expected, timeoutMs) : 0;
}

bool TK5Link::WriteLine(const std::string& wire) {
  return Write(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size()) ==
         static_cast<long>(wire.size());
}

std::size_t TK5Link::ReadStream(std::uint8_t*, std::size_t) { return 0; }

void TK5Link::CloseAfterFailure(bool closeAfter) {
  if (closeAfter || Stream()) Close();
}

// ---- The factory

std::unique_ptr<TK5Link> MakeK5Link(std::uint8_t inst, std::uint8_t linkKind) {
  switch (linkKind) {
    case kLinkSerial: return std::make_unique<TK5CableLink>(inst, kCableTimes);
    case kLinkUsb: return std::make_unique<TK5UsbLink>(inst, kUsbTimes);
    case kLinkPcModem: return std::make_unique<TK5ModemLink>(inst, kModemTimes);
    case kLinkFile: return std::make_unique<TK5SourceLink>(inst, kNoTimes);
    case kLinkNetwork: return std::make_unique<TK5NetworkLink>(inst, kNetworkTimes);
    default: return std::make_unique<TK5Link>(inst, kNoTimes);  // the memory card, unknown kinds
  }
}

TK5Link* K5InstanceLink(std::uint8_t inst) {
  Guard g(K5AccessLock());
  TRejInst* r = K5RejInst(inst);
  if (r == nullptr) return nullptr;
  std::uint8_t kind = 0xFF;
  (void)UpdateK5InstRec(inst, [&](TK5InstRec& rec) { kind = rec.LinkKind; });
  if (!r->Link || r->LinkKindMade != kind) {
    r->Link = MakeK5Link(inst, kind);
    r->LinkKindMade = kind;
  }
  return r->Link.get();
}

bool K5Connect(std::uint8_t inst, bool search, Z5ErModuleInfo* info) {
  Guard g(K5AccessLock());
  TK5Link* link = K5InstanceLink(inst);
  return link != nullptr && link->Connect(search, info);
}

}  // namespace orv
