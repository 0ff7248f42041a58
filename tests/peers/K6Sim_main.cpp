// K6Sim: a simulated K6 unit on a pseudo-terminal, to run the server against by hand.
//   K6Sim [--all] [--levels MS] [--tone CH:HZ[:DBM0]]... [--wav CH:FILE]... [--ports-map FOLDER N]
//         [--lan PORT]
// prints the device path and serves until interrupted; --levels sends each card's level report
// every MS ms (what starts level-controlled recordings); with --lan the unit is reached over UDP on
// 127.0.0.1:PORT in MG datagrams instead (the port it got is printed). With --ports-map the entry N=<device> is
// written into FOLDER/ports.map, so the server's USB port number N reaches the simulated unit.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/K6Sim.h"
#include "tests/peers/K6SimLan.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

bool WritePortMap(const std::string& folder, const std::string& n, const std::string& device) {
  const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + "ports.map";
  std::vector<std::string> keep;
  {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(n + "=", 0) != 0) keep.push_back(line);
  }
  std::ofstream out(path, std::ios::trunc);
  for (const auto& l : keep) out << l << "\n";
  out << n << "=" << device << "\n";
  return bool(out);
}
}  // namespace

int main(int argc, char** argv) {
  orv::peers::K6SimOptions opt;
  std::vector<std::pair<int, std::pair<double, double>>> tones;
  std::vector<std::pair<int, std::string>> wavs;
  std::string mapFolder, mapPort;
  int lanPort = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--all") {
      opt.streamAll = true;
    } else if (a == "--tone" && i + 1 < argc) {
      int ch = 0;
      double hz = 0, dbm = -10;
      if (std::sscanf(argv[++i], "%d:%lf:%lf", &ch, &hz, &dbm) < 2) return 2;
      tones.push_back({ch, {hz, dbm}});
    } else if (a == "--wav" && i + 1 < argc) {
      const std::string v = argv[++i];
      const auto colon = v.find(':');
      if (colon == std::string::npos) return 2;
      wavs.push_back({std::atoi(v.substr(0, colon).c_str()), v.substr(colon + 1)});
    } else if (a == "--levels" && i + 1 < argc) {
      opt.levelReportMs = static_cast<std::uint32_t>(std::atoi(argv[++i]));
    } else if (a == "--lan" && i + 1 < argc) {
      lanPort = std::atoi(argv[++i]);
    } else if (a == "--ports-map" && i + 2 < argc) {
      mapFolder = argv[++i];
      mapPort = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: K6Sim [--all] [--levels MS] [--tone CH:HZ[:DBM0]] [--wav CH:FILE] "
                   "[--ports-map FOLDER N] [--lan PORT]\n");
      return 2;
    }
  }
  orv::peers::K6SimLan lan(opt);
  orv::peers::K6Sim own(opt);
  orv::peers::K6Sim& sim = lanPort >= 0 ? lan.Unit() : own;
  if (lanPort >= 0 ? !lan.Start(static_cast<std::uint16_t>(lanPort)) : !sim.Start()) {
    std::fprintf(stderr, lanPort >= 0 ? "no pseudo-terminal or UDP port\n" : "no pseudo-terminal\n");
    return 1;
  }
  for (const auto& t : tones) sim.SetChannelTone(static_cast<std::uint8_t>(t.first), t.second.first, t.second.second);
  for (const auto& w : wavs)
    if (!sim.SetChannelWav(static_cast<std::uint8_t>(w.first), w.second))
      std::fprintf(stderr, "cannot use %s\n", w.second.c_str());
  if (!mapFolder.empty() && !WritePortMap(mapFolder, mapPort, sim.DevicePath()))
    std::fprintf(stderr, "cannot write the port map\n");
  if (lanPort >= 0)
    std::printf("127.0.0.1:%u\n", unsigned(lan.Port()));
  else
    std::printf("%s\n", sim.DevicePath().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  lan.Stop();
  own.Stop();
  return 0;
}
