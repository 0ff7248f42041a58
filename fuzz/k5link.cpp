// Bytes that come from a K5 recorder: reply frames checked by the exchange, the USB driver's
// read answers, and (on the simulator's side) request frames. The first byte picks the decoder;
// none may read outside its input, write outside its buffer, or loop without end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "fuzz/FuzzUsb.h"
#include "k5/UK5Frame.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "platform/DeviceIo.h"
#include "tests/peers/K5Sim.h"
#include "tests/support/TestSupport.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t which = data[0] % 3;
  const std::uint8_t b1 = data[1];
  const std::uint8_t cmd = data[2];
  const std::uint8_t seqByte = data[3];
  data += 4;
  size -= 4;

  if (which == 0) {
    TK5SeqState seq{seqByte, (seqByte & 1) != 0};
    std::vector<std::uint8_t> reply(data, data + size);  // exactly the bytes, for the sanitizers
    std::uint8_t out[255];
    std::size_t n = 0;
    (void)CheckK5Reply(reply.data(), reply.size(), b1, cmd, seq, out, cmd % 256, &n);
    if (n > sizeof out) __builtin_trap();
    return 0;
  }

  if (which == 1) {
    // Time moves only when the link waits, so a read that never gathers enough still ends.
    static test::ManualClock* clock = [] {
      auto* c = new test::ManualClock(45000.0 + 1000 / 86400000.0, 1000);
      SetLinkWaitHook([c](int, std::uint32_t ms) {
        c->Advance(ms == 0 ? 1 : ms);
        return 0;
      });
      InitK5InstanceStates();
      return c;
    }();
    (void)clock;
    fuzz::UsbAnswers a{data, size, 0};
    RegisterDevice(kK5UsbDeviceName,
                   [&a] { return std::make_unique<fuzz::FuzzUsb>(&a, fuzz::UsbAnswerForm::Raw); });
    if (K5OpenUsb(1)) {
      std::vector<std::uint8_t> buf(1 + b1 % 64);
      const std::size_t got = K5UsbReadFrame(1, buf.data(), buf.size(), 1 + cmd, seqByte);
      if (got > buf.size()) __builtin_trap();
    }
    K5CloseUsb(1);
    RegisterDevice(kK5UsbDeviceName, nullptr);
    return 0;
  }

  peers::K5SimRecorder rec;
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t piece = 1 + (size - pos > 1 ? data[pos] % (size - pos) : 0);
    (void)rec.Feed(data + pos, piece);
    pos += piece;
  }
  return 0;
}
