#pragma once
// Test helper: builds recorder call records field by field, straight from the record layout, so
// the decoder is checked against a writer of its own.
#include <cstdint>
#include <cstring>
#include <string>

#include "k5/UK5Record.h"

namespace orv::test {

struct K5Call {
  std::uint8_t type = 0;  // 4-bit recorder call type
  bool transfer = false;
  TK5Date date{2024, 12, 31, 23, 59};
  bool stamped = false;  // bytes 1-4 hold a recorder time stamp instead of the date
  std::uint32_t stamp = 0;
  std::uint8_t port = 0, owner = 0, header = 0, rings = 0;
  std::uint32_t duration = 0;  // 17 bits with the date form
  std::uint16_t pulses = 0;
  std::uint32_t charge = 0;  // 24 bits
  std::string numbers[4];    // extension, dialled, account code, DDI; digits only, "" absent
};

inline TK5Event BuildK5Event(const K5Call& c) {
  TK5Event e;
  std::memset(e.B, 0, sizeof e.B);
  std::uint8_t* r = e.B;
  r[0] = static_cast<std::uint8_t>(0x80 | (c.transfer ? 0x40 : 0) | ((c.type & 3) << 4));
  r[7] = static_cast<std::uint8_t>(((c.type >> 2) & 3) << 6 | (c.rings & 0x3F));
  if (c.stamped) {
    r[1] = static_cast<std::uint8_t>(c.stamp >> 24);
    r[2] = static_cast<std::uint8_t>(c.stamp >> 16);
    r[3] = static_cast<std::uint8_t>(c.stamp >> 8);
    r[4] = static_cast<std::uint8_t>(c.stamp);
    r[6] = 0x80;
  } else {
    K5EncodeDateForm(r + 1, c.date);
    r[4] = static_cast<std::uint8_t>((r[4] & 0xFE) | ((c.duration >> 16) & 1));
  }
  r[5] = c.port;
  r[6] = static_cast<std::uint8_t>(r[6] | ((c.owner & 7) << 4) | (c.header & 15));
  r[8] = static_cast<std::uint8_t>(c.duration >> 8);
  r[9] = static_cast<std::uint8_t>(c.duration);
  r[10] = static_cast<std::uint8_t>(c.pulses >> 8);
  r[11] = static_cast<std::uint8_t>(c.pulses);
  r[12] = static_cast<std::uint8_t>(c.charge >> 16);
  r[13] = static_cast<std::uint8_t>(c.charge >> 8);
  r[14] = static_cast<std::uint8_t>(c.charge);
  std::memset(r + 15, 0xFF, 17);
  int k = 0;
  auto put = [&](std::uint8_t v) {
    if (k < 34) K5SetNibble(r, k++, v);
  };
  const std::uint8_t flags[4] = {0x08, 0x04, 0x02, 0x01};
  for (int n = 0; n < 4; ++n) {
    const std::string& s = c.numbers[n];
    if (s.empty()) {
      put(15);
      continue;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto d = static_cast<std::uint8_t>(s[i] - '0');
      if (i + 1 < s.size()) {
        put(d);
      } else if (d <= 4) {
        put(static_cast<std::uint8_t>(d + 10));
      } else {
        put(static_cast<std::uint8_t>(d + 5));
        r[0] = static_cast<std::uint8_t>(r[0] | flags[n]);
      }
    }
  }
  return e;
}

}  // namespace orv::test
