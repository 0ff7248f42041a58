#pragma once
// The network module's settings block as the IP module finder reads and writes it, Qt-free so
// the fuzz target takes it as it is: the reply check, the grid rows of one block at an access
// level, the values typed back (dotted addresses, DHCP), and the finder's service code from the
// setup dialog's settings file.
//
// Block (512 bytes): identifier 8 characters at 8; address, mask, gateway 4 bytes each at 16, 20
// and 24; DHCP bit 0 of byte 32; 64 service entries of 4 bytes from 256: flags (bit 7 UDP,
// bit 6 TCP; 0 not in use), port big-endian, service (1 Test, 2 Http, 3 Rs232).
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/UConvert.h"
#include "ui/k5setup/UK5ServiceChord.h"

namespace orv {

inline constexpr std::size_t kNetwBlockSize = 512;
inline constexpr std::size_t kNetwDatagramSize = 514;  // two letters and a block
inline constexpr std::uint8_t kNetwSlots = 16;
inline constexpr std::uint16_t kNetwPort = 9084;
inline constexpr int kNetwEntries = 64;
inline constexpr std::size_t kNetwIdAt = 8;
inline constexpr std::size_t kNetwIdSize = 8;
inline constexpr std::size_t kNetwAddressAt = 16;
inline constexpr std::size_t kNetwMaskAt = 20;
inline constexpr std::size_t kNetwGatewayAt = 24;
inline constexpr std::size_t kNetwDhcpAt = 32;
inline constexpr std::size_t kNetwEntriesAt = 256;
inline constexpr std::uint8_t kNetwUdp = 0x80;
inline constexpr std::uint8_t kNetwTcp = 0x40;
inline constexpr std::uint8_t kNetwRs232 = 3;
inline constexpr int kNetwColumns = 8;

// One grid row: identifier, address, mask, gateway, DHCP, protocol, port, service (8-bit text).
using TNetwRow = std::array<std::string, kNetwColumns>;

// A reply of a module: exactly "RD" and a block.
inline bool K5NetwIsReply(const std::uint8_t* data, std::size_t size) {
  return size == kNetwDatagramSize && data[0] == 'R' && data[1] == 'D';
}

inline std::string K5NetwDotted(const std::uint8_t* b) {
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

inline std::string K5NetwId(const std::uint8_t* block) {
  return std::string(reinterpret_cast<const char*>(block + kNetwIdAt), kNetwIdSize);
}

// Appends the rows of one module block to the grid's data rows (never empty: an empty grid has
// one empty row). Level 2: one row, the Rs232 entry (or entry 63 without one); level 1: the
// entries up to the last one in use before a gap; levels 0 and -1: all 64, one row each.
inline void K5NetwShowBlock(const std::uint8_t* block, int level, std::vector<TNetwRow>& rows) {
  if (rows.empty()) rows.emplace_back();
  if (!rows.back()[0].empty()) rows.emplace_back();
  const std::string module[5] = {
      K5NetwId(block), K5NetwDotted(block + kNetwAddressAt), K5NetwDotted(block + kNetwMaskAt),
      K5NetwDotted(block + kNetwGatewayAt), (block[kNetwDhcpAt] & 1) != 0 ? "Tak" : "Nie"};
  bool first = true;
  for (int i = 0; i < kNetwEntries; ++i) {
    if (level != 2 && !rows.back()[0].empty() && !first) rows.emplace_back();
    TNetwRow& row = rows.back();
    for (int c = 0; c < 5; ++c) row[static_cast<std::size_t>(c)] = first || level == 2 ? module[c] : "^^^";
    first = false;
    const std::uint8_t* e = block + kNetwEntriesAt + 4 * static_cast<std::size_t>(i);
    if (e[0] == 0) {
      row[5] = row[6] = row[7] = "---";
    } else {
      const bool udp = (e[0] & kNetwUdp) != 0, tcp = (e[0] & kNetwTcp) != 0;
      row[5] = udp && tcp ? "UDP,TCP" : udp ? "UDP" : tcp ? "TCP" : "";
      row[6] = std::to_string((e[1] << 8) | e[2]);
      static const char* const kServices[] = {"Test", "Http", "Rs232"};
      row[7] = e[3] >= 1 && e[3] <= 3 ? kServices[e[3] - 1] : "---";
    }
    if (level == 2 && e[0] != 0 && e[3] == kNetwRs232) break;
    if (level == 1 && (i + 1 >= kNetwEntries || e[4] == 0)) break;
  }
}

// Four parts separated by dots, the first three not empty, each 0-255 as StrToInt64Val reads it
// ("$C0" is 192).
inline bool K5NetwParseDotted(std::string_view text, std::uint8_t out[4]) {
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    std::size_t end = text.size();
    if (part < 3) {
      end = text.find('.', start);
      if (end == std::string_view::npos || end == start) return false;
    } else if (text.find('.', start) != std::string_view::npos) {
      return false;
    }
    const std::int64_t v = StrToInt64Val(std::string(text.substr(start, end - start)));
    if (v < 0 || v > 255) return false;
    out[part] = static_cast<std::uint8_t>(v);
    start = end + 1;
  }
  return true;
}

inline std::string K5NetwUpper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// "TAK" 1, "NIE" 0 (any case); -1 for anything else.
inline int K5NetwDhcp(std::string_view text) {
  const std::string u = K5NetwUpper(text);
  return u == "TAK" ? 1 : u == "NIE" ? 0 : -1;
}

// Identifier, addresses and DHCP of a row into the block; false on an invalid value.
inline bool K5NetwPutModule(const TNetwRow& row, std::uint8_t* block) {
  std::uint8_t a[4], m[4], g[4];
  const int dhcp = K5NetwDhcp(row[4]);
  if (!K5NetwParseDotted(row[1], a) || !K5NetwParseDotted(row[2], m) || !K5NetwParseDotted(row[3], g) ||
      dhcp < 0)
    return false;
  std::memcpy(block + kNetwAddressAt, a, 4);
  std::memcpy(block + kNetwMaskAt, m, 4);
  std::memcpy(block + kNetwGatewayAt, g, 4);
  block[kNetwDhcpAt] = static_cast<std::uint8_t>(dhcp);
  return true;
}

inline void K5NetwPutPort(std::uint8_t* entry, const std::string& text) {
  const auto port = static_cast<std::uint16_t>(StrToInt64Val(text));
  entry[1] = static_cast<std::uint8_t>(port >> 8);
  entry[2] = static_cast<std::uint8_t>(port);
}

// The block of a whole module (levels 0 and -1): 64 rows, one per entry, from zeros.
inline bool K5NetwBuildServiceBlock(const std::vector<TNetwRow>& rows, std::uint8_t* block) {
  std::memset(block, 0, kNetwBlockSize);
  if (rows.size() != static_cast<std::size_t>(kNetwEntries) || rows[0][0].size() < kNetwIdSize) return false;
  std::memcpy(block + kNetwIdAt, rows[0][0].data(), kNetwIdSize);
  if (!K5NetwPutModule(rows[0], block)) return false;
  for (int i = 0; i < kNetwEntries; ++i) {
    const TNetwRow& row = rows[static_cast<std::size_t>(i)];
    std::uint8_t* e = block + kNetwEntriesAt + 4 * static_cast<std::size_t>(i);
    const std::string proto = K5NetwUpper(row[5]), service = K5NetwUpper(row[7]);
    e[0] = static_cast<std::uint8_t>((proto.find("UDP") != std::string::npos ? kNetwUdp : 0) |
                                     (proto.find("TCP") != std::string::npos ? kNetwTcp : 0));
    K5NetwPutPort(e, row[6]);
    e[3] = service == "TEST" ? 1 : service == "HTTP" ? 2 : service == "RS232" ? 3 : 0;
  }
  return true;
}

// The finder's service code from the settings file: the line "FinderCode=" (key in any case)
// with six letters, kept as typed (the code compares case and all). Anything else: no code, and
// no service level can be reached.
inline std::string K5ParseFinderCode(std::string_view text) {
  const std::optional<std::string_view> value = K5SettingValue(text, "findercode=");
  if (!value || value->size() != 6) return {};
  for (const char c : *value)
    if (!std::isalpha(static_cast<unsigned char>(c))) return {};
  return std::string(*value);
}

}  // namespace orv
