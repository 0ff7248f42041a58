// Feeds a K6 unit's SIP decoder a run of records as its link would hand them over: the first byte
// chooses the layout (VoIP lines and where they start, out-of-range values included), then each
// record is a kind byte, a 16-bit length (low byte first) and its bytes:
//   kind % 4 == 0: a SIP message (bit 4: sent) through AddData, with its report bits handled as
//                  the link handles them (ports named, an ended call cleared);
//   kind % 4 == 1: an RTP packet for line (kind >> 3) through RTPCheckSync, its header taken
//                  apart as the link does; one shorter than its header is dropped;
//   kind % 4 == 2: a lost-stream report (bit 4: sent) through RTPAddLostInfo;
//   kind % 4 == 3: time passes (kind >> 2 seconds) and timed-out calls are ended.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/UChannelState.h"
#include "k6/USIPDecod.h"
#include "tests/support/TestSupport.h"

using namespace orv;

namespace {

test::ManualClock* gClock = nullptr;

void HandleEnd(TSIPDecod& d) {
  const std::uint8_t v = d.GetDispChan();
  if ((d.GetDispCod() & kSipDispCallEnd) && d.GetCallActivity(v)) d.SIPClear(v);
  d.ClrDispCod(255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static test::ManualClock clock;
  gClock = &clock;
  if (size < 1) return 0;
  TSIPDecod d;
  d.Instance = static_cast<std::uint8_t>((data[0] & 7) + 1);
  d.VoOffset = static_cast<std::uint8_t>((data[0] >> 3) & 7) * 5;
  d.VoCount = static_cast<std::uint8_t>(data[0] >> 6 == 3 ? 40 : (data[0] >> 6) * 12);
  d.OnReadUserId = [](std::uint8_t, std::uint8_t ch) {
    return ch % 3 == 0 ? std::string("*") : std::to_string(100 + ch);
  };
  d.OnReadLocIp4 = [](std::uint8_t, std::uint8_t ch) { return ch % 2 ? std::string("127.0.0.1") : std::string(); };
  d.OnEvent = [](std::uint8_t, std::uint32_t, std::uint16_t) {};
  std::vector<std::uint8_t> buf;  // the record copied out, so a read past it is seen
  std::size_t at = 1;
  while (at + 3 <= size) {
    const std::uint8_t kind = data[at];
    std::size_t len = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
    at += 3;
    if (len > size - at) len = size - at;
    if (len > 2048) len = 2048;
    buf.assign(data + at, data + at + len);
    at += len;
    const bool tx = kind & 16;
    switch (kind % 4) {
      case 0:
        if (d.AddData(buf.data(), static_cast<std::uint16_t>(len ? len - 1 : 0),
                      static_cast<std::uint16_t>(len), tx))
          HandleEnd(d);
        break;
      case 1: {
        if (len < 12) break;
        const std::size_t h = 12 + 4 * (buf[0] & 0x0F);
        if (len < h) break;
        const std::uint16_t seq = static_cast<std::uint16_t>(buf[2] << 8 | buf[3]);
        const std::uint32_t stamp = std::uint32_t(buf[4]) << 24 | std::uint32_t(buf[5]) << 16 |
                                    std::uint32_t(buf[6]) << 8 | buf[7];
        std::vector<std::uint8_t> payload(buf.begin() + static_cast<std::ptrdiff_t>(h), buf.end());
        (void)d.RTPCheckSync(payload.data(), static_cast<std::uint16_t>(payload.size()),
                             static_cast<std::uint8_t>(kind >> 3), buf[1], seq, stamp, tx);
        d.ClrDispCod(kSipDispCallStart);
        break;
      }
      case 2:
        (void)d.RTPAddLostInfo(buf.data(), static_cast<std::uint16_t>(len ? len - 1 : 0),
                               static_cast<std::uint16_t>(len), tx);
        d.ClrDispCod(kSipDispRtpPort1 | kSipDispRtpPort2);
        break;
      default:
        gClock->Advance(1000u * (kind >> 2));
        while (d.Temporary()) {
          d.SIPClear(d.GetDispChan());
          d.ClrDispCod(255);
        }
        break;
    }
  }
  ClearChannelState();
  return 0;
}
