// The queue under several threads at once (ThreadSanitizer runs this suite): the collector thread
// queueing CTI records and running its passes, a channel-script producer queueing records of its
// own, and the register housekeeping's part, a consumer that frees pending slots. Every record
// stored is freed or still waits at the end; none is stored twice or lost in between.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/UCtiRecords.h"
#include "core/UNetUsers.h"
#include "core/UTypy.h"
#include "core/USystemStatus.h"
#include "k5/UCallQueue.h"
#include "k5/UK5Record.h"
#include "k5/UK5Thread.h"
#include "k5/URejInst.h"
#include "tests/support/CallQueueWorld.h"

namespace orv::test {
namespace {

std::int32_t CtiEveryTime(void* rec) {
  TRozRecEx r = ZeroRozRec();
  r.NumerLinii = 7;
  (void)r.NumerAbonenta.SetRaw("201");
  std::memcpy(rec, &r, sizeof r);
  return 0;
}

TEST(CallQueueConcurrency, CollectorProducerAndConsumerShareTheQueue) {
  TempDir dir;
  KeepCurrentFolder keep;
  ASSERT_TRUE(LoadWorkFolderFrom(dir.path()));
  InitK5InstanceStates();
  CallQueueWorld world(false);
  CallQueueWorld::SetChannel(3, {14, 1, 7, "", "", "ANAL"});
  SetJoinedCallsEnabled(1);
  SetBillingDelayTime(1);
  SetRecorderProfile(1, 3);
  SetCtiRecordEntries(&CtiEveryTime, nullptr);

  TK5Options o;
  o.cycleMs = 1;
  o.event = [](std::uint8_t, std::uint32_t) {};
  TK5 k5(o);
  ASSERT_TRUE(k5.Start());

  std::atomic<bool> stop{false};
  std::atomic<int> produced{0}, freed{0};
  std::thread producer([&] {
    TRozRecEx r = ZeroRozRec();
    (void)r.NumerAbonenta.SetRaw("305");
    while (!stop.load()) {
      if (QueueCallRecord(r, 0)) ++produced;
      TRecordingSlot s = ZeroRecordingSlot();
      s.Used = 1;
      s.Channel = 3;
      s.K5Line = 7;
      s.PairingMode = 1;
      s.PairingDeadline = Now() + kOneSecond;
      (void)StoreRecordingSlot(s);
      std::this_thread::yield();
    }
  });
  std::thread consumer([&] {
    int k = 0;
    while (!stop.load()) {
      {
        std::lock_guard<std::mutex> g(CallQueueLock());
        TPendingCallSlot& s = PendingCallSlotAt(k);
        if (s.State != kPendingFree) {
          s.State = kPendingFree;
          ++freed;
        }
        TRecordingSlot& r = RecordingSlotAt(k);
        r.Used = 0;
      }
      k = (k + 1) % kPendingCallSlots;
      if (k == 0) std::this_thread::yield();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  stop.store(true);
  producer.join();
  consumer.join();
  k5.Terminate();
  ASSERT_TRUE(k5.WaitFor(5000));

  const int collected = static_cast<int>(GetCallsTotal());
  EXPECT_GT(collected, 0);
  EXPECT_GT(produced.load(), 0);
  EXPECT_EQ(collected + produced.load(), freed.load() + CountUsedPendingCallSlots());
  SetCtiRecordEntries(nullptr, nullptr);
  SetRecorderProfile(1, 0);
  FreeK5InstanceStates();
}

// Producers racing for the last free slots: each stored record cut its channel's recording once,
// and no refused record cut it at all, whoever lost the race.
TEST(CallQueueConcurrency, ProducersRacingForTheLastSlotsCutOnlyForStoredRecords) {
  CallQueueWorld world(false);
  constexpr int kFree = 40;
  const TRozRecEx filler = ZeroRozRec();
  for (int i = 0; i < kPendingCallSlots - kFree; ++i) ASSERT_TRUE(QueueCallRecord(filler, 0));
  CallQueueWorld::SetChannel(3, {14, 1, 7});
  TRozRecEx r = ZeroRozRec();
  r.NumerLinii = 7;
  std::atomic<int> stored{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < 8; ++t)
    producers.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        if (QueueCallRecord(r, 1)) ++stored;
    });
  for (auto& p : producers) p.join();
  EXPECT_EQ(stored.load(), kFree);
  EXPECT_EQ(PairingActions::Take().size(), static_cast<std::size_t>(kFree));
  EXPECT_FALSE(HasFreeQueueSlot());
}

}  // namespace
}  // namespace orv::test
