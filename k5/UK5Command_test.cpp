// The exchange and the command set against the simulated recorder. Most cases go through the
// simulated USB driver: it answers inside the call, so every fault is exact and time moves only
// when the link waits (on the manual clock).
#include "k5/UK5Command.h"

#include <array>
#include <atomic>
#include <thread>

#include "core/UFiles.h"
#include "core/UMessage.h"
#include "core/USettingsStore.h"
#include "tests/support/K5LinkFixture.h"
#include "k5/UK5Config.h"

namespace orv::test {
namespace {

constexpr std::uint8_t kInst = 2;

class K5Command : public K5LinkFixture {
 protected:
  void SetUp() override {
    K5LinkFixture::SetUp();
    UseUsb(kInst);
    UseManualTime();
  }
  peers::K5SimRecorder& Rec() { return sim_.Recorder(); }
  bool Identity0() {
    std::uint8_t buf[32];
    return K5SendCommand(kInst, kK5CmdReadIdentity, 0, 0, 32, nullptr, buf, sizeof buf, false,
                         false);
  }
};

TEST_F(K5Command, RequestFrameOnTheWire) {
  Rej(kInst).NrSecOut = 7;
  ASSERT_TRUE(Identity0());
  const auto req = Rec().Requests();
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0], Bytes({0xD5, 0x00, 0x22, 0x00, 0x07, 0x53}));
  EXPECT_EQ(Rej(kInst).NrSecOut, 8);
  EXPECT_EQ(K5GetLinkStatus(kInst), 0);
}

TEST_F(K5Command, EveryFailedStepLeavesItsCode) {
  struct Case {
    const char* name;
    peers::K5SimFault fault;
    std::int32_t code;
  };
  const Case cases[] = {
      {"silence", peers::K5SimFault::Drop, kK5ErrReply},
      {"cut reply", peers::K5SimFault::Cut, kK5ErrReply},
      {"long reply", peers::K5SimFault::Long, kK5ErrReply},
      {"checksum", peers::K5SimFault::BadChecksum, kK5ErrChecksum},
      {"start byte", peers::K5SimFault::BadStart, kK5ErrStart},
      {"echo without bit 7", peers::K5SimFault::BadEcho, kK5ErrEcho},
      {"other B1", peers::K5SimFault::WrongB1, kK5ErrEcho},
      {"sequence", peers::K5SimFault::WrongSequence, kK5ErrSequence},
  };
  ASSERT_TRUE(Identity0());  // the first reply sets the expected sequence
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rec().SetFault(c.fault, 1);
    EXPECT_FALSE(Identity0());
    EXPECT_EQ(K5GetLinkStatus(kInst), c.code);
    // A reply the link threw away still used up the recorder's number: the next exchange may
    // fail on the sequence once and the one after it resynchronises.
    std::uint8_t buf[32];
    EXPECT_TRUE(K5SendCommandRetry(kInst, 2, kK5CmdReadIdentity, 0, 0, 32, nullptr, buf,
                                   sizeof buf, false));
  }
}

TEST_F(K5Command, LinkKindsWithoutADevice) {
  SetKind(kInst, kLinkFile);
  EXPECT_TRUE(Identity0());
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrOpen);
  SetKind(kInst, kLinkCard);
  EXPECT_FALSE(Identity0());
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrNoReply);
  EXPECT_TRUE(Rec().Requests().empty());
}

TEST_F(K5Command, DriverThatCannotBeOpened) {
  sim_.UnregisterUsb();
  EXPECT_FALSE(Identity0());
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrOpen);
  sim_.RegisterUsb();
  sim_.SetUsbFailing(true);
  EXPECT_FALSE(Identity0());
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrSend);
}

TEST_F(K5Command, SequenceResynchronises) {
  Rej(kInst).SecSync = true;
  Rej(kInst).NrSecIn = 5;
  Rec().SetSequence(9);
  EXPECT_FALSE(Identity0());
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrSequence);
  EXPECT_FALSE(Rej(kInst).SecSync);
  EXPECT_TRUE(Identity0());  // carries 10
  EXPECT_EQ(Rej(kInst).NrSecIn, 11);
  // With the retrying call one mismatch costs exactly one extra exchange.
  Rec().SetFault(peers::K5SimFault::WrongSequence, 1);
  Rec().ClearRequests();
  std::uint8_t buf[32];
  EXPECT_TRUE(K5SendCommandRetry(kInst, K5CommandTries, kK5CmdReadIdentity, 1, 0, 32, nullptr,
                                 buf, sizeof buf, false));
  EXPECT_EQ(Rec().Requests().size(), 2u);
}

TEST_F(K5Command, RetryCountsItsAttempts) {
  struct Case {
    std::uint8_t tries;
    std::size_t exchanges;
  };
  for (const Case c : {Case{10, 10}, Case{0, 1}, Case{3, 3}}) {
    SCOPED_TRACE(int{c.tries});
    Rec().ClearRequests();
    Rec().SetFault(peers::K5SimFault::Drop, 1000);
    std::uint8_t buf[32];
    EXPECT_FALSE(K5SendCommandRetry(kInst, c.tries, kK5CmdReadConfig, 1, 0, 32, nullptr, buf,
                                    sizeof buf, false));
    EXPECT_EQ(Rec().Requests().size(), c.exchanges);
  }
  Rec().SetFault(peers::K5SimFault::None, 0);
  // Each silent attempt waited out the 500 ms answer time on the manual clock.
  EXPECT_GE(clock_->TickMs(), 1000u + 14 * 500u);
}

TEST_F(K5Command, CloseAfterClosesTheDriver) {
  std::uint8_t buf[32];
  ASSERT_TRUE(K5SendCommand(kInst, kK5CmdReadConfig, 0, 0, 32, nullptr, buf, 32, true, false));
  EXPECT_FALSE(K5UsbOpen(kInst));
  ASSERT_TRUE(K5SendCommand(kInst, kK5CmdReadConfig, 0, 0, 32, nullptr, buf, 32, false, false));
  EXPECT_TRUE(K5UsbOpen(kInst));
}

TEST_F(K5Command, DelayedReplyWithinAndBeyondTheAnswerTime) {
  Rec().SetDelayMs(300);
  EXPECT_TRUE(Identity0());
  Rec().SetDelayMs(700);
  EXPECT_FALSE(Identity0());
  EXPECT_EQ(K5GetLinkStatus(kInst), kK5ErrReply);
}

TEST_F(K5Command, ReadWholeImageAndStopAtTheFirstFailure) {
  std::vector<std::uint8_t> image(kK5MemSize, 0);
  ASSERT_TRUE(K5ReadConfig(kInst, image.data(), kK5AllBlocks));
  EXPECT_EQ(image, Rec().Image());
  const auto req = Rec().Requests();
  ASSERT_EQ(req.size(), 144u);
  for (std::size_t b = 0; b < req.size(); ++b) EXPECT_EQ(req[b][1], b);

  std::vector<std::uint8_t> partial(kK5MemSize, 0);
  Rec().SetFault(peers::K5SimFault::Drop, K5CommandTries, 57);
  EXPECT_FALSE(K5ReadConfig(kInst, partial.data(), kK5AllBlocks));
  EXPECT_TRUE(std::equal(partial.begin(), partial.begin() + 57 * 32, image.begin()));
  EXPECT_TRUE(std::all_of(partial.begin() + 57 * 32, partial.end(), [](auto b) { return b == 0; }));
  EXPECT_FALSE(K5ReadConfig(kInst, partial.data(), 144));
}

TEST_F(K5Command, WriteImageSkipsTheCardBlock) {
  const auto old = Rec().Image();
  auto changed = old;
  changed[132 * 32 + 5] ^= 0xFF;
  Rec().ClearRequests();
  EXPECT_TRUE(K5WriteConfig(kInst, changed.data(), old.data(), true));
  EXPECT_TRUE(Rec().Requests().empty());

  std::vector<std::uint8_t> fresh(kK5MemSize);
  for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<std::uint8_t>(i / 32);
  EXPECT_TRUE(K5WriteConfig(kInst, fresh.data(), old.data(), false));
  EXPECT_EQ(Rec().CountCommand(kK5CmdWriteConfig), 143);
  const auto now = Rec().Image();
  for (std::size_t b = 0; b < 144; ++b) {
    const auto* want = b == 132 ? old.data() : fresh.data();
    EXPECT_TRUE(std::equal(now.begin() + b * 32, now.begin() + b * 32 + 32, want + b * 32))
        << "block " << b;
  }
  // Only the changed block goes out.
  auto one = fresh;
  one[10 * 32] ^= 1;
  Rec().ClearRequests();
  EXPECT_TRUE(K5WriteConfig(kInst, one.data(), fresh.data(), true));
  ASSERT_EQ(Rec().Requests().size(), 1u);
  EXPECT_EQ(Rec().Requests()[0][1], 10);
  EXPECT_EQ(Rec().Requests()[0].size(), 38u);
}

TEST_F(K5Command, RefusedWhileTheRecorderStreams) {
  Rej(kInst).Smdr = 1;
  std::vector<std::uint8_t> image(kK5MemSize);
  std::uint8_t buf[128];
  K5BufferState st;
  EXPECT_FALSE(K5ReadConfig(kInst, image.data(), 0));
  EXPECT_FALSE(K5ReadConfig(kInst, image.data(), kK5AllBlocks));
  EXPECT_FALSE(K5WriteConfig(kInst, image.data(), image.data(), false));
  EXPECT_FALSE(K5ReadBufferState(kInst, st));
  EXPECT_FALSE(K5ReadIdentity(kInst, buf));
  EXPECT_FALSE(K5ReadEvent(kInst, 0, buf));
  EXPECT_FALSE(K5ConfirmEvent(kInst, 0));
  EXPECT_FALSE(K5SetBeep(kInst, true));
  EXPECT_TRUE(Rec().Requests().empty());

  EXPECT_TRUE(K5ReadStatus(kInst, buf));
  EXPECT_TRUE(K5ReadStatusBlock(kInst, buf));
  EXPECT_TRUE(K5ResetBuffer(kInst));
  EXPECT_TRUE(K5CardRescan(kInst));
  const auto req = Rec().Requests();
  ASSERT_EQ(req.size(), 5u);
  EXPECT_EQ(req[0][1], 1);
  EXPECT_EQ(req[1][1], 2);
  EXPECT_EQ(req[2][1], 17);
  EXPECT_EQ(req[3][2], kK5CmdResetBuffer);
  EXPECT_EQ(req[4][2], kK5CmdCardRescan);
}

TEST_F(K5Command, RecordsAreReadAndConfirmedInOrder) {
  for (int i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 32> rec{};
    rec[0] = 0x80;
    rec[1] = static_cast<std::uint8_t>(i);
    Rec().AddRecord(rec);
  }
  for (int i = 0; i < 3; ++i) {
    std::uint8_t buf[32] = {};
    ASSERT_TRUE(K5ReadEvent(kInst, 0, buf));
    EXPECT_EQ(buf[1], i);
    ASSERT_TRUE(K5ConfirmEvent(kInst, 0));
  }
  EXPECT_EQ(Rec().RecordCount(), 0u);
}

// A confirmation whose answer comes damaged was carried out: it is not repeated, which would
// delete the next record unread.
TEST_F(K5Command, AConfirmationIsNeverRepeated) {
  for (int i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 32> rec{};
    rec[0] = 0x80;
    rec[1] = static_cast<std::uint8_t>(i);
    Rec().AddRecord(rec);
  }
  Rec().SetFault(peers::K5SimFault::BadChecksum, 1);
  EXPECT_FALSE(K5ConfirmEvent(kInst, 0));
  EXPECT_EQ(Rec().RecordCount(), 2u);
  std::uint8_t buf[32] = {};
  ASSERT_TRUE(K5ReadEvent(kInst, 0, buf));
  EXPECT_EQ(buf[1], 1);
}

TEST_F(K5Command, BeeperAndIdentity) {
  ASSERT_TRUE(K5SetBeep(kInst, true));
  EXPECT_TRUE(Rec().Beeper());
  ASSERT_TRUE(K5SetBeep(kInst, false));
  EXPECT_FALSE(Rec().Beeper());
  const auto req = Rec().Requests();
  EXPECT_EQ(req[0][2], 0x71);
  EXPECT_EQ(req[1][2], 0x70);

  std::uint8_t id[128];
  ASSERT_TRUE(K5ReadIdentity(kInst, id));
  for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(id[i], 32 + i) << i;
}

std::array<std::uint8_t, 32> BufferBlock(std::uint32_t cap, std::uint32_t p1, std::uint32_t p2,
                                         std::uint32_t free, std::uint32_t used) {
  std::array<std::uint8_t, 32> b{};
  const std::uint32_t v[8] = {cap, p1, p2, free, used, 3, 77, 999};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) b[i * 4 + k] = static_cast<std::uint8_t>(v[i] >> (24 - 8 * k));
  return b;
}

TEST_F(K5Command, BufferStateAndItsIntegrityCheck) {
  EXPECT_TRUE(K5BufferStateSound(BufferBlock(30, 5, 29, 10, 20)));
  EXPECT_FALSE(K5BufferStateSound(BufferBlock(30, 30, 29, 10, 20)));
  EXPECT_FALSE(K5BufferStateSound(BufferBlock(30, 5, 30, 10, 20)));
  EXPECT_FALSE(K5BufferStateSound(BufferBlock(30, 5, 29, 10, 21)));
  // Sums that overflow 32 bits are not sound.
  EXPECT_FALSE(K5BufferStateSound(BufferBlock(4, 1, 1, 0xFFFFFFFFu, 5)));

  Rec().SetStatusBlock(0, BufferBlock(30, 5, 29, 10, 20));
  K5BufferState st;
  ASSERT_TRUE(K5ReadBufferState(kInst, st));
  EXPECT_EQ(st.Capacity, 30u);
  EXPECT_EQ(st.Free, 10u);
  EXPECT_EQ(st.Used, 20u);
  EXPECT_EQ(st.SinceLast, 77u);
  EXPECT_EQ(st.RecorderTime, 999u);
  EXPECT_EQ(st.Ticks, clock_->TickMs());
  EXPECT_EQ(Rec().CountCommand(kK5CmdResetBuffer), 0);

  // A damaged buffer: dump, reset, half a second, and a second reading taken as it is.
  int dumps = 0;
  SetK5FlashDumpHook([&](std::uint8_t inst) {
    EXPECT_EQ(inst, kInst);
    ++dumps;
    return true;
  });
  Rec().SetStatusBlock(0, BufferBlock(30, 30, 29, 10, 20));
  const auto before = clock_->TickMs();
  ASSERT_TRUE(K5ReadBufferState(kInst, st));
  SetK5FlashDumpHook(nullptr);
  EXPECT_EQ(dumps, 1);
  EXPECT_EQ(Rec().CountCommand(kK5CmdResetBuffer), 1);
  EXPECT_GE(clock_->TickMs() - before, kK5IntegrityResetWaitMs);
  EXPECT_EQ(st.Capacity, peers::kK5SimCapacity);  // the recorder's own state after the reset
  EXPECT_EQ(st.Used, 0u);
  EXPECT_NE(ReadText(dir_ / kOvlJournalName).find("Wykryto b"), std::string::npos);
}

// The box of a damaged buffer comes up while K5AccessLock is held. Shown from a worker thread it
// must be posted to the window thread, never waited for: the window thread may itself be
// waiting for the lock.
class FakeBoxes final : public MessageBoxUi {
 public:
  bool IsGuiThread() const override { return false; }
  int ShowModal(const MessageBoxRequest&) override {
    ++modal;
    return kIdOk;
  }
  void Post(const MessageBoxRequest& r) override { posted.push_back(r); }
  int modal = 0;
  std::vector<MessageBoxRequest> posted;
};

TEST_F(K5Command, IntegrityBoxFromAWorkerIsPostedNotAwaited) {
  FakeBoxes boxes;
  SetMessageBoxUi(&boxes);
  Rec().SetStatusBlock(0, BufferBlock(30, 5, 29, 10, 10));
  K5BufferState st;
  EXPECT_TRUE(K5ReadBufferState(kInst, st));
  SetMessageBoxUi(nullptr);
  EXPECT_EQ(boxes.modal, 0);
  ASSERT_EQ(boxes.posted.size(), 1u);
  EXPECT_EQ(boxes.posted[0].text, "Błąd integralności bufora.");
  EXPECT_EQ(boxes.posted[0].caption, "Błąd");
  EXPECT_EQ(boxes.posted[0].flags, kMbOk | kMbIconError);
}

TEST_F(K5Command, VerifyDeviceIdNeedsNoFrameOffTheModem) {
  EXPECT_TRUE(K5VerifyDeviceId(kInst));
  EXPECT_TRUE(Rec().Requests().empty());
}

class K5CommandConcurrency : public K5LinkFixture {};

TEST_F(K5CommandConcurrency, TwoInstancesNeverInterleaveOnTheLinks) {
  // Two threads read the buffer states of two instances at once, one over the USB driver and
  // one over TCP: each operation holds K5AccessLock, so every exchange runs whole and in turn.
  UseUsb(1);
  peers::K5Sim other;
  ASSERT_TRUE(other.StartTcp());
  ASSERT_TRUE(UpdateK5InstRec(2, [&](TK5InstRec& r) {
    r.LinkKind = kLinkNetwork;
    r.NetAddress.SetRaw("127.0.0.1");
    r.NetPort = other.TcpPort();
  }));
  std::atomic<int> ok{0};
  auto run = [&](std::uint8_t inst) {
    for (int i = 0; i < 40; ++i) {
      K5BufferState st;
      if (K5ReadBufferState(inst, st) && st.Capacity == peers::kK5SimCapacity) ++ok;
      if (K5GetLinkStatus(inst) != 0) ADD_FAILURE() << "instance " << int{inst};
    }
  };
  std::thread a(run, 1), b(run, 2);
  a.join();
  b.join();
  EXPECT_EQ(ok.load(), 80);
  EXPECT_EQ(sim_.Recorder().Requests().size(), 40u);
  EXPECT_EQ(other.Recorder().Requests().size(), 40u);
  K5CloseLinks(2);
  other.Stop();
}

}  // namespace
}  // namespace orv::test
