#include "server/UK6Registration.h"

#include <memory>
#include <mutex>

#include "core/DateTime.h"
#include "core/UConvert.h"
#include "core/UNetUsers.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/USystemStatus.h"
#include "k5/UK5Sources.h"
#include "k6/UChannelLine.h"
#include "k6/UK6.h"
#include "k6/UK6Instances.h"
#include "platform/ByteLink.h"
#include "platform/Mutex.h"
#include "server/UEngineControl.h"

namespace orv {
namespace {

constexpr std::uint32_t kLinkPollMs = 10;
constexpr std::uint8_t kKindRecorder = 'R';
constexpr std::uint8_t kModuleNotInUse = 255;

constinit Mutex g_optionsLock{lock_ranks::kK6Options};
TK6DiscoveryOptions& Options() {
  static TK6DiscoveryOptions options;
  return options;
}

bool SlotNumber(std::uint8_t slot) { return slot >= 1 && slot <= 8; }

// A link object set up as the options say.
std::unique_ptr<TK6Comm> MakeLink(const TK6DiscoveryOptions& o, std::uint8_t instance) {
  auto c = std::make_unique<TK6Comm>();
  c->Instance = instance;
  c->UsbSysRoot = o.usbSysRoot;
  c->UsbDevFolder = o.usbDevFolder;
  c->LanLocalAddress = o.lanLocalAddress;
  c->LanLocalPort = o.lanLocalPort;
  c->WatchDog = false;
  c->CardStat = false;
  c->OnSystemEvent = [](std::uint8_t, std::uint32_t, std::uint16_t, const std::string&) {};
  return c;
}

// Starts the link, waits (bounded) until it runs and takes the inventory; then stops it. True
// when the unit answered.
bool TakeInventory(const TK6DiscoveryOptions& o, std::unique_ptr<TK6Comm> link, TInstConf& info,
                   std::string& serial) {
  info = TInstConf{};
  serial.clear();
  if (!link->Start()) return false;
  const std::uint64_t deadline = TickMs() + o.linkRunWaitMs;
  while (!link->TK6CommCore::Run.load() && TickMs() < deadline && link->Running())
    (void)LinkWait(-1, kLinkPollMs);
  const bool answered = link->TK6CommCore::Run.load() && link->CheckSystem(info, serial);
  StopAndFreeK6Comm(link, o.linkStopWaitMs);
  return answered && serial.size() == 8;
}

// The channel type texts and the module configuration of the slot from an inventory.
void StoreInventory(std::uint8_t slot, const TInstConf& info) {
  if (info.TotalChan == 0 || info.Granul) return;
  const std::uint16_t first = static_cast<std::uint16_t>(32 * (slot - 1) + 1);
  for (unsigned i = 0; i < info.TotalChan && first + i <= 256; ++i)
    SetChannelType(static_cast<std::uint16_t>(first + i), info.ChanType[i].Get());
  WriteModuleConfig(slot, info);
}

bool HasText(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void ClearAllSlots() {
  for (std::uint8_t s = 1; s <= 8; ++s) {
    SetModuleIdentity(s, "");
    SetModulePort(s, "");
    SetModuleKind(s, 0);
  }
}

// Two slots change units: identity and version text, and with them what belongs to the unit
// found (its connection, kinds and channel types), so each slot opens the unit it names.
void SwapSlots(std::uint8_t a, std::uint8_t b) {
  const std::string identity = GetModuleIdentity(a), version = GetModulePort(a), port = GetModuleActivePort(a);
  const std::uint8_t kind = GetModuleKind(a), activeKind = GetModuleActiveKind(a);
  SetModuleIdentity(a, GetModuleIdentity(b));
  SetModulePort(a, GetModulePort(b));
  SetModuleActivePort(a, GetModuleActivePort(b));
  SetModuleKind(a, GetModuleKind(b));
  SetModuleActiveKind(a, GetModuleActiveKind(b));
  SetModuleIdentity(b, identity);
  SetModulePort(b, version);
  SetModuleActivePort(b, port);
  SetModuleKind(b, kind);
  SetModuleActiveKind(b, activeKind);
  for (std::uint16_t i = 1; i <= 32; ++i) {
    const auto ca = static_cast<std::uint16_t>(32 * (a - 1) + i), cb = static_cast<std::uint16_t>(32 * (b - 1) + i);
    const std::string type = GetChannelType(ca);
    SetChannelType(ca, GetChannelType(cb));
    SetChannelType(cb, type);
  }
}

// The order of the units found directly on USB, by the version texts they reported: a Z6ediv
// ("USBm") runs alone; otherwise the first base unit ("USBb") takes slot 1. Units of the old
// versions ("V0.", "V1.", "V2.") are left in the order found. 0, or the refusal.
std::int32_t OrderDirectUnits() {
  int used = 0, main = 0;
  std::uint8_t base = 0;
  for (std::uint8_t s = 1; s <= 8; ++s) {
    const std::string version = GetModulePort(s);
    if (HasText(version, "V0.") || HasText(version, "V1.") || HasText(version, "V2.")) return 0;
    if (!GetModuleIdentity(s).empty()) ++used;
    if (HasText(version, "USBm")) ++main;
    if (!base && HasText(version, "USBb")) base = s;
  }
  if (main > 1 || (main > 0 && main < used)) {
    ClearAllSlots();
    return kK6MoreThanOneMain;
  }
  if (main == 1) return 0;
  if (!base) {
    ClearAllSlots();
    return kK6FirstNotBase;
  }
  if (base != 1) SwapSlots(1, base);
  return 0;
}

void BindSlot(std::uint8_t slot, const std::string& identity) {
  SetModuleActivePort(slot, identity + std::string(1, '\0'));
  SetModuleKind(slot, kKindRecorder);
  SetModuleActiveKind(slot, kKindRecorder);
  SetModuleState(slot, 0);
}

std::int32_t Discover(const TK6DiscoveryOptions& o, std::uint8_t mode) {
  if (mode != 1)
    for (std::uint16_t c = 1; c <= 256; ++c) SetChannelType(c, "");
  std::int32_t direct = kK6NoUnitFound;
  if (mode != 2) {
    // Without direct access to the units every try fails; the tries and their pauses stay, so
    // the timing a caller sees is the original's. With it (the x86 variant) a try that found
    // units, or failed other than by finding none, ends the tries.
    for (int i = 0; i < kK6DirectTries; ++i) {
      direct = o.directEnumeration ? (o.directEnumeration() ? 0 : kK6NoUnitFound) : ScanK6UsbD2xx();
      if (direct != kK6NoUnitFound) break;
      (void)LinkWait(-1, kK6DirectPauseMs);
    }
    if (direct < kK6NoUnitFound) return direct;
    if (direct == 0 && !o.directEnumeration) {
      for (std::uint8_t s = 1; s <= 8; ++s)
        if (GetModuleState(s) != kModuleNotInUse) (void)QueryK6UsbD2xx(s);
      if (const std::int32_t order = OrderDirectUnits(); order != 0) return order;
    }
  }
  if (mode != 1) {
    for (std::uint8_t inst = 1; inst <= 8; ++inst) {
      SetK5ATRecorderId(inst, "");
      if (GetRecorderProfile(inst) == 0) continue;
      std::string v1, v2;
      const auto read = o.readK5Versions ? o.readK5Versions : ReadK5Versions;
      if (read(inst, v1, v2) == 0 && v1.size() == 8 && v2.size() == 8)
        SetK5ATRecorderId(inst, v1 + "&" + v2);
    }
  }
  std::vector<std::string> ports;
  {
    auto scanner = MakeLink(o, 1);
    (void)scanner->ScanUsb(ports, true);
    for (const std::string& port : ports) {
      const std::string serial = scanner->RdSerialUSB(static_cast<std::uint8_t>(StrToInt64Val(port)));
      if (serial.size() != 8) continue;
      const std::string identity = (serial + " ~~" + port).substr(0, 16);
      std::uint8_t slot = 0;
      for (std::uint8_t s = 1; s <= 8 && !slot; ++s)
        if (GetModuleIdentity(s) == identity) slot = s;
      for (std::uint8_t s = 1; s <= 8 && !slot; ++s)
        if (GetModuleIdentity(s).empty()) {
          slot = s;
          SetModuleIdentity(s, identity);
        }
      if (!slot) return kK6NoFreeSlot;
      BindSlot(slot, identity);
      auto link = MakeLink(o, slot);
      link->Mode = kK6ModeUsb;
      link->USBnPort = static_cast<std::uint8_t>(StrToInt64Val(port));
      TInstConf info{};
      std::string unitSerial;
      if (TakeInventory(o, std::move(link), info, unitSerial)) StoreInventory(slot, info);
    }
  }
  return 0;
}

}  // namespace

void SetK6DiscoveryOptions(const TK6DiscoveryOptions& options) {
  MutexLock l(g_optionsLock);
  Options() = options;
}

TK6DiscoveryOptions GetK6DiscoveryOptions() {
  MutexLock l(g_optionsLock);
  return Options();
}

std::string K6DiscoveryErrorText(std::int32_t code) {
  static constexpr const char* kTexts[6] = {
      "Błąd inicjowania nagrywania rozmów : nie wykryto urządzenia K6.",
      "Błąd inicjowania nagrywania rozmów : błąd dostępu do urządzenia K6 lub sterownika.",
      "\tDo komputera podłączono za dużo urządzeń K6.\r\n\r\nOprogramowanie obsługuje aktualnie tylko "
      "8 urządzenia K6. ",
      "Nie można zarejestrować urządzenia K6. Zapełniona tablica adresowania.",
      "Błąd, serwer obsługuje tylko jedno urządzenie Z6ediv. Rozbudowę systemu można przeprowadzić "
      "tylko z pomocą urządzeń K6.",
      "Błąd, pierwsze urządzenie K6 musi być urządzeniem bazowym. Nie można zainstalować tylko "
      "rozszerzeń.",
  };
  return code <= -1 && code >= -6 ? kTexts[-code - 1] : std::string();
}

std::int32_t DiscoverK6Units(std::uint8_t mode) {
  const TK6DiscoveryOptions o = GetK6DiscoveryOptions();
  std::int32_t result = 0;
  (void)RunWhileEngineStopped([&] { result = Discover(o, mode); });
  return result;
}

std::int32_t RegisterK6Unit(std::uint8_t slot, const std::string& connection) {
  if (!SlotNumber(slot)) return 0;
  const TK6DiscoveryOptions o = GetK6DiscoveryOptions();
  const TK6Connection conn = ParseK6Connection(connection);
  std::int32_t result = 0;
  (void)RunWhileEngineStopped([&] {
    // Link mode 0, or a LAN address that did not parse: nothing to connect to.
    if (conn.Mode == 0 || (conn.Mode == kK6ModeLan && (conn.Ip.empty() || conn.UdpPort == 0))) return;
    auto link = MakeLink(o, slot);
    link->Mode = conn.Mode;
    link->USBnPort = conn.USBnPort;
    (void)link->Ip.SetRaw(conn.Ip);
    link->UdpPort = conn.UdpPort;
    link->TcpPort = 0;
    TInstConf info{};
    std::string serial;
    if (!TakeInventory(o, std::move(link), info, serial)) return;
    // The serial is checked against the other slots before anything is stored.
    for (std::uint8_t s = 1; s <= 8; ++s)
      if (s != slot && GetModuleIdentity(s).rfind(serial, 0) == 0) {
        result = kK6SerialBoundElsewhere;
        return;
      }
    StoreInventory(slot, info);
    std::string text = connection;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    const std::string identity = serial + " " + text;
    SetModuleIdentity(slot, identity);
    BindSlot(slot, identity);
    result = 1;
  });
  return result;
}

int ScanK6Usb(std::vector<std::string>& list) {
  auto scanner = MakeLink(GetK6DiscoveryOptions(), 1);
  return scanner->ScanUsb(list, true);
}

bool ReadK6UnitConfig(std::uint8_t slot) { return SlotNumber(slot) && ImportK6UnitConfig(slot); }
bool WriteK6UnitConfig(std::uint8_t slot) { return SlotNumber(slot) && ExportK6UnitConfig(slot); }
bool ReadK6NetworkSetup(std::uint8_t slot, std::uint8_t block1[kK6ConfigBlock],
                        std::uint8_t block2[kK6ConfigBlock]) {
  return SlotNumber(slot) && ReadK6ConfigBlocks(slot, block1, block2);
}
bool WriteK6NetworkSetup(std::uint8_t slot, const std::uint8_t block1[kK6ConfigBlock],
                         const std::uint8_t block2[kK6ConfigBlock]) {
  return SlotNumber(slot) && WriteK6ConfigBlocks(slot, block1, block2);
}
bool ResetK6Unit(std::uint8_t slot) { return SlotNumber(slot) && ResetK6Instance(slot); }

}  // namespace orv
