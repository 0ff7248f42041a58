#include "ui/k5setup/UK5SmdrDraw.h"

#include <algorithm>

namespace orv {

namespace {
constexpr std::uint8_t kFirstPrintable = 32;
constexpr int kControlDrop = 2;  // the two hexadecimal digits sit two pixels lower
}  // namespace

// A place left at 255 is no character: a byte 255 on the line is neither sync nor trap for it.
bool TK5SmdrFraming::IsSync(std::uint8_t c) const {
  return c != kK5SmdrNoChar && std::find(sync.begin(), sync.end(), c) != sync.end();
}

bool TK5SmdrFraming::IsTrap(std::uint8_t c) const {
  return c != kK5SmdrNoChar && std::find(trap.begin(), trap.end(), c) != trap.end();
}

void TK5SmdrCursor::Reset() {
  column = 0;
  line = 0;
  sync = false;
}

TK5SmdrCell TK5SmdrCursor::Put(std::uint8_t c, const TK5SmdrFraming& framing, int imageHeight) {
  TK5SmdrCell cell;
  const bool isSync = framing.IsSync(c);
  // Lines end where the exchange's sync characters end them, or after the last column.
  if ((sync && !isSync) || column >= kK5SmdrColumns) {
    ++line;
    column = 0;
    sync = false;
    cell.newLine = true;
    if (kK5SmdrLineHeight * line + kK5SmdrTextTop >= imageHeight - kK5SmdrBottomMargin) {
      cell.scrolled = true;
      --line;
    }
  }
  if (!framing.IsTrap(c)) {
    cell.drawn = true;
    cell.control = c < kFirstPrintable;
    const int top = kK5SmdrLineHeight * line + kK5SmdrTextTop;
    cell.x = kK5SmdrCellWidth * column + (cell.control ? 0 : 1);
    cell.y = cell.control ? top + kControlDrop : top;
    ++column;
  }
  if (isSync) sync = true;
  return cell;
}

}  // namespace orv
