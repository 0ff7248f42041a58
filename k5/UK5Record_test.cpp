/*
 * Checks how 32-byte K5 events turn into call records, system journal lines and logged data
 * frames. Most tests describe a call as a K5Call, let BuildK5Event pack it into bytes, copy them
 * into a record with K5EventToRecord, have K5DecodeCallRecord work on that record, and then
 * compare its fields. The fixture gives the tests one instance with its port configuration, its
 * line table and a clock that is moved by hand. Configuration must be in place before the decode,
 * and within a test earlier calls matter, because the line table carries last calls and account
 * codes over to later ones. The last tests cover the files, the 16-slot event ring and the memory
 * layout of the line table.
 */
#include "k5/UK5Record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/Ansi.h"
#include "core/UConvert.h"
#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "tests/support/K5Events.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Smdr.h"
#include "k5/URejInst.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

using test::BuildK5Event;
using test::K5Call;

// Several expectations depend on this value, such as the instance letter '4' in the data frame
// test.
constexpr std::uint8_t kInst = 4;

TDateTime At(int y, int mo, int d, int h, int mi, int s = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s);
}

// Holds the state that the decoder reads besides the event itself: instance states, port
// configuration, line table and text settings.
class K5Record : public ::testing::Test {
 protected:
  void SetUp() override {
    InitK5InstanceStates();
    ClearK5InstTable();
    // The line table holds the last call of a port and the account codes of extensions; left
    // uncleared, a call from one test could supply numbers or codes to the next.
    ClearK5LineTable();
    MutableTextSettings().special_pack_dtmf = false;
  }
  // Switches packing off again because the setting lives outside the fixture and would otherwise
  // stay on for tests that don't use this SetUp.
  void TearDown() override {
    MutableTextSettings().special_pack_dtmf = false;
    FreeK5InstanceStates();
  }

  // Lets f edit one port's settings in place. Fields that f doesn't assign keep what an earlier
  // call in the same test gave them. A failed ASSERT_TRUE leaves just this helper, so the test
  // itself carries on.
  template <class F>
  void Port(std::uint8_t p, F&& f) {
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) { f(r.Konfig.Port[p]); }));
  }
  // Replaces the whole option value rather than adding a bit, so Korekta(0) turns the options off.
  void Korekta(std::uint8_t v) {
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) { r.Konfig.Centrala.Korekta = v; }));
  }

  // Leaves the record with the caller even when the result is negative, so a test can look at the
  // fields of an unusable call. With keep false, a transfer can't draw on the port's last call.
  int Decode(const K5Call& c, TRozRecEx& rec, bool keep = true) {
    K5EventToRecord(BuildK5Event(c), rec);
    return K5DecodeCallRecord(kInst, rec, true, keep);
  }
  // Uses EXPECT rather than ASSERT: a function that returns a value can't hold a fatal gtest
  // assertion, and the record is still returned after a mismatch.
  TRozRecEx Decoded(const K5Call& c, int expect = 1) {
    TRozRecEx rec;
    EXPECT_EQ(Decode(c, rec), expect);
    return rec;
  }
  // Copies the waiting record's bytes, so a later decode can't change what the test compares. It
  // doesn't look at BufRozSet; a test that cares whether a record is waiting must check the flag
  // itself.
  TRozRecEx PushedBack() {
    TRozRecEx r;
    std::memcpy(&r, K5RejInst(kInst)->BufRozRec, sizeof r);
    return r;
  }

  // Time stands still until a test calls Advance. The expected "today" and "now" values in the
  // date, time stamp and journal tests are built on this moment, so changing it means changing
  // them too.
  test::ManualClock clock_{At(2025, 3, 10, 12, 0, 0)};
};

TEST(K5DateForm, TheVectorBothWays) {
  // The digits are packed across byte borders. Year 24 with the tens of month 12 gives 0x24; month
  // units 2 in the top two bits with day 31 give 0xB1; hour 0x23 shifted left by two plus the
  // upper bits of minute tens 5 gives 0x8E; the low bit of 5 and the units 9 give 0xC8.
  const std::uint8_t bytes[4] = {0x24, 0xB1, 0x8E, 0xC8};
  const TK5Date d = K5DecodeDateForm(bytes);
  EXPECT_EQ(d.Year, 2024);
  EXPECT_EQ(d.Month, 12);
  EXPECT_EQ(d.Day, 31);
  EXPECT_EQ(d.Hour, 23);
  EXPECT_EQ(d.Minute, 59);
  std::uint8_t out[4] = {0, 0, 0, 0};
  K5EncodeDateForm(out, TK5Date{2024, 12, 31, 23, 59});
  EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
  // Bit 0 of byte 4 carries the duration's bit 16 and survives.
  out[3] = 0x01;
  K5EncodeDateForm(out, TK5Date{2031, 1, 9, 7, 5});
  EXPECT_EQ(out[3] & 1, 1);
  // The bit left in the last byte must not leak into the minute: 05 packs to 0x28, the byte holds
  // 0x29, and the minute still reads 5. Year 2031 also covers the single bit kept of the year's
  // tens, 0 for 202x and 1 for 203x.
  const TK5Date e = K5DecodeDateForm(out);
  EXPECT_EQ(e.Year, 2031);
  EXPECT_EQ(e.Month, 1);
  EXPECT_EQ(e.Day, 9);
  EXPECT_EQ(e.Hour, 7);
  EXPECT_EQ(e.Minute, 5);
}

// Bit 7 alone makes a call record. Below it the top three bits decide: 000 is empty, 001 a data
// frame, 010 other and 011 a system event. 0x1F and 0x20 sit on either side of one border, which
// shows that the low five bits play no part.
TEST(K5EventClass, ByTopBits) {
  EXPECT_EQ(K5EventClass(0x00), TK5EventClass::Empty);
  EXPECT_EQ(K5EventClass(0x1F), TK5EventClass::Empty);
  EXPECT_EQ(K5EventClass(0x20), TK5EventClass::DataFrame);
  EXPECT_EQ(K5EventClass(0x5F), TK5EventClass::Other);
  EXPECT_EQ(K5EventClass(0x61), TK5EventClass::SystemEvent);
  EXPECT_EQ(K5EventClass(0x80), TK5EventClass::CallRecord);
  EXPECT_EQ(K5EventClass(0xFF), TK5EventClass::CallRecord);
}

TEST_F(K5Record, NotACallRecordLeavesTheRecordAlone) {
  TRozRecEx rec = ZeroRozRec();
  // 0x7F has bit 7 clear, so the decoder must refuse it before it writes anything; the byte
  // comparison with the earlier copy would show a change in any field.
  rec.RawSource[0] = 0x7F;
  rec.Osoba.Set("x");
  const TRozRecEx before = rec;
  EXPECT_EQ(K5DecodeCallRecord(kInst, rec, true, true), kK5NotCallRecord);
  EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
}

TEST_F(K5Record, DecodesEveryField) {
  // These settings reach the record from the port and not from the event: the line name, the
  // tariff plan 7 and the prefix that turns 0221234567 into 90221234567.
  Port(3, [](TKonfigPort& p) {
    p.LineName.Set("Miasto 1");
    p.PortPlan = 7;
    p.PortOutPrefix.Set("9");
  });
  K5Call c;
  c.type = 0;
  c.transfer = true;
  c.port = 3;
  c.owner = 5;
  c.header = 12;
  c.rings = 45;
  c.duration = 0x1FFFF;  // bit 16 is not read: 65,535
  c.pulses = 513;
  c.charge = 0xABCDEF;
  c.numbers[0] = "201";
  c.numbers[1] = "0221234567";
  c.numbers[2] = "77";
  c.numbers[3] = "5550";
  const TK5Event ev = BuildK5Event(c);
  TRozRecEx rec = Decoded(c);
  EXPECT_EQ(std::memcmp(rec.RawSource, ev.B, 32), 0);
  EXPECT_EQ(rec.TypRozmowy, 0);
  EXPECT_EQ(rec.Transfer, 1);
  // The test sets no date on c, so this is the date a K5Call starts with. The unary plus passes
  // gtest a plain value instead of a reference to the record's member.
  EXPECT_EQ(+rec.DataRozmowy, At(2024, 12, 31, 23, 59));
  EXPECT_EQ(rec.NumerLinii, 3);
  EXPECT_EQ(rec.NumerNaglowka, 12);
  EXPECT_EQ(rec.WlascicielPortu, 5);
  EXPECT_EQ(rec.PlanTaryfikacji, 7);
  EXPECT_EQ(rec.LicznikDzwonkow, 45);
  EXPECT_EQ(+rec.CzasTrwania, 0xFFFF);
  EXPECT_EQ(+rec.LicznikTTX, 513);
  EXPECT_EQ(+rec.CenaRozmowy, 0xABCDEF);
  // The bit is set because the call carries a charge; the corrections test shows it cleared once
  // the charge comes down to zero.
  EXPECT_EQ(rec.RozmRozliczona, kRozmKeepCost);
  EXPECT_EQ(rec.NumerAbonenta.Get(), "201");
  EXPECT_EQ(rec.NumerWybrany.Get(), "90221234567");
  EXPECT_EQ(rec.KodKonta.Get(), "77");
  EXPECT_EQ(rec.NumerDDI_MSN.Get(), "5550");
  EXPECT_EQ(rec.NazwaLinii.Get(), "Miasto 1");
  // Fields the decoder does not own stay zero.
  EXPECT_EQ(rec.Profil, 0);
  EXPECT_EQ(+rec.Channel, 0);
  EXPECT_EQ(+rec.RecSize, 0u);
  EXPECT_EQ(rec.Notatka.Length(), 0u);
}

TEST_F(K5Record, CallTypes) {
  // Two different prefixes show which one a type receives: 0 and 2 take the outgoing one, 1 and 3
  // the incoming one, while 4 and 7 get "Wewn:" instead.
  Port(0, [](TKonfigPort& p) {
    p.PortOutPrefix.Set("0");
    p.PortInPrefix.Set("I");
  });
  struct Case {
    std::uint8_t type;
    std::uint8_t typOut;
    const char* number;
  };
  // Types 8, 9 and 10 are stored as 13, 18 and 19, and a fixed text takes the place of the dialled
  // digits. Types 12 and 15 keep both their number and their digits, with no prefix.
  const Case cases[] = {
      {0, 0, "0123"},  {1, 1, "I123"},  {2, 2, "0123"},  {3, 3, "I123"},
      {4, 4, "Wewn:123"}, {7, 7, "Wewn:123"},
      {8, 13, "{Alarm centrali}"}, {9, 18, "{  Logowanie   }"}, {10, 19, "{ Wylogowanie  }"},
      {12, 12, "123"}, {15, 15, "123"},
  };
  for (const Case& c : cases) {
    // The port isn't set here, so the prefixes given to port 0 apply only as long as a K5Call
    // starts with port 0.
    K5Call k;
    k.type = c.type;
    k.numbers[0] = "10";
    k.numbers[1] = "123";
    const TRozRecEx rec = Decoded(k);
    // The cast prints the type as a number; a std::uint8_t would go to the stream as a character.
    EXPECT_EQ(rec.TypRozmowy, c.typOut) << int(c.type);
    EXPECT_EQ(rec.NumerWybrany.Get(), c.number) << int(c.type);
  }
}

// Nibbles 0 to 9 are digits that continue a number, and 10 to 14 are its last digit. Without the
// number's flag the last digit is the nibble minus 10, with the flag minus 5, so 12 means 2 or 7.
// A 15 where a number would begin marks it as empty.
TEST_F(K5Record, DigitStream) {
  auto stream = [](std::initializer_list<int> n) {
    std::array<std::uint8_t, 34> a;
    // Positions that a row doesn't list hold 15, so the numbers after the listed ones read as
    // empty.
    a.fill(15);
    int i = 0;
    for (int v : n) a[i++] = static_cast<std::uint8_t>(v);
    return a;
  };
  struct Row {
    const char* name;
    std::array<std::uint8_t, 34> nibbles;
    std::uint8_t flags;
    const char* numbers[4];
  };
  std::array<std::uint8_t, 34> full;
  // The values stay below 10, so no nibble closes the first number and it runs through all 34
  // positions. The expected text is the first 16 digits, and nothing is left for the other three
  // numbers.
  for (int i = 0; i < 34; ++i) full[i] = static_cast<std::uint8_t>(i % 10);
  // The rows begin with a non-empty number on purpose: an empty extension would be replaced by the
  // port's extension or by NN and the port, hiding what the stream gave. In the ':' row, 15 minus
  // 5 is 10, the character right after '9'.
  const Row rows[] = {
      {"last digit 7 with the flag", stream({2, 12, 15, 15, 15}), 0x08, {"27", "", "", ""}},
      {"same nibble without the flag", stream({2, 12, 15, 15, 15}), 0x00, {"22", "", "", ""}},
      {"a one-digit number", stream({10, 3, 13, 15, 15}), 0x00, {"0", "33", "", ""}},
      {"nibble 15 inside a number with the flag gives ':'", stream({1, 15, 15, 15, 15}), 0x08,
       {"1:", "", "", ""}},
      {"empty numbers between", stream({1, 11, 15, 4, 14, 15}), 0x00, {"11", "", "44", ""}},
      {"a number filling the stream ends it", full, 0x00,
       {"0123456789012345", "", "", ""}},
  };
  for (const Row& row : rows) {
    TK5Event ev = BuildK5Event(K5Call{});
    // Swaps just the low four bits, which hold the last-digit flags; the upper bits keep the call
    // bit, without which the decoder would refuse the event.
    ev.B[0] = static_cast<std::uint8_t>((ev.B[0] & 0xF0) | row.flags);
    for (int k = 0; k < 34; ++k) K5SetNibble(ev.B, k, row.nibbles[k]);
    TRozRecEx rec;
    K5EventToRecord(ev, rec);
    ASSERT_EQ(K5DecodeCallRecord(kInst, rec, true, true), kK5RecordDecoded) << row.name;
    EXPECT_EQ(rec.NumerAbonenta.Get(), row.numbers[0]) << row.name;
    // The dialled number of an outgoing call gets the (empty) outgoing prefix only.
    EXPECT_EQ(rec.NumerWybrany.Raw().substr(0, 31), std::string(row.numbers[1]).substr(0, 31))
        << row.name;
    EXPECT_EQ(rec.KodKonta.Get(), row.numbers[2]) << row.name;
    EXPECT_EQ(rec.NumerDDI_MSN.Get(), row.numbers[3]) << row.name;
  }
}

TEST_F(K5Record, LineNameAndExtensionFallbacks) {
  ASSERT_TRUE(K5SetPortId(kInst, 5, "TR05"));
  Port(6, [](TKonfigPort& p) { p.PortExtension.Set("300"); });
  struct Case {
    const char* name;
    std::uint8_t port;
    const char* ext;
    const char* numer;
  };
  const Case cases[] = {
      {"no name: the port identifier; no extension: NN and the port", 5, "", "NN5"},
      {"the port's extension", 6, "", "300"},
      {"the record's own extension wins", 6, "21", "21"},
      {"port 255", 255, "", "NN255"},
  };
  // Pins the identifier to a literal first, since the loop below compares the line name with
  // whatever K5GetPortId returns.
  EXPECT_EQ(K5GetPortId(kInst, 5), "TR05");
  for (const Case& c : cases) {
    K5Call k;
    k.port = c.port;
    k.numbers[0] = c.ext;
    const TRozRecEx rec = Decoded(k);
    // No port in the table has a LineName, so the identifier is expected in all rows, including
    // port 255, the highest number a byte can hold.
    EXPECT_EQ(rec.NazwaLinii.Get(), K5GetPortId(kInst, c.port)) << c.name;
    EXPECT_EQ(rec.NumerAbonenta.Get(), c.numer) << c.name;
  }
}

TEST_F(K5Record, PrefixRules) {
  Port(1, [](TKonfigPort& p) {
    p.PortOutPrefix.Set("P");
    p.PortPlan = 1;
    p.PortPrefixRule[0].Pattern.Set("99");
    p.PortPrefixRule[0].Mode = 0;  // off: skipped though it matches
    p.PortPrefixRule[0].Prefix.Set("X");
    // The star stands for any one character: 0211234 matches through 0, 2, 1. Mode 1 then cuts
    // these three characters and puts +4822 before the remaining 1234; the call also gets owner 6,
    // plan 9 and 10 + 2 = 12 seconds.
    p.PortPrefixRule[1].Pattern.Set("0*1");
    p.PortPrefixRule[1].Mode = 1;
    p.PortPrefixRule[1].Owner = 6;
    p.PortPrefixRule[1].Plan = 9;
    p.PortPrefixRule[1].TimeCorr = 2;
    p.PortPrefixRule[1].Prefix.Set("+4822");
    p.PortPrefixRule[2].Pattern.Set("00");
    p.PortPrefixRule[2].Mode = 2;
    // A matching rule's prefix takes the place of the port's, even when it is empty, so 0049301
    // comes out without the P. The number itself stays whole in mode 2.
    p.PortPrefixRule[2].Prefix.Set("");
    p.PortPrefixRule[2].Plan = 3;
  });
  struct Case {
    const char* name;
    std::uint8_t type;
    const char* dialled;
    const char* number;
    std::uint8_t owner, plan;
    std::uint16_t duration;
  };
  const Case cases[] = {
      {"mode 1 cuts the pattern", 0, "0211234", "+48221234", 6, 9, 12},
      {"mode 2 keeps it", 2, "0049301", "0049301", 0, 3, 10},
      {"no rule", 0, "5551234", "P5551234", 0, 1, 10},
      {"pattern longer than the number", 0, "02", "P02", 0, 1, 10},
      {"rules are for outgoing calls only", 1, "0211234", "0211234", 0, 1, 10},
      {"rule off", 0, "991", "P991", 0, 1, 10},
  };
  for (const Case& c : cases) {
    K5Call k;
    k.type = c.type;
    k.port = 1;
    k.duration = 10;
    k.numbers[0] = "1";
    k.numbers[1] = c.dialled;
    const TRozRecEx rec = Decoded(k);
    EXPECT_EQ(rec.NumerWybrany.Get(), c.number) << c.name;
    EXPECT_EQ(rec.WlascicielPortu, c.owner) << c.name;
    EXPECT_EQ(rec.PlanTaryfikacji, c.plan) << c.name;
    EXPECT_EQ(+rec.CzasTrwania, c.duration) << c.name;
  }
}

TEST_F(K5Record, Corrections) {
  struct Case {
    const char* name;
    std::int16_t timeCorr, pulseCorr;
    std::int64_t chargeCorr;
    int result;
    std::uint16_t duration, pulses;
    std::int64_t charge;
    std::uint8_t rozm;
  };
  // A correction that would take a value below zero makes the call unusable and leaves the value
  // as it was: 5 - 10 keeps 5 seconds, 100 - 101 keeps the charge of 100. Reaching exactly zero is
  // allowed, as 3 - 3 pulses shows.
  const Case cases[] = {
      {"none", 0, 0, 0, 1, 5, 3, 100, kRozmKeepCost},
      {"-10 s on a 5 s call", -10, 0, 0, -1, 5, 3, 100, kRozmKeepCost},
      {"pulses to zero", 0, -3, 0, 1, 5, 0, 100, kRozmKeepCost},
      {"charge below zero", 0, 0, -101, -1, 5, 3, 100, kRozmKeepCost},
      {"charge to zero clears the keep-cost bit", 0, 0, -100, 1, 5, 3, 0, 0},
      {"a positive correction adds", 32767, 0, 0, 1, 32772, 3, 100, kRozmKeepCost},
  };
  for (const Case& c : cases) {
    // Writes all three corrections for each row, because the port keeps its settings from the row
    // before.
    Port(2, [&](TKonfigPort& p) {
      p.PortTimeCorr = c.timeCorr;
      p.PortPulseCorr = c.pulseCorr;
      p.PortChargeCorr = c.chargeCorr;
    });
    K5Call k;
    k.port = 2;
    k.duration = 5;
    k.pulses = 3;
    k.charge = 100;
    TRozRecEx rec;
    EXPECT_EQ(Decode(k, rec), c.result) << c.name;
    EXPECT_EQ(+rec.CzasTrwania, c.duration) << c.name;
    EXPECT_EQ(+rec.LicznikTTX, c.pulses) << c.name;
    EXPECT_EQ(+rec.CenaRozmowy, c.charge) << c.name;
    EXPECT_EQ(rec.RozmRozliczona, c.rozm) << c.name;
  }
  // The pulse and charge corrections are still 0 from the last row. 65000 + 32767 is 97767, more
  // than 16 bits hold, so the duration stops at 65535 instead of wrapping.
  Port(2, [](TKonfigPort& p) { p.PortTimeCorr = 32767; });
  K5Call k;
  k.port = 2;
  k.duration = 65000;
  EXPECT_EQ(+Decoded(k).CzasTrwania, 0xFFFF);
}

TEST_F(K5Record, DatesAndTimes) {
  struct Case {
    const char* name;
    TK5Date date;
    TDateTime expect;
  };
  // The two halves fail differently. 29 February 2023 doesn't exist, so the clock's date is used
  // with the event's 8:07; an hour of 25 discards the valid date as well and gives the clock's
  // full date and time.
  const Case cases[] = {
      {"valid", {2024, 2, 29, 8, 7}, At(2024, 2, 29, 8, 7)},
      {"invalid date: today with the time", {2023, 2, 29, 8, 7}, At(2025, 3, 10, 8, 7)},
      {"month 0", {2024, 0, 5, 10, 0}, At(2025, 3, 10, 10, 0)},
      {"invalid time: now", {2024, 2, 29, 25, 7}, At(2025, 3, 10, 12, 0, 0)},
  };
  for (const Case& c : cases) {
    K5Call k;
    k.date = c.date;
    EXPECT_NEAR(Decoded(k).DataRozmowy, c.expect, 1e-9) << c.name;
  }
  // The exchange reports the end of the call: the start is the duration earlier.
  Korekta(kKorektaEndToStart);
  K5Call k;
  // Going back 90 seconds from 00:01 crosses midnight, the month and the year, so the subtraction
  // has to work on the whole date and not on the time alone.
  k.date = {2024, 1, 1, 0, 1};
  k.duration = 90;
  EXPECT_NEAR(Decoded(k).DataRozmowy, At(2023, 12, 31, 23, 59, 30), 1e-9);
}

// A record stamped by the recorder's counter: its age is the recorder-side age at the last
// buffer-state read plus the PC time since that read.
TEST_F(K5Record, RecorderTimeStamps) {
  TRejInst* rej = K5RejInst(kInst);
  struct Case {
    const char* name;
    std::uint32_t k5SysTime, stamp;
    std::uint64_t msSinceRead;
    TDateTime expect;
  };
  // The counter runs in tenths of a second. In the first row 100000 - 99400 is 600, or 60 s, plus
  // 5 s since the read: 65 s before noon. In the last row the unsigned difference 50 - 0xFFFFFFF6
  // wraps to 60, or 6 s.
  const Case cases[] = {
      {"60 s before a read 5 s ago", 100000, 99400, 5000, At(2025, 3, 10, 11, 58, 55)},
      {"at the read", 100000, 100000, 0, At(2025, 3, 10, 12, 0, 0)},
      {"3 s after a read 10 s ago", 100000, 100030, 10000, At(2025, 3, 10, 11, 59, 53)},
      // Stamped after the read and after now: not 136 years back, but now.
      {"later than now", 100000, 100900, 2000, At(2025, 3, 10, 12, 0, 0)},
      {"counter wrapped since the stamp", 50, 0xFFFFFFF6u, 0, At(2025, 3, 10, 11, 59, 54)},
  };
  for (const Case& c : cases) {
    rej->K5SysTime = c.k5SysTime;
    // Must be taken before the clock advances, since the time between this tick and the decode is
    // the PC's share of the record's age.
    rej->PCSysTime = static_cast<std::uint32_t>(TickMs());
    clock_.Advance(c.msSinceRead);
    const TDateTime now = Now();
    K5Call k;
    k.stamped = true;
    k.stamp = c.stamp;
    const TDateTime got = Decoded(k).DataRozmowy;
    // The clock isn't set back between rows: by the third it stands at 12:00:15. Taking off its
    // distance from noon lets the table state its results as if each row began with the decode at
    // 12:00:00.
    EXPECT_NEAR(got - (now - At(2025, 3, 10, 12, 0, 0)), c.expect, 1e-6) << c.name;
    // K5EventTime must give the same moment for the raw event as the full decode does.
    TK5Event ev = BuildK5Event(k);
    EXPECT_NEAR(K5EventTime(kInst, ev), got, 1e-9) << c.name;
    EXPECT_LE(got, now) << c.name;
  }
  // Without the PC time the date stays zero.
  K5Call k;
  k.stamped = true;
  TRozRecEx rec;
  K5EventToRecord(BuildK5Event(k), rec);
  EXPECT_EQ(K5DecodeCallRecord(kInst, rec, false, true), kK5RecordDecoded);
  EXPECT_EQ(+rec.DataRozmowy, 0.0);
}

TEST_F(K5Record, AccountCodesFollowLogInAndLogOut) {
  Korekta(kKorektaRepeatAccountCode);
  // The order of the calls below is part of the test, because each decode can store, replace or
  // remove the code remembered for its extension.
  auto call = [&](std::uint8_t type, const char* ext, const char* code) {
    K5Call k;
    k.type = type;
    k.numbers[0] = ext;
    k.numbers[2] = code;
    return Decoded(k);
  };
  EXPECT_EQ(call(kK5TypLogin, "201", "77").KodKonta.Get(), "77");
  EXPECT_EQ(call(0, "201", "").KodKonta.Get(), "77");
  // Codes are kept per extension, so 202 doesn't receive the code of 201.
  EXPECT_EQ(call(0, "202", "").KodKonta.Get(), "");
  EXPECT_EQ(call(0, "201", "55").KodKonta.Get(), "55");  // a new code replaces the old one
  EXPECT_EQ(call(0, "201", "").KodKonta.Get(), "55");
  EXPECT_EQ(call(kK5TypLogout, "201", "").TypRozmowy, kK5TypLogoutOut);
  EXPECT_EQ(call(0, "201", "").KodKonta.Get(), "");
  // Without the option nothing is remembered.
  Korekta(0);
  EXPECT_EQ(call(kK5TypLogin, "301", "12").KodKonta.Get(), "12");
  EXPECT_EQ(call(0, "301", "").KodKonta.Get(), "");
  // A full table takes no new extension.
  Korekta(kKorektaRepeatAccountCode);
  TK5LineBlock* b = K5LineBlock(kInst);
  // Gives every entry a foreign extension, so the login of 401 finds neither its own entry nor a
  // free one, and its next call has no code to repeat.
  for (int i = 0; i < kK5AccountCodes; ++i) b->AccountCodes[i].Extension.Set("e" + std::to_string(i));
  call(kK5TypLogin, "401", "9");
  EXPECT_EQ(call(0, "401", "").KodKonta.Get(), "");
}

TEST_F(K5Record, TransferSplitsIntoTwoRecords) {
  K5Call first;
  first.type = 1;
  first.port = 3;
  first.numbers[0] = "201";
  first.numbers[1] = "600700800";
  first.numbers[3] = "123";
  // Decoded for its side effect: it becomes the last call of port 3, from which the transfer below
  // takes its type, dialled number and DDI number.
  Decoded(first);
  EXPECT_EQ(K5LineBlock(kInst)->LastCall[3].NumerAbonenta.Get(), "201");

  K5Call transfer;
  transfer.type = kK5TypTransfer;
  transfer.port = 3;
  transfer.numbers[0] = "205";
  const TRozRecEx rec = Decoded(transfer);
  EXPECT_EQ(rec.Transfer, 1);
  EXPECT_EQ(rec.TypRozmowy, 1);
  EXPECT_EQ(rec.NumerAbonenta.Get(), "205");
  EXPECT_EQ(rec.NumerWybrany.Get(), "600700800");
  EXPECT_EQ(rec.NumerDDI_MSN.Get(), "123");
  EXPECT_EQ(rec.Notatka.Get(), "Z numeru 201");

  // One transfer event yields two records: the decoded one for 205, which now has the call, and
  // this one, left in the instance's buffer, which closes the part held by 201.
  ASSERT_TRUE(K5RejInst(kInst)->BufRozSet);
  const TRozRecEx end = PushedBack();
  EXPECT_EQ(end.TypRozmowy, kTypOther);
  EXPECT_EQ(end.NumerAbonenta.Get(), "201");
  EXPECT_EQ(end.NumerWybrany.Get(), "600700800=>205");
  EXPECT_EQ(end.Notatka.Get(), "Koniec przełączonej rozmowy");
  // The closing record is built from the stored call and not from an event of its own, so it has
  // no raw bytes.
  for (std::uint8_t b : end.RawSource) EXPECT_EQ(b, 0);

  // A further transfer names the extension that holds the call now.
  K5RejInst(kInst)->BufRozSet = false;
  transfer.numbers[0] = "209";
  // The first transfer also updated the stored call, so its holder is now 205 and no longer 201.
  EXPECT_EQ(Decoded(transfer).Notatka.Get(), "Z numeru 205");
  EXPECT_EQ(PushedBack().NumerAbonenta.Get(), "205");

  // Without keeping the last call, or with a slot marked absent, the transfer is unusable.
  TRozRecEx r;
  EXPECT_EQ(Decode(transfer, r, false), -1);
  // Type 255 marks the slot as holding no call; the transfer then has nothing to continue, even
  // with keep on.
  K5LineBlock(kInst)->LastCall[3].TypRozmowy = 255;
  EXPECT_EQ(Decode(transfer, r), -1);
}

TEST_F(K5Record, PackedDialledNumbers) {
  MutableTextSettings().special_pack_dtmf = true;
  K5Call k;
  k.type = 1;
  k.port = 2;
  k.numbers[0] = "201";
  k.numbers[1] = "0601234";
  const TRozRecEx rec = Decoded(k);
  // Compares the raw field, since packed digits aren't readable text.
  EXPECT_EQ(rec.NumerWybrany.Raw(), NumberToBCD("0601234"));
  EXPECT_EQ(BCDToNumber(rec.NumerWybrany.Raw()), "0601234");
  // The end of a transferred call keeps the packed number as it is.
  K5Call t;
  t.type = kK5TypTransfer;
  t.port = 2;
  t.numbers[0] = "202";
  Decoded(t);
  // Unlike the text form, which gains "=>" and the new extension, the packed number is expected
  // back byte for byte.
  EXPECT_EQ(PushedBack().NumerWybrany.Raw(), NumberToBCD("0601234"));
}

// Adds a folder of its own to each test, so the line count and the exact file contents checked
// below include nothing written by another test.
class K5RecordFiles : public K5Record {
 protected:
  void SetUp() override {
    // The override replaces the base version, so the instance and table setup has to be called
    // explicitly.
    K5Record::SetUp();
    ASSERT_TRUE(LoadWorkFolderFrom(dir_.path()));
  }
  test::KeepCurrentFolder cwd_;
  test::TempDir dir_;
};

TEST_F(K5RecordFiles, SystemEventsGoToTheJournal) {
  TRejInst* rej = K5RejInst(kInst);
  rej->K5SysTime = 1000;
  rej->PCSysTime = static_cast<std::uint32_t>(TickMs());
  TK5Event ev{};
  ev.B[0] = 0x61;
  ev.B[4] = 0x64;  // stamp 100: 90 s before the read
  TRozRecEx rec = ZeroRozRec();
  // A marker value: reading 0 afterwards shows that the handler cleared the record it was given.
  rec.Profil = 9;
  K5SystemEvent(kInst, ev, rec);
  EXPECT_EQ(rec.Profil, 0);
  ev.B[0] = 0x65;  // code 5 has no text
  K5SystemEvent(kInst, ev, rec);
  ev.B[0] = 0x84;  // not a system event
  K5SystemEvent(kInst, ev, rec);
  const std::string journal = test::ReadText(dir_ / "Parvo32.OVL");
  EXPECT_NE(journal.find("2025-03-10 11:58:30  "), std::string::npos) << journal;
  EXPECT_NE(journal.find(ToAnsi("Odłączenie centrali od rejestratora K5")), std::string::npos);
  // One line end for three calls shows that the code without a text and the event of another class
  // wrote nothing.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1);
  EXPECT_EQ(K5SystemEventText(4), "Brak rejestracji w ustawionym okresie");
  EXPECT_EQ(K5SystemEventText(0), "");
}

TEST_F(K5RecordFiles, DataFrames) {
  TRejInst* rej = K5RejInst(kInst);
  TK5Event ev{};
  // The low five bits count the bytes that follow: 0x23 is a data frame with three, 0x20 one with
  // none.
  ev.B[0] = 0x23;
  ev.B[1] = 'A';
  ev.B[2] = 'B';
  ev.B[3] = '\r';
  TRozRecEx rec = ZeroRozRec();
  rec.Profil = 3;
  EXPECT_TRUE(K5StoreDataFrame(kInst, ev, rec, "K5@_SMDR4.LOG"));
  EXPECT_EQ(rec.Profil, 0);
  EXPECT_EQ(GetK5SmdrCnt(kInst), 0);  // ASCII registration off: only the file
  rej->Smdr = 2;
  EXPECT_TRUE(K5StoreDataFrame(kInst, ev, rec, "K5@_SMDR4.LOG"));
  EXPECT_EQ(GetK5SmdrCnt(kInst), 3);
  ev.B[0] = 0x20;  // no bytes
  EXPECT_FALSE(K5StoreDataFrame(kInst, ev, rec, "K5@_SMDR4.LOG"));
  ev.B[0] = 0x83;  // not a data frame
  EXPECT_FALSE(K5StoreDataFrame(kInst, ev, rec, "K5@_SMDR4.LOG"));
  // Both accepted frames are in the file, the one stored with registration off as well; the empty
  // frame and the call record left no trace.
  EXPECT_EQ(test::ReadText(dir_ / "K5@_SMDR4.LOG"), "AB\rAB\r");
  EXPECT_EQ(K5InstanceLetter(kInst), '4');
  EXPECT_EQ(K5InstanceLetter(0), 'N');
}

TEST_F(K5Record, PopEvent) {
  TRozRecEx rec;
  EXPECT_EQ(K5PopEvent(kInst, rec), kK5PopNone);
  TEmu& e = K5RejInst(kInst)->Emu;
  K5Call ok;
  ok.numbers[0] = "12";
  K5Call bad = ok;
  // Applies to both queued calls, because corrections are read when an event is popped and not
  // when it is queued.
  Port(0, [](TKonfigPort& p) { p.PortTimeCorr = -1; });
  const TK5Event events[3] = {BuildK5Event(ok), BuildK5Event(bad), TK5Event{}};
  for (const TK5Event& ev : events) {
    // Fills the ring as the line parser does: copy to the write slot, move the index round 16
    // slots, raise the count. The three must stay in step, as K5PopEvent goes by the count.
    std::memcpy(e.BDt[e.BWr], ev.B, 32);
    e.BWr = static_cast<std::uint8_t>((e.BWr + 1) & 15);
    ++e.BCnt;
  }
  // The duration 0 with -1 correction is unusable; an empty slot is no call record.
  EXPECT_EQ(K5PopEvent(kInst, rec), kK5PopUnusable);
  EXPECT_EQ(K5PopEvent(kInst, rec), kK5PopUnusable);
  // This result comes from the empty event, which is taken off the ring; the same result on the
  // next call comes from the ring having run out.
  EXPECT_EQ(K5PopEvent(kInst, rec), kK5PopNone);
  EXPECT_EQ(K5PopEvent(kInst, rec), kK5PopNone);
  Port(0, [](TKonfigPort& p) { p.PortTimeCorr = 0; });
  std::memcpy(e.BDt[e.BWr], events[0].B, 32);
  e.BWr = static_cast<std::uint8_t>((e.BWr + 1) & 15);
  ++e.BCnt;
  EXPECT_EQ(K5PopEvent(kInst, rec), kK5PopReady);
  EXPECT_EQ(rec.NumerAbonenta.Get(), "12");
  // Four events went in and four came out, so the indexes meet; the pops that found an empty ring
  // moved nothing.
  EXPECT_EQ(e.BRd, e.BWr);
}

TEST_F(K5Record, LineTableLayout) {
  EXPECT_EQ(K5LineBlock(9), nullptr);
  const auto* base = reinterpret_cast<const std::uint8_t*>(&K5LineTable());
  // Fixes the block size at 148480 bytes. The account codes start 131072 bytes into a block and
  // take 34 bytes each, so the remaining 17408 bytes hold 512 of them. A field added or resized in
  // the block shifts these offsets and fails here.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(K5LineBlock(2)) - base, 2 * 148480);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&K5LineBlock(1)->AccountCodes[1]) - base,
            148480 + 131072 + 34);
}

}  // namespace
}  // namespace orv
