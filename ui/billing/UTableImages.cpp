/*
 * Checks the magic of a table image and works out how many whole entries its bytes can supply.
 */
#include "ui/billing/UTableImages.h"

#include <algorithm>
#include <cstring>

namespace orv {

bool ReadListHeader(const std::uint8_t* data, std::size_t size, TableKind kind, int* count) {
  *count = 0;
  size = std::min(size, TableCapacity(kind));
  TTablicaHeader h;
  // Zeroed first, so a short image leaves zeros in the fields it does not reach.
  std::memset(&h, 0, sizeof h);
  if (size > 0) std::memcpy(&h, data, std::min(size, sizeof h));
  if (!MagicMatches(h.IDPliku, kind)) return false;
  if (size < kTableHeaderSize) return true;  // the count itself is not all there
  // Division drops a cut last entry: 25 bytes at 10 each give 2.
  const std::size_t whole = (size - kTableHeaderSize) / TableEntrySize(kind);
  *count = std::min(EffectiveEntryCount(h.IleWpisow, kind), static_cast<int>(whole));
  return true;
}

}  // namespace orv
