#pragma once
// A K6 unit's reply stream built in memory for the benchmarks: one second of every channel's
// A-law audio in 20 ms frames, each card in its own reply protocol inside an envelope of its
// stream, with a level report after each round of frames, as a unit sends them. Header only.
#include <cstdint>
#include <vector>

#include "k6/UK6Util.h"

namespace orv::test {

// An envelope of card stream `stream` around inner (a count of one byte, or 255 and two bytes).
inline void PutK6Envelope(std::vector<std::uint8_t>& out, std::uint8_t stream,
                          const std::vector<std::uint8_t>& inner) {
  out.insert(out.end(), {0xD5, 0xF0, stream});
  if (inner.size() < 255) {
    out.push_back(static_cast<std::uint8_t>(inner.size()));
  } else {
    out.insert(out.end(), {255, static_cast<std::uint8_t>(inner.size() >> 8), static_cast<std::uint8_t>(inner.size())});
  }
  out.insert(out.end(), inner.begin(), inner.end());
}

// One second of audio: 50 frames of 160 cycles per card; sample(unitChannel, index 0-7,999)
// gives each byte (0xD5, the frame start, goes out as 0x55), asked in the order sent.
template <class Sample>
std::vector<std::uint8_t> K6UnitSecond(const TInstConf& c, Sample&& sample) {
  std::vector<std::uint8_t> out;
  for (int frame = 0; frame < 50; ++frame) {
    for (int s = 0; s < 5; ++s) {
      if (!c.chCardCnt[s]) continue;
      const int p = c.roSubProt[s];
      const std::uint32_t mask = c.chCardCnt[s] >= 16 ? 0xFFFF : (1u << c.chCardCnt[s]) - 1;
      std::vector<std::uint8_t> inner{0xD5};
      if (p == 16) inner.push_back(static_cast<std::uint8_t>(mask >> 8));
      inner.push_back(static_cast<std::uint8_t>(mask));
      for (int k = 0; k < 160; ++k)
        for (int i = 0; i < c.chCardCnt[s]; ++i) {
          const std::uint8_t v = sample(c.chCardStr[s] + i, frame * 160 + k);
          inner.push_back(v == 0xD5 ? 0x55 : v);
        }
      PutK6Envelope(out, static_cast<std::uint8_t>(s), inner);
    }
    // A level report now and then, as a unit sends them.
    std::vector<std::uint8_t> lev{0xD5, 0x00, 0x7F, 0x00, 16};
    lev.resize(lev.size() + 16, 0x01);
    PutK6Envelope(out, 0, lev);
  }
  return out;
}

// A full unit: two cards of protocol 8 and two of protocol 16, eight analogue channels each.
inline TInstConf K6FullUnitLayout() {
  TInstConf c{};
  const std::uint8_t prot[4] = {8, 8, 16, 16};
  for (int s = 0; s < 4; ++s) {
    c.roSubProt[s] = prot[s];
    c.chCardStr[s] = static_cast<std::uint8_t>(8 * s);
    c.chCardCnt[s] = 8;
    c.chCardTyp[s] = 0x10;
  }
  return c;
}

}  // namespace orv::test
