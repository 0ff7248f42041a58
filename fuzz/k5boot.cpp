// Bytes that come from a K5 recorder during maintenance: memory-card replies and write
// acknowledgements, the card header, the boot loader's answers and (on the simulator's side)
// boot loader lines and memory frames. The first byte picks the path; none may read outside its
// input, write outside its buffer, or loop without end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "fuzz/FuzzUsb.h"
#include "k5/UK5Boot.h"
#include "k5/UK5Inst.h"
#include "k5/UK5Link.h"
#include "k5/URejInst.h"
#include "platform/DeviceIo.h"
#include "tests/peers/K5Sim.h"
#include "tests/support/TestSupport.h"

using namespace orv;

namespace {

void Setup() {
  static bool done = [] {
    // Time moves only when the link waits, so a read that never gathers enough still ends.
    auto* c = new test::ManualClock(45000.0 + 1000 / 86400000.0, 1000);
    SetLinkWaitHook([c](int, std::uint32_t ms) {
      c->Advance(ms == 0 ? 1 : ms);
      return 0;
    });
    InitK5InstanceStates();
    ClearK5InstTable();
    (void)UpdateK5InstRec(1, [](TK5InstRec& r) { r.LinkKind = kLinkUsb; });
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t which = data[0] % 4;
  const std::uint8_t arg = data[1];
  data += 2;
  size -= 2;

  if (which == 0) {
    std::vector<std::uint8_t> reply(data, data + size);  // exactly the bytes, for the sanitizers
    TK5SeqState seq{arg, (arg & 1) != 0};
    (void)CheckK5MemReply(reply.data(), reply.size(), (arg & 2) ? kK5MemWrite : kK5MemRead, seq);
    (void)CheckK5MemWriteAck(reply.data(), reply.size(), static_cast<std::uint16_t>(arg * 257),
                             seq);
    (void)K5BootAccepted(reply.data(), reply.size());
    std::vector<std::uint8_t> block(kK5CardBlockSize, 0);
    if (!reply.empty())
      std::memcpy(block.data(), reply.data(), std::min(reply.size(), block.size()));
    std::uint32_t freeRecs = 0, used = 0;
    if (K5CardSpaceFromHeader(block.data(), freeRecs, used) == 0 && (freeRecs | used) != 0)
      __builtin_trap();
    return 0;
  }

  if (which == 1 || which == 2) {
    Setup();
    fuzz::UsbAnswers a{data, size, 0};
    RegisterDevice(kK5UsbDeviceName,
                   [&a] { return std::make_unique<fuzz::FuzzUsb>(&a, fuzz::UsbAnswerForm::Counted); });
    if (which == 1) {
      std::vector<std::uint8_t> block(kK5CardBlockSize, arg);
      std::vector<std::uint8_t> dest(kK5CardBlockSize, 0);
      (void)K5MemBlockIo(1, arg & 1, arg, block.data(), dest.data(), (arg & 2) != 0);
    } else {
      K5FirmwareUpdate(1, (arg & 1) != 0);
    }
    K5CloseLinks(1);
    RegisterDevice(kK5UsbDeviceName, nullptr);
    return 0;
  }

  // The simulator's side: boot loader lines, memory frames and raw block data in pieces.
  peers::K5SimRecorder rec;
  rec.EnableBootLoader(true);
  rec.SetBootLoader((arg & 1) != 0);
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t piece = 1 + (size - pos > 1 ? data[pos] % (size - pos) : 0);
    (void)rec.Feed(data + pos, piece);
    pos += piece;
  }
  return 0;
}
