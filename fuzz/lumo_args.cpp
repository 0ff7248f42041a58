// The command line: NUL-separated arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "lumo/ULumoService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  const orv::TLumoArgs a = orv::ParseLumoArgs(args);
  if (orv::ValidInstanceName(a.instance)) {
    // A valid name never brings a path separator or a line break into the unit.
    const std::string unit = orv::BuildLumoUnit("/opt/Lumo", a.instance, "lumo", "/var/lib/x/");
    if (orv::LumoServiceName(a.instance).find_first_of("/\n\r") != std::string::npos)
      __builtin_trap();
    (void)unit;
  }
  return 0;
}
