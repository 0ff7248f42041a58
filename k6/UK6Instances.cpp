#include "k6/UK6Instances.h"

#include <cstring>
#include <iterator>

#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "core/UVoipAddresses.h"
#include "core/USystemStatus.h"
#include "k6/UChannelLine.h"
#include "k6/UChannelRecording.h"
#include "k6/UK6Module.h"

namespace orv {
namespace {

constexpr std::uint8_t kModuleNotInUse = 255;
constexpr std::uint8_t kModuleToStart = 0;
constexpr std::size_t kActivePortMax = 64;

// Block 1: where the unit keeps its network settings.
constexpr std::size_t kNetMacAt = 0;
constexpr std::size_t kNet4IpAt = 8;
constexpr std::size_t kNet4MaskAt = 12;
constexpr std::size_t kNet4GateAt = 16;
constexpr std::size_t kNet4Dns1At = 20;
constexpr std::size_t kNet4Dns2At = 24;
constexpr std::size_t kNetOption1At = 28;  // IPv6 prefix number
constexpr std::size_t kNetOption2At = 30;  // bit 0: DHCP
constexpr std::size_t kNetOption3At = 31;
constexpr std::size_t kNetNameAt = 32;     // the settings' "Net6IP"
constexpr std::size_t kNet6IpAt = 48;      // the settings' "Net6Suffix"
constexpr std::size_t kNet6GateAt = 64;
constexpr std::size_t kNet6Dns1At = 80;
constexpr std::size_t kNet6Dns2At = 96;
constexpr std::size_t kNetPortAt = 128;
constexpr std::size_t kLcdModeAt = 256;
constexpr std::size_t kLanRxAt = 258;
constexpr std::size_t kLanTxAt = 259;
constexpr std::size_t kNetModeAt = 262;    // the settings' "NetMode" option byte

// Block 2: the entry of one VoIP channel.
constexpr std::size_t kVoipEntry = 64;
constexpr std::size_t kVoProt = 0;
constexpr std::size_t kVoVlanHigh = 1;  // control bits 8-11 high nibble, voice low nibble
constexpr std::size_t kVoPTra = 2;
constexpr std::size_t kVoPChk = 3;
constexpr std::size_t kVoPMac = 4;
constexpr std::size_t kVoPIP4 = 10;
constexpr std::size_t kVoPIP6 = 14;
constexpr std::size_t kVoPPr1 = 30;
constexpr std::size_t kVoPPr2 = 32;
constexpr std::size_t kVoATra = 34;
constexpr std::size_t kVoAChk = 35;
constexpr std::size_t kVoAMac = 36;
constexpr std::size_t kVoAIP4 = 42;
constexpr std::size_t kVoAIP6 = 46;
constexpr std::size_t kVoPVlanLow = 62;
constexpr std::size_t kVoAVlanLow = 63;

// The module's settings of block 1, each at its place there: the address fields byte by byte,
// the option bytes whole.
struct NetField {
  std::size_t at;
  const record::Field* field;
};
constexpr NetField kNetArrays[] = {
    {kNetMacAt, &kVoipModuleNetMac},        {kNet4IpAt, &kVoipModuleNet4IP},
    {kNet4MaskAt, &kVoipModuleNet4Mask},    {kNet4GateAt, &kVoipModuleNet4Gate},
    {kNet4Dns1At, &kVoipModuleNet4Dns1},    {kNet4Dns2At, &kVoipModuleNet4Dns2},
    {kNetNameAt, &kVoipModuleNet6IP},       {kNet6IpAt, &kVoipModuleNet6Suffix},
    {kNet6GateAt, &kVoipModuleNet6Gate},    {kNet6Dns1At, &kVoipModuleNet6Dns1},
    {kNet6Dns2At, &kVoipModuleNet6Dns2},
};
constexpr NetField kNetBytes[] = {
    {kNetOption1At, &kVoipModuleNetOption1}, {kNetOption2At, &kVoipModuleNetOption2},
    {kNetOption3At, &kVoipModuleNetOption3}, {kLcdModeAt, &kVoipModuleLcdMode},
    {kLanRxAt, &kVoipModuleLanRx},           {kLanTxAt, &kVoipModuleLanTx},
    {kNetModeAt, &kVoipModuleNetMode},
};

// A channel's entry of block 2: its bytes, and its six addresses, the control stream's three one
// after another from kVoPMac and the voice's from kVoAMac, in the order of the list.
constexpr NetField kChanBytes[] = {
    {kVoProt, &kChannelVoipProtocol},     {kVoPTra, &kChannelVoipCtlTransport},
    {kVoPChk, &kChannelVoipCtlCheck},     {kVoATra, &kChannelVoipAudioTransport},
    {kVoAChk, &kChannelVoipAudioCheck},
};
constexpr std::size_t kAddressesPerStream = std::size(kChannelVoipAddressFields) / 2;
constexpr std::size_t AddressAt(std::size_t k) {
  std::size_t at = k < kAddressesPerStream ? kVoPMac : kVoAMac;
  for (std::size_t j = k < kAddressesPerStream ? 0 : kAddressesPerStream; j < k; ++j)
    at += kChannelVoipAddressFields[j]->AddressBytes();
  return at;
}
static_assert(AddressAt(1) == kVoPIP4 && AddressAt(2) == kVoPIP6 && AddressAt(3) == kVoAMac);
static_assert(AddressAt(4) == kVoAIP4 && AddressAt(5) == kVoAIP6);

constexpr std::uint16_t kVlanMask = 0x0FFF;

TK6Comm* LinkOfUnit(std::uint8_t unit) {
  if (unit < 1 || unit > kRecK6Modules) return nullptr;
  return GetModuleComm(unit);
}

}  // namespace

void PrepareK6Instances() {
  SetUnitRecordCommands(&K6RecOn, &K6RecOff);
  K6UsbModules().PrepareInstances();
}

void TK6Module::PrepareInstances() { PrepareK6Slots(); }

void PrepareK6Slots() {
  for (std::uint8_t n = 1; n <= kRecK6Modules; ++n) SetModuleState(n, kModuleNotInUse);
  for (std::uint8_t n = 1; n <= kRecK6Modules; ++n) {
    const std::string id = GetModuleIdentity(n);
    if (id.empty()) continue;
    SetModuleState(n, kModuleToStart);
    std::string port = id + '\0';
    if (port.size() > kActivePortMax) port.resize(kActivePortMax);
    SetModuleActivePort(n, port);
    SetModuleActiveKind(n, GetModuleKind(n));
  }
}

std::uint16_t K6VoipChannel(std::uint8_t unit, const TInstConf& conf, unsigned a) {
  const unsigned c = 32u * (unit - 1u) + conf.chVoIPStr + a + 1u;
  return c >= 1 && c <= kRecChannels ? static_cast<std::uint16_t>(c) : 0;
}

void PutK6NetSettings(std::uint8_t unit, std::uint8_t block1[kK6ConfigBlock]) {
  for (const auto& f : kNetArrays)
    for (unsigned i = 0; i < f.field->AddressBytes(); ++i)
      block1[f.at + i] = static_cast<std::uint8_t>(record::GetNumber(*f.field, {unit, i}));
  for (const auto& f : kNetBytes)
    block1[f.at] = static_cast<std::uint8_t>(record::GetNumber(*f.field, {unit}));
  (void)StoreLe16(MutableByteSpan(block1, kK6ConfigBlock), kNetPortAt, GetVoipModuleNetPort(unit));
}

void TakeK6NetSettings(std::uint8_t unit, const std::uint8_t block1[kK6ConfigBlock]) {
  for (const auto& f : kNetArrays)
    for (unsigned i = 0; i < f.field->AddressBytes(); ++i)
      (void)record::SetNumber(*f.field, {unit, i}, block1[f.at + i]);
  for (const auto& f : kNetBytes) (void)record::SetNumber(*f.field, {unit}, block1[f.at]);
  SetVoipModuleNetPort(unit, LoadLe16(ByteSpan(block1, kK6ConfigBlock), kNetPortAt));
}

void PutK6VoipSettings(std::uint8_t unit, const TInstConf& conf, std::uint8_t block2[kK6ConfigBlock]) {
  for (unsigned a = 0; a < conf.chVoIPCnt && (a + 1) * kVoipEntry <= kK6ConfigBlock; ++a) {
    const std::uint16_t ch = K6VoipChannel(unit, conf, a);
    if (ch == 0) break;
    std::uint8_t* e = block2 + a * kVoipEntry;
    const MutableByteSpan entry(e, kVoipEntry);
    for (const auto& f : kChanBytes) e[f.at] = static_cast<std::uint8_t>(record::GetNumber(*f.field, {ch}));
    for (std::size_t k = 0; k < std::size(kChannelVoipAddressFields); ++k)
      (void)record::ReadBytes(*kChannelVoipAddressFields[k], {ch}, e + AddressAt(k));
    const std::uint16_t ctl = GetChannelVoipCtlVlan(ch) & kVlanMask;
    const std::uint16_t voice = GetChannelVoipAudioVlan(ch) & kVlanMask;
    e[kVoVlanHigh] = static_cast<std::uint8_t>((ctl >> 8) << 4 | (voice >> 8));
    e[kVoPVlanLow] = static_cast<std::uint8_t>(ctl);
    e[kVoAVlanLow] = static_cast<std::uint8_t>(voice);
    (void)StoreLe16(entry, kVoPPr1, GetChannelVoipCtlPort1(ch));
    (void)StoreLe16(entry, kVoPPr2, GetChannelVoipCtlPort2(ch));
  }
}

void TakeK6VoipSettings(std::uint8_t unit, const TInstConf& conf, const std::uint8_t block2[kK6ConfigBlock]) {
  for (unsigned a = 0; a < conf.chVoIPCnt && (a + 1) * kVoipEntry <= kK6ConfigBlock; ++a) {
    const std::uint16_t ch = K6VoipChannel(unit, conf, a);
    if (ch == 0) break;
    const std::uint8_t* e = block2 + a * kVoipEntry;
    const ByteSpan entry(e, kVoipEntry);
    for (const auto& f : kChanBytes) (void)record::SetNumber(*f.field, {ch}, e[f.at]);
    for (std::size_t k = 0; k < std::size(kChannelVoipAddressFields); ++k)
      (void)record::WriteBytes(*kChannelVoipAddressFields[k], {ch}, e + AddressAt(k));
    SetChannelVoipCtlVlan(ch, static_cast<std::uint16_t>((e[kVoVlanHigh] >> 4) << 8 | e[kVoPVlanLow]));
    SetChannelVoipAudioVlan(ch, static_cast<std::uint16_t>((e[kVoVlanHigh] & 0x0F) << 8 | e[kVoAVlanLow]));
    SetChannelVoipCtlPort1(ch, LoadLe16(entry, kVoPPr1));
    SetChannelVoipCtlPort2(ch, LoadLe16(entry, kVoPPr2));
  }
}

bool ImportK6UnitConfig(std::uint8_t unit) {
  TK6Comm* c = LinkOfUnit(unit);
  if (!c) return false;
  const TInstConf conf = c->InstConfCopy();
  if (conf.chVoIPCnt == 0 || !c->ReadConfig(false)) return false;
  std::uint8_t b1[kK6ConfigBlock], b2[kK6ConfigBlock];
  (void)c->ReadSystConfig(1, b1);
  (void)c->ReadSystConfig(2, b2);
  TakeK6NetSettings(unit, b1);
  TakeK6VoipSettings(unit, conf, b2);
  return true;
}

bool ExportK6UnitConfig(std::uint8_t unit) {
  TK6Comm* c = LinkOfUnit(unit);
  if (!c) return false;
  const TInstConf conf = c->InstConfCopy();
  if (conf.chVoIPCnt == 0) return false;
  // The unit's own blocks are the base, so the bytes no setting carries (the card mode among
  // them) keep the unit's values; zero blocks only when they cannot be read.
  std::uint8_t b1[kK6ConfigBlock] = {}, b2[kK6ConfigBlock] = {};
  if (c->ReadConfig(false)) {
    (void)c->ReadSystConfig(1, b1);
    (void)c->ReadSystConfig(2, b2);
  }
  PutK6NetSettings(unit, b1);
  PutK6VoipSettings(unit, conf, b2);
  (void)c->WriteSystConfig(1, b1);
  (void)c->WriteSystConfig(2, b2);
  return c->WriteConfig(false);
}

bool ReadK6ConfigBlocks(std::uint8_t unit, std::uint8_t block1[kK6ConfigBlock],
                        std::uint8_t block2[kK6ConfigBlock]) {
  TK6Comm* c = LinkOfUnit(unit);
  if (!c || !c->ReadConfig(false)) return false;
  (void)c->ReadSystConfig(1, block1);
  (void)c->ReadSystConfig(2, block2);
  return true;
}

bool WriteK6ConfigBlocks(std::uint8_t unit, const std::uint8_t block1[kK6ConfigBlock],
                         const std::uint8_t block2[kK6ConfigBlock]) {
  TK6Comm* c = LinkOfUnit(unit);
  if (!c) return false;
  (void)c->WriteSystConfig(1, block1);
  (void)c->WriteSystConfig(2, block2);
  return c->WriteConfig(false);
}

std::int32_t ScanK6UsbD2xx() { return K6UsbModules().ScanUnits(); }
std::int32_t QueryK6UsbD2xx(std::uint8_t slot) { return K6UsbModules().QueryUnit(slot); }

}  // namespace orv
