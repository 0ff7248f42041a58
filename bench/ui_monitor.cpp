// The monitor windows on the offscreen platform:
// - DecodeRawFrame of an RTP, a SIP and a tagged TCP frame (the RAW window decodes every frame it
//   takes, up to its feed's 256 a tick);
// - one tick of the SIP window that takes 128 messages (its feed's most) into a text that already
//   holds an hour of messages at 50 a second (180,000); the goal: under 20 ms. The text only grows
//   at its end, so the tick costs the same whether the text is small or large.
//
//   QT_QPA_PLATFORM=offscreen build/normal/bench/bench_ui_monitor
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/UMonitorQueues.h"
#include "ui/common/OffscreenWarnings.h"
#include "ui/dialogs/UMonitorLines.h"
#include "ui/dialogs/UMonitors.h"

namespace {

using namespace orv;
using Bytes = std::vector<std::uint8_t>;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_ui_monitor";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QuietOffscreenWarnings();
  static QApplication app(argc, argv);
  return app;
}

Bytes HexBytes(const char* hex) {
  Bytes b;
  for (const char* p = hex; p[0] && p[1]; p += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  return b;
}

// Ethernet + IPv4 + UDP or TCP around a payload.
Bytes Frame(bool vlan, std::uint8_t proto, const Bytes& payload) {
  Bytes f = HexBytes("0A0B0C0D0E0F00163EA1B2C3");
  if (vlan) f.insert(f.end(), {0x81, 0x00, 0xA0, 0x64});
  f.insert(f.end(), {0x08, 0x00});
  const std::size_t l4 = proto == 6 ? 20 : 8;
  const std::size_t total = 20 + l4 + payload.size();
  f.insert(f.end(), {0x45, 0, static_cast<std::uint8_t>(total >> 8), static_cast<std::uint8_t>(total), 0, 1, 0, 0, 64,
                     proto, 0, 0, 10, 0, 0, 1, 10, 0, 0, 2});
  f.insert(f.end(), {0x13, 0xC4, 0x13, 0xC4});
  if (proto == 6) f.insert(f.end(), {0, 0, 0, 1, 0, 0, 0, 2, 0x50, 0x18, 0x20, 0, 0, 0, 0, 0});
  else f.insert(f.end(), {static_cast<std::uint8_t>((8 + payload.size()) >> 8), static_cast<std::uint8_t>(8 + payload.size()), 0, 0});
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

// 223 bytes: 128 of them fit the SIP feed (32,768 bytes).
const std::string kInvite =
    "INVITE sip:200@10.0.0.2 SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK776a\r\n"
    "To: <sip:200@10.0.0.2>\r\nFrom: <sip:100@10.0.0.1>;tag=19283017\r\n"
    "Call-ID: a84b4c76e66710@10.0.0.1\r\nCSeq: 314159 INVITE\r\nContent-Length: 0\r\n\r\n";

void BM_DecodeRawFrame(benchmark::State& state) {
  Bytes frame;
  switch (state.range(0)) {
    case 0: frame = Frame(false, 17, Bytes{0x80, 0x08, 0, 1, 0, 0, 0, 0xA0, 1, 2, 3, 4}), frame.resize(frame.size() + 160, 0xD5); break;
    case 1: frame = Frame(false, 17, Bytes(kInvite.begin(), kInvite.end())); break;
    default: frame = Frame(true, 6, Bytes(600, 0x41)); break;
  }
  for (auto _ : state) {
    TRawFrameLine line = DecodeRawFrame(ByteSpan(frame), false, "2024-05-06 07:08:09");
    benchmark::DoNotOptimize(line.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_DecodeRawFrame)->Arg(0)->Arg(1)->Arg(2);

void BM_SipWindowTick(benchmark::State& state) {
  App();
  CreateMonitorQueues();
  TMonitorSIP w;
  w.Timer1->stop();
  w.show();  // shown, so the view lays out and scrolls as it would on the desktop
  // The text an hour at 50 messages a second leaves, put in as the window's own lines would be.
  const auto prior = static_cast<int>(state.range(0));
  {
    const QString one = QStringLiteral("Komunikat SIP RX: 2024-05-06 07:08:09\n") +
                        QString::fromLatin1(kInvite).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString chunk;
    for (int i = 0; i < 1000; ++i) chunk += one;
    QTextCursor c(w.Memo1->document());
    for (int done = 0; done < prior; done += 1000) {
      c.movePosition(QTextCursor::End);
      c.insertText(chunk);
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 128; ++i)
      (void)SipMonitorQueue().WrPacket(kInvite.data(), static_cast<std::uint16_t>(kInvite.size()), 40);
    state.ResumeTiming();
    w.Timer1Timer();
    QCoreApplication::processEvents();  // the repaint the tick causes
  }
  state.counters["messages"] = prior + static_cast<double>(state.iterations()) * 128;
  state.counters["blocks"] = w.Memo1->document()->blockCount();
}
BENCHMARK(BM_SipWindowTick)->Arg(0)->Arg(180000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
