// The USB modules against simulated ones on a manual clock in 10 ms cycles: binding, discovery and
// the query, the start, the service pass and its supervision, the reopen, the handlers and the
// operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "core/UChannelState.h"
#include "core/UMessage.h"
#include "core/URecordingControl.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "tests/support/UsbModuleKit.h"
#include "x86/UUsbModules.h"

namespace orv::x86 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using peers::K6UsbSimFrame;
using peers::K6UsbSimOptions;

// Keeps the log's order and copies the frames, so the result stays usable after a later ClearLog.
// It is empty when the command was not sent.
std::vector<K6UsbSimFrame> Frames(const peers::K6UsbSimModule& sim, std::uint8_t command) {
  std::vector<K6UsbSimFrame> out;
  for (const auto& f : sim.Log())
    if (f.command == command) out.push_back(f);
  return out;
}

// Built from the iterators, so zero bytes inside a display line are kept and count in the
// comparisons.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// ---- Binding and the start check ----------------------------------------------------------------

TEST(UsbDriverBinding, MissingAndIncompleteLibraries) {
  test::UsbRig rig;
  test::RecordedMessageBoxes boxes;
  rig.AddModule(1);
  // A missing library is a quiet condition: binding fails without a box, and start check, scan and
  // query each report it through their own result.
  rig.driver->bindResult = TBindResult::Missing;
  SetK6Enabled(1);
  rig.engine->PrepareK6Instances();
  EXPECT_EQ(GetModuleState(1), kStateStart) << "the slots keep their states";
  EXPECT_TRUE(boxes.shown.empty()) << "no box for a library that is not there";
  EXPECT_EQ(rig.engine->StartCheck(), 246);
  EXPECT_EQ(rig.engine->ScanK6UsbD2xx(), kScanNoDevice);
  EXPECT_EQ(rig.engine->QueryK6UsbD2xx(1), kQueryNotLoaded);
  // The same missing library now gives 0, so the result of the start check depends on the K6
  // switch as well as on the binding.
  SetK6Enabled(0);
  EXPECT_EQ(rig.engine->StartCheck(), 0) << "without the K6 engine the start needs no driver";

  rig.driver->bindResult = TBindResult::Incomplete;
  EXPECT_FALSE(rig.engine->BindLibrary());
  // Exactly one box in the whole test so far, so the start check, the scan and the query above
  // showed none for the missing library either.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Nie zainstalowany sterownik K6/TT9 lub niewłaściwa wersja sterownika.");
  EXPECT_EQ(boxes.shown[0].caption, "Błąd");
  EXPECT_EQ(boxes.shown[0].flags, kMbIconError);
  EXPECT_EQ(boxes.shown[0].timeoutMs, 30000u);
  EXPECT_EQ(boxes.shown[0].defaultResult, 1);

  // The binding is tried anew after a failure: the same engine that met a missing and then an
  // incomplete library now prepares its modules.
  rig.driver->bindResult = TBindResult::Bound;
  rig.engine->PrepareK6Instances();
  EXPECT_EQ(GetModuleState(1), kStateStart);
  EXPECT_EQ(GetModuleState(2), kStateUnused);
  EXPECT_EQ(rig.driver->devices[0].module->Resets(), 1) << "each module is reset through a handle of its own";
  // The handle used for the reset is not left in the slot, so the module is still to be opened by
  // its start.
  EXPECT_EQ(rig.engine->Handle(1), kNoHandle);
}

// ---- Discovery and the query --------------------------------------------------------------------

TEST(UsbDiscovery, Results) {
  // Each row is one scan. The counts say which devices are plugged in, the flags which driver call
  // fails, and want is the code the scan must return.
  struct Case {
    const char* name;
    int modules;
    int others;
    bool listFails;
    bool refuse;
    int taken;  // slots whose identities hold other serials
    std::int32_t want;
  } cases[] = {
      {"no device", 0, 0, false, false, 0, kScanNoDevice},
      {"no module among the devices", 0, 2, false, false, 0, kScanNoDevice},
      {"the list fails", 2, 0, true, false, 0, kScanNoDevice},
      {"two modules", 2, 1, false, false, 0, kScanDone},
      {"a module does not open", 2, 0, false, true, 0, kScanOpenFailed},
      {"nine modules", 9, 0, false, false, 0, kScanTooMany},
      {"no free slot", 2, 0, false, false, 7, kScanNoFreeSlot},
  };
  for (const Case& c : cases) {
    test::UsbRig rig;
    for (int i = 0; i < c.others; ++i) rig.driver->AddOther("FT232R USB UART", "AB" + std::to_string(i));
    for (int i = 0; i < c.modules; ++i) {
      K6UsbSimOptions o;
      o.serial = "K6S" + std::to_string(100 + i);
      // The second module carries another description, so the scan has to accept both texts as K6
      // modules. Devices from AddOther have to be passed over.
      if (i == 1) o.description = "K6 or TT9";
      rig.AddDevice(o);
    }
    rig.driver->listFails = c.listFails;
    // K6S101 is the second module. The first one still opens, so one failure is enough to make the
    // whole result kScanOpenFailed.
    if (c.refuse) rig.driver->refuseOpen.insert("K6S101");
    // With 7 slots taken only slot 8 is free: K6S100 gets it, K6S101 finds none, and the scan ends
    // with kScanNoFreeSlot.
    for (int s = 1; s <= c.taken; ++s) SetModuleIdentity(static_cast<std::uint8_t>(s), "OTHER" + std::to_string(s));
    for (std::uint8_t m = 1; m <= 8; ++m) SetModuleState(m, 7);  // marks what the scan did not touch
    EXPECT_EQ(rig.engine->ScanK6UsbD2xx(), c.want) << c.name;
    // In these cases the scan must give up before it writes any slot. Nine modules are one more
    // than the 8 slots, and none of the nine may be assigned.
    if (c.want == kScanTooMany || c.modules == 0 || c.listFails) {
      for (std::uint8_t m = 1; m <= 8; ++m) EXPECT_EQ(GetModuleState(m), 7) << c.name << ": no slot changed";
    }
    if (c.want == kScanDone) {
      EXPECT_EQ(GetModuleIdentity(1), "K6S100");
      EXPECT_EQ(GetModuleIdentity(2), "K6S101");
      EXPECT_EQ(GetModuleState(1), kStateStart);
      // A completed scan also rewrites the slots without a module: slot 3 goes from the mark 7 to
      // unused.
      EXPECT_EQ(GetModuleState(3), kStateUnused);
      // The stored port is the serial with one zero byte behind it, and that byte is part of the
      // string's length.
      EXPECT_EQ(GetModuleActivePort(2), std::string("K6S101") + '\0');
    }
    if (c.want == kScanNoFreeSlot) {
      EXPECT_EQ(GetModuleIdentity(8), "K6S100");
      EXPECT_EQ(GetModuleState(8), kStateStart) << "the module assigned before keeps its state";
    }
  }
}

TEST(UsbDiscovery, LongSerialsAreMatchedOnSixteenAndOpenedWhole) {
  test::UsbRig rig;
  K6UsbSimOptions o;
  o.serial = "K6LONGSERIAL0123456789";
  rig.AddDevice(o);
  // The serial has 22 characters and the slot holds its first 16. Slot 1 is free, so a match that
  // compared whole serials would put the module there instead of in slot 3.
  SetModuleIdentity(3, "K6LONGSERIAL0123");
  EXPECT_EQ(rig.engine->ScanK6UsbD2xx(), kScanDone);
  EXPECT_EQ(GetModuleState(3), kStateStart);
  EXPECT_EQ(GetModuleState(1), kStateUnused);
  EXPECT_EQ(GetModuleActivePort(3), o.serial + '\0');
  // The cut identity only finds the slot. The driver has to be asked for the full serial, as it
  // does not know the device by 16 characters.
  EXPECT_EQ(rig.driver->openedSerials.back(), o.serial);
  // A new one takes the first free slot with its serial cut to 16.
  test::UsbRig rig2;
  rig2.AddDevice(o);
  EXPECT_EQ(rig2.engine->ScanK6UsbD2xx(), kScanDone);
  EXPECT_EQ(GetModuleIdentity(1), "K6LONGSERIAL0123");
}

TEST(UsbDiscovery, QueryReadsKindTypesAndVersion) {
  struct Case {
    char kind;
    int answer;
    char want;
  } cases[] = {{'N', 10, 'N'}, {'P', 10, 'P'}, {'O', 9, 'O'}, {'O', 11, 'O'}, {'O', 0, 'O'}, {'N', 11, 'O'}};
  // Only an answer of exactly 10 bytes sets the kind. With 0, 9 or 11 bytes the kind stays 'O',
  // which does no harm to a module that is 'O' but makes the query of an 'N' module come to
  // nothing.
  for (const Case& c : cases) {
    test::UsbRig rig;
    K6UsbSimOptions o;
    o.kind = c.kind;
    o.kindAnswerBytes = c.answer;
    o.version = "K6 USB V4.20 USBb";
    // Module 2 owns channels 33 to 64, so types[0] belongs to channel 33 and types[9] to channel
    // 42.
    o.types[0] = "ANAL RW";
    o.types[9] = "ISDN BRA";
    rig.AddModule(2, o);
    SetChannelType(33, "old");
    SetChannelType(34, "old");
    ASSERT_TRUE(rig.engine->BindLibrary());
    const std::int32_t r = rig.engine->QueryK6UsbD2xx(2);
    // The result is a sum: 256 stands for an accepted kind answer, so a full query gives 256 + 512
    // + 2 = 770, and one without the kind gives 514.
    const int kindBit = c.answer == 10 ? 256 : 0;
    // An answer of another length leaves 'O', and the module's stream is read as kind 'O' then.
    if (c.kind != c.want) {
      EXPECT_EQ(r, 0) << c.kind << c.answer;
      EXPECT_EQ(GetModuleKind(2), 'O');
      continue;
    }
    EXPECT_EQ(r, kindBit + 512 + 2) << c.kind << c.answer;
    EXPECT_EQ(GetModuleKind(2), static_cast<std::uint8_t>(c.want));
    EXPECT_EQ(GetModuleActiveKind(2), static_cast<std::uint8_t>(c.want));
    EXPECT_EQ(GetModulePort(2), "K6 USB V4.20 USBb");
    EXPECT_EQ(GetChannelType(33), "ANAL RW");
    EXPECT_EQ(GetChannelType(34), "") << "types are cleared before they are read";
    EXPECT_EQ(GetChannelType(42), "ISDN BRA");
    EXPECT_EQ(rig.engine->Handle(2), kNoHandle) << "the query closes its handle";
  }
}

TEST(UsbDiscovery, AModuleTheServiceHoldsIsNotQueried) {
  test::UsbRig rig;
  rig.AddModule(1);
  ASSERT_TRUE(rig.engine->BindLibrary());
  // The first cycle opens the module, and from here on the service owns the handle.
  rig.Cycle(1);
  const std::int32_t held = rig.engine->Handle(1);
  ASSERT_NE(held, kNoHandle);
  // The query must neither take over nor close the handle in use. The cycle after it shows that
  // the connection still works.
  EXPECT_EQ(rig.engine->QueryK6UsbD2xx(1), kQueryNotOpened);
  EXPECT_EQ(rig.engine->Handle(1), held);
  rig.Cycle(1);
  EXPECT_EQ(GetModuleState(1), kStateRunning);
}

// ---- Start ---------------------------------------------------------------------------------------

TEST(UsbStart, ResetDisplayAndChannelCommands) {
  test::UsbRig rig;
  peers::K6UsbSimModule& sim = rig.AddModule(3);
  // Module 3 owns channels 65 to 96. The frames address a channel within its module from 0, so 65,
  // 66 and 67 are addresses 0, 1 and 2 below.
  SetChannelControlMode(65, 13);  // level-controlled: level request, and recording on
  SetChannelControlMode(66, 23);  // recording on, activity tick
  SetChannelControlMode(67, 15);
  SetChannelType(67, "ISDN");     // not RW: nothing goes out for it
  rig.engine->BindLibrary();
  rig.Cycle(3);
  ASSERT_EQ(GetModuleState(3), kStateRunning);
  const auto log = sim.Log();
  // Stops the test here if the start sent too little, since the lines below index the first four
  // entries.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0].command, 0x8F);
  EXPECT_EQ(log[0].address, 0xFF);
  EXPECT_EQ(log[1].command, 0x70);
  // The first byte is the place of the glyph, 8 bytes to a glyph, and the eight after it are its
  // rows. 0 defines glyph 0, and 8 in the next frame defines glyph 1.
  EXPECT_EQ(log[1].data, (Bytes{0, 0x1F, 0x11, 0x1D, 0x19, 0x1D, 0x1D, 0x11, 0x1F}));
  EXPECT_EQ(log[2].data, (Bytes{8, 0x1F, 0x17, 0x13, 0x11, 0x11, 0x13, 0x17, 0x1F}));
  EXPECT_EQ(log[3].command, 0x71);
  // The line is 16 bytes: 15 characters and a zero. Byte 1 in it shows glyph 1, which is why the
  // glyphs have to go out before the line.
  EXPECT_EQ(Text(log[3].data), std::string(" QUELDA \x01 K6   ", 15) + std::string(1, '\0'));
  EXPECT_EQ(sim.Count(0, 0x85), 1);
  EXPECT_EQ(sim.Count(0, 0x81), 1);
  EXPECT_EQ(sim.Count(1, 0x81), 1);
  EXPECT_EQ(sim.Count(2, 0x81), 0);
  // The clock moves 10 ms at the end of a cycle, so Tick() - 10 is the time at which the pass
  // itself ran. The deadlines count from there.
  EXPECT_EQ(rig.engine->ActivityTick(66), rig.Tick() - 10 + 1000);
  EXPECT_EQ(rig.engine->DataDeadline(65), rig.Tick() - 10 + 15000);
  EXPECT_EQ(GetChannelRecording(65), 1);
  EXPECT_EQ(GetModulePriCard(3), 0) << "the supervisor's part sets it; the engine alone does not";
}

TEST(UsbStart, DisplayByVersion) {
  // One version that must get no display commands at all, and one that gets a single glyph and a
  // line of its own.
  for (const char* version : {"K6 V1.3", "Z6ediv USBm"}) {
    test::UsbRig rig;
    K6UsbSimOptions o;
    o.version = version;
    peers::K6UsbSimModule& sim = rig.AddModule(1, o);
    rig.engine->BindLibrary();
    rig.Cycle(1);
    const auto glyphs = Frames(sim, 0x70), lines = Frames(sim, 0x71);
    if (std::string(version).find("V1.") != std::string::npos) {
      EXPECT_TRUE(glyphs.empty());
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(glyphs.size(), 1u);
      // 32 / 8 = 4, the glyph that the byte 4 in the line below shows.
      EXPECT_EQ(glyphs[0].data[0], 32);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(Text(lines[0].data), std::string(" QUELDA \x04 Z6ediv"));
    }
  }
}

// The seconds after the first cycle at which the start or the reopen tries a device that does not
// open: 5 s more after each failure in a row, at most 70 s.
const std::vector<std::uint64_t> kOpenAttemptSeconds{0, 5, 15, 30, 50, 75, 105, 140, 180, 225,
                                                     275, 330, 390, 455, 525, 595, 665};

// Cycles module m for ms on the rig's clock; the seconds (since the first cycle) of each cycle
// that tried to open the device.
std::vector<std::uint64_t> OpenAttempts(test::UsbRig& rig, std::uint8_t m, std::uint64_t ms) {
  std::vector<std::uint64_t> at;
  const std::uint64_t start = rig.Tick();
  while (rig.Tick() - start < ms) {
    // An attempt is recognised by the driver's call counter, as a refused open leaves the module's
    // state as it was.
    const int before = rig.driver->openCalls.load();
    const std::uint64_t now = rig.Tick() - start;
    rig.Cycle(m);
    if (rig.driver->openCalls.load() != before) {
      // A cycle that ends running needed one call. One that failed made two, the open and its
      // immediate repeat, and both count as a single attempt in the list.
      const int tries = GetModuleState(m) == x86::kStateRunning ? 1 : 2;
      EXPECT_EQ(rig.driver->openCalls.load() - before, tries) << "a failed open is tried once more, at " << now << " ms";
      // The pauses are whole seconds and the clock moves in steps of 10 ms, so an attempt falls
      // exactly on a second and the division below loses nothing.
      EXPECT_EQ(now % 1000, 0u);
      at.push_back(now / 1000);
    }
  }
  return at;
}

TEST(UsbStart, AnAbsentModuleIsTriedOnAGrowingPause) {
  test::UsbRig rig;
  rig.AddModule(1);
  rig.engine->BindLibrary();
  rig.driver->refuseOpen.insert("K6U00001");
  // 670 s reach just past the last listed attempt at 665 s. The pauses grow 5, 10, 15 and so on up
  // to 70 s and then stay there.
  EXPECT_EQ(OpenAttempts(rig, 1, 670'000), kOpenAttemptSeconds);
  EXPECT_EQ(GetModuleState(1), kStateStart);
  // Plugged in: it opens at its next attempt, 70 s after the last.
  rig.driver->refuseOpen.clear();
  // The helper counts from its own call, here at 670 s. The last attempt was at 665 s, so the next
  // is due at 735 s, which is 65 s into this run.
  EXPECT_EQ(OpenAttempts(rig, 1, 66'000), (std::vector<std::uint64_t>{65}));
  EXPECT_EQ(GetModuleState(1), kStateRunning);
}

TEST(UsbStart, AStopLetsTheNextStartTryAtOnce) {
  test::UsbRig rig;
  rig.AddModule(1);
  rig.engine->BindLibrary();
  rig.driver->refuseOpen.insert("K6U00001");
  // Attempts at 0, 5 and 15 s. The next would be due at 30 s, 10 s after the stop below.
  EXPECT_EQ(OpenAttempts(rig, 1, 20'000).size(), 3u);
  rig.engine->StopInstance(1);
  rig.driver->refuseOpen.clear();
  // 10 ms is a single cycle. An attempt at 0 shows that the stop dropped the rest of the pause.
  EXPECT_EQ(OpenAttempts(rig, 1, 10), (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(GetModuleState(1), kStateRunning);
}

// ---- Service ---------------------------------------------------------------------------------

struct Running {
  // Owns the simulated module, the driver and the engine, so sim is valid only as long as this
  // object lives.
  test::UsbRig rig;
  peers::K6UsbSimModule* sim = nullptr;
  // Leaves module m opened and started after one cycle, with the library bound first because the
  // start needs it. The checks are EXPECT because ASSERT returns from the function, which a
  // constructor does not allow, so a test goes on even if the start failed.
  explicit Running(K6UsbSimOptions o = {}, std::uint8_t m = 1, const std::string& type = "ANAL RW") {
    sim = &rig.AddModule(m, o, type);
    EXPECT_TRUE(rig.engine->BindLibrary());
    rig.Cycle(m);
    EXPECT_EQ(GetModuleState(m), kStateRunning);
  }
  // Cycles until the module leaves state 1 or ms pass; the ms it ran.
  std::uint64_t RunFor(std::uint8_t m, std::uint64_t ms) {
    // The full ms come back only if the module ran to the end. A smaller value is the time at
    // which it left the running state, to the next 10 ms.
    const std::uint64_t start = rig.Tick();
    while (rig.Tick() - start < ms && GetModuleState(m) == kStateRunning) rig.Cycle(m);
    return rig.Tick() - start;
  }
};

TEST(UsbService, AnsweredWatchdogsKeepTheModuleRunning) {
  Running r;
  EXPECT_EQ(r.RunFor(1, 5000), 5000u);
  // 19 requests in 5 s means about one each 250 ms, with one to spare.
  EXPECT_GE(r.sim->Count(0xFF, 0x8B), 19);
  EXPECT_GE(GetModuleWatchdogCount(1), 19u);
}

TEST(UsbService, TwoUnansweredWatchdogsReopenAboutHalfASecondAfterTheFirst) {
  Running r;
  r.sim->SetWatchdogMute(true);
  r.sim->ClearLog();
  r.rig.Cycle(1);  // the start left the watchdog due: the first request goes out now
  const std::uint64_t first = r.rig.Tick() - 10;
  ASSERT_EQ(r.sim->Count(0xFF, 0x8B), 1);
  r.RunFor(1, 2000);
  EXPECT_EQ(GetModuleState(1), kStateReopen);
  // Both times are taken 10 ms back, at the pass that sent the first request and the pass that
  // gave up, so the cycle length does not enter the difference.
  const std::uint64_t after = r.rig.Tick() - 10 - first;
  EXPECT_GE(after, 490u);
  EXPECT_LE(after, 520u);
  // A third request must not go out: the second one unanswered is already the failure.
  EXPECT_EQ(r.sim->Count(0xFF, 0x8B), 2);
}

TEST(UsbService, AShortWriteReopensOnTheNextPass) {
  Running r;
  SetChannelType(1, "ANAL RW");
  // Makes the next write, the dial command below, come back with fewer bytes than were given.
  r.rig.driver->shortWrites = 1;
  r.rig.engine->ChannelDialDtmf(1, "5");
  // A short write puts the supervision where two unanswered requests would leave it, pending 2 and
  // due, so the next pass reopens without waiting half a second.
  EXPECT_EQ(r.rig.engine->WatchdogPending(1), 2);
  EXPECT_EQ(r.rig.engine->WatchdogDue(1), 1);
  r.rig.Cycle(1);
  EXPECT_EQ(GetModuleState(1), kStateReopen);
  // A short watchdog request is only counted, not a failure.
  Running w;
  w.rig.driver->shortWrites = 1;
  w.rig.engine->KickUsbModuleWatchdog(1);
  EXPECT_EQ(w.rig.engine->WatchdogDue(1), 1) << "still the start's due flag";
  // The short request may raise the count but must not jump to 2, which would reopen a module over
  // one lost request.
  EXPECT_LT(w.rig.engine->WatchdogPending(1), 2);
}

TEST(UsbService, OverflowErrorsAndLatePriStateReopen) {
  {
    Running r;
    r.sim->SendModuleShort(0x99);
    r.rig.Cycle(1);
    EXPECT_EQ(GetModuleState(1), kStateReopen);
    EXPECT_EQ(GetModuleBufferLevel(1), 1u);
  }
  {
    Running r;
    // 10,000 frames each followed by a stray byte: 10,000 frame errors in one window.
    Bytes raw;
    // Each byte goes out behind a 0xA8, so a round is 8 raw bytes: three bytes of frame and a
    // stray 0x00 where the next 0xD5 is expected. One round more than needed makes sure that
    // 10,000 errors are reached.
    for (int i = 0; i < 10001; ++i)
      for (const std::uint8_t b : {0xD5, 0x00, 0x9E, 0x00}) {
        raw.push_back(0xA8);
        raw.push_back(b);
      }
    r.sim->SendRaw(raw);
    r.RunFor(1, 200);
    EXPECT_EQ(GetModuleState(1), kStateReopen);
    EXPECT_GE(GetModuleErrorFlags(1), 10000u);
  }
}

TEST(UsbService, PriModuleWithoutStateReportsReopensAfterThirtySeconds) {
  K6UsbSimOptions o;
  o.kind = 'P';
  Running r(o);
  // 40 s is longer than the 30 s limit, so the module can only last if the reports renew its
  // deadline.
  EXPECT_EQ(r.RunFor(1, 40000), 40000u) << "state reports keep a PRI module running";
  EXPECT_GE(r.sim->Count(0, 0x32), 39) << "one state request a second";
  K6UsbSimOptions quiet = o;
  quiet.priAnswers = false;
  Running q(quiet);
  const std::uint64_t ran = q.RunFor(1, 40000);
  EXPECT_EQ(GetModuleState(1), kStateReopen);
  // One cycle of tolerance on each side of 30 s.
  EXPECT_GE(ran, 29990u);
  EXPECT_LE(ran, 30010u);
}

TEST(UsbService, PendingCommandIsSentFiveTimesMore) {
  Running r;
  r.sim->SetAckMute(true);
  r.sim->ClearLog();
  // Channel 5 is address 4 on module 1. The command stays pending until the module acknowledges
  // it, which it is muted from doing here.
  r.rig.engine->ChannelRecOn(5);
  EXPECT_EQ(r.rig.engine->PendingCommand(5), 0x81);
  EXPECT_EQ(r.rig.engine->PendingRetries(5), 5);
  r.RunFor(1, 8000);
  // The first command and five repeats. After the last repeat the pending entry is dropped, so the
  // module is not asked for ever.
  EXPECT_EQ(r.sim->Count(4, 0x81), 6);
  EXPECT_EQ(r.rig.engine->PendingCommand(5), 0);
  // An acknowledgement clears it.
  r.sim->SetAckMute(false);
  SetChannelControlMode(6, 1);
  r.rig.engine->ChannelRecOn(6);
  r.rig.Cycle(1);
  EXPECT_EQ(r.rig.engine->PendingCommand(6), 0);
  EXPECT_EQ(GetChannelRecordingActive(6), 1) << "0x91 opened the recording file";
}

// Needs sox on the path, and a folder that ends in a slash because the file name is appended
// directly. A-law at 8000 Hz with one channel is one byte a sample, so 1.0 s gives 8000 bytes of
// audio.
std::string AlawWav(const std::string& folder, double seconds) {
  const std::string path = folder + "prompt.wav";
  const std::string cmd = "sox -n -r 8000 -c 1 -e a-law -b 8 " + path + " synth " + std::to_string(seconds) +
                          " sine 300 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return path;
}

TEST(UsbService, PlaybackRunsAtEightBytesAMillisecond) {
  Running r;
  SetChannelControlMode(4, 1);
  const std::string wav = AlawWav(r.rig.Folder(), 1.0);
  r.rig.engine->ChannelPlayOn(4, wav);
  EXPECT_EQ(GetChannelPlaying(4), 1);
  EXPECT_EQ(GetPlayDataLength(4), 8000u);
  // ChannelPlayOn only sends the command and prepares the file. Audio starts to flow when the
  // module has acknowledged, so the rate is measured from this pass.
  r.rig.Cycle(1);  // the acknowledgement starts the playback
  ASSERT_EQ(GetChannelPlaybackActive(4), 1);
  const std::uint64_t start = r.rig.Tick() - 10;
  r.RunFor(1, 500);
  const std::size_t played = r.sim->PlayedAudio(3).size();
  const std::uint64_t ms = r.rig.Tick() - start;
  // The audio goes out in pieces, so the amount may be off by up to 251 bytes, about 31 ms. After
  // 510 ms, 4080 bytes are due and 3829 to 4331 pass.
  EXPECT_GE(played, ms * 8 - 251);
  EXPECT_LE(played, ms * 8 + 251);
  r.RunFor(1, 1000);
  // The run goes past the end of the 1 s file, and exactly its 8000 bytes were sent, with no piece
  // cut off or repeated.
  EXPECT_EQ(r.sim->PlayedAudio(3).size(), 8000u);
  // 16-bit audio is refused: nothing is sent.
  const std::string pcm = r.rig.Folder() + "pcm.wav";
  ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 16 " + pcm + " synth 0.2 sine 300 2>/dev/null").c_str()), 0);
  r.sim->ClearLog();
  SetChannelPlaybackActive(5, 0);
  r.rig.engine->ChannelPlayOn(5, pcm);
  EXPECT_EQ(r.sim->Count(4, 0x83), 0);
  EXPECT_EQ(GetPlayFileHandle(5), -1);
}

TEST(UsbService, DChannelSupervision) {
  Running r;
  const std::uint16_t c = 7;
  SetDChannelTimeA(c, Now());
  SetDChannelTimeB(c, Now());
  r.rig.Cycle(1);
  EXPECT_EQ(r.rig.Count(85, c, 0), 1);
  EXPECT_EQ(r.rig.Count(85, c, 1), 1);
  // Only direction 0 still comes: an alarm time is set, and 5 minutes on the events and the hold.
  SetDChannelTimeB(c, 0);
  r.rig.events.clear();
  r.rig.Cycle(1);
  EXPECT_GT(r.rig.engine->DChannelAlarm(c), 0);
  // 60 steps of 5 s make the 5 minutes. Direction 0 is renewed before each step so that it does
  // not fall silent too.
  for (int i = 0; i < 60; ++i) {
    SetDChannelTimeA(c, Now());
    r.rig.Step(5000);
    // The log is cleared in each round, so the card command counted after the loop comes from the
    // last pass. The events are not cleared, so their count of 1 covers all 60 passes.
    r.sim->ClearLog();
    r.rig.Cycle(1);
  }
  EXPECT_EQ(r.rig.Count(84, c, 0), 1);
  EXPECT_EQ(r.rig.Count(84, c, 1), 1);
  // The hold (value 3: direction 1 silent) is taken by the card recovery at once on an idle card.
  EXPECT_EQ(GetModuleChannelHoldFlag(1, c), 1) << "card re-initialised";
  EXPECT_EQ(r.sim->Count(0, 0x8E), 1);
}

TEST(UsbService, CardRecoveryEscalatesToAReopen) {
  Running r;
  // Cards have 8 channels each. Channel 12 lies in 9 to 16, whose commands go to address 8.
  const std::uint16_t c = 12;  // card 2
  for (int step = 0; step < 3; ++step) {
    r.sim->ClearLog();
    // The hold has to be marked again each round because the recovery takes it. The engine
    // remembers how far it has gone: 0x8E first, then 0x8F, then the reopen of the whole module.
    MarkChannelHold(c, 2);
    r.rig.Cycle(1);
    if (step == 0) {
      EXPECT_EQ(r.sim->Count(8, 0x8E), 1);
    } else if (step == 1) {
      EXPECT_EQ(r.sim->Count(8, 0x8F), 1);
    }
    EXPECT_EQ(GetModuleChannelHoldUntil(1, 12), 0) << "the hold is taken";
  }
  EXPECT_EQ(GetModuleState(1), kStateReopen);
  // A busy card waits until its hold has run out.
  Running b;
  // Channel 9 shares the card with channel 12. While it records, resetting the card would break
  // off its recording, so the hold is left standing.
  SetChannelRecordingActive(9, 1);
  MarkChannelHold(c, 2);
  b.rig.Cycle(1);
  EXPECT_EQ(b.sim->Count(8, 0x8E), 0);
  // The hold lasts 5 minutes. After that the card is treated even though channel 9 is still
  // recording.
  b.rig.Step(5 * 60 * 1000);
  b.rig.driver->devices[0].module->SetWatchdogMute(false);
  b.rig.Cycle(1);
  EXPECT_EQ(b.sim->Count(8, 0x8E), 1);
}

// ---- Reopen ---------------------------------------------------------------------------------------

TEST(UsbReopen, ResumesRecordingPlaybackAndScripts) {
  Running r(K6UsbSimOptions{}, 2);
  const std::uint16_t rec = 33, play = 34;
  SetChannelControlMode(rec, 1);
  SetChannelControlMode(play, 1);
  r.rig.engine->ChannelRecOn(rec);
  r.rig.Cycle(2);
  // The recording has to be acknowledged before the reopen, otherwise there would be nothing
  // running to resume.
  ASSERT_EQ(GetChannelRecordingActive(rec), 1);
  SetChannelRecPaused(rec, 1);
  SetChannelClip(rec, "123");
  SetChannelPlaybackActive(play, 1);
  const std::uint32_t reopens = GetModuleWatchdog2Count(2);
  r.sim->ClearLog();
  // Sets the state directly, so the test covers the reopen itself, whatever failure led to it.
  SetModuleState(2, kStateReopen);
  r.rig.Cycle(2);
  ASSERT_EQ(GetModuleState(2), kStateRunning);
  EXPECT_EQ(GetModuleWatchdog2Count(2), reopens + 1);
  EXPECT_EQ(r.sim->Count(0, 0x81), 1) << "recording on again";
  // The mark separates a resumed recording from a new one: while it stands, the pause and the clip
  // survive the second start. The next cycle brings the acknowledgement and clears it.
  EXPECT_EQ(r.rig.engine->ResumeMark(rec), 1) << "until the module acknowledges";
  EXPECT_EQ(GetChannelRecPaused(rec), 1) << "the resume mark keeps the pause";
  EXPECT_EQ(GetChannelClip(rec), "123");
  EXPECT_EQ(r.sim->Count(1, 0x83), 1) << "playback on again";
  EXPECT_EQ(GetChannelPlaying(play), 1);
  // Scripts on all 32 channels of the module get event bit 2, not only the two channels that were
  // busy.
  for (std::uint16_t c = 33; c <= 64; ++c) EXPECT_TRUE(GetScriptEvents(c) & 2) << c;
  EXPECT_EQ(r.sim->Count(0xFF, 0x8B), 2);
  r.rig.Cycle(2);
  EXPECT_EQ(r.rig.engine->ResumeMark(rec), 0);
}

TEST(UsbReopen, AModuleThatIsGoneIsTriedOnAGrowingPause) {
  Running r;
  r.rig.driver->refuseOpen.insert("K6U00001");
  SetModuleState(1, kStateReopen);
  EXPECT_EQ(OpenAttempts(r.rig, 1, 40'000), (std::vector<std::uint64_t>{0, 5, 15, 30}));
  EXPECT_EQ(GetModuleState(1), kStateReopen);
  // The old handle is closed even though no new one could be opened, so nothing is left pointing
  // to the lost device.
  EXPECT_EQ(r.rig.engine->Handle(1), kNoHandle);
  r.rig.driver->refuseOpen.clear();
  // The next attempt after 30 s is due at 50 s. The first run ended at 40 s, so it comes 10 s into
  // this one.
  EXPECT_EQ(OpenAttempts(r.rig, 1, 15'000), (std::vector<std::uint64_t>{10}));
  EXPECT_EQ(GetModuleState(1), kStateRunning);
}

TEST(UsbReopen, DisplayGlyphsOfEveryModule) {
  for (std::uint8_t m : {2, 5, 8}) {
    Running r(K6UsbSimOptions{}, m);
    r.sim->ClearLog();
    SetModuleState(m, kStateReopen);
    r.rig.Cycle(m);
    const auto glyphs = Frames(*r.sim, 0x70);
    const auto lines = Frames(*r.sim, 0x71);
    ASSERT_EQ(lines.size(), 1u) << int(m);
    // Every glyph code in the line has been defined with the module's slot glyph or the marker.
    const std::string line = Text(lines[0].data);
    std::map<int, Bytes> defined;
    // Turns the position byte back into the glyph's code, for example 16 into 2, and keeps the
    // eight rows after it. A later definition of the same code replaces the earlier one.
    for (const auto& g : glyphs) defined[g.data[0] / 8] = Bytes(g.data.begin() + 1, g.data.end());
    int slotGlyphs = 0;
    for (char ch : line) {
      // Only the codes 0 to 7 show defined glyphs. From 8 on the byte is an ordinary character of
      // the line.
      if (static_cast<unsigned char>(ch) >= 8) continue;
      // Has to come before the lookup below, since operator[] would add an empty glyph for an
      // undefined code.
      ASSERT_TRUE(defined.count(ch)) << int(m) << ": glyph " << int(ch) << " used undefined";
      const Bytes& rows = defined[ch];
      const Bytes slot(kSlotGlyphs[m - 1].begin(), kSlotGlyphs[m - 1].end());
      const Bytes marker(kMarkerGlyph.begin(), kMarkerGlyph.end());
      EXPECT_TRUE(rows == slot || rows == marker) << int(m);
      slotGlyphs += rows == slot;
    }
    EXPECT_EQ(slotGlyphs, 1) << int(m) << ": the line shows the module's own glyph";
  }
}

// ---- Handlers -----------------------------------------------------------------------------------

TEST(UsbHandlers, PriStateReports) {
  struct Case {
    const char* name;
    // d0, rx and tx are the three data bytes of the report, card is the flag the slot holds
    // beforehand, and sent lists the commands expected in answer, in their order.
    std::uint8_t d0, rx, tx, card;
    std::vector<std::uint8_t> sent;
  } cases[] = {
      {"synchronised, card flag 0", 0, 0x82, 0, 0, {}},
      {"synchronised, bit 7", 0x80, 0x82, 0, 1, {}},
      {"synchronised, card flag 1", 0, 0x82, 0, 1, {0x31}},
      {"receive bad", 0, 0x11, 0, 1, {0x3E}},
      {"both bad, bit 7", 0x80, 0x11, 0x40, 1, {0x30, 0x3E, 0x3F}},
  };
  for (const Case& c : cases) {
    Running r(K6UsbSimOptions{}, 4);
    SetModulePriCard(4, c.card);
    r.sim->ClearLog();
    r.rig.events.clear();
    const Bytes f{0xD5, 0, 0x58, 3, c.d0, c.rx, c.tx};
    // Hands the frame straight to the handler without a service pass, so the log holds only what
    // the report itself caused.
    r.rig.engine->HandleFrame(nullptr, 4, 5, 0, f);
    // A value other than 0 gives event 88 and 0 gives 89, for each direction by itself: 0 is
    // receive and 1 is transmit. A receive value of 0x82 with a transmit value of 0 gives one of
    // each.
    EXPECT_EQ(r.rig.Count(c.rx ? 88 : 89, 4, 0), 1) << c.name;
    EXPECT_EQ(r.rig.Count(c.tx ? 88 : 89, 4, 1), 1) << c.name;
    std::vector<std::uint8_t> sent;
    for (const auto& x : r.sim->Log()) sent.push_back(x.command);
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(GetModuleLinkState(4), c.rx);
    // No cycle has passed since the call, so the 30 s count from the present tick, without the 10
    // ms taken off elsewhere.
    EXPECT_EQ(r.rig.engine->PriStatusDeadline(4), r.rig.Tick() + 30000);
  }
}

TEST(UsbHandlers, ChannelFrames) {
  Running r(K6UsbSimOptions{}, 1);
  test::UsbRig& rig = r.rig;
  auto frame = [&](std::uint16_t c, std::uint8_t cmd, Bytes data = {}) {
    // The address is the place within a card of 8. Only commands of the length class carry a
    // length byte and data, so 0x95 becomes a frame of three bytes.
    Bytes f{0xD5, static_cast<std::uint8_t>((c - 1) % 8), cmd};
    if (FrameClassOf(cmd) == TFrameClass::Length) {
      f.push_back(static_cast<std::uint8_t>(data.size()));
      f.insert(f.end(), data.begin(), data.end());
    }
    rig.engine->HandleFrame(nullptr, 1, 1, c, f);
  };
  // Ring: on, and off 2 s later counts one ring.
  frame(3, 0x95);
  EXPECT_EQ(GetChannelPhoneRing(3), 255);
  rig.Step(2000);
  frame(3, 0x94);
  EXPECT_EQ(GetChannelPhoneRing(3), 0);
  EXPECT_EQ(GetChannelRingCount(3), 1);
  // DTMF from the module: ignored where the server detects digits itself.
  SetChannelDspFunctions(4, 3);
  frame(4, 0x16, {12});
  EXPECT_EQ(GetChannelDtmf(4), "");
  SetChannelDspFunctions(4, 0);
  frame(4, 0x16, {12});
  frame(4, 0x16, {0});
  frame(4, 0x16, {10});
  // The codes 12, 0 and 10 become '#', 'D' and '0', appended in the order they came.
  EXPECT_EQ(GetChannelDtmf(4), "#D0");
  // Telephone state: loop / no loop.
  frame(5, 0x18, {0x01, 0x80});
  EXPECT_EQ(GetChannelLineEvents(5), 1u);
  // Level report.
  frame(6, 0x15, {0x12, 0x34});
  // High byte first: 0x12 * 256 + 0x34 = 4660. A level report also counts as a sign of life and
  // renews the 15 s deadline.
  EXPECT_EQ(GetChannelRecLevel(6), 0x1234);
  EXPECT_EQ(rig.engine->DataDeadline(6), rig.Tick() + 15000);
  // PRI configuration: only 14 data bytes set it.
  Bytes cfg(14);
  for (int i = 0; i < 14; ++i) cfg[i] = static_cast<std::uint8_t>(i + 1);
  // One byte short, with a length byte that matches, so it is the handler's own size check that
  // refuses it.
  Bytes f{0xD5, 0, 0x59, 13};
  f.insert(f.end(), cfg.begin(), cfg.end() - 1);
  rig.engine->HandleFrame(nullptr, 1, 5, 0, f);
  EXPECT_EQ(GetModulePriConfigFlag(1), 0);
  f = {0xD5, 0, 0x59, 14};
  f.insert(f.end(), cfg.begin(), cfg.end());
  rig.engine->HandleFrame(nullptr, 1, 5, 0, f);
  EXPECT_EQ(GetModulePriConfigFlag(1), 1);
  EXPECT_EQ(GetModulePriStatusByte(1, 13), 14);
  // PRI D-channel: pieces are assembled; a frame of one byte (only its check byte) is not decoded,
  // but still renews the direction's deadline and empties the assembly.
  SetModuleDChannelDeadlineA(1, 0);
  rig.engine->HandleFrame(nullptr, 1, 5, 0, Bytes{0xD5, 0, 0x53, 1, 0x7E});
  EXPECT_EQ(GetModuleDChannelDeadlineA(1), static_cast<std::uint32_t>(rig.Tick() + 15000));
  // The first piece alone does not end the frame. 0x55 delivers the rest, and this pair belongs to
  // the other direction, whose deadline is B.
  rig.engine->HandleFrame(nullptr, 1, 5, 0, Bytes{0xD5, 0, 0x56, 2, 0x02, 0x01});
  rig.engine->HandleFrame(nullptr, 1, 5, 0, Bytes{0xD5, 0, 0x55, 3, 0x7F, 0x00, 0x99});
  EXPECT_EQ(GetModuleDChannelDeadlineB(1), static_cast<std::uint32_t>(rig.Tick() + 15000));
  // Watchdog answer and reset reports.
  const std::uint32_t isdn = GetIsdnResetCount();
  rig.engine->HandleFrame(nullptr, 1, 5, 0, Bytes{0xD5, 0, 0x9D});
  EXPECT_EQ(GetIsdnResetCount(), isdn + 1);
}

TEST(UsbHandlers, SystemTelephoneDisplays) {
  Running r(K6UsbSimOptions{}, 1);
  auto frame = [&](std::uint8_t cmd, Bytes data) {
    // Address 1 is channel 2 on the first card. The length byte is taken from the data, so each
    // call gives a well-formed frame.
    Bytes f{0xD5, 1, cmd, static_cast<std::uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    r.rig.engine->HandleFrame(nullptr, 1, 1, 2, f);
  };
  for (std::uint8_t l = 0; l < 6; ++l) SetChannelPhoneLcd(2, l, std::string(24, ' '));
  frame(0x12, {2, 'A', 'B', 'C', 'D', 0});  // columns 5-8
  EXPECT_EQ(GetChannelPhoneLcd(2, 0).substr(0, 9), "    ABCD ");
  // Two keys to a byte, high half first: 0x12 gives keys 1 and 2, 0x78 gives 7 and 8, and the high
  // half of 0x9A is the intercom value 9.
  frame(0x12, {8, 0x12, 0x34, 0x56, 0x78, 0x9A});
  EXPECT_EQ(GetChannelPhoneKey(2, 1), 1);
  EXPECT_EQ(GetChannelPhoneKey(2, 8), 8);
  EXPECT_EQ(GetChannelPhoneIntercom(2), 9);
  // 0x1E 48 of total length 10 writes nothing; of 14 it flows its text.
  const std::string before = GetChannelPhoneLcd(2, 1);
  frame(0x1E, {48, 32 + 23, 0});
  frame(0x1E, {48, 32 + 23, 0, 'X', 'Y', 'Z'});
  EXPECT_EQ(GetChannelPhoneLcd(2, 1), before);
  // Small numbers between the letters move the text on: the 2 puts two blank columns between H and
  // I.
  frame(0x1E, {48, 32 + 23, 0, 'H', 2, 'I', 0, 0, 0});
  EXPECT_EQ(GetChannelPhoneLcd(2, 1).substr(0, 5), "H  I ");
  frame(0x1E, {32, 64 + 20, 'a', 'b', 0, 'c'});  // row 2 from column 4
  // The zero between 'b' and 'c' takes up no column, so the letters stand side by side.
  EXPECT_EQ(GetChannelPhoneLcd(2, 2).substr(3, 4), "abc ");
  // Blanks the field from column 4 on without touching what lies beyond it: 'a' and 'b' go and 'c'
  // stays.
  frame(0x1E, {80, 64 + 20, 5});
  EXPECT_EQ(GetChannelPhoneLcd(2, 2).substr(3, 3), "  c");
  // Model and keypad.
  frame(0x1F, {1, 18, 0xA2});
  EXPECT_EQ(GetChannelPhoneModel(2), 3);
  EXPECT_EQ(GetChannelPhoneState(2, 1), 0xA2);
  EXPECT_EQ(r.rig.engine->KeyText(2), "\x12");
  EXPECT_NE(GetChannelDtmf(2).find('2'), std::string::npos);
}

// ---- Operations ------------------------------------------------------------------------------------

TEST(UsbOperations, OnlyRwChannelsAndModulesOneToEight) {
  // The type lacks the RW that the operations ask for, so they must neither send anything nor mark
  // the channel as recording or pending.
  Running r(K6UsbSimOptions{}, 1, "ANAL");
  r.sim->ClearLog();
  r.rig.engine->ChannelRecOn(1);
  r.rig.engine->ChannelLineCommand(1, 128);
  r.rig.engine->ChannelDialDtmf(1, "1");
  r.rig.engine->SetChannelAudioLevel(1);
  EXPECT_TRUE(r.sim->Log().empty());
  EXPECT_EQ(GetChannelRecording(1), 0);
  EXPECT_EQ(r.rig.engine->PendingCommand(1), 0);
  // Numbers on both sides of 1 to 8. A slot index taken from them unchecked would reach outside
  // the module table.
  for (std::uint8_t n : {0, 9, 247, 250, 254, 255}) {
    r.rig.engine->ResetRecorderModule(n);
    r.rig.engine->ResetRecorderCard(n, 1);
    r.rig.engine->ProgramUsbCard(n, "x");
    r.rig.engine->ResetPriReceiver(n);
    r.rig.engine->DisablePriCard(n);
  }
  EXPECT_TRUE(r.sim->Log().empty());
  // A valid module with a card number that does not exist must be refused as well.
  r.rig.engine->ResetRecorderCard(1, 252);
  EXPECT_TRUE(r.sim->Log().empty());
  r.rig.engine->ProgramUsbCard(1, "Biuro");
  r.rig.engine->ResetRecorderCard(1, 2);
  r.rig.engine->KickWatchdog();
  const auto log = r.sim->Log();
  ASSERT_EQ(log.size(), 3u);
  // The text is filled with blanks to 32 characters: 5 letters and 27 blanks.
  EXPECT_EQ(Text(log[0].data), "Biuro" + std::string(27, ' '));
  EXPECT_EQ(log[1].address, 8);
  EXPECT_EQ(log[2].command, 0x8B);
  // The display text: glyphs first, then the line.
  r.sim->ClearLog();
  r.rig.engine->WriteUsbModuleText(1, "\xA3\xF3\x64\xBC");
  const auto text = r.sim->Log();
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0].command, 0x70);
  EXPECT_EQ(text[1].data[0], 8);
  // The first two characters need glyphs and become codes 0 and 1 in the order they appear, the
  // other two go out unchanged, and blanks fill the line to 16. The length 4 is given because the
  // text starts with a zero byte.
  EXPECT_EQ(Text(text[2].data), std::string("\x00\x01\x64\xBC", 4) + std::string(12, ' '));
}

TEST(UsbOperations, RecordingOffWithInformation) {
  Running r;
  SetChannelType(2, "ANAL RW");
  TMailRequest request{};
  // A pattern over the whole request shows that its contents reach the event data: byte 100 of the
  // block has to carry it.
  std::memset(&request, 0x5A, sizeof request);
  r.rig.engine->ChannelRecOffWithInfo(2, request, 7);
  EXPECT_EQ(GetRecEventCode(2), 7);
  TRecEventData data;
  ASSERT_TRUE(ReadRecEventData(2, data));
  EXPECT_EQ(data.Block[100], 0x5A);
  EXPECT_EQ(r.sim->Count(1, 0x80), 1);
}

// Frames of several threads to one module never interleave: the module reads each whole.
TEST(UsbSendConcurrency, FramesOfSeveralThreadsStayWhole) {
  Running r;
  // Dialling sends nothing on a channel whose type lacks RW, so the types are set before the
  // threads start.
  for (std::uint16_t c = 1; c <= 32; ++c) SetChannelType(c, "ANAL RW");
  r.sim->ClearLog();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        r.rig.engine->ChannelDialDtmf(static_cast<std::uint16_t>(t + 1), "123456789");
        r.rig.engine->WriteUsbModuleBanner(1, "thread");
      }
    });
  // The service pass reads and writes the same module from this thread, so the sending threads
  // compete with it as well as with each other.
  for (int i = 0; i < 100; ++i) r.rig.engine->ServiceUsbInstance(nullptr, 1);
  for (auto& t : threads) t.join();
  // 4 threads with 200 rounds each make 800 frames of either kind. A frame torn by another would
  // be missing from the count.
  EXPECT_EQ(r.sim->CountCommand(0x03), 800);
  EXPECT_EQ(r.sim->CountCommand(0x71), 800);
  // Nine digits were dialled, but a frame carries seven and a closing 0xFF, so 8 and 9 are
  // dropped. Comparing the contents also catches bytes mixed in from another frame.
  for (const auto& f : Frames(*r.sim, 0x03)) EXPECT_EQ(f.data, (Bytes{1, 2, 3, 4, 5, 6, 7, 0xFF}));
}

}  // namespace
}  // namespace orv::x86
