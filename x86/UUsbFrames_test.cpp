// The frames to a USB module byte for byte, the display texts with their glyphs, and the play
// file check against files sox writes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/support/TestSupport.h"
#include "x86/UUsbModules.h"

namespace orv::x86 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

TEST(UsbFrames, EveryFrameOfTheTable) {
  const Bytes rows{0x1F, 0x17, 0x13, 0x11, 0x11, 0x13, 0x17, 0x1F};
  const std::uint8_t pri[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  struct Case {
    const char* name;
    TFrame got;
    Bytes want;
  } cases[] = {
      {"module reset", BuildCommand(kModuleAddress, kCmdReset), Hex({0xD5, 0xFF, 0x8F})},
      {"card 3 reset", BuildCommand(CardAddress(3), kCmdReset), Hex({0xD5, 0x10, 0x8F})},
      {"card 2 re-init", BuildCommand(CardAddress(2), kCmdCardReinit), Hex({0xD5, 0x08, 0x8E})},
      {"card 4 test", BuildCommand(CardAddress(4), kCmdCardTest), Hex({0xD5, 0x18, 0x8B})},
      {"watchdog", BuildCommand(kModuleAddress, kCmdWatchdog), Hex({0xD5, 0xFF, 0x8B})},
      {"kind query", BuildCommand(kModuleAddress, kCmdKindQuery), Hex({0xD5, 0xFF, 0x8C})},
      {"level of channel 40", BuildCommand(ChannelAddress(40), kCmdLevel), Hex({0xD5, 0x07, 0x85})},
      {"recording on ch 256", BuildCommand(ChannelAddress(256), kCmdRecOn), Hex({0xD5, 0x1F, 0x81})},
      {"line command", BuildLineCommand(ChannelAddress(33), 145), Hex({0xD5, 0x00, 0x02, 0x01, 145})},
      {"DTMF 12#", BuildDtmf(5, "12#"), Hex({0xD5, 5, 0x03, 0x08, 1, 2, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"DTMF nine digits, star, letter", BuildDtmf(0, "*9A45678912"),
       Hex({0xD5, 0, 0x03, 0x08, 0x0B, 9, 0xFF, 4, 5, 6, 7, 0xFF})},
      {"DTMF empty", BuildDtmf(1, ""), Hex({0xD5, 1, 0x03, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"playback with sync bytes", BuildPlayAudio(2, Hex({0x01, 0xD5, 0xD5, 0x55})),
       Hex({0xD5, 2, 0x01, 4, 0x01, 0x55, 0x55, 0x55})},
      {"glyph 4 of the marker", BuildGlyph(32, rows),
       Hex({0xD5, 0xFF, 0x70, 0x08, 32, 0x1F, 0x17, 0x13, 0x11, 0x11, 0x13, 0x17, 0x1F})},
      {"glyph of short rows", BuildGlyph(8, Hex({1, 2})), Hex({0xD5, 0xFF, 0x70, 0x08, 8, 1, 2, 0, 0, 0, 0, 0, 0})},
      {"PRI off", BuildCommand(kPriAddress, kCmdPriOff), Hex({0xD5, 0, 0x30})},
      {"PRI on", BuildCommand(kPriAddress, kCmdPriOn), Hex({0xD5, 0, 0x31})},
      {"PRI state", BuildCommand(kPriAddress, kCmdPriState), Hex({0xD5, 0, 0x32})},
      {"PRI config", BuildCommand(kPriAddress, kCmdPriConfig), Hex({0xD5, 0, 0x33})},
      {"PRI receiver reset", BuildCommand(kPriAddress, kCmdPriRxReset), Hex({0xD5, 0, 0x3E})},
      {"PRI transmitter reset", BuildCommand(kPriAddress, kCmdPriTxReset), Hex({0xD5, 0, 0x3F})},
      {"PRI programming", BuildPriProgram(pri),
       Hex({0xD5, 0, 0x3A, 0x0E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(UsbFrames, TextsArePaddedAndCut) {
  const TFrame empty = BuildDescription("");
  ASSERT_EQ(empty.size(), 36u);
  EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 4), Hex({0xD5, 0xFF, 0x7A, 0x20}));
  EXPECT_EQ(std::string(empty.begin() + 4, empty.end()), std::string(32, ' '));
  const TFrame longer = BuildDescription(std::string(40, 'x') + "END");
  EXPECT_EQ(std::string(longer.begin() + 4, longer.end()), std::string(32, 'x'));
  const TFrame banner = BuildBanner("QUELDA");
  ASSERT_EQ(banner.size(), 20u);
  EXPECT_EQ(Bytes(banner.begin(), banner.begin() + 4), Hex({0xD5, 0xFF, 0x71, 0x10}));
  EXPECT_EQ(std::string(banner.begin() + 4, banner.end()), "QUELDA          ");
  EXPECT_EQ(BuildPlayAudio(0, Bytes(300, 0x11)).size(), 4u + kPlayBlockMax);
}

TEST(UsbFrames, PolishLettersBecomeGlyphs) {
  // Ą ą Ć ć Ę ę Ł ł Ń: nine different letters; Ę (0xCA) has no glyph and stays.
  const std::string text = "\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xA5";
  const TDisplayText d = BuildDisplayText(text);
  ASSERT_EQ(d.line.size(), 16u);
  EXPECT_EQ(Bytes(d.line.begin(), d.line.begin() + 10),
            Hex({0, 1, 2, 3, 0xCA, 4, 5, 6, 7, 0}));
  EXPECT_EQ(d.line.substr(10), std::string(6, ' '));
  ASSERT_EQ(d.glyphs.size(), 8u);
  EXPECT_EQ(d.glyphs[0].first, 0);
  EXPECT_EQ(d.glyphs[0].second, (TGlyph{0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x02}));
  EXPECT_EQ(d.glyphs[7].second, (TGlyph{0x13, 0x15, 0x19, 0x15, 0x13, 0x11, 0x11, 0x00}));

  // A ninth different letter keeps its code.
  const TDisplayText nine = BuildDisplayText("\x8C\x8F\x9C\x9F\xA3\xA5\xAF\xB3\xB9");
  EXPECT_EQ(nine.glyphs.size(), 8u);
  EXPECT_EQ(static_cast<std::uint8_t>(nine.line[8]), 0xB9);
  EXPECT_EQ(BuildDisplayText("ABC").glyphs.size(), 0u);
  EXPECT_EQ(BuildDisplayText("ABC").line, "ABC             ");
}

// Parses a file the way the player reads it.
bool ParseFile(const std::string& path, TPlayWav& out) {
  std::ifstream f(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return ParsePlayWav(bytes.size(), [&](std::uint64_t at, std::uint8_t* buf, std::size_t n) -> std::size_t {
    if (at >= bytes.size()) return 0;
    const std::size_t k = std::min<std::size_t>(n, bytes.size() - at);
    std::memcpy(buf, bytes.data() + at, k);
    return k;
  }, out);
}

int Sox(const std::string& args) { return std::system(("sox " + args + " 2>/dev/null").c_str()); }

TEST(UsbFrames, PlayFilesAsSoxWritesThem) {
  test::TempDir dir;
  const std::string alaw = dir.path() + "a.wav", pcm = dir.path() + "p.wav";
  ASSERT_EQ(Sox("-n -r 8000 -c 1 -e a-law -b 8 " + alaw + " synth 0.5 sine 440"), 0);
  ASSERT_EQ(Sox("-n -r 8000 -c 1 -b 16 " + pcm + " synth 0.5 sine 440"), 0);
  TPlayWav w;
  // sox writes a "fact" chunk between "fmt " and "data" for A-law.
  ASSERT_TRUE(ParseFile(alaw, w));
  EXPECT_EQ(w.dataSize, 4000u);
  std::ifstream f(alaw, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(w.dataOffset) - 8);
  char name[4];
  f.read(name, 4);
  EXPECT_EQ(std::string(name, 4), "data");
  EXPECT_FALSE(ParseFile(pcm, w));
}

TEST(UsbFrames, MalformedPlayFilesAreRefused) {
  // A minimal good file: header, 16-byte "fmt ", "data" of 4 bytes.
  Bytes good = Hex({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                    6, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,
                    'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4});
  auto parse = [](const Bytes& b, TPlayWav& out) {
    return ParsePlayWav(b.size(), [&](std::uint64_t at, std::uint8_t* buf, std::size_t n) -> std::size_t {
      if (at >= b.size()) return 0;
      const std::size_t k = std::min<std::size_t>(n, b.size() - at);
      std::memcpy(buf, b.data() + at, k);
      return k;
    }, out);
  };
  TPlayWav w;
  ASSERT_TRUE(parse(good, w));
  EXPECT_EQ(w.dataOffset, 44u);
  EXPECT_EQ(w.dataSize, 4u);
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  } bad[] = {
      {"fmt length past the end", 16, 0xF0},
      {"fmt shorter than 16", 16, 8},
      {"not fmt at 12", 12, 'x'},
      {"PCM tag", 20, 1},
      {"two channels", 22, 2},
      {"16 bits", 34, 16},
      {"no data chunk", 36, 'x'},
  };
  for (const auto& c : bad) {
    Bytes b = good;
    b[c.at] = c.value;
    EXPECT_FALSE(parse(b, w)) << c.name;
  }
  // A data length past the end is cut to what the file holds.
  Bytes longData = good;
  longData[40] = 0xFF;
  longData[41] = 0xFF;
  ASSERT_TRUE(parse(longData, w));
  EXPECT_EQ(w.dataSize, 4u);
  // A fact chunk whose length runs past the end.
  Bytes fact = good;
  fact.insert(fact.begin() + 36, {'f', 'a', 'c', 't', 0xFF, 0xFF, 0, 0});
  EXPECT_FALSE(parse(fact, w));
  EXPECT_FALSE(parse(Bytes(good.begin(), good.begin() + 19), w));
}

}  // namespace
}  // namespace orv::x86
