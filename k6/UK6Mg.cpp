#include "k6/UK6Mg.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstring>

#include "core/DateTime.h"
#include "platform/Mutex.h"

namespace orv {
namespace {

std::uint32_t Tick() { return static_cast<std::uint32_t>(TickMs()); }

constexpr char kMgSig0 = 'M';
constexpr char kMgSig1 = 'G';
// The receiver wakes this often to see whether it is to end.
constexpr std::uint32_t kMgReceiverPollMs = 50;

}  // namespace

TMgParse ParseMgDatagram(ByteSpan bytes, TMgDatagram& out) {
  if (bytes.size() < kMgHeaderSize) return TMgParse::Short;
  if (bytes[0] != kMgSig0 || bytes[1] != kMgSig1) return TMgParse::NotMg;
  out.Seq = LoadLe16(bytes, offsetof(TMgHeader, Seq));
  out.Ack = LoadLe16(bytes, offsetof(TMgHeader, Ack));
  out.Len = LoadLe16(bytes, offsetof(TMgHeader, Len));
  const std::size_t arrived = bytes.size() - kMgHeaderSize;
  out.Payload = bytes.subspan(kMgHeaderSize, out.Len < arrived ? out.Len : arrived);
  return TMgParse::Ok;
}

void BuildMgHeader(std::uint16_t seq, std::uint16_t ack, std::uint16_t len,
                   std::uint8_t out[kMgHeaderSize]) {
  const MutableByteSpan h(out, kMgHeaderSize);
  h[0] = kMgSig0;
  h[1] = kMgSig1;
  (void)StoreLe16(h, offsetof(TMgHeader, Seq), seq);
  (void)StoreLe16(h, offsetof(TMgHeader, Ack), ack);
  (void)StoreLe16(h, offsetof(TMgHeader, Len), len);
}

// ---------------------------------------------------------------- protocol

TK6MgProtocol::TK6MgProtocol(SendFn send, std::shared_ptr<TMgStats> stats)
    : send_(std::move(send)),
      BufOut(std::make_unique<std::uint8_t[]>(kMgOutRingSize)),
      UDPRxs(std::make_unique<std::uint8_t[]>(kMgRxSlots * kMgMaxDatagram)),
      stats_(stats ? std::move(stats) : std::make_shared<TMgStats>()) {
  Packet_Time = Tick();
  COMM_ReqTim = Packet_Time;
}

std::size_t TK6MgProtocol::Append(const std::uint8_t* data, std::size_t len) {
  MutexLock lock(CriticTx);
  const std::size_t room = kMgOutRingSize - 1 - BufOutCn;
  const std::size_t n = len < room ? len : room;
  for (std::size_t done = 0; done < n;) {
    const std::size_t run = std::min<std::size_t>(n - done, kMgOutRingSize - BufOutWr);
    std::memcpy(BufOut.get() + BufOutWr, data + done, run);
    BufOutWr = static_cast<std::uint16_t>(BufOutWr + run);
    done += run;
  }
  BufOutCn += static_cast<std::uint32_t>(n);
  return n;
}

std::uint32_t TK6MgProtocol::OutFree() {
  MutexLock lock(CriticTx);
  return kMgOutRingSize - 1 - BufOutCn;
}

std::uint32_t TK6MgProtocol::OutPending() {
  MutexLock lock(CriticTx);
  return BufOutCn;
}

void TK6MgProtocol::SendFrame(std::uint16_t ack) {
  const TUDPSend& s = COMM_Send;
  BuildMgHeader(s.Rec_Loc, ack, s.Count, frame_);
  // The payload never passes the ring's end (the chunk was cut there).
  if (s.Count) std::memcpy(frame_ + kMgHeaderSize, BufOut.get() + s.DPtr, s.Count);
  COMM_Send.Time_Busy = Tick();
  if (send_) send_(frame_, kMgHeaderSize + s.Count);
}

void TK6MgProtocol::CompleteSend() {
  if (!COMM_Send.Busy) return;
  BufOutRd = static_cast<std::uint16_t>(BufOutRd + COMM_Send.Count);
  BufOutCn -= COMM_Send.Count;
  COMM_Send = TUDPSend{};
}

void TK6MgProtocol::Pump(bool force, std::uint16_t ack) {
  MutexLock lock(CriticTx);
  PumpLocked(force, ack);
}

void TK6MgProtocol::PumpLocked(bool force, std::uint16_t ack) {
  // The link's own datagrams acknowledge the unit's datagram taken last, as the receiver's do. (The
  // number expected next would equal the unit's datagram on its way, and a unit that takes it for
  // an acknowledgement drops that datagram if it was lost.)
  const std::uint16_t a = ack != 0 ? ack : (haveTaken_ && COMM_ReqNr != 0 ? lastTaken_ : COMM_ReqNr);
  if (COMM_Send.Busy) {
    if (COMM_Send.Retry > 0) {
      --COMM_Send.Retry;
      SendFrame(a);
      return;
    }
    CompleteSend();  // given up: its bytes count as sent
  }
  if (BufOutCn > 0) {
    std::uint32_t n = BufOutCn < kMgMaxPayloadOut ? BufOutCn : kMgMaxPayloadOut;
    if (n > kMgOutRingSize - BufOutRd) n = kMgOutRingSize - BufOutRd;
    COMM_Send.Count = static_cast<std::uint16_t>(n);
    COMM_Send.DPtr = BufOutRd;
  } else if (force) {
    COMM_Send.Count = 0;
    COMM_Send.DPtr = 0;
  } else {
    return;
  }
  COMM_Send.Busy = true;
  COMM_Send.Retry = kMgRetries;
  COMM_Send.Rec_Loc = COMM_LocNr;
  COMM_LocNr = NextMgNumber(COMM_LocNr);
  SendFrame(a);
}

bool TK6MgProtocol::StorePayload(ByteSpan payload) {
  MutexLock lock(CriticRx);
  if (UDPRx_Cnt >= kMgRxSlots) return false;
  std::uint8_t* slot = UDPRxs.get() + std::size_t(UDPRx_Wr) * kMgMaxDatagram;
  const std::size_t n = payload.size() < kMgRxSlotPayload ? payload.size() : kMgRxSlotPayload;
  std::memcpy(slot, payload.data(), n);
  (void)StoreLe16(MutableByteSpan(slot, kMgMaxDatagram), kMgRxSlotPayload, static_cast<std::uint16_t>(n));
  ++UDPRx_Wr;
  ++UDPRx_Cnt;
  rxBytes_ += n;
  return true;
}

void TK6MgProtocol::MarkWaitStart() {
  MutexLock lock(CriticTx);
  COMM_ReqTim = Tick();
}

bool TK6MgProtocol::BehindLastTaken(std::uint16_t seq) const {
  // Distance back from the last number taken, in the numbering 1-65,535 that skips 0.
  const unsigned back = (unsigned(lastTaken_) + 65535u - seq) % 65535u;
  return seq != 0 && back < kMgRepeatWindow;
}

TMgReceived TK6MgProtocol::Receive(const std::uint8_t* data, std::size_t len) {
  TMgDatagram d;
  if (ParseMgDatagram(ByteSpan(data, len), d) != TMgParse::Ok) return TMgReceived::Ignored;
  MutexLock lock(CriticTx);
  const std::uint32_t now = Tick();
  if (COMM_Send.Busy && d.Ack == COMM_Send.Rec_Loc) CompleteSend();
  if (now - COMM_ReqTim > kMgResyncWaitMs) COMM_ReqNr = 0;
  TMgReceived result;
  if (COMM_ReqNr != 0 && d.Seq != COMM_ReqNr) {
    result = TMgReceived::Rejected;
    if (d.Seq < COMM_ReqNr) {
      // A repeat of one already taken: its acknowledgement was lost; give it again.
      PumpLocked(true, d.Seq);
      result = TMgReceived::Repeat;
    }
    ++COMM_ReqBad;
    ++stats_->Packet_Err;
  } else if (COMM_ReqNr == 0 && haveTaken_ && BehindLastTaken(d.Seq)) {
    // Resynchronised, any number is taken but those just taken: such a datagram is the unit's
    // late copy of what is already in the stream, and taking it twice would corrupt the stream.
    PumpLocked(true, d.Seq);
    COMM_ReqNr = NextMgNumber(d.Seq);
    COMM_ReqBad = 0;
    ++stats_->Packet_Err;
    result = TMgReceived::Repeat;
  } else if (!d.Payload.empty() && !StorePayload(d.Payload)) {
    // No room: not acknowledged and not counted as taken, so the unit sends it again.
    result = TMgReceived::RingFull;
    ++COMM_ReqBad;
    ++stats_->Packet_Err;
  } else {
    result = TMgReceived::Accepted;
    haveTaken_ = true;
    lastTaken_ = d.Seq;
    COMM_ReqNr = d.Seq;
    PumpLocked(true, 0);
    COMM_ReqBad = 0;
    COMM_ReqTim = now;
    COMM_ReqNr = NextMgNumber(d.Seq);
    ++stats_->Packet_Ok;
    ++stats_->Packet_TmCount;
    stats_->Packet_TmSum += now - Packet_Time;
    Packet_Time = now;
  }
  if (COMM_ReqBad > kMgMaxRejects) {
    COMM_ReqBad = 0;
    COMM_ReqTim = now;
    COMM_ReqNr = 0;
  }
  return result;
}

std::size_t TK6MgProtocol::RxBytes() {
  MutexLock lock(CriticRx);
  return rxBytes_;
}

std::size_t TK6MgProtocol::Drain(std::uint8_t* out, std::size_t max) {
  MutexLock lock(CriticRx);
  std::size_t done = 0;
  while (UDPRx_Cnt > 0) {
    const std::uint8_t* slot = UDPRxs.get() + std::size_t(UDPRx_Rd) * kMgMaxDatagram;
    const std::uint16_t n = LoadLe16(ByteSpan(slot, kMgMaxDatagram), kMgRxSlotPayload);
    if (n > max - done) break;
    std::memcpy(out + done, slot, n);
    done += n;
    rxBytes_ -= n;
    ++UDPRx_Rd;
    --UDPRx_Cnt;
  }
  return done;
}

void TK6MgProtocol::ResetLinkCounters() {
  {
    MutexLock lock(CriticTx);
    COMM_LocNr = 1;
    COMM_ReqNr = 0;
    COMM_ReqBad = 0;
    haveTaken_ = false;
    COMM_Send = TUDPSend{};  // the datagram pointed into the ring being emptied
    BufOutRd = BufOutWr = 0;
    BufOutCn = 0;
    stats_->Clear();
    Packet_Time = Tick();
    COMM_ReqTim = Packet_Time;
  }
  MutexLock lock(CriticRx);
  UDPRx_Rd = UDPRx_Wr = 0;
  UDPRx_Cnt = 0;
  rxBytes_ = 0;
}

std::uint8_t TMgStats::ReadErrQuality() const {
  const std::uint32_t ok = Packet_Ok.load(std::memory_order_relaxed);
  if (ok == 0) return 0;
  return static_cast<std::uint8_t>(std::uint64_t(Packet_Err.load(std::memory_order_relaxed)) * 100 / ok);
}

std::uint32_t TMgStats::ReadTim() const {
  const std::uint32_t n = Packet_TmCount.load(std::memory_order_relaxed);
  if (n == 0) return 0;
  return static_cast<std::uint32_t>(Packet_TmSum.load(std::memory_order_relaxed) / n);
}

TK6MgProtocol::TSeqState TK6MgProtocol::Sequence() {
  MutexLock lock(CriticTx);
  return {COMM_LocNr, COMM_ReqNr, COMM_ReqBad, COMM_Send};
}

// ---------------------------------------------------------------- addresses

std::uint16_t PortFromService(const std::string& text) {
  if (text.empty()) return 0;
  servent entry{};
  servent* found = nullptr;
  char buf[1024];
  if (getservbyname_r(text.c_str(), "udp", &entry, buf, sizeof buf, &found) == 0 && found)
    return ntohs(static_cast<std::uint16_t>(found->s_port));
  // As far as it is a decimal number (the original conversion of a text like "4000x" gives 0).
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    if (v > 65535) return 0;
  }
  return static_cast<std::uint16_t>(v);
}

std::string ResolveHostAddress(const std::string& text) {
  if (text.empty()) return "0.0.0.0";
  if (text[0] >= '0' && text[0] <= '9') {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1 ? text : std::string();
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(text.c_str(), nullptr, &hints, &list) != 0 || !list) return {};
  const auto* sa = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  const std::string out = Ipv4Text(*sa);
  freeaddrinfo(list);
  return out;
}

// ---------------------------------------------------------------- link

TK6MgLink::TK6MgLink(TK6MgLinkOptions options)
    : o_(std::move(options)),
      protocol_([this](const std::uint8_t* d, std::size_t n) { (void)endpoint_.Send(d, n); },
                o_.stats) {}

TK6MgLink::~TK6MgLink() { Close(); }

bool TK6MgLink::Open() {
  if (open_) return true;
  protocol_.ResetLinkCounters();
  const std::string unit = ResolveHostAddress(o_.host);
  // An address that does not resolve leaves the peer unset: nothing goes out.
  (void)endpoint_.SetPeer(unit, PortFromService(o_.port));
  const int r = endpoint_.Open(ResolveHostAddress(o_.localAddress), o_.localPort);
  if (!endpoint_.Valid()) {
    activate_ = -1;
  } else if (r != 0) {
    activate_ = -5;  // the socket stays, no receiver runs
  } else {
    activate_ = 0;
    stop_ = false;
    receiver_ = std::thread([this] { ReceiverLoop(); });
  }
  // Open whatever the activation gave: the unit's silence brings the reconnection.
  open_ = true;
  return true;
}

void TK6MgLink::Close() {
  stop_ = true;
  endpoint_.Shutdown();
  if (receiver_.joinable()) receiver_.join();
  endpoint_.Close();
  open_ = false;
}

long TK6MgLink::Write(const std::uint8_t* data, std::size_t len) {
  if (!open_) return -ENOTCONN;
  return static_cast<long>(protocol_.Append(data, len));
}

long TK6MgLink::Waiting() {
  if (!open_) return -ENOTCONN;
  return static_cast<long>(protocol_.RxBytes());
}

long TK6MgLink::Read(std::uint8_t* data, std::size_t len) {
  if (!open_) return -ENOTCONN;
  return static_cast<long>(protocol_.Drain(data, len));
}

int TK6MgLink::WaitReadable(std::uint32_t ms) {
  if (!open_) return -ENOTCONN;
  if (protocol_.RxBytes() > 0) return 1;
  (void)LinkWait(-1, ms);
  return protocol_.RxBytes() > 0 ? 1 : 0;
}

void TK6MgLink::ReceiverLoop() {
  std::uint8_t buf[kMgMaxDatagram];
  protocol_.MarkWaitStart();
  while (!stop_.load(std::memory_order_acquire)) {
    sockaddr_in from{};
    const ssize_t n = endpoint_.Receive(buf, sizeof buf, kMgReceiverPollMs, &from);
    if (n == -ETIMEDOUT || n == -EINTR) continue;
    // A socket error ends the receiver; the unit's silence then brings the reconnection.
    if (n < 0) break;
    // Only the unit speaks on this link: datagrams from any other sender are not looked at.
    if (from.sin_addr.s_addr != endpoint_.Peer().sin_addr.s_addr) continue;
    if (protocol_.Receive(buf, static_cast<std::size_t>(n)) == TMgReceived::Accepted)
      if (TLinkWake* w = wake_.load(std::memory_order_acquire)) w->Signal();
    protocol_.MarkWaitStart();
  }
}

}  // namespace orv
