// SimulatedSetup FOLDER [--recorder-port PORT] [--idle] [--units N]: the settings of the simulated run
// (server/testdata/simulated_run.py) in a data folder, written with the product's own settings
// writers, so the server takes every file as its own (each with its store copy) and none as
// damaged. A folder that already holds settings keeps them: only the simulated recorder's port,
// which is new at every run, is set in the K5 instance table.
//
// The simulated unit (module 1, USB port 1 of ports.map) carries, as K6Sim is started for it:
//   channel 1   analogue, records by the audio level, extension 201, paired with the recorder's
//               call records by the extension;
//   channel 9   VoIP line 0 (unit channels 8-15 are VoIP), the phone of user 202 at 127.0.0.1,
//               its calls taken from SIP;
//   channel 17  the first of a basic-rate ISDN pair, number 203, its calls taken from the
//               D-channel (Q.931).
// The recorder is K5 instance 1 over TCP on 127.0.0.1:PORT, a record source by its profile.
// With --units N (the load of bench/server_audio.sh) there is no recorder, and N units (modules
// 1-N, USB ports 1-N, each with K6Sim's own layout of 32 card channels) stream every channel,
// each recorded by its level as GSM, with DTMF and tone cadence detection (ring and caller ID too
// on every tenth channel).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Paths.h"
#include "core/UCommandLine.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/USafeConfig.h"
#include "k5/UK5Inst.h"

namespace {

using namespace orv;

constexpr char kUsage[] =
    "Usage: SimulatedSetup FOLDER [--recorder-port PORT] [--idle] [--units N]\n"
    "Writes the settings of the simulated run into the data folder FOLDER with the product's own\n"
    "settings writers. A folder that holds settings keeps them; only the recorder's port is set.\n"
    "  --recorder-port PORT  K5 instance 1 reaches the simulated recorder on 127.0.0.1:PORT\n"
    "  --idle                a new folder's recording stays stopped, without unit or recorder\n"
    "  --units N             N units (1-8), every channel recorded by level as GSM with DSP\n"
    "A new folder without --recorder-port has no recorder.\n";

constexpr TCommandOption kOptions[] = {{"--recorder-port", 1}, {"--idle"}, {"--units", 1}};

constexpr std::uint8_t kModule = 1;
constexpr std::uint8_t kK5Instance = 1;
constexpr std::uint16_t kAnalogueChannel = 1;
constexpr std::uint16_t kVoipChannel = 9;
constexpr std::uint16_t kIsdnChannel = 17;
constexpr std::uint8_t kControlByLevel = 5;
constexpr std::uint8_t kControlIsdnD = 6;
constexpr std::uint8_t kControlVoip = 7;
constexpr std::uint8_t kPairByExtension = 2;
constexpr std::uint8_t kExportTextLine = 2;

// The unit's layout as K6Sim --voip 8:8 reports it: an analogue card (0-7), VoIP channels 8-15,
// a basic-rate ISDN card with a D-channel per pair (16-23) and a primary-rate one (24-31).
TInstConf UnitLayout() {
  TInstConf c{};
  struct Card {
    std::uint8_t kind, reply, cmd, first, count;
  };
  const Card cards[] = {{0x10, 8, 8, 0, 8}, {0, 0, 16, 0, 0}, {0x21, 16, 0, 16, 8}, {0x31, 16, 0, 24, 8}, {0, 0, 16, 0, 0}};
  for (int s = 0; s < 5; ++s) {
    c.chCardTyp[s] = cards[s].kind;
    c.roSubProt[s] = cards[s].reply;
    c.ouSubProt[s] = cards[s].cmd;
    c.chCardStr[s] = cards[s].first;
    c.chCardCnt[s] = cards[s].count;
  }
  c.chVoIPStr = 8;
  c.chVoIPCnt = 8;
  c.TotalChan = 32;
  return c;
}

// Settings from zero, with the folder's recording, buffer, info and share folders.
void StartSettings(const std::string& folder) {
  std::vector<std::uint8_t> zero(kRecordingSettingsSize, 0);
  WriteRecordingSettings(zero.data());
  std::error_code ec;
  for (const char* sub : {"rec", "buffer", "info", "share"})
    std::filesystem::create_directories(folder + sub, ec);
  SetRecMainDir(folder + "rec/");
  SetRecBufferDir(folder + "buffer/");
  SetInfoDir(folder + "info/");
  SetShareDir(folder + "share/");
}

bool WriteRecordingSettingsFile(const std::string& folder, bool idle, bool recorder) {
  StartSettings(folder);
  SetAutostart(idle ? 0 : 1);
  SetK6Enabled(idle ? 0 : 1);
  SetK5Enabled(idle || !recorder ? 0 : 1);
  SetBillingDelayTime(20);  // a call record waits this long for its recording
  SetAutoExportMode(kExportTextLine);  // a TAB line in info/Rozmowy.txt per call
  SetModuleKind(kModule, 'R');
  SetModuleIdentity(kModule, "~~1");  // USB port 1 of ports.map
  WriteModuleConfig(kModule, UnitLayout());

  const std::uint16_t a = kAnalogueChannel;
  SetChannelType(a, "Analogowy");
  SetChannelNumber(a, "201");
  SetChannelControlMode(a, kControlByLevel);
  SetChannelTriggerLevel(a, 30);
  SetChannelHoldLevel(a, 20);
  SetChannelSilenceOff(a, 2);
  SetChannelDspFunctions(a, 1);  // DTMF detection
  SetChannelPabxPairing(a, kPairByExtension);
  SetChannelDelayTime(a, 20);  // a recording waits this long for its call record

  // The signalled channels register their calls alone, numbers and direction from the
  // signalling.
  const std::uint8_t phone[4] = {127, 0, 0, 1};
  SetChannelType(kVoipChannel, "VOIP");
  SetChannelNumber(kVoipChannel, "202");
  SetChannelVoipId(kVoipChannel, "202");
  if (!WriteChannelVoipCtlIp4(phone, kVoipChannel)) return false;
  SetChannelControlMode(kVoipChannel, kControlVoip);
  SetChannelIsdnVoipData(kVoipChannel, 1);
  SetChannelType(kIsdnChannel, "ISDN BRA");
  SetChannelNumber(kIsdnChannel, "203");
  SetChannelControlMode(kIsdnChannel, kControlIsdnD);
  SetChannelIsdnVoipData(kIsdnChannel, 1);
  return SaveRecordingSettings(folder + kRecordingSettingsFile);
}

// K6Sim's layout without VoIP: two analogue cards (0-15), a basic-rate ISDN card (16-23) and a
// primary-rate one (24-31).
TInstConf StreamingUnitLayout() {
  TInstConf c = UnitLayout();
  c.chCardTyp[1] = 0x10;
  c.roSubProt[1] = 8;
  c.ouSubProt[1] = 8;
  c.chCardStr[1] = 8;
  c.chCardCnt[1] = 8;
  c.chVoIPStr = 0;
  c.chVoIPCnt = 0;
  return c;
}

bool WriteStreamingSettingsFile(const std::string& folder, int units) {
  StartSettings(folder);
  SetAutostart(1);
  SetK6Enabled(1);
  SetK5Enabled(0);
  for (int m = 1; m <= units; ++m) {
    const auto module = static_cast<std::uint8_t>(m);
    SetModuleKind(module, 'R');
    SetModuleIdentity(module, "~~" + std::to_string(m));
    WriteModuleConfig(module, StreamingUnitLayout());
    for (int u = 0; u < 32; ++u) {
      const auto c = static_cast<std::uint16_t>((m - 1) * 32 + u + 1);
      SetChannelType(c, "Analogowy");
      SetChannelNumber(c, std::to_string(1000 + c));
      SetChannelControlMode(c, kControlByLevel);
      SetChannelTriggerLevel(c, 30);
      SetChannelHoldLevel(c, 20);
      SetChannelSilenceOff(c, 2);
      SetChannelCompression(c, 1);  // GSM
      SetChannelDspFunctions(c, c % 10 == 0 ? 7 : 5);
    }
  }
  return SaveRecordingSettings(folder + kRecordingSettingsFile);
}

bool SetRecorder(const std::string& folder, std::uint16_t port, bool* kept) {
  const std::string table = folder + kK5InstTableFile;
  *kept = std::filesystem::exists(table) || !ListStoreBackups(table).empty();
  if (*kept) {
    (void)LoadK5InstTable(folder);
    (void)UpdateK5InstRec(kK5Instance, [port](TK5InstRec& r) { r.NetPort = port; });
  } else {
    ClearK5InstTable();
    (void)UpdateK5InstRec(kK5Instance, [port](TK5InstRec& r) {
      r.LinkKind = kLinkNetwork;
      (void)r.NetAddress.Set("127.0.0.1");
      r.NetPort = port;
    });
  }
  if (!SaveK5InstTable(folder)) return false;
  // The instance is a record source by its profile.
  const std::string profiles = folder + kBillingSettingsFile;
  if (std::filesystem::exists(profiles) || !ListStoreBackups(profiles).empty()) return true;
  SetRecorderProfile(kK5Instance, 1);
  return SaveBillingSettings(profiles);
}

}  // namespace

int main(int argc, char** argv) {
  const TCommandLineVerdict verdict = CheckCommandLine(
      {.program = "SimulatedSetup", .usage = kUsage, .options = kOptions, .operands = true}, argc, argv);
  if (verdict.stop) return verdict.status;
  std::string folder;
  long port = -1;
  bool idle = false;
  long units = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--recorder-port") {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port <= 0 || port > 65535) {
        std::fprintf(stderr, "SimulatedSetup: the port is 1-65535\n%s", kUsage);
        return kExitUsage;
      }
    } else if (a == "--idle") {
      idle = true;
    } else if (a == "--units") {
      char* end = nullptr;
      units = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || units < 1 || units > 8) {
        std::fprintf(stderr, "SimulatedSetup: the units are 1-8\n%s", kUsage);
        return kExitUsage;
      }
    } else if (folder.empty()) {
      folder = IncludeTrailingSlash(a);
    } else {
      std::fprintf(stderr, "SimulatedSetup: one folder only\n%s", kUsage);
      return kExitUsage;
    }
  }
  if (folder.empty() || !std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "SimulatedSetup: no folder %s\n%s", folder.c_str(), kUsage);
    return kExitUsage;
  }

  const std::string settings = folder + kRecordingSettingsFile;
  if (std::filesystem::exists(settings) || !ListStoreBackups(settings).empty()) {
    std::printf("SimulatedSetup: %s kept\n", settings.c_str());
  } else if (units > 0 ? WriteStreamingSettingsFile(folder, static_cast<int>(units))
                       : WriteRecordingSettingsFile(folder, idle, port > 0)) {
    std::printf("SimulatedSetup: %s written\n", settings.c_str());
  } else {
    std::fprintf(stderr, "SimulatedSetup: cannot write %s\n", settings.c_str());
    return 1;
  }
  if (port > 0) {
    bool kept = false;
    if (!SetRecorder(folder, static_cast<std::uint16_t>(port), &kept)) {
      std::fprintf(stderr, "SimulatedSetup: cannot write %s%s\n", folder.c_str(), kK5InstTableFile);
      return 1;
    }
    std::printf("SimulatedSetup: %s%s %s, the recorder on 127.0.0.1:%ld\n", folder.c_str(),
                kK5InstTableFile, kept ? "kept" : "written", port);
  }
  return 0;
}
