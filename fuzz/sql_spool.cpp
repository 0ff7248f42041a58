// The database spool file as a crash, a damaged disk or a foreign file may leave it in the data
// folder: opening it never reads past the file and never counts more rows than it holds, a row
// added after it is found again after a restart, and a spool that is not whole is cut back to its
// whole rows (or started anew) instead of being trusted.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "billing/URecordingImage.h"
#include "billing/USqlSpool.h"
#include "core/UTypy.h"

using namespace orv;

namespace {

constexpr std::uint64_t kHeadBytes = 32;

// A folder of its own for the run, removed at its end.
char g_folder[] = "/tmp/orv-fuzz-spool.XXXXXX";

void MakeFolder() {
  static const bool made = [] {
    if (::mkdtemp(g_folder) == nullptr || !LoadWorkFolderFrom(g_folder)) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(g_folder, ec);
    });
    return true;
  }();
  (void)made;
}

std::uint64_t FileSize(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MakeFolder();
  const std::string path = GetDataFolder() + kSqlSpoolFile;
  ResetSqlSpool();
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    if (size && !PwriteFully(fd, data, size, 0)) std::abort();
    ::close(fd);
  }
  const std::uint32_t waiting = SqlSpoolCount();
  if (size >= kHeadBytes && waiting > (size - kHeadBytes) / kSqlSpoolRecordSize) std::abort();
  // What is left is a head and whole rows.
  const std::uint64_t kept = FileSize(path);
  if (kept < kHeadBytes || (kept - kHeadBytes) % kSqlSpoolRecordSize != 0) std::abort();

  TRozRecEx call{};
  if (size) std::memcpy(&call, data, size < sizeof call ? size : sizeof call);
  const SpoolResult first = SpoolSqlRow(call, (size & 1) != 0, true);
  if (first == SpoolResult::Failed) std::abort();
  ResetSqlSpool();  // a restart
  const std::uint32_t after = SqlSpoolCount();
  if (first == SpoolResult::Added && after != waiting + 1) std::abort();
  if (first != SpoolResult::Added && after != waiting) std::abort();
  if (first != SpoolResult::Full && SpoolSqlRow(call, (size & 1) != 0, true) != SpoolResult::Present)
    std::abort();
  ResetSqlSpool();
  return 0;
}
