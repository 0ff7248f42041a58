// K6UsbSim: simulated K6 modules on USB, to run the x86 variant of the server against by hand.
//   K6UsbSim --socket PATH [--module SERIAL[:KIND[:VERSION]]]...
// serves the modules (by default one module of kind 'N', every channel "ANAL RW") on the Unix
// socket PATH until interrupted; the server reaches them with "Device=sim" and "SimSocket=PATH"
// in its K6Usb.inf.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/UCommandLine.h"
#include "tests/peers/K6UsbSim.h"

namespace {

constexpr char kUsage[] =
    "Usage: K6UsbSim --socket PATH [--module SERIAL[:KIND[:VERSION]]]...\n"
    "Simulated K6 modules on USB for the x86 variant of the server: serves the modules (by\n"
    "default one module of kind 'N', every channel \"ANAL RW\") on the Unix socket PATH until\n"
    "interrupted; the server reaches them with \"Device=sim\" and \"SimSocket=PATH\" in K6Usb.inf.\n";

constexpr orv::TCommandOption kOptions[] = {{"--socket", 1}, {"--module", 1}};

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  const orv::TCommandLineVerdict verdict =
      orv::CheckCommandLine({.program = "K6UsbSim", .usage = kUsage, .options = kOptions}, argc, argv);
  if (verdict.stop) return verdict.status;
  std::string socket;
  std::vector<orv::peers::K6UsbSimOptions> options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--socket") {
      socket = argv[++i];
    } else if (a == "--module") {
      const std::string v = argv[++i];
      orv::peers::K6UsbSimOptions o;
      const auto c1 = v.find(':');
      o.serial = v.substr(0, c1);
      if (c1 != std::string::npos && c1 + 1 < v.size()) {
        o.kind = v[c1 + 1];
        const auto c2 = v.find(':', c1 + 1);
        if (c2 != std::string::npos) o.version = v.substr(c2 + 1);
      }
      options.push_back(o);
    }
  }
  if (socket.empty()) {
    std::fprintf(stderr, "K6UsbSim: --socket is needed\n%s", kUsage);
    return orv::kExitUsage;
  }
  if (options.empty()) options.emplace_back();
  std::vector<std::unique_ptr<orv::peers::K6UsbSimModule>> modules;
  orv::peers::K6UsbSimServer server;
  for (auto& o : options) {
    for (auto& t : o.types) t = "ANAL RW";
    modules.push_back(std::make_unique<orv::peers::K6UsbSimModule>(o));
    server.Add(modules.back().get());
  }
  if (!server.Start(socket)) {
    std::fprintf(stderr, "K6UsbSim: cannot serve on %s\n", socket.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("K6UsbSim serving %zu module(s) on %s\n", modules.size(), socket.c_str());
  std::fflush(stdout);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Stop();
  return 0;
}
