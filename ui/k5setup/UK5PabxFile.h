#pragma once
// PABX definition files of the data folder, as bytes: the current form (one whole TKonfig, 72,069
// bytes, ".K5XX") and the legacy form (one TCentralaOld, 21,681 bytes, ".K5X"), which is
// converted field by field into a configuration. Everything here works on a configuration given
// by the caller (a scratch copy of the instance's), never on the shared instance table, and reads
// the files only through their checked size: a file of any other size loads nothing.
//
// No Qt here: the converter and the loader are fuzzed on their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "k5/UK5Inst.h"

namespace orv {

inline constexpr std::size_t kK5PabxFileSize = kKonfigSize;  // 72,069
inline constexpr std::size_t kK5PabxLegacySize = 21681;
inline constexpr char kK5PabxExt[] = ".K5XX";
inline constexpr char kK5PabxLegacyExt[] = ".K5X";

// The parts of a configuration that a definition carries (device image offsets).
inline constexpr std::size_t kK5PabxPortEntries = 0;      // 256 entries of 8 bytes
inline constexpr std::size_t kK5PabxPortEntriesSize = 2048;
inline constexpr std::size_t kK5PabxHeaders = 2048;       // 16 SMDR headers of 128 bytes
inline constexpr std::size_t kK5PabxHeadersSize = 2048;
inline constexpr std::size_t kK5PabxLine = 4096;          // SMDR line and option bytes
inline constexpr std::size_t kK5PabxLineSize = 48;

// Field offsets of the legacy record (TCentralaOld).
namespace k5x {
inline constexpr std::size_t kNazwa = 11;        // short string, 129 bytes
inline constexpr std::size_t kTyp = 140;         // short string, 65 bytes
inline constexpr std::size_t kWersja = 205;      // short string, 65 bytes
inline constexpr std::size_t kSpeed = 270;       // 32 bits, little-endian
inline constexpr std::size_t kData = 274;
inline constexpr std::size_t kParity = 275;
inline constexpr std::size_t kSynch = 276;
inline constexpr std::size_t kZSynch = 277;
inline constexpr std::size_t kPulapka = 278;     // 4 bytes
inline constexpr std::size_t kNaglowki = 285;    // 16 headers of 193 bytes
inline constexpr std::size_t kNaglowekSize = 193;
inline constexpr std::size_t kDefPort = 3501;
inline constexpr std::size_t kPortK5 = 3502;     // 256 port records of 71 bytes
inline constexpr std::size_t kPortSize = 71;
static_assert(kPortK5 + 256 * kPortSize + 3 == kK5PabxLegacySize);
static_assert(kNaglowki + 16 * kNaglowekSize + 128 == kDefPort);
}  // namespace k5x

enum class TK5PabxKind : std::uint8_t { None, Current, Legacy };

// The form of a list entry by its name: ".K5XX" anywhere in it makes a current file, otherwise
// ".K5X" a legacy one (letter case ignored, as the original's file system did).
TK5PabxKind K5PabxKindOf(std::string_view name);

// Whether a name of the data folder belongs in the PABX list, and under which rule: a legacy
// mask "*.K5X" file that is not also a current one, or a current "*.K5XX" file.
bool K5PabxLegacyListed(std::string_view name);
bool K5PabxCurrentListed(std::string_view name);

// The file's size is its format's: 72,069 bytes for a current file, 21,681 for a legacy one.
bool K5PabxSizeFits(TK5PabxKind kind, std::size_t size);

// A current definition: the whole configuration it holds, or false (out untouched) for a size
// other than 72,069.
[[nodiscard]] bool K5LoadPabxDefinition(const std::uint8_t* data, std::size_t size, TKonfig& out);

// Whether a legacy definition carries port settings; false for a size other than 21,681.
bool K5LegacyPabxHasPorts(const std::uint8_t* data, std::size_t size);

// Converts a legacy definition into cfg: the PABX name, type and version, the SMDR line, all 16
// headers and their names, and with withPorts the 256 ports. False (cfg untouched) for a size
// other than 21,681.
[[nodiscard]] bool K5ConvertLegacyPabx(const std::uint8_t* data, std::size_t size, TKonfig& cfg,
                                       bool withPorts);

// What choosing a definition puts into the instance's configuration: the 16 headers, the line
// and option bytes and the PABX definition header, and with withPorts the 256 device port entries
// and the 256 local port records.
void K5ApplyPabxDefinition(TKonfig& live, const TKonfig& def, bool withPorts);

// Whether the 16 SMDR headers of two configurations are equal byte for byte.
bool K5PabxHeadersEqual(const TKonfig& a, const TKonfig& b);

// A PABX name (UTF-8) that may become a file name: not empty, no "/" or "\", no "..", no ":"
// and no control character.
bool K5PabxNameUsable(std::string_view name);

}  // namespace orv
