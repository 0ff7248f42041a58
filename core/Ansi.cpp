/*
 * Converts text in both directions over one table for the upper 128 bytes, while bytes below 0x80
 * pass unchanged. FromAnsi uses the byte less 0x80 as an index; ToAnsi decodes the UTF-8 itself
 * and searches the table for the code point. Neither reports an error: a replacement character
 * goes into the output. An undefined byte therefore does not survive a round trip: 0x81 becomes
 * U+FFFD, which comes back as '?'.
 */
#include "core/Ansi.h"

#include <array>
#include <cstdint>

namespace orv {
namespace {

// Windows-1250, bytes 0x80-0xFF, as Unicode code points; 0 marks the undefined bytes.
constexpr std::array<std::uint16_t, 128> kCp1250High = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The byte is the table position plus 0x80: 0x0104 stands at position 0x25 and gives 0xA5.
constexpr char EncodeCp1250(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kCp1250High.size(); ++i) {
    // Code point 0 has already returned above, so the zero entries of undefined bytes match
    // nothing.
    if (kCp1250High[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Three bytes are enough because the table holds 16-bit values: 0x0104 gives C4 84, 0x20AC gives
// E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string ToAnsi(std::string_view s) {
  std::string out;
  // A character of one to four bytes yields one byte, so the output never outgrows this reserve.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    std::size_t n;
    if (b < 0x80) {
      cp = b;
      n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      n = 4;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text gives one '?' for all that is left.
    if (i + n > s.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each following byte adds six bits: C4 84 starts as 4 and becomes 4 * 64 + 4 = 0x0104.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Moves on by a single byte, so a good character after a broken lead byte is kept: C4 41
      // gives "?A".
      ++i;
      continue;
    }
    out += EncodeCp1250(cp);
    i += n;
  }
  return out;
}

std::string FromAnsi(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) {
    // char may be signed; without the cast a byte such as 0xA5 could be negative and pass for
    // ASCII.
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      const std::uint16_t cp = kCp1250High[b - 0x80];
      AppendUtf8(out, cp ? cp : 0xFFFD);
    }
  }
  return out;
}

}  // namespace orv
