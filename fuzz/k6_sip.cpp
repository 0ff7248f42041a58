// Feeds a K6 unit's SIP decoder a run of records as its link would hand them over: the first byte
// chooses the layout (VoIP lines and where they start, out-of-range values included), then each
// record is a kind byte, a 16-bit length (low byte first) and its bytes:
//   kind % 4 == 0: a SIP message (bit 4: sent) through AddData (its SDP's ports, profile and
//                  payload names included), with its report bits handled as the link handles them
//                  (ports named, an ended call's window flushed and the line cleared);
//   kind % 4 == 1: a datagram for line (kind >> 3) as the unit copies it: what ReadRtpHeader takes
//                  for RTP goes through RTPCheckSync (its SSRC telling streams apart), and every
//                  block it releases is taken; bit 2 hands it over as the other direction;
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

void TakeBlocks(TSIPDecod& d, std::uint8_t line) {
  while (const std::uint16_t n = d.RTPNextBlock(line))
    if (n > kSipAudioBlock) __builtin_trap();
}

void HandleEnd(TSIPDecod& d) {
  const std::uint8_t v = d.GetDispChan();
  if ((d.GetDispCod() & kSipDispCallEnd) && d.GetCallActivity(v)) {
    d.RTPFlush(v);
    TakeBlocks(d, v);
    d.SIPClear(v);
  }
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
        TRtpHeader h;
        if (!ReadRtpHeader(buf.data(), static_cast<std::uint16_t>(len), h)) break;
        if (h.PayloadAt + h.PayloadLen > len) __builtin_trap();
        // The payload copied out on its own, so a read past it is seen.
        std::vector<std::uint8_t> payload(buf.begin() + h.PayloadAt, buf.begin() + h.PayloadAt + h.PayloadLen);
        const std::uint8_t line = static_cast<std::uint8_t>(kind >> 3);
        if (d.RTPCheckSync(payload.data(), h.PayloadLen, line, h.Pay, h.Sequ, h.Stamp, h.Ssrc, (kind & 4) != 0))
          TakeBlocks(d, line);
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
          d.RTPFlush(d.GetDispChan());
          TakeBlocks(d, d.GetDispChan());
          d.SIPClear(d.GetDispChan());
          d.ClrDispCod(255);
        }
        break;
    }
  }
  ClearChannelState();
  return 0;
}
