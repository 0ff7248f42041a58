/*
 * Checks the WAV image writer and the A-law reader against exact bytes. Headers from the writer
 * are read back field by field at fixed offsets and, at the end, by sox as an outside reader. The
 * reader gets files that MakeWav lays out from a WavSpec without calling the writer, so a mistake
 * in one cannot hide the same mistake in the other. A WavSpec left at its defaults is a file the
 * reader accepts; the tests alter copies of it to reach the other accepted and the refused forms.
 */
#include "k6/UWavForm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "k6/dsp/GsmEncoder.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Takes exactly four characters and no terminator, so a shorter id needs its trailing space ("fmt
// ", "AVI ").
void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A WAV file laid out by hand, as other programs write them.
struct WavSpec {
  // With an 18-byte block the audio starts at 20 + 18 + 8 = 46.
  unsigned tag = 6, channels = 1, rate = 8000, bytesPerSec = 8000, align = 1, bits = 8;
  std::uint32_t formatBytes = 18;  // the block is padded with zeros beyond its 16 fields
  const char* riff = "RIFF";
  const char* wave = "WAVE";
  const char* fmt = "fmt ";
  std::vector<std::pair<std::string, Bytes>> chunks = {{"data", Bytes(100, 0x55)}};
  std::uint32_t dataLengthExtra = 0;  // declared beyond the bytes present
};

// Chunks follow one another with no pad byte after an odd length, and the lengths written come
// from the bodies, except that dataLengthExtra is added to the "data" one.
Bytes MakeWav(const WavSpec& s) {
  Bytes b;
  PutId(b, s.riff);
  Put32(b, 0);
  PutId(b, s.wave);
  PutId(b, s.fmt);
  Put32(b, s.formatBytes);
  Bytes f;
  Put16(f, s.tag);
  Put16(f, s.channels);
  Put32(f, s.rate);
  Put32(f, s.bytesPerSec);
  Put16(f, s.align);
  Put16(f, s.bits);
  // The fields above make 16 bytes. A larger formatBytes appends zeros, while 14 cuts off the bits
  // per sample, so the block always has its declared length.
  f.resize(s.formatBytes, 0);
  b.insert(b.end(), f.begin(), f.end());
  for (const auto& [id, body] : s.chunks) {
    PutId(b, id.c_str());
    Put32(b, static_cast<std::uint32_t>(body.size()) + (id == "data" ? s.dataLengthExtra : 0));
    b.insert(b.end(), body.begin(), body.end());
  }
  // The length is known only now, so it replaces the 0 written at byte 4. It is the size minus 8,
  // unlike in the images written by BuildWavHeader, which count the whole size.
  const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}

// Copies instead of casting the pointer, so that p may be unaligned. The value comes out in the
// host's byte order, which has to be little-endian to match the file.
std::uint32_t U32At(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t U16At(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

TEST(WavForm, HeaderFormsByKind) {
  struct Case {
    std::uint8_t kind;
    std::size_t headerBytes;
    std::uint16_t tag, bytesPerSecLow, align, bits, extra;
  };
  // The GSM 6.10 rate follows from its blocks: 8,000 / 320 = 25 blocks a second, times 65 bytes =
  // 1,625.
  const Case cases[] = {
      {0, 46, 6, 8000, 1, 8, 0},
      {3, 46, 6, 8000, 1, 8, 0},
      {1, 48, 49, 1625, 65, 0, 2},
      {2, 48, 49, 1625, 65, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    std::array<std::uint8_t, kWavMaxHeaderBytes> h{};
    ASSERT_EQ(BuildWavHeader(c.kind, 0, h), c.headerBytes);
    const std::uint8_t* p = h.data();
    // The format block length is what remains after the 20-byte head and the 8-byte data chunk
    // head: 46 - 28 = 18, 48 - 28 = 20. The data id then lies at 20 + f and its length at 24 + f.
    const std::uint32_t f = static_cast<std::uint32_t>(c.headerBytes) - 28;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "RIFF");
    EXPECT_EQ(U32At(p + 4), c.headerBytes) << "an empty image: RIFF length = header length";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 8), 8), "WAVEfmt ");
    EXPECT_EQ(U32At(p + 16), f);
    EXPECT_EQ(U16At(p + 20), c.tag);
    EXPECT_EQ(U16At(p + 22), 1);
    EXPECT_EQ(U32At(p + 24), 8000u);
    EXPECT_EQ(U32At(p + 28), c.bytesPerSecLow);
    EXPECT_EQ(U16At(p + 32), c.align);
    EXPECT_EQ(U16At(p + 34), c.bits);
    EXPECT_EQ(U16At(p + 36), c.extra);
    // Samples per block exists only in the 20-byte block; in the A-law form byte 38 is already the
    // "d" of "data".
    if (c.tag == 49) {
      EXPECT_EQ(U16At(p + 38), 320);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 20 + f), 4), "data");
    EXPECT_EQ(U32At(p + 24 + f), 0u);
  }
}

TEST(WavForm, AudioLengthGoesIntoBothLengths) {
  std::array<std::uint8_t, kWavMaxHeaderBytes> h{};
  // Seven GSM blocks are 455 bytes, so the RIFF length is 503. The data length sits at 24 + 20 =
  // 44 in this form.
  ASSERT_EQ(BuildWavHeader(1, 65 * 7, h), 48u);
  EXPECT_EQ(U32At(h.data() + 4), 48u + 455u);
  EXPECT_EQ(U32At(h.data() + 44), 455u);

  TWavHead head;
  TWavFormat format;
  TWavChunkHead data;
  ASSERT_EQ(WriteWavHeader(0, head, format, data), 18u);
  // Two additions show that the lengths accumulate: 46 + 100 + 23 = 169 and 0 + 100 + 23 = 123.
  AddWavAudioLength(head, data, 100);
  AddWavAudioLength(head, data, 23);
  EXPECT_EQ(head.RiffLength, 169u);
  EXPECT_EQ(data.Length, 123u);
}

TEST(WavForm, KindAboveThreeLeavesThePartsUnfilled) {
  TWavHead head;
  TWavFormat format;
  TWavChunkHead data;
  // A pattern that no header field holds, so a write to the checked fields would show.
  std::memset(&head, 0xEE, sizeof head);
  std::memset(&format, 0xEE, sizeof format);
  std::memset(&data, 0xEE, sizeof data);
  EXPECT_EQ(WriteWavHeader(4, head, format, data), 0u);
  EXPECT_EQ(head.RiffLength, 0xEEEEEEEEu);
  EXPECT_EQ(format.FormatTag, 0xEEEE);
  EXPECT_EQ(data.Length, 0xEEEEEEEEu);
  std::array<std::uint8_t, kWavMaxHeaderBytes> h{};
  EXPECT_EQ(BuildWavHeader(255, 10, h), 0u);
}

TEST(WavForm, IsWavHeaderComparesTheWholeImageLength) {
  // Stores 46 + 1,000 = 1,046 as the RIFF length. No audio follows, because IsWavHeader compares
  // the stored number with the expected one and not with the bytes it is given.
  std::array<std::uint8_t, kWavMaxHeaderBytes> h{};
  ASSERT_EQ(BuildWavHeader(0, 1000, h), 46u);
  struct Case {
    const char* what;
    std::size_t offset;  // byte changed, or none
    std::size_t size;
    std::int32_t expected;
    bool result;
  };
  const Case cases[] = {
      {"stored size", 99, 16, 1046, true},
      {"whole header given", 99, 46, 1046, true},
      {"RIFF length 8 short of the stored size", 99, 16, 1054, false},
      {"length minus 8, as other writers store it", 99, 16, 1038, false},
      {"not RIFF", 0, 16, 1046, false},
      {"not WAVE", 9, 16, 1046, false},
      {"not fmt", 15, 16, 1046, false},
      {"15 bytes", 99, 15, 1046, false},
  };
  for (const Case& c : cases) {
    auto bytes = h;
    // Offset 99 lies beyond the 48 bytes and changes nothing. Flipping 0x20 turns "R" into "r",
    // "A" into "a" and the space of "fmt " into a zero byte.
    if (c.offset < bytes.size()) bytes[c.offset] ^= 0x20;
    EXPECT_EQ(IsWavHeader(std::span<const std::uint8_t>(bytes.data(), c.size), c.expected), c.result)
        << c.what;
  }
}

TEST(WavReader, AcceptsALawMonoWithOrWithoutOneFactChunk) {
  Bytes audio(300);
  // Neighbouring bytes differ by 7 and the pattern repeats only after 256, so an offset wrong by a
  // few bytes fails the comparison below.
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i * 7);
  struct Case {
    const char* what;
    WavSpec spec;
    std::uint64_t offset;
  };
  WavSpec plain;
  plain.chunks = {{"data", audio}};
  WavSpec fact = plain;
  fact.chunks = {{"fact", Bytes(4, 1)}, {"data", audio}};
  WavSpec longFact = plain;
  longFact.chunks = {{"fact", Bytes(13, 1)}, {"data", audio}};
  WavSpec block16 = plain;
  block16.formatBytes = 16;
  WavSpec block24 = plain;
  block24.formatBytes = 24;
  WavSpec otherIds = plain;  // only "fmt " is tested
  otherIds.riff = "RIFX";
  otherIds.wave = "AVI ";
  // Each offset is 20 + format block + 8, plus 8 and the body for a fact chunk: 20 + 18 + (8 + 4)
  // + 8 = 58. The 13-byte body gives 67, not 68, so the reader must not skip a pad byte after an
  // odd chunk.
  const Case cases[] = {
      {"no fact", plain, 46},
      {"fact", fact, 58},
      {"fact of 13 bytes", longFact, 67},
      {"format block of 16", block16, 44},
      {"format block of 24", block24, 52},
      {"RIFF and WAVE not tested", otherIds, 46},
  };
  for (const Case& c : cases) {
    const Bytes file = MakeWav(c.spec);
    // The source keeps only a span, so the file has to be a named object that outlives it.
    MemoryWavSource src(file);
    TWavAudio a;
    ASSERT_TRUE(FindALawWavAudio(src, a)) << c.what;
    EXPECT_EQ(a.Offset, c.offset) << c.what;
    EXPECT_EQ(a.Length, audio.size()) << c.what;
    EXPECT_EQ(0, std::memcmp(file.data() + a.Offset, audio.data(), audio.size())) << c.what;
  }
}

TEST(WavReader, RefusesEverythingElse) {
  struct Case {
    const char* what;
    WavSpec spec;
  };
  std::vector<Case> cases;
  // Every case starts from an acceptable file, so the change alone must cause the refusal.
  // Dependent fields are changed together, as for stereo, where the byte rate and block align
  // double too.
  auto add = [&](const char* what, auto change) {
    WavSpec s;
    change(s);
    cases.push_back({what, s});
  };
  add("16-bit linear PCM", [](WavSpec& s) { s.tag = 1; s.bits = 16; s.align = 2; s.bytesPerSec = 16000; });
  add("stereo", [](WavSpec& s) { s.channels = 2; s.bytesPerSec = 16000; s.align = 2; });
  add("16 kHz", [](WavSpec& s) { s.rate = 16000; s.bytesPerSec = 16000; });
  add("mu-law", [](WavSpec& s) { s.tag = 7; });
  add("GSM 6.10", [](WavSpec& s) { s.tag = 49; s.bytesPerSec = 1625; s.align = 65; s.bits = 0; s.formatBytes = 20; });
  // 25 and 14 lie just outside the accepted range of 16 to 24.
  add("format block of 25 bytes", [](WavSpec& s) { s.formatBytes = 25; });
  add("format block of 14 bytes", [](WavSpec& s) { s.formatBytes = 14; });
  add("no fmt", [](WavSpec& s) { s.fmt = "fmx "; });
  add("LIST before data", [](WavSpec& s) { s.chunks.insert(s.chunks.begin(), {"LIST", Bytes(8, 0)}); });
  add("two fact chunks", [](WavSpec& s) {
    s.chunks.insert(s.chunks.begin(), {"fact", Bytes(4, 0)});
    s.chunks.insert(s.chunks.begin(), {"fact", Bytes(4, 0)});
  });
  add("no data chunk", [](WavSpec& s) { s.chunks = {{"fact", Bytes(4, 0)}}; });
  for (const Case& c : cases) {
    const Bytes file = MakeWav(c.spec);
    MemoryWavSource src(file);
    TWavAudio a;
    EXPECT_FALSE(FindALawWavAudio(src, a)) << c.what;
  }
  // Cut anywhere inside the headers.
  const Bytes whole = MakeWav(WavSpec{});
  // 46 bytes are the complete headers of this file, so each shorter prefix lacks at least the last
  // byte of the data length.
  for (std::size_t n = 0; n < 46; ++n) {
    MemoryWavSource src(std::span<const std::uint8_t>(whole.data(), n));
    TWavAudio a;
    EXPECT_FALSE(FindALawWavAudio(src, a)) << n << " bytes";
  }
}

TEST(WavReader, DataLengthBeyondTheFileIsCutToTheBytesPresent) {
  WavSpec s;
  // The chunk declares 1,000,100 bytes where 100 follow.
  s.dataLengthExtra = 1'000'000;
  const Bytes file = MakeWav(s);
  MemoryWavSource src(file);
  TWavAudio a;
  ASSERT_TRUE(FindALawWavAudio(src, a));
  EXPECT_EQ(a.Offset, 46u);
  EXPECT_EQ(a.Length, 100u);
  // A fact chunk claiming to reach past the end leaves no data chunk to find.
  WavSpec f;
  f.chunks = {{"fact", Bytes(4, 0)}};
  Bytes bad = MakeWav(f);
  const std::uint32_t huge = 0xFFFFFFF0u;
  // Byte 42 is the fact chunk's length: 20 + 18 + 4. Added to the body's start at 46 in 32 bits,
  // this value would wrap to 30, back inside the file, so the sum needs a wider type.
  std::memcpy(bad.data() + 42, &huge, 4);
  MemoryWavSource badSrc(bad);
  EXPECT_FALSE(FindALawWavAudio(badSrc, a));
}

// Outside reference: sox reads both image forms with the right encoding and sample count, and its
// A-law output is our audio byte for byte.
TEST(WavForm, SoxReadsBothImageForms) {
  test::TempDir dir;
  // A-law: 1,001 bytes of every code.
  Bytes alaw(1001);
  for (std::size_t i = 0; i < alaw.size(); ++i) alaw[i] = static_cast<std::uint8_t>(i * 37 + 5);
  // GSM 6.10: six blocks of a tone encoded by our coder.
  TGsmEncoderState st{};
  GsmEncoderReset(st);
  Bytes gsm;
  for (int frame = 0; frame < 12; ++frame) {
    // XOR with 0xD5, the A-law code of the smallest positive level, gives a ramp through levels 0
    // to 39. It repeats every 40 samples, or 200 times a second at 8 kHz.
    for (int i = 0; i < kGsmFrameSamples; ++i) st.Input[i] = static_cast<std::uint8_t>(0xD5 ^ ((frame * 160 + i) % 40));
    // A block covers two frames, so output is taken only when the encoder reports one: 12 frames
    // give 6 blocks of 65 bytes.
    if (GsmEncodeFrame(st, kGsmModeEncode) == kGsmBlockReady)
      gsm.insert(gsm.end(), st.Output, st.Output + kGsmBlockBytes);
  }
  ASSERT_EQ(gsm.size(), 6u * 65);

  struct Case {
    std::uint8_t kind;
    const Bytes* audio;
    const char* encoding;
    std::size_t samples;
  };
  // One A-law byte is one sample; a GSM block of 65 bytes is 320, so 6 blocks give 1,920.
  const Case cases[] = {{0, &alaw, "A-law", 1001}, {1, &gsm, "GSM", 6 * 320}};
  for (const Case& c : cases) {
    std::array<std::uint8_t, kWavMaxHeaderBytes> h{};
    const std::size_t n = BuildWavHeader(c.kind, static_cast<std::uint32_t>(c.audio->size()), h);
    // Only the first n bytes belong to the header. Taking all 48 for A-law would put two zero
    // bytes before the audio.
    Bytes image(h.begin(), h.begin() + n);
    image.insert(image.end(), c.audio->begin(), c.audio->end());
    ASSERT_TRUE(IsWavHeader(image, static_cast<std::int32_t>(image.size())));
    const std::string path = dir / ("k" + std::to_string(c.kind) + ".wav");
    test::WriteFile(path, image.data(), image.size());
    std::string out;
    // Error output is dropped so that out holds just the value asked for. A missing soxi fails the
    // test here; it is not skipped.
    ASSERT_EQ(test::RunCommand("soxi -e " + path + " 2>/dev/null", &out), 0);
    EXPECT_NE(out.find(c.encoding), std::string::npos) << out;
    ASSERT_EQ(test::RunCommand("soxi -s " + path + " 2>/dev/null", &out), 0);
    EXPECT_EQ(out, std::to_string(c.samples) + "\n");
    ASSERT_EQ(test::RunCommand("soxi -c " + path + " 2>/dev/null", &out), 0);
    EXPECT_EQ(out, "1\n");
    ASSERT_EQ(test::RunCommand("soxi -r " + path + " 2>/dev/null", &out), 0);
    EXPECT_EQ(out, "8000\n");
  }
  const std::string raw = dir / "a.raw";
  // Uses the k0.wav left by the loop's A-law case. -D turns off dither, which could alter samples,
  // and raw output has no header, so the file can be compared with the audio directly.
  ASSERT_EQ(test::RunCommand("sox -D " + dir / "k0.wav" + " -t raw -e a-law " + raw + " 2>/dev/null"), 0);
  EXPECT_EQ(test::ReadFile(raw), alaw);
}

}  // namespace
}  // namespace orv
