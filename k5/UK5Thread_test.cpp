// The K5 collector and its record sources against the simulated recorder over TCP, files and
// folders in the test's data folder, the simulated Lumo side, and the test plug-ins of the tree.
#include "k5/UK5Thread.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/UCtiRecords.h"
#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USettingsStore.h"
#include "core/USystemStatus.h"
#include "core/UTextSetting.h"
#include "k5/UCallQueue.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Intake.h"
#include "k5/UK5Record.h"
#include "k5/UK5Sources.h"
#include "tests/support/CallQueueWorld.h"
#include "tests/support/K5Events.h"
#include "tests/support/K5LinkFixture.h"
#include "tests/support/K5SmdrSample.h"
#include "tests/support/LumoKit.h"
#include "lumo/ULumoCnf.h"
#include "lumo/ULumoEngine.h"
#include "lumo/ULumoRing.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

std::array<std::uint8_t, 32> Raw(const TK5Event& e) {
  std::array<std::uint8_t, 32> a{};
  std::memcpy(a.data(), e.B, 32);
  return a;
}

// The first number comes back as NumerAbonenta and the second as NumerWybrany. The date is fixed,
// so two events differ only by the arguments given here.
TK5Event Call(const std::string& extension, const std::string& number, std::uint8_t port,
              std::uint32_t seconds) {
  K5Call c;
  c.port = port;
  c.duration = seconds;
  c.numbers[0] = extension;
  c.numbers[1] = number;
  c.date = {2024, 5, 6, 11, 58};
  return BuildK5Event(c);
}

// Returns the used slots in slot order, not by time of queueing. Tests that index the result rely
// on an empty queue being filled from the lowest slot up.
std::vector<TPendingCallSlot> Queued() {
  std::vector<TPendingCallSlot> out;
  for (int i = 0; i < kPendingCallSlots; ++i) {
    TPendingCallSlot s;
    if (ReadPendingCallSlot(i, s) && s.State != kPendingFree) out.push_back(s);
  }
  return out;
}

// Steps a TK5 on the test's own thread and collects what it reports through its callbacks, so a
// test can check the state after an exact number of cycles.
class K5Collector : public K5LinkFixture {
 protected:
  void SetUp() override {
    K5LinkFixture::SetUp();
    // Profiles outlive a single test, so each instance starts switched off and a cycle visits just
    // those the test turns on.
    for (std::uint8_t i = 1; i <= 8; ++i) {
      SetRecorderProfile(i, 0);
      SetRecorderLocation(i, "");
    }
    ClearK5LineTable();
  }
  void TearDown() override {
    // The collector goes first: its destructor may still run Finish, which reads the profiles to
    // decide which sources to close. With the profiles already at 0 it would close none of them.
    thread_.reset();
    for (std::uint8_t i = 1; i <= 8; ++i) {
      SetRecorderProfile(i, 0);
      SetRecorderLocation(i, "");
    }
    SetCtiRecordEntries(nullptr, nullptr);
    ClearK5LineTable();
    K5LinkFixture::TearDown();
  }

  // Built on first use and then kept until thread_ is reset. Recordings are noted as '+' or '-'
  // with the channel, events as number and instance; the callbacks hold this, so the collector
  // must not outlive the fixture.
  TK5& Collector() {
    if (!thread_) {
      TK5Options o;
      o.recOn = [this](std::uint16_t c) { recordings_.emplace_back('+', c); };
      o.recOff = [this](std::uint16_t c) { recordings_.emplace_back('-', c); };
      o.event = [this](std::uint8_t no, std::uint32_t inst) { events_.emplace_back(no, inst); };
      o.loadBillingTables = [this] { ++billingLoads_; };
      thread_ = std::make_unique<TK5>(o);
    }
    return *thread_;
  }

  // With an empty decoder name the built-in SMDR decoder reads the text, and that one needs the
  // line format from UseSmdrSample.
  void FileSource(std::uint8_t inst, std::uint8_t mode, const std::string& file,
                  const std::string& dir, std::uint8_t flags, const std::string& decoder = "") {
    ASSERT_TRUE(UpdateK5InstRec(inst, [&](TK5InstRec& r) {
      r.LinkKind = kLinkFile;
      r.FileMode = mode;
      r.FileFlags = flags;
      (void)r.SourceFile.Set(file);
      (void)r.SourceDir.Set(dir);
      (void)r.DecoderFile.Set(decoder);
    }));
  }

  CallQueueWorld world_{false};
  std::unique_ptr<TK5> thread_;
  std::vector<std::pair<char, int>> recordings_;
  std::vector<std::pair<int, int>> events_;
  int billingLoads_ = 0;
};

// ---- the recorder ------------------------------------------------------------------------------

TEST_F(K5Collector, RecorderRecordsAreConfirmedLoggedDecodedAndQueued) {
  UseTcp(3);
  SetRecorderProfile(3, 1);
  // The location shows up as a prefix in the queued number: "201" becomes "W201".
  SetRecorderLocation(3, "W");
  const TK5Event first = Call("201", "0221234567", 4, 95);
  TK5Event system{};
  system.B[0] = 0x61;  // a system event: confirmed and logged, no call record
  const TK5Event second = Call("305", "600700800", 5, 12);
  sim_.Recorder().AddRecord(Raw(first));
  sim_.Recorder().AddRecord(Raw(system));
  sim_.Recorder().AddRecord(Raw(second));

  TK5& k5 = Collector();
  k5.Begin();
  EXPECT_EQ(billingLoads_, 1);
  EXPECT_TRUE(K5EngineRunning());
  // A cycle hands on at most one record, so four cycles leave room for the three events and for
  // finding the recorder empty.
  for (int i = 0; i < 4; ++i) k5.Cycle();
  k5.Finish();
  EXPECT_FALSE(K5EngineRunning());
  EXPECT_EQ(GetK5LinkState(), kK5LinkStopped);

  EXPECT_EQ(sim_.Recorder().RecordCount(), 0u);
  // The system event is confirmed like the calls, so there are three confirmations for two queued
  // records.
  EXPECT_EQ(sim_.Recorder().CountCommand(kK5CmdConfirmEvent), 3);
  const std::vector<TPendingCallSlot> q = Queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].Record.NumerAbonenta.Raw(), "W201");
  EXPECT_EQ(q[0].Record.NumerWybrany.Raw(), "0221234567");
  EXPECT_EQ(+q[0].Record.CzasTrwania, 95);
  // Profil carries the number of the instance that the record came from.
  EXPECT_EQ(q[0].Record.Profil, 3);
  EXPECT_EQ(q[1].Record.NumerAbonenta.Raw(), "W305");
  EXPECT_EQ(GetCallsTotal(), 2u);
  // One event per delivered call and none for the system event. Mode 1 reads no line states, which
  // would add events of their own.
  EXPECT_EQ(events_, (std::vector<std::pair<int, int>>{{kEventK5Answered, 3}, {kEventK5Answered, 3}}));

  // The raw log holds the three records as received, read back by a reader of its own.
  std::string out;
  ASSERT_EQ(RunPythonFile(SourceDir() + "k5/testdata/buf_records.py",
                          {dir_.path() + BufferFileName(3)}, &out),
            0);
  // Gives an event in the form the script prints: two lower-case hex digits per byte and one line
  // per record.
  auto hex = [](const TK5Event& e) {
    std::string s;
    char b[3];
    for (std::uint8_t v : e.B) {
      std::snprintf(b, sizeof b, "%02x", v);
      s += b;
    }
    return s + "\n";
  };
  EXPECT_EQ(out, hex(first) + hex(system) + hex(second));
  EXPECT_EQ(BufferFileName(3).substr(0, 4), "Buf_");
  // "Buf_" (4), the year (4), "_", the month (2) and "_" make 12 characters, so the instance
  // letter stands at position 12.
  EXPECT_EQ(BufferFileName(3).substr(12), "3.K5PP");
}

// A record is written down (the journal made durable) before the recorder is told to delete it,
// and stays written down until its pending slot holds it; while nothing can be written down the
// recorder keeps it.
bool g_durable = true;
std::size_t g_heldAtWrite = 0;
peers::K5Sim* g_sim = nullptr;
// Installed as the intake's durable step. It notes how many records the recorder holds at that
// moment and fails on demand; a plain function cannot capture the test, hence the globals.
bool RecordDurable() {
  g_heldAtWrite = g_sim->Recorder().RecordCount();
  return g_durable;
}

TEST_F(K5Collector, ARecordIsWrittenDownBeforeItsConfirmationAndKeptUntilQueued) {
  UseTcp(3);
  SetRecorderProfile(3, 1);
  // Entries left in the intake would be delivered before anything is fetched and spoil the counts
  // below.
  ClearK5Intake();
  g_sim = &sim_;
  g_durable = false;
  SetK5IntakeDurable(&RecordDurable);
  sim_.Recorder().AddRecord(Raw(Call("201", "0221234567", 4, 95)));
  TK5& k5 = Collector();
  k5.Begin();
  k5.Cycle();
  EXPECT_EQ(sim_.Recorder().RecordCount(), 1u) << "not written down: not confirmed";
  EXPECT_EQ(sim_.Recorder().CountCommand(kK5CmdConfirmEvent), 0);
  EXPECT_TRUE(Queued().empty());
  // The entry of the failed attempt is withdrawn, so the retry in the next cycle cannot queue the
  // call twice.
  EXPECT_EQ(CountK5Intake(), 0);

  g_durable = true;
  k5.Cycle();
  k5.Finish();
  // Taken out before the test ends, because g_sim points into this fixture and a later call would
  // reach a destroyed simulator.
  SetK5IntakeDurable(nullptr);
  // Had the confirmation come first, the recorder would have held 0 records at this point.
  EXPECT_EQ(g_heldAtWrite, 1u) << "the recorder still held it when it was written down";
  EXPECT_EQ(sim_.Recorder().RecordCount(), 0u);
  ASSERT_EQ(Queued().size(), 1u);
  EXPECT_EQ(CountK5Intake(), 0) << "the pending slot holds it now";
}

// A confirmation whose answer did not come: the next read settles whether the recorder had
// deleted the record (a damaged answer to a confirmation it carried out) or not (no answer, not
// carried out). Either way each record is queued once.
TEST_F(K5Collector, AConfirmationWithoutAnAnswerIsSettledByTheNextRead) {
  for (const peers::K5SimFault fault : {peers::K5SimFault::Drop, peers::K5SimFault::BadChecksum}) {
    SCOPED_TRACE(static_cast<int>(fault));
    // Each fault gets a fresh recorder and collector; otherwise the second round would start with
    // the first round's link state.
    TearDown();
    SetUp();
    ClearPendingCallSlotsUsed();
    UseLoop(2);
    SetRecorderProfile(2, 1);
    ClearK5Intake();
    sim_.Recorder().AddRecord(Raw(Call("201", "0221234567", 4, 95)));
    sim_.Recorder().AddRecord(Raw(Call("305", "600700800", 5, 12)));
    TK5& k5 = Collector();
    k5.Begin();
    // The buffer state and the read of the first cycle go through; the confirmation does not.
    sim_.Recorder().SetFault(fault, 1, 2);
    // Two cycles would do without the fault; the others give the collector time to settle the open
    // confirmation.
    for (int i = 0; i < 4; ++i) k5.Cycle();
    k5.Finish();
    const std::vector<TPendingCallSlot> q = Queued();
    // A lost record would leave one entry here, and one taken twice would leave three.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].Record.NumerWybrany.Raw(), "0221234567");
    EXPECT_EQ(q[1].Record.NumerWybrany.Raw(), "600700800");
    EXPECT_EQ(sim_.Recorder().RecordCount(), 0u);
    EXPECT_EQ(CountK5Intake(), 0);
  }
}

// What the journal gave back at start-up: a decoded record is queued before anything is read, a
// record whose confirmation was unsure and that still heads the recorder is taken once.
TEST_F(K5Collector, RecordsTheJournalKeptAreQueuedOnce) {
  UseTcp(3);
  SetRecorderProfile(3, 1);
  ClearK5Intake();
  const TK5Event held = Call("201", "0221234567", 4, 95);
  sim_.Recorder().AddRecord(Raw(held));
  // The state a crash leaves between writing a record down and hearing the confirmation: the raw
  // bytes equal those of the record still at the head of the recorder.
  TK5IntakeEntry unsure{};
  unsure.State = static_cast<std::uint8_t>(IntakeState::Unconfirmed);
  unsure.Inst = 3;
  std::memcpy(unsure.Raw, held.B, 32);
  ASSERT_TRUE(RestoreK5Intake(unsure));
  // This one was already decoded, so it needs nothing more from the recorder and goes straight to
  // the queue.
  TK5IntakeEntry decoded{};
  decoded.State = static_cast<std::uint8_t>(IntakeState::Decoded);
  decoded.Inst = 3;
  decoded.Record = ZeroRozRec();
  decoded.Record.NumerAbonenta.Set("777");
  ASSERT_TRUE(RestoreK5Intake(decoded));

  TK5& k5 = Collector();
  k5.Begin();
  // The first cycle delivers "777" and fetches nothing, the second takes the recorder's record,
  // and the third must find nothing more.
  for (int i = 0; i < 3; ++i) k5.Cycle();
  k5.Finish();
  const std::vector<TPendingCallSlot> q = Queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].Record.NumerAbonenta.Raw(), "777");
  EXPECT_EQ(q[1].Record.NumerWybrany.Raw(), "0221234567");
  EXPECT_EQ(sim_.Recorder().RecordCount(), 0u);
  // The unsure entry and the recorder's copy are one and the same call, so one confirmation
  // settles both.
  EXPECT_EQ(sim_.Recorder().CountCommand(kK5CmdConfirmEvent), 1);
  EXPECT_EQ(CountK5Intake(), 0);
}

TEST_F(K5Collector, ARecorderThatDoesNotAnswerIsReportedAndReopened) {
  UseLoop(2);  // the time-outs pass on the manual clock
  SetRecorderProfile(2, 1);
  TK5& k5 = Collector();
  k5.Begin();
  // Set after Begin, and with a count high enough to outlast the retries of a single cycle.
  sim_.Recorder().SetFault(peers::K5SimFault::Drop, 1000);
  k5.Cycle();
  EXPECT_EQ(GetK5LinkState(), kK5FetchNoAnswer);
  // One event for the whole cycle, however many attempts the link made.
  EXPECT_EQ(events_, (std::vector<std::pair<int, int>>{{kEventK5NoAnswer, 2}}));
  k5.Finish();
}

TEST_F(K5Collector, ModeZeroIsSkippedAndModeThreeWithoutPluginIsSilent) {
  UseTcp(1);
  SetRecorderProfile(1, 0);
  // Mode 3 asks the CTI entry, and none is set here. The state then stays at kK5LinkFetching,
  // which raises no event.
  SetRecorderProfile(4, 3);
  sim_.Recorder().AddRecord(Raw(Call("201", "0221234567", 4, 95)));
  TK5& k5 = Collector();
  k5.Begin();
  k5.Cycle();
  k5.Finish();
  // Not even the buffer state was asked for: with mode 0 the instance's source is not opened in
  // Begin or in a cycle.
  EXPECT_TRUE(sim_.Recorder().Requests().empty());
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(Queued().empty());
}

TEST_F(K5Collector, AFullQueueOpensSourcesAndReadsLineStatesButFetchesNothing) {
  UseTcp(2);
  // Mode 2 takes records and line states, so the status reads can be told apart from the event
  // reads.
  SetRecorderProfile(2, 2);
  sim_.Recorder().AddRecord(Raw(Call("201", "0221234567", 4, 95)));
  // Fills every slot under instance 9, which the collector does not visit, so these entries cannot
  // be mistaken for fetched ones.
  for (int i = 0; i < kPendingCallSlots; ++i)
    ASSERT_TRUE(QueueCallRecord(ZeroRozRec(), 9));
  TK5& k5 = Collector();
  k5.Begin();
  k5.Cycle();
  EXPECT_GT(sim_.Recorder().CountCommand(kK5CmdReadStatus), 0);
  EXPECT_EQ(sim_.Recorder().CountCommand(kK5CmdReadEvent), 0);
  EXPECT_EQ(sim_.Recorder().RecordCount(), 1u);
  // The one free slot, so the record must turn up at exactly this index.
  FreePendingCallSlot(17);
  k5.Cycle();
  EXPECT_EQ(sim_.Recorder().RecordCount(), 0u);
  TPendingCallSlot s;
  ASSERT_TRUE(ReadPendingCallSlot(17, s));
  EXPECT_EQ(s.Record.NumerAbonenta.Raw(), "201");
  k5.Finish();
}

// The last free slot goes to another producer between the collector's check and its store (the
// pairing cut of the matched channel runs in between): the confirmed record is kept, not lost.
void TakeLastSlot(std::uint16_t) {
  // Takes the queue lock itself. The lock is not recursive, so the pairing code has to call this
  // action without holding it.
  std::lock_guard<std::mutex> g(CallQueueLock());
  for (int i = 0; i < kPendingCallSlots; ++i) {
    TPendingCallSlot& s = PendingCallSlotAt(i);
    if (s.State != kPendingFree) continue;
    s = ZeroPendingCallSlot();
    s.State = kPendingWaiting;
    return;
  }
}

TEST_F(K5Collector, ARecordThatFindsNoSlotIsKeptAndQueuedFirstLater) {
  UseTcp(3);
  SetRecorderProfile(3, 1);
  SetRecorderLocation(3, "W");
  sim_.Recorder().AddRecord(Raw(Call("201", "0221234567", 4, 95)));
  sim_.Recorder().AddRecord(Raw(Call("202", "0221234568", 4, 20)));
  // Leaves exactly one slot free: the collector's check passes and the record is fetched and
  // confirmed, and only then does the slot disappear.
  for (int i = 0; i < kPendingCallSlots - 1; ++i)
    ASSERT_TRUE(QueueCallRecord(ZeroRozRec(), 9));
  CallQueueWorld::SetChannel(8, {14, 1, 4, "", "", "ANAL"});  // matches port 4: a cut
  SetPairingRecordingActions(&TakeLastSlot, nullptr);

  TK5& k5 = Collector();
  k5.Begin();
  k5.Cycle();
  ASSERT_TRUE(k5.HeldRecord(3).has_value());
  EXPECT_EQ(k5.HeldRecord(3)->NumerAbonenta.Raw(), "201");  // before the location prefix
  // The first record is already deleted from the recorder, so the held copy and the intake are
  // what is left of it; the second still waits there.
  EXPECT_EQ(sim_.Recorder().RecordCount(), 1u);
  // Puts the ordinary actions back, so that the slots freed below are not taken away again.
  SetPairingRecordingActions(&PairingActions::Cut, &PairingActions::Off);
  k5.Cycle();  // still full: nothing fetched
  EXPECT_EQ(sim_.Recorder().RecordCount(), 1u);
  // Two slots, one for the held record and one for the record still in the recorder. They fill in
  // that order, 100 and then 101.
  FreePendingCallSlot(100);
  FreePendingCallSlot(101);
  k5.Cycle();  // the kept record goes first, still nothing fetched
  EXPECT_FALSE(k5.HeldRecord(3).has_value());
  EXPECT_EQ(sim_.Recorder().RecordCount(), 1u);
  TPendingCallSlot s;
  ASSERT_TRUE(ReadPendingCallSlot(100, s));
  // A single "W" shows that the record was held without the prefix and got it just once.
  EXPECT_EQ(s.Record.NumerAbonenta.Raw(), "W201");
  k5.Cycle();
  EXPECT_EQ(sim_.Recorder().RecordCount(), 0u);
  ASSERT_TRUE(ReadPendingCallSlot(101, s));
  EXPECT_EQ(s.Record.NumerAbonenta.Raw(), "W202");
  k5.Finish();
}

// ---- CTI and the record plug-in ----------------------------------------------------------------

std::int32_t CtiOneCall(void* rec) {
  // The counter lives as long as the process and is shared by the tests. Calls alternate between a
  // record and -1, so two calls in a row yield exactly one record whichever comes first.
  static int calls = 0;
  if (calls++ % 2 == 1) return -1;
  TRozRecEx r = ZeroRozRec();
  (void)r.NumerAbonenta.SetRaw("410");
  r.CzasTrwania = 60;
  r.DataRozmowy = EncodeDateTime(2024, 5, 6, 8, 0, 0);
  std::memcpy(rec, &r, sizeof r);
  return 0;
}

std::int32_t CtiNoCti(void*) { return kK5LinkNoCti; }

TEST_F(K5Collector, SpecialTimeBillingStampsTheCallEnd) {
  // Stops the clock at noon, which makes the computed start time exact.
  ManualClock clock(EncodeDateTime(2024, 5, 6, 12, 0, 0));
  MutableTextSettings().special_time_billing = true;
  SetRecorderProfile(5, 3);
  SetCtiRecordEntries(&CtiOneCall, &CtiNoCti);
  TK5& k5 = Collector();
  k5.Begin();
  k5.Cycle();
  const std::vector<TPendingCallSlot> q = Queued();
  ASSERT_EQ(q.size(), 1u);
  // 12:00:00 less the 60 s duration; the 08:00:00 that the entry supplied is replaced.
  EXPECT_EQ(FormatLongTime(q[0].Record.DataRozmowy), "11:59:00");
  EXPECT_EQ(q[0].Record.Profil, 5);
  // Mode 4 takes CTIGetNewSmdr; its "no CTI" is no event.
  SetRecorderProfile(5, 4);
  events_.clear();
  k5.Cycle();
  EXPECT_EQ(GetK5LinkState(), kK5LinkNoCti);
  EXPECT_TRUE(events_.empty());
  // A busy plug-in lock skips the fetch.
  {
    std::lock_guard<std::mutex> g(CtiPluginLock());
    SetRecorderProfile(5, 3);
    k5.Cycle();
    EXPECT_EQ(GetK5LinkState(), kK5LinkFetching);
  }
  k5.Finish();
}

TEST_F(K5Collector, TwoRecordPluginInstancesShareOneLoad) {
  // The library has to be in the data folder before Begin, which is where the collector looks for
  // it.
  fs::copy_file(ORV_TEST_REJ, dir_.path() + kRejPluginName);
  // Mode 7 is mode 3 with the record plug-in: records come from the CTI entry and pass through
  // Rej.dll.
  SetRecorderProfile(2, 7);
  SetRecorderProfile(6, 7);
  SetCtiRecordEntries(&CtiOneCall, nullptr);
  TK5& k5 = Collector();
  k5.Begin();
  EXPECT_TRUE(k5.RecordPluginLoaded());
  // RTLD_NOLOAD gives a handle to the copy the collector loaded, so the counters are the ones it
  // changed. The extra handle also keeps the library mapped after Finish, when the close count is
  // read.
  void* h = ::dlopen((dir_.path() + kRejPluginName).c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  auto counts = reinterpret_cast<void (*)(int*, int*, int*)>(::dlsym(h, "RejTestCounts"));
  ASSERT_NE(counts, nullptr);
  int opens = 0, adds = 0, closes = 0;
  k5.Cycle();
  counts(&opens, &adds, &closes);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(adds, 1);  // one CTI record between the two instances' fetches
  const std::vector<TPendingCallSlot> q = Queued();
  ASSERT_EQ(q.size(), 1u);
  // The note shows that the queued record is the one the plug-in gave back, not the one the CTI
  // entry delivered.
  EXPECT_EQ(q[0].Record.Notatka.Raw(), "REJ");
  EXPECT_EQ(q[0].Record.NumerAbonenta.Raw(), "410");
  k5.Finish();
  counts(&opens, &adds, &closes);
  EXPECT_EQ(closes, 1);
  ::dlclose(h);
}

// ---- line states -------------------------------------------------------------------------------

TEST(K5LineStates, ModulesFillOnlyThePortsTheyMap) {
  std::uint8_t s[64] = {};
  std::uint8_t t[32] = {};
  // Byte 0 is 0x12 and byte 1 is 0x13. A port takes one nibble, high one first, so module 0's
  // three ports read 1, 2 and 1.
  for (int i = 0; i < 64; ++i) s[i] = static_cast<std::uint8_t>(0x12 + i);
  // Block 17 has a nibble per module from byte 8 on, the even module in the high one: module 0 is
  // the high nibble of byte 8, module 15 the low nibble of byte 15.
  t[8] = 0x10;                 // module 0 present, module 1 absent
  t[15] = 0x01;                // module 15 present
  TK5ExtModuleMap modules[16];
  // The values are running, number of ports and first port, so module 0 covers ports 10 to 12.
  modules[0] = {1, 3, 10};
  modules[1] = {1, 8, 20};     // absent in block 17: ignored
  modules[15] = {1, 4, 254};   // ports 254 and 255 only
  std::uint8_t states[256];
  bool mapped[256];
  K5DecodeLineStates(s, t, modules, states, mapped);
  EXPECT_EQ(states[10], 0x1);
  EXPECT_EQ(states[11], 0x2);
  EXPECT_EQ(states[12], 0x1);  // byte 1 high nibble
  // Module 15 has its four bytes from 4 * 15 = 60 on; byte 60 is 0x12 + 60 = 0x4E, which gives 4
  // and 14.
  EXPECT_EQ(states[254], (s[60] >> 4));
  EXPECT_EQ(states[255], (s[60] & 0x0F));
  int count = 0;
  for (bool m : mapped) count += m;
  // Three ports of module 0 and two of module 15; its other two would be 256 and 257 and are left
  // out.
  EXPECT_EQ(count, 5);
  EXPECT_FALSE(mapped[20]);
  modules[0].Running = 255;  // stopped
  modules[15].Ports = 9;     // too many
  // The same arrays are passed again, so this also shows that earlier marks are cleared and not
  // added to.
  K5DecodeLineStates(s, t, modules, states, mapped);
  for (bool m : mapped) EXPECT_FALSE(m);
}

// Module m of the recorder's image: started, ports, first port.
void SimModule(peers::K5Sim& sim, int m, std::uint8_t ports, std::uint8_t from) {
  // Edits a copy of the image and hands it back whole. A module's entry is four bytes: the top bit
  // of the first marks it started, the low bits give its ports, and the last byte is the first
  // port.
  std::vector<std::uint8_t> image = sim.Recorder().Image();
  std::uint8_t* e = image.data() + kK5ExtModules + 4 * m;
  e[0] = static_cast<std::uint8_t>(0x80 | ports);
  e[1] = 0x12;
  e[2] = 0x30;
  e[3] = from;
  sim.Recorder().SetImage(image);
}

TEST_F(K5Collector, TwoLineStateInstancesKeepToTheirOwnPorts) {
  // A second recorder with its own port map, so that each instance has ports the other does not
  // know.
  peers::K5Sim second;
  UseTcp(1);
  ASSERT_TRUE(second.StartTcp());
  ASSERT_TRUE(UpdateK5InstRec(2, [&](TK5InstRec& r) {
    r.LinkKind = kLinkNetwork;
    r.NetAddress.SetRaw("127.0.0.1");
    r.NetPort = second.TcpPort();
  }));
  SimModule(sim_, 0, 2, 0);      // ports 0-1
  SimModule(second, 3, 2, 40);   // ports 40-41
  std::array<std::uint8_t, 32> block17{};
  block17[8] = 0x10;
  sim_.Recorder().SetStatusBlock(17, block17);
  std::array<std::uint8_t, 32> block17b{};
  block17b[9] = 0x01;  // module 3
  second.Recorder().SetStatusBlock(17, block17b);
  std::array<std::uint8_t, 32> lines{};
  lines[0] = 0x10;  // port 0 busy (1), port 1 idle
  sim_.Recorder().SetStatusBlock(1, lines);
  std::array<std::uint8_t, 32> linesB{};
  linesB[12] = 0x02;  // module 3 (bytes 12-15): port 40 idle, port 41 ringing (2)
  second.Recorder().SetStatusBlock(1, linesB);
  SetRecorderProfile(1, 2);
  // Mode 6 reads line states just as mode 2 does.
  SetRecorderProfile(2, 6);
  CallQueueWorld::SetChannel(1, {9, 0, 0, "", "", "", false});    // port 0 busy: start
  CallQueueWorld::SetChannel(2, {9, 0, 1, "", "", "", true});     // port 1 idle: stop
  CallQueueWorld::SetChannel(3, {10, 0, 41, "", "", "", false});  // port 41 ringing: start
  // Recording on an unmapped port whose state would read 0: without the check for mapped ports
  // this recording would be stopped.
  CallQueueWorld::SetChannel(4, {9, 0, 77, "", "", "", true});    // nobody's port: untouched
  TK5& k5 = Collector();
  k5.Begin();
  k5.Cycle();
  k5.Finish();
  // Instance 2 wrote the table after instance 1, so port 0 keeps its state only because unmapped
  // ports are carried over.
  EXPECT_EQ(GetK5LineState(0), 1);
  EXPECT_EQ(GetK5LineState(41), 2);
  // The order follows the instances and, within each, the channels.
  EXPECT_EQ(recordings_, (std::vector<std::pair<char, int>>{{'+', 1}, {'-', 2}, {'+', 3}}));
  EXPECT_NE(std::find(events_.begin(), events_.end(), std::make_pair(int{kEventK5Answered}, 1)),
            events_.end());
  second.Stop();
}

// ---- text sources ------------------------------------------------------------------------------

void UseSmdrSample(std::uint8_t inst) {
  // A zeroed image of full size, so the last block can be written whole although the sample may
  // end inside it; the + 1 covers that part block.
  std::vector<std::uint8_t> image(kK5MemSize, 0);
  sample::K5SmdrImage(image.data());
  for (std::uint8_t b = 0; b < kK5SmdrImageBytes / 32 + 1; ++b)
    ASSERT_TRUE(K5WriteImageBlock(inst, b, image.data() + 32 * b));
}

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i < to; ++i) s += sample::K5SmdrLine(i);
  return s;
}

void RunCycles(TK5& k5, int n) {
  for (int i = 0; i < n; ++i) k5.Cycle();
}

TEST_F(K5Collector, AGrowingFileIsFollowed) {
  const std::string file = dir_.path() + "smdr.txt";
  WriteText(file, Lines(0, 2));
  FileSource(4, kFileModeFile, file, "", 0);
  UseSmdrSample(4);
  SetRecorderProfile(4, 1);
  TK5& k5 = Collector();
  k5.Begin();
  // More cycles than lines, since a pass reads at most 40 bytes and a cycle hands on at most one
  // record.
  RunCycles(k5, 6);
  EXPECT_EQ(Queued().size(), 2u);
  // Appends without touching the first two lines. Reading has to go on from the kept position;
  // starting over would queue those two again and break the count of three.
  std::ofstream(file, std::ios::app) << Lines(2, 3);
  RunCycles(k5, 3);
  ASSERT_EQ(Queued().size(), 3u);
  EXPECT_EQ(Queued()[2].Record.NumerAbonenta.Raw(), "202");
  k5.Finish();
  // Without the delete flag a file that has been read through stays where it is.
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(K5Collector, AFolderWithDeletionYieldsItsFilesInTurn) {
  const std::string dir = dir_.path() + "in/";
  fs::create_directory(dir);
  WriteText(dir + "a.txt", Lines(0, 1));
  WriteText(dir + "b.txt", Lines(1, 2));
  WriteText(dir + "c.txt", Lines(2, 3));
  WriteText(dir_.path() + "outside.txt", "keep");
  // A link among the regular files, with a name that sorts after them, pointing at a file outside
  // the folder.
  fs::create_symlink(dir_.path() + "outside.txt", dir + "d.txt");
  FileSource(5, kFileModeFolder, "", dir, kFileFlagDeleteAfterRead);
  UseSmdrSample(5);
  SetRecorderProfile(5, 1);
  TK5& k5 = Collector();
  k5.Begin();
  // Three records need three cycles; the rest cover the changes from file to file and give the
  // collector the chance to come upon the link.
  RunCycles(k5, 12);
  k5.Finish();
  const std::vector<TPendingCallSlot> q = Queued();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].Record.NumerAbonenta.Raw(), "200");
  EXPECT_EQ(q[1].Record.NumerAbonenta.Raw(), "201");
  EXPECT_EQ(q[2].Record.NumerAbonenta.Raw(), "202");
  EXPECT_FALSE(fs::exists(dir + "a.txt"));
  EXPECT_FALSE(fs::exists(dir + "c.txt"));
  EXPECT_TRUE(fs::is_symlink(dir + "d.txt"));  // never followed, never deleted
  EXPECT_EQ(ReadText(dir_.path() + "outside.txt"), "keep");
}

TEST_F(K5Collector, ALumoServiceIsAskedForAtMost256BytesAtATime) {
  ASSERT_TRUE(sim_.StartTcp());
  ASSERT_TRUE(UpdateK5InstRec(6, [&](TK5InstRec& r) {
    r.LinkKind = kLinkFile;
    r.FileMode = kFileModeLumo;
    // The blanks around the address are deliberate: the connection works only if they are trimmed.
    r.LumoHost.SetRaw(" 127.0.0.1 ");
    r.LumoPort = sim_.TcpPort();
  }));
  UseSmdrSample(6);
  // Twelve call lines, then short lines no format takes, to 1,000 bytes.
  std::string data = Lines(0, 12);
  ASSERT_LT(data.size(), 1000u);
  while (data.size() < 1000) {
    // Filler lines have at most 40 bytes with their line end. A single byte left over becomes a
    // bare newline, so the total is exactly 1,000, on which the last request size depends.
    const std::size_t n = std::min<std::size_t>(40, 1000 - data.size());
    data += n >= 2 ? std::string(n - 2, '-') + "\r\n" : std::string(n, '\n');
  }
  sim_.AddLumoData(std::vector<std::uint8_t>(data.begin(), data.end()));
  SetRecorderProfile(6, 1);
  TK5& k5 = Collector();
  k5.Begin();
  RunCycles(k5, 14);
  k5.Finish();
  std::vector<std::string> gets;
  for (const std::string& l : sim_.LumoLines())
    if (l.rfind("DATAGET", 0) == 0) gets.push_back(l);
  ASSERT_GE(gets.size(), 4u);
  EXPECT_EQ(gets[0], "DATAGET256");
  EXPECT_EQ(gets[1], "DATAGET256");
  EXPECT_EQ(gets[2], "DATAGET256");
  // Three requests of 256 take 768 bytes, and 1,000 - 768 = 232 are left for the fourth.
  EXPECT_EQ(gets[3], "DATAGET232");
  const std::vector<TPendingCallSlot> q = Queued();
  ASSERT_EQ(q.size(), 13u);  // the twelfth line is a transfer: its two parts
  EXPECT_EQ(q[0].Record.NumerAbonenta.Raw(), "200");
  EXPECT_EQ(q[12].Record.NumerWybrany.Raw(), "=>211");
}

// The same call lines from a file and from a running Lumo service queue the same records.
TEST_F(K5Collector, LumoAndAFileGiveTheSameRecords) {
  TempDir lumoDir;
  TLumoRing ring;
  TLumoCnf c;
  LumoCnfDefaults(c, lumoDir.path());
  c.Source = kSourceTcpServer;  // nothing collects: the test fills the ring itself
  // Port 0 lets the system pick a free one; ListenPort below tells which it became.
  c.Port = 0;
  ASSERT_TRUE(SaveLumoCnf(lumoDir.path() + "Lumo1.K5P", c));
  TLumoEngineOptions o;
  o.programDir = lumoDir.path();
  o.startupDir = lumoDir.path();
  o.timings = FastTimings();
  o.changeFolder = false;
  TLumoEngine engine(ring, o);
  ASSERT_EQ(engine.Start(), 0);
  ASSERT_TRUE(UpdateK5InstRec(6, [&](TK5InstRec& r) {
    r.LinkKind = kLinkFile;
    r.FileMode = kFileModeLumo;
    r.LumoHost.SetRaw("127.0.0.1");
    r.LumoPort = engine.ListenPort();
  }));
  // Stops before the twelfth line, the transfer that gives two records, so eleven lines mean
  // eleven records.
  const std::string text = Lines(0, 11);
  ASSERT_TRUE(ring.WriteWhole(text.data(), static_cast<std::uint32_t>(text.size())));
  const std::string file = dir_.path() + "smdr.txt";
  WriteText(file, text);
  FileSource(4, kFileModeFile, file, "", 0);
  UseSmdrSample(4);
  UseSmdrSample(6);
  // Instance 6 stays off for now, so the queue first holds nothing but records from the file.
  SetRecorderProfile(4, 1);
  TK5& k5 = Collector();
  k5.Begin();
  RunCycles(k5, 14);
  std::vector<TPendingCallSlot> fromFile = Queued();
  ASSERT_EQ(fromFile.size(), 11u);
  ClearPendingCallSlotsUsed();
  // Cycle reads the profile anew each time, so the change of source needs no new Begin.
  SetRecorderProfile(4, 0);
  SetRecorderProfile(6, 1);
  RunCycles(k5, 14);
  k5.Finish();
  std::vector<TPendingCallSlot> fromLumo = Queued();
  ASSERT_EQ(fromLumo.size(), 11u);
  for (std::size_t i = 0; i < fromFile.size(); ++i) {
    SCOPED_TRACE(i);
    TRozRecEx a = fromFile[i].Record, b = fromLumo[i].Record;
    EXPECT_EQ(a.Profil, 4);
    EXPECT_EQ(b.Profil, 6);
    // The instance number is the one difference allowed; with it zeroed, the whole records can be
    // compared byte by byte.
    a.Profil = b.Profil = 0;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  }
  // The service has handed out everything that was written into the ring.
  EXPECT_EQ(ring.Count(), 0u);
}

TEST_F(K5Collector, ADecoderPluginDecodesFileData) {
  fs::copy_file(ORV_TEST_XLL, dir_.path() + "dekoder.xll");
  const std::string file = dir_.path() + "calls.txt";
  // The form the test plug-in reads: extension, dialled number and seconds, separated by
  // semicolons. No SMDR sample is needed here.
  WriteText(file, "201;0221234567;95\n305;600700800;12\n");
  FileSource(7, kFileModeFile, file, "", 0, "dekoder.xll");
  SetRecorderProfile(7, 1);
  TK5& k5 = Collector();
  k5.Begin();
  RunCycles(k5, 3);
  const std::vector<TPendingCallSlot> q = Queued();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].Record.NumerAbonenta.Raw(), "201");
  EXPECT_EQ(+q[1].Record.CzasTrwania, 12);
  // Reaches the copy that the collector loaded instead of loading another, so the setup values
  // read below are the ones it passed. This has to happen before Finish closes the instance.
  void* h = ::dlopen((dir_.path() + "dekoder.xll").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(h, nullptr);
  auto setup = reinterpret_cast<void (*)(char*, int, int*)>(::dlsym(h, "XllTestSetup"));
  char folder[256];
  int profile = 0;
  setup(folder, sizeof folder, &profile);
  EXPECT_EQ(std::string(folder), dir_.path());
  // The plug-in is told the instance number as its profile, along with the data folder.
  EXPECT_EQ(profile, 7);
  ::dlclose(h);
  k5.Finish();
}

TEST_F(K5Collector, ADecoderNameOutsideTheDataFolderIsRefused) {
  const std::string file = dir_.path() + "calls.txt";
  WriteText(file, "201;0221234567;95\n");
  // A step up, a subfolder, the parent folder itself and a control character: none of these is a
  // plain file name.
  for (const char* name : {"../dekoder.xll", "sub/dekoder.xll", "..", "a\x01.xll"}) {
    SCOPED_TRACE(name);
    FileSource(7, kFileModeFile, file, "", 0, name);
    // Called directly, as the refusal happens on opening and no cycle is needed. The close at the
    // end of the round must also cope with an instance that has no decoder.
    OpenK5Instance(7);
    EXPECT_EQ(K5RejInst(7)->hXLL, nullptr);
    EXPECT_EQ(K5RejInst(7)->K5XLLGetRoz, nullptr);
    CloseK5Instance(7);
  }
  EXPECT_NE(ReadText(dir_.path() + kOvlJournalName).find("../dekoder.xll"), std::string::npos);
}

// ---- the line table ----------------------------------------------------------------------------

TEST_F(K5Collector, TheLineTableIsSavedAtStopAndReloadedAtStart) {
  SetRecorderProfile(1, 3);
  TK5& k5 = Collector();
  k5.Begin();
  (void)K5LineBlock(1)->LastCall[7].NumerAbonenta.SetRaw("777");
  k5.Finish();
  // Emptied after Finish has saved the table, so the "777" found later can only come from the
  // file.
  ClearK5LineTable();
  // Makes Collector() build a new TK5. As Finish has already run, the destructor does not save
  // again, which would replace the file with the emptied table.
  thread_.reset();
  Collector().Begin();
  EXPECT_EQ(K5LineBlock(1)->LastCall[7].NumerAbonenta.Raw(), "777");
  Collector().Finish();
  EXPECT_EQ(fs::file_size(dir_.path() + kK5LineTableFile), kK5LineTableSize);
}

// ---- the thread ---------------------------------------------------------------------------------

TEST_F(K5Collector, TheThreadStopsWithinItsCycle) {
  // Mode 3 without a CTI entry keeps the thread cycling with no recorder to wait for.
  SetRecorderProfile(1, 3);
  TK5& k5 = Collector();
  ASSERT_TRUE(k5.Start());
  // Shorter than the 100 ms cycle, so the stop usually arrives during the pause after the first
  // round; the 5,000 ms below are just an upper limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  k5.Terminate();
  EXPECT_TRUE(k5.WaitFor(5000));
  EXPECT_FALSE(K5EngineRunning());
  // Finish sets this state on the collector's thread, so it also shows that the thread went
  // through its orderly end.
  EXPECT_EQ(GetK5LinkState(), kK5LinkStopped);
}

}  // namespace
}  // namespace orv::test
