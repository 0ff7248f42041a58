// A datagram of any length as the IP module finder reads it: only exactly 514 bytes starting
// "RD" are a reply; a reply's block gives one row at level 2, 64 at levels 0 and -1, 1 to 64 at
// level 1, and the 64 rows of a module read back into a block of the same settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "ui/k5setup/UK5NetwBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t parts[4];
  (void)orv::K5NetwParseDotted(std::string_view(reinterpret_cast<const char*>(data), size), parts);
  // Read as the finder does: at most a reply and one byte.
  const std::size_t got = size < orv::kNetwDatagramSize + 1 ? size : orv::kNetwDatagramSize + 1;
  if (got < 2 || !orv::K5NetwIsReply(data, got)) return 0;
  if (size != orv::kNetwDatagramSize) std::abort();
  const std::uint8_t* block = data + 2;
  for (int level : {2, 1, 0, -1}) {
    std::vector<orv::TNetwRow> rows;
    orv::K5NetwShowBlock(block, level, rows);
    const std::size_t n = rows.size();
    if ((level == 2 && n != 1) || (level <= 0 && n != 64) || (level == 1 && (n < 1 || n > 64))) std::abort();
    if (level != 0) continue;
    std::uint8_t back[orv::kNetwBlockSize];
    if (!orv::K5NetwBuildServiceBlock(rows, back)) std::abort();
    if (std::memcmp(back + 8, block + 8, 20) != 0 || (back[32] != (block[32] & 1))) std::abort();
  }
  return 0;
}
