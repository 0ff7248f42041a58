#include "k5/UK5Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

std::vector<std::uint8_t> Reply(std::uint8_t b1, std::uint8_t cmd, std::vector<std::uint8_t> data,
                                std::uint8_t seq) {
  std::vector<std::uint8_t> f;
  f.reserve(data.size() + 6);
  f.push_back(0xD5);
  f.push_back(b1);
  f.push_back(static_cast<std::uint8_t>(cmd | 0x80));
  f.push_back(static_cast<std::uint8_t>(data.size()));
  for (std::uint8_t b : data) f.push_back(b);
  f.push_back(seq);
  f.push_back(K5FrameChecksum(f.data(), f.size()));
  return f;
}

void Reseal(std::vector<std::uint8_t>& f) { f.back() = K5FrameChecksum(f.data(), f.size() - 1); }

TEST(K5Frame, RequestBytes) {
  std::uint8_t out[kK5MaxFrame];
  ASSERT_EQ(BuildK5Frame(0x22, 0, nullptr, 0, 0x07, out), 6u);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6),
            (std::vector<std::uint8_t>{0xD5, 0x00, 0x22, 0x00, 0x07, 0x53}));

  const std::uint8_t data[3] = {0xFF, 0x01, 0x80};
  ASSERT_EQ(BuildK5Frame(0x10, 0x8F, data, 3, 0xFF, out), 9u);
  // 0x55 + D5 + 8F + 10 + 03 + FF + 01 + 80 + FF = 0x44B
  EXPECT_EQ(out[8], 0x4B);
  EXPECT_EQ(out[7], 0xFF);
}

TEST(K5Frame, GoodReplyCopiesItsData) {
  TK5SeqState seq;
  std::uint8_t data[32] = {};
  std::size_t n = 0;
  const auto r = Reply(5, 0x20, {1, 2, 3}, 0x40);
  EXPECT_EQ(CheckK5Reply(r.data(), r.size(), 5, 0x20, seq, data, sizeof data, &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(data[2], 3);
  EXPECT_TRUE(seq.SecSync);
  EXPECT_EQ(seq.NrSecIn, 0x41);
}

TEST(K5Frame, EveryCheckHasItsCode) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>&);
    std::int32_t code;
  };
  const Case cases[] = {
      {"checksum", [](auto& f) { f.back() ^= 1; }, kK5ErrChecksum},
      {"start byte", [](auto& f) { f[0] = 0xD4; Reseal(f); }, kK5ErrStart},
      {"echo without bit 7", [](auto& f) { f[2] &= 0x7F; Reseal(f); }, kK5ErrEcho},
      {"other command", [](auto& f) { f[2] = 0xA1; Reseal(f); }, kK5ErrEcho},
      {"other B1", [](auto& f) { f[1] = 6; Reseal(f); }, kK5ErrEcho},
      {"sequence", [](auto& f) { f[f.size() - 2] = 9; Reseal(f); }, kK5ErrSequence},
      {"one byte", [](auto& f) { f.resize(1); }, kK5ErrNoReply},
      {"nothing", [](auto& f) { f.clear(); }, kK5ErrNoReply},
      {"too short for the echo", [](auto& f) { f = {0xD5, 5, 0}; Reseal(f); }, kK5ErrEcho},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Reply(5, 0x20, {1, 2}, 4);
    c.damage(f);
    TK5SeqState seq{4, true};
    std::uint8_t out[8];
    EXPECT_EQ(CheckK5Reply(f.data(), f.size(), 5, 0x20, seq, out, sizeof out, nullptr), c.code);
  }
}

TEST(K5Frame, SequenceMismatchResynchronisesOnTheNextReply) {
  TK5SeqState seq{5, true};
  auto r9 = Reply(0, 0x22, {}, 9);
  EXPECT_EQ(CheckK5Reply(r9.data(), r9.size(), 0, 0x22, seq, nullptr, 0, nullptr),
            kK5ErrSequence);
  EXPECT_FALSE(seq.SecSync);
  auto r10 = Reply(0, 0x22, {}, 10);
  EXPECT_EQ(CheckK5Reply(r10.data(), r10.size(), 0, 0x22, seq, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(seq.SecSync);
  EXPECT_EQ(seq.NrSecIn, 11);
  auto r255 = Reply(0, 0x22, {}, 11);
  EXPECT_EQ(CheckK5Reply(r255.data(), r255.size(), 0, 0x22, seq, nullptr, 0, nullptr), 0);
  EXPECT_EQ(seq.NrSecIn, 12);
}

TEST(K5Frame, CountByteNeverReadsPastTheReplyOrTheBuffer) {
  // A count byte of 200 in an 8-byte reply: only the two data bytes present are taken.
  auto f = Reply(0, 0x20, {0xAA, 0xBB}, 1);
  f[3] = 200;
  Reseal(f);
  TK5SeqState seq;
  std::uint8_t out[4] = {};
  std::size_t n = 0;
  EXPECT_EQ(CheckK5Reply(f.data(), f.size(), 0, 0x20, seq, out, sizeof out, &n), 0);
  EXPECT_EQ(n, 2u);
  // A buffer smaller than the data: cut to the buffer.
  auto g = Reply(0, 0x20, {1, 2, 3, 4, 5, 6}, 2);
  EXPECT_EQ(CheckK5Reply(g.data(), g.size(), 0, 0x20, seq, out, 4, &n), 0);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(out[3], 4);
}

}  // namespace
}  // namespace orv
