#include "k5/UK5Ports.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/DateTime.h"
#include "k5/URejInst.h"
#include "k5/UTCPConnect.h"
#include "platform/Mutex.h"

namespace orv {

namespace {

constinit Mutex g_hookMutex{lock_ranks::kK5PortHook};
std::function<std::unique_ptr<TByteLink>(std::uint8_t, const TSerialLinkOptions&)>& ComHook() {
  static std::function<std::unique_ptr<TByteLink>(std::uint8_t, const TSerialLinkOptions&)> hook;
  return hook;
}

}  // namespace

// ---- USB driver

bool TK5UsbDriver::Open() {
  if (dev_) return true;
  dev_ = OpenDevice(kK5UsbDeviceName);
  held_.clear();
  heldPos_ = 0;
  return dev_ != nullptr;
}

void TK5UsbDriver::Close() {
  dev_.reset();
  held_.clear();
  heldPos_ = 0;
}

bool TK5UsbDriver::Request(const std::uint8_t (&req)[kK5UsbRequestSize], std::uint8_t* out,
                           std::size_t outLen, std::size_t& returned) {
  returned = 0;
  return dev_ && dev_->Control(kK5UsbControlCode, req, kK5UsbRequestSize, out, outLen, returned);
}

long TK5UsbDriver::Send(const std::uint8_t* data, std::size_t len, bool textLine) {
  if (!dev_) return -ENOTCONN;
  if (data == nullptr) return 0;
  std::size_t pos = 0;
  bool first = true;
  std::uint8_t out[kK5UsbRequestSize] = {};
  std::size_t returned = 0;
  while (len - pos > kK5UsbChunkData) {
    const std::uint8_t type =
        first ? (textLine ? kK5UsbFirstTextChunk : kK5UsbFirstChunk) : kK5UsbNextChunk;
    const std::uint8_t req[kK5UsbRequestSize] = {type, kK5UsbChunkData, data[pos], data[pos + 1],
                                                 data[pos + 2]};
    if (!Request(req, out, sizeof out, returned)) return static_cast<long>(pos);
    pos += kK5UsbChunkData;
    first = false;
  }
  const std::size_t rest = len - pos;
  if (rest == 0) return static_cast<long>(pos);
  std::uint8_t req[kK5UsbRequestSize] = {kK5UsbLastChunk, static_cast<std::uint8_t>(rest), 0, 0, 0};
  std::memcpy(req + 2, data + pos, rest);
  if (!Request(req, out, sizeof out, returned)) return static_cast<long>(pos);
  return static_cast<long>(len);
}

void TK5UsbDriver::Ask() {
  const std::uint8_t req[kK5UsbRequestSize] = {kK5UsbRead, 0, 0, 0, 0};
  std::uint8_t answer[kK5UsbReadAnswerSize] = {};
  std::size_t returned = 0;
  if (!Request(req, answer, sizeof answer, returned) || returned <= 1) return;
  const std::size_t n = answer[0];
  if (n < 1 || n > kK5UsbMaxAnswerData || n >= returned) return;
  if (heldPos_ == held_.size()) {
    held_.clear();
    heldPos_ = 0;
  }
  held_.insert(held_.end(), answer + 1, answer + 1 + n);
}

long TK5UsbDriver::Waiting() {
  if (!dev_) return -ENOTCONN;
  if (heldPos_ == held_.size()) Ask();
  return static_cast<long>(held_.size() - heldPos_);
}

long TK5UsbDriver::Read(std::uint8_t* data, std::size_t len) {
  if (!dev_) return -ENOTCONN;
  if (heldPos_ == held_.size()) Ask();
  const std::size_t n = std::min(len, held_.size() - heldPos_);
  if (n != 0) std::memcpy(data, held_.data() + heldPos_, n);
  heldPos_ += n;
  return static_cast<long>(n);
}

int TK5UsbDriver::WaitReadable(std::uint32_t ms) {
  if (!dev_) return -ENOTCONN;
  if (heldPos_ < held_.size()) return 1;
  (void)LinkWait(-1, std::min<std::uint32_t>(ms, 1));
  return 0;
}

bool TK5UsbDriver::Clear() {
  held_.clear();
  heldPos_ = 0;
  const std::uint8_t req[kK5UsbRequestSize] = {kK5UsbClear, 0, 0, 0, 0};
  std::uint8_t out[kK5UsbRequestSize] = {};
  std::size_t returned = 0;
  return Request(req, out, sizeof out, returned);
}

// ---- COM ports and the TCP client

std::unique_ptr<TByteLink> MakeK5ComPort(std::uint8_t inst, const TSerialLinkOptions& options) {
  std::function<std::unique_ptr<TByteLink>(std::uint8_t, const TSerialLinkOptions&)> hook;
  {
    MutexLock l(g_hookMutex);
    hook = ComHook();
  }
  if (hook) return hook(inst, options);
  return std::make_unique<TSerialLink>(options);
}

void SetK5ComPortHook(
    std::function<std::unique_ptr<TByteLink>(std::uint8_t inst, const TSerialLinkOptions&)> hook) {
  MutexLock l(g_hookMutex);
  ComHook() = std::move(hook);
}

TTCPConnect& K5TcpClient(TRejInst& r) {
  if (!r.TCPConnect) r.TCPConnect = std::make_shared<TTCPConnect>();
  return *r.TCPConnect;
}

TByteLink* K5ComPort(std::uint8_t inst) {
  TRejInst* r = K5RejInst(inst);
  return r != nullptr && r->ComPort && r->ComPort->IsOpen() ? r->ComPort.get() : nullptr;
}

TK5UsbDriver* K5UsbPort(std::uint8_t inst) {
  TRejInst* r = K5RejInst(inst);
  return r != nullptr && r->UsbPort && r->UsbPort->IsOpen() ? r->UsbPort.get() : nullptr;
}

TTCPConnect* K5TcpPort(std::uint8_t inst) {
  TRejInst* r = K5RejInst(inst);
  return r != nullptr && r->TCPConnect && r->TCPConnect->Connected() ? r->TCPConnect.get()
                                                                      : nullptr;
}

// ---- Reading

namespace {
thread_local const TThread* t_abortThread = nullptr;
// How often a wait looks whether its thread is told to end.
constexpr std::uint32_t kAbortCheckMs = 50;
}  // namespace

void SetK5WaitAbortThread(const TThread* thread) { t_abortThread = thread; }

std::size_t K5Gather(TByteLink& link, std::uint8_t* buf, std::size_t cap, std::size_t expected,
                     std::uint32_t timeoutMs) {
  if (buf == nullptr || cap == 0) return 0;
  const std::uint64_t start = TickMs();
  std::size_t got = 0;
  for (;;) {
    const long waiting = link.Waiting();
    if (waiting < 0) break;
    if (waiting > 0) {
      const long n = link.Read(buf + got, std::min(static_cast<std::size_t>(waiting), cap - got));
      if (n < 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got >= expected || got >= cap) break;
    const std::uint64_t now = TickMs();
    const std::uint64_t spent = now >= start ? now - start : 0;
    if (spent >= timeoutMs) break;
    if (t_abortThread != nullptr && t_abortThread->Terminated()) break;
    std::uint32_t wait = static_cast<std::uint32_t>(timeoutMs - spent);
    if (t_abortThread != nullptr && wait > kAbortCheckMs) wait = kAbortCheckMs;
    if (link.WaitReadable(wait) < 0) break;
  }
  return got;
}

}  // namespace orv
