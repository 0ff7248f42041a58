/*
 * Keeps a FIFO and a count of bytes taken but not yet settled, both changed together under one
 * lock. Take moves bytes from the queue to inFlight_; afterwards Sent frees their room or Unsent
 * puts them back, so the bytes of each successful Take must be settled by one of the two.
 */
#include "lumo/ULumoRing.h"

#include <cassert>
#include <memory>

#include "platform/Mutex.h"

namespace orv {

TLumoRing::TLumoRing(std::uint32_t size) : fifo_(size, true) {}

std::uint32_t TLumoRing::Count() const {
  MutexLock lock(lock_);
  return fifo_.Count();
}

std::uint32_t TLumoRing::Room() const {
  MutexLock lock(lock_);
  // Does not wrap below zero, because writers stay within this room and Take moves bytes without
  // changing it. In a ring of 16 with 8 written and 5 of them taken, 13 are free and 5 reserved,
  // which leaves 8.
  return fifo_.Avail() - inFlight_;
}

std::uint32_t TLumoRing::InFlight() const {
  MutexLock lock(lock_);
  return inFlight_;
}

std::uint32_t TLumoRing::Write(const void* data, std::uint32_t len) {
  MutexLock lock(lock_);
  const std::uint32_t room = fifo_.Avail() - inFlight_;
  const std::uint32_t n = len < room ? len : room;
  if (n > 0) (void)fifo_.WrDatas(data, n, false);
  return n;
}

bool TLumoRing::WriteWhole(const void* data, std::uint32_t len) {
  MutexLock lock(lock_);
  if (len > fifo_.Avail() - inFlight_) return false;
  return len == 0 || fifo_.WrDatas(data, len, false);
}

bool TLumoRing::Take(void* out, std::uint32_t n) {
  MutexLock lock(lock_);
  if (n == 0 || fifo_.Count() < n) return false;
  const std::uint32_t got = fifo_.RdDatas(out, n);
  assert(got == n);
  inFlight_ += got;
  return true;
}

void TLumoRing::Sent(std::uint32_t n) {
  MutexLock lock(lock_);
  assert(n <= inFlight_);
  inFlight_ -= n;
}

void TLumoRing::Unsent(const void* data, std::uint32_t n) {
  MutexLock lock(lock_);
  assert(n <= inFlight_);
  // The ring has no front door: what is queued steps out and comes back behind the reply. The
  // room kept for replies on their way makes both fit.
  const std::uint32_t rest = fifo_.Count();
  // Allocated before anything is read out, so a failed allocation leaves the queue as it was.
  std::unique_ptr<std::uint8_t[]> held(rest > 0 ? new std::uint8_t[rest] : nullptr);
  if (rest > 0) (void)fifo_.RdDatas(held.get(), rest);
  const bool back = fifo_.WrDatas(data, n, false);
  const bool behind = rest == 0 || fifo_.WrDatas(held.get(), rest, false);
  assert(back && behind);
  (void)back;
  (void)behind;
  inFlight_ -= n;
}

std::uint32_t TLumoRing::Read(void* out, std::uint32_t len) {
  MutexLock lock(lock_);
  return fifo_.RdDatas(out, len);
}

}  // namespace orv
