// A register file holding anything: the scans for the oldest recording, the marking of a day and
// the copy of a day read only whole records, never past the end, and change nothing but the
// RecSize of the day's records.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "billing/URecordingImage.h"
#include "billing/URegisters.h"

namespace {

int FileOf(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("register", MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  if (size && !orv::PwriteFully(fd, data, size, 0)) __builtin_trap();
  return fd;
}

std::vector<std::uint8_t> Contents(int fd) {
  std::vector<std::uint8_t> v(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
  if (orv::PreadFully(fd, v.data(), v.size(), 0) != v.size()) __builtin_trap();
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  constexpr std::size_t kRec = sizeof(TRozRecEx);
  const std::size_t whole = size / kRec;
  const int fd = FileOf(data, size);
  const TDateTime start = 45000.5;
  const TDateTime oldest = ScanOldestRecordingDate(fd, start);
  if (oldest > start) __builtin_trap();

  // The day of the first record, or the oldest day found.
  TDateTime day = oldest;
  if (whole > 0) std::memcpy(&day, data + offsetof(TRozRecEx, DataRozmowy), sizeof day);

  const int out = ::memfd_create("archive", MFD_CLOEXEC);
  const std::int64_t copied = CopyRegisterDay(fd, day, out);
  if (copied < 0 || static_cast<std::size_t>(copied) > whole) __builtin_trap();
  if (Contents(out).size() != static_cast<std::size_t>(copied) * kRec) __builtin_trap();
  ::close(out);

  const std::int64_t marked = MarkRegisterDay(fd, day);
  if (marked != copied) __builtin_trap();
  const std::vector<std::uint8_t> after = Contents(fd);
  if (after.size() != size) __builtin_trap();
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t rec = i / kRec, at = i % kRec;
    const bool recSize = rec < whole && at >= offsetof(TRozRecEx, RecSize) &&
                         at < offsetof(TRozRecEx, RecSize) + 4;
    if (!recSize && after[i] != data[i]) __builtin_trap();
  }
  for (std::size_t r = 0; r < whole; ++r) {
    TDateTime d;
    std::uint32_t recSize;
    std::memcpy(&d, after.data() + r * kRec + offsetof(TRozRecEx, DataRozmowy), sizeof d);
    std::memcpy(&recSize, after.data() + r * kRec + offsetof(TRozRecEx, RecSize), sizeof recSize);
    if (DayOf(d) == DayOf(day) && recSize != kRecSizeDeleted) __builtin_trap();
  }
  ::close(fd);
  return 0;
}
