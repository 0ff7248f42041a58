#pragma once
// Where the SMDR preview and terminal draw each received character: a cursor of column and line
// that the exchange's sync characters break into lines, that skips its trap characters, wraps
// after 256 columns and scrolls the text area when it reaches the bottom of the picture. Bytes in,
// cells out: no Qt, no painting, so the window's drawing can be fuzzed and measured apart from it.
#include <array>
#include <cstdint>

namespace orv {

inline constexpr int kK5SmdrImageWidth = 3071;
inline constexpr int kK5SmdrColumns = 256;
inline constexpr int kK5SmdrCellWidth = 9;
inline constexpr int kK5SmdrLineHeight = 16;
inline constexpr int kK5SmdrTextTop = 128;
// The text area scrolls once a new line's top reaches this far above the picture's bottom.
inline constexpr int kK5SmdrBottomMargin = 32;
// The smallest picture the window makes: room for the ruler, the header rows and a few lines.
inline constexpr int kK5SmdrMinImageHeight = 240;
// "No character" in the line settings.
inline constexpr std::uint8_t kK5SmdrNoChar = 255;

// The line's framing characters (the instance's SMDR settings), 255 for an unused place.
struct TK5SmdrFraming {
  std::array<std::uint8_t, 4> sync{kK5SmdrNoChar, kK5SmdrNoChar, kK5SmdrNoChar, kK5SmdrNoChar};
  std::array<std::uint8_t, 8> trap{kK5SmdrNoChar, kK5SmdrNoChar, kK5SmdrNoChar, kK5SmdrNoChar,
                                   kK5SmdrNoChar, kK5SmdrNoChar, kK5SmdrNoChar, kK5SmdrNoChar};
  bool IsSync(std::uint8_t c) const;
  bool IsTrap(std::uint8_t c) const;
};

// What one character does.
struct TK5SmdrCell {
  bool newLine = false;   // a new line began before it
  bool scrolled = false;  // and for that the text area moved up by one line
  bool drawn = false;     // false: a trap character, neither drawn nor counted
  bool control = false;   // below 32: drawn as two hexadecimal digits
  int x = 0;              // where it is drawn
  int y = 0;
};

class TK5SmdrCursor {
 public:
  void Reset();
  // The cell of character c on a picture imageHeight pixels high.
  TK5SmdrCell Put(std::uint8_t c, const TK5SmdrFraming& framing, int imageHeight);

  int column = 0;     // 0-256
  int line = 0;       // from 0
  bool sync = false;  // a sync character came on this line (the window's Sync)
};

}  // namespace orv
