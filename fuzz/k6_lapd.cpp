// Feeds any bytes to DecodeLapdFrame with any direction and addressing: the first three bytes
// choose direction, trace, the addressing flags, module and carrier channel (out-of-range values
// included), the rest is a run of frames, each a length byte and its octets, decoded one after
// the other on one line so calls go through the tables; a length of 0 moves the manual clock on
// by 13 s instead, so silent terminals expire.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "core/UIsdnCallTable.h"
#include "core/URecordingSettings.h"
#include "core/URecordingState.h"
#include "k6/UChannelRecording.h"
#include "k6/UIsdnTrace.h"
#include "k6/ULapd.h"
#include "tests/support/TestSupport.h"

using namespace orv;

namespace {

std::string gFolder;
test::ManualClock* gClock = nullptr;

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(gFolder, ec);
}

// The tables, the control modes that start and stop recordings, and a folder for the files the
// server opens itself (a primary-rate line without unit recording).
void Setup() {
  static test::ManualClock clock;
  gClock = &clock;
  ClearIsdnCallTables();
  char folder[] = "/tmp/orv_fuzz_lapd_XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  gFolder = std::string(folder) + "/";
  std::atexit(RemoveFolder);
  SetRecBufferDir(gFolder);
  static constexpr std::uint8_t kModes[] = {0, 6, 15, 18, 19, 20, 22, 6};
  for (std::uint16_t ch = 1; ch <= kChannelCount; ++ch) SetChannelControlMode(ch, kModes[ch % 8]);
  for (std::uint8_t m = 1; m <= kK6ModuleCount; ++m)
    SetModuleActiveKind(m, m % 2 ? kModuleKindUnit : kModuleKindLocal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  if (size < 3) {
    (void)DecodeLapdFrame(std::span<const std::uint8_t>(data, size), 0, true, 1, 1, false, true,
                          true);
    return 0;
  }
  const std::uint8_t flags = data[0];
  const std::uint8_t direction = flags & 3;  // 2 and 3 are refused
  const bool trace = flags & 4;
  const bool pri = flags & 8, bri = flags & 16, unitRecords = flags & 32;
  const std::uint8_t module =
      (data[1] & 0x80) ? (data[1] & 0x0F) : static_cast<std::uint8_t>((data[1] & 7) + 1);
  const std::uint16_t carrier =
      (data[2] & 0x80) ? static_cast<std::uint16_t>((data[2] & 0x7F) * 3)
                       : static_cast<std::uint16_t>((module - 1) * 32 + (data[2] & 31) + 1);
  std::size_t at = 3;
  while (at < size) {
    const std::uint8_t len = data[at++];
    if (len == 0) {
      gClock->Advance(13000);
      continue;
    }
    const std::size_t n = len < size - at ? len : size - at;
    (void)DecodeLapdFrame(std::span<const std::uint8_t>(data + at, n), direction, trace, module,
                          carrier, pri, bri, unitRecords);
    at += n;
  }
  ClearIsdnTraceBuffer();
  return 0;
}
