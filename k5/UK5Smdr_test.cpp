/*
 * Feeds text lines to the SMDR decoder of one instance and checks the 32-byte records it queues
 * and the call records K5PopEvent makes of them. The fixture resets the instance state and
 * configuration, then gives the decoder its line-end characters and one trunk port. Tests describe
 * line formats with Blank or Standard, pass text through Feed, and look at the result raw through
 * Ring, which leaves it queued, or decoded by popping. Configuration must be in place before the
 * feed, because a completed line is matched at once while the ring has room.
 */
#include "k5/UK5Smdr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/UTextSetting.h"
#include "core/UTypy.h"
#include "tests/support/K5SmdrSample.h"
#include "tests/support/K5Events.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Naglowek.h"
#include "k5/UK5Record.h"
#include "k5/URejInst.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

constexpr std::uint8_t kInst = 6;

// A line as an exchange prints it (columns from 0):
//   0 year, 3 month, 6 day, 9 hour, 12 minute, 15 trunk "003", 19 extension, 23 dialled (16),
//   40 duration hh:mm:ss, 49 pulses (5), 55 charge "zzzz,gg"
const char kLine[] = "24/12/31 23:59 003 201 0221234567       00:01:05 00012 0012,34\r\n";

// Hour at 0, PM mark at 2. The date and minute count as read, so the PC clock fills nothing.
void SetupClock() {
  ASSERT_TRUE(K5SetNagGodzinaPos(kInst, 0, 0, 0));
  ASSERT_TRUE(K5SetNagPmPos(kInst, 0, 2, 0));
  ASSERT_TRUE(K5SetNagPmChar(kInst, 0, 'P'));
  // FieldCases runs this set-up after InitK5InstanceStates and before the feed, so the decoder
  // sees this value when it handles the line.
  K5RejInst(kInst)->Emu.DtCheck = 0xF8;
}

class K5Smdr : public ::testing::Test {
 protected:
  // The order matters: states and tables are emptied first, and only then do the setters and Port
  // fill in the configuration that the tests build on.
  void SetUp() override {
    InitK5InstanceStates();
    ClearK5InstTable();
    ClearK5LineTable();
    MutableTextSettings().special_pack_dtmf = false;
    // Line end: LF ends a line, CR is dropped.
    ASSERT_TRUE(K5SetSmdrSynch(kInst, 0, '\n'));
    // All four sync slots get LF, so no slot holds some other line end. LF is stored as the last
    // character of the line, while CR in the trap slots is dropped and takes no column.
    for (std::uint8_t k = 1; k < 4; ++k) ASSERT_TRUE(K5SetSmdrSynch(kInst, k, '\n'));
    for (std::uint8_t k = 0; k < 8; ++k) ASSERT_TRUE(K5SetSmdrPulapka(kInst, k, '\r'));
    // Trunk port 3 ("003"), every direction recorded, buffering, owner 2.
    Port(3, "003", 0xF1, 0x40);
  }
  void TearDown() override { FreeK5InstanceStates(); }

  // Each port has eight bytes in the image, so port 3 uses bytes 24 and 25 for b0 and b1. A failed
  // ASSERT in a helper like this one returns from the helper only; the calling test goes on,
  // although it is marked as failed.
  static void Port(std::uint8_t p, const char* id, std::uint8_t b0, std::uint8_t b1) {
    ASSERT_TRUE(K5SetPortId(kInst, p, id));
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      r.Konfig.RBuf.Bytes[8 * p] = b0;
      r.Konfig.RBuf.Bytes[8 * p + 1] = b1;
    }));
  }

  // A format in use with every field off; new record and stop as asked.
  static void Blank(std::uint8_t h, std::uint8_t kind, bool init = true, bool stop = true) {
    // Bytes start at 0xFF, and the offsets listed below are then cleared; the last loop clears 99,
    // 103, 107 and 111. K5WriteNaglowek stores the block before the setters run, since writing it
    // afterwards would undo them.
    std::uint8_t b[kK5NagSize];
    std::memset(b, 0xFF, sizeof b);
    b[0] = 0;
    b[1] = 0;
    b[2] = 0;
    b[23] = 0;
    for (int off : {24, 26, 27, 28, 29}) b[off] = 0;
    for (int k = 0; k < 4; ++k) b[99 + 4 * k] = 0;
    ASSERT_TRUE(K5WriteNaglowek(kInst, h, b));
    ASSERT_TRUE(K5SetNagAnalyse(kInst, h, 1));
    // With init off the format adds to the record already being built, so fields from an earlier
    // format or an earlier line survive.
    ASSERT_TRUE(K5SetNagInitBuffer(kInst, h, init ? 1 : 0));
    // With stop on, a match ends the work on this line and later formats do not see it; with stop
    // off they get their turn.
    ASSERT_TRUE(K5SetNagReleaseBuffer(kInst, h, stop ? 1 : 0));
    // Kind 0 registers no record, so such a format only contributes fields. The other kinds are
    // one higher than the type stored in the record: kind 1 gives type 0.
    ASSERT_TRUE(K5SetNagRegisterAs(kInst, h, kind));
  }

  // The format of kLine.
  static void Standard(std::uint8_t h, std::uint8_t kind = 1) {
    // Blank comes first because it rewrites the whole format and would wipe the positions set
    // below.
    Blank(h, kind);
    ASSERT_TRUE(K5SetNagIdCharPos(kInst, h, 0, 2));
    ASSERT_TRUE(K5SetNagIdChar(kInst, h, 0, '/'));
    // Accept 1 demands that the character stands at the position; accept 0 reverses the test, as
    // LongLineHasNoLengthForMinimumsAndMasks uses it.
    ASSERT_TRUE(K5SetNagIdCharAccept(kInst, h, 0, 1));
    ASSERT_TRUE(K5SetNagIdCharPos(kInst, h, 1, 11));
    ASSERT_TRUE(K5SetNagIdChar(kInst, h, 1, ':'));
    ASSERT_TRUE(K5SetNagIdCharAccept(kInst, h, 1, 1));
    ASSERT_TRUE(K5SetNagRokPos(kInst, h, 0, 0));
    ASSERT_TRUE(K5SetNagMiesiacPos(kInst, h, 3, 0));
    ASSERT_TRUE(K5SetNagDzienPos(kInst, h, 6, 0));
    ASSERT_TRUE(K5SetNagGodzinaPos(kInst, h, 9, 0));
    ASSERT_TRUE(K5SetNagMinutaPos(kInst, h, 12, 0));
    ASSERT_TRUE(K5SetNagNumerLiniiPos(kInst, h, 15, 0));
    ASSERT_TRUE(K5SetNagNumerLiniiLen(kInst, h, 3));
    ASSERT_TRUE(K5SetNagNumerAbonentaPos(kInst, h, 19, 0));
    ASSERT_TRUE(K5SetNagNumerAbonentaLen(kInst, h, 3));
    ASSERT_TRUE(K5SetNagNumerWybranyPos(kInst, h, 23, 0));
    // Sixteen columns from 23 reach column 38: ten digits and six spaces. A fixed length skips
    // non-digits, so the padding adds nothing to the number.
    ASSERT_TRUE(K5SetNagNumerWybranyLen(kInst, h, 16));
    // The duration is read digit by digit, stepping over the colons at columns 42 and 45. In kLine
    // 00:01:05 gives 60 + 5 = 65 seconds.
    ASSERT_TRUE(K5SetNagCzasHourTensPos(kInst, h, 40, 0));
    ASSERT_TRUE(K5SetNagCzasHourUnitsPos(kInst, h, 41, 0));
    ASSERT_TRUE(K5SetNagCzasMinTensPos(kInst, h, 43, 0));
    ASSERT_TRUE(K5SetNagCzasMinUnitsPos(kInst, h, 44, 0));
    ASSERT_TRUE(K5SetNagCzasSecTensPos(kInst, h, 46, 0));
    ASSERT_TRUE(K5SetNagCzasSecUnitsPos(kInst, h, 47, 0));
    ASSERT_TRUE(K5SetNagImp10000Pos(kInst, h, 49, 0));
    ASSERT_TRUE(K5SetNagImp1000Pos(kInst, h, 50, 0));
    ASSERT_TRUE(K5SetNagImp100Pos(kInst, h, 51, 0));
    ASSERT_TRUE(K5SetNagImpTensPos(kInst, h, 52, 0));
    ASSERT_TRUE(K5SetNagImpUnitsPos(kInst, h, 53, 0));
    // The comma at column 59 is skipped. The text 0012,34 becomes 123400 in the call record, that
    // is, 12.34 times 10,000.
    ASSERT_TRUE(K5SetNagCena1000Pos(kInst, h, 55, 0));
    ASSERT_TRUE(K5SetNagCena100Pos(kInst, h, 56, 0));
    ASSERT_TRUE(K5SetNagCena10Pos(kInst, h, 57, 0));
    ASSERT_TRUE(K5SetNagCena1Pos(kInst, h, 58, 0));
    ASSERT_TRUE(K5SetNagCenaGrTensPos(kInst, h, 60, 0));
    ASSERT_TRUE(K5SetNagCenaGrUnitsPos(kInst, h, 61, 0));
  }

  // The size is passed explicitly, so bytes of any value reach the decoder, zero included. The
  // result tells how many were taken, which the tests on waiting bytes rely on.
  static std::size_t Feed(const std::string& s) {
    return K5SmdrFeed(kInst, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
  // Looked up on every call, because several tests initialize the instance states again midway.
  static TEmu& Emu() { return K5RejInst(kInst)->Emu; }
  // The raw records waiting in the ring, oldest first.
  static std::vector<TK5Event> Ring() {
    std::vector<TK5Event> out;
    const TEmu& e = Emu();
    for (int i = 0; i < e.BCnt; ++i) {
      TK5Event ev;
      // The read index wraps at sixteen slots: with BRd 14 and BCnt 4 the records come from slots
      // 14, 15, 0 and 1. Neither counter is changed, so the records stay queued.
      std::memcpy(ev.B, e.BDt[(e.BRd + i) & 15], 32);
      out.push_back(ev);
    }
    return out;
  }
  static std::vector<TRozRecEx> PopAll() {
    std::vector<TRozRecEx> out;
    TRozRecEx r;
    while (true) {
      // Popping also resumes waiting bytes once the ring is empty, so this drains more than the
      // ring held at the start. Unusable records are passed over without a failure.
      const int res = K5PopEvent(kInst, r);
      if (res == kK5PopNone) break;
      if (res == kK5PopReady) out.push_back(r);
    }
    return out;
  }

  // A fixed time makes the case without a date in the line repeatable: it expects 10 March 2025,
  // 12:00.
  test::ManualClock clock_{EncodeDateTime(2025, 3, 10, 12, 0, 0)};
};

// The same call as an exchange's text line and as the recorder's record: identical call records.
TEST_F(K5Smdr, TextLineAndRecorderRecordAgree) {
  Standard(0);
  Feed(kLine);
  const std::vector<TRozRecEx> fromText = PopAll();
  ASSERT_EQ(fromText.size(), 1u);

  test::K5Call c;
  c.type = 0;
  c.date = {2024, 12, 31, 23, 59};
  c.port = 3;
  c.owner = 2;
  c.header = 0;
  c.duration = 65;
  c.pulses = 12;
  c.charge = 123400;
  c.numbers[0] = "201";
  c.numbers[1] = "0221234567";
  TRozRecEx fromRecorder;
  // The line table is emptied again so that the second decode starts from the same table state as
  // the first.
  ClearK5LineTable();
  K5EventToRecord(test::BuildK5Event(c), fromRecorder);
  ASSERT_EQ(K5DecodeCallRecord(kInst, fromRecorder, true, true), kK5RecordDecoded);

  // The raw bytes are compared before the decoded record, so a failure shows whether packing or
  // decoding differs. The second comparison covers the whole object, any padding included.
  EXPECT_EQ(std::memcmp(fromText[0].RawSource, fromRecorder.RawSource, 32), 0);
  EXPECT_EQ(std::memcmp(&fromText[0], &fromRecorder, sizeof fromRecorder), 0);
  const TRozRecEx& r = fromText[0];
  // The literals catch an error that both paths share, which the comparisons above would let
  // through. Unary plus hands EXPECT_EQ a copy of the value instead of a reference to the member.
  EXPECT_EQ(+r.DataRozmowy, EncodeDateTime(2024, 12, 31, 23, 59));
  EXPECT_EQ(r.NumerLinii, 3);
  EXPECT_EQ(r.WlascicielPortu, 2);
  EXPECT_EQ(+r.CzasTrwania, 65);
  EXPECT_EQ(+r.LicznikTTX, 12);
  EXPECT_EQ(+r.CenaRozmowy, 123400);
  EXPECT_EQ(r.NumerAbonenta.Get(), "201");
  EXPECT_EQ(r.NumerWybrany.Get(), "0221234567");
  EXPECT_EQ(r.NazwaLinii.Get(), "003");
}

TEST_F(K5Smdr, LineAssembler) {
  TEmu& e = Emu();
  // The assembler gets its own local image here, so the sync and trap characters set up by the
  // fixture play no part.
  std::uint8_t image[kK5SmdrImageBytes] = {};
  image[kK5Pulapka] = '\r';
  image[kK5Pulapka + 1] = 0x7F;
  image[kK5Synch] = '\n';
  image[kK5Synch + 1] = 0x7F;  // also a trap: ends the line, not stored
  TSmdrLine line;
  struct Case {
    const char* name;
    std::string input;
    std::string line;
  };
  const Case cases[] = {
      {"a trap character disappears", "ab\rc\n", "abc\n"},
      {"sync that is a trap ends the line unstored", std::string("xy") + '\x7F', "xy"},
  };
  for (const Case& c : cases) {
    bool done = false;
    // done keeps only the answer for the last character, so the assertion below demands that the
    // line is complete exactly when the input ends.
    for (char ch : c.input) done = K5SmdrAddChar(e, image, static_cast<std::uint8_t>(ch), line);
    ASSERT_TRUE(done) << c.name;
    std::string got;
    // A line may wrap around the 256-character ring: with Start 250 and Len 10 it occupies 250 to
    // 255 and then 0 to 3.
    for (int i = 0; i < line.Len; ++i) got.push_back(static_cast<char>(e.Buf[(line.Start + i) & 255]));
    EXPECT_EQ(got, c.line) << c.name;
  }
  // 256 characters without a sync character complete by themselves with length 0.
  int completions = 0;
  // Only the 256th character completes the line. Its length does not fit in the eight bits of Len
  // and becomes 0, and BufCn returns to 0 so that the next character opens a new line.
  for (int i = 0; i < 256; ++i) {
    if (K5SmdrAddChar(e, image, 'z', line)) {
      ++completions;
      EXPECT_EQ(i, 255);
    }
  }
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(line.Len, 0);
  EXPECT_EQ(e.BufCn, 0);
  EXPECT_FALSE(K5SmdrAddChar(e, image, 'q', line));
  EXPECT_EQ(e.BufCn, 1);
}

TEST_F(K5Smdr, ATrapCharacterShiftsTheColumns) {
  Standard(0);
  // The columns count the stored characters: a trap character takes none.
  Feed("2x4/12/31 23:59 003 201 0221234567       00:01:05 00012 0012,34\r\n");
  // The x is stored and moves the first slash from column 2 to column 3, so the identification
  // test of format 0 fails.
  EXPECT_EQ(Ring().size(), 0u);
  // The CR is not stored, so the 4 still lands in column 1 and the line matches as kLine does.
  Feed("2\r4/12/31 23:59 003 201 0221234567       00:01:05 00012 0012,34\r\n");
  const auto ring = Ring();
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(K5DecodeDateForm(ring[0].B + 1).Day, 31);
}

TEST_F(K5Smdr, LongLineHasNoLengthForMinimumsAndMasks) {
  Blank(0, 12);
  // The line completes with length 0, which counts as shorter than ten characters.
  ASSERT_TRUE(K5SetNagMinChars(kInst, 0, 10));
  Blank(1, 12);
  ASSERT_TRUE(K5SetNagLocationMask(kInst, 1, 0, "z"));
  // The position comes from location mask 0 instead of a fixed column. The mask searches by the
  // line length, here 0, and so finds none of the 256 z characters.
  ASSERT_TRUE(K5SetNagIdCharPos(kInst, 1, 0, kNagPosMask0));
  ASSERT_TRUE(K5SetNagIdChar(kInst, 1, 0, 'z'));
  ASSERT_TRUE(K5SetNagIdCharAccept(kInst, 1, 0, 0));  // passes only when no position
  ASSERT_TRUE(K5SetNagReleaseBuffer(kInst, 1, 0));
  Feed(std::string(256, 'z'));
  // Format 0 skipped (shorter than 10); format 1: mask finds nothing, so the test passes.
  const auto ring = Ring();
  ASSERT_EQ(ring.size(), 1u);
  // The low four bits of byte 6 hold the number of the format that emitted the record.
  EXPECT_EQ(ring[0].B[6] & 15, 1);
}

TEST_F(K5Smdr, FieldCases) {
  struct Case {
    const char* name;
    std::string line;
    std::function<void()> setup;
    std::function<void(const TK5Event&)> check;
  };
  auto hour = [](const TK5Event& e) { return K5DecodeDateForm(e.B + 1).Hour; };
  // The duration has 17 bits: bit 16 is bit 0 of byte 4, the rest is in bytes 8 and 9. For 99999,
  // or 0x1869F, these hold 1, 0x86 and 0x9F.
  auto duration = [](const TK5Event& e) { return ((e.B[4] & 1) << 16) | (e.B[8] << 8) | e.B[9]; };
  const std::vector<Case> cases = {
      {"location mask K shift 2 finds the character 2", "xxK12\n",
       [] {
         // K is found at column 2, and the shift of 2 leads to column 4, the character 2. As the
         // last digit of the number it is stored as nibble 12.
         ASSERT_TRUE(K5SetNagLocationMask(kInst, 0, 1, "K"));
         ASSERT_TRUE(K5SetNagLocationShift(kInst, 0, 1, 2));
         ASSERT_TRUE(K5SetNagNumerAbonentaPos(kInst, 0, kNagPosMask0 + 1, 0));
         ASSERT_TRUE(K5SetNagNumerAbonentaLen(kInst, 0, 1));
       },
       [](const TK5Event& e) { EXPECT_EQ(K5GetNibble(e.B, 0), 12); }},
      {"12 with the PM mark stays 12", "12P\n", [] { SetupClock(); },
       [&](const TK5Event& e) { EXPECT_EQ(hour(e), 12); }},
      {"12 without the PM mark becomes 0", "12A\n", [] { SetupClock(); },
       [&](const TK5Event& e) { EXPECT_EQ(hour(e), 0); }},
      {"07 with the PM mark becomes 19", "07P\n", [] { SetupClock(); },
       [&](const TK5Event& e) { EXPECT_EQ(hour(e), 19); }},
      {"11 with the PM mark becomes 23", "11P\n", [] { SetupClock(); },
       [&](const TK5Event& e) { EXPECT_EQ(hour(e), 23); }},
      {"end time 00:10:00 after a start at 23:50:00 is 1,200 s", "001000 235000\n",
       [] {
         // With start positions set, the duration fields are read as the end time. 600 - 85,800 is
         // negative, so a day is added: 86,400 - 85,200 = 1,200 seconds.
         ASSERT_TRUE(K5SetNagCzasHourTensPos(kInst, 0, 0, 0));
         ASSERT_TRUE(K5SetNagCzasHourUnitsPos(kInst, 0, 1, 0));
         ASSERT_TRUE(K5SetNagCzasMinTensPos(kInst, 0, 2, 0));
         ASSERT_TRUE(K5SetNagCzasMinUnitsPos(kInst, 0, 3, 0));
         ASSERT_TRUE(K5SetNagCzasSecTensPos(kInst, 0, 4, 0));
         ASSERT_TRUE(K5SetNagCzasSecUnitsPos(kInst, 0, 5, 0));
         // Each start position covers two digits, unlike the single-digit positions of the end
         // time.
         ASSERT_TRUE(K5SetNagStartHourPos(kInst, 0, 7, 0));
         ASSERT_TRUE(K5SetNagStartMinPos(kInst, 0, 9, 0));
         ASSERT_TRUE(K5SetNagStartSecPos(kInst, 0, 11, 0));
       },
       [&](const TK5Event& e) { EXPECT_EQ(duration(e), 1200); }},
      {"seconds as a 5-digit count reach bit 16", "99999\n",
       [] {
         ASSERT_TRUE(K5SetNagCzasSec10000Pos(kInst, 0, 0, 0));
         ASSERT_TRUE(K5SetNagCzasSec1000Pos(kInst, 0, 1, 0));
         ASSERT_TRUE(K5SetNagCzasSec100Pos(kInst, 0, 2, 0));
         ASSERT_TRUE(K5SetNagCzasSecTensPos(kInst, 0, 3, 0));
         ASSERT_TRUE(K5SetNagCzasSecUnitsPos(kInst, 0, 4, 0));
       },
       [&](const TK5Event& e) { EXPECT_EQ(duration(e), 99999); }},
      {"rings from tens, units, minutes and seconds", "1 2 1 3 7\n",
       [] {
         // Ring time counts one ring per five seconds: 1 minute gives 12, 30 seconds 6, and 7
         // seconds 1. With the 12 rings read directly the sum is 31, held in the low six bits of
         // byte 7.
         ASSERT_TRUE(K5SetNagDzwonkiTensPos(kInst, 0, 0, 0));
         ASSERT_TRUE(K5SetNagDzwonkiUnitsPos(kInst, 0, 2, 0));
         ASSERT_TRUE(K5SetNagRingMinUnitsPos(kInst, 0, 4, 0));
         ASSERT_TRUE(K5SetNagRingSecTensPos(kInst, 0, 6, 0));
         ASSERT_TRUE(K5SetNagRingSecUnitsPos(kInst, 0, 8, 0));
       },
       [](const TK5Event& e) { EXPECT_EQ(e.B[7] & 0x3F, 10 + 2 + 12 + 6 + 1); }},
      {"an empty dialled number leaves one nibble 15", "201 -- 77\n",
       [] {
         ASSERT_TRUE(K5SetNagNumerAbonentaPos(kInst, 0, 0, 0));
         ASSERT_TRUE(K5SetNagNumerAbonentaLen(kInst, 0, 3));
         ASSERT_TRUE(K5SetNagNumerWybranyPos(kInst, 0, 4, 0));
         ASSERT_TRUE(K5SetNagNumerWybranyLen(kInst, 0, 2));
         ASSERT_TRUE(K5SetNagKodKontaPos(kInst, 0, 7, 0));
         ASSERT_TRUE(K5SetNagKodKontaLen(kInst, 0, 2));
       },
       [](const TK5Event& e) {
         // The last digit of a number is marked: 0 to 4 are stored plus 10, 5 to 9 plus 5 with a
         // flag in byte 0. So 201 ends in 11, and 77 in 12 with flag 0x02. Nibble 15 stands for an
         // empty field.
         const int want[] = {2, 0, 11, 15, 7, 12, 15};
         for (int k = 0; k < 7; ++k) EXPECT_EQ(K5GetNibble(e.B, k), want[k]) << k;
         EXPECT_EQ(e.B[0] & 0x0F, 0x02);  // only the account code ends in 5-9
       }},
      {"length 255 reads up to the first non-digit", "123x45\n",
       [] {
         // Reading stops at the x, so 45 is left out, whereas a fixed length would step over the x
         // and go on.
         ASSERT_TRUE(K5SetNagNumerWybranyPos(kInst, 0, 0, 0));
         ASSERT_TRUE(K5SetNagNumerWybranyLen(kInst, 0, 255));
       },
       [](const TK5Event& e) {
         EXPECT_EQ(K5GetNibble(e.B, 0), 15);  // no extension
         EXPECT_EQ(K5GetNibble(e.B, 1), 1);
         EXPECT_EQ(K5GetNibble(e.B, 3), 13);
         EXPECT_EQ(K5GetNibble(e.B, 4), 15);
       }},
      {"a fixed length skips non-digits", "1-2-3\n",
       [] {
         ASSERT_TRUE(K5SetNagNumerAbonentaPos(kInst, 0, 0, 0));
         ASSERT_TRUE(K5SetNagNumerAbonentaLen(kInst, 0, 5));
       },
       [](const TK5Event& e) {
         EXPECT_EQ(K5GetNibble(e.B, 0), 1);
         EXPECT_EQ(K5GetNibble(e.B, 1), 2);
         EXPECT_EQ(K5GetNibble(e.B, 2), 13);
       }},
      {"a transfer mark", "T\n",
       [] {
         ASSERT_TRUE(K5SetNagTransferPos(kInst, 0, 0, 0));
         ASSERT_TRUE(K5SetNagTransferChar(kInst, 0, 'T'));
       },
       [](const TK5Event& e) { EXPECT_EQ(e.B[0] & 0x40, 0x40); }},
      {"no date in the line: the PC clock's", "x\n", [] {},
       [](const TK5Event& e) {
         const TK5Date d = K5DecodeDateForm(e.B + 1);
         EXPECT_EQ(d.Year, 2025);
         EXPECT_EQ(d.Month, 3);
         EXPECT_EQ(d.Day, 10);
         EXPECT_EQ(d.Hour, 12);
         EXPECT_EQ(d.Minute, 0);
       }},
      {"an identification text must match", "ab CALLx\n",
       [] {
         ASSERT_TRUE(K5SetNagIdFieldText(kInst, 0, 0, "CALL"));
         ASSERT_TRUE(K5SetNagIdFieldPos(kInst, 0, 0, 3, 0));
       },
       [](const TK5Event& e) { EXPECT_EQ(e.B[0] & 0x80, 0x80); }},
  };
  for (const Case& c : cases) {
    // Starting again drops the record of the previous case, and Blank then clears its field
    // positions. The sync characters from SetUp remain in force, so they are not set again.
    InitK5InstanceStates();
    Blank(0, 12);  // transfer end: always emitted
    c.setup();
    Feed(c.line);
    const auto ring = Ring();
    ASSERT_EQ(ring.size(), 1u) << c.name;
    SCOPED_TRACE(c.name);
    c.check(ring[0]);
  }
  // A text that differs skips the format.
  InitK5InstanceStates();
  Blank(0, 12);
  ASSERT_TRUE(K5SetNagIdFieldText(kInst, 0, 0, "CALL"));
  ASSERT_TRUE(K5SetNagIdFieldPos(kInst, 0, 0, 3, 0));
  // The four characters from column 3 are CALx, which differ from CALL only in the last one; a
  // partial match is not enough.
  Feed("ab CALx\n");
  EXPECT_EQ(Ring().size(), 0u);
}

TEST_F(K5Smdr, FormatsWorkTogether) {
  // Format 0 only adds the extension; format 1 emits with the line's dialled number.
  Blank(0, 0, true, false);
  ASSERT_TRUE(K5SetNagNumerAbonentaPos(kInst, 0, 0, 0));
  ASSERT_TRUE(K5SetNagNumerAbonentaLen(kInst, 0, 3));
  // Init is off, so the extension found by format 0 stays in the record. The nibbles are 2, 0, 11
  // for 201 and 5, 5, 10 for 555.
  Blank(1, 12, false, true);
  ASSERT_TRUE(K5SetNagNumerWybranyPos(kInst, 1, 4, 0));
  ASSERT_TRUE(K5SetNagNumerWybranyLen(kInst, 1, 3));
  Feed("201 555\n");
  auto ring = Ring();
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(K5GetNibble(ring[0].B, 2), 11);
  EXPECT_EQ(K5GetNibble(ring[0].B, 5), 10);
  EXPECT_EQ(ring[0].B[6] & 15, 1);

  // Two emitting formats that both match give two records, unless the first stops.
  InitK5InstanceStates();
  Blank(0, 12, true, false);
  Blank(1, 12, true, true);
  Feed("any\n");
  EXPECT_EQ(Ring().size(), 2u);
  InitK5InstanceStates();
  // Format 1 is still configured from the step above; the stop in format 0 is what keeps it from
  // adding a second record.
  Blank(0, 12, true, true);
  Feed("any\n");
  EXPECT_EQ(Ring().size(), 1u);

  // A record built over two lines: the second line's format adds without a new record.
  InitK5InstanceStates();
  Blank(0, 0, true, true);
  ASSERT_TRUE(K5SetNagIdCharPos(kInst, 0, 0, 0));
  ASSERT_TRUE(K5SetNagIdChar(kInst, 0, 0, 'A'));
  ASSERT_TRUE(K5SetNagIdCharAccept(kInst, 0, 0, 1));
  ASSERT_TRUE(K5SetNagNumerAbonentaPos(kInst, 0, 1, 0));
  ASSERT_TRUE(K5SetNagNumerAbonentaLen(kInst, 0, 2));
  // Init must stay off here: a new record at line B would lose the extension 12 taken from line A.
  Blank(1, 12, false, true);
  ASSERT_TRUE(K5SetNagIdCharPos(kInst, 1, 0, 0));
  ASSERT_TRUE(K5SetNagIdChar(kInst, 1, 0, 'B'));
  ASSERT_TRUE(K5SetNagIdCharAccept(kInst, 1, 0, 1));
  ASSERT_TRUE(K5SetNagKodKontaPos(kInst, 1, 1, 0));
  ASSERT_TRUE(K5SetNagKodKontaLen(kInst, 1, 1));
  Feed("A12\nB9\n");
  ring = Ring();
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(K5GetNibble(ring[0].B, 1), 12);
  EXPECT_EQ(K5GetNibble(ring[0].B, 2), 15);  // the empty dialled number
  EXPECT_EQ(K5GetNibble(ring[0].B, 3), 14);  // 9 marked with the account-code flag
}

TEST_F(K5Smdr, WhichRecordsAreEmitted) {
  struct Case {
    const char* name;
    std::uint8_t kind;   // register as
    // The upper four bits allow one direction each: 0x80 outgoing, 0x40 incoming, 0x20 not
    // connected, 0x10 not answered. The cases pair them with mode 1, buffering; 0x08 takes the
    // port out of the exchange.
    std::uint8_t port0;  // port 3 byte 0
    // Bit 0x10 lets an outgoing call of zero seconds through.
    std::uint8_t port1;
    // Kinds without a trunk depend on these bits instead: 0x01 for internal calls, 0x02 for
    // log-out, 0x04 for the exchange alarm. Transfer end needs none of them.
    std::uint8_t recOptions;  // byte 4127
    const char* line;         // trunk at 0, duration seconds at 4
    bool emitted;
  };
  const Case cases[] = {
      {"outgoing on a recording port", 1, 0x81, 0x00, 0, "003 5\n", true},
      {"outgoing, direction off", 1, 0x41, 0x00, 0, "003 5\n", false},
      {"outgoing, mode not buffering", 1, 0x82, 0x00, 0, "003 5\n", false},
      {"outgoing of zero seconds", 1, 0x81, 0x00, 0, "003 0\n", false},
      {"outgoing of zero seconds with the zero-time flag", 1, 0x81, 0x10, 0, "003 0\n", true},
      {"outgoing without a known trunk", 1, 0x81, 0x00, 0, "004 5\n", false},
      {"incoming", 2, 0x41, 0x00, 0, "003 5\n", true},
      {"not connected", 3, 0x21, 0x00, 0, "003 5\n", true},
      {"not answered, flag off", 4, 0x21, 0x00, 0, "003 5\n", false},
      {"not answered", 4, 0x11, 0x00, 0, "003 5\n", true},
      {"internal, option off", 5, 0x81, 0x00, 0, "003 5\n", false},
      {"internal", 8, 0x00, 0x00, 0x01, "xxx 5\n", true},
      {"exchange alarm", 9, 0x00, 0x00, 0x04, "xxx 5\n", true},
      {"exchange alarm, option off", 9, 0x00, 0x00, 0x02, "xxx 5\n", false},
      {"log-out", 11, 0x00, 0x00, 0x02, "xxx 5\n", true},
      {"transfer end", 12, 0x00, 0x00, 0x00, "xxx 5\n", true},
      {"F2 never", 13, 0xFF, 0xFF, 0xBF, "003 5\n", false},
      {"a port out of the exchange is never found", 2, 0x49, 0x00, 0, "003 5\n", false},
  };
  for (const Case& c : cases) {
    InitK5InstanceStates();
    Port(3, "003", c.port0, c.port1);
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) { r.Konfig.RBuf.Bytes[kK5RecOptions] = c.recOptions; }));
    Blank(0, c.kind);
    ASSERT_TRUE(K5SetNagNumerLiniiPos(kInst, 0, 0, 0));
    ASSERT_TRUE(K5SetNagNumerLiniiLen(kInst, 0, 3));
    ASSERT_TRUE(K5SetNagCzasSecUnitsPos(kInst, 0, 4, 0));
    Feed(c.line);
    EXPECT_EQ(Ring().size(), c.emitted ? 1u : 0u) << c.name;
    if (c.emitted && Ring().size() == 1) {
      const TK5Event e = Ring()[0];
      // The four-bit type is split: its upper half is in bits 6 and 7 of byte 7, its lower half in
      // bits 4 and 5 of byte 0. Kind 12 is type 11, stored as 2 and 3.
      const int type = ((e.B[7] >> 6) << 2) | ((e.B[0] >> 4) & 3);
      EXPECT_EQ(type, c.kind - 1) << c.name;
    }
  }
  // A line identifier longer than 6 characters skips the format.
  InitK5InstanceStates();
  Blank(0, 12);
  ASSERT_TRUE(K5SetNagNumerLiniiPos(kInst, 0, 0, 0));
  // Kind 12 needs no trunk, so the missing record shows that the identifier's length alone rejects
  // the format.
  ASSERT_TRUE(K5SetNagNumerLiniiLen(kInst, 0, 7));
  Feed("0030000\n");
  EXPECT_EQ(Ring().size(), 0u);
}

// A burst of lines: every record arrives, in order; what the ring cannot hold waits.
TEST_F(K5Smdr, ABurstLosesNothing) {
  Standard(0);
  // Standard stops after a match; that is turned off so that format 1 also sees every line.
  ASSERT_TRUE(K5SetNagReleaseBuffer(kInst, 0, 0));
  // Without init the second record inherits the extension and trunk found by format 0, and format
  // 1 needs no positions of its own.
  Blank(1, 2, false, true);  // an incoming record as well for every line
  std::string burst;
  for (int i = 0; i < 40; ++i) {
    std::string line = kLine;
    line[20] = static_cast<char>('0' + i % 10);  // extension 2x1
    // The first two digits count the lines, so i = 37 gives extension 571 and all forty differ,
    // which makes a lost or swapped line visible.
    line[19] = static_cast<char>('2' + i / 10);
    burst += line;
  }
  // Eight lines fill the sixteen slots with two records each; the other 32 lines, 64 bytes each,
  // are accepted and wait.
  EXPECT_EQ(Feed(burst), burst.size());
  EXPECT_LE(Emu().BCnt, 16);
  EXPECT_GT(Emu().WaitCn, 0);
  std::vector<TRozRecEx> got;
  TRozRecEx r;
  // The bound ends the loop even if the ring never reports empty; 80 records and the final empty
  // answer need 81 rounds.
  for (int guard = 0; guard < 1000; ++guard) {
    const int res = K5PopEvent(kInst, r);
    if (res == kK5PopNone) break;
    ASSERT_EQ(res, kK5PopReady);
    got.push_back(r);
  }
  ASSERT_EQ(got.size(), 80u);
  for (int i = 0; i < 40; ++i) {
    const std::string ext = std::string(1, static_cast<char>('2' + i / 10)) +
                            static_cast<char>('0' + i % 10) + "1";
    // Records of one line stay together in format order: the even index is the outgoing record of
    // format 0, the odd one the incoming record of format 1.
    EXPECT_EQ(got[2 * i].NumerAbonenta.Get(), ext) << i;
    EXPECT_EQ(got[2 * i].TypRozmowy, 0) << i;
    EXPECT_EQ(got[2 * i + 1].NumerAbonenta.Get(), ext) << i;
    EXPECT_EQ(got[2 * i + 1].TypRozmowy, 1) << i;
  }
  EXPECT_EQ(Emu().WaitCn, 0);
}

TEST_F(K5Smdr, WaitingRoomIsBounded) {
  // Sixteen emitting formats: a line needs an empty ring.
  for (std::uint8_t h = 0; h < 16; ++h) Blank(h, 12, true, false);
  const std::string line = "x\n";
  std::string many;
  while (many.size() < kSmdrWaitSize + 100) many += line;
  // The first line takes two bytes and fills the ring with sixteen records. After that only the
  // waiting room accepts bytes, and the remainder is refused.
  EXPECT_EQ(Feed(many), kSmdrWaitSize + 2);
  EXPECT_EQ(Emu().BCnt, 16);
  EXPECT_EQ(Emu().WaitCn, kSmdrWaitSize);
  EXPECT_EQ(Feed("x\n"), 0u);
}

TEST_F(K5Smdr, HeaderTest) {
  ASSERT_TRUE(K5SetSmdrHeaderTest(kInst, 1));
  // Format 0 permits only format 1 next; format 1 permits format 0.
  Blank(0, 12);
  ASSERT_TRUE(K5SetNagIdCharPos(kInst, 0, 0, 0));
  ASSERT_TRUE(K5SetNagIdChar(kInst, 0, 0, 'A'));
  ASSERT_TRUE(K5SetNagIdCharAccept(kInst, 0, 0, 1));
  Blank(1, 12);
  ASSERT_TRUE(K5SetNagIdCharPos(kInst, 1, 0, 0));
  ASSERT_TRUE(K5SetNagIdChar(kInst, 1, 0, 'B'));
  ASSERT_TRUE(K5SetNagIdCharAccept(kInst, 1, 0, 1));
  for (std::uint8_t n = 0; n < 16; ++n) {
    // Each format carries one permission per possible successor; here 0 and 1 allow only each
    // other.
    ASSERT_TRUE(K5SetNagNextTest(kInst, 0, n, n == 1));
    ASSERT_TRUE(K5SetNagNextTest(kInst, 1, n, n == 0));
  }
  // The first line is decoded at all: every format may be tried until one matched.
  Feed("A\nA\nB\nB\nA\n");
  // The second A and the second B are rejected because neither format may follow itself. A
  // rejected line leaves the last match as it was, so the next line is still tested against it.
  const auto ring = Ring();
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_EQ(ring[0].B[6] & 15, 0);
  EXPECT_EQ(ring[1].B[6] & 15, 1);
  EXPECT_EQ(ring[2].B[6] & 15, 0);
}

// The sample set-up of the fuzz targets and benchmarks decodes each of its lines with its own
// format, so they exercise the whole matcher.
TEST_F(K5Smdr, SampleFormatsDecodeEveryLine) {
  // The sample image is written over the instance's configuration, so its own formats apply here
  // instead of the ones the helpers build.
  ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) { sample::K5SmdrImage(r.Konfig.RBuf.Bytes); }));
  for (int i = 0; i < 32; ++i) {
    const std::string line = sample::K5SmdrLine(i);
    Feed(line);
    const auto ring = Ring();
    ASSERT_EQ(ring.size(), 1u) << line;
    EXPECT_EQ(ring[0].B[6] & 15, i % 16) << line;
    EXPECT_EQ(ring[0].B[5], i % 16) << line;
    TRozRecEx r;
    // Taking the record empties the ring, so the next round again finds exactly one. An unusable
    // result is accepted here; only an empty answer fails.
    ASSERT_NE(K5PopEvent(kInst, r), kK5PopNone);
  }
}

class K5SmdrFiles : public K5Smdr {
 protected:
  // The base set-up runs first; then the work folder moves to the temporary directory, so the log
  // is written there.
  void SetUp() override {
    K5Smdr::SetUp();
    ASSERT_TRUE(LoadWorkFolderFrom(dir_.path()));
  }
  test::KeepCurrentFolder cwd_;
  test::TempDir dir_;
};

TEST_F(K5SmdrFiles, RawLogWhileAsciiRegistrationIsOn) {
  Feed("one\n");
  EXPECT_EQ(test::ReadFile(dir_ / "K5@_SMDR6.LOG").size(), 0u);
  ASSERT_TRUE(K5SetRecAscii(kInst, 1));
  // The log keeps the bytes as received: CR appears in it although the assembler drops that
  // character. The earlier line is absent because registration was still off.
  Feed("two\r\n");
  Feed("");
  EXPECT_EQ(test::ReadText(dir_ / "K5@_SMDR6.LOG"), "two\r\n");
}

}  // namespace
}  // namespace orv
