#include "ui/window/UChannelTree.h"

#include "core/DateTime.h"
#include "core/UConvert.h"
#include "core/URecordingSettings.h"
#include "ui/window/USysSetTexts.h"

namespace orv {
namespace {

using S = ChannelShow;

constexpr std::array<ChannelItemRow, kChannelItems> kRows = {{
    {0, "Typ                   : ", 4, &kChannelType, S::Text, ""},
    {1, "Sterowanie kanału     : ", 0, &kChannelControlMode, S::ControlMode, "Kryt"},
    {2, "Poziom wyzwolenia     : ", 19, &kChannelTriggerLevel, S::Decimal, "StLv"},
    {3, "Poziom podtrzymania   : ", 19, &kChannelHoldLevel, S::Decimal, "SpLv"},
    {4, "Wyłącz po ciszy       : ", 20, &kChannelSilenceOff, S::Seconds, "SlTm"},
    {5, "Kojarzenie z centralą : ", 21, &kChannelPabxPairing, S::Pairing, "Koja"},
    {6, "Numer K5@ lub TAPI/CTI: ", 22, &kChannelNumber, S::Text, "FNum"},
    {7, "Czas minimalny rozm.  : ", 9, &kChannelMinCallTime, S::Seconds, "MiTm"},
    {8, "Czas temporyzacji     : ", 9, &kChannelDelayTime, S::Seconds, "TpTm"},
    {16, "Czas testu transferu  : ", 9, &kChannelTransferTestTime, S::Seconds, "TrTm"},
    {9, "Linia K5@             : ", 23, &kChannelK5Line, S::K5Line, "PK5"},
    {10, "Dane z ISDN-u lub VoIP: ", 22, &kChannelIsdnVoipData, S::FlagNonZero, "Clip"},
    {11, "Linia TAPI/CTI lub Nr2: ", 22, &kChannelCtiLine, S::Text, "CONam"},
    {14, "Kompresja nagrań      : ", 24, &kChannelCompression, S::FlagOne, "KompA"},
    {15, "Kompresja dynamiki    : ", 25, &kChannelDynamicCompression, S::FlagOne, "KompM"},
    {19, "Numer CLIP analogowy  : ", 22, &kChannelAnalogClip, S::FlagNonZero, "AClip"},
    {20, "Funkcje DSP           : ", 19, &kChannelDspFunctions, S::Dsp, "FuDsp"},
    {21, "Protokół kontroli VoIP: ", 46, &kChannelVoipProtocol, S::VoipProtocol, "VoProt"},
    {22, "Numer VLAN  protokółu : ", 61, &kChannelVoipCtlVlan, S::Decimal, "VoPPVL"},
    {23, "Numer MAC   protokółu : ", 30, &kChannelVoipCtlMac, S::Mac, "VoPMac"},
    {24, "Numer IP V4 protokółu : ", 30, &kChannelVoipCtlIp4, S::Ip4, "VoPIP4"},
    {25, "Numer IP V6 protokółu : ", 30, &kChannelVoipCtlIp6, S::Ip6, "VoPIP6"},
    {26, "Kontrola    protokółu : ", 59, &kChannelVoipCtlCheck, S::Checks, "VoPChk"},
    {27, "Port 1      protokółu : ", 30, &kChannelVoipCtlPort1, S::Decimal, "VoPPr1"},
    {28, "Port 2      protokółu : ", 30, &kChannelVoipCtlPort2, S::Decimal, "VoPPr2"},
    {29, "Transport   protokółu : ", 30, &kChannelVoipCtlTransport, S::Transports, "VoPTra"},
    {30, "Numer VLAN  głosu     : ", 61, &kChannelVoipAudioVlan, S::Decimal, "VoPAVL"},
    {31, "Numer MAC   głosu     : ", 30, &kChannelVoipAudioMac, S::Mac, "VoAMac"},
    {32, "Numer IP V4 głosu     : ", 30, &kChannelVoipAudioIp4, S::Ip4, "VoAIP4"},
    {33, "Numer IP V6 głosu     : ", 30, &kChannelVoipAudioIp6, S::Ip6, "VoAIP6"},
    {34, "Kontrola    głosu     : ", 59, &kChannelVoipAudioCheck, S::Checks, "VoAChk"},
    {35, "Transport   głosu     : ", 30, &kChannelVoipAudioTransport, S::Transports, "VoATra"},
    {36, "Identyfikator kanału  : ", 22, &kChannelVoipId, S::Text, "VoIPID"},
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
  return std::string(r.label) + ChannelItemValue(r, static_cast<std::uint16_t>(c));
}

std::string ChannelItemValue(const ChannelItemRow& r, std::uint16_t c) {
  const record::Place p{c};
  switch (r.show) {
    case S::Text: return record::GetText(*r.field, p);
    case S::Mac:
    case S::Ip4:
    case S::Ip6: {
      std::uint8_t b[16] = {};
      if (r.field->AddressBytes() <= sizeof b) (void)record::ReadBytes(*r.field, p, b);
      return r.show == S::Mac ? MacToStr(b) : r.show == S::Ip4 ? IPv4ToStr(b) : IPv6ToStr(b);
    }
    default: break;
  }
  const std::int64_t n = record::GetNumber(*r.field, p);
  switch (r.show) {
    case S::Decimal: return std::to_string(n);
    case S::Seconds: return std::to_string(n) + " s";
    // Only the stored value 1 means "Tak" for the compression switches; any other value not 0
    // does for the caller-number switches.
    case S::FlagOne: return YesNo(n == 1);
    case S::FlagNonZero: return YesNo(n != 0);
    case S::Checks: return BitNames(kVoipCheckBits, static_cast<std::uint32_t>(n), "", " ");
    case S::Transports: return BitNames(kVoipTransportBits, static_cast<std::uint32_t>(n), "", " ");
    case S::ControlMode: return NameOrNumber(kChannelControlModeTexts, static_cast<int>(n));
    case S::Pairing: return NameOrNumber(kChannelPabxPairingTexts, static_cast<int>(n));
    case S::K5Line: return "Port " + ZeroPad(static_cast<int>(n) + 1, 3);
    case S::Dsp: return NameOrNumber(kChannelDspFunctionsTexts, static_cast<int>(n));
    case S::VoipProtocol: return NameOrNumber(kChannelVoipProtocolTexts, static_cast<int>(n));
    default: return {};
  }
}

}  // namespace orv
