// Line states come from the recorder's status blocks 1-2 and 17, mapped by the extension-module
// table of its configuration: any blocks with any table must give 256 states of four bits, each
// mapped port within 0-255 and filled only by a started module of one to eight ports.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "k5/UK5Sources.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // 64 bytes of blocks 1-2, 32 of block 17, then three bytes per module (running, ports, first).
  std::uint8_t in[64 + 32 + 48] = {};
  if (size > 0) std::memcpy(in, data, size < sizeof in ? size : sizeof in);
  TK5ExtModuleMap modules[16];
  for (int m = 0; m < 16; ++m) {
    const std::uint8_t* e = in + 96 + 3 * m;
    modules[m] = {e[0], e[1], e[2]};
  }
  std::uint8_t states[256];
  bool mapped[256];
  K5DecodeLineStates(in, in + 64, modules, states, mapped);
  int count = 0;
  for (int p = 0; p < 256; ++p) {
    if (states[p] > 15) std::abort();
    if (!mapped[p] && states[p] != 0) std::abort();
    count += mapped[p];
  }
  if (count > 16 * 8) std::abort();
  return 0;
}
