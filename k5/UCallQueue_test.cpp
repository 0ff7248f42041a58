// The pending call-record queue: the pairing stages row by row, the "Lost" matching, the number
// assignment per mode, the joined-call cut, the queue's bounds and the record groups.
#include "k5/UCallQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/UFiles.h"
#include "core/UKontoD.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "tests/support/CallQueueWorld.h"

namespace orv::test {
namespace {

using Ch = CallQueueWorld::Channel;
using Actions = std::vector<std::pair<char, int>>;

struct Rec {
  std::uint8_t typ = kTypOutgoing;
  std::uint8_t line = 0;
  std::string lineName{}, extension{}, number{};
  std::uint16_t duration = 60;
};

TRozRecEx MakeRecord(const Rec& r) {
  TRozRecEx x = ZeroRozRec();
  x.TypRozmowy = r.typ;
  x.NumerLinii = r.line;
  (void)x.NazwaLinii.SetRaw(r.lineName);
  (void)x.NumerAbonenta.SetRaw(r.extension);
  (void)x.NumerWybrany.SetRaw(r.number);
  x.CzasTrwania = r.duration;
  return x;
}

TPendingCallSlot Entry(const Rec& r) {
  TPendingCallSlot e = ZeroPendingCallSlot();
  e.State = kPendingWaiting;
  e.PairingNumber = kPairingNoChannel;
  e.Record = MakeRecord(r);
  e.WaitDeadline = Now() + 60 * kOneSecond;
  e.StartEstimate = Now() - r.duration * kOneSecond;
  return e;
}

class CallQueue : public ::testing::Test {
 protected:
  CallQueueWorld world_;
};

// ---- live channels ----------------------------------------------------------------------------

struct LiveCase {
  const char* name;
  Ch channel;
  Rec record;
  bool paired;
  Actions actions;
  bool watched;
};

TEST_F(CallQueue, LiveChannelRows) {
  const LiveCase cases[] = {
      {"A line, SMDR control cuts", {14, 1, 7}, {kTypOutgoing, 7}, true, {{'B', 3}}, true},
      {"A internal never pairs by line", {14, 1, 7}, {kTypInternalOutgoing, 7}, false, {}, false},
      {"B internal pairs by extension, mode 13 stops",
       {13, 2, 0, "201"}, {kTypInternalOutgoing, 9, "", "201"}, true, {{'O', 3}}, false},
      {"B empty extension is no match", {13, 2, 0, ""}, {kTypOutgoing, 9, "", ""}, false, {}, false},
      {"C CTI line, automatic analogue cuts",
       {22, 3, 0, "", "12", "ANAL"}, {kTypIncoming, 0, "12"}, true, {{'B', 3}}, true},
      {"C automatic on VoIP is not cut",
       {22, 3, 0, "", "12", "VOIP"}, {kTypIncoming, 0, "12"}, true, {}, true},
      {"D CTI line as extension, automatic not cut",
       {22, 4, 0, "", "301", "ANAL"}, {kTypOutgoing, 0, "", "301"}, true, {}, false},
      {"E ISDN near number",
       {15, 5, 0, "", "", "ISDN BRA", true, false, "0221234567"},
       {kTypOutgoing, 0, "", "", "0221234567"}, true, {{'B', 3}}, false},
      {"E skipped characters of the record still near",
       {15, 5, 0, "", "", "ISDN BRA", true, false, "221234567"},
       {kTypOutgoing, 0, "", "", "0221234567"}, true, {{'B', 3}}, false},
      {"E five characters are never near",
       {15, 5, 0, "", "", "ISDN BRA", true, false, "12345"},
       {kTypOutgoing, 0, "", "", "12345"}, false, {}, false},
      {"E direction must match",
       {15, 5, 0, "", "", "ISDN BRA", true, false, "0221234567"},
       {kTypIncoming, 0, "", "", "0221234567"}, false, {}, false},
      {"F VoIP by calling number",
       {21, 6, 200, "", "", "VOIP", true, true, "100", "500600700"},
       {kTypIncoming, 0, "", "", "500600700"}, true, {{'B', 3}}, false},
      {"G ISDN PRA B-channel 5",
       {23, 7, 0, "", "", "ISDN PRA", true, true, "", "601602603", 5},
       {kTypIncoming, 0, "", "", "601602603"}, true, {{'B', 3}}, false},
      {"G ISDN BRA B-channel 3 is out of range",
       {23, 7, 0, "", "", "ISDN BRA", true, true, "", "601602603", 3},
       {kTypIncoming, 0, "", "", "601602603"}, false, {}, false},
      {"H VoIP with a B-channel", {21, 8, 0, "", "", "VOIP", true, false, "", "", 3},
       {kTypOutgoing, 0, "", "", "1"}, true, {{'B', 3}}, false},
      {"I empty number is anonymous", {21, 9, 0, "", "", "VOIP", true, true, "anonymous", "x"},
       {kTypIncoming}, true, {{'B', 3}}, false},
      {"I number begins with the called number",
       {21, 9, 0, "", "", "VOIP", true, false, "4812", "y"},
       {kTypOutgoing, 0, "", "", "48123456"}, true, {{'B', 3}}, false},
      {"a channel that does not record is no candidate", {14, 1, 7, "", "", "", false},
       {kTypOutgoing, 7}, false, {}, false},
  };
  for (const LiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallQueueWorld::SetChannel(3, c.channel);
    SetChannelTransferTestTime(3, 20);
    SetJoinedCallsEnabled(1);
    TPendingCallSlot e = Entry(c.record);
    EXPECT_EQ(PairLiveChannel(e), !c.paired);
    EXPECT_EQ(+e.PairingNumber, c.paired ? kPairingMatched : kPairingNoChannel);
    EXPECT_EQ(+e.Record.Channel, c.paired ? 3 : 0);
    EXPECT_EQ(PairingActions::Take(), c.actions);
    if (c.watched) {
      EXPECT_NEAR(e.TransferDeadline, Now() + 20 * kOneSecond, 1e-9);
      EXPECT_EQ(e.Joined, 1);
    } else {
      EXPECT_EQ(+e.TransferDeadline, 0.0);
      EXPECT_EQ(e.Joined, 0);
    }
  }
}

TEST_F(CallQueue, TheFirstMatchingChannelWinsAndIsdnCallsAreStamped) {
  CallQueueWorld::SetChannel(4, {15, 5, 0, "", "", "ISDN PRA", true, false, "0221234567"});
  CallQueueWorld::SetChannel(9, {15, 5, 0, "", "", "ISDN PRA", true, false, "0221234567"});
  SetSignalDChannel(4, 16);
  SetSignalCallSlot(4, (2 << 5) | 7);
  TPendingCallSlot e = Entry({kTypOutgoing, 0, "", "", "0221234567"});
  EXPECT_FALSE(PairLiveChannel(e));
  EXPECT_EQ(+e.Record.Channel, 4);
  EXPECT_EQ(PairingActions::Take(), (Actions{{'B', 4}}));
  EXPECT_EQ(GetSignalTime(4), Now());
  EXPECT_EQ(GetSignalTime(9), 0.0);
}

// ---- finished recordings ----------------------------------------------------------------------

TRecordingSlot Slot(std::uint16_t channel, std::uint8_t mode) {
  TRecordingSlot s = ZeroRecordingSlot();
  s.Used = 1;
  s.Channel = channel;
  s.PairingMode = mode;
  s.PairingDeadline = Now() + 60 * kOneSecond;
  s.StartTime = Now() - 60 * kOneSecond;
  return s;
}

void Store(const TRecordingSlot& s) { ASSERT_EQ(StoreRecordingSlot(s), SlotStore::Stored); }

TEST_F(CallQueue, FinishedRecordingsPairByTheirOwnDataWithoutCutting) {
  CallQueueWorld::SetChannel(5, {14, 1, 99, "", "", "ANAL", false});
  TRecordingSlot s = Slot(5, 1);
  s.K5Line = 7;  // the line when the recording ran, not the channel's line now
  Store(s);
  TPendingCallSlot e = Entry({kTypOutgoing, 7});
  EXPECT_FALSE(PairFinishedRecording(e));
  EXPECT_EQ(+e.Record.Channel, 5);
  EXPECT_EQ(+e.PairingNumber, kPairingMatched);
  EXPECT_TRUE(PairingActions::Take().empty());

  // H applies only to live channels; a channel switched off since is skipped.
  ClearRecordingSlotsUsed();
  CallQueueWorld::SetChannel(6, {21, 8, 0, "", "", "VOIP", false});
  TRecordingSlot h = Slot(6, 8);
  h.Signal.BChannel = 3;
  Store(h);
  TPendingCallSlot f = Entry({kTypOutgoing, 0, "", "", "123456"});
  EXPECT_TRUE(PairFinishedRecording(f));
  CallQueueWorld::SetChannel(6, {0, 2, 0, "201", "", "", false});
  TRecordingSlot b = Slot(6, 2);
  (void)b.ChannelNumber.SetRaw("201");
  ClearRecordingSlotsUsed();
  Store(b);
  TPendingCallSlot g = Entry({kTypOutgoing, 0, "", "201"});
  EXPECT_TRUE(PairFinishedRecording(g));
}

// ---- "Lost" calls -----------------------------------------------------------------------------

TEST_F(CallQueue, LostCallsTakeTheNearestChannelBelowThirtySeconds) {
  const Ch lost{21, 9, 0, "", "", "VOIP", true, false, "Lost", "Lost"};
  struct Case {
    const char* name;
    int seconds5, seconds9;  // distance of channels 5 and 9 from the start estimate
    int expected;
  } cases[] = {
      {"equal distances: the lower channel", 12, 12, 5},
      {"the nearer one", 20, 12, 9},
      {"thirty seconds is too far", 30, 31, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallQueueWorld::SetChannel(5, lost);
    CallQueueWorld::SetChannel(9, lost);
    TPendingCallSlot e = Entry({kTypOutgoing, 0, "", "", "600700800"});
    SetSignalTime(5, e.StartEstimate + c.seconds5 * kOneSecond);
    SetSignalTime(9, e.StartEstimate - c.seconds9 * kOneSecond);
    EXPECT_EQ(PairLostLiveChannel(e), c.expected == 0);
    EXPECT_EQ(+e.Record.Channel, c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(PairingActions::Take(), (Actions{{'B', c.expected}}));
      EXPECT_EQ(GetSignalTime(static_cast<std::uint16_t>(c.expected)), Now());
    } else {
      EXPECT_TRUE(PairingActions::Take().empty());
    }
  }
}

TEST_F(CallQueue, LostMatchingStaysAwayFromChannelsThatCouldCarryTheRecordOrInternalCalls) {
  CallQueueWorld::SetChannel(5, {21, 9, 0, "", "", "VOIP", true, false, "Lost", "Lost"});
  TPendingCallSlot internal = Entry({kTypInternalOutgoing, 0, "", "", "600700800"});
  SetSignalTime(5, internal.StartEstimate);
  EXPECT_TRUE(PairLostLiveChannel(internal));
  // A line channel of the record's line (not recording the call as a match would need) blocks.
  CallQueueWorld::SetChannel(2, {13, 1, 4, "", "", "ANAL"});
  TPendingCallSlot e = Entry({kTypOutgoing, 4, "", "", "600700800"});
  SetSignalTime(5, e.StartEstimate);
  EXPECT_FALSE(PairLostLiveChannel(e));
  EXPECT_EQ(+e.PairingNumber, kPairingNoChannel);
}

TEST_F(CallQueue, LostRecordingsPairWithoutCutting) {
  CallQueueWorld::SetChannel(7, {21, 9, 0, "", "", "VOIP", false});
  TRecordingSlot s = Slot(7, 9);
  (void)s.Signal.CalledNumber.SetRaw("Lost");
  (void)s.Signal.CallingNumber.SetRaw("Lost");
  TPendingCallSlot e = Entry({kTypIncoming, 0, "", "", "600700800"});
  s.StartTime = e.StartEstimate + 29 * kOneSecond;
  Store(s);
  EXPECT_FALSE(PairLostRecording(e));
  EXPECT_EQ(+e.Record.Channel, 7);
  EXPECT_TRUE(PairingActions::Take().empty());
}

// ---- numbers ----------------------------------------------------------------------------------

TEST_F(CallQueue, TheCounterSkipsZero) {
  SetPairingCounter(65534);
  std::lock_guard<std::mutex> g(CallQueueLock());
  EXPECT_EQ(NextPairingNumberLocked(), 65534);
  EXPECT_EQ(NextPairingNumberLocked(), 65535);
  EXPECT_EQ(NextPairingNumberLocked(), 1);
  EXPECT_EQ(NextPairingNumberLocked(), 2);
}

void PutPending(int index, const Rec& r, std::uint16_t channel) {
  std::lock_guard<std::mutex> g(CallQueueLock());
  TPendingCallSlot& s = PendingCallSlotAt(index);
  s = Entry(r);
  s.PairingNumber = kPairingMatched;
  s.Record.Channel = channel;
}

std::int32_t PendingNumber(int index) {
  TPendingCallSlot s;
  EXPECT_TRUE(ReadPendingCallSlot(index, s));
  return s.PairingNumber;
}

std::int32_t RecordingNumber(int index) {
  TRecordingSlot s;
  EXPECT_TRUE(ReadRecordingSlot(index, s));
  return s.PairingNumber;
}

TEST_F(CallQueue, NumbersByTheRecordingsPairingMode) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    Rec record;
    std::uint16_t recordChannel;
    bool pairs;
  } cases[] = {
      {"1 by line", 1, {kTypOutgoing, 7}, 0, true},
      {"1 other line", 1, {kTypOutgoing, 8}, 0, false},
      {"2 by extension", 2, {kTypOutgoing, 0, "", "201"}, 0, true},
      {"3 same integer value", 3, {kTypOutgoing, 0, "012"}, 0, true},
      {"3 not a number", 3, {kTypOutgoing, 0, "x12"}, 0, false},
      {"4 by CTI line", 4, {kTypOutgoing, 0, "", "12"}, 0, true},
      {"5 near called number", 5, {kTypOutgoing, 0, "", "", "0221234567"}, 0, true},
      {"5 wrong direction", 5, {kTypIncoming, 0, "", "", "0221234567"}, 0, false},
      {"6 by channel", 6, {kTypOutgoing, 99}, 5, true},
      {"8 by channel", 8, {kTypOutgoing}, 5, true},
      {"9 other channel", 9, {kTypOutgoing}, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRecordingSlotsUsed();
    ClearPendingCallSlotsUsed();
    SetPairingCounter(40);
    TRecordingSlot s = Slot(5, c.mode);
    s.K5Line = 7;
    (void)s.ChannelNumber.SetRaw("201");
    (void)s.CtiLine.SetRaw("12");
    (void)s.Signal.CalledNumber.SetRaw("0221234567");
    Store(s);
    PutPending(3, c.record, c.recordChannel);
    AssignPairingNumbers();
    EXPECT_EQ(PendingNumber(3), c.pairs ? 40 : 0);
    EXPECT_EQ(RecordingNumber(0), c.pairs ? 40 : 0);
  }
}

TEST_F(CallQueue, OneRecordingPairsSeveralRecordsAndModeFourKeepsItsNumber) {
  TRecordingSlot four = Slot(5, 4);
  (void)four.ChannelNumber.SetRaw("201");
  four.PairingNumber = 17;
  Store(four);
  TRecordingSlot one = Slot(6, 1);
  one.K5Line = 3;
  Store(one);
  SetPairingCounter(100);
  PutPending(0, {kTypOutgoing, 0, "", "201"}, 0);
  PutPending(1, {kTypOutgoing, 0, "", "201"}, 0);
  PutPending(2, {kTypOutgoing, 3}, 0);
  PutPending(3, {kTypOutgoing, 3}, 0);
  AssignPairingNumbers();
  EXPECT_EQ(PendingNumber(0), 17);
  EXPECT_EQ(PendingNumber(1), 17);
  EXPECT_EQ(RecordingNumber(0), 17);
  EXPECT_EQ(PendingNumber(2), 100);
  EXPECT_EQ(PendingNumber(3), 101);
  EXPECT_EQ(RecordingNumber(1), 101);  // the last number given
}

TEST_F(CallQueue, ExpiredEntriesAreNotNumbered) {
  TRecordingSlot s = Slot(5, 1);
  s.K5Line = 3;
  Store(s);
  PutPending(0, {kTypOutgoing, 3}, 0);
  world_.Clock().Advance(61000);
  AssignPairingNumbers();
  EXPECT_EQ(PendingNumber(0), 0);
}

// ---- the queue ----------------------------------------------------------------------------------

TEST_F(CallQueue, QueueingFillsTheEntryAndRefusesWhenFull) {
  SetBillingDelayTime(30);
  CallQueueWorld::SetChannel(3, {14, 1, 7});
  TRozRecEx r = MakeRecord({kTypOutgoing, 7, "", "201", "0221234567", 90});
  ASSERT_TRUE(QueueCallRecord(r, 4));
  TPendingCallSlot s;
  ASSERT_TRUE(ReadPendingCallSlot(0, s));
  EXPECT_EQ(s.State, kPendingWaiting);
  EXPECT_EQ(+s.PairingNumber, kPairingMatched);
  EXPECT_EQ(s.Record.Profil, 4);
  EXPECT_EQ(+s.Record.Channel, 3);
  EXPECT_NEAR(s.WaitDeadline, Now() + 30 * kOneSecond, 1e-9);
  EXPECT_NEAR(s.StartEstimate, Now() - 90 * kOneSecond, 1e-9);
  CallQueueWorld::SetChannel(3, {});
  for (int i = 1; i < kPendingCallSlots; ++i) ASSERT_TRUE(QueueCallRecord(r, 4));
  EXPECT_FALSE(HasFreeQueueSlot());
  EXPECT_FALSE(QueueCallRecord(r, 4));
  EXPECT_EQ(CountUsedPendingCallSlots(), kPendingCallSlots);
  FreePendingCallSlot(200);
  EXPECT_TRUE(HasFreeQueueSlot());
  ASSERT_TRUE(QueueCallRecord(r, 5));
  ASSERT_TRUE(ReadPendingCallSlot(200, s));
  EXPECT_EQ(s.Record.Profil, 5);
}

// A refused record comes back: the collector and the scripts offer it again at each step. While
// the queue is full it must leave the live recording of its channel alone, however often it is
// offered; once a slot frees, the record is stored and the recording cut once.
TEST_F(CallQueue, AFullQueueRefusesWithoutCuttingTheRecordingHoweverOftenItIsOffered) {
  const TRozRecEx other = MakeRecord({kTypOutgoing, 9, "", "305", "", 30});
  for (int i = 0; i < kPendingCallSlots; ++i) ASSERT_TRUE(QueueCallRecord(other, 1));
  CallQueueWorld::SetChannel(3, {14, 1, 7});  // SMDR control: a matched record cuts
  const TRozRecEx held = MakeRecord({kTypOutgoing, 7, "", "201", "0221234567", 90});
  for (int retry = 0; retry < 500; ++retry) ASSERT_FALSE(QueueCallRecord(held, 1));
  EXPECT_EQ(PairingActions::Take(), Actions{});
  EXPECT_FALSE(HasFreeQueueSlot());

  FreePendingCallSlot(17);
  ASSERT_TRUE(QueueCallRecord(held, 1));
  EXPECT_EQ(PairingActions::Take(), (Actions{{'B', 3}}));
  TPendingCallSlot s;
  ASSERT_TRUE(ReadPendingCallSlot(17, s));
  EXPECT_EQ(+s.Record.Channel, 3);
  EXPECT_FALSE(QueueCallRecord(held, 1));
  EXPECT_EQ(PairingActions::Take(), Actions{});
}

TEST_F(CallQueue, TheBilMonitorGetsEachStoredEntryWithoutTheMailLogin) {
  StartBilMonitor();
  ASSERT_TRUE(QueueCallRecord(MakeRecord({kTypOutgoing, 0, "", "201"}), 1));
  {
    std::lock_guard<std::mutex> g(CallQueueLock());
    TPendingCallSlot& s = PendingCallSlotAt(0);
    (void)s.MailRequest.User.SetRaw("user");
    (void)s.MailRequest.Password.SetRaw("secret");
    PutBilMonitor(s);
  }
  TPendingCallSlot out;
  ASSERT_TRUE(ReadBilMonitor(out));
  EXPECT_EQ(out.Record.NumerAbonenta.Raw(), "201");
  ASSERT_TRUE(ReadBilMonitor(out));
  EXPECT_EQ(out.MailRequest.User.Length(), 0u);
  EXPECT_EQ(out.MailRequest.Password.Length(), 0u);
  EXPECT_FALSE(ReadBilMonitor(out));
  StopBilMonitor();
}

// ---- joined calls -------------------------------------------------------------------------------

TEST_F(CallQueue, BreakJoinedCallsCutsAfterTheTransferDeadline) {
  SetJoinedCallsEnabled(1);
  SetBillingDelayTime(120);
  CallQueueWorld::SetChannel(3, {9, 1, 7, "", "", "ANAL"});
  SetChannelTransferTestTime(3, 10);
  ASSERT_TRUE(QueueCallRecord(MakeRecord({kTypOutgoing, 7}), 1));
  EXPECT_TRUE(PairingActions::Take().empty());  // control mode 9: matched, not cut
  BreakJoinedCalls();
  EXPECT_TRUE(PairingActions::Take().empty());
  world_.Clock().Advance(10500);
  BreakJoinedCalls();
  EXPECT_EQ(PairingActions::Take(), (Actions{{'B', 3}}));
  BreakJoinedCalls();
  EXPECT_TRUE(PairingActions::Take().empty());  // the joined flag is cleared
  TPendingCallSlot s;
  ASSERT_TRUE(ReadPendingCallSlot(0, s));
  EXPECT_EQ(s.Joined, 0);
}

// ---- groups -------------------------------------------------------------------------------------

TEST_F(CallQueue, DynamicGroupsCountTheirUses) {
  SetDynGroupState(0, 1);
  SetDynGroupNumber(0, "201");
  SetDynGroupFlag(0, 2);
  SetDynGroupTtl(0, 2);
  SetDynGroupName(0, "VIP");
  SetDynGroupValue(0, 77);
  SetDynGroupState(1, 1);
  SetDynGroupNumber(1, "201");
  SetDynGroupFlag(1, 32);
  SetDynGroupName(1, "Kampania");
  TRozRecEx r = MakeRecord({kTypOutgoing, 0, "", "201"});
  r.TapiId = 5005;
  AddDynamicGroups(r);
  EXPECT_EQ(r.Grupa[0].Raw(), "VIP");
  EXPECT_EQ(r.Grupa[1].Raw(), "Kampania");
  EXPECT_EQ(+r.IdRozmowcy, 77u);
  EXPECT_EQ(GetDynGroupTtl(0), 1);
  EXPECT_EQ(GetDynGroupState(1), 2);
  EXPECT_EQ(GetDynGroupRecordId(1), 5005);
  EXPECT_EQ(GetDynGroupTtl(1), 31);
  // The next record of the same call (same TapiId) still gets the second group.
  TRozRecEx next = MakeRecord({kTypOutgoing, 0, "", "999"});
  next.TapiId = 5005;
  AddDynamicGroups(next);
  EXPECT_EQ(next.Grupa[0].Raw(), "Kampania");
  EXPECT_EQ(GetDynGroupTtl(1), 30);
  AddDynamicGroups(r);  // the last use of entry 0 clears it
  EXPECT_EQ(GetDynGroupState(0), 0);
}

TEST_F(CallQueue, NumberAndOperatorGroupsFollowTheirRules) {
  SetNumberGroupName(4, "W201");
  SetNumberGroupNumber(4, 0, "Handel");
  SetNumberGroupNumber(4, 1, "Tylko przychodzące");
  TGroupRule rule{};
  (void)rule.Name.Set("Tylko przychodzące");
  rule.Incoming = 1;
  WriteRule(9, rule);
  TRozRecEx r = MakeRecord({kTypOutgoing, 0, "", "W201"});
  AddNumberGroups(r);
  EXPECT_EQ(r.Grupa[0].Raw(), "Handel");
  EXPECT_EQ(r.Grupa[1].Length(), 0u);

  CallQueueWorld::SetChannel(12, {0, 2, 0, "W201"});
  SetPeerExpiry(12, Now() + 60 * kOneSecond);
  TKontoD account{};
  for (int i = 0; i < 16; ++i) account.KeyNr[i] = static_cast<std::uint8_t>(i + 1);
  (void)account.Login.Set("Anna");
  (void)account.Group[0].Set("Obsługa");
  WriteAccount(33, account);
  SetPeerKey(12, KeyRecordToHex(account.KeyNr));
  AddOperatorGroups(r);
  EXPECT_EQ(r.Osoba.Get(), "Anna");
  EXPECT_EQ(r.Grupa[1].Get(), "Obsługa");

  SetNumberGroupName(4, "");
  SetNumberGroupNumber(4, 0, "");
  SetNumberGroupNumber(4, 1, "");
  WriteRule(9, TGroupRule{});
  ClearAccount(33);
}

TEST_F(CallQueue, GroupsStopAtEight) {
  TRozRecEx r = ZeroRozRec();
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(AddRecordGroup(r, "G" + std::to_string(i)));
  EXPECT_FALSE(AddRecordGroup(r, "G8"));
  EXPECT_EQ(r.Grupa[7].Raw(), "G7");
}

}  // namespace
}  // namespace orv::test
