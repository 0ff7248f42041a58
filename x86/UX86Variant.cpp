#include "x86/UX86Variant.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "core/Ansi.h"
#include "core/URecordingSettings.h"
#include "core/UTypy.h"
#include "k6/UK6.h"
#include "k6/UK6Module.h"
#include "platform/FtdiDriver.h"
#include "platform/SimDriver.h"
#include "server/UEngineControl.h"
#include "server/UUsbModuleRequests.h"

namespace orv::x86 {
namespace {

constinit std::atomic<TUsbEngine*> gEngine{nullptr};
constinit std::atomic<bool> gMakeFromSettings{false};
std::mutex gMakeLock;

// The engine, made from the settings of the data folder the first time it is needed. It is never
// destroyed: the shut-down lets its driver go once the threads that use it have ended, and a
// thread that would not end may still be inside it when the process exits.
TUsbEngine* Engine() {
  if (TUsbEngine* e = gEngine.load()) return e;
  if (!gMakeFromSettings.load()) return nullptr;
  std::lock_guard l(gMakeLock);
  if (TUsbEngine* e = gEngine.load()) return e;
  static TUsbEngine* const owned = new TUsbEngine(MakeUsbDriver(LoadUsbSettings(GetDataFolder())));
  gEngine.store(owned);
  return owned;
}

template <class F>
void With(F f) {
  if (TUsbEngine* e = Engine()) f(*e);
}

bool ParseId(const std::string& text, std::pair<std::uint16_t, std::uint16_t>& id) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size() || colon > 4 || text.size() - colon - 1 > 4)
    return false;
  auto hex = [](const std::string& s, std::uint16_t& v) {
    if (s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    v = static_cast<std::uint16_t>(std::strtoul(s.c_str(), nullptr, 16));
    return true;
  };
  return hex(text.substr(0, colon), id.first) && hex(text.substr(colon + 1), id.second);
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// The modules of every kind but 'R', as the supervisor and the channel operations reach them:
// each call goes to the engine.
class TUsbModules final : public TK6Module {
 public:
  constexpr TUsbModules() = default;

  void Start(TK6& k6, std::uint8_t m) override {
    TK6Module::Start(k6, m);
    With([&](TUsbEngine& e) { e.StartInstance(&k6, m); });
  }
  void Serve(TK6& k6, std::uint8_t m) override { With([&](TUsbEngine& e) { e.ServiceUsbInstance(&k6, m); }); }
  void Restart(TK6& k6, std::uint8_t m) override {
    With([&](TUsbEngine& e) { e.ReopenUsbInstance(&k6, m); });
    k6.Event(kEventK6CommLost, m, 0);
  }
  void Stop(TK6&, std::uint8_t m) override { With([&](TUsbEngine& e) { e.StopInstance(m); }); }
  bool Steady(std::uint8_t state) const override {
    // A running module's data waits in the driver until the next pass, which reads at most the
    // driver's 64 KB; its opening and reopening are paced by the engine itself.
    if (state == kStateRunning) return false;
    if (state == kStateStart || state == kStateReopen) return true;
    return TK6Module::Steady(state);
  }

  void RecOn(std::uint16_t c) override { With([&](TUsbEngine& e) { e.ChannelRecOn(c); }); }
  void RecOff(std::uint16_t c) override { With([&](TUsbEngine& e) { e.ChannelRecOff(c); }); }
  void RecOffWithInfo(std::uint16_t c, const TMailRequest& r, std::uint8_t flag) override {
    With([&](TUsbEngine& e) { e.ChannelRecOffWithInfo(c, r, flag); });
  }
  void LineCommand(std::uint16_t c, std::uint8_t code) override {
    With([&](TUsbEngine& e) { e.ChannelLineCommand(c, code); });
  }
  void DialDtmf(std::uint16_t c, const std::string& d) override {
    With([&](TUsbEngine& e) { e.ChannelDialDtmf(c, ToAnsi(d)); });
  }
  void PlayOn(std::uint16_t c, const std::string& f) override { With([&](TUsbEngine& e) { e.ChannelPlayOn(c, f); }); }
  void PlayOff(std::uint16_t c) override { With([&](TUsbEngine& e) { e.ChannelPlayOff(c); }); }

  void PrepareInstances() override { With([](TUsbEngine& e) { e.PrepareK6Instances(); }); }
  std::int32_t ScanUnits() override {
    TUsbEngine* e = Engine();
    return e ? e->ScanK6UsbD2xx() : kScanNoDevice;
  }
  std::int32_t QueryUnit(std::uint8_t m) override {
    TUsbEngine* e = Engine();
    return e ? e->QueryK6UsbD2xx(m) : kQueryNotLoaded;
  }
};

constinit TUsbModules gModules;

const TUsbModuleRequests kRequests = [] {
  TUsbModuleRequests r;
  r.KickWatchdog = [] { With([](TUsbEngine& e) { e.KickWatchdog(); }); };
  r.ResetModule = [](std::uint8_t n) { With([&](TUsbEngine& e) { e.ResetRecorderModule(n); }); };
  r.ResetCard = [](std::uint8_t n, std::uint8_t k) { With([&](TUsbEngine& e) { e.ResetRecorderCard(n, k); }); };
  r.ReinitCard = [](std::uint8_t n, std::uint8_t k) { With([&](TUsbEngine& e) { e.ReinitRecorderCard(n, k); }); };
  r.TestCard = [](std::uint8_t n, std::uint8_t k) { With([&](TUsbEngine& e) { e.TestRecorderCard(n, k); }); };
  r.ResetPriReceiver = [](std::uint8_t n) { With([&](TUsbEngine& e) { e.ResetPriReceiver(n); }); };
  r.ResetPriTransmitter = [](std::uint8_t n) { With([&](TUsbEngine& e) { e.ResetPriTransmitter(n); }); };
  r.SetChannelAudioLevel = [](std::uint16_t c) { With([&](TUsbEngine& e) { e.SetChannelAudioLevel(c); }); };
  r.DisablePriCard = [](std::uint8_t n) { With([&](TUsbEngine& e) { e.DisablePriCard(n); }); };
  r.RequestPriCardConfig = [](std::uint8_t n) { With([&](TUsbEngine& e) { e.RequestPriCardConfig(n); }); };
  r.ProgramPriCard = [](std::uint8_t n, const std::uint8_t (&b)[14]) { With([&](TUsbEngine& e) { e.ProgramPriCard(n, b); }); };
  r.ProgramUsbCard = [](std::uint8_t n, std::string_view t) { With([&](TUsbEngine& e) { e.ProgramUsbCard(n, ToAnsi(t)); }); };
  r.WriteModuleText = [](std::uint8_t m, const std::string& t) {
    With([&](TUsbEngine& e) { e.WriteUsbModuleText(m, ToAnsi(t)); });
  };
  r.StartCheck = []() -> std::int32_t {
    TUsbEngine* e = Engine();
    if (e) return e->StartCheck();
    return GetK6Enabled() != 0 ? kStartNoK6Device : 0;
  };
  r.ReleaseDriver = [] {
    if (TUsbEngine* e = gEngine.load()) e->ReleaseLibrary();
  };
  return r;
}();

}  // namespace

TUsbSettings ParseUsbSettings(std::istream& in) {
  TUsbSettings s;
  bool idsSeen = false;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (key == "UsbIds") {
      if (!idsSeen) s.ids.clear();
      idsSeen = true;
      std::size_t at = 0;
      while (at <= value.size()) {
        const auto comma = value.find(',', at);
        const std::string item = Trim(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        std::pair<std::uint16_t, std::uint16_t> id;
        if (ParseId(item, id)) s.ids.push_back(id);
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    } else if (key == "Device") {
      s.device = value;
    } else if (key == "SimSocket") {
      s.simSocket = value;
    }
  }
  return s;
}

TUsbSettings LoadUsbSettings(const std::string& folder) {
  std::ifstream in(folder + kUsbSettingsFile);
  if (!in) return TUsbSettings{};
  return ParseUsbSettings(in);
}

std::unique_ptr<TUsbDriver> MakeUsbDriver(const TUsbSettings& settings) {
  if (settings.device == "sim") return std::make_unique<TSimDriver>(settings.simSocket);
  return std::make_unique<TFtdiDriver>(settings.ids);
}

void RegisterX86Variant() {
  gMakeFromSettings.store(true);
  SetK6UsbModules(&gModules);
  SetUsbModuleRequests(&kRequests);
}

void RegisterUsbEngine(TUsbEngine* engine) {
  gEngine.store(engine);
  gMakeFromSettings.store(false);
  SetK6UsbModules(engine ? &gModules : nullptr);
  SetUsbModuleRequests(engine ? &kRequests : nullptr);
}

TUsbEngine* UsbEngine() { return gEngine.load(); }

}  // namespace orv::x86
