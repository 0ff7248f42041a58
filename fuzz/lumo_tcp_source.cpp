// What an exchange sends to Lumo's TCP source: the SMDR login dialogue (prompt, password prompt,
// confirmation) and then the call data, which goes into the ring buffer. The stream comes in
// pieces of the sizes the input gives, as a socket delivers them. Nothing may be read outside the
// input or written outside the ring, and the source must come to the end of any stream.
//
// Input: a flags byte (bit 0: log in first), then pieces of a length byte and that many bytes.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/USyncBuf.h"
#include "lumo/ULumoCnf.h"
#include "lumo/ULumoSources.h"

using namespace orv;

namespace {

// Delivers the input piece by piece; what the source sends is checked and dropped.
class PieceConn final : public ILumoConn {
 public:
  PieceConn(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) { Next(); }
  int WaitReadable(std::uint32_t) override { return 1; }  // the end counts as readable
  ssize_t PeekNow(void* buf, std::size_t len) override { return Take(buf, len, false); }
  ssize_t RecvNow(void* buf, std::size_t len) override { return Take(buf, len, true); }
  bool Send(const void* data, std::size_t len) override {
    if (len == 0 || data == nullptr) __builtin_trap();
    sent_ += len;
    return true;
  }

 private:
  void Next() {
    if (pos_ >= n_) return;
    const std::size_t want = d_[pos_++];
    piece_ = std::min(want, n_ - pos_);
  }
  ssize_t Take(void* buf, std::size_t len, bool consume) {
    if (pos_ >= n_) return 0;
    if (piece_ == 0) {
      Next();
      // An empty piece: nothing there this time (as a socket with nothing queued).
      if (piece_ == 0) return -EAGAIN;
    }
    const std::size_t k = std::min(len, piece_);
    std::memcpy(buf, d_ + pos_, k);
    if (consume) {
      pos_ += k;
      piece_ -= k;
    }
    return static_cast<ssize_t>(k);
  }

  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
  std::size_t piece_ = 0;
  std::size_t sent_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static TLumoCnfStore cnf;  // defaults: no raw log
  TLumoRing ring(4096);
  TLumoFeed feed(ring, cnf, "/nonexistent/");
  PieceConn conn(data + 1, size - 1);
  const auto stop = [] { return false; };
  if ((data[0] & 1) != 0 && !LumoSmdrLogin(conn, "centrala", "haslo", 5000, stop)) return 0;
  std::uint8_t buf[256];
  // Each round takes a piece or meets the end; a stream of n bytes ends within n + 1 rounds of
  // empty pieces at most.
  for (std::size_t round = 0; round <= size; ++round) {
    bool closed = false;
    const std::size_t n = LumoRecvData(conn, buf, sizeof buf, 1000, stop, &closed);
    if (n > sizeof buf) __builtin_trap();
    if (n > 0) feed.Write(buf, n);
    if (closed) break;
  }
  if (ring.Count() > ring.Size()) __builtin_trap();
  return 0;
}
