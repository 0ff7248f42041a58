/*
 * Tests the byte ring, the 16-bit and 64-bit item rings and the packet queue, first on one thread
 * and then across threads. The single-threaded tests use very small capacities, so that full,
 * empty and wrapped states are reached within a few calls. The threaded tests derive each payload
 * from its sequence number, which lets the reader recompute what it should receive and notice
 * loss, reordering or mixing without sharing any other state with the writers.
 */
#include "core/USyncBuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

namespace orv {
namespace {

// Builds n consecutive byte values from first, wrapping past 255, so a misplaced byte shows up in
// a comparison.
std::vector<std::uint8_t> Seq(std::uint32_t n, std::uint8_t first = 1) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

TEST(BufFifo, ZeroCapacityRefusesEverything) {
  TBufFifo f(0, true);
  EXPECT_FALSE(f.WrData(7));
  EXPECT_EQ(f.GetError(), 1);
  f.Reset();
  std::uint8_t b[4] = {1, 2, 3, 4};
  // A cut write reports true even though nothing fitted; the flag is what reveals the loss. The
  // Reset above makes sure the flag comes from this call and not from the refused single byte.
  EXPECT_TRUE(f.WrDatas(b, 4, true));
  EXPECT_EQ(f.Count(), 0u);
  EXPECT_EQ(f.GetError(), 1);
  EXPECT_FALSE(f.WrDatas(b, 1, false));
  std::uint8_t out = 99;
  EXPECT_FALSE(f.RdData(out));
  EXPECT_EQ(out, 99);
  EXPECT_EQ(f.RdDatas(b, 4), 0u);
  EXPECT_EQ(f.Avail(), 0u);
}

TEST(BufFifo, SingleBytesInOrderAndFullRefusal) {
  TBufFifo f(3, false);
  for (std::uint8_t i = 1; i <= 3; ++i) EXPECT_TRUE(f.WrData(i));
  EXPECT_EQ(f.GetError(), 0);
  EXPECT_FALSE(f.WrData(4));
  EXPECT_EQ(f.GetError(), 1);
  std::uint8_t v = 0;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(f.RdData(v));
    EXPECT_EQ(v, i);
  }
  EXPECT_FALSE(f.RdData(v));
  // The failed read left v at the last byte taken.
  EXPECT_EQ(v, 3);
}

TEST(BufFifo, BlockWriteAtTheEdgeOfFreeSpace) {
  struct Case {
    const char* name;
    std::uint32_t extra;  // bytes beyond Avail
    bool cut;
    bool result;
    std::uint32_t stored;
    std::uint8_t err;
  };
  // Four of ten bytes are filled first, so Avail is 6 and the blocks are 6 or 7 bytes long. The
  // uncut refusal expects err 0: only the cut write raises the flag here.
  const Case cases[] = {
      {"exactly Avail", 0, false, true, 6, 0},
      {"one more, not cut", 1, false, false, 0, 0},
      {"one more, cut", 1, true, true, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBufFifo f(10, true);
    auto pre = Seq(4, 100);
    ASSERT_TRUE(f.WrDatas(pre.data(), 4, false));
    auto blk = Seq(f.Avail() + c.extra);
    EXPECT_EQ(f.WrDatas(blk.data(), static_cast<std::uint32_t>(blk.size()), c.cut), c.result);
    EXPECT_EQ(f.Count(), 4 + c.stored);
    EXPECT_EQ(f.GetError(), c.err);
    std::vector<std::uint8_t> out(16);
    // Asking for 16 bytes, more than the ring can hold, drains it and shows the total. The earlier
    // four bytes must come out intact ahead of the new ones.
    ASSERT_EQ(f.RdDatas(out.data(), 16), 4 + c.stored);
    EXPECT_EQ(0, std::memcmp(out.data(), pre.data(), 4));
    EXPECT_EQ(0, std::memcmp(out.data() + 4, blk.data(), c.stored));
  }
}

TEST(BufFifo, BlocksWrapAroundTheStorage) {
  TBufFifo f(8, true);
  std::vector<std::uint8_t> out(8);
  // Reach exactly the end: the next write starts at index 0.
  auto a = Seq(8);
  ASSERT_TRUE(f.WrDatas(a.data(), 8, false));
  // Leaves three bytes at 5..7 and five free at 0..4, so the next block fills the ring and puts
  // both indexes at 5 with a count of 8.
  ASSERT_EQ(f.RdDatas(out.data(), 5), 5u);
  auto b = Seq(5, 50);
  ASSERT_TRUE(f.WrDatas(b.data(), 5, false));  // stored at 0..4
  EXPECT_EQ(f.Avail(), 0u);
  ASSERT_EQ(f.RdDatas(out.data(), 8), 8u);     // read crosses the end
  const std::uint8_t want1[] = {6, 7, 8, 50, 51, 52, 53, 54};
  EXPECT_EQ(0, std::memcmp(out.data(), want1, 8));
  // Now rd = wr = 5: a block of 6 crosses the end and is split.
  auto c = Seq(6, 200);
  // Three bytes land at 5..7 and three at 0..2. The single read then moves rd to 6, so the block
  // read after it is split as well, two bytes and then three.
  ASSERT_TRUE(f.WrDatas(c.data(), 6, false));
  std::uint8_t one = 0;
  ASSERT_TRUE(f.RdData(one));
  EXPECT_EQ(one, 200);
  ASSERT_EQ(f.RdDatas(out.data(), 100), 5u);  // more than stored: the stored count
  EXPECT_EQ(0, std::memcmp(out.data(), c.data() + 1, 5));
  EXPECT_EQ(f.RdDatas(out.data(), 0), 0u);
  EXPECT_EQ(f.GetError(), 0);
}

TEST(BufFifo, ErrorIsStickyUntilReset) {
  TBufFifo f(2, true);
  std::uint8_t b[3] = {1, 2, 3};
  ASSERT_TRUE(f.WrDatas(b, 3, true));
  ASSERT_EQ(f.GetError(), 1);
  std::uint8_t out[3];
  EXPECT_EQ(f.RdDatas(out, 3), 2u);
  // Successful traffic after the overflow must not clear the flag.
  EXPECT_TRUE(f.WrData(9));
  EXPECT_TRUE(f.RdData(out[0]));
  EXPECT_EQ(f.GetError(), 1);
  f.Reset();
  EXPECT_EQ(f.GetError(), 0);
  EXPECT_EQ(f.Count(), 0u);
}

// Runs one scenario over both item rings through member pointers, since their operations differ in
// name. The value big fills the high bits of T, so an item narrowed on its way through the ring
// would not compare equal.
template <typename Fifo, typename T>
void CheckItemRing(bool (Fifo::*wr)(T), bool (Fifo::*rd)(T&), bool (Fifo::*pk)(T&) const, T big) {
  Fifo f(3, true);
  T v = 5;
  EXPECT_FALSE((f.*rd)(v));
  EXPECT_FALSE((f.*pk)(v));
  EXPECT_EQ(v, 5u);
  // A round passes four items through three slots, so the rounds start at index 0, 1 and 2 and the
  // wrap falls on a different item each time.
  for (int round = 0; round < 3; ++round) {  // several laps around the storage
    EXPECT_TRUE((f.*wr)(big));
    EXPECT_TRUE((f.*wr)(2));
    EXPECT_TRUE((f.*wr)(3));
    EXPECT_FALSE((f.*wr)(4));
    EXPECT_EQ(f.Avail(), 0u);
    ASSERT_TRUE((f.*pk)(v));
    EXPECT_EQ(v, big);
    EXPECT_EQ(f.Count(), 3u);
    ASSERT_TRUE((f.*rd)(v));
    EXPECT_EQ(v, big);
    ASSERT_TRUE((f.*rd)(v));
    EXPECT_EQ(v, 2u);
    // Written after two reads, this item shows that freed slots are reusable while an older item
    // still waits.
    EXPECT_TRUE((f.*wr)(7));
    ASSERT_TRUE((f.*rd)(v));
    EXPECT_EQ(v, 3u);
    ASSERT_TRUE((f.*rd)(v));
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(f.Count(), 0u);
  }
  (f.*wr)(1);
  f.Reset();
  EXPECT_EQ(f.Count(), 0u);
  EXPECT_EQ(f.Size(), 3u);
}

TEST(ItemFifo, FullRefusesAndItemsLeaveInOrder) {
  CheckItemRing<TB16Fifo, std::uint16_t>(&TB16Fifo::WrB16, &TB16Fifo::RdB16, &TB16Fifo::PkB16,
                                         0xFFFE);
  CheckItemRing<TB64Fifo, std::uint64_t>(&TB64Fifo::WrB64, &TB64Fifo::RdB64, &TB64Fifo::PkB64,
                                         0xFEDCBA9876543210ull);
}

TEST(BufPacket16, PacketsAreStoredWholeOrNotAtAll) {
  TBufPacket16 q(10, 3, true);
  EXPECT_EQ(q.DataSize(), 10u);
  EXPECT_EQ(q.Size(), 3u);
  auto a = Seq(6);
  ASSERT_TRUE(q.WrPacket(a.data(), 6, 0x1111));
  // More bytes than the data ring has free: refused, nothing changes, no flag.
  EXPECT_FALSE(q.WrPacket(a.data(), 5, 0x2222));
  EXPECT_EQ(q.Count(), 1u);
  EXPECT_EQ(q.DataCount(), 6u);
  // An empty packet uses an entry in the length ring but no bytes, and its null source must be
  // accepted. The four bytes after it then fill the data ring exactly.
  ASSERT_TRUE(q.WrPacket(nullptr, 0, 0x3333));  // empty packet
  ASSERT_TRUE(q.WrPacket(a.data(), 4, 0x4444));
  EXPECT_EQ(q.DataAvail(), 0u);
  // Length ring full.
  EXPECT_FALSE(q.WrPacket(a.data(), 0, 0x5555));
  EXPECT_EQ(q.Avail(), 0u);

  std::uint16_t len = 0, info = 0;
  ASSERT_TRUE(q.PkPacket(len, info));
  EXPECT_EQ(len, 6);
  EXPECT_EQ(info, 0x1111);
  std::vector<std::uint8_t> buf(q.MaxPacket());
  ASSERT_EQ(q.RdPacket(buf.data(), info), 6);
  EXPECT_EQ(info, 0x1111);
  EXPECT_EQ(0, std::memcmp(buf.data(), a.data(), 6));
  // The return value 0 here means an empty packet, not an empty queue; the info word 0x3333 and
  // the remaining count show the difference.
  EXPECT_EQ(q.RdPacket(buf.data(), info), 0);
  EXPECT_EQ(info, 0x3333);
  EXPECT_EQ(q.Count(), 1u);
  ASSERT_EQ(q.RdPacket(buf.data(), info), 4);  // wrapped around the data ring
  EXPECT_EQ(info, 0x4444);
  EXPECT_EQ(0, std::memcmp(buf.data(), a.data(), 4));

  // Nonzero starting values prove that reading and peeking an empty queue overwrite the outputs
  // with 0.
  info = 77;
  EXPECT_EQ(q.RdPacket(buf.data(), info), 0);
  EXPECT_EQ(info, 0);
  len = info = 9;
  EXPECT_FALSE(q.PkPacket(len, info));
  EXPECT_EQ(len, 0);
  EXPECT_EQ(info, 0);
}

TEST(BufPacket16, ResetEmptiesAllThreeRings) {
  TBufPacket16 q(16, 4, false);
  std::uint8_t b[5] = {};
  ASSERT_TRUE(q.WrPacket(b, 5, 1));
  q.Reset();
  EXPECT_EQ(q.Count(), 0u);
  EXPECT_EQ(q.DataCount(), 0u);
  EXPECT_EQ(q.MaxPacket(), 16u);
  // Lengths are 16-bit, so a larger data ring does not raise the longest packet above 65535.
  TBufPacket16 big(100000, 1, false);
  EXPECT_EQ(big.MaxPacket(), 65535u);
}

// Two producers and one consumer on one packet queue: every packet arrives whole, with its own
// length and info, and each producer's packets in the order it wrote them.
TEST(FifoConcurrency, TwoProducersLoseAndMixNothing) {
  TBufPacket16 q(512, 16, true);
  constexpr int kPerProducer = 3000;
  auto producer = [&q](std::uint16_t id) {
    std::uint8_t pkt[40];
    for (int i = 0; i < kPerProducer;) {
      // Lengths run from 1 to 39, which fits pkt, and vary so that packets cross the end of the
      // data ring at changing places.
      const std::uint16_t len = static_cast<std::uint16_t>(1 + (i * 7 + id) % 39);
      for (int k = 0; k < len; ++k) pkt[k] = static_cast<std::uint8_t>(id * 100 + i + k);
      // The top two bits carry the producer and the low 14 the sequence number; 3000 packets stay
      // below 16384, so numbers do not repeat. Producer 2 with i 5 gives 0x8005.
      const std::uint16_t info = static_cast<std::uint16_t>((id << 14) | (i & 0x3FFF));
      // i advances only on success, so a refused packet is rebuilt identically and tried again.
      if (q.WrPacket(pkt, len, info)) ++i;
      else std::this_thread::yield();
    }
  };
  std::thread p1(producer, 1), p2(producer, 2);
  int next[3] = {0, 0, 0};
  int bad = 0;
  std::vector<std::uint8_t> buf(q.MaxPacket());
  while (next[1] < kPerProducer || next[2] < kPerProducer) {
    std::uint16_t info = 0;
    std::uint16_t pl = 0, pi = 0;
    // With a single consumer, the packet seen by this peek is still the oldest when RdPacket runs.
    if (!q.PkPacket(pl, pi)) {
      std::this_thread::yield();
      continue;
    }
    const std::uint16_t len = q.RdPacket(buf.data(), info);
    const int id = info >> 14;
    const int i = info & 0x3FFF;
    // The id is checked first because it indexes next. The expected length is recomputed from the
    // consumer's own counter, so a length paired with another packet's info is caught.
    if (id < 1 || id > 2 || i != (next[id] & 0x3FFF) ||
        len != 1 + (next[id] * 7 + id) % 39) {
      ++bad;
      break;
    }
    for (int k = 0; k < len; ++k)
      if (buf[k] != static_cast<std::uint8_t>(id * 100 + next[id] + k)) ++bad;
    ++next[id];
  }
  p1.join();
  p2.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(q.Count(), 0u);
  EXPECT_EQ(q.DataCount(), 0u);
}

// A byte ring and a 64-bit ring shared by a writer and a reader thread.
TEST(FifoConcurrency, ByteAndWordRingsKeepOrderAcrossThreads) {
  TBufFifo bytes(64, true);
  TB64Fifo words(8, true);
  constexpr std::uint32_t kBytes = 20000;
  constexpr std::uint64_t kWords = 5000;
  std::thread w([&] {
    std::uint32_t sent = 0;
    std::uint64_t word = 0;
    while (sent < kBytes || word < kWords) {
      if (sent < kBytes) {
        std::uint8_t blk[13];
        const std::uint32_t n = std::min<std::uint32_t>(13, kBytes - sent);
        for (std::uint32_t k = 0; k < n; ++k) blk[k] = static_cast<std::uint8_t>(sent + k);
        // A refused block leaves sent unchanged and is offered again whole. As the write is not a
        // cutting one, these refusals do not set the flag, which the final check relies on.
        if (bytes.WrDatas(blk, n, false)) sent += n;
      }
      // The factor repeats the index in both 32-bit halves, so word 3 becomes 0x0000000300000003
      // and a value mixed from two items would be noticed.
      if (word < kWords && words.WrB64(word * 0x100000001ull)) ++word;
    }
  });
  std::uint32_t got = 0;
  std::uint64_t gotWords = 0;
  bool ok = true;
  while (got < kBytes || gotWords < kWords) {
    std::uint8_t blk[17];
    // Reads of up to 17 bytes against writes of 13 make block borders drift, so order is checked
    // byte by byte through got. An empty ring gives n 0 and the loop just polls again.
    const std::uint32_t n = bytes.RdDatas(blk, 17);
    for (std::uint32_t k = 0; k < n; ++k) ok &= blk[k] == static_cast<std::uint8_t>(got + k);
    got += n;
    std::uint64_t v;
    if (words.RdB64(v)) {
      ok &= v == gotWords * 0x100000001ull;
      ++gotWords;
    }
  }
  w.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(bytes.GetError(), 0);
}

}  // namespace
}  // namespace orv
