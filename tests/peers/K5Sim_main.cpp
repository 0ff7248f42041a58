// A simulated K5 recorder, for running the server by hand: serves on a pseudo-terminal (with or
// without the AT modem in front) and on TCP, and prints where, until it is stopped.
//   K5Sim [-tcp=PORT] [-serial] [-modem] [-image=FILE] [-records=N] [-stream=TEXTFILE] [-pace=N]
//         [-call=EXT:NUMBER:SECONDS:PORT -every=S [-delay=S]]
// -stream puts the file's bytes in the record buffer as data frames, which the data stream hands
// over at N bytes a second (0: at once) after the stream-on command. -call adds a call record of
// the extension, dialled number, duration and port, dated now, every S seconds (the first after
// -delay seconds, by default S), as an exchange's call log would.
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/UCommandLine.h"
#include "tests/peers/K5Sim.h"

namespace {

constexpr char kUsage[] =
    "Usage: K5Sim [-tcp=PORT] [-serial] [-modem] [-image=FILE] [-records=N] [-stream=TEXTFILE]\n"
    "             [-pace=N] [-call=EXT:NUMBER:SECONDS:PORT -every=S [-delay=S]]\n"
    "A simulated K5 recorder: serves on TCP (127.0.0.1, PORT 0 for any free port; the default\n"
    "without -serial) and with -serial on a pseudo-terminal (-modem: behind an AT modem), prints\n"
    "where, and runs until stopped.\n"
    "  -image=FILE      the recorder's memory image\n"
    "  -records=N       N call records waiting at the start\n"
    "  -stream=TEXTFILE the file's bytes as data frames, handed over at -pace=N bytes a second\n"
    "                   (0: at once) after the stream-on command\n"
    "  -call=...        a call record of extension EXT to NUMBER lasting SECONDS on PORT, dated\n"
    "                   now, every S seconds (the first after -delay seconds, by default S)\n";

constexpr orv::TCommandOption kOptions[] = {
    {"-tcp="}, {"-serial"}, {"-modem"}, {"-image="}, {"-records="}, {"-stream="},
    {"-pace="}, {"-every="}, {"-delay="}, {"-call="}};

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct SimCall {
  std::string extension, number;
  unsigned seconds = 0, port = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const orv::TCommandLineVerdict verdict =
      orv::CheckCommandLine({.program = "K5Sim", .usage = kUsage, .options = kOptions}, argc, argv);
  if (verdict.stop) return verdict.status;
  long tcp = -1;
  bool serial = false, modem = false;
  std::string image;
  long records = 0;
  std::string stream;
  long pace = 0;
  SimCall call;
  bool calls = false;
  double every = 0, delay = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-tcp=", 0) == 0) tcp = std::strtol(a.c_str() + 5, nullptr, 10);
    else if (a == "-serial") serial = true;
    else if (a == "-modem") serial = modem = true;
    else if (a.rfind("-image=", 0) == 0) image = a.substr(7);
    else if (a.rfind("-records=", 0) == 0) records = std::strtol(a.c_str() + 9, nullptr, 10);
    else if (a.rfind("-stream=", 0) == 0) stream = a.substr(8);
    else if (a.rfind("-pace=", 0) == 0) pace = std::strtol(a.c_str() + 6, nullptr, 10);
    else if (a.rfind("-every=", 0) == 0) every = std::strtod(a.c_str() + 7, nullptr);
    else if (a.rfind("-delay=", 0) == 0) delay = std::strtod(a.c_str() + 7, nullptr);
    else if (a.rfind("-call=", 0) == 0) {
      char ext[17] = {}, num[33] = {};
      unsigned sec = 0, port = 0;
      if (std::sscanf(a.c_str() + 6, "%16[0-9]:%32[0-9]:%u:%u", ext, num, &sec, &port) != 4 ||
          port > 255) {
        std::fprintf(stderr, "K5Sim: -call=EXT:NUMBER:SECONDS:PORT\n%s", kUsage);
        return orv::kExitUsage;
      }
      call = {ext, num, sec, port};
      calls = true;
    }
  }
  if (tcp < 0 && !serial) tcp = 0;
  orv::peers::K5Sim sim;
  if (!image.empty()) {
    std::ifstream f(image, std::ios::binary);
    sim.Recorder().SetImage(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {}));
  }
  for (long r = 0; r < records; ++r) {
    std::array<std::uint8_t, 32> rec{};
    rec[0] = 0x80;
    rec[1] = static_cast<std::uint8_t>(r);
    sim.Recorder().AddRecord(rec);
  }
  if (!stream.empty()) {
    std::ifstream f(stream, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(f), {}};
    for (std::size_t at = 0; at < text.size(); at += 31) {
      const std::string piece = text.substr(at, 31);
      std::array<std::uint8_t, 32> rec{};
      rec[0] = static_cast<std::uint8_t>(0x20 | piece.size());
      std::copy(piece.begin(), piece.end(), rec.begin() + 1);
      sim.Recorder().AddRecord(rec);
    }
  }
  sim.Recorder().SetStreamPace(static_cast<std::uint32_t>(pace < 0 ? 0 : pace));
  if (serial) {
    if (!sim.StartSerial(modem)) {
      std::fprintf(stderr, "K5Sim: no pseudo-terminal\n");
      return 1;
    }
    std::printf("serial %s%s\n", sim.DevicePath().c_str(), modem ? " (modem)" : "");
  }
  if (tcp >= 0) {
    if (tcp > 65535 || !sim.StartTcp(static_cast<std::uint16_t>(tcp))) {
      std::fprintf(stderr, "K5Sim: cannot listen on TCP port %ld\n", tcp);
      return 1;
    }
    std::printf("tcp 127.0.0.1:%u\n", static_cast<unsigned>(sim.TcpPort()));
  }
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  if (calls && every <= 0) every = 10;
  auto next = std::chrono::steady_clock::now() +
              std::chrono::milliseconds(static_cast<long>(1000 * (delay >= 0 ? delay : every)));
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (calls && std::chrono::steady_clock::now() >= next) {
      sim.Recorder().AddRecord(orv::peers::K5SimCallRecord(call.extension, call.number, call.seconds, call.port));
      next += std::chrono::milliseconds(static_cast<long>(1000 * every));
    }
  }
  sim.Stop();
  return 0;
}
