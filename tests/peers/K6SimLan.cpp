/*
 * Carries a simulated unit's byte stream over UDP in numbered, acknowledged datagrams. A single
 * thread runs the exchange: each round of Serve takes in what the socket holds, writes accepted
 * payload to the pseudo-terminal, gathers the unit's answers in sendBuf_ and sends at most one new
 * own datagram, the next following once that one is acknowledged or given up. What it sends passes
 * through Emit, which applies the requested faults, and then waits in wire_ until Flush finds it
 * due. Other threads reach in through the faults under their mutex and the atomic flags and
 * counters.
 */
#include "tests/peers/K6SimLan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace orv::peers {
namespace {

std::uint64_t RealMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Skips 0 on wrapping, 65535 being followed by 1, because expected_ uses 0 for "any number".
std::uint16_t Next(std::uint16_t n) { return n == 65535 ? 1 : static_cast<std::uint16_t>(n + 1); }

constexpr std::size_t kPayloadMax = 1400;

}  // namespace

K6SimLan::K6SimLan(K6SimOptions options) : unit_(std::move(options)) {}

K6SimLan::~K6SimLan() { Stop(); }

// A failure part way leaves the unit running and descriptors open; Stop, which the destructor
// calls too, cleans up whatever was reached.
bool K6SimLan::Start(std::uint16_t port) {
  if (!unit_.Start()) return false;
  pty_ = ::open(unit_.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty_ < 0) return false;
  // Raw mode, because the terminal layer would otherwise echo bytes, translate line ends and hold
  // input back for a newline, spoiling a binary stream.
  termios t{};
  ::tcgetattr(pty_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(pty_, TCSANOW, &t);
  sock_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock_ < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  // Asks for the real port, since with port 0 the system chose one.
  socklen_t l = sizeof a;
  ::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &l);
  port_ = ntohs(a.sin_port);
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void K6SimLan::Stop() {
  stop_ = true;
  // The thread must be gone before the descriptors close, as it polls and reads both. Setting them
  // to -1 keeps a second Stop from closing them again.
  if (thread_.joinable()) thread_.join();
  if (sock_ >= 0) ::close(sock_);
  if (pty_ >= 0) ::close(pty_);
  sock_ = pty_ = -1;
  unit_.Stop();
}

void K6SimLan::SetFaults(const K6SimLanFaults& f) {
  std::lock_guard l(m_);
  faults_ = f;
}

bool K6SimLan::Lose() {
  int permille;
  {
    std::lock_guard l(m_);
    permille = faults_.dropPermille;
  }
  if (permille <= 0) return false;
  // Starts from a fixed seed, so the same run of draws gives the same losses. The lowest bits of
  // such a generator repeat quickly and are shifted out.
  rng_ = rng_ * 1664525u + 1013904223u;
  return static_cast<int>((rng_ >> 8) % 1000) < permille;
}

void K6SimLan::Emit(std::vector<std::uint8_t> datagram, std::uint64_t now) {
  K6SimLanFaults f;
  {
    std::lock_guard l(m_);
    // Counts repeats as well as new datagrams: with dropNext 2, a first sending and its first
    // repeat both vanish.
    if (faults_.dropNext > 0) {
      --faults_.dropNext;
      return;
    }
    f = faults_;
  }
  if (Lose()) return;
  ++emitted_;
  // Odd ones are held: 1 waits, 2 goes out, then 1. With nothing else to send, the repeat after
  // resendMs is what sets the held one free.
  if (f.reorder && (emitted_ & 1) && held_.empty()) {
    held_ = std::move(datagram);
    return;
  }
  const std::uint64_t due = now + static_cast<std::uint64_t>(f.lateAckMs > 0 ? f.lateAckMs : 0);
  // The copy must come before the move, which empties datagram.
  if (f.duplicate) wire_.push_back({datagram, due});
  wire_.push_back({std::move(datagram), due});
  if (!held_.empty()) {
    wire_.push_back({std::move(held_), due});
    held_.clear();
  }
}

void K6SimLan::Flush(std::uint64_t now) {
  // Looks at the front alone, so order is kept: a datagram due earlier still waits behind a later
  // one queued before it.
  while (!wire_.empty() && wire_.front().dueMs <= now) {
    if (havePeer_) {
      (void)::sendto(sock_, wire_.front().bytes.data(), wire_.front().bytes.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(peer_), sizeof(sockaddr_in));
      ++out_;
    }
    wire_.pop_front();
  }
}

// The own datagram (the outstanding one again, or the next one) with the acknowledgement ack.
void K6SimLan::SendOwn(std::uint16_t ack, std::uint64_t now) {
  // A repeat keeps its number and payload and changes just the acknowledgement. A new one may be
  // empty, yet it also takes a number and awaits its own acknowledgement.
  if (!outstanding_) {
    const std::size_t n = sendBuf_.size() < kPayloadMax ? sendBuf_.size() : kPayloadMax;
    pending_.assign(sendBuf_.begin(), sendBuf_.begin() + static_cast<long>(n));
    sendBuf_.erase(sendBuf_.begin(), sendBuf_.begin() + static_cast<long>(n));
    int jump;
    {
      std::lock_guard l(m_);
      jump = faults_.futureJump;
      faults_.futureJump = 0;
    }
    // With ownNr_ 5 and a jump of 3 the datagram goes out as 8, and the next one is 9.
    for (int i = 0; i < jump; ++i) ownNr_ = Next(ownNr_);
    outstandingNr_ = ownNr_;
    ownNr_ = Next(ownNr_);
    outstanding_ = true;
    retries_ = 10;
  }
  std::vector<std::uint8_t> d(8 + pending_.size());
  d[0] = 'M';
  d[1] = 'G';
  d[2] = static_cast<std::uint8_t>(outstandingNr_);
  d[3] = static_cast<std::uint8_t>(outstandingNr_ >> 8);
  d[4] = static_cast<std::uint8_t>(ack);
  d[5] = static_cast<std::uint8_t>(ack >> 8);
  d[6] = static_cast<std::uint8_t>(pending_.size());
  d[7] = static_cast<std::uint8_t>(pending_.size() >> 8);
  if (!pending_.empty()) std::memcpy(d.data() + 8, pending_.data(), pending_.size());
  // Restarts the resend timer, and settles any acknowledgement due, since each own datagram
  // carries one.
  sentAtMs_ = now;
  ackDue_ = false;
  Emit(std::move(d), now);
}

void K6SimLan::OnDatagram(const std::uint8_t* d, std::size_t n, std::uint64_t now) {
  if (n < 8 || d[0] != 'M' || d[1] != 'G') return;
  const std::uint16_t seq = static_cast<std::uint16_t>(d[2] | d[3] << 8);
  const std::uint16_t ack = static_cast<std::uint16_t>(d[4] | d[5] << 8);
  std::size_t len = static_cast<std::size_t>(d[6] | d[7] << 8);
  // A stated length beyond what arrived is cut to the bytes received.
  if (len > n - 8) len = n - 8;
  // Done before the sequence check, so that even a repeated datagram can release the outstanding
  // one.
  if (outstanding_ && ack == outstandingNr_) {
    outstanding_ = false;
    pending_.clear();
  }
  if (expected_ != 0 && seq != expected_) {
    // A repeat of one taken: the acknowledgement went astray; give it again if it carried bytes.
    if (seq == lastTaken_) {
      ++repeats_;
      // Acknowledged again, but not more often than every few milliseconds: each answer is a
      // repeat of the unit's own datagram too.
      if (len > 0 && now - lastReAckMs_ >= 5) {
        lastReAckMs_ = now;
        SendOwn(seq, now);
      }
    }
    // After six out-of-step datagrams in a row any number is taken from the next one on, so a peer
    // that restarted its numbering gets through.
    if (++bad_ > 5) {
      bad_ = 0;
      expected_ = 0;
    }
    return;
  }
  bad_ = 0;
  lastTaken_ = seq;
  expected_ = Next(seq);
  bytesIn_ += len;
  std::size_t done = 0;
  while (done < len) {
    const ssize_t w = ::write(pty_, d + 8 + done, len - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    pollfd p{pty_, POLLOUT, 0};
    if (::poll(&p, 1, 20) <= 0) break;  // the unit is not reading: the rest is lost
  }
  // Bytes are acknowledged at once; an empty datagram with the next own one.
  if (len > 0) ackDue_ = true;
}

void K6SimLan::Serve() {
  std::uint8_t buf[4096];
  while (!stop_) {
    // The 2 ms limit also paces resends, late datagrams and the check for a stop.
    pollfd p[2] = {{sock_, POLLIN, 0}, {pty_, POLLIN, 0}};
    ::poll(p, 2, 2);
    const std::uint64_t now = RealMs();
    for (;;) {
      sockaddr_in from{};
      socklen_t fl = sizeof from;
      const ssize_t n = ::recvfrom(sock_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
      if (n < 0) break;
      // Read and thrown away rather than left, so nothing old waits in the socket when the unit
      // hears again.
      if (deaf_ || Lose()) continue;
      ++in_;
      // Answers go to whoever spoke last.
      std::memcpy(peer_, &from, sizeof from);
      havePeer_ = true;
      OnDatagram(buf, static_cast<std::size_t>(n), now);
    }
    for (;;) {
      const ssize_t n = ::read(pty_, buf, sizeof buf);
      if (n <= 0) break;
      if (!deaf_) sendBuf_.insert(sendBuf_.end(), buf, buf + n);
    }
    if (havePeer_ && !deaf_) {
      if (ackDue_) {
        SendOwn(lastTaken_, now);
      } else if (outstanding_) {
        if (now - sentAtMs_ >= static_cast<std::uint64_t>(resendMs)) {
          // Ten repeats, then the next timeout gives up: at 20 ms that is about 220 ms after the
          // first sending. The payload is lost and the numbering moves on.
          if (retries_-- > 0) {
            SendOwn(lastTaken_, now);
          } else {
            outstanding_ = false;  // given up
            pending_.clear();
          }
        }
      } else if (!sendBuf_.empty()) {
        SendOwn(lastTaken_, now);
      }
    }
    Flush(now);
  }
}

}  // namespace orv::peers
