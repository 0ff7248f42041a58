// A local recording file holding anything, as a process that ended while recording (or a damaged
// disk) leaves it: its header is read, repaired from the file's size when it still describes a
// ring, planned and copied; nothing is read past the file, the copy never claims more than the
// plan, and a repaired header always plans.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "billing/URecordingImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  SetRingCopyPauseMs(0);
  const int fd = ::memfd_create("ring", MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  if (size && !PwriteFully(fd, data, size, 0)) __builtin_trap();
  TRecFileHeader header;
  const bool read = ReadRingHeader(fd, header);
  if (read != (size >= kRecFileHeaderSize)) __builtin_trap();
  if (read) {
    const bool keepTail = (data[0] & 1) != 0;
    const std::uint16_t seconds = static_cast<std::uint16_t>(data[1] | data[2] << 8);
    for (int pass = 0; pass < 2; ++pass) {
      TRingPlan plan;
      const bool planned = PlanRingCopy(header, keepTail, seconds, plan);
      if (planned) {
        std::uint64_t copied = 0;
        const bool whole = CopyRingAudio(fd, plan, [&](std::span<const std::uint8_t> piece) {
          copied += piece.size();
          return true;
        });
        if (copied > plan.Available || (whole && copied != plan.Available)) __builtin_trap();
      }
      if (pass == 1) {
        // A repaired header describes the bytes that are there.
        if (!planned || (!header.Wrapped && header.Used > size)) __builtin_trap();
        break;
      }
      if (!RepairRingHeader(header, size)) break;
    }
  }
  ::close(fd);
  return 0;
}
