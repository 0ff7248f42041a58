#include "k6/UK6Stream.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Seq(std::size_t n, std::uint8_t first = 1) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Frame(std::uint8_t stream, std::uint8_t rozk, std::uint8_t chan, const Bytes& data,
            std::uint8_t ouProt) {
  std::uint8_t buf[kK6FrameBuf];
  const std::size_t n = FrameK6Command(stream, rozk, chan, static_cast<std::uint16_t>(data.size()),
                                       data.data(), ouProt, buf);
  return Bytes(buf, buf + n);
}

TEST(K6Framing, CountsAndEnvelopes) {
  struct Case {
    const char* name;
    std::uint8_t stream, ouProt;
    std::size_t n;
    Bytes header;  // everything before the data
  } const cases[] = {
      {"system, 254 bytes: one-byte count", 5, 0, 254, {0xD5, 0x84, 0x03, 254}},
      {"system, 255 bytes: escaped count", 5, 0, 255, {0xD5, 0x84, 0x03, 255, 0x00, 0xFF}},
      {"system, none", 7, 0, 0, {0xD5, 0x84, 0x03, 0}},
      {"protocol-0 card, 251 bytes: n + 4 = 255 escapes the envelope",
       2, 0, 251, {0xD5, 0xF0, 2, 255, 0x00, 0xFF, 0xD5, 0x84, 0x03, 251}},
      {"protocol-0 card, 250 bytes: both counts one byte",
       2, 0, 250, {0xD5, 0xF0, 2, 254, 0xD5, 0x84, 0x03, 250}},
      {"protocol-0 card, 255-byte DTMF: envelope n + 6 = 261",
       0, 0, 255, {0xD5, 0xF0, 0, 255, 0x01, 0x05, 0xD5, 0x84, 0x03, 255, 0x00, 0xFF}},
      {"protocol-8 card: mask byte 0, envelope n + 5",
       4, 8, 10, {0xD5, 0xF0, 4, 15, 0xD5, 0x00, 0x84, 0x03, 10}},
      {"protocol-8 card, 255 bytes: envelope n + 7",
       1, 8, 255, {0xD5, 0xF0, 1, 255, 0x01, 0x06, 0xD5, 0x00, 0x84, 0x03, 255, 0x00, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = Seq(c.n);
    EXPECT_EQ(Frame(c.stream, 0x84, 3, data, c.ouProt), Cat({c.header, data}));
  }
}

TEST(K6Framing, NothingForCardsThatTakeNoCommandsOrFramesThatDoNotFit) {
  EXPECT_TRUE(Frame(0, 0x81, 1, {}, 16).empty());
  EXPECT_TRUE(Frame(3, 0x81, 1, {}, 2).empty());
  // The largest payload of any code fits; a block beyond the framing buffer is not sent.
  EXPECT_EQ(Frame(5, 0xA1, 0, Seq(2048), 0).size(), 2048u + 6);
  EXPECT_EQ(Frame(0, 0xA1, 0, Seq(2048), 8).size(), 2048u + 7 + 6);
  EXPECT_TRUE(Frame(5, 0xA1, 0, Seq(4093), 0).empty());
  EXPECT_TRUE(Frame(0, 0xA1, 0, Seq(4090), 0).empty());
}

TEST(K6Framing, DataEnvelopeHeader) {
  std::uint8_t h[6];
  ASSERT_EQ(FrameK6DataHeader(2, 100, h), 4u);
  EXPECT_EQ(Bytes(h, h + 4), (Bytes{0xD5, 0xF0, 2, 100}));
  ASSERT_EQ(FrameK6DataHeader(2, 300, h), 6u);
  EXPECT_EQ(Bytes(h, h + 6), (Bytes{0xD5, 0xF0, 2, 255, 0x01, 0x2C}));
}

TEST(K6Framing, MaskCount) {
  EXPECT_EQ(CountMaskMatches(0), 0);
  EXPECT_EQ(CountMaskMatches(0x0005), 2);
  EXPECT_EQ(CountMaskMatches(0xFFFF), 16);
  EXPECT_EQ(CountMaskMatches(0x8001), 2);
}

TEST(K6OutRing, RefusesWhatDoesNotFitAndWraps) {
  TK6OutRing ring;
  std::lock_guard lock(ring.CriticTx);
  const Bytes big = Seq(65535);
  EXPECT_TRUE(ring.InsertCommand(big.data(), 0));  // empty block: nothing, success
  EXPECT_EQ(ring.Count(), 0u);
  EXPECT_TRUE(ring.InsertCommand(big.data(), 65534));
  EXPECT_FALSE(ring.InsertCommand(big.data(), 2));  // 65,534 + 2 + 1 > 65,536
  EXPECT_EQ(ring.Count(), 65534u);
  EXPECT_TRUE(ring.InsertCommand(big.data(), 1));  // the ring holds at most 65,535
  EXPECT_FALSE(ring.InsertCommand(big.data(), 1));
  std::vector<std::uint8_t> out(65536);
  EXPECT_EQ(ring.TakeChunk(out.data(), 512), 512u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[511], static_cast<std::uint8_t>(512));
  // Drain to near the end, then a block that wraps comes out in two chunks.
  EXPECT_EQ(ring.TakeChunk(out.data(), 65536), 65535u - 512);
  EXPECT_EQ(ring.Count(), 0u);
  const Bytes w = Seq(10, 100);
  ASSERT_TRUE(ring.InsertCommand(w.data(), 10));  // written at 65,535 and wrapping to 0
  EXPECT_EQ(ring.TakeChunk(out.data(), 512), 1u);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(ring.TakeChunk(out.data(), 512), 9u);
  EXPECT_EQ(out[0], 101);
  EXPECT_EQ(out[8], 109);
  ring.Reset();
  EXPECT_EQ(ring.TakeChunk(out.data(), 512), 0u);
}

struct Got {
  std::uint8_t rozk, chan, b, c;
  Bytes data;
  bool operator==(const Got& o) const {
    return rozk == o.rozk && chan == o.chan && b == o.b && c == o.c && data == o.data;
  }
};

void PrintTo(const Got& g, std::ostream* os) {
  *os << "code " << int(g.rozk) << " chan " << int(g.chan) << " b " << int(g.b) << " c "
      << int(g.c) << " len " << g.data.size();
}

class Recorder : public TK6ReplySink {
 public:
  std::vector<Got> frames;
  std::vector<std::pair<std::uint8_t, Bytes>> audio;
  void DispatchReply(const TRoDec& d, std::uint8_t b, std::uint8_t c) override {
    ASSERT_LE(d.roCount, kK6MaxData);
    ASSERT_EQ(d.roIdx, d.roCount);
    frames.push_back({d.roRozk, d.roChan, b, c, Bytes(d.roData, d.roData + d.roCount)});
  }
  void AudioBlock(std::uint8_t u, const std::uint8_t* block) override {
    audio.emplace_back(u, Bytes(block, block + kK6AudioBlock));
  }
};

struct DecoderFixture {
  Recorder rec;
  TK6StreamDecoder dec{rec};
  TInstConf conf{};
  DecoderFixture() {
    // Slot 0: protocol 0, channels 0-7; slot 1: protocol 8 from channel 8; slot 2: protocol 16
    // from channel 16.
    conf.roSubProt[1] = 8;
    conf.roSubProt[2] = 16;
    conf.chCardStr[1] = 8;
    conf.chCardStr[2] = 16;
    dec.SetLayout(conf);
    dec.ResetProtocols();
  }
  void Feed(const Bytes& b) { dec.DecodeMain(b.data(), b.size()); }
  // Fed one byte at a time, so the block copy never runs.
  void FeedBytewise(const Bytes& b) {
    for (auto x : b) dec.DecodeMain(&x, 1);
  }
};

Bytes Envelope(std::uint8_t stream, const Bytes& inner) {
  std::uint8_t h[6];
  const std::size_t n = FrameK6DataHeader(stream, static_cast<std::uint16_t>(inner.size()), h);
  return Cat({Bytes(h, h + n), inner});
}

TEST(K6Decoder, ReplyExamples) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Got> frames;
  } const cases[] = {
      {"main-stream frame, bytes before the start skipped",
       {0x00, 0x12, 0xD5, 0xBB, 0x00, 0x00}, {{0xBB, 0, 0, 255, {}}}},
      {"channel keeps its low 5 bits", {0xD5, 0x99, 0xE3, 0x01, 0x42}, {{0x99, 3, 0, 255, {0x42}}}},
      {"0xD5 inside data is data", {0xD5, 0x1D, 0x00, 0x02, 0xD5, 0xD5, 0xD5, 0x90, 0, 0},
       {{0x1D, 0, 0, 255, {0xD5, 0xD5}}, {0x90, 0, 0, 255, {}}}},
      {"escaped count", Cat({{0xD5, 0xB2, 0x07, 255, 0x01, 0x00}, Seq(256)}),
       {{0xB2, 7, 0, 255, Seq(256)}}},
      {"escaped count 0 ends the frame", {0xD5, 0xB8, 0, 255, 0, 0, 0xD5, 0xBB, 0, 0},
       {{0xB8, 0, 0, 255, {}}, {0xBB, 0, 0, 255, {}}}},
      {"escaped count below 255", {0xD5, 0xB8, 0, 255, 0, 2, 7, 8}, {{0xB8, 0, 0, 255, {7, 8}}}},
      {"envelope of system stream 7", Envelope(7, {0xD5, 0xBB, 0x00, 0x00}), {{0xBB, 0, 1, 7, {}}}},
      {"0xF0 inside a sub-stream is an ordinary frame", Envelope(0, {0xD5, 0xF0, 0x01, 0x01, 0x09}),
       {{0xF0, 1, 1, 0, {9}}}},
      {"protocol-8 command frame", Envelope(1, {0xD5, 0x00, 0x91, 0x02, 0x00}), {{0x91, 2, 1, 1, {}}}},
      {"protocol-16 command frame", Envelope(2, {0xD5, 0x00, 0x00, 0x98, 0x04, 0x00}),
       {{0x98, 4, 1, 2, {}}}},
      {"frame longer than any payload is dropped whole",
       Cat({{0xD5, 0x50, 0, 255, 0x0B, 0xB8}, Bytes(3000, 0xD5), {0xD5, 0xBB, 0, 0}}),
       {{0xBB, 0, 0, 255, {}}}},
      {"envelope for a stream beyond 7 is dropped",
       Cat({Envelope(9, {0xD5, 0xBB, 0, 0}), Envelope(7, {0xD5, 0xBB, 0, 0})}), {{0xBB, 0, 1, 7, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      DecoderFixture f;
      f.Feed(c.stream);
      EXPECT_EQ(f.rec.frames, c.frames);
    }
    {
      DecoderFixture f;
      f.FeedBytewise(c.stream);
      EXPECT_EQ(f.rec.frames, c.frames) << "byte by byte";
    }
  }
}

TEST(K6Decoder, Protocol8AudioIsDemultiplexedBySlot) {
  DecoderFixture f;
  // Mask 0x05: slots 0 and 2 of card 1 (unit channels 8 and 10).
  f.Feed(Envelope(1, {0xD5, 0x05, 0x11, 0x22, 0x33, 0x44, 0xD5, 0x00, 0x91, 0x02, 0x00}));
  EXPECT_EQ(f.dec.AudioFill(8), 2);
  EXPECT_EQ(f.dec.AudioFill(10), 2);
  ASSERT_EQ(f.rec.frames.size(), 1u);
  EXPECT_EQ(f.rec.frames[0], (Got{0x91, 2, 1, 1, {}}));
  // Fill the blocks: 254 more cycles give exactly one block per channel.
  Bytes audio{0xD5, 0x05};
  for (int i = 0; i < 254; ++i) {
    audio.push_back(static_cast<std::uint8_t>(i % 200));  // no 0xD5 in the audio
    audio.push_back(static_cast<std::uint8_t>((i + 1) % 200));
  }
  f.Feed(Envelope(1, audio));
  ASSERT_EQ(f.rec.audio.size(), 2u);
  EXPECT_EQ(f.rec.audio[0].first, 8);
  EXPECT_EQ(f.rec.audio[1].first, 10);
  EXPECT_EQ(f.rec.audio[0].second[0], 0x11);
  EXPECT_EQ(f.rec.audio[0].second[1], 0x33);
  EXPECT_EQ(f.rec.audio[0].second[255], 53);
  EXPECT_EQ(f.rec.audio[1].second[0], 0x22);
  EXPECT_EQ(f.rec.audio[1].second[255], 54);
  EXPECT_EQ(f.dec.AudioFill(8), 0);
}

TEST(K6Decoder, Protocol16MaskAndHighSlots) {
  DecoderFixture f;
  // Mask 0x8001: slots 0 and 15 of card 2 (channels 16 and 31).
  f.Feed(Envelope(2, {0xD5, 0x80, 0x01, 1, 2, 3, 4, 5}));
  EXPECT_EQ(f.dec.AudioFill(16), 3);
  EXPECT_EQ(f.dec.AudioFill(31), 2);
}

TEST(K6Decoder, SubStreamFrameSplitOverEnvelopes) {
  DecoderFixture f;
  const Bytes inner = Cat({{0xD5, 0x7F, 0x01, 16}, Seq(16)});
  f.Feed(Envelope(0, Bytes(inner.begin(), inner.begin() + 7)));
  EXPECT_TRUE(f.rec.frames.empty());
  f.Feed(Envelope(0, Bytes(inner.begin() + 7, inner.end())));
  ASSERT_EQ(f.rec.frames.size(), 1u);
  EXPECT_EQ(f.rec.frames[0], (Got{0x7F, 1, 1, 0, Seq(16)}));
}

TEST(K6Decoder, CountZeroDispatchesAtItsCountByte) {
  DecoderFixture f;
  f.Feed({0xD5, 0xBB, 0x00});
  EXPECT_TRUE(f.rec.frames.empty());
  f.Feed({0x00});
  EXPECT_EQ(f.rec.frames.size(), 1u);
}

TEST(K6Decoder, ResetProtocolsForgetsAHalfFrame) {
  DecoderFixture f;
  f.Feed({0xD5, 0x1D, 0x00, 0x05, 1, 2});
  f.dec.ResetProtocols();
  f.Feed({0xD5, 0xBB, 0x00, 0x00});
  ASSERT_EQ(f.rec.frames.size(), 1u);
  EXPECT_EQ(f.rec.frames[0].rozk, 0xBB);
}

TEST(K6Decoder, CommandsFramedForACardDecodeBackToThemselves) {
  // The framing and the decoder are two sides of one format: a card's commands, decoded with
  // that card's protocol, give back code, channel and data for every size class.
  for (std::uint8_t prot : {0, 8}) {
    for (std::size_t n : {0u, 1u, 250u, 251u, 254u, 255u, 256u, 2048u}) {
      SCOPED_TRACE(testing::Message() << "protocol " << int(prot) << " n " << n);
      DecoderFixture f;
      f.conf.roSubProt[3] = prot;
      f.dec.SetLayout(f.conf);
      const Bytes data = Seq(n, 0xD0);  // holds 0xD5 bytes
      f.Feed(Frame(3, 0xA1, 2, data, prot));
      f.Feed(Frame(5, 0xAB, 0, {}, 0));
      ASSERT_EQ(f.rec.frames.size(), 2u);
      EXPECT_EQ(f.rec.frames[0], (Got{0xA1, 2, 1, 3, data}));
      EXPECT_EQ(f.rec.frames[1], (Got{0xAB, 0, 0, 255, {}}));
    }
  }
}

}  // namespace
}  // namespace orv
