#include "ui/dialogs/UMonitorLines.h"

#include <algorithm>
#include <array>

#include "core/Ansi.h"
#include "core/UConvert.h"

namespace orv {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// At least `digits` upper-case hexadecimal digits.
std::string Hex(std::uint32_t v, int digits) {
  std::string s;
  do {
    s.insert(s.begin(), kHexDigits[v & 15]);
    v >>= 4;
  } while (v != 0);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return s;
}

std::string MacText(ByteSpan f, std::size_t at) {
  std::string s;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i) s += '-';
    s += Hex(f[at + i], 2);
  }
  return s;
}

std::string Ip4Text(ByteSpan f, std::size_t at) {
  std::string s;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i) s += '.';
    s += std::to_string(f[at + i]);
  }
  return s;
}

// ---- Ethernet types --------------------------------------------------------------------------

struct EtherTypeName {
  std::uint16_t first, last;
  const char* text;
};
// The types that only get a name; 0x0800 and 0x8100 are decoded further.
constexpr EtherTypeName kEtherTypes[] = {
    {0x0806, 0x0806, "ARP "},        {0x0808, 0x0808, "FR ARP "},      {0x6559, 0x6559, "Raw FR "},
    {0x8035, 0x8035, "Rev ARP "},    {0x809B, 0x809B, "Appletalk "},   {0x814C, 0x814C, "SNMP "},
    {0x823E, 0x8240, "Adv EncSys "}, {0x86DD, 0x86DD, "IPv6 "},        {0x876B, 0x876B, "TCP/IP Compr "},
    {0x876C, 0x876C, "IP Aut Sys "}, {0x880B, 0x880B, "PPP "},         {0x8847, 0x8847, "MPLS Uni "},
    {0x8848, 0x8848, "MPLS Mul "},   {0x8863, 0x8863, "PPPoE Dis Stag "}, {0x8864, 0x8864, "PPPoE Ses Stag "},
    {0x9000, 0x9000, "Loop "},
};
constexpr std::uint16_t kTypeIpv4 = 0x0800;
constexpr std::uint16_t kTypeVlan = 0x8100;
constexpr std::uint16_t kLastIeee8023Length = 1500;

constexpr std::size_t kEthernetHeader = 14;
constexpr std::size_t kVlanTag = 4;
constexpr std::size_t kIpv4MinHeader = 20;
constexpr std::size_t kUdpHeader = 8;
constexpr std::size_t kTcpHeaderLengthAt = 12;

// IPv4 header fields (offsets from its start).
constexpr std::size_t kIpTotalLength = 2;
constexpr std::size_t kIpProtocol = 9;
constexpr std::size_t kIpSource = 12;
constexpr std::size_t kIpDestination = 16;
constexpr std::uint8_t kIpIhlMask = 0x0F;
constexpr std::uint8_t kProtoIcmp = 1;
constexpr std::uint8_t kProtoTcp = 6;
constexpr std::uint8_t kProtoUdp = 17;

// 802.1Q tag control: priority in the top 3 bits, VLAN id in the low 12.
constexpr unsigned kVlanPriorityShift = 13;
constexpr std::uint16_t kVlanIdMask = 0x0FFF;

// RTP: version in the top two bits of byte 0, payload type in the low 7 bits of byte 1.
constexpr std::uint8_t kRtpVersionMask = 0xC0;
constexpr std::uint8_t kRtpVersion2 = 0x80;
constexpr std::uint8_t kRtpPayloadTypeMask = 0x7F;

constexpr std::string_view kSipWords[] = {"REGISTER", "INVITE", "ACK",    "CANCEL", "BYE",       "OPTIONS",
                                          "PRACK",    "INFO",   "NOTIFY", "REFER",  "SUBSCRIBE", "SIP/2.0"};

bool IsSip(ByteSpan payload) {
  for (std::string_view w : kSipWords) {
    if (payload.size() < w.size()) continue;
    if (std::string_view(reinterpret_cast<const char*>(payload.data()), w.size()) == w) return true;
  }
  return false;
}

// Version 2; the payload type byte must be there too, or there is no codec to name.
bool IsRtp(ByteSpan payload) { return payload.size() >= 2 && (payload[0] & kRtpVersionMask) == kRtpVersion2; }

struct RtpName {
  std::uint8_t type;
  const char* text;
};
// The static payload types of the RTP audio/video profile.
constexpr RtpName kRtpNames[] = {{0, "PCMU "},  {3, "GSM "},  {4, "G723 "},  {5, "DVI4 "}, {6, "DVI4 "},
                                 {7, "LPC "},   {8, "PCMA "}, {9, "G722 "},  {10, "L16 "}, {11, "L16 "},
                                 {12, "QCELP "}, {13, "CN "}, {14, "MPA "},  {15, "G728 "}, {16, "DVI4 "},
                                 {17, "DVI4 "}, {18, "G729 "}};

// The RTP window names three payload bytes (the marker bit included).
struct RtpWindowName {
  std::uint8_t byte;
  const char* text;
};
constexpr RtpWindowName kRtpWindowNames[] = {{0, "G.711Mu"}, {8, "G.711A"}, {18, "G.729A"}};

enum class Display : std::uint8_t { Hex, Text };

// Column titles and widths of the two record windows.
struct ColumnValue {
  const char* title;
  std::string value;  // Windows-1250 bytes
};

TMonitorRow BuildRow(const ColumnValue* columns, std::size_t count) {
  TMonitorRow row;
  for (std::size_t i = 0; i < count; ++i) {
    std::string title = columns[i].title;
    if (title.size() < columns[i].value.size()) title.append(columns[i].value.size() - title.size(), '_');
    row.header += title;
    row.header += ' ';
    row.data += columns[i].value;
    row.data += ' ';
  }
  row.data = FromAnsi(row.data);
  return row;
}

std::string Fixed(std::string_view ansi, std::uint8_t width) { return StrFixLen(ansi, width, ' '); }
std::string Padded(std::int32_t v, std::uint8_t width, char fill = ' ') { return IntToStrPad(v, width, fill); }
std::string Stamp(TDateTime t) { return MonitorStamp(t); }

}  // namespace

std::string MonitorStamp(TDateTime t) { return FormatShortDate(t) + ' ' + FormatLongTime(t); }

std::string_view RtpCodecName(std::uint8_t payloadType) {
  const std::uint8_t pt = payloadType & kRtpPayloadTypeMask;
  for (const auto& n : kRtpNames)
    if (n.type == pt) return n.text;
  return {};
}

TRawFrameLine DecodeRawFrame(ByteSpan f, bool transmit, std::string_view stamp) {
  TRawFrameLine out;
  std::string& s = out.text;
  s = transmit ? "Pakiet TX: " : "Pakiet RX: ";
  s += stamp;
  s += "  ";
  std::size_t shown = f.size();
  std::size_t data = 0;  // where the data part starts: where decoding stopped
  Display display = Display::Hex;

  // Decoding runs as far as the bytes go; each step returns when the next field is cut.
  [&] {
    if (!FieldFits(shown, 0, kEthernetHeader)) return;
    out.dstMac = MacText(f, 0);
    out.srcMac = MacText(f, 6);
    const std::uint16_t type = LoadBe16(f, 12);
    s += out.dstMac + ' ' + out.srcMac + ' ' + Hex(type, 4) + ' ';
    data = kEthernetHeader;

    std::size_t ip = 0;  // where an IPv4 header starts, 0 for none
    if (type <= kLastIeee8023Length) {
      s += "IEEE802.3 ";
    } else if (type == kTypeIpv4) {
      ip = kEthernetHeader;
    } else if (type == kTypeVlan) {
      s += "IEEE 802.1Q/p ";
      if (!FieldFits(shown, kEthernetHeader, 2)) return;
      const std::uint16_t tci = LoadBe16(f, kEthernetHeader);
      s += "P=" + std::to_string(tci >> kVlanPriorityShift) + ' ';
      s += "VLAN=" + std::to_string(tci & kVlanIdMask) + ' ';
      // A tag whose inner type is not IPv4 shows the bytes from the tag on.
      if (FieldFits(shown, kEthernetHeader + 2, 2) && LoadBe16(f, kEthernetHeader + 2) == kTypeIpv4)
        ip = kEthernetHeader + kVlanTag;
    } else {
      for (const auto& t : kEtherTypes)
        if (type >= t.first && type <= t.last) {
          s += t.text;
          break;
        }
    }
    if (ip == 0 || !FieldFits(shown, ip, kIpv4MinHeader)) return;

    const std::size_t ihl = static_cast<std::size_t>(f[ip] & kIpIhlMask) * 4;
    const std::uint16_t total = LoadBe16(f, ip + kIpTotalLength);
    s += "IPv4 Len=" + std::to_string(total) + ' ';
    out.srcIp = Ip4Text(f, ip + kIpSource);
    out.dstIp = Ip4Text(f, ip + kIpDestination);
    // Ethernet padding after the IPv4 packet is not shown.
    if (ip + total < shown) shown = ip + total;
    std::size_t at = ip + ihl;
    const std::uint8_t proto = f[ip + kIpProtocol];
    if (proto == kProtoIcmp) {
      s += "ICPM From:" + out.srcIp + " To:" + out.dstIp + ' ';
    } else if ((proto == kProtoTcp || proto == kProtoUdp) && FieldFits(shown, at, 4)) {
      out.kind = proto == kProtoTcp ? RawKind::Tcp : RawKind::Udp;
      out.srcPort = std::to_string(LoadBe16(f, at));
      out.dstPort = std::to_string(LoadBe16(f, at + 2));
      s += proto == kProtoTcp ? "TCP " : "UDP ";
      s += "From:" + out.srcIp + ':' + out.srcPort + " To:" + out.dstIp + ':' + out.dstPort + ' ';
    }
    data = at;
    if (out.kind == RawKind::Udp) {
      if (!FieldFits(shown, at, kUdpHeader)) return;
      s += "ULen=" + std::to_string(LoadBe16(f, at + 4)) + ' ';
      at += kUdpHeader;
      data = at;
      out.colour = RawColour::Green;
      const ByteSpan payload = f.subspan(at, shown - at);
      if (IsSip(payload)) {
        s += "SIP ";
        out.kind = RawKind::Sip;
        out.colour = RawColour::Purple;
        display = Display::Text;
      } else if (IsRtp(payload)) {
        s += "RTP ";
        s += RtpCodecName(payload[1]);
        out.kind = RawKind::Rtp;
        out.colour = RawColour::Black;
      }
    } else if (out.kind == RawKind::Tcp) {
      if (!FieldFits(shown, at + kTcpHeaderLengthAt, 1)) return;
      at += static_cast<std::size_t>(f[at + kTcpHeaderLengthAt] >> 4) * 4;
      data = at;
      out.colour = RawColour::Maroon;
      if (at <= shown && IsSip(f.subspan(at, shown - at))) {
        s += "SIP ";
        out.kind = RawKind::Sip;
        out.colour = RawColour::Purple;
        display = Display::Text;
      }
    }
  }();

  std::string bytes;
  for (std::size_t i = data; i < shown; ++i) {
    const std::uint8_t b = f[i];
    if (display == Display::Hex) {
      bytes += kHexDigits[b >> 4];
      bytes += kHexDigits[b & 15];
    } else {
      bytes += (b >= 32 && b <= 127) ? static_cast<char>(b) : '.';
    }
  }
  s += bytes;
  return out;
}

bool RawFramePasses(const TRawFrameLine& line, const TRawFilter& filter) {
  if (filter.byMac && filter.mac != line.dstMac && filter.mac != line.srcMac) return false;
  if (filter.byIp && filter.ip != line.srcIp && filter.ip != line.dstIp) return false;
  if (filter.byPort && filter.port != line.srcPort && filter.port != line.dstPort) return false;
  static constexpr RawKind kListKinds[] = {RawKind::None, RawKind::Udp, RawKind::Tcp, RawKind::Sip, RawKind::Rtp};
  if (filter.list >= 1 && filter.list <= 4 && line.kind != kListKinds[filter.list]) return false;
  return true;
}

std::string SipPacketHead(bool transmit, std::string_view stamp) {
  std::string s = transmit ? "Komunikat SIP TX: " : "Komunikat SIP RX: ";
  s += stamp;
  return s;
}

std::string AnsiTextLines(std::string_view in) {
  std::string ansi;
  ansi.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r') {
      ansi += '\n';
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      ansi += in[i];
    }
  }
  return FromAnsi(ansi);
}

std::string SipPacketText(ByteSpan packet) {
  return AnsiTextLines(std::string_view(reinterpret_cast<const char*>(packet.data()), packet.size()));
}

std::string RtpPacketLine(ByteSpan p, bool transmit, std::string_view stamp) {
  std::string s = transmit ? "Pakiet RTP TX: " : "Pakiet RTP RX: ";
  s += stamp;
  s += " Len=" + Hex(static_cast<std::uint32_t>(p.size()), 4);
  if (p.size() < 1) return s;
  s += " Stat=" + Hex(p[0], 2);
  if (p.size() < 2) return s;
  s += " PayLoad=";
  const char* name = nullptr;
  for (const auto& n : kRtpWindowNames)
    if (n.byte == p[1]) name = n.text;
  s += name != nullptr ? std::string(name) : Hex(p[1], 2);
  if (!FieldFits(p.size(), 2, 2)) return s;
  s += " Seq=" + Hex(LoadBe16(p, 2), 4);
  if (!FieldFits(p.size(), 4, 4)) return s;
  s += " TStamp=" + Hex(LoadBe32(p, 4), 8);
  return s;
}

std::string_view CallTypeMark(std::uint8_t t) {
  static constexpr std::array<std::string_view, 20> kMarks = {
      " O", " I", "_O", "_I", " o", " i", "_o", "_i", " O", " I",
      "_O", "_I", "NG", "KM", "IN", "NT", "SR", "PU", "LO", "WL"};
  return t < kMarks.size() ? kMarks[t] : std::string_view("??");
}

TMonitorRow RecMonitorRow(const TRecordingSlot& r, std::string_view stamp) {
  const TSignalRecord& g = r.Signal;
  const ColumnValue columns[] = {
      {"Czas_systemowy_____", std::string(stamp)},
      {"Link ", Padded(r.PairingNumber, 5)},
      {"Ch_", Padded(r.Channel, 3)},
      {"ACO", Padded(r.K5Line, 3)},
      {"AssNR___________", Fixed(r.ChannelNumber.Raw(), 16)},
      {"AssCO_Nm", Fixed(r.CtiLine.Raw(), 8)},
      {"AC", Hex(r.PairingMode, 2)},
      {"Size_", Padded(r.RecordedSamples / 8000, 5, '0')},
      {"Data_i_czas________", Stamp(r.StartTime)},
      {"M", r.MailFlag != 0 ? "Y" : "N"},
      {"Ri", Hex(r.RingCount, 2)},
      {"ACLIP___________", Fixed(r.Clip.Raw(), 16)},
      {"SDTMF___________", Fixed(r.Dtmf.Raw(), 16)},
      {"TEI", Padded(g.Tei, 3)},
      {"CRV__", Padded(g.Crv, 5)},
      {"D", g.CrvFlag != 0 ? "I" : "O"},
      {"Ch", Padded(g.BChannel, 2)},
      {"K", g.Incoming != 0 ? "I" : "O"},
      {"Called__________", Fixed(g.CalledNumber.Raw(), 16)},
      {"Calling_________", Fixed(g.CallingNumber.Raw(), 16)},
      {"Connected_______", Fixed(g.ConnectedNumber.Raw(), 16)},
  };
  return BuildRow(columns, std::size(columns));
}

TMonitorRow BilMonitorRow(const TPendingCallSlot& e, std::string_view stamp, bool packedDigits) {
  const TRozRecEx& c = e.Record;
  const std::string dialled = packedDigits ? BCDToNumber(c.NumerWybrany.Raw()) : std::string(c.NumerWybrany.Raw());
  const ColumnValue columns[] = {
      {"Czas_systemowy_____", std::string(stamp)},
      {"Link ", Padded(e.PairingNumber, 5)},
      {"P", Hex(c.Profil, 1)},
      {"Rm", std::string(CallTypeMark(c.TypRozmowy))},
      {"Data_i_czas________", Stamp(c.DataRozmowy)},
      {"Lm_", Padded(c.NumerLinii, 3)},
      {"Nazwa_linii_____", Fixed(c.NazwaLinii.Raw(), 16)},
      {"Numer_abonenta__", Fixed(c.NumerAbonenta.Raw(), 16)},
      {"Numer_wybrany_lub_CLIP_________", Fixed(dialled, 31)},
      {"Kod_konta_______", Fixed(c.KodKonta.Raw(), 16)},
      {"Numer_DDI/MSN___", Fixed(c.NumerDDI_MSN.Raw(), 16)},
      {"Czas", Hex(c.CzasTrwania, 4)},
      {"Ri", Hex(c.LicznikDzwonkow, 2)},
      {"CTI___ID", Hex(c.TapiId, 8)},
      {"CTIC", Hex(c.TapiCn, 4)},
  };
  return BuildRow(columns, std::size(columns));
}

std::vector<std::string> SystemPhoneLines(std::string_view read) {
  std::vector<std::string> lines;
  const std::size_t block = std::min(read.find('\0'), read.size());
  // The read's bytes stand in a zeroed buffer: past them, the groups show zeros.
  auto byteAt = [&](std::size_t i) -> std::uint8_t {
    return i < read.size() ? static_cast<std::uint8_t>(read[i]) : 0;
  };
  for (std::size_t start = 0; start < block; start += 6) {
    std::string hex, chars;
    for (std::size_t k = 0; k < 6; ++k) {
      const std::uint8_t b = byteAt(1 + start + k);
      hex += '$';
      hex += Hex(b, 2);
      hex += ' ';
      chars += b >= 32 ? static_cast<char>(b) : '.';
    }
    lines.push_back(hex + FromAnsi(chars));
  }
  return lines;
}

}  // namespace orv
