#pragma once
// The MG datagram layer of a K6 unit on the LAN. The command stream travels in numbered "MG"
// datagrams, stop and wait: at most one own datagram is unacknowledged at a time, it is sent again
// on every pump until its ten resends are spent, and every datagram the unit sends is acknowledged
// at once by the receiver thread. TK6MgProtocol is the whole protocol with no thread and no
// socket: it is fed datagrams and pumped, and hands the datagrams it sends to a function.
// TK6MgLink puts it behind the byte-link interface with a UDP socket and the receiver thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/ByteOrder.h"
#include "platform/ByteLink.h"
#include "platform/Mutex.h"
#include "platform/UdpEndpoint.h"

namespace orv {

inline constexpr std::size_t kMgHeaderSize = 8;
inline constexpr std::size_t kMgMaxPayloadOut = 1400;  // the server's datagrams
inline constexpr std::size_t kMgMaxDatagram = 2048;    // what the server receives
inline constexpr std::size_t kMgRxSlots = 256;
inline constexpr std::size_t kMgRxSlotPayload = 2046;
inline constexpr std::uint32_t kMgOutRingSize = 65536;
inline constexpr std::uint8_t kMgRetries = 10;
inline constexpr std::uint8_t kMgMaxRejects = 5;       // the sixth rejection resynchronises
inline constexpr std::uint32_t kMgResyncWaitMs = 3000;
// Numbers this close behind the last one taken are copies, also when any number is taken.
inline constexpr unsigned kMgRepeatWindow = 32;

// The datagram head; every 16-bit field little-endian.
#pragma pack(push, 1)
struct TMgHeader {
  char Sig[2];          // 'M', 'G'
  std::uint16_t Seq;    // 1 to 65,535
  std::uint16_t Ack;    // a number of the peer
  std::uint16_t Len;    // payload length
};
#pragma pack(pop)
static_assert(sizeof(TMgHeader) == kMgHeaderSize);
static_assert(offsetof(TMgHeader, Seq) == 2);
static_assert(offsetof(TMgHeader, Ack) == 4);
static_assert(offsetof(TMgHeader, Len) == 6);

// One received datagram as the receiver reads it.
struct TMgDatagram {
  std::uint16_t Seq = 0;
  std::uint16_t Ack = 0;
  std::uint16_t Len = 0;   // as the header says
  ByteSpan Payload;        // at most Len bytes: only what arrived after the header
};

enum class TMgParse { Ok, Short, NotMg };
// Reads the head of a datagram. A datagram under 8 bytes is Short, one that does not begin with
// 'M','G' NotMg; a payload shorter than its length field gives only the bytes that arrived.
TMgParse ParseMgDatagram(ByteSpan bytes, TMgDatagram& out);
// Writes the 8-byte head into out.
void BuildMgHeader(std::uint16_t seq, std::uint16_t ack, std::uint16_t len,
                   std::uint8_t out[kMgHeaderSize]);
// The number after n: 65,535 is followed by 1, never 0.
constexpr std::uint16_t NextMgNumber(std::uint16_t n) {
  return static_cast<std::uint16_t>(n == 65535 ? 1 : n + 1);
}

// The outstanding datagram.
struct TUDPSend {
  bool Busy = false;          // a datagram is outstanding (the tick alone could be 0)
  std::uint32_t Time_Busy = 0;  // tick of its last transmission
  std::uint8_t Retry = 0;     // resends left
  std::uint16_t Count = 0;    // payload length
  std::uint16_t DPtr = 0;     // where the payload starts in the output ring
  std::uint16_t Rec_Loc = 0;  // its number
};

// The link's statistics: accepted and rejected datagrams, and the number and sum (ms) of the
// intervals between accepted ones. Kept apart from the link so its owner reads them from any
// thread while the link itself is closed and opened again.
struct TMgStats {
  std::atomic<std::uint32_t> Packet_Ok{0};
  std::atomic<std::uint32_t> Packet_Err{0};
  std::atomic<std::uint32_t> Packet_TmCount{0};
  std::atomic<std::uint64_t> Packet_TmSum{0};
  void Clear() {
    Packet_Ok = 0;
    Packet_Err = 0;
    Packet_TmCount = 0;
    Packet_TmSum = 0;
  }
  // Rejected x 100 div accepted, as a byte; 0 when none was accepted.
  std::uint8_t ReadErrQuality() const;
  // The mean interval between accepted datagrams (ms); 0 when there is none.
  std::uint32_t ReadTim() const;
};

// What became of a received datagram.
enum class TMgReceived { Ignored, Accepted, Repeat, Rejected, RingFull };

class TK6MgProtocol {
 public:
  // Hands one datagram to the socket; whether it went is not looked at (a lost one is resent).
  using SendFn = std::function<void(const std::uint8_t* data, std::size_t len)>;
  // The statistics go to stats when given, else to the protocol's own.
  explicit TK6MgProtocol(SendFn send, std::shared_ptr<TMgStats> stats = nullptr);
  TK6MgProtocol(const TK6MgProtocol&) = delete;
  TK6MgProtocol& operator=(const TK6MgProtocol&) = delete;

  // The output side. Appends up to len bytes of the command stream; returns how many fit (the
  // ring holds at most 65,535).
  std::size_t Append(const std::uint8_t* data, std::size_t len);
  std::uint32_t OutFree();
  std::uint32_t OutPending();
  // Sends what is due: the outstanding datagram again while resends are left, else the next
  // chunk of at most 1,400 bytes, else (force) an empty datagram. The acknowledgement written is
  // ack when not 0, else the number of the unit's datagram taken last (0 before any, and while
  // any number is taken).
  void Pump(bool force, std::uint16_t ack);

  // The receiver's handling of one datagram (any bytes, any length).
  TMgReceived Receive(const std::uint8_t* data, std::size_t len);
  // The receiver starts waiting for the next datagram now (the 3-second resynchronisation).
  void MarkWaitStart();

  // The link thread's side of the receive ring: payload bytes waiting, and the move of whole
  // payloads in order into out (stopping before one that would not fit).
  std::size_t RxBytes();
  std::size_t Drain(std::uint8_t* out, std::size_t max);

  // A new numbering: own number 1, any number accepted next, both rings empty, the outstanding
  // datagram dropped, statistics 0.
  void ResetLinkCounters();

  const TMgStats& Stats() const { return *stats_; }

  // Snapshots for tests and status.
  struct TSeqState {
    std::uint16_t LocNr, ReqNr;
    std::uint8_t ReqBad;
    TUDPSend Send;
  };
  TSeqState Sequence();

 private:
  void SendFrame(std::uint16_t ack) REQUIRES(CriticTx);  // MgSendFrame
  void CompleteSend() REQUIRES(CriticTx);                // MgCompleteSend
  void PumpLocked(bool force, std::uint16_t ack) REQUIRES(CriticTx);
  bool BehindLastTaken(std::uint16_t seq) const;
  bool StorePayload(ByteSpan payload);  // takes CriticRx; false when the ring is full

  SendFn send_;
  Mutex CriticTx{lock_ranks::kK6MgTx};  // output ring, COMM_Send, the numbers, the timings
  Mutex CriticRx{lock_ranks::kK6MgRx};  // receive ring
  // Output ring.
  std::unique_ptr<std::uint8_t[]> BufOut GUARDED_BY(CriticTx);
  std::uint16_t BufOutRd GUARDED_BY(CriticTx) = 0;
  std::uint16_t BufOutWr GUARDED_BY(CriticTx) = 0;
  std::uint32_t BufOutCn GUARDED_BY(CriticTx) = 0;
  TUDPSend COMM_Send GUARDED_BY(CriticTx);
  std::uint16_t COMM_LocNr GUARDED_BY(CriticTx) = 1;
  std::uint16_t COMM_ReqNr GUARDED_BY(CriticTx) = 0;
  std::uint8_t COMM_ReqBad GUARDED_BY(CriticTx) = 0;
  std::uint32_t COMM_ReqTim GUARDED_BY(CriticTx) = 0;
  // The number of the datagram taken last (none since the reset: any number is new).
  bool haveTaken_ = false;
  std::uint16_t lastTaken_ = 0;
  std::uint32_t Packet_Time = 0;
  // Receive ring: 256 slots of 2,046 payload bytes and a 16-bit length.
  std::unique_ptr<std::uint8_t[]> UDPRxs GUARDED_BY(CriticRx);
  std::uint8_t UDPRx_Rd GUARDED_BY(CriticRx) = 0;
  std::uint8_t UDPRx_Wr GUARDED_BY(CriticRx) = 0;
  std::uint16_t UDPRx_Cnt GUARDED_BY(CriticRx) = 0;
  std::size_t rxBytes_ GUARDED_BY(CriticRx) = 0;
  std::shared_ptr<TMgStats> stats_;
  // The datagram being sent: head and payload side by side, so a send allocates nothing.
  std::uint8_t frame_[kMgHeaderSize + kMgMaxPayloadOut] = {};
};

// A port text: empty 0, a known service name its port, else the text as a decimal number.
std::uint16_t PortFromService(const std::string& text);
// An address text: empty "0.0.0.0"; a text beginning with a digit itself when it parses as an
// IPv4 address, else empty; any other text looked up as a host name, its first IPv4 address, or
// empty when there is none.
std::string ResolveHostAddress(const std::string& text);

struct TK6MgLinkOptions {
  std::string host;                  // the unit: name or address
  std::string port;                  // its UDP port, as a number or service name
  std::string localAddress = "0.0.0.0";
  std::uint16_t localPort = 0;       // the server's own port (by default the unit's port)
  std::shared_ptr<TMgStats> stats;   // where the statistics go; none: the link's own
};

// The LAN link of a K6 unit as a byte link. Open binds the socket and starts the receiver thread;
// it reports open also when the socket could not be had (the missing answers then bring the
// reconnection), and ActivateResult says what happened. Write queues the command stream for the
// pump; Read and Waiting give the payloads received. Close ends the receiver thread and joins it.
class TK6MgLink final : public TByteLink {
 public:
  explicit TK6MgLink(TK6MgLinkOptions options);
  ~TK6MgLink() override;

  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  // Queues what fits of data for the pump (all of it unless the ring is full).
  long Write(const std::uint8_t* data, std::size_t len) override;
  long Waiting() override;
  long Read(std::uint8_t* data, std::size_t len) override;
  int WaitReadable(std::uint32_t ms) override;

  // Signalled by the receiver after each datagram it took, so the link thread's wait ends.
  void SetWake(TLinkWake* wake) { wake_.store(wake, std::memory_order_release); }
  // One pump of the datagram layer (the link thread's, once a pass).
  void Pump(bool force = false, std::uint16_t ack = 0) { protocol_.Pump(force, ack); }
  TK6MgProtocol& Protocol() { return protocol_; }
  // 0, -1 no socket, -5 the bind failed (the Part's codes of the activation).
  int ActivateResult() const { return activate_; }
  std::uint16_t LocalPort() const { return endpoint_.LocalPort(); }

 private:
  void ReceiverLoop();

  TK6MgLinkOptions o_;
  TUdpEndpoint endpoint_;
  TK6MgProtocol protocol_;
  std::thread receiver_;
  std::atomic<bool> stop_{false};
  std::atomic<TLinkWake*> wake_{nullptr};
  bool open_ = false;
  int activate_ = -1;
};

}  // namespace orv
