#pragma once
// A realistic SMDR set-up for the fuzz targets and benchmarks: sixteen formats in use, each
// recognising its own code letter in column 63 of a fixed-column call line, trunk ports "000" to
// "015" recording every direction. Written as raw image bytes, the way a recorder holds them.
#include <cstdint>
#include <cstring>
#include <string>

#include "k5/UK5Config.h"
#include "k5/UK5Naglowek.h"
#include "k5/UK5Smdr.h"

namespace orv::sample {

inline void K5SmdrImage(std::uint8_t* image /* kK5SmdrImageBytes */) {
  std::memset(image, 0, kK5SmdrImageBytes);
  for (int p = 0; p < 16; ++p) {
    std::uint8_t* e = image + kK5PortTable + 8 * p;
    e[0] = 0xF1;  // every direction, buffering
    e[1] = static_cast<std::uint8_t>((p & 7) << 5 | 0x1C);
    e[2] = '0';
    e[3] = static_cast<std::uint8_t>('0' + p / 10);
    e[4] = static_cast<std::uint8_t>('0' + p % 10);
    e[5] = e[6] = e[7] = 0xFF;
  }
  for (int h = 0; h < 16; ++h) {
    std::uint8_t* n = image + kK5SmdrFormats + kK5NagSize * h;
    std::memset(n, 0xFF, kK5NagSize);
    n[kNagStatus] = static_cast<std::uint8_t>(kNagAnalyse | kNagInitBuffer | kNagReleaseBuffer |
                                              (h % 12 + 1));
    n[kNagMinChars] = 60;
    n[kNagIdCharAccept] = 0x07;
    n[3] = 2;  n[4] = '/';
    n[5] = 11; n[6] = ':';
    n[7] = 63; n[8] = static_cast<std::uint8_t>('A' + h);
    n[kNagExt20] = 0;
    n[kNagNumerLiniiLen] = 3;
    n[kNagPmChar] = 'P';
    n[kNagNumerAbonentaLen] = 3;
    n[kNagNumerWybranyLen] = 16;
    n[kNagKodKontaLen] = 0;
    n[kNagNumerDDILen] = 0;
    n[kNagTransferChar] = '*';
    const struct { std::uint8_t off, pos; } fields[] = {
        {kNagTransferPos, 22}, {kNagRokPos, 0}, {kNagMiesiacPos, 3}, {kNagDzienPos, 6},
        {kNagGodzinaPos, 9}, {kNagMinutaPos, 12}, {kNagNumerLiniiPos, 15},
        {kNagNumerAbonentaPos, 19}, {kNagNumerWybranyPos, 23}, {kNagCzasHourTensPos, 40},
        {kNagCzasHourUnitsPos, 41}, {kNagCzasMinTensPos, 43}, {kNagCzasMinUnitsPos, 44},
        {kNagCzasSecTensPos, 46}, {kNagCzasSecUnitsPos, 47}, {kNagImp10000Pos, 49},
        {kNagImp1000Pos, 50}, {kNagImp100Pos, 51}, {kNagImpTensPos, 52}, {kNagImpUnitsPos, 53},
        {kNagCena1000Pos, 55}, {kNagCena100Pos, 56}, {kNagCena10Pos, 57}, {kNagCena1Pos, 58},
        {kNagCenaGrTensPos, 60}, {kNagCenaGrUnitsPos, 61}};
    for (const auto& f : fields) n[f.off] = f.pos;
    for (int g = 35; g <= 91; g += 4) n[g] = 0;  // extension bytes
    n[kNagNextTest] = n[kNagNextTest + 1] = 0xFF;
    for (int k = 0; k < 4; ++k) n[kNagLocation + 4 * k + 3] = 0;
  }
  for (int k = 0; k < 8; ++k) image[kK5Pulapka + k] = '\r';
  for (int k = 0; k < 4; ++k) image[kK5Synch + k] = '\n';
  image[kK5RecOptions] = 0x07;  // internal calls, log-ins, exchange alarms
}

// Call line i: format i mod 16, trunk i mod 16, the numbers and counters varying with i.
inline std::string K5SmdrLine(int i) {
  char buf[80];
  std::snprintf(buf, sizeof buf,
                "24/12/%02d %02d:%02d 0%02d %03d 022%07d       %02d:%02d:%02d %05d %04d,%02d %c\r\n",
                1 + i % 28, i % 24, i % 60, i % 16, 200 + i % 100, i * 7919 % 10000000, i % 3,
                i % 60, (i * 7) % 60, i % 100, i % 1000, i % 100, 'A' + i % 16);
  return buf;
}

}  // namespace orv::sample
