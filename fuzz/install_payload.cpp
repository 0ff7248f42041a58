// An installer file: the payload is looked for, checked and its catalogue read; every line is
// taken apart, its paths checked and its file extracted.
#include <cstdint>
#include <vector>

#include "install/UInstallPayload.h"
#include "install/UInstallSteps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orv::TInstallPayload p;
  if (p.Parse(std::vector<std::uint8_t>(data, data + size)) != orv::TInstallError::kNone) return 0;
  if (p.Lines().empty()) __builtin_trap();  // an empty catalogue is a decompression failure
  for (const std::string& line : p.Lines()) {
    const orv::TInstallCatalogEntry e = orv::ParseCatalogLine(line);
    const auto sub = orv::SafeSubDir(e.SubDir);
    // A folder that passed never climbs out of its target.
    if (sub && (sub->find("../") == 0 || sub->find("/../") != std::string::npos || (!sub->empty() && (*sub)[0] == '/')))
      __builtin_trap();
    (void)orv::SafeFileName(e.FileName);
    orv::TExtractedFile f;
    if (p.Extract(e, f) == orv::TInstallError::kNone) {
      if (f.Size != static_cast<std::uint64_t>(e.FileSize) || f.Crc != e.Crc) __builtin_trap();
    }
  }
  return 0;
}
