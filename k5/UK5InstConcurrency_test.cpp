// The instance record shared by the setup dialog, which edits it in place on the window thread,
// and the collector, which decodes with it (ThreadSanitizer runs this suite). Each write of the
// dialog (a commit through an accessor, a port copied or dragged, the ports initialised) holds
// the table lock for that write; the collector copies the port record and the image it decodes
// with under the same lock, so a decoded call never sees half a record.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/UTextSetting.h"
#include "k5/UK5Config.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Record.h"
#include "k5/UK5Smdr.h"
#include "k5/URejInst.h"
#include "tests/support/K5Events.h"

namespace orv::test {
namespace {

constexpr std::uint8_t kInst = 2;
constexpr std::uint8_t kPort = 3;

TEST(K5InstConcurrency, SetupWritesAndTheCollectorsDecodingShareTheRecord) {
  InitK5InstanceStates();
  ClearK5InstTable();
  ClearK5LineTable();
  MutableTextSettings().special_pack_dtmf = false;

  // Two whole port records the dialog moves in, as a copy or a drag does.
  TKonfigPort a{}, b{};
  (void)a.LineName.SetRaw("AAAA");
  a.PortTimeCorr = 1;
  (void)b.LineName.SetRaw("BBBBBBBBBBBBBBBB");
  b.PortTimeCorr = 2;
  ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) { r.Konfig.Port[kPort] = a; }));

  std::atomic<bool> stop{false};
  std::atomic<int> decoded{0}, torn{0};
  std::thread collector([&] {
    K5Call call;
    call.port = kPort;
    call.duration = 60;
    call.numbers[0] = "201";
    const std::uint8_t line[] = "0123 45 6789\r\n";
    while (!stop.load()) {
      TRozRecEx rec;
      K5EventToRecord(BuildK5Event(call), rec);
      if (K5DecodeCallRecord(kInst, rec, false, false) != kK5RecordDecoded) continue;
      const std::string name(rec.NazwaLinii.Raw());
      if (name != "AAAA" && name != "BBBBBBBBBBBBBBBB") ++torn;
      (void)K5SmdrFeed(kInst, line, sizeof line - 1);
      ++decoded;
    }
  });

  for (int i = 0; i < 3000 || decoded.load() < 100; ++i) {
    const TKonfigPort& next = i % 2 == 0 ? b : a;
    ASSERT_TRUE(UpdateK5InstRec(kInst, [&](TK5InstRec& r) {
      std::memcpy(&r.Konfig.Port[kPort], &next, sizeof next);
      std::memcpy(r.Konfig.RBuf.Bytes + 8 * kPort, r.Konfig.RBuf.Bytes + 8 * (kPort + 1), 8);
    }));
    (void)K5SetPortId(kInst, kPort, i % 2 == 0 ? "101" : "202");
    (void)K5SetPortMode(kInst, kPort, static_cast<std::uint8_t>(i % 2));
    (void)K5SetBufferAlarmLevel(kInst, static_cast<std::uint32_t>(i));
    if (i % 500 == 0) {
      ASSERT_TRUE(UpdateK5InstRec(kInst, [](TK5InstRec& r) {
        std::memset(r.Konfig.RBuf.Bytes + kK5PortTable, 0, 2048);
      }));
    }
  }
  stop = true;
  collector.join();
  EXPECT_GT(decoded.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  FreeK5InstanceStates();
}

}  // namespace
}  // namespace orv::test
