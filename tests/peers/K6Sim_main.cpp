// K6Sim: a simulated K6 unit on a pseudo-terminal, to run the server against by hand. It prints
// the device path and serves until interrupted (its options: kUsage below).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/UCommandLine.h"
#include "tests/peers/K6Sim.h"
#include "tests/peers/K6SimCalls.h"
#include "tests/peers/K6SimLan.h"

namespace {

constexpr char kUsage[] =
    "Usage: K6Sim [--all] [--levels MS] [--tone CH:HZ[:DBM0]]... [--wav CH:FILE]...\n"
    "             [--voip FIRST:COUNT] [--start-after S] [--period S\n"
    "             [--sip-call USER:NUMBER:SECONDS:AT]...\n"
    "             [--isdn-call CH:CALLING:CALLED:SECONDS:AT]...] [--ports-map FOLDER N] [--lan PORT]\n"
    "A simulated K6 unit on a pseudo-terminal: prints the device path and serves until\n"
    "interrupted. Unit channels 0-31: two analogue cards (0-15), a basic-rate ISDN card with a\n"
    "D-channel per pair (16-23) and a primary-rate one (24-31).\n"
    "  --all              stream every channel's audio, not only the recording ones\n"
    "  --levels MS        each card reports its channels' levels every MS ms (what starts\n"
    "                     level-controlled recordings)\n"
    "  --tone, --wav      a channel's audio: a tone, or a WAV file (8 kHz mono) played in a loop\n"
    "  --voip FIRST:COUNT VoIP channels FIRST.. in place of the cards' channels there\n"
    "  --start-after S    the sources play, and the periods count, from S seconds after the\n"
    "                     start (the unit sends no audio before): a server started beside it is\n"
    "                     ready for the first call\n"
    "  --period S         the calls below repeat every S seconds from where the sources begin\n"
    "                     (their loops too: a WAV file as long as the period keeps in step)\n"
    "  --sip-call         the recorded phone of USER (127.0.0.1) calls NUMBER (127.0.0.2), talks\n"
    "                     SECONDS and hangs up, AT seconds into each period; its SIP and RTP are\n"
    "                     copied to the server, and raw LAN frames of both while it asks for them\n"
    "  --isdn-call        CALLING calls CALLED on the basic-rate line whose D-channel is channel\n"
    "                     CH, on its B1 (recorded on CH), talks SECONDS, AT seconds into a period\n"
    "  --ports-map FOLDER N  writes N=<device> into FOLDER/ports.map (the server's USB port N)\n"
    "  --lan PORT         reached over UDP on 127.0.0.1:PORT in MG datagrams instead (the port\n"
    "                     it got is printed)\n";

// The number is how many values follow an option. The loop in main reads that many with argv[++i]
// and doesn't check the end itself, so a new option needs a row here that agrees with its branch
// there.
constexpr orv::TCommandOption kOptions[] = {
    {"--all"},      {"--levels", 1},    {"--tone", 1},      {"--wav", 1},        {"--voip", 1},
    {"--start-after", 1}, {"--period", 1}, {"--sip-call", 1}, {"--isdn-call", 1}, {"--ports-map", 2}, {"--lan", 1}};

// A type that a signal handler may write; volatile makes the waiting loop in main read it afresh
// each time.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Replaces the port's entry and keeps the other lines: the file is read whole, lines for this port
// are left out, and the new entry goes last. A file that doesn't exist yet reads as empty and is
// created.
bool WritePortMap(const std::string& folder, const std::string& n, const std::string& device) {
  const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + "ports.map";
  std::vector<std::string> keep;
  {
    // The inner block closes the file before it is opened again and truncated. The "=" belongs to
    // the compared prefix, so port 2 doesn't remove the line of port 20.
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

// Fields of a colon-separated value; false when there are not exactly n.
bool Fields(const std::string& v, std::size_t n, std::vector<std::string>& out) {
  // Main passes the same vector for each option, so old fields must go first. An empty field in
  // the middle counts, but one after a last colon doesn't: "21::3:0" has four, "21:100:3:" three
  // and is refused.
  out.clear();
  std::stringstream in(v);
  std::string f;
  while (std::getline(in, f, ':')) out.push_back(f);
  return out.size() == n;
}

std::uint32_t Ms(const std::string& seconds) {
  // Fractions are kept to the millisecond: "2.5" gives 2500. Negative values and text that is no
  // number give 0.
  return static_cast<std::uint32_t>(std::max(0.0, std::atof(seconds.c_str())) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const orv::TCommandLineVerdict verdict =
      orv::CheckCommandLine({.program = "K6Sim", .usage = kUsage, .options = kOptions}, argc, argv);
  // Ends here when the check has already settled the outcome; past this point the loop relies on
  // the options having their values.
  if (verdict.stop) return verdict.status;
  orv::peers::K6SimOptions opt;
  std::vector<std::pair<int, std::pair<double, double>>> tones;
  std::vector<std::pair<int, std::string>> wavs;
  std::vector<orv::peers::K6SimSipCall> sipCalls;
  std::vector<orv::peers::K6SimIsdnCall> isdnCalls;
  std::uint32_t periodMs = 0;
  std::string mapFolder, mapPort;
  int lanPort = -1;
  // Prints what was wrong and the usage on stderr, and returns the exit status, so that a branch
  // can end main with it in one step.
  auto bad = [](const char* what) {
    std::fprintf(stderr, "K6Sim: %s\n%s", what, kUsage);
    return orv::kExitUsage;
  };
  std::vector<std::string> f;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--all") {
      opt.streamAll = true;
    } else if (a == "--tone") {
      int ch = 0;
      double hz = 0, dbm = -10;
      // Two fields are enough: "3:440" leaves dbm at its preset -10, while "3" alone is refused.
      if (std::sscanf(argv[++i], "%d:%lf:%lf", &ch, &hz, &dbm) < 2) return bad("--tone CH:HZ[:DBM0]");
      tones.push_back({ch, {hz, dbm}});
    } else if (a == "--wav") {
      const std::string v = argv[++i];
      // Splits at the first colon, so the file's path may contain more of them.
      const auto colon = v.find(':');
      if (colon == std::string::npos) return bad("--wav CH:FILE");
      wavs.push_back({std::atoi(v.substr(0, colon).c_str()), v.substr(colon + 1)});
    } else if (a == "--levels") {
      opt.levelReportMs = static_cast<std::uint32_t>(std::atoi(argv[++i]));
    } else if (a == "--voip") {
      const int first = std::atoi(argv[++i]);
      // Reads the same argument again, i having moved on just above. "8:4" gives channels 8 to 11;
      // "28:4" still fits, "30:4" would end past 31.
      const char* colon = std::strchr(argv[i], ':');
      const int count = colon != nullptr ? std::atoi(colon + 1) : 0;
      if (first < 0 || count <= 0 || first + count > 32) return bad("--voip FIRST:COUNT within channels 0-31");
      opt.voipFirst = static_cast<std::uint8_t>(first);
      opt.voipCount = static_cast<std::uint8_t>(count);
      // A card whose channels the VoIP channels take is not there.
      for (auto& c : opt.cards)
        if (c.count != 0 && c.first < first + count && first < c.first + c.count) c = {0, 0, 16, 0, 0};
    } else if (a == "--start-after") {
      opt.startDelayMs = Ms(argv[++i]);
    } else if (a == "--period") {
      periodMs = Ms(argv[++i]);
    } else if (a == "--sip-call") {
      if (!Fields(argv[++i], 4, f)) return bad("--sip-call USER:NUMBER:SECONDS:AT");
      // The order follows the struct's members: "21:100:3:1.5" is user 21 calling 100, talking
      // 3000 ms from 1500 ms into the period.
      sipCalls.push_back({f[0], f[1], Ms(f[2]), Ms(f[3])});
    } else if (a == "--isdn-call") {
      if (!Fields(argv[++i], 5, f)) return bad("--isdn-call CH:CALLING:CALLED:SECONDS:AT");
      // The mask keeps the channel within 0 to 31, so 33 becomes 1.
      isdnCalls.push_back({static_cast<std::uint8_t>(std::atoi(f[0].c_str()) & 31), f[1], f[2], Ms(f[3]), Ms(f[4])});
    } else if (a == "--lan") {
      lanPort = std::atoi(argv[++i]);
    } else if (a == "--ports-map") {
      mapFolder = argv[++i];
      mapPort = argv[++i];
    }
  }
  // With a period of 0 each turn would fall on the same moment, and once that had passed the call
  // threads would spin without sleeping.
  if ((!sipCalls.empty() || !isdnCalls.empty()) && periodMs == 0) return bad("calls need --period");
  // Both units are built from the same options but just one is started; sim names that one, so the
  // code below needn't know which way the server connects.
  orv::peers::K6SimLan lan(opt);
  orv::peers::K6Sim own(opt);
  orv::peers::K6Sim& sim = lanPort >= 0 ? lan.Unit() : own;
  if (lanPort >= 0 ? !lan.Start(static_cast<std::uint16_t>(lanPort)) : !sim.Start()) {
    std::fprintf(stderr, lanPort >= 0 ? "no pseudo-terminal or UDP port\n" : "no pseudo-terminal\n");
    return 1;
  }
  // Sources are set once the unit is running. A WAV file that can't be used is reported and the
  // rest goes on without it.
  for (const auto& t : tones) sim.SetChannelTone(static_cast<std::uint8_t>(t.first), t.second.first, t.second.second);
  for (const auto& w : wavs)
    if (!sim.SetChannelWav(static_cast<std::uint8_t>(w.first), w.second))
      std::fprintf(stderr, "cannot use %s\n", w.second.c_str());
  // Declared after the units, so it is destroyed before them, and its threads never outlive the
  // unit they send to.
  orv::peers::K6SimCallLoop calls(sim, periodMs);
  for (const auto& c : sipCalls) calls.Add(c);
  for (const auto& c : isdnCalls) calls.Add(c);
  // Comes after the unit's start, from which the calls count their periods. With no calls added it
  // starts no threads.
  calls.Start();
  // Written after the start too, as the device path belongs to the running pseudo-terminal. A
  // failure is reported but doesn't end the program.
  if (!mapFolder.empty() && !WritePortMap(mapFolder, mapPort, sim.DevicePath()))
    std::fprintf(stderr, "cannot write the port map\n");
  if (lanPort >= 0)
    std::printf("127.0.0.1:%u\n", unsigned(lan.Port()));
  else
    std::printf("%s\n", sim.DevicePath().c_str());
  // Into a pipe stdout is held back in a buffer, and a script waiting for the path would get
  // nothing while the program serves.
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The calls stop first because their threads send into the unit; the units follow.
  calls.Stop();
  lan.Stop();
  own.Stop();
  return 0;
}
