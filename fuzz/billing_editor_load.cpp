// A table file as the billing editors load it: how many whole entries of a .PRX, .SWX or .CLI
// image they show, for every kind, never reading past the bytes present.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/billing/UTableImages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  // A copy of exactly the input, so a read past its end is seen by the sanitizer.
  const std::vector<std::uint8_t> bytes(data, data + size);
  for (TableKind kind : {TableKind::Prefix, TableKind::Holiday, TableKind::Clip}) {
    int count = -1;
    const bool ok = ReadListHeader(bytes.data(), bytes.size(), kind, &count);
    if (count < 0 || count > TableMaxEntries(kind)) __builtin_trap();
    if (!ok && count != 0) __builtin_trap();
    if (kTableHeaderSize + static_cast<std::size_t>(count) * TableEntrySize(kind) > size && count > 0)
      __builtin_trap();
    std::uint8_t last[40];
    for (int i = 0; i < count; ++i)
      std::memcpy(last, bytes.data() + kTableHeaderSize + TableEntrySize(kind) * static_cast<std::size_t>(i),
                  TableEntrySize(kind));
  }
  return 0;
}
