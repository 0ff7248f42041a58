#pragma once
// The ring buffer between the acquisition source (the writer) and the line-protocol sessions
// (the readers): 1 MiB that is never overwritten. A session takes the bytes of a "DATAGET" reply
// out only for as long as the reply is on its way: when the socket accepts the whole reply they
// are gone, when it does not they go back to the front of the ring, in order, so a client that
// goes away mid-reply loses nothing. While a reply is on its way its bytes still count against
// the room, so a returned reply always fits again.
#include <cstdint>
#include <mutex>

#include "core/USyncBuf.h"
#include "platform/Mutex.h"

namespace orv {

// The ring's capacity.
inline constexpr std::uint32_t kLumoRingSize = 1048576;

class TLumoRing {
 public:
  explicit TLumoRing(std::uint32_t size = kLumoRingSize);
  TLumoRing(const TLumoRing&) = delete;
  TLumoRing& operator=(const TLumoRing&) = delete;

  // The capacity, fixed when the ring is made.
  std::uint32_t Size() const NO_THREAD_SAFETY_ANALYSIS { return fifo_.Size(); }
  // Bytes queued, not counting replies on their way.
  std::uint32_t Count() const;
  // Free space, less the replies on their way (they may come back).
  std::uint32_t Room() const;
  // Bytes of replies on their way.
  std::uint32_t InFlight() const;

  // Stores what fits of a block and returns how much that was; the rest is the caller's to drop.
  std::uint32_t Write(const void* data, std::uint32_t len);
  // Stores the whole block, or nothing (false) when it does not fit.
  [[nodiscard]] bool WriteWhole(const void* data, std::uint32_t len);

  // Takes the n oldest bytes into out when at least n are queued (false, nothing taken, when
  // fewer are). They are on their way until Sent or Unsent says how the reply went.
  [[nodiscard]] bool Take(void* out, std::uint32_t n);
  void Sent(std::uint32_t n);
  // The reply failed: its bytes go back before everything queued, in their order.
  void Unsent(const void* data, std::uint32_t n);

  // Takes up to len of the oldest bytes for good (tests and benchmarks drain with it).
  std::uint32_t Read(void* out, std::uint32_t len);

 private:
  mutable Mutex lock_{lock_ranks::kLumoRing};  // one writer, taker or returner at a time
  TBufFifo fifo_ GUARDED_BY(lock_);
  std::uint32_t inFlight_ GUARDED_BY(lock_) = 0;
};

}  // namespace orv
