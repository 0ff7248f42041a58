// The demultiplexer and frame cutter: random streams of every kind, with garbage and reads split
// anywhere, against the reference reading of testdata/usb_cutter.py; and the cases that show
// each rule alone.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/TestSupport.h"
#include "x86/UUsbModules.h"

namespace orv::x86 {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Cut {
  std::string text;  // as the reference prints it
};

std::string Hex(std::span<const std::uint8_t> b) {
  std::string s;
  char h[3];
  for (const std::uint8_t x : b) {
    std::snprintf(h, sizeof h, "%02x", x);
    s += h;
  }
  return s;
}

std::string RunReceiver(char kind, std::uint16_t base, std::uint8_t ports, const std::vector<Bytes>& reads) {
  TUsbReceiver rx;
  rx.Configure(static_cast<std::uint8_t>(kind), base, ports);
  std::ostringstream out;
  for (const Bytes& r : reads) {
    rx.Demultiplex(r.data(), r.size());
    rx.Cut(0, [&](std::uint8_t ring, std::uint16_t channel, std::span<const std::uint8_t> f) {
      out << "F " << int(ring) << ' ' << channel << ' ' << Hex(f) << '\n';
    });
  }
  const TReceiveCounts& c = rx.counts;
  out << "C " << c.bytes << ' ' << c.syncErrors << ' ' << c.resyncs << ' ' << c.frameErrors << ' '
      << c.commands << ' ' << c.bufferFull << '\n';
  return out.str();
}

std::string RunReference(char kind, std::uint16_t base, std::uint8_t ports, const std::vector<Bytes>& reads) {
  test::TempDir dir;
  const std::string path = dir.path() + "reads.bin";
  {
    std::ofstream f(path, std::ios::binary);
    for (const Bytes& r : reads) {
      const std::uint32_t n = static_cast<std::uint32_t>(r.size());
      f.write(reinterpret_cast<const char*>(&n), 4);
      f.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
    }
  }
  std::string out;
  const int rc = test::RunPythonFile(test::SourceDir() + "x86/testdata/usb_cutter.py",
                                     {std::string(1, kind), std::to_string(base), std::to_string(ports), path}, &out);
  EXPECT_EQ(rc, 0);
  return out;
}

// A random frame: mostly good ones of the three classes, some of unknown commands, channel bytes
// partly outside the module, and some garbage bytes after it.
Bytes RandomFrame(std::mt19937& rng, std::uint8_t channelLimit) {
  std::uniform_int_distribution<int> pick(0, 99);
  const int p = pick(rng);
  std::uint8_t command;
  if (p < 55) command = static_cast<std::uint8_t>(std::array<int, 3>{0x10, 0x50, 0xA0}[rng() % 3] | (rng() % 16));
  else if (p < 85) command = static_cast<std::uint8_t>(0x90 | (rng() % 16));
  else command = static_cast<std::uint8_t>(std::array<int, 4>{0x00, 0x20, 0x70, 0xE5}[rng() % 4]);
  Bytes f{kSync, static_cast<std::uint8_t>(pick(rng) < 90 ? rng() % channelLimit : rng() % 256), command};
  if (FrameClassOf(command) == TFrameClass::Length || p >= 85) {
    const std::size_t n = pick(rng) < 95 ? rng() % 24 : rng() % 256;
    f.push_back(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) f.push_back(static_cast<std::uint8_t>(rng() % 4 == 0 ? kSync : rng()));
  }
  if (pick(rng) < 8)
    for (int i = rng() % 5; i >= 0; --i) f.push_back(static_cast<std::uint8_t>(rng()));
  return f;
}

// The bytes of a module of this kind sending these streams (index 0-3 cards, 4 the module's own;
// for kind 'O' with ports, 16 sub-streams and the module's), with garbage between the units.
Bytes Multiplex(char kind, std::uint8_t ports, std::vector<std::deque<std::uint8_t>> q, std::mt19937& rng) {
  Bytes out;
  auto empty = [&] {
    for (auto& x : q)
      if (!x.empty()) return false;
    return true;
  };
  while (!empty()) {
    if (rng() % 50 == 0) out.push_back(static_cast<std::uint8_t>(kind == 'O' ? 32 + rng() % 200 : rng() % 0xA0 & 0x5F));
    if (kind == 'O') {
      const std::size_t i = rng() % q.size();
      if (q[i].empty()) continue;
      std::uint8_t address;
      if (i == q.size() - 1) address = 255;
      else if (ports) address = static_cast<std::uint8_t>((i / 4) * 8 + (i % 4) * 2 + rng() % 2);
      else address = static_cast<std::uint8_t>(i * 8 + rng() % 8);
      out.push_back(address);
      out.push_back(q[i].front());
      q[i].pop_front();
      continue;
    }
    if (!q[4].empty() && rng() % 4 == 0) {
      out.push_back(0xB0);
      out.push_back(q[4].front());
      q[4].pop_front();
      continue;
    }
    if (kind == 'P') {
      if (q[0].empty()) continue;
      const std::size_t n = std::min<std::size_t>(1 + rng() % 4, q[0].size());
      std::uint8_t flags = 0;
      while (std::popcount(static_cast<unsigned>(flags)) < static_cast<int>(n)) flags |= static_cast<std::uint8_t>(1u << (rng() % 4));
      out.push_back(static_cast<std::uint8_t>(0xA0 | flags));
      for (std::size_t k = 0; k < n; ++k) {
        out.push_back(q[0].front());
        q[0].pop_front();
      }
      continue;
    }
    std::uint8_t flags = 0;
    for (int k = 0; k < 4; ++k)
      if (!q[k].empty() && rng() % 2) flags |= static_cast<std::uint8_t>(0x08 >> k);
    if (!flags) continue;
    out.push_back(static_cast<std::uint8_t>(0xA0 | flags | (rng() % 8 == 0 ? 0x10 : 0)));
    for (int k = 0; k < 4; ++k)
      if (flags & (0x08 >> k)) {
        out.push_back(q[k].front());
        q[k].pop_front();
      }
  }
  return out;
}

std::vector<Bytes> Split(const Bytes& all, std::mt19937& rng) {
  std::vector<Bytes> reads;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t n = std::min<std::size_t>(all.size() - at, 1 + rng() % (rng() % 4 == 0 ? 3 : 400));
    reads.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + n));
    at += n;
  }
  return reads;
}

TEST(UsbReceiver, RandomStreamsAgreeWithTheReference) {
  struct Kind {
    char kind;
    std::uint8_t ports;
    std::uint16_t base;
  } kinds[] = {{'N', 0, 0}, {'N', 0, 224}, {'P', 0, 32}, {'O', 0, 64}, {'O', 0x05, 96}, {'O', 0x0F, 0}};
  for (const Kind& k : kinds) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::mt19937 rng(seed * 7919 + static_cast<unsigned>(k.kind) + k.ports);
      const bool subs = k.kind == 'O' && k.ports;
      std::vector<std::deque<std::uint8_t>> q(k.kind == 'O' ? (subs ? 17 : 5) : 5);
      for (int i = 0; i < 300; ++i) {
        std::size_t s = rng() % q.size();
        if (k.kind == 'P' && s != 4) s = 0;  // one card stream and the module's
        const std::uint8_t limit = k.kind == 'P' && s == 0 ? 36 : (subs && s < 16 ? 3 : 10);
        for (const std::uint8_t b : RandomFrame(rng, limit)) q[s].push_back(b);
      }
      // Cards whose port switch is off take their frames straight (sub-streams 4c..4c+3 of such a
      // card are folded into its ring).
      if (subs)
        for (int card = 0; card < 4; ++card)
          if (!(k.ports & (1u << card)))
            for (int j = 1; j < 4; ++j) q[card * 4 + j].clear();
      const Bytes stream = Multiplex(k.kind, k.ports, q, rng);
      const std::vector<Bytes> reads = Split(stream, rng);
      const std::string mine = RunReceiver(k.kind, k.base, k.ports, reads);
      const std::string ref = RunReference(k.kind, k.base, k.ports, reads);
      EXPECT_EQ(mine, ref) << "kind " << k.kind << " ports " << int(k.ports) << " seed " << seed;
      EXPECT_GT(std::count(mine.begin(), mine.end(), '\n'), 50) << "the stream carried frames";
    }
  }
}

// Kind 'P': every announced byte goes to ring 1; the stream of a card is easy to write by hand.
std::vector<Bytes> PriReads(std::initializer_list<Bytes> parts) {
  std::vector<Bytes> reads;
  for (const Bytes& p : parts) {
    Bytes r;
    for (const std::uint8_t b : p) {
      r.push_back(0xA8);
      r.push_back(b);
    }
    reads.push_back(r);
  }
  return reads;
}

struct Seen {
  std::vector<std::pair<std::uint16_t, Bytes>> frames;
  TReceiveCounts counts;
};

Seen Feed(char kind, std::uint8_t ports, const std::vector<Bytes>& reads) {
  TUsbReceiver rx;
  rx.Configure(static_cast<std::uint8_t>(kind), 32, ports);
  Seen s;
  for (const Bytes& r : reads) {
    rx.Demultiplex(r.data(), r.size());
    rx.Cut(5000, [&](std::uint8_t, std::uint16_t c, std::span<const std::uint8_t> f) { s.frames.push_back({c, Bytes(f.begin(), f.end())}); });
  }
  s.counts = rx.counts;
  return s;
}

TEST(UsbReceiver, EachRuleAlone) {
  // A frame split across two reads is cut when the second completes it.
  Seen s = Feed('P', 0, PriReads({{0xD5, 3, 0x11, 2, 0xAA}, {0xBB, 0xD5, 3, 0x91}}));
  ASSERT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.frames[0].first, 36);  // channel byte 3 of module 2
  EXPECT_EQ(s.frames[0].second, (Bytes{0xD5, 3, 0x11, 2, 0xAA, 0xBB}));
  // Garbage between two frames costs one frame error; the next frame is still taken.
  s = Feed('P', 0, PriReads({{0xD5, 0, 0x91, 1, 2, 3, 0xD5, 1, 0x90}}));
  EXPECT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.counts.frameErrors, 1u);
  // A command of no class after a sync byte is one resync and one byte lost.
  s = Feed('P', 0, PriReads({{0xD5, 0, 0x91, 0xD5, 0, 0x40, 0xD5, 2, 0x92}}));
  EXPECT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.counts.resyncs, 1u);
  EXPECT_EQ(s.counts.frameErrors, 0u);
  // A channel frame for a channel outside the module is dropped as a frame error; a module
  // frame on it is taken without a channel.
  s = Feed('P', 0, PriReads({{0xD5, 40, 0x91, 0xD5, 40, 0x9B}}));
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].first, 0);
  EXPECT_EQ(s.frames[0].second[2], 0x9B);
  EXPECT_EQ(s.counts.frameErrors, 1u);
  // Kind 'O' with a card's switch off: its pairs go straight into the card's ring.
  s = Feed('O', 0x00, {{9, 0xD5, 9, 7, 9, 0x91}});
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].first, 32 + 7 + 8 + 1);
  // With the switch on, pair (10, 11) of card 2 is sub-stream 1: its channel byte 1 is 11.
  s = Feed('O', 0x02, {{10, 0xD5, 10, 1, 10, 0x91}});
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].first, 32 + 8 + 3 + 1);
  // Kind 'N': the header's highest flag is served first; 0x10 alone carries one module byte.
  s = Feed('N', 0, {{0xAC, 0xD5, 0xD5, 0xAC, 1, 2, 0xAC, 0x91, 0x91, 0xB0, 0xD5, 0xB0, 0, 0xB0, 0x9B, 0x33}});
  ASSERT_EQ(s.frames.size(), 3u);
  EXPECT_EQ(s.frames[0].first, 32 + 1 + 1);
  EXPECT_EQ(s.frames[1].first, 32 + 8 + 2 + 1);
  EXPECT_EQ(s.frames[2].second, (Bytes{0xD5, 0, 0x9B}));
  EXPECT_EQ(s.counts.syncErrors, 1u);
}

TEST(UsbReceiver, NoRingHoldsMoreThanItsSize) {
  // A frame announcing 255 data bytes waits with its head; a full read behind it does not fit.
  Bytes head{0xD5, 0, 0x11, 0xFF};
  Bytes big;
  for (std::size_t i = 0; i < kFrameRingBytes; ++i) big.push_back(0x11);
  std::vector<Bytes> reads = PriReads({head});
  Bytes r;
  for (const std::uint8_t b : big) {
    r.push_back(0xA8);
    r.push_back(b);
  }
  reads.push_back(r);
  TUsbReceiver rx;
  rx.Configure('P', 0, 0);
  for (const Bytes& x : reads) {
    rx.Demultiplex(x.data(), x.size());
    EXPECT_LE(rx.RingCount(1), kFrameRingBytes);
  }
  EXPECT_EQ(rx.counts.bufferFull, 4u);
  EXPECT_EQ(rx.RingCount(1), kFrameRingBytes);
}

}  // namespace
}  // namespace orv::x86
