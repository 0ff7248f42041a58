#pragma once
// The three monitor packet queues of the K6 links: SIP, RTP and raw LAN frames. Created once by
// the start-up (or the first use) and kept for the life of the process, so no link thread can
// outlive them.
#include <cstdint>

#include "core/USyncBuf.h"

namespace orv {

void CreateMonitorQueues();
TBufPacket16& SipMonitorQueue();
TBufPacket16& RtpMonitorQueue();
TBufPacket16& LanMonitorQueue();

// The indexes of a 256-entry monitor ring (the Rec and Bil rings), kept under their owner's lock.
// It holds at most 255 unread entries: a writer that would lap the reader drops the oldest unread
// entry instead, so the ring never looks empty while it holds entries.
struct TMonitorRingIndex {
  std::uint8_t write = 0;
  std::uint8_t read = 0;
  std::uint32_t dropped = 0;  // entries dropped since the ring was started
  bool dropping = false;      // within a spell of drops (ended by a read)

  void Reset() { *this = TMonitorRingIndex{}; }
  // The place of the next write, then advanced. firstDrop is set when this write began a spell
  // of drops (the owner journals it once, outside its lock).
  std::uint8_t Put(bool& firstDrop) {
    firstDrop = false;
    const std::uint8_t at = write++;
    if (write == read) {
      ++read;
      ++dropped;
      firstDrop = !dropping;
      dropping = true;
    }
    return at;
  }
  // The place of the oldest unread entry, then advanced; false when none waits.
  bool Take(std::uint8_t& at) {
    if (read == write) return false;
    at = read++;
    dropping = false;
    return true;
  }
};

}  // namespace orv
