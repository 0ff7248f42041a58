#include "k5/UK5Config.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "k5/UK5Inst.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Instance 3 carries the cases; the other records must never change.
constexpr std::uint8_t kInst = 3;

class K5Config : public ::testing::Test {
 protected:
  void SetUp() override { ClearK5InstTable(); }

  static Bytes Image(std::uint8_t inst = kInst) {
    auto k = std::make_unique<TKonfig>();
    EXPECT_TRUE(ReadK5Konfig(inst, *k));
    return Bytes(k->RBuf.Bytes, k->RBuf.Bytes + kK5MemSize);
  }
  static Bytes At(std::size_t off, std::size_t n) {
    const Bytes img = Image();
    return Bytes(img.begin() + off, img.begin() + off + n);
  }
  static void Put(std::size_t off, const Bytes& b) {
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      std::memcpy(r.Konfig.RBuf.Bytes + off, b.data(), b.size());
    }));
  }
  static void Fill(std::uint8_t v) {
    ASSERT_TRUE(UpdateK5InstRec(
        kInst, [&](TK5InstRec& r) { std::memset(r.Konfig.RBuf.Bytes, v, kK5MemSize); }));
  }
};

// ---- Port table ----

TEST_F(K5Config, PortIdSetter) {
  struct Case {
    const char* name;
    const char* text;
    Bytes stored;
    const char* readBack;
  };
  const Case cases[] = {
      {"two characters", "P7", {0x50, 0x37, 0xFF, 0xFF, 0xFF, 0xFF}, "P7"},
      {"eight characters keep six", "ABCDEFGH", {0x41, 0x42, 0x43, 0x44, 0x45, 0x46}, "ABCDEF"},
      {"empty", "", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
      {"Polish letters as Windows-1250", "Łą", {0xA3, 0xB9, 0xFF, 0xFF, 0xFF, 0xFF}, "Łą"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0x00);
    ASSERT_TRUE(K5SetPortId(kInst, 200, c.text));
    EXPECT_EQ(At(8 * 200 + 2, 6), c.stored);
    EXPECT_EQ(K5GetPortId(kInst, 200), c.readBack);
    // Its own flag bytes and the neighbours are untouched.
    EXPECT_EQ(At(8 * 200, 2), Bytes({0, 0}));
    EXPECT_EQ(At(8 * 199, 8), Bytes(8, 0));
    EXPECT_EQ(At(8 * 201, 8), Bytes(8, 0));
  }
}

TEST_F(K5Config, PortIdGetter) {
  struct Case {
    const char* name;
    Bytes stored;
    const char* text;
  };
  const Case cases[] = {
      {"0xFF is skipped, later bytes still count", {0x41, 0xFF, 0x42, 0xFF, 0xFF, 0xFF}, "AB"},
      {"control byte shows as a dot", {0x0D, 0x41, 0xFF, 0xFF, 0xFF, 0xFF}, ".A"},
      {"all zero", {0, 0, 0, 0, 0, 0}, "......"},
      {"no character", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
      {"blank and high bytes are characters", {0x20, 0xB9, 0x7E, 0xFF, 0xFF, 0x31}, " ą~1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(8 * 255 + 2, c.stored);  // the last port, at the end of the table
    EXPECT_EQ(K5GetPortId(kInst, 255), c.text);
  }
}

TEST_F(K5Config, PortModeTakesBitsTwoToZero) {
  struct Case {
    const char* name;
    std::uint8_t before, mode, after, readBack;
  };
  const Case cases[] = {
      {"all ones, mode 1", 0xFF, 1, 0xF9, 1},
      {"zero, mode 3", 0x00, 3, 0x03, 3},
      {"mode 0 clears the reserved bit", 0x07, 0, 0x00, 0},
      {"mode masked to three bits", 0xF0, 0x0F, 0xF7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(8 * 9, {c.before});
    ASSERT_TRUE(K5SetPortMode(kInst, 9, c.mode));
    EXPECT_EQ(At(8 * 9, 1), Bytes{c.after});
    EXPECT_EQ(K5GetPortMode(kInst, 9), c.readBack);
  }
}

TEST_F(K5Config, PortFlagsSetOnOneAndClearOnAnythingElse) {
  using Get = std::uint8_t (*)(std::uint8_t, std::uint8_t);
  using Set = bool (*)(std::uint8_t, std::uint8_t, std::uint8_t);
  struct Case {
    const char* name;
    Get get;
    Set set;
    int byte;
    std::uint8_t mask;
  };
  const Case cases[] = {
      {"outgoing", K5GetPortOutgoing, K5SetPortOutgoing, 0, 0x80},
      {"incoming", K5GetPortIncoming, K5SetPortIncoming, 0, 0x40},
      {"not connected", K5GetPortNotConnected, K5SetPortNotConnected, 0, 0x20},
      {"unanswered", K5GetPortUnanswered, K5SetPortUnanswered, 0, 0x10},
      {"kind", K5GetPortKind, K5SetPortKind, 0, 0x08},
      {"zero time", K5GetPortZeroTime, K5SetPortZeroTime, 1, 0x10},
      {"zero pulses", K5GetPortZeroPulses, K5SetPortZeroPulses, 1, 0x08},
      {"zero charge", K5GetPortZeroCharge, K5SetPortZeroCharge, 1, 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t off = 8 * 40 + c.byte;
    Put(off, {0x00});
    ASSERT_TRUE(c.set(kInst, 40, 1));
    EXPECT_EQ(At(off, 1), Bytes{c.mask});
    EXPECT_EQ(c.get(kInst, 40), 1);
    Put(off, {0xFF});
    ASSERT_TRUE(c.set(kInst, 40, 2));
    EXPECT_EQ(At(off, 1), Bytes{static_cast<std::uint8_t>(0xFF & ~c.mask)});
    EXPECT_EQ(c.get(kInst, 40), 0);
  }
}

TEST_F(K5Config, PortOwnerReplacesTheTopThreeBits) {
  Put(8 * 3 + 1, {0xFF});
  ASSERT_TRUE(K5SetPortOwner(kInst, 3, 2));
  EXPECT_EQ(At(8 * 3 + 1, 1), Bytes{0x5F});
  EXPECT_EQ(K5GetPortOwner(kInst, 3), 2);
  ASSERT_TRUE(K5SetPortOwner(kInst, 3, 9));  // low three bits: 1
  EXPECT_EQ(At(8 * 3 + 1, 1), Bytes{0x3F});
  EXPECT_EQ(K5GetPortOwner(kInst, 3), 1);
}

// ---- SMDR line ----

TEST_F(K5Config, SpeedSetterDivisors) {
  struct Case {
    const char* name;
    std::uint32_t baud;
    std::uint16_t divisor;
    std::uint32_t readBack;
  };
  const Case cases[] = {
      {"9,600", 9600, 71, 9600},
      {"57,600", 57600, 11, 57600},
      {"1,200", 1200, 575, 1200},
      {"115,200", 115200, 5, 115200},
      {"zero gives divisor 0", 0, 0, 691200},
      {"the top rate", 691200, 0, 691200},
      {"above the top rate wraps to 4,095", 691201, 4095, 168},
      {"huge rate does not overflow", 4000000000u, 4095, 168},
      {"below the slowest rate keeps 12 bits", 100, (11059200 / 1600 - 1) & 0xFFF,
       11059200 / (16 * (((11059200 / 1600 - 1) & 0xFFF) + 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Double speed on and a high nibble in the divisor's first byte: both go.
    Put(4104, {0xFF, 0x00, 0x00, 0xFF, 0xFF});
    ASSERT_TRUE(K5SetSmdrSpeed(kInst, c.baud));
    EXPECT_EQ(At(4104, 5), Bytes({0xFD, 0x00, 0x00, static_cast<std::uint8_t>(c.divisor >> 8),
                                  static_cast<std::uint8_t>(c.divisor & 0xFF)}));
    EXPECT_EQ(K5GetSmdrSpeed(kInst), c.readBack);
  }
}

TEST_F(K5Config, SpeedGetter) {
  struct Case {
    const char* name;
    Bytes block;  // bytes 4,104 to 4,108
    std::uint32_t baud;
  };
  const Case cases[] = {
      {"all zero", {0, 0, 0, 0, 0}, 691200},
      {"9,600", {0, 0, 0, 0x00, 71}, 9600},
      {"double speed", {0x02, 0, 0, 0x00, 71}, 19200},
      {"high nibble is not part of the divisor", {0, 0, 0, 0xF0, 71}, 9600},
      {"largest divisor", {0, 0, 0, 0x0F, 0xFF}, 168},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(4104, c.block);
    EXPECT_EQ(K5GetSmdrSpeed(kInst), c.baud);
  }
}

TEST_F(K5Config, DataBitCodes) {
  // Code C = (4,105 bit 2) x 4 + (4,106 bit 2) x 2 + (4,106 bit 1).
  const std::uint8_t bitsOfCode[8] = {5, 6, 7, 8, 0, 0, 0, 9};
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(code);
    Put(4105, {static_cast<std::uint8_t>((code & 4) != 0 ? 0x04 : 0),
               static_cast<std::uint8_t>(((code & 2) != 0 ? 0x04 : 0) | ((code & 1) != 0 ? 0x02 : 0))});
    EXPECT_EQ(K5GetSmdrDataBits(kInst), bitsOfCode[code]);
  }
  struct Case {
    std::uint8_t bits;
    Bytes stored;  // 4,105 and 4,106 starting from 0xFB, 0xF9 (size bits clear)
  };
  const Case cases[] = {{5, {0xFB, 0xF9}}, {6, {0xFB, 0xFB}}, {7, {0xFB, 0xFD}},
                        {8, {0xFB, 0xFF}}, {9, {0xFF, 0xFF}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.bits));
    Put(4105, {0xFB, 0xF9});
    ASSERT_TRUE(K5SetSmdrDataBits(kInst, c.bits));
    EXPECT_EQ(At(4105, 2), c.stored);
    EXPECT_EQ(K5GetSmdrDataBits(kInst), c.bits);
  }
  for (std::uint8_t bad : {0, 4, 10, 255}) {
    SCOPED_TRACE(static_cast<int>(bad));
    Fill(0x5A);
    EXPECT_FALSE(K5SetSmdrDataBits(kInst, bad));
    EXPECT_EQ(Image(), Bytes(kK5MemSize, 0x5A));
  }
}

TEST_F(K5Config, ParityBitsFiveAndFour) {
  struct Case {
    std::uint8_t parity, before, after;
  };
  const Case cases[] = {{0, 0xFF, 0xCF}, {1, 0x00, 0x10}, {2, 0x00, 0x20}, {3, 0x00, 0x30},
                        {6, 0x00, 0x20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.parity));
    Put(4106, {c.before});
    ASSERT_TRUE(K5SetSmdrParity(kInst, c.parity));
    EXPECT_EQ(At(4106, 1), Bytes{c.after});
    EXPECT_EQ(K5GetSmdrParity(kInst), c.parity & 3);
  }
}

TEST_F(K5Config, TrapAndSyncIndexesAreMasked) {
  ASSERT_TRUE(K5SetSmdrSynch(kInst, 5, 0x7E));  // 5 & 3 = 1
  ASSERT_TRUE(K5SetSmdrPulapka(kInst, 9, 0x0D));  // 9 & 7 = 1
  ASSERT_TRUE(K5SetSmdrSeparator(kInst, ';'));
  EXPECT_EQ(At(4112, 13), Bytes({0, 0x0D, 0, 0, 0, 0, 0, 0, 0, 0x7E, 0, 0, ';'}));
  EXPECT_EQ(K5GetSmdrSynch(kInst, 1), 0x7E);
  EXPECT_EQ(K5GetSmdrPulapka(kInst, 1), 0x0D);
  EXPECT_EQ(K5GetSmdrSeparator(kInst), ';');
}

TEST_F(K5Config, DateOrderAndHeaderTestIgnoreValuesAboveOne) {
  ASSERT_TRUE(K5SetSmdrDateOrder(kInst, 1));
  ASSERT_TRUE(K5SetSmdrHeaderTest(kInst, 1));
  EXPECT_EQ(At(4125, 1), Bytes{0xC0});
  EXPECT_FALSE(K5SetSmdrDateOrder(kInst, 2));
  EXPECT_FALSE(K5SetSmdrHeaderTest(kInst, 7));
  EXPECT_EQ(At(4125, 1), Bytes{0xC0});
  ASSERT_TRUE(K5SetSmdrDateOrder(kInst, 0));
  EXPECT_EQ(At(4125, 1), Bytes{0x40});
  EXPECT_EQ(K5GetSmdrDateOrder(kInst), 0);
  EXPECT_EQ(K5GetSmdrHeaderTest(kInst), 1);
}

TEST_F(K5Config, OptionFlags) {
  using Get = std::uint8_t (*)(std::uint8_t);
  using Set = bool (*)(std::uint8_t, std::uint8_t);
  struct Case {
    const char* name;
    Get get;
    Set set;
    std::size_t off;
    std::uint8_t mask;
  };
  const Case cases[] = {
      {"exchange link check", K5GetPabxLinkCheck, K5SetPabxLinkCheck, 4126, 0x80},
      {"buffer busy", K5GetBufferBusySignal, K5SetBufferBusySignal, 4126, 0x40},
      {"new header", K5GetNewHeaderSignal, K5SetNewHeaderSignal, 4126, 0x20},
      {"32-byte records", K5GetRecK5At32, K5SetRecK5At32, 4127, 0x80},
      {"ASCII", K5GetRecAscii, K5SetRecAscii, 4127, 0x40},
      {"recorder alarms", K5GetRecRecorderAlarms, K5SetRecRecorderAlarms, 4127, 0x20},
      {"exchange alarms", K5GetRecPabxAlarms, K5SetRecPabxAlarms, 4127, 0x04},
      {"logins", K5GetRecLogins, K5SetRecLogins, 4127, 0x02},
      {"internal calls", K5GetRecInternalCalls, K5SetRecInternalCalls, 4127, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.off, {0x00});
    ASSERT_TRUE(c.set(kInst, 1));
    EXPECT_EQ(At(c.off, 1), Bytes{c.mask});
    EXPECT_EQ(c.get(kInst), 1);
    Put(c.off, {0xFF});
    ASSERT_TRUE(c.set(kInst, 3));
    EXPECT_EQ(At(c.off, 1), Bytes{static_cast<std::uint8_t>(~c.mask)});
    EXPECT_EQ(c.get(kInst), 0);
  }
}

TEST_F(K5Config, AlarmThresholdsAreBigEndian) {
  ASSERT_TRUE(K5SetBufferAlarmLevel(kInst, 0x01020304));
  ASSERT_TRUE(K5SetNoRecordAlarmTime(kInst, 36000 * 5));
  EXPECT_EQ(At(4128, 8), Bytes({0x01, 0x02, 0x03, 0x04, 0x00, 0x02, 0xBF, 0x20}));
  EXPECT_EQ(K5GetBufferAlarmLevel(kInst), 0x01020304u);
  EXPECT_EQ(K5GetNoRecordAlarmTime(kInst), 180000u);
}

// ---- Extension modules and card ----

TEST_F(K5Config, ExtensionModuleEntries) {
  struct Case {
    const char* name;
    Bytes entry;
    const char* id;
    const char* type;
    std::uint8_t ports, running, mapFrom;
  };
  const Case cases[] = {
      {"running port extension", {0x95, 0x12, 0x30, 0x10}, "$123", "\"K5-\"", 5, 1, 16},
      {"stopped, unknown type", {0x25, 0xFF, 0xF0, 0x00}, "$FFF", "Nierozpoznany", 5, 255, 0},
      {"identifier 1, no ports", {0x80, 0x00, 0x10, 0x05}, "$001", "Nierozpoznany", 0, 1, 5},
      {"empty: low nibble of byte 2 is no identifier", {0x9F, 0x00, 0x0F, 0x07}, "", "", 255, 0,
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0);
    Put(4160 + 4 * 15, c.entry);  // the last module
    EXPECT_EQ(K5HasExtModules(kInst), c.id[0] != 0);
    EXPECT_EQ(K5GetExtModuleId(kInst, 15), c.id);
    EXPECT_EQ(K5GetExtModuleType(kInst, 15), c.type);
    EXPECT_EQ(K5GetExtModulePorts(kInst, 15), c.ports);
    EXPECT_EQ(K5GetExtModuleRunning(kInst, 15), c.running);
    EXPECT_EQ(K5GetExtModuleMapFrom(kInst, 15), c.mapFrom);

    const bool empty = c.id[0] == 0;
    EXPECT_EQ(K5SetExtModuleRunning(kInst, 15, 0), !empty);
    EXPECT_EQ(K5SetExtModuleMapFrom(kInst, 15, 200), !empty);
    Bytes expect = c.entry;
    if (!empty) {
      expect[0] &= 0x7F;
      expect[3] = 200;
    }
    EXPECT_EQ(At(4160 + 60, 4), expect);
    ASSERT_TRUE(K5ClearExtModule(kInst, 15));
    EXPECT_EQ(At(4160 + 60, 4), Bytes(4, 0));
  }
}

TEST_F(K5Config, ExtensionModuleOutsideSixteenIsRefused) {
  Fill(0x5A);
  EXPECT_EQ(K5GetExtModuleId(kInst, 16), "");
  EXPECT_EQ(K5GetExtModuleType(kInst, 16), "");
  EXPECT_EQ(K5GetExtModulePorts(kInst, 16), 0);
  EXPECT_EQ(K5GetExtModuleRunning(kInst, 200), 0);
  EXPECT_EQ(K5GetExtModuleMapFrom(kInst, 16), 0);
  EXPECT_FALSE(K5SetExtModuleRunning(kInst, 16, 1));
  EXPECT_FALSE(K5SetExtModuleMapFrom(kInst, 16, 1));
  EXPECT_FALSE(K5ClearExtModule(kInst, 255));
  EXPECT_EQ(Image(), Bytes(kK5MemSize, 0x5A));
}

TEST_F(K5Config, CardStates) {
  struct Case {
    const char* name;
    std::uint8_t state;
    bool inSlot, formatted, writable, ready;
  };
  const Case cases[] = {
      {"ready", 0xE0, true, true, true, true},
      {"formatted, not ready to write", 0xC0, true, true, false, false},
      {"unformatted", 0x80, true, false, false, false},
      {"no recognised card", 0x00, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(4224, {c.state});
    const std::uint8_t s = K5GetCardState(kInst);
    EXPECT_EQ(s, c.state);
    EXPECT_EQ((s & kCardInSlot) != 0, c.inSlot);
    EXPECT_EQ((s & kCardFormatted) != 0, c.formatted);
    EXPECT_EQ((s & kCardWritable) != 0, c.writable);
    EXPECT_EQ(s > kCardReadyAbove, c.ready);
  }
  Put(4240, {0x3C, 0x12, 0x34});
  EXPECT_EQ(K5GetCardCapacity(kInst), 0x3C1234u);
  EXPECT_EQ(K5CardCapacityMb(K5GetCardCapacity(kInst)), 0x782u);
}

// ---- The recorder's modem ----

TEST_F(K5Config, ModemTexts) {
  struct Case {
    const char* name;
    bool (*set)(std::uint8_t, const std::string&);
    std::string (*get)(std::uint8_t);
    std::size_t off, width;
    const char* text;
    const char* readBack;
  };
  const Case cases[] = {
      {"password cut to eight", K5SetModemPassword, K5GetModemPassword, 4328, 8, "0123456789",
       "01234567"},
      {"empty password", K5SetModemPassword, K5GetModemPassword, 4328, 8, "", ""},
      {"reset cut to sixteen", K5SetModemResetStr, K5GetModemResetStr, 4256, 16,
       "ATZ0123456789ABCDEF", "ATZ0123456789ABC"},
      {"init", K5SetModemInitStr, K5GetModemInitStr, 4272, 16, "AT&F", "AT&F"},
      {"answer", K5SetModemAnswerStr, K5GetModemAnswerStr, 4288, 16, "ATS0=1", "ATS0=1"},
      {"dial", K5SetModemDialStr, K5GetModemDialStr, 4304, 16, "ATDT", "ATDT"},
      {"call-back number", K5SetModemCallBackNumber, K5GetModemCallBackNumber, 4336, 16,
       "0048221234567", "0048221234567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0x41);
    ASSERT_TRUE(c.set(kInst, c.text));
    Bytes expect(c.width, 0);
    const std::string rb = c.readBack;
    std::memcpy(expect.data(), rb.data(), rb.size());
    EXPECT_EQ(At(c.off, c.width), expect);
    EXPECT_EQ(At(c.off + c.width, 1), Bytes{0x41});  // the next field untouched
    EXPECT_EQ(c.get(kInst), c.readBack);
  }
  // A full field without a zero byte reads as the whole field and no further.
  Fill(0x42);
  EXPECT_EQ(K5GetModemPassword(kInst), "BBBBBBBB");
}

TEST_F(K5Config, ModemFlagsAndNumbers) {
  Put(4320, {0x3F});
  ASSERT_TRUE(K5SetModemCallBack(kInst, 2));
  ASSERT_TRUE(K5SetModemAutoDial(kInst, 255));
  EXPECT_EQ(At(4320, 1), Bytes{0xFF});
  EXPECT_EQ(K5GetModemCallBack(kInst), 1);
  ASSERT_TRUE(K5SetModemAutoDial(kInst, 0));
  EXPECT_EQ(At(4320, 1), Bytes{0xBF});
  EXPECT_EQ(K5GetModemAutoDial(kInst), 0);
  ASSERT_TRUE(K5SetModemAutoDialHours(kInst, 0x118));  // low 8 bits
  ASSERT_TRUE(K5SetModemMaxMinutes(kInst, 90));
  EXPECT_EQ(K5GetModemAutoDialHours(kInst), 0x18);
  EXPECT_EQ(K5GetModemMaxMinutes(kInst), 90);
}

// ---- IP exchange link and IP network module ----

TEST_F(K5Config, IpPbxLoginAndPassword) {
  struct Case {
    const char* name;
    const char* text;
    bool stored;
  };
  const Case cases[] = {
      {"sixteen characters", "ABCDEFGHIJKLMNOP", true},
      {"one character", "x", true},
      {"seventeen characters leave all zero", "ABCDEFGHIJKLMNOPQ", false},
      {"empty leaves all zero", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0x41);
    EXPECT_EQ(K5SetIpPbxLogin(kInst, c.text), c.stored);
    EXPECT_EQ(K5SetIpPbxPassword(kInst, c.text), c.stored);
    Bytes expect(16, 0);
    if (c.stored) std::memcpy(expect.data(), c.text, std::strlen(c.text));
    EXPECT_EQ(At(4512, 16), expect);
    EXPECT_EQ(At(4528, 16), expect);
    EXPECT_EQ(K5GetIpPbxLogin(kInst), c.stored ? c.text : "");
    EXPECT_EQ(K5GetIpPbxPassword(kInst), c.stored ? c.text : "");
  }
  Put(4512, {'a', 'd', 0xFF, 'x', 0});
  EXPECT_EQ(K5GetIpPbxLogin(kInst), "ad");
}

TEST_F(K5Config, IpPbxProtocolWritesItsLowBitAsTheByte) {
  Put(4480, {0xFE});
  ASSERT_TRUE(K5SetIpPbxProtocol(kInst, 3));
  EXPECT_EQ(At(4480, 1), Bytes{0x01});
  EXPECT_EQ(K5GetIpPbxProtocol(kInst), 1);
  ASSERT_TRUE(K5SetIpPbxProtocol(kInst, 2));
  EXPECT_EQ(At(4480, 1), Bytes{0x00});
}

TEST_F(K5Config, PortsAreBigEndian) {
  struct Case {
    const char* name;
    bool (*set)(std::uint8_t, std::uint16_t);
    std::uint16_t (*get)(std::uint8_t);
    std::size_t off;
  };
  const Case cases[] = {
      {"TCP", K5SetIpTcpPort, K5GetIpTcpPort, 4594},
      {"UDP", K5SetIpUdpPort, K5GetIpUdpPort, 4596},
      {"HTTP", K5SetIpHttpPort, K5GetIpHttpPort, 4598},
      {"exchange link", K5SetIpPbxPort, K5GetIpPbxPort, 4488},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.set(kInst, 9084));
    EXPECT_EQ(At(c.off, 2), Bytes({0x23, 0x7C}));
    EXPECT_EQ(c.get(kInst), 9084);
    ASSERT_TRUE(c.set(kInst, 0xFF01));
    EXPECT_EQ(At(c.off, 2), Bytes({0xFF, 0x01}));
    EXPECT_EQ(c.get(kInst), 0xFF01);
  }
}

TEST_F(K5Config, IpProgramMarker) {
  struct Case {
    Bytes stored;
    bool on;
  };
  const Case cases[] = {{{0x55, 0xAA}, true},
                        {{0x55, 0xFF}, false},
                        {{0xAA, 0x55}, false},
                        {{0xFF, 0xFF}, false}};
  for (const Case& c : cases) {
    Put(4544, c.stored);
    EXPECT_EQ(K5GetIpProgram(kInst), c.on);
  }
  ASSERT_TRUE(K5SetIpProgram(kInst, 7));
  EXPECT_EQ(At(4544, 2), Bytes({0x55, 0xAA}));
  ASSERT_TRUE(K5SetIpProgram(kInst, 0));
  EXPECT_EQ(At(4544, 2), Bytes({0xFF, 0xFF}));
}

TEST_F(K5Config, DottedAddressSetter) {
  struct Case {
    const char* name;
    const char* text;
    bool stored;
    Bytes bytes;  // when stored
  };
  const Case cases[] = {
      {"plain", "10.0.0.1", true, {10, 0, 0, 1}},
      {"two dots change nothing", "10.0.1", false, {}},
      {"four dots change nothing", "1.2.3.4.5", false, {}},
      {"no dots", "", false, {}},
      {"above 255 is taken modulo 256", "1.2.3.300", true, {1, 2, 3, 44}},
      {"letters give zero", "a.b.c.d", true, {0, 0, 0, 0}},
      {"leading digits count", "12x.7 .9z.8", true, {12, 7, 9, 8}},
      {"leading blanks and signs", " 7.+8.-1.10", true, {7, 8, 255, 10}},
      {"hexadecimal prefixes", "$FF.0x10.x0A.$g", true, {255, 16, 10, 0}},
      {"empty parts", "...", true, {0, 0, 0, 0}},
      {"last part read up to sixteen characters", "1.2.3.00000000000000258", true,
       {1, 2, 3, 25}},
      {"long last part", "1.2.3.99999999999999999999", true,
       {1, 2, 3, static_cast<std::uint8_t>(9999999999999999ull & 0xFF)}},
      {"overflowing part keeps what it read before the overflow", "99999999999999999999.1.1.1",
       true, {static_cast<std::uint8_t>(999999999999999999ull & 0xFF), 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0x77);
    EXPECT_EQ(K5SetIpAddress(kInst, c.text), c.stored);
    EXPECT_EQ(At(4552, 4), c.stored ? c.bytes : Bytes(4, 0x77));
    EXPECT_EQ(At(4548, 4), Bytes(4, 0x77));
    EXPECT_EQ(At(4556, 4), Bytes(4, 0x77));
  }
}

TEST_F(K5Config, EveryDottedFieldHasItsOffset) {
  struct Case {
    const char* name;
    bool (*set)(std::uint8_t, const std::string&);
    std::string (*get)(std::uint8_t);
    std::size_t off;
  };
  const Case cases[] = {
      {"address", K5SetIpAddress, K5GetIpAddress, 4552},
      {"mask", K5SetIpMask, K5GetIpMask, 4556},
      {"gateway", K5SetIpGateway, K5GetIpGateway, 4560},
      {"DNS 1", K5SetIpDns1, K5GetIpDns1, 4564},
      {"DNS 2", K5SetIpDns2, K5GetIpDns2, 4568},
      {"exchange", K5SetIpPbxAddress, K5GetIpPbxAddress, 4484},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0);
    ASSERT_TRUE(c.set(kInst, "192.168.001.254"));
    EXPECT_EQ(At(c.off, 4), Bytes({192, 168, 1, 254}));
    EXPECT_EQ(c.get(kInst), "192.168.1.254");
  }
  EXPECT_TRUE(K5SetIpBytes(kInst, "1.2.3.4", kK5MemSize - 4));
  EXPECT_FALSE(K5SetIpBytes(kInst, "1.2.3.4", kK5MemSize - 3));
  EXPECT_FALSE(K5SetIpBytes(kInst, "1.2.3.4", 0xFFFF));
}

TEST_F(K5Config, MacAddress) {
  struct Case {
    const char* name;
    const char* text;
    bool stored;
    Bytes bytes;
  };
  const Case cases[] = {
      {"colons", "00:1A:2b:3C:4D:5E", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {"hyphens are not examined", "00-1A-2B-3C-4D-FF", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}},
      {"any separator", "01x02y03z04 05.06", true, {1, 2, 3, 4, 5, 6}},
      {"bad pairs give their leading digit", "0G:G1:1G:  :-1:FF", true, {0, 0, 1, 0, 0, 0xFF}},
      {"twelve digits alone change nothing", "001A2B3C4D5E", false, {}},
      {"eighteen characters change nothing", "00:1A:2B:3C:4D:5E:", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0x99);
    EXPECT_EQ(K5SetIpMac(kInst, c.text), c.stored);
    EXPECT_EQ(At(4546, 6), c.stored ? c.bytes : Bytes(6, 0x99));
  }
  Put(4546, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  EXPECT_EQ(K5GetIpMac(kInst), "00:1A:2B:3C:4D:5E");
}

TEST_F(K5Config, NetworkName) {
  struct Case {
    const char* name;
    const char* text;
    bool stored;
    const char* field;  // 15 characters, then the zero byte
  };
  const Case cases[] = {
      {"hyphen and blank dropped", "ab-c d_E", true, "abcd_E         "},
      {"fifteen characters", "ABCDEFGHIJKLMN0", true, "ABCDEFGHIJKLMN0"},
      {"nothing allowed", "---", true, "               "},
      {"Polish letters dropped", "Łódź1", true, "d1             "},
      {"sixteen characters change nothing", "ABCDEFGHIJKLMNOP", false, nullptr},
      {"empty changes nothing", "", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0x2D);
    EXPECT_EQ(K5SetIpName(kInst, c.text), c.stored);
    if (c.stored) {
      Bytes expect(16, 0);
      std::memcpy(expect.data(), c.field, 15);
      EXPECT_EQ(At(4576, 16), expect);
      EXPECT_EQ(K5GetIpName(kInst), c.field);
    } else {
      EXPECT_EQ(At(4576, 16), Bytes(16, 0x2D));
    }
  }
  Put(4576, {'A', 0x00, '-', 'z', 0xB9, '_', '9'});
  EXPECT_EQ(K5GetIpName(kInst).substr(0, 7), "A  z _9");
}

TEST_F(K5Config, DhcpKeepsTheOtherBits) {
  Put(4592, {0xF0});
  ASSERT_TRUE(K5SetIpDhcp(kInst, 5));
  EXPECT_EQ(At(4592, 1), Bytes{0xF1});
  EXPECT_EQ(K5GetIpDhcp(kInst), 1);
  ASSERT_TRUE(K5SetIpDhcp(kInst, 0));
  EXPECT_EQ(At(4592, 1), Bytes{0xF0});
}

// ---- Blocks, instances out of range ----

TEST_F(K5Config, WholeBlocks) {
  std::array<std::uint8_t, 32> in{}, out{};
  for (std::size_t k = 0; k < in.size(); ++k) in[k] = static_cast<std::uint8_t>(k + 1);
  ASSERT_TRUE(K5WriteImageBlock(kInst, 143, in.data()));
  EXPECT_EQ(At(4576, 32), Bytes(in.begin(), in.end()));
  ASSERT_TRUE(K5ReadImageBlock(kInst, 143, out.data()));
  EXPECT_EQ(out, in);
  EXPECT_FALSE(K5WriteImageBlock(kInst, 144, in.data()));
  EXPECT_FALSE(K5ReadImageBlock(kInst, 144, out.data()));
  EXPECT_FALSE(K5ReadImageBlock(9, 0, out.data()));
}

TEST_F(K5Config, InstanceOutsideTheTableIsRefused) {
  for (std::uint8_t i = 0; i < kK5InstCount; ++i) {
    ASSERT_TRUE(UpdateK5InstRec(i, [](TK5InstRec& r) { std::memset(&r, 0x5A, sizeof r); }));
  }
  auto before = std::make_unique<TK5InstTable>();
  ReadK5InstTable(*before);

  const std::function<bool(std::uint8_t)> setters[] = {
      [](std::uint8_t i) { return K5SetPortId(i, 0, "X"); },
      [](std::uint8_t i) { return K5SetPortMode(i, 0, 1); },
      [](std::uint8_t i) { return K5SetPortOwner(i, 0, 1); },
      [](std::uint8_t i) { return K5SetPortKind(i, 0, 1); },
      [](std::uint8_t i) { return K5SetSmdrSpeed(i, 9600); },
      [](std::uint8_t i) { return K5SetSmdrDataBits(i, 8); },
      [](std::uint8_t i) { return K5SetSmdrParity(i, 1); },
      [](std::uint8_t i) { return K5SetSmdrSynch(i, 0, 1); },
      [](std::uint8_t i) { return K5SetRecAscii(i, 1); },
      [](std::uint8_t i) { return K5SetSmdrDateOrder(i, 1); },
      [](std::uint8_t i) { return K5SetBufferAlarmLevel(i, 1); },
      [](std::uint8_t i) { return K5ClearExtModule(i, 0); },
      [](std::uint8_t i) { return K5SetModemPassword(i, "x"); },
      [](std::uint8_t i) { return K5SetModemAutoDial(i, 1); },
      [](std::uint8_t i) { return K5SetIpPbxLogin(i, "x"); },
      [](std::uint8_t i) { return K5SetIpProgram(i, 1); },
      [](std::uint8_t i) { return K5SetIpMac(i, "00:11:22:33:44:55"); },
      [](std::uint8_t i) { return K5SetIpAddress(i, "1.2.3.4"); },
      [](std::uint8_t i) { return K5SetIpName(i, "abc"); },
      [](std::uint8_t i) { return K5SetIpTcpPort(i, 1); },
      [](std::uint8_t i) {
        const std::uint8_t b[32] = {};
        return K5WriteImageBlock(i, 0, b);
      },
  };
  for (std::uint8_t bad : {std::uint8_t{9}, std::uint8_t{255}}) {
    for (const auto& set : setters) EXPECT_FALSE(set(bad));
    EXPECT_EQ(K5GetPortId(bad, 0), "");
    EXPECT_EQ(K5GetSmdrSpeed(bad), 0u);
    EXPECT_EQ(K5GetCardState(bad), 0);
    EXPECT_FALSE(K5HasExtModules(bad));
    EXPECT_EQ(K5GetModemPassword(bad), "");
    EXPECT_EQ(K5GetIpMac(bad), "");
    EXPECT_EQ(K5GetIpAddress(bad), "");
    EXPECT_FALSE(K5GetIpProgram(bad));
    EXPECT_EQ(K5GetIpTcpPort(bad), 0);
  }
  auto after = std::make_unique<TK5InstTable>();
  ReadK5InstTable(*after);
  EXPECT_EQ(std::memcmp(before.get(), after.get(), sizeof *after), 0);
}

// ---- Descriptors ----

// Each row's descriptor reaches its field through its accessors, at the place its columns say:
// a generic store of a number shows in the image where offset, element, byte order and mask put it.
TEST_F(K5Config, DescriptorsPlaceEachNumberWhereTheirColumnsSay) {
  using k5image::Kind;
  int walked = 0;
  for (const k5image::Field* f : k5image::kFields) {
    if (f->kind != Kind::Flag && f->kind != Kind::Bits && f->kind != Kind::Number) continue;
    if (f->access.setNumber == nullptr) continue;  // the card's fields: the recorder's to write
    SCOPED_TRACE(std::string(f->name));
    Fill(0);
    const unsigned element = f->element == k5image::Element::One ? 0 : 2;
    const std::size_t at = f->offset + element * (f->element == k5image::Element::Port ? 8 : 1);
    const std::uint32_t value = f->kind == Kind::Number ? 0x01020304u : 1u;
    ASSERT_TRUE(record::SetNumber(*f, {kInst, element}, value));
    Bytes want(f->bytes, 0);
    if (f->kind == Kind::Number) {
      for (std::size_t k = 0; k < f->bytes; ++k) want[f->bytes - 1 - k] = static_cast<std::uint8_t>(value >> (8 * k));
    } else {
      want[0] = static_cast<std::uint8_t>(f->mask & (f->mask & -f->mask));  // its lowest bit
    }
    EXPECT_EQ(At(at, f->bytes), want);
    const std::uint32_t back = f->kind == Kind::Number ? value & (0xFFFFFFFFu >> (32 - 8 * f->bytes)) : 1u;
    EXPECT_EQ(record::GetNumber(*f, {kInst, element}), back);
    ++walked;
  }
  EXPECT_GE(walked, 30);
}

TEST_F(K5Config, DescriptorsOfTextsAndTheirList) {
  ASSERT_TRUE(record::SetText(k5image::kModemInitStr, {kInst}, "ATZ"));
  EXPECT_EQ(K5GetModemInitStr(kInst), "ATZ");
  ASSERT_TRUE(record::SetText(k5image::kIpGateway, {kInst}, "10.1.2.254"));
  EXPECT_EQ(record::GetText(k5image::kIpGateway, {kInst}), "10.1.2.254");
  EXPECT_EQ(At(kK5IpGateway, 4), (Bytes{10, 1, 2, 254}));
  // A field of its own coding is reached through its own accessors too.
  ASSERT_TRUE(record::SetNumber(k5image::kSmdrSpeed, {kInst}, 9600));
  EXPECT_EQ(K5GetSmdrSpeed(kInst), 9600u);
  EXPECT_EQ(record::GetText(k5image::kExtModuleId, {kInst, 0}), "");
  EXPECT_EQ(k5image::kExtModuleId.access.setText, nullptr);

  std::set<std::string_view> names;
  for (const k5image::Field* f : k5image::kFields) EXPECT_TRUE(names.insert(f->name).second) << f->name;
  EXPECT_EQ(names.size(), std::size(k5image::kFields));
  EXPECT_EQ(k5image::kPortOwner.mask, 0xE0);
  EXPECT_EQ(k5image::kBufferAlarmLevel.order, k5image::Order::BigEndian);
}

}  // namespace
}  // namespace orv
