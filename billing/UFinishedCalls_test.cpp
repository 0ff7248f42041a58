#include "billing/UFinishedCalls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "tests/support/RegisterKit.h"
#include "tests/support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

#define VAL(x) (static_cast<decltype(x)>(x))

class FinishedCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRecBufferDir(buffer.path());
    SetChannelIsdnVoipData(kChannel, 1);
    SetChannelNumber(kChannel, "");
    SetDdiDigits(3);
    SetCallingNumberDigits(3);
    SetDefaultDdiNumber("");
    SetDefaultCallingNumber("");
    for (std::uint8_t r = 1; r <= 8; ++r) {
      SetIncomingNumberRule(r, "");
      SetOutgoingNumberRule(r, "");
    }
  }

  // A lone recording of the channel with an ISDN signalling record, its local file on disk.
  TRecordingSlot Isdn(std::uint8_t kind, bool incoming, const std::string& called,
                      const std::string& calling) {
    const std::string file = buffer / ("r" + std::to_string(files++) + ".tk6");
    test::WriteText(file, "ring");
    TRecordingSlot s = regtest::Slot(kChannel, file, start, 20 * 8000);
    s.Signal.Reserved = kind;
    s.Signal.Tei = 0;
    s.Signal.Crv = 0x0102;
    s.Signal.Incoming = incoming;
    s.Signal.CallId.Set("id-77");
    s.Signal.ExtraNumber.Set("extra");
    s.Signal.CalledNumber.Set(called);
    s.Signal.CallingNumber.Set(calling);
    return s;
  }

  // Merges as QueueFinishedCall does, with the settings as they stand.
  static TRozRecEx Merged(const TRecordingSlot& s, bool* kept = nullptr) {
    TRozRecEx call = BuildRecordingCallRecord(s);
    const bool ok = MergeRecordingIntoCall(call, s, ReadQueueSettings(call, s));
    if (kept) *kept = ok;
    return call;
  }

  static constexpr std::uint16_t kChannel = 7;
  regtest::RegisterScope scope;
  test::TempDir buffer;
  const TDateTime start = EncodeDateTime(2024, 6, 1, 8, 30, 0);
  test::ManualClock clock{start + kOneSecond};
  int files = 0;
};

TEST_F(FinishedCallsTest, RecordingWithoutCallDataGetsARecordOfItsOwn) {
  TRecordingSlot s = regtest::Slot(kChannel, "x", start, 6 * 8000 + 7999);
  s.Signal.CallId.Set("sip-1");
  TRozRecEx r = BuildRecordingCallRecord(s);
  EXPECT_EQ(r.Profil, 1);
  EXPECT_EQ(r.TypRozmowy, kTypRecordingOnly);
  EXPECT_EQ(VAL(r.DataRozmowy), start);
  EXPECT_EQ(r.NumerLinii, 6);
  EXPECT_EQ(r.NazwaLinii.Get(), "Kanał=07   ");
  EXPECT_EQ(r.NumerAbonenta.Get(), "Kanał 07");
  EXPECT_EQ(r.NumerWybrany.Get(), "   nagranie   ");
  EXPECT_EQ(r.KodKonta.Get(), std::string(16, ' '));
  EXPECT_EQ(r.NazwaTaryfy.Get(), std::string(16, ' '));
  EXPECT_EQ(r.NumerDDI_MSN.Get(), std::string(15, ' '));
  EXPECT_EQ(VAL(r.CzasTrwania), 6);
  EXPECT_EQ(r.IdRecord.Get(), "sip-1");
  EXPECT_EQ(VAL(r.CenaRozmowy), 0);

  SetChannelNumber(kChannel, "K5-7");
  EXPECT_EQ(BuildRecordingCallRecord(s).NumerAbonenta.Get(), "K5-7");
  s.Channel = 0;
  r = BuildRecordingCallRecord(s);
  EXPECT_EQ(r.NumerAbonenta.Get(), "Nieznany");
  EXPECT_EQ(r.NumerLinii, 255);
}

TEST_F(FinishedCallsTest, SignallingCompletesALoneRecording) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    bool incoming;
    std::uint8_t type;
    const char* extension;
    const char* dialled;
    const char* ddi;
  };
  const Case cases[] = {
      {"incoming, N_in 3", 0, true, 9, "567", "600100200", "221234567"},
      {"outgoing, N_out 3", 0, false, 8, "200", "221234567", "               "},
      {"kind 1 incoming", 1, true, 1, "extra", "600100200", "221234567"},
      {"kind 1 outgoing", 1, false, 0, "extra", "221234567", "               "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRozRecEx r = Merged(Isdn(c.kind, c.incoming, "221234567", "600100200"));
    EXPECT_EQ(r.TypRozmowy, c.type);
    EXPECT_EQ(r.NumerAbonenta.Get(), c.extension);
    EXPECT_EQ(r.NumerWybrany.Get(), c.dialled);
    EXPECT_EQ(r.NumerDDI_MSN.Get(), c.ddi);
    EXPECT_EQ(r.IdRecord.Get(), "id-77");
  }
}

TEST_F(FinishedCallsTest, ExtensionFallsBackAndPassesTheConversionRules) {
  const auto incoming = [&] { return Merged(Isdn(0, true, "221234567", "600")).NumerAbonenta.Get(); };
  SetDdiDigits(0);
  SetDefaultDdiNumber("100");
  SetChannelNumber(kChannel, "K5-7");
  EXPECT_EQ(incoming(), "100");
  SetDefaultDdiNumber("");
  EXPECT_EQ(incoming(), "K5-7");
  SetChannelNumber(kChannel, "");
  EXPECT_EQ(incoming(), "Isdn");
  SetDdiDigits(17);
  EXPECT_EQ(incoming(), "Isdn") << "more digits than an extension holds: none";
  SetDdiDigits(12);
  EXPECT_EQ(incoming(), "221234567") << "a shorter number whole";

  SetDdiDigits(4);
  SetIncomingNumberRule(1, "9>1");
  SetIncomingNumberRule(2, "45-->3++");
  SetIncomingNumberRule(3, "--->999");
  EXPECT_EQ(incoming(), "367") << "the first rule that applies, no further";
  SetOutgoingNumberRule(8, "600>20");
  SetCallingNumberDigits(5);
  EXPECT_EQ(Merged(Isdn(0, false, "221234567", "600")).NumerAbonenta.Get(), "20");
}

TEST_F(FinishedCallsTest, SignallingIsOnlyTakenWhereItApplies) {
  TRecordingSlot noTei = Isdn(0, true, "221234567", "600");
  noTei.Signal.Tei = 255;
  EXPECT_EQ(Merged(noTei).TypRozmowy, kTypRecordingOnly);
  TRecordingSlot noCall = Isdn(0, true, "221234567", "600");
  noCall.Signal.Crv = 0xFFFF;
  EXPECT_EQ(Merged(noCall).TypRozmowy, kTypRecordingOnly);
  SetChannelIsdnVoipData(kChannel, 0);
  EXPECT_EQ(Merged(Isdn(0, true, "221234567", "600")).TypRozmowy, kTypRecordingOnly);
  SetChannelIsdnVoipData(kChannel, 1);
  // A call record of its own keeps its numbers.
  TRozRecEx own = regtest::Call("300", start, 20, kTypOutgoing);
  own.NumerWybrany.Set("123");
  const TRecordingSlot s = Isdn(0, true, "221234567", "600");
  ASSERT_TRUE(MergeRecordingIntoCall(own, s, ReadQueueSettings(own, s)));
  EXPECT_EQ(own.NumerWybrany.Get(), "123");
  EXPECT_EQ(own.IdRecord.Get(), "id-77");
  // Packed when the setting says so.
  MutableTextSettings().special_pack_dtmf = true;
  EXPECT_EQ(std::string(Merged(Isdn(0, true, "221234567", "600100200")).NumerWybrany.Raw()),
            NumberToBCD("600100200"));
}

TEST_F(FinishedCallsTest, AnalogueCallerIdCompletesARecording) {
  SetChannelIsdnVoipData(kChannel, 0);
  SetChannelAnalogClip(kChannel, 1);
  struct Case {
    const char* name;
    const char* clip;
    const char* dtmf;
    std::int32_t samples;
    std::uint8_t type;
    const char* dialled;
  };
  const Case cases[] = {
      {"caller number", "600100200", "", 8000, kTypIncoming, "600100200"},
      {"6 s without number or digits", "", "", 48000, kTypIncoming, ""},
      {"exactly 5 s: not enough", "", "", 40000, kTypRecordingOnly, "   nagranie   "},
      {"dialled digits", "", "123", 48000, kTypOutgoing, "123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingSlot s = regtest::Slot(kChannel, "x", start, c.samples);
    s.Clip.Set(c.clip);
    s.Dtmf.Set(c.dtmf);
    s.ClipName.Set("Jan Kowalski");
    s.RingCount = 4;
    const TRozRecEx r = Merged(s);
    EXPECT_EQ(r.TypRozmowy, c.type);
    EXPECT_EQ(r.NumerWybrany.Get(), c.dialled);
    if (c.type == kTypIncoming) {
      EXPECT_EQ(r.LicznikDzwonkow, 4);
      EXPECT_EQ(r.Notatka.Get(), "Jan Kowalski");
    }
  }
  // An unanswered call without number takes the caller number.
  TRecordingSlot s = regtest::Slot(kChannel, "x", start, 8000);
  s.Clip.Set("500");
  TRozRecEx call = regtest::Call("201", start, 0, kTypUnanswered);
  ASSERT_TRUE(MergeRecordingIntoCall(call, s, ReadQueueSettings(call, s)));
  EXPECT_EQ(call.NumerWybrany.Get(), "500");
}

TEST_F(FinishedCallsTest, UnconnectedOutgoingCallTakesTheChannelsCause) {
  const std::pair<std::uint8_t, std::uint8_t> causes[] = {{1, 5},  {27, 5}, {16, 2}, {17, 3},
                                                          {18, 4}, {19, 4}, {20, 0}};
  for (const auto& [cause, code] : causes) {
    SetChannelCaseInfo0(5, 0x81);
    SetChannelCaseInfo1(5, cause);
    TRozRecEx call = regtest::Call("201", start, 0, kTypNotConnected);
    call.Channel = 5;
    const TRecordingSlot none = ZeroRecordingSlot();
    ASSERT_TRUE(MergeRecordingIntoCall(call, none, ReadQueueSettings(call, none)));
    EXPECT_EQ(call.KodEnd1, 0x81);
    EXPECT_EQ(call.KodEnd2, cause);
    EXPECT_EQ(call.KodZakonczenia, code) << int(cause);
  }
  TRozRecEx answered = regtest::Call("201", start, 0, kTypOutgoing);
  answered.Channel = 5;
  const TRecordingSlot none = ZeroRecordingSlot();
  ASSERT_TRUE(MergeRecordingIntoCall(answered, none, ReadQueueSettings(answered, none)));
  EXPECT_EQ(answered.KodZakonczenia, 0);
  EXPECT_EQ(answered.KodEnd2, 0);
}

TEST_F(FinishedCallsTest, QueueTakesCallsUntilFullAndThenLosesNothing) {
  const TMailRequest noMail{};
  const TRecordingSlot kindTwo = Isdn(kSignalKindDrop, true, "1", "2");
  EXPECT_EQ(QueueFinishedCall(BuildRecordingCallRecord(kindTwo), kindTwo, noMail, 0),
            QueueResult::Dropped);
  EXPECT_FALSE(fs::exists(kindTwo.FileName.Get())) << "kind 2 is an intended drop";

  for (int i = 0; i < kFinishedCallSlots; ++i) {
    clock.Advance(1);
    ASSERT_EQ(QueueFinishedCall(regtest::Call("201", start, 1), ZeroRecordingSlot(), noMail, 0),
              QueueResult::Queued);
  }
  const TRecordingSlot last = Isdn(0, true, "221234567", "600");
  EXPECT_EQ(QueueFinishedCall(BuildRecordingCallRecord(last), last, noMail, 0), QueueResult::Full);
  EXPECT_TRUE(fs::exists(last.FileName.Get())) << "a full queue deletes nothing";
  EXPECT_EQ(GetRegistrationsTotal(), 256u);
  {
    std::lock_guard l(CallQueueLock());
    EXPECT_EQ(CountUsedFinishedCallSlots(), 256);
  }
  // Oldest first, each once the clock has reached it.
  TFinishedCallSlot out;
  EXPECT_EQ(FindOldestFinishedCall(start, out), -1) << "not due yet";
  EXPECT_EQ(out.Used, 0);
  EXPECT_EQ(FindOldestFinishedCall(clock.Now(), out), 0);
  ClearFinishedCallSlot(0);
  EXPECT_EQ(FindOldestFinishedCall(clock.Now(), out), 1);
  EXPECT_EQ(QueueFinishedCall(BuildRecordingCallRecord(last), last, noMail, 0), QueueResult::Queued);
  {
    std::lock_guard l(CallQueueLock());
    EXPECT_EQ(FinishedCallSlotAt(0).Recording.Signal.CallId.Get(), "id-77");
  }
}

TEST_F(FinishedCallsTest, MailOfTheRecordingWinsOverTheCallsMail) {
  TMailRequest given{};
  given.To.Set("given@example.com");
  TRecordingSlot withMail = Isdn(0, true, "221234567", "600");
  withMail.MailFlag = 1;
  withMail.MailRequest.To.Set("recording@example.com");
  const TRecordingSlot plain = Isdn(0, true, "221234567", "600");
  struct Case {
    const TRecordingSlot* recording;
    std::uint8_t flag;
    std::uint8_t expectFlag;
    const char* expectTo;
  };
  const TRecordingSlot none = ZeroRecordingSlot();
  const Case cases[] = {{&withMail, 0, 1, "recording@example.com"},
                        {&withMail, 1, 1, "recording@example.com"},
                        {&plain, 1, 1, "given@example.com"},
                        {&none, 1, 1, "given@example.com"},
                        {&plain, 0, 0, ""}};
  for (const Case& c : cases) {
    regtest::RegisterScope::Reset();
    ASSERT_EQ(QueueFinishedCall(regtest::Call("1", start, 1), *c.recording, given, c.flag),
              QueueResult::Queued);
    TFinishedCallSlot out;
    ASSERT_EQ(FindOldestFinishedCall(clock.Now(), out), 0);
    EXPECT_EQ(out.MailFlag, c.expectFlag);
    EXPECT_EQ(out.Mail.To.Get(), c.expectTo);
  }
}

// The entry's layout read back by the independent reader.
TEST_F(FinishedCallsTest, EntryLayoutMatchesTheIndependentReader) {
  TRecordingSlot s = Isdn(0, true, "221234567", "600100200");
  s.PairingNumber = -1;
  s.ShareCount = 2;
  s.RecSize = 0x01020304;
  s.SourceSlot = 200;
  s.MailFlag = 1;
  s.MailRequest.To.Set("ktoś@example.com");
  s.MailRequest.Host.Set("smtp.example.com");
  s.MailRequest.Auth = 1;
  s.MailRequest.Port = 587;
  ASSERT_EQ(QueueFinishedCall(BuildRecordingCallRecord(s), s, TMailRequest{}, 0), QueueResult::Queued);
  TFinishedCallSlot out;
  ASSERT_EQ(FindOldestFinishedCall(clock.Now(), out), 0);
  const std::string path = buffer / "slot.bin";
  test::WriteFile(path, &out, sizeof out);
  std::string text;
  ASSERT_EQ(test::RunPythonFile(test::SourceDir() + "billing/testdata/finished_call_slot.py",
                                {path}, &text),
            0)
      << text;
  std::map<std::string, std::string> f;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    f[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(f["Used"], "1");
  EXPECT_DOUBLE_EQ(std::stod(f["Queued"]), clock.Now());
  EXPECT_EQ(f["Call.TypRozmowy"], "9");
  EXPECT_DOUBLE_EQ(std::stod(f["Call.DataRozmowy"]), start);
  EXPECT_EQ(f["Call.NumerAbonenta"], "567");
  EXPECT_EQ(f["Call.NumerWybrany"], "600100200");
  EXPECT_EQ(f["Call.NumerDDI_MSN"], "221234567");
  EXPECT_EQ(f["Call.IdRecord"], "id-77");
  EXPECT_EQ(f["Recording.Used"], "1");
  EXPECT_EQ(f["Recording.PairingNumber"], "-1");
  EXPECT_EQ(f["Recording.Channel"], "7");
  EXPECT_EQ(f["Recording.FileName"], s.FileName.Get());
  EXPECT_EQ(f["Recording.RecordedSamples"], "160000");
  EXPECT_EQ(f["Recording.Signal.CallId"], "id-77");
  EXPECT_EQ(f["Recording.ShareCount"], "2");
  EXPECT_EQ(f["Recording.RecSize"], std::to_string(0x01020304));
  EXPECT_EQ(f["Recording.SourceSlot"], "200");
  EXPECT_EQ(f["MailFlag"], "1");
  EXPECT_EQ(f["Mail.DoEMail"], "ktoś@example.com");
  EXPECT_EQ(f["Mail.Host"], "smtp.example.com");
  EXPECT_EQ(f["Mail.Authentication"], "1");
  EXPECT_EQ(f["Mail.Port"], "587");
}

}  // namespace
}  // namespace orv
