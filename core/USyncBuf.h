#pragma once
// Fixed-capacity queues through which threads hand data to each other. They never grow and never
// block: a write that does not fit is refused (or, for a byte block when the caller allows it,
// cut to the free space). A queue created with Synchro true locks itself, so one producer and one
// consumer thread can share it with no other synchronisation.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/Mutex.h"

namespace orv {

namespace detail {

// The optional lock of a ring: present only for a ring created with Synchro.
class OptionalLock {
 public:
  explicit OptionalLock(bool synchro, const LockRank& rank = lock_ranks::kSyncBuffer)
      : mutex_(synchro ? std::make_unique<Mutex>(rank) : nullptr) {}
  class Guard {
   public:
    explicit Guard(const OptionalLock& l) : m_(l.mutex_.get()) {
      if (m_) m_->lock();
    }
    ~Guard() {
      if (m_) m_->unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Mutex* m_;
  };

 private:
  std::unique_ptr<Mutex> mutex_;
};

// A ring of fixed-size items; TB16Fifo and TB64Fifo name its operations.
template <typename T>
class ItemRing {
 public:
  ItemRing(std::uint32_t BufSize, bool Synchro)
      : sync_(Synchro), buflen_(BufSize), buf_(std::make_unique<T[]>(BufSize)) {}
  ItemRing(const ItemRing&) = delete;
  ItemRing& operator=(const ItemRing&) = delete;

  void Reset() {
    OptionalLock::Guard g(sync_);
    wr_ = rd_ = cn_ = 0;
  }
  std::uint32_t Size() const { return buflen_; }
  std::uint32_t Avail() const {
    OptionalLock::Guard g(sync_);
    return buflen_ - cn_;
  }
  std::uint32_t Count() const {
    OptionalLock::Guard g(sync_);
    return cn_;
  }

 protected:
  bool Write(T Data) {
    OptionalLock::Guard g(sync_);
    if (cn_ >= buflen_) return false;
    buf_[wr_] = Data;
    if (++wr_ == buflen_) wr_ = 0;
    ++cn_;
    return true;
  }
  bool Read(T& Data) {
    OptionalLock::Guard g(sync_);
    if (cn_ == 0) return false;
    Data = buf_[rd_];
    if (++rd_ == buflen_) rd_ = 0;
    --cn_;
    return true;
  }
  bool Peek(T& Data) const {
    OptionalLock::Guard g(sync_);
    if (cn_ == 0) return false;
    Data = buf_[rd_];
    return true;
  }

 private:
  OptionalLock sync_;
  const std::uint32_t buflen_;
  std::uint32_t wr_ = 0;
  std::uint32_t rd_ = 0;
  std::uint32_t cn_ = 0;
  std::unique_ptr<T[]> buf_;
};

}  // namespace detail

// A ring of bytes with a sticky overflow flag.
class TBufFifo {
 public:
  TBufFifo(std::uint32_t BufSize, bool Synchro);
  TBufFifo(const TBufFifo&) = delete;
  TBufFifo& operator=(const TBufFifo&) = delete;

  // Empties the ring and clears the overflow flag.
  void Reset();
  std::uint32_t Size() const { return buflen_; }
  std::uint32_t Avail() const;
  std::uint32_t Count() const;
  // Stores one byte; false (and the overflow flag set) when the ring is full.
  bool WrData(std::uint8_t Data);
  // Takes the oldest byte; false when empty, Data then unchanged.
  bool RdData(std::uint8_t& Data);
  // Stores a block. When it does not fit: false with nothing stored, or with CutData the part
  // that fits is stored, the overflow flag set and true returned (also when nothing fitted).
  bool WrDatas(const void* PData, std::uint32_t len, bool CutData);
  // Takes up to len of the oldest bytes into PData; returns how many were taken.
  std::uint32_t RdDatas(void* PData, std::uint32_t len);
  // 1 once a write was refused or cut, until Reset.
  std::uint8_t GetError() const;

 private:
  friend class TBufPacket16;
  std::uint32_t AvailLocked() const { return buflen_ - cn_; }
  void StoreLocked(const std::uint8_t* src, std::uint32_t len);

  detail::OptionalLock sync_;
  const std::uint32_t buflen_;
  std::uint8_t err_ = 0;
  std::uint32_t wr_ = 0;
  std::uint32_t rd_ = 0;
  std::uint32_t cn_ = 0;
  std::unique_ptr<std::uint8_t[]> buf_;
};

// A ring of 16-bit items. A refused write leaves no trace.
class TB16Fifo : public detail::ItemRing<std::uint16_t> {
 public:
  using ItemRing::ItemRing;
  bool WrB16(std::uint16_t Data) { return Write(Data); }
  bool RdB16(std::uint16_t& Data) { return Read(Data); }
  bool PkB16(std::uint16_t& Data) const { return Peek(Data); }
};

// A ring of 64-bit items. A refused write leaves no trace.
class TB64Fifo : public detail::ItemRing<std::uint64_t> {
 public:
  using ItemRing::ItemRing;
  bool WrB64(std::uint64_t Data) { return Write(Data); }
  bool RdB64(std::uint64_t& Data) { return Read(Data); }
  bool PkB64(std::uint64_t& Data) const { return Peek(Data); }
};

// A queue of variable-length packets, each with a 16-bit info word. Several threads may write and
// read at once: a packet's bytes, length and info are stored and taken as one unit under the
// queue's own lock, so no reader ever pairs one packet's length with another's bytes.
class TBufPacket16 {
 public:
  TBufPacket16(std::uint32_t BufFifoSize, std::uint32_t BufLenSize, bool Synchro);
  TBufPacket16(const TBufPacket16&) = delete;
  TBufPacket16& operator=(const TBufPacket16&) = delete;

  void Reset();
  // Of the data ring, in bytes.
  std::uint32_t DataSize() const { return BufPacket.Size(); }
  std::uint32_t DataAvail() const { return BufPacket.Avail(); }
  std::uint32_t DataCount() const { return BufPacket.Count(); }
  // Of the length ring, in packets.
  std::uint32_t Size() const { return B16Len.Size(); }
  std::uint32_t Avail() const { return B16Len.Avail(); }
  std::uint32_t Count() const { return B16Len.Count(); }
  // Stores one packet whole, or nothing (false) when the bytes or the packet entry do not fit.
  bool WrPacket(const void* PData, std::uint16_t len, std::uint16_t info);
  // Takes the oldest packet into PData, which must hold MaxPacket() bytes; returns its length,
  // 0 with info 0 when the queue is empty.
  std::uint16_t RdPacket(void* PData, std::uint16_t& info);
  // Takes the oldest packet, copying at most max of its bytes into PData and dropping the rest;
  // returns how many were copied (0 with info 0 when the queue is empty).
  std::uint16_t RdPacketCut(void* PData, std::uint32_t max, std::uint16_t& info);
  // The oldest packet's length and info without taking it; false with both 0 when empty.
  bool PkPacket(std::uint16_t& len, std::uint16_t& info) const;
  // The longest packet the queue can hold: what a reader's buffer must take.
  std::uint32_t MaxPacket() const { return BufPacket.Size() < 65535u ? BufPacket.Size() : 65535u; }

 private:
  detail::OptionalLock sync_;
  TBufFifo BufPacket;
  TB16Fifo B16Len;
  TB16Fifo B16Info;
};

}  // namespace orv
