#pragma once
// The text lines of the monitor windows, built from what the feeds hand over: a raw LAN frame
// decoded into one line (addresses, kind, IPv4, TCP and UDP ports, SIP and RTP payloads, the data),
// an RTP packet's line, the SIP packet's head line, and the column rows of the finished-recording
// and call-record monitors. Pure functions without Qt: the windows add colour and the clock's
// stamp, the fuzz target and the benchmark call them directly.
//
// Texts are UTF-8; the bytes of frames and of the records' short strings are Windows-1250 and are
// converted here, after they have been cut to their columns.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteOrder.h"
#include "core/DateTime.h"
#include "k5/UCallQueue.h"
#include "k6/URecordingSlots.h"

namespace orv {

// The windows' own packet buffer: a longer packet is cut to it by the feed.
inline constexpr std::size_t kMonitorPacketBytes = 2047;
// Bit 14 of a packet's info word: the unit sent it.
inline constexpr std::uint16_t kMonitorInfoTransmit = 0x4000;

// The date and time of a line: "yyyy-mm-dd hh:mm:ss".
std::string MonitorStamp(TDateTime t);

// ---- the RAW window ----------------------------------------------------------------------------

// What the filter list tells apart. A UDP or TCP frame whose payload is SIP or RTP has that kind.
enum class RawKind : std::uint8_t { None, Udp, Tcp, Sip, Rtp };
enum class RawColour : std::uint8_t { Blue, Green, Purple, Black, Maroon };

struct TRawFrameLine {
  std::string text;
  RawColour colour = RawColour::Blue;
  RawKind kind = RawKind::None;
  // The texts the filters compare; empty where the frame has no such field.
  std::string dstMac, srcMac;
  std::string srcIp, dstIp;
  std::string srcPort, dstPort;
};

// One frame (its bytes as the feed copied them) into its line. Every header field is read only
// when all its bytes are there: at the first that is not, decoding stops and the data shown are
// the bytes from there on.
TRawFrameLine DecodeRawFrame(ByteSpan frame, bool transmit, std::string_view stamp);

// The codec name the RAW window gives an RTP payload type (low 7 bits), with its trailing blank;
// empty for a type without a name.
std::string_view RtpCodecName(std::uint8_t payloadType);

// The tool bar's filters. list: 0 "---", 1 "UDP", 2 "TCP", 3 "SIP", 4 "RTP".
struct TRawFilter {
  bool byMac = false, byIp = false, byPort = false;
  std::string mac, ip, port;
  int list = 0;
};
// Exact text comparisons, case included.
bool RawFramePasses(const TRawFrameLine& line, const TRawFilter& filter);

// ---- the SIP and RTP windows -------------------------------------------------------------------

// Windows-1250 text as it came (a SIP message, a trace piece) to UTF-8, its CR LF and lone CR
// turned into line breaks.
std::string AnsiTextLines(std::string_view ansi);

// "Komunikat SIP TX: yyyy-mm-dd hh:mm:ss"
std::string SipPacketHead(bool transmit, std::string_view stamp);
// A SIP packet's bytes as text (AnsiTextLines).
std::string SipPacketText(ByteSpan packet);
// "Pakiet RTP RX: <stamp> Len=00AC Stat=80 PayLoad=G.711A Seq=0001 TStamp=000000A0"; the fields
// whose bytes the packet lacks are left out.
std::string RtpPacketLine(ByteSpan packet, bool transmit, std::string_view stamp);

// ---- the Rec and Bil windows -------------------------------------------------------------------

// A record's two lines: the column titles (each padded with "_" to its value's width) and the
// values, each column followed by one blank.
struct TMonitorRow {
  std::string header;
  std::string data;
};
TMonitorRow RecMonitorRow(const TRecordingSlot& slot, std::string_view stamp);
// packedDigits: the text setting special_pack_dtmf, under which NumerWybrany holds packed digits.
TMonitorRow BilMonitorRow(const TPendingCallSlot& entry, std::string_view stamp, bool packedDigits);
// The "Rm" column's two characters of a TypRozmowy code.
std::string_view CallTypeMark(std::uint8_t typRozmowy);

// ---- the system-phone trace window --------------------------------------------------------------

// The lines of one read of the system-phone trace. The block counts up to its first zero byte and
// its first byte is not shown; from the second byte on, each group of six bytes whose start lies
// within the block gives a line: "$XX " for each byte, then each byte as its character (from 32
// on) or ".". A group that runs past the bytes read shows zero bytes.
std::vector<std::string> SystemPhoneLines(std::string_view read);

}  // namespace orv
