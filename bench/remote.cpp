// The remote-administration commands of the client session:
// - "SCREEN": the JPEG of a screen-like image (windows of text, edges, a photo area) at 1024×768
//   and 1920×1080 (goal: under 100 ms at 1920×1080; under Xvfb with DISPLAY set, the X11 capture
//   is measured too);
// - "~~POLWRITEFILE" and "TXD[]" uploads over loopback: throughput, and the growth of the
//   server's resident memory during a 1 GB "TXD[]" (goal: constant, about one 1 MB piece);
// - "~~%REJRD": the compressed K5 instance table.
//
//   build/normal/bench_remote
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// An image that compresses as a screen does, not as a smooth gradient: a desktop with windows
// whose title bars, frames and table lines make hard edges, lines of small glyphs (text is most
// of what a screen shows), and a photo area with gradients and sensor-like noise.
ScreenImage ScreenLikeImage(std::int32_t w, std::int32_t h) {
  ScreenImage img;
  img.Width = w;
  img.Height = h;
  img.Rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
  std::uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto put = [&](std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::uint8_t* p = &img.Rgb[(static_cast<std::size_t>(y) * w + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  };
  auto fill = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t r,
                  std::uint8_t g, std::uint8_t b) {
    for (std::int32_t y = y0; y < y1; ++y)
      for (std::int32_t x = x0; x < x1; ++x) put(x, y, r, g, b);
  };
  fill(0, 0, w, h, 0x3A, 0x6E, 0xA5);  // the desktop
  fill(0, h - 32, w, h, 0x20, 0x20, 0x28);  // the task bar
  // Windows of text: a title bar, a frame, lines of 6x9 glyphs of random strokes.
  const std::int32_t windows[][4] = {{40, 30, w / 2 + 60, h - 80}, {w / 2 - 40, 60, w - 30, h / 2 + 40}};
  for (const auto& r : windows) {
    fill(r[0], r[1], r[2], r[3], 0xFF, 0xFF, 0xFF);
    fill(r[0], r[1], r[2], r[1] + 24, 0x00, 0x55, 0xAA);
    for (std::int32_t x = r[0]; x < r[2]; ++x) put(x, r[3] - 1, 0x80, 0x80, 0x80);
    for (std::int32_t y = r[1]; y < r[3]; ++y) put(r[2] - 1, y, 0x80, 0x80, 0x80);
    for (std::int32_t y = r[1] + 32; y + 12 < r[3]; y += 14) {
      std::int32_t x = r[0] + 8;
      while (x + 6 < r[2] - 8) {
        if (rnd() % 9 == 0) {  // a space
          x += 6;
          continue;
        }
        const std::uint32_t glyph = rnd();
        for (int gy = 0; gy < 9; ++gy)
          for (int gx = 0; gx < 5; ++gx)
            if ((glyph >> ((gy * 5 + gx) % 24)) & 1 && (gx == 0 || gy % 4 == 0 || gx == 4))
              put(x + gx, y + gy, 0x10, 0x10, 0x10);
        x += 6;
      }
      // Table lines between some rows.
      if ((y / 14) % 3 == 0)
        for (std::int32_t lx = r[0] + 4; lx < r[2] - 4; ++lx) put(lx, y + 12, 0xC0, 0xC0, 0xC0);
    }
  }
  // A photo: smooth shapes with noise.
  const std::int32_t px = w / 2, py = h / 2 + 60, pw = w / 3, ph = h / 3;
  for (std::int32_t y = py; y < py + ph && y < h - 32; ++y)
    for (std::int32_t x = px; x < px + pw && x < w; ++x) {
      const double u = static_cast<double>(x - px) / pw, v = static_cast<double>(y - py) / ph;
      const int n = static_cast<int>(rnd() % 17) - 8;
      auto c = [n](double f) { return static_cast<std::uint8_t>(std::clamp(f * 255.0 + n, 0.0, 255.0)); };
      put(x, y, c(0.5 + 0.4 * std::sin(6 * u) * v), c(0.3 + 0.5 * v * v), c(0.6 - 0.3 * std::cos(4 * v + u)));
    }
  return img;
}

void BM_ScreenJpeg(benchmark::State& state) {
  const ScreenImage img = ScreenLikeImage(static_cast<std::int32_t>(state.range(0)),
                                          static_cast<std::int32_t>(state.range(1)));
  std::vector<std::uint8_t> jpeg;
  for (auto _ : state) {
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

// The resident set's peak since the last ResetPeakRss (VmHWM), and the resident set now, in KiB.
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return -1;
}
// Starts a new peak mark at the resident set of now ("5" to clear_refs), so the peak a case reads
// is its own, not that of an earlier case of the same program. False where the kernel cannot.
bool ResetPeakRss() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
  f.flush();
  return static_cast<bool>(f);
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
  long growth = 0;
  for (auto _ : state) {
    // Memory that earlier cases freed goes back to the system first: kept, it would be reused
    // unseen and the growth would read 0 whatever the upload takes.
    (void)malloc_trim(0);
    if (!ResetPeakRss()) return state.SkipWithError("the peak mark cannot be reset here");
    const long before = StatusKb("VmRSS:");
    Upload(*s.client, "TXD[]gigabajt.bin", size, piece);
    if (s.client->Line() != "OK") return state.SkipWithError("upload refused");
    growth = std::max(growth, StatusKb("VmHWM:") - before);
  }
  state.counters["peak_rss_growth_kb"] = static_cast<double>(growth);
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
