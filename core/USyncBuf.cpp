/*
 * Implements a byte ring and a packet queue built from three rings. The byte ring keeps a write
 * index, a read index and a count, and the count tells full from empty when the indexes meet. A
 * public method holds the optional lock for its whole body, while the Locked helpers expect their
 * caller to hold it. The packet queue takes its own lock first and then its rings' locks one at a
 * time, so a packet's bytes, length and info move together.
 */
#include "core/USyncBuf.h"

#include <cstring>

namespace orv {

TBufFifo::TBufFifo(std::uint32_t BufSize, bool Synchro)
    : sync_(Synchro), buflen_(BufSize), buf_(std::make_unique<std::uint8_t[]>(BufSize)) {}

void TBufFifo::Reset() {
  detail::OptionalLock::Guard g(sync_);
  wr_ = rd_ = cn_ = 0;
  err_ = 0;
}

std::uint32_t TBufFifo::Avail() const {
  detail::OptionalLock::Guard g(sync_);
  return AvailLocked();
}

std::uint32_t TBufFifo::Count() const {
  detail::OptionalLock::Guard g(sync_);
  return cn_;
}

std::uint8_t TBufFifo::GetError() const {
  detail::OptionalLock::Guard g(sync_);
  return err_;
}

bool TBufFifo::WrData(std::uint8_t Data) {
  detail::OptionalLock::Guard g(sync_);
  if (cn_ >= buflen_) {
    err_ = 1;
    return false;
  }
  buf_[wr_] = Data;
  if (++wr_ == buflen_) wr_ = 0;
  ++cn_;
  return true;
}

bool TBufFifo::RdData(std::uint8_t& Data) {
  detail::OptionalLock::Guard g(sync_);
  if (cn_ == 0) return false;
  Data = buf_[rd_];
  if (++rd_ == buflen_) rd_ = 0;
  --cn_;
  return true;
}

// Copies len bytes (which fit) at wr_, in at most two pieces around the end of the storage.
void TBufFifo::StoreLocked(const std::uint8_t* src, std::uint32_t len) {
  // A zero length comes from a cut write into a full ring or from an empty packet, whose source
  // pointer may be null, so it must not reach memcpy.
  if (len == 0) return;
  const std::uint32_t toEnd = buflen_ - wr_;
  // Equality belongs here: the piece then ends at the last index and wr_ returns to 0, which keeps
  // wr_ below buflen_. With buflen_ 8, wr_ 5 and len 6, three bytes go to 5..7 and three to 0..2,
  // leaving wr_ at 3.
  if (len >= toEnd) {
    std::memcpy(&buf_[wr_], src, toEnd);
    src += toEnd;
    len -= toEnd;
    cn_ += toEnd;
    wr_ = 0;
  }
  if (len > 0) {
    std::memcpy(&buf_[wr_], src, len);
    wr_ += len;
    cn_ += len;
  }
}

bool TBufFifo::WrDatas(const void* PData, std::uint32_t len, bool CutData) {
  detail::OptionalLock::Guard g(sync_);
  const std::uint32_t avail = AvailLocked();
  if (len > avail) {
    // This refusal leaves err_ alone, unlike a refused single byte, so a writer can retry a whole
    // block without raising the flag.
    if (!CutData) return false;
    len = avail;
    err_ = 1;
  }
  StoreLocked(static_cast<const std::uint8_t*>(PData), len);
  return true;
}

std::uint32_t TBufFifo::RdDatas(void* PData, std::uint32_t len) {
  detail::OptionalLock::Guard g(sync_);
  const std::uint32_t n = len < cn_ ? len : cn_;
  if (n == 0) return 0;
  auto* dst = static_cast<std::uint8_t*>(PData);
  const std::uint32_t toEnd = buflen_ - rd_;
  // When n equals toEnd the second copy has length 0 and rd_ becomes 0.
  if (n >= toEnd) {
    std::memcpy(dst, &buf_[rd_], toEnd);
    std::memcpy(dst + toEnd, &buf_[0], n - toEnd);
    rd_ = n - toEnd;
  } else {
    std::memcpy(dst, &buf_[rd_], n);
    rd_ += n;
  }
  cn_ -= n;
  return n;
}

TBufPacket16::TBufPacket16(std::uint32_t BufFifoSize, std::uint32_t BufLenSize, bool Synchro)
    // The packet's lock is held over its rings' own, so it stands above them in the order.
    : sync_(Synchro, lock_ranks::kSyncPacket), BufPacket(BufFifoSize, Synchro), B16Len(BufLenSize, Synchro),
      B16Info(BufLenSize, Synchro) {}

void TBufPacket16::Reset() {
  detail::OptionalLock::Guard g(sync_);
  BufPacket.Reset();
  B16Len.Reset();
  B16Info.Reset();
}

bool TBufPacket16::WrPacket(const void* PData, std::uint16_t len, std::uint16_t info) {
  detail::OptionalLock::Guard g(sync_);
  // Checking the length ring covers the info ring too: both have the same capacity and gain and
  // lose entries together.
  if (B16Len.Avail() == 0 || BufPacket.Avail() < len) return false;
  // Under the queue's lock nothing else writes, so the three stores cannot fail.
  if (!BufPacket.WrDatas(PData, len, false)) return false;
  (void)B16Len.WrB16(len);
  (void)B16Info.WrB16(info);
  return true;
}

// A stored empty packet also returns 0, so a caller that must tell it from an empty queue peeks
// first.
std::uint16_t TBufPacket16::RdPacket(void* PData, std::uint16_t& info) {
  detail::OptionalLock::Guard g(sync_);
  info = 0;
  std::uint16_t len = 0;
  if (!B16Len.RdB16(len)) return 0;
  (void)B16Info.RdB16(info);
  (void)BufPacket.RdDatas(PData, len);
  return len;
}

std::uint16_t TBufPacket16::RdPacketCut(void* PData, std::uint32_t max, std::uint16_t& info) {
  detail::OptionalLock::Guard g(sync_);
  info = 0;
  std::uint16_t len = 0;
  if (!B16Len.RdB16(len)) return 0;
  (void)B16Info.RdB16(info);
  const std::uint32_t take = len < max ? len : max;
  if (take) (void)BufPacket.RdDatas(PData, take);
  // The rest of the packet is skipped in place, under the byte ring's own lock as its reads take it.
  std::uint32_t skip = len - take;
  {
    detail::OptionalLock::Guard gb(BufPacket.sync_);
    // Moving rd_ past the dropped bytes keeps the next packet aligned with its length. A 10-byte
    // packet read with max 4 copies 4 bytes and skips 6.
    skip = skip < BufPacket.cn_ ? skip : BufPacket.cn_;
    BufPacket.rd_ = (BufPacket.rd_ + skip) % BufPacket.buflen_;
    BufPacket.cn_ -= skip;
  }
  return static_cast<std::uint16_t>(take);
}

// The lock is released on return, so with several readers the next read may take a different
// packet from the one seen here.
bool TBufPacket16::PkPacket(std::uint16_t& len, std::uint16_t& info) const {
  detail::OptionalLock::Guard g(sync_);
  len = 0;
  info = 0;
  if (!B16Len.PkB16(len)) return false;
  (void)B16Info.PkB16(info);
  return true;
}

}  // namespace orv
