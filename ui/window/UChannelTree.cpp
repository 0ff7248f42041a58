#include "ui/window/UChannelTree.h"

#include "core/DateTime.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "ui/window/USysSetTexts.h"

namespace orv {
namespace {

using U8Get = std::uint8_t (*)(std::uint16_t);
using U16Get = std::uint16_t (*)(std::uint16_t);
using TextGet = std::string (*)(std::uint16_t);
using BytesRead = bool (*)(std::uint16_t, std::uint8_t*);

template <TextGet Get>
std::string Text(std::uint16_t c) { return Get(c); }
template <U8Get Get>
std::string Decimal(std::uint16_t c) { return std::to_string(Get(c)); }
template <U16Get Get>
std::string Decimal16(std::uint16_t c) { return std::to_string(Get(c)); }
template <U8Get Get>
std::string Seconds(std::uint16_t c) { return std::to_string(Get(c)) + " s"; }
// Only the stored value 1 means "Tak" for the compression switches; any other value not 0 does
// for the caller-number switches.
template <U8Get Get>
std::string Flag1(std::uint16_t c) { return YesNo(Get(c) == 1); }
template <U8Get Get>
std::string FlagNz(std::uint16_t c) { return YesNo(Get(c) != 0); }
template <U8Get Get>
std::string CheckSet(std::uint16_t c) { return BitNames(kVoipCheckBits, Get(c), "", " "); }
template <U8Get Get>
std::string TransportSet(std::uint16_t c) { return BitNames(kVoipTransportBits, Get(c), "", " "); }
template <BytesRead Read>
std::string Mac(std::uint16_t c) {
  std::uint8_t b[6] = {};
  (void)Read(c, b);
  return MacToStr(b);
}
template <BytesRead Read>
std::string Ip4(std::uint16_t c) {
  std::uint8_t b[4] = {};
  (void)Read(c, b);
  return IPv4ToStr(b);
}
template <BytesRead Read>
std::string Ip6(std::uint16_t c) {
  std::uint8_t b[16] = {};
  (void)Read(c, b);
  return IPv6ToStr(b);
}

std::string ControlMode(std::uint16_t c) { return NameOrNumber(kChannelControlModeTexts, GetChannelControlMode(c)); }
std::string Pairing(std::uint16_t c) { return NameOrNumber(kChannelPabxPairingTexts, GetChannelPabxPairing(c)); }
std::string K5Line(std::uint16_t c) { return "Port " + ZeroPad(GetChannelK5Line(c) + 1, 3); }
std::string Dsp(std::uint16_t c) { return NameOrNumber(kChannelDspFunctionsTexts, GetChannelDspFunctions(c)); }
std::string VoipProtocol(std::uint16_t c) { return NameOrNumber(kChannelVoipProtocolTexts, GetChannelVoipProtocol(c)); }

constexpr std::array<ChannelItemRow, kChannelItems> kRows = {{
    {0, "Typ                   : ", 4, &Text<GetChannelType>, ""},
    {1, "Sterowanie kanału     : ", 0, &ControlMode, "Kryt"},
    {2, "Poziom wyzwolenia     : ", 19, &Decimal<GetChannelTriggerLevel>, "StLv"},
    {3, "Poziom podtrzymania   : ", 19, &Decimal<GetChannelHoldLevel>, "SpLv"},
    {4, "Wyłącz po ciszy       : ", 20, &Seconds<GetChannelSilenceOff>, "SlTm"},
    {5, "Kojarzenie z centralą : ", 21, &Pairing, "Koja"},
    {6, "Numer K5@ lub TAPI/CTI: ", 22, &Text<GetChannelNumber>, "FNum"},
    {7, "Czas minimalny rozm.  : ", 9, &Seconds<GetChannelMinCallTime>, "MiTm"},
    {8, "Czas temporyzacji     : ", 9, &Seconds<GetChannelDelayTime>, "TpTm"},
    {16, "Czas testu transferu  : ", 9, &Seconds<GetChannelTransferTestTime>, "TrTm"},
    {9, "Linia K5@             : ", 23, &K5Line, "PK5"},
    {10, "Dane z ISDN-u lub VoIP: ", 22, &FlagNz<GetChannelIsdnVoipData>, "Clip"},
    {11, "Linia TAPI/CTI lub Nr2: ", 22, &Text<GetChannelCtiLine>, "CONam"},
    {14, "Kompresja nagrań      : ", 24, &Flag1<GetChannelCompression>, "KompA"},
    {15, "Kompresja dynamiki    : ", 25, &Flag1<GetChannelDynamicCompression>, "KompM"},
    {19, "Numer CLIP analogowy  : ", 22, &FlagNz<GetChannelAnalogClip>, "AClip"},
    {20, "Funkcje DSP           : ", 19, &Dsp, "FuDsp"},
    {21, "Protokół kontroli VoIP: ", 46, &VoipProtocol, "VoProt"},
    {22, "Numer VLAN  protokółu : ", 61, &Decimal16<GetChannelVoipCtlVlan>, "VoPPVL"},
    {23, "Numer MAC   protokółu : ", 30, &Mac<ReadChannelVoipCtlMac>, "VoPMac"},
    {24, "Numer IP V4 protokółu : ", 30, &Ip4<ReadChannelVoipCtlIp4>, "VoPIP4"},
    {25, "Numer IP V6 protokółu : ", 30, &Ip6<ReadChannelVoipCtlIp6>, "VoPIP6"},
    {26, "Kontrola    protokółu : ", 59, &CheckSet<GetChannelVoipCtlCheck>, "VoPChk"},
    {27, "Port 1      protokółu : ", 30, &Decimal16<GetChannelVoipCtlPort1>, "VoPPr1"},
    {28, "Port 2      protokółu : ", 30, &Decimal16<GetChannelVoipCtlPort2>, "VoPPr2"},
    {29, "Transport   protokółu : ", 30, &TransportSet<GetChannelVoipCtlTransport>, "VoPTra"},
    {30, "Numer VLAN  głosu     : ", 61, &Decimal16<GetChannelVoipAudioVlan>, "VoPAVL"},
    {31, "Numer MAC   głosu     : ", 30, &Mac<ReadChannelVoipAudioMac>, "VoAMac"},
    {32, "Numer IP V4 głosu     : ", 30, &Ip4<ReadChannelVoipAudioIp4>, "VoAIP4"},
    {33, "Numer IP V6 głosu     : ", 30, &Ip6<ReadChannelVoipAudioIp6>, "VoAIP6"},
    {34, "Kontrola    głosu     : ", 59, &CheckSet<GetChannelVoipAudioCheck>, "VoAChk"},
    {35, "Transport   głosu     : ", 30, &TransportSet<GetChannelVoipAudioTransport>, "VoATra"},
    {36, "Identyfikator kanału  : ", 22, &Text<GetChannelVoipId>, "VoIPID"},
}};

}  // namespace

void FillNodeInfo(TNodeInfoTable& info) {
  for (int i = 0; i < kTreeChannels; ++i)
    for (int j = 0; j < kNodeInfoCodes; ++j)
      info[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          TNodeInfo{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)};
}

std::span<const ChannelItemRow> ChannelItemRows() { return kRows; }

std::string ChannelNodeText(int c) { return "Kanał " + ZeroPad(c, 2); }

std::string ChannelItemText(int c, int k) {
  if (c < 1 || c > kTreeChannels || k < 1 || k > kChannelItems) return {};
  const ChannelItemRow& r = kRows[static_cast<std::size_t>(k - 1)];
  return std::string(r.label) + r.value(static_cast<std::uint16_t>(c));
}

}  // namespace orv
