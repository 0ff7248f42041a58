// Feeds arbitrary datagrams to the receiver of the K6 LAN link's datagram layer. The input is cut
// into datagrams at each 0xFF 0xFF pair; between them the layer is pumped and its receive ring
// drained, so acknowledgements, repeats, rejections, resynchronisation and a full ring are all
// reached. Nothing it is given may make it read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "k6/UK6Mg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t sent = 0;
  orv::TK6MgProtocol p([&](const std::uint8_t* d, std::size_t n) {
    if (n < orv::kMgHeaderSize || n > orv::kMgHeaderSize + orv::kMgMaxPayloadOut || d[0] != 'M') std::abort();
    sent += n;
  });
  static std::uint8_t out[65536];
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 <= size; ++i) {
    const bool cut = i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFF;
    if (!cut && i + 1 != size) continue;
    const std::size_t end = cut ? i : size;
    (void)p.Receive(data + start, end - start);
    // Some of the datagram goes out again as the server's own stream.
    (void)p.Append(data + start, (end - start) / 2);
    p.Pump(false, 0);
    if ((end - start) & 1) {
      const std::size_t n = p.Drain(out, sizeof out);
      if (n > sizeof out) std::abort();
    }
    start = end + 2;
    i = end + 1;
  }
  if (p.RxBytes() > orv::kMgRxSlots * orv::kMgRxSlotPayload) std::abort();
  return 0;
}
