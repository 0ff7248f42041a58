// Octets that come from the P7 driver: its replies to read requests, and the module octet stream
// in which the frames are found and handled. The first octet picks the path; none may read
// outside its input, register a module or touch a channel out of range, or loop without end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/URecordingSettings.h"
#include "core/USystemStatus.h"
#include "k6/UP7.h"
#include "k6/UP7Driver.h"
#include "platform/DeviceIo.h"
#include "tests/support/TestSupport.h"

using namespace orv;

namespace {

// Hands out the input as replies: a length octet says how many octets the call returns; the
// input's end fails the call.
class FuzzDriver final : public IDevice {
 public:
  explicit FuzzDriver(ByteSpan* rest) : rest_(rest) {}
  bool Control(std::uint32_t, const std::uint8_t*, std::size_t, std::uint8_t* out,
               std::size_t outLen, std::size_t& returned) override {
    returned = 0;
    if (rest_->empty()) return false;
    const std::size_t n = std::min<std::size_t>((*rest_)[0] % (outLen + 1), rest_->size() - 1);
    std::memcpy(out, rest_->data() + 1, n);
    *rest_ = rest_->subspan(1 + n);
    returned = n;
    return true;
  }

 private:
  ByteSpan* rest_;
};

void Ignore(std::uint8_t, std::uint32_t, std::uint16_t, const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static test::ManualClock* clock = new test::ManualClock(45000.0, 1000);
  (void)clock;
  const std::uint8_t which = data[0] % 3;
  const std::uint8_t first = data[1];
  data += 2;
  size -= 2;

  if (which == 0) {
    const std::vector<std::uint8_t> reply(data, data + size);  // exactly the octets
    const P7Reply r = ParseP7Reply(reply);
    if (r.data.size() > kP7MaxReplyData) __builtin_trap();
    if (!r.data.empty() && (r.data.data() < reply.data() + 1 ||
                            r.data.data() + r.data.size() > reply.data() + reply.size()))
      __builtin_trap();
    return 0;
  }

  // Two modules known and active, the second near the top of the channels.
  for (std::uint8_t m = 1; m <= kRecP7Modules; ++m) SetP7ModuleId(m, 0);
  for (std::uint16_t ch = 1; ch <= 256; ++ch) SetP7LineState(ch, 0);
  SetP7ModuleId(1, 0x123);
  SetP7ModuleActive(1, 1);
  SetP7ModuleFirstChannel(1, first);
  SetP7ModuleId(2, 0x001);
  SetP7ModuleActive(2, 1);
  SetP7ModuleFirstChannel(2, 250);

  TP7Core core;
  core.OnSystemEvent = &Ignore;
  if (which == 1) {
    std::vector<std::uint8_t> stream(data, data + size);
    std::size_t pos = 0;
    while (pos < stream.size()) {  // in pieces, as reads split it
      const std::size_t piece = 1 + stream[pos] % 16;
      const std::size_t n = std::min(piece, stream.size() - pos);
      core.HandleOctets(ByteSpan(stream.data() + pos, n));
      pos += n;
    }
    return 0;
  }

  ByteSpan rest(data, size);
  RegisterDevice(kP7DeviceName, [&rest] { return std::make_unique<FuzzDriver>(&rest); });
  core.Begin();
  std::uint8_t buf[kP7ReadCapacity];
  const std::size_t cap = 8 + first % (sizeof buf - 7);
  const std::size_t n = core.ReadP7Bytes(buf, cap);
  if (n > cap) __builtin_trap();
  core.HandleOctets(ByteSpan(buf, n));
  core.End();
  RegisterDevice(kP7DeviceName, nullptr);
  return 0;
}
