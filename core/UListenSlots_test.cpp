#include "core/UListenSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/DateTime.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

// Stands in for the GSM 06.10 encoder: records the frames it was given and completes a block on
// every `every`-th step (the real encoder completes one per pair of frames). The block carries the
// step's number, so the ring order can be checked.
class FakeEncoder final : public TSpyEncoder {
 public:
  explicit FakeEncoder(int every = 1) : every_(every) {}
  bool Encode(std::uint8_t* context, int mode, const std::uint8_t* frame,
              std::uint8_t* block) const override {
    std::uint32_t steps;
    std::memcpy(&steps, context, 4);  // the slot's own encoder state
    ++steps;
    std::memcpy(context, &steps, 4);
    frames.emplace_back(frame, frame + kSpyFrameBytes);
    modes.push_back(mode);
    if (steps % every_ != 0) return false;
    std::memset(block, 0, kSpyBlockBytes);
    std::memcpy(block, &steps, 4);
    return true;
  }
  mutable std::vector<std::vector<std::uint8_t>> frames;
  mutable std::vector<int> modes;

 private:
  int every_;
};

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
  return v;
}

class ListenSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint8_t s = 1; s <= kSpySlotCount; ++s) ClearSpySession(s);
  }
  test::ManualClock clock_{46000, 100000};
};

TEST_F(ListenSlotsTest, FeedingTakesAudioOnlyWhenItFits) {
  struct Case {
    const char* name;
    std::uint16_t incoming;
    std::uint16_t countAfter;  // 1,000 waited; six 160-byte steps take 960
  };
  const Case cases[] = {
      {"24 bytes onto 1,000 are taken", 24, 64},
      {"30 bytes onto 1,000 are refused", 30, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(OpenSpySession("client-1", 0, "", 17), 1);
    const auto waiting = Bytes(1000);
    ASSERT_TRUE(AppendSpyAudio(1, waiting.data(), 1000));
    ASSERT_TRUE(AddSpyAudioCount(1, 1000));
    FakeEncoder enc;
    const auto in = Bytes(c.incoming, 200);
    FeedSpyAudio(17, in.data(), c.incoming, enc);
    EXPECT_EQ(enc.frames.size(), 6u);
    EXPECT_EQ(GetSpyAudioCount(1), c.countAfter);
    // What stays is the end of the waiting bytes, then what was taken.
    std::vector<std::uint8_t> rest(c.countAfter);
    ASSERT_TRUE(PeekSpyAudio(1, 0, rest.data(), c.countAfter));
    std::vector<std::uint8_t> expect(waiting.begin() + 960, waiting.end());
    if (c.countAfter == 64) expect.insert(expect.end(), in.begin(), in.end());
    EXPECT_EQ(rest, expect);
    ASSERT_TRUE(CloseSpySession("client-1"));
  }
}

TEST_F(ListenSlotsTest, EncoderStepsAndLeftovers) {
  struct Case {
    const char* name;
    std::uint16_t bytes;
    std::size_t steps;
    std::uint16_t left;
  };
  const Case cases[] = {
      {"480 bytes: three steps, nothing left", 480, 3, 0},
      {"500 bytes: three steps, 20 at the front", 500, 3, 20},
      {"159 bytes wait", 159, 0, 159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(OpenSpySession("c", 0, "", 3), 1);
    FakeEncoder enc;
    const auto in = Bytes(c.bytes);
    FeedSpyAudio(3, in.data(), c.bytes, enc);
    ASSERT_EQ(enc.frames.size(), c.steps);
    for (std::size_t k = 0; k < c.steps; ++k)
      EXPECT_EQ(enc.frames[k], std::vector<std::uint8_t>(in.begin() + 160 * k, in.begin() + 160 * (k + 1)));
    EXPECT_EQ(GetSpyAudioCount(1), c.left);
    std::vector<std::uint8_t> rest(c.left);
    ASSERT_TRUE(PeekSpyAudio(1, 0, rest.data(), c.left));
    EXPECT_EQ(rest, std::vector<std::uint8_t>(in.end() - c.left, in.end()));
    EXPECT_EQ(GetSpyBlockCount(1), c.steps);
    CloseSpySession("c");
  }
}

TEST_F(ListenSlotsTest, EncoderModeFollowsVariantAndOnlyListenersAreFed) {
  ASSERT_EQ(OpenSpySession("a", 0, "", 5), 1);
  ASSERT_EQ(OpenSpySession("b", 0, "", 6), 2);
  ASSERT_EQ(OpenSpySession("c", 1, "sekretariat", 0), 3);  // the CTI engine gives the source
  SetSpyEncoderVariant(2, 1);
  FakeEncoder enc(2);
  const auto in = Bytes(320);
  FeedSpyAudio(5, in.data(), 320, enc);
  FeedSpyAudio(6, in.data(), 320, enc);
  EXPECT_EQ(enc.modes, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(GetSpyBlockCount(1), 1);  // two frames make one block
  EXPECT_EQ(GetSpyBlockCount(2), 1);
  EXPECT_EQ(GetSpyBlockCount(3), 0);
  EXPECT_EQ(GetSpyTarget(3), "sekretariat");
  EXPECT_EQ(GetSpySourceChannel(3), 0);
}

TEST_F(ListenSlotsTest, FullRingKeepsItsBlocks) {
  ASSERT_EQ(OpenSpySession("x", 0, "", 8), 1);
  FakeEncoder enc;
  const auto frame = Bytes(160);
  for (int i = 0; i < 256; ++i) FeedSpyAudio(8, frame.data(), 160, enc);
  EXPECT_EQ(GetSpyBlockCount(1), 256);
  FeedSpyAudio(8, frame.data(), 160, enc);  // completes block 257: not stored
  EXPECT_EQ(GetSpyBlockCount(1), 256);
  std::uint8_t b[kSpyBlockBytes];
  EXPECT_FALSE(PutSpyBlock(1, b));
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(FetchSpyBlocks("x", out));
  ASSERT_EQ(out.size(), 256 * kSpyBlockBytes);
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t step;
    std::memcpy(&step, out.data() + i * kSpyBlockBytes, 4);
    EXPECT_EQ(step, i + 1);  // the oldest first, none overwritten
  }
  EXPECT_EQ(GetSpyBlockCount(1), 0);
  EXPECT_FALSE(GetSpyBlock(1, b));
}

TEST_F(ListenSlotsTest, RingIndicesWrapAround) {
  std::uint8_t block[kSpyBlockBytes]{};
  std::uint8_t out[kSpyBlockBytes];
  // 256 puts and 256 gets, three times over: every block comes back in order.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 256; ++i) {
      block[0] = static_cast<std::uint8_t>(i);
      block[64] = static_cast<std::uint8_t>(round);
      ASSERT_TRUE(PutSpyBlock(4, block));
    }
    for (int i = 0; i < 256; ++i) {
      ASSERT_TRUE(GetSpyBlock(4, out));
      ASSERT_EQ(out[0], i);
      ASSERT_EQ(out[64], round);
    }
  }
  // Interleaved across the wrap point.
  for (int i = 0; i < 300; ++i) {
    block[0] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(PutSpyBlock(4, block));
    ASSERT_TRUE(GetSpyBlock(4, out));
    ASSERT_EQ(out[0], block[0]);
  }
  EXPECT_EQ(GetSpyBlockCount(4), 0);
}

TEST_F(ListenSlotsTest, SessionsTakeFreeOrLapsedSlots) {
  for (int i = 1; i <= 8; ++i) ASSERT_EQ(OpenSpySession("k" + std::to_string(i), 0, "", 1), i);
  EXPECT_EQ(OpenSpySession("k9", 0, "", 1), 0);  // all in use

  // Slot 3's client keeps fetching, the others do not.
  clock_.SetTick(clock_.TickMs() + 2000);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(FetchSpyBlocks("k3", out));
  clock_.SetTick(clock_.TickMs() + 500);  // the others' deadlines are now, not passed
  EXPECT_EQ(OpenSpySession("k9", 0, "", 1), 0);
  clock_.SetTick(clock_.TickMs() + 1);  // passed
  EXPECT_EQ(OpenSpySession("k9", 0, "", 2), 1);
  EXPECT_EQ(GetSpyOwner(1), "k9");
  EXPECT_EQ(GetSpySourceChannel(1), 2);
  EXPECT_EQ(GetSpyDeadline(1), static_cast<std::uint32_t>(clock_.TickMs() + kSpyLeaseMs));
  EXPECT_EQ(OpenSpySession("k10", 0, "", 1), 2);
  EXPECT_EQ(OpenSpySession("k11", 0, "", 1), 4);  // slot 3 is still fetched within its lease
}

TEST_F(ListenSlotsTest, OpeningTwiceLeavesOneSlot) {
  ASSERT_EQ(OpenSpySession("other", 0, "", 1), 1);
  ASSERT_EQ(OpenSpySession("me", 0, "", 10), 2);
  ASSERT_TRUE(PutSpyBlock(2, std::vector<std::uint8_t>(65, 1).data()));
  ASSERT_EQ(OpenSpySession("me", 0, "", 11), 2);
  int mine = 0;
  for (std::uint8_t s = 1; s <= 8; ++s) mine += GetSpyOwner(s) == "me";
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(GetSpySourceChannel(2), 11);
  EXPECT_EQ(GetSpyBlockCount(2), 0);  // a new session starts empty
  ASSERT_TRUE(CloseSpySession("me"));
  EXPECT_EQ(GetSpyOwner(2), "");
  EXPECT_FALSE(CloseSpySession("me"));
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(FetchSpyBlocks("me", out));
}

TEST_F(ListenSlotsTest, LongOwnerFindsItsSlot) {
  const std::string owner = "192.168.100.200:65535#7";  // 23 characters, 21 stored
  ASSERT_EQ(OpenSpySession(owner, 0, "", 1), 1);
  EXPECT_EQ(GetSpyOwner(1), owner.substr(0, 21));
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(FetchSpyBlocks(owner, out));
  EXPECT_TRUE(CloseSpySession(owner));
}

TEST_F(ListenSlotsTest, LeaseAcrossTickWrap) {
  clock_.SetTick(0xFFFFFF00ull);  // the 32-bit tick wraps within the lease
  ASSERT_EQ(OpenSpySession("w", 0, "", 1), 1);
  clock_.SetTick(clock_.TickMs() + 2000);
  EXPECT_EQ(OpenSpySession("v", 0, "", 1), 2);  // slot 1 still in use
  clock_.SetTick(clock_.TickMs() + 501);
  ClearSpySession(2);
  EXPECT_EQ(OpenSpySession("v", 0, "", 1), 1);  // now lapsed
}

TEST_F(ListenSlotsTest, OutOfRangeIsRefused) {
  EXPECT_EQ(OpenSpySession("", 0, "", 1), 0);
  EXPECT_EQ(OpenSpySession("a", 0, "", 0), 0);
  EXPECT_EQ(OpenSpySession("a", 0, "", 257), 0);
  EXPECT_EQ(OpenSpySession("a", 3, "", 1), 0);
  std::uint8_t b[kSpyAudioSize + 1]{};
  for (std::uint8_t s : {0, 9, 255}) {
    EXPECT_FALSE(AppendSpyAudio(s, b, 1));
    EXPECT_FALSE(PutSpyBlock(s, b));
    EXPECT_FALSE(GetSpyBlock(s, b));
    SetSpyOwner(s, "x");
    EXPECT_EQ(GetSpyOwner(s), "");
  }
  EXPECT_FALSE(AppendSpyAudio(1, b, kSpyAudioSize + 1));
  EXPECT_FALSE(AddSpyAudioCount(1, kSpyAudioSize + 1));
  EXPECT_FALSE(SubSpyAudioCount(1, 1));
  EXPECT_FALSE(PeekSpyAudio(1, 1000, b, 25));
  ASSERT_TRUE(AddSpyAudioCount(1, 100));
  EXPECT_FALSE(DropSpyAudio(1, 925));
  SetSpySourceChannel(1, 300);
  EXPECT_EQ(GetSpySourceChannel(1), 0);
}

TEST(ListenSlotsConcurrency, FeedingWhileClientsOpenFetchAndClose) {
  for (std::uint8_t s = 1; s <= kSpySlotCount; ++s) ClearSpySession(s);
  FakeEncoder* encoders[2] = {new FakeEncoder(2), new FakeEncoder(2)};
  std::atomic<bool> stop{false};
  std::vector<std::thread> feeders;
  for (int f = 0; f < 2; ++f) {
    feeders.emplace_back([&, f] {
      const auto in = Bytes(240);
      // The fake encoder's records are not shared: each feeder has its own and trims them.
      while (!stop) {
        FeedSpyAudio(static_cast<std::uint16_t>(1 + f), in.data(), 240, *encoders[f]);
        encoders[f]->frames.clear();
        encoders[f]->modes.clear();
      }
    });
  }
  std::vector<std::thread> clients;
  for (int c = 0; c < 3; ++c) {
    clients.emplace_back([c] {
      const std::string owner = "client" + std::to_string(c);
      std::vector<std::uint8_t> out;
      for (int i = 0; i < 500; ++i) {
        OpenSpySession(owner, 0, "", static_cast<std::uint16_t>(1 + (i + c) % 2));
        out.clear();
        FetchSpyBlocks(owner, out);
        ASSERT_EQ(out.size() % kSpyBlockBytes, 0u);
        if (i % 3 == 0) CloseSpySession(owner);
      }
    });
  }
  for (auto& t : clients) t.join();
  stop = true;
  for (auto& t : feeders) t.join();
  for (auto* e : encoders) delete e;
}

}  // namespace
}  // namespace orv
