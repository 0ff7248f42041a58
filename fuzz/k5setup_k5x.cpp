// A legacy PABX definition from any bytes: only a file of exactly 21,681 bytes converts, the
// conversion reads inside the record whatever its short strings' length bytes say, and it leaves
// alone what a definition does not carry (the port records unless asked for, the options after
// the SMDR line).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/k5setup/UK5PabxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Short inputs are spread over a whole record so that the converter's paths are reached.
  std::vector<std::uint8_t> file(data, data + size);
  if (size > 0 && size < orv::kK5PabxLegacySize) {
    file.resize(orv::kK5PabxLegacySize);
    for (std::size_t i = size; i < file.size(); ++i) file[i] = data[i % size];
  }
  auto cfg = std::make_unique<orv::TKonfig>();
  std::memset(cfg.get(), 0xA5, sizeof(orv::TKonfig));
  const bool ports = size > 0 && (data[0] & 1) != 0;
  const bool ok = orv::K5ConvertLegacyPabx(file.data(), file.size(), *cfg, ports);
  if (ok != (file.size() == orv::kK5PabxLegacySize)) std::abort();
  if (!ok) return 0;
  if (cfg->Centrala.Nazwa.Raw().size() > 48 || cfg->Centrala.Typ.Raw().size() > 32) std::abort();
  for (const auto& n : cfg->Centrala.NagNam)
    if (n.Raw().size() > 32) std::abort();
  if (cfg->RBuf.Bytes[4200] != 0xA5) std::abort();
  if (!ports && cfg->RBuf.Bytes[0] != 0xA5) std::abort();
  return 0;
}
