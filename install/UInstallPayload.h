#pragma once
// The installer payload: the block behind the installer's own program image that carries every
// product file. A 24-byte header, one zlib stream with the catalogue text (one TAB-separated line
// per file, Windows-1250, CR LF), then the data area with one zlib stream per file.
//
// Results are the installation error codes (UInstallErrors.h); kNone is success.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "install/UInstallErrors.h"

namespace orv {

inline constexpr std::size_t kPayloadMagicSize = 16;

#pragma pack(push, 1)
struct TInstallPayloadHeader {
  char Magic[kPayloadMagicSize];  // "QueldaInsDataMgX"
  std::uint32_t CatalogSize;      // bytes of the compressed catalogue
  std::uint32_t DataSize;         // bytes of the data area
};
#pragma pack(pop)
static_assert(sizeof(TInstallPayloadHeader) == 24);
static_assert(offsetof(TInstallPayloadHeader, Magic) == 0);
static_assert(offsetof(TInstallPayloadHeader, CatalogSize) == 16);
static_assert(offsetof(TInstallPayloadHeader, DataSize) == 20);

// The magic in its forward order. The program image keeps it reversed and turns it here, so the
// forward bytes occur in an installer file only where the payload begins (the first match wins).
std::array<char, kPayloadMagicSize> PayloadMagic();

// Fields of a catalogue line, numbered from 0.
inline constexpr int kFieldKinds = 0;
inline constexpr int kFieldFileName = 1;
inline constexpr int kFieldSubDir = 2;
inline constexpr int kFieldTarget = 3;
inline constexpr int kFieldFileSize = 4;
inline constexpr int kFieldCrc = 5;
inline constexpr int kFieldOffset = 6;
inline constexpr int kFieldPack = 7;
inline constexpr int kCatalogFieldCount = 8;

// One catalogue line, its texts in UTF-8.
struct TInstallCatalogEntry {
  std::string Kinds;     // "0123______": position k holds the digit k when kind k takes the file
  std::string FileName;
  std::string SubDir;    // "\"-separated levels below the target folder, may be empty
  std::string Target;    // "P" program folder, "D" data folder; anything else skips the line
  std::int32_t FileSize = 0;
  std::uint32_t Crc = 0;  // BufCrc32 of the file
  std::int32_t Offset = 0;
  std::int32_t Pack = 0;
};

// The text between the n-th and the (n+1)-th TAB (field 0: before the first TAB); empty when the
// line has fewer fields, a field counting only with its closing TAB.
std::string_view GetTabField(std::string_view line, int n);

// Decimal, or hexadecimal after a leading "$", as a signed 32-bit pattern ("$FFFFFFFF" is -1);
// 0 for a text that is not such a number.
std::int32_t FieldToInt(std::string_view text);

// The usual reflected CRC-32 without its final complement: 0xFFFFFFFF for no bytes.
std::uint32_t BufCrc32(const void* data, std::size_t count);

TInstallCatalogEntry ParseCatalogLine(std::string_view line);

// Whether install kind 0..9 takes the line: its digit anywhere in the Kinds field.
bool EntryHasKind(const TInstallCatalogEntry& entry, int kind);

// A decompressed file, held in pieces so that no piece is sized by a catalogue number.
struct TExtractedFile {
  std::vector<std::vector<std::uint8_t>> Pieces;
  std::uint64_t Size = 0;
  std::uint32_t Crc = 0;  // BufCrc32 of all pieces
  std::vector<std::uint8_t> Joined() const;
};

class TInstallPayload {
 public:
  // Reads the file whole and validates it (errors 1, 2, 5, 6, 7, in the order they are checked).
  [[nodiscard]] TInstallError Open(const std::string& path);
  // The same for a file image already in memory (errors 5, 6, 7).
  [[nodiscard]] TInstallError Parse(std::vector<std::uint8_t> file);
  // Frees the file image and the catalogue.
  void Release();

  const TInstallPayloadHeader& Header() const { return header_; }
  std::uint64_t HeaderPosition() const { return headerPos_; }
  // The catalogue lines (UTF-8), in catalogue order.
  const std::vector<std::string>& Lines() const { return lines_; }

  // Error 6 unless the entry's stream lies inside the data area (0 <= Offset, 0 <= Pack,
  // Offset + Pack <= DataSize).
  [[nodiscard]] TInstallError CheckRange(const TInstallCatalogEntry& entry) const;

  // Inflates the entry's stream in pieces and checks it: error 6 for a stream outside the data
  // area, 7 when it cannot be decompressed, 15 when its size is not FileSize (found as soon as it
  // grows past FileSize), 16 when its check value is not Crc.
  [[nodiscard]] TInstallError Extract(const TInstallCatalogEntry& entry, TExtractedFile& out) const;

 private:
  std::vector<std::uint8_t> file_;
  TInstallPayloadHeader header_{};
  std::uint64_t headerPos_ = 0;
  std::uint64_t dataPos_ = 0;
  std::vector<std::string> lines_;
};

// The largest catalogue text the reader inflates; a longer one counts as a decompression failure.
inline constexpr std::size_t kMaxCatalogBytes = 16u << 20;

}  // namespace orv
