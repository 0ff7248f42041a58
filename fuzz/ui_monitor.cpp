// Bytes that reach the monitor and trace windows from a K6 unit: raw LAN frames (any length, cut
// to the windows' 2,047-byte buffer as the feed cuts them), RTP packets and system-phone trace
// reads. The first octet picks the decoder and the direction; none may read outside its input.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/dialogs/UMonitorLines.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const ByteSpan rest(data + 1, std::min(size - 1, kMonitorPacketBytes));
  const bool tx = (pick & 0x80) != 0;
  switch (pick & 3) {
    case 0: {
      const TRawFrameLine line = DecodeRawFrame(rest, tx, "2024-01-02 03:04:05");
      TRawFilter f;
      f.byMac = f.byIp = f.byPort = (pick & 4) != 0;
      f.list = (pick >> 3) % 5;
      f.mac = line.srcMac;
      (void)RawFramePasses(line, f);
      break;
    }
    case 1:
      (void)RtpPacketLine(rest, tx, "2024-01-02 03:04:05");
      break;
    case 2:
      (void)SystemPhoneLines(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
      break;
    default:
      (void)SipPacketText(rest);
      break;
  }
  return 0;
}
