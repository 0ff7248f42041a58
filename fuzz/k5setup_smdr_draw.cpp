// The SMDR drawer over any line settings and bytes: every drawn cell lies on the picture, in
// the text area, inside the 256 columns, and the cursor never leaves them.
#include <cstdint>
#include <cstdlib>

#include "ui/k5setup/UK5SmdrDraw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  orv::TK5SmdrFraming framing;
  for (std::size_t i = 0; i < 4; ++i) framing.sync[i] = data[i];
  for (std::size_t i = 0; i < 8; ++i) framing.trap[i] = data[4 + i];
  const int height = orv::kK5SmdrMinImageHeight + data[12] * 4;
  orv::TK5SmdrCursor cursor;
  for (std::size_t i = 13; i < size; ++i) {
    const orv::TK5SmdrCell cell = cursor.Put(data[i], framing, height);
    if (cursor.column < 0 || cursor.column > orv::kK5SmdrColumns) std::abort();
    if (!cell.drawn) continue;
    if (cell.x < 0 || cell.x + orv::kK5SmdrCellWidth > orv::kK5SmdrImageWidth) std::abort();
    if (cell.y < orv::kK5SmdrTextTop || cell.y + orv::kK5SmdrLineHeight > height) std::abort();
  }
  return 0;
}
