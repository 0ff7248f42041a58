// The remote-administration commands of the client session:
// - "SCREEN": one capture of the stand-in screen and its JPEG at 1024×768 and 1920×1080 (goal:
//   under 100 ms at 1920×1080; under Xvfb with DISPLAY set, the X11 capture is measured too);
// - "~~POLWRITEFILE" and "TXD[]" uploads over loopback: throughput, and the growth of the
//   server's resident memory during a 1 GB "TXD[]" (goal: constant, about one 1 MB piece);
// - "~~%REJRD": the compressed K5 instance table.
//
//   build/normal/bench_remote
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/UFiles.h"
#include "core/UNetUsers.h"
#include "core/USafeConfig.h"
#include "core/USettingsStore.h"
#include "k5/UK5Inst.h"
#include "platform/Desktop.h"
#include "platform/Socket.h"
#include "server/UAccounts.h"
#include "server/UClientRemote.h"
#include "server/UClientScreen.h"
#include "server/UClientSession.h"
#include "server/UServer.h"
#include "server/UStartup.h"
#include "tests/support/ClientPeer.h"
#include "tests/support/EngineRun.h"

namespace {

using namespace orv;

void BM_ScreenJpeg(benchmark::State& state) {
  RecordingDesktop desk(static_cast<std::int32_t>(state.range(0)),
                        static_cast<std::int32_t>(state.range(1)));
  std::vector<std::uint8_t> jpeg;
  for (auto _ : state) {
    ScreenImage img;
    desk.Capture(img);
    EncodeScreenJpeg(img, jpeg);
    benchmark::DoNotOptimize(jpeg.data());
  }
  state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_ScreenJpeg)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_ScreenJpegX11(benchmark::State& state) {
  auto desk = OpenX11Desktop("");
  if (!desk) {
    state.SkipWithError("no X display (run under Xvfb with DISPLAY set)");
    return;
  }
  std::vector<std::uint8_t> jpeg;
  for (auto _ : state) {
    ScreenImage img;
    desk->Capture(img);
    EncodeScreenJpeg(img, jpeg);
    benchmark::DoNotOptimize(jpeg.data());
  }
}
BENCHMARK(BM_ScreenJpegX11)->Unit(benchmark::kMillisecond);

// The engine with the client server on a free port and one logged-in client.
struct Served {
  Served() {
    TcpListener probe;
    probe.Listen("127.0.0.1", 0);
    port = probe.LocalPort();
    probe.Close();
    const std::uint16_t p = port;
    engine = std::make_unique<test::EngineRun>([p](const std::string& folder) {
      auto users = std::make_unique<TNetUsers>();
      std::memset(users.get(), 0, sizeof *users);
      users->ServerEnabled = 1;
      users->ServerPort = p;
      (void)SafeConfigSave(folder + kNetUsersFile, users.get(), sizeof *users);
    });
    TKontoD a{};
    (void)HexToKeyRecord("0123456789ABCDEF", a.KeyNr);
    a.Enabled = a.ParvoRemote = a.KonfAdm = a.KonfK5 = 1;
    AddAccount(a);
    client = std::make_unique<test::ClientPeer>(port);
    client->SendLine("USER" + test::KeyRecordWire(a.KeyNr));
    ok = client->Line() == "OK";
  }
  std::uint16_t port = 0;
  std::unique_ptr<test::EngineRun> engine;
  std::unique_ptr<test::ClientPeer> client;
  bool ok = false;
};

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void Upload(test::ClientPeer& c, const std::string& line, std::int64_t size, const std::string& piece) {
  c.SendLine(line);
  c.SendLine(std::to_string(size));
  for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(piece.size()))
    c.Send(left >= static_cast<std::int64_t>(piece.size()) ? piece : piece.substr(0, left));
}

void BM_WriteFileUpload(benchmark::State& state) {
  Served s;
  if (!s.ok) return state.SkipWithError("no session");
  const std::int64_t size = state.range(0);
  const std::string piece(1 << 20, 'x');
  for (auto _ : state) {
    Upload(*s.client, "~~POLWRITEFILEbench.bin", size, piece);
    if (s.client->Line() != "OK") return state.SkipWithError("upload refused");
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_WriteFileUpload)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The client runs in this process too: its own buffers are one piece, so the growth of the peak
// resident set is the server's.
void BM_TxdGigabyteMemory(benchmark::State& state) {
  Served s;
  if (!s.ok) return state.SkipWithError("no session");
  SetTxdMaxBytes(2ll << 30);
  const std::string piece(1 << 20, 'y');
  const std::int64_t size = 1ll << 30;
  long before = MaxRssKb();
  for (auto _ : state) {
    before = MaxRssKb();
    Upload(*s.client, "TXD[]gigabajt.bin", size, piece);
    if (s.client->Line() != "OK") return state.SkipWithError("upload refused");
  }
  state.counters["peak_rss_growth_kb"] = static_cast<double>(MaxRssKb() - before);
  state.SetBytesProcessed(state.iterations() * size);
  DeleteFileRetry(s.engine->folder() + "gigabajt.bin", 1, 0);
  SetTxdMaxBytes(kDefaultTxdMaxBytes);
}
BENCHMARK(BM_TxdGigabyteMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RejRdCompressed(benchmark::State& state) {
  Served s;
  if (!s.ok) return state.SkipWithError("no session");
  for (auto _ : state) {
    s.client->SendLine("~~%REJRD");
    benchmark::DoNotOptimize(s.client->Block());
  }
}
BENCHMARK(BM_RejRdCompressed)->Unit(benchmark::kMillisecond);

}  // namespace
