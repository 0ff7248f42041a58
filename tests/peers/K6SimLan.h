#pragma once
// The LAN side of the simulated K6 unit: the unit's command stream carried in numbered "MG"
// datagrams over UDP on loopback. A K6Sim serves the stream on its pseudo-terminal; this peer
// relays it: the payload of each datagram it accepts goes to the unit, and what the unit sends
// goes out in datagrams of its own, stop and wait. Written from the datagram format's description
// alone, sharing no code with the server's datagram layer.
//
// The unit's side of the exchange (its own choice where the format leaves one): a datagram with
// payload is acknowledged at once; an empty one (an acknowledgement) only with the next datagram
// the unit sends. Its own datagram is sent again after resendMs while unacknowledged, ten times.
// On request it drops, duplicates and reorders what it sends, acknowledges late, or jumps its
// numbering into the future.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/K6Sim.h"

namespace orv::peers {

struct K6SimLanFaults {
  int dropNext = 0;            // the next n own datagrams are not sent
  int dropPermille = 0;        // each datagram, in or out, lost with this chance (of 1,000)
  bool duplicate = false;      // every own datagram goes out twice
  bool reorder = false;        // every second own datagram is held back and sent after the next
  int lateAckMs = 0;           // each own datagram leaves this late
  int futureJump = 0;          // the next own number is this far ahead (once)
};

class K6SimLan {
 public:
  explicit K6SimLan(K6SimOptions options = {});
  ~K6SimLan();
  K6SimLan(const K6SimLan&) = delete;
  K6SimLan& operator=(const K6SimLan&) = delete;

  // Starts the unit and binds 127.0.0.1:port (0: a free port). False when either fails.
  bool Start(std::uint16_t port = 0);
  void Stop();
  std::uint16_t Port() const { return port_; }
  K6Sim& Unit() { return unit_; }

  void SetFaults(const K6SimLanFaults& f);
  // The unit stops answering on the LAN (it takes nothing in and sends nothing).
  void SetDeaf(bool deaf) { deaf_ = deaf; }
  std::uint64_t DatagramsIn() const { return in_; }
  std::uint64_t DatagramsOut() const { return out_; }
  std::uint64_t RepeatsSeen() const { return repeats_; }
  std::uint64_t PayloadBytesIn() const { return bytesIn_; }

  // Milliseconds the unit waits for an acknowledgement before it sends again.
  int resendMs = 20;

 private:
  struct Outgoing {
    std::vector<std::uint8_t> bytes;
    std::uint64_t dueMs;
  };
  void Serve();
  void OnDatagram(const std::uint8_t* d, std::size_t n, std::uint64_t now);
  void SendOwn(std::uint16_t ack, std::uint64_t now);
  void Emit(std::vector<std::uint8_t> datagram, std::uint64_t now);
  void Flush(std::uint64_t now);
  bool Lose();

  K6Sim unit_;
  int sock_ = -1;
  int pty_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> deaf_{false};
  std::atomic<std::uint64_t> in_{0}, out_{0}, repeats_{0}, bytesIn_{0};

  std::mutex m_;  // faults
  K6SimLanFaults faults_;

  // Serving thread only.
  unsigned char peer_[16] = {};  // sockaddr_in of the server, once it spoke
  bool havePeer_ = false;
  std::uint16_t expected_ = 0;   // 0: any
  std::uint16_t lastTaken_ = 0;
  int bad_ = 0;
  std::uint16_t ownNr_ = 1;
  std::vector<std::uint8_t> sendBuf_;  // unit bytes not yet in a datagram
  std::vector<std::uint8_t> pending_;  // the own datagram's payload, until acknowledged
  bool outstanding_ = false;
  std::uint16_t outstandingNr_ = 0;
  int retries_ = 0;
  std::uint64_t sentAtMs_ = 0;
  bool ackDue_ = false;
  std::uint64_t lastReAckMs_ = 0;
  std::deque<Outgoing> wire_;          // own datagrams on their way (late, held)
  std::vector<std::uint8_t> held_;     // reordering: the datagram held back
  int emitted_ = 0;
  std::uint32_t rng_ = 2024;
};

}  // namespace orv::peers
