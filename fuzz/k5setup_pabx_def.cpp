// A current PABX definition from any bytes, as the PABX list meets it: its name decides its
// kind, its size whether it loads, and choosing it copies the definition's parts alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/k5setup/UK5PabxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes up to a NUL name the file; the rest is its content.
  const auto* text = reinterpret_cast<const char*>(data);
  const std::size_t cut = std::string_view(text, size).find('\0');
  const std::string_view name(text, cut == std::string_view::npos ? size : cut);
  (void)orv::K5PabxKindOf(name);
  (void)orv::K5PabxLegacyListed(name);
  (void)orv::K5PabxCurrentListed(name);
  if (orv::K5PabxNameUsable(name) &&
      (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos))
    std::abort();

  const std::size_t skip = cut == std::string_view::npos ? size : cut + 1;
  std::vector<std::uint8_t> file(data + skip, data + size);
  if (!file.empty() && file.size() < orv::kK5PabxFileSize && (file[0] & 1) != 0) {
    const std::size_t n = file.size();
    file.resize(orv::kK5PabxFileSize);
    for (std::size_t i = n; i < file.size(); ++i) file[i] = file[i % n];
  }
  auto def = std::make_unique<orv::TKonfig>();
  auto live = std::make_unique<orv::TKonfig>();
  std::memset(live.get(), 0x5A, sizeof(orv::TKonfig));
  const bool ok = orv::K5LoadPabxDefinition(file.data(), file.size(), *def);
  if (ok != (file.size() == orv::kK5PabxFileSize)) std::abort();
  if (!ok) return 0;
  orv::K5ApplyPabxDefinition(*live, *def, def->Centrala.DefPort != 0);
  if (!orv::K5PabxHeadersEqual(*live, *def)) std::abort();
  if (live->RBuf.Bytes[4144] != 0x5A) std::abort();
  return 0;
}
