#pragma once
// The key reader: the operator touches a key whose 8-byte id the reader reports; its memory holds
// the ids of the installer keys this installation accepts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/OneWireKeyReader.h"

namespace orv {

inline constexpr char kNoKeyId[] = "0000000000000000";

// Results of one key query.
inline constexpr int kKeyConfirmed = 1;
inline constexpr int kKeyNew = 0;
inline constexpr int kKeyReaderError = -1;
inline constexpr int kKeyAllZeros = -3;
inline constexpr int kKeyAllOnes = -8;

// Size of the reader's memory image, and where the installer ids and the check value lie.
inline constexpr std::size_t kReaderMemorySize = kKeyReaderMemorySize;
inline constexpr std::size_t kReaderInstallerIdsOffset = 48;
inline constexpr std::size_t kReaderCheckOffset = 252;
inline constexpr std::uint32_t kReaderMemorySeed = 0x5A17C3E9;
inline constexpr std::uint8_t kReaderMarkerAddress = 176;

// The check value of a memory image: the CRC-32 table update over bytes 0-251, started from the
// seed instead of all ones and not complemented.
std::uint32_t ReaderMemoryCheck(const std::uint8_t* image);

// One key query. keyId receives the id (16 upper-case hexadecimal digits) only when the result
// is kKeyConfirmed: the same valid id seen by two consecutive queries. pauseMs is the wait
// between the query's two requests.
int ReadAuthKeyId(std::string& keyId, unsigned pauseMs = 100);
// Forgets the last id seen (tests; the program keeps it for the whole run).
void ResetLastKeyIdSeen();

// Opens the reader, announces the dialog (request 1) and reads its memory. Returns the four
// installer ids, all empty when the reader, its marker or the memory check fails.
std::array<std::string, 4> ReadInstallerKeyIds();
// The process-wide results of the login dialog, read by its callers and by the client login.
std::string GetReaderKeyId();
void SetReaderKeyId(const std::string& id);
std::array<std::string, 4> GetReaderInstallerKeyIds();
void SetReaderInstallerKeyIds(const std::array<std::string, 4>& ids);

// Tells the reader the dialog closed (request 2); the result is ignored.
void CloseKeyReaderSession();

// Whether a key reader can be opened now (a simulated one, or a 1-Wire bus master).
bool KeyReaderPresent();

// The installer key ids of the reader memory where the reader keeps none (a plain 1-Wire
// adapter): the data folder's key-id file kInstallerKeysFile (core/UKeyIdFile.h), mode 0600, one
// line of up to four ids
//   InstallerKeyIds=0123456789ABCDEF,FEDCBA9876543210
// each 16 hexadecimal digits. The file is empty by default (no installer keys); its ids are
// never logged.
inline constexpr char kInstallerKeysFile[] = "KluczeInstalatora.cfg";
inline constexpr char kInstallerKeysName[] = "InstallerKeyIds";
// The memory image that holds the ids (slots 1-4 in their order; an entry that is not 16
// hexadecimal digits leaves its slot zero), with the marker and the check value the login dialog
// looks for. nullopt when no entry is valid.
std::optional<std::array<std::uint8_t, kReaderMemorySize>> InstallerKeysMemoryImage(
    const std::vector<std::string>& ids);
// Makes the key reader the 1-Wire bus of sysfsRoot (platform/OneWireKeyReader.h), its memory the
// installer key ids of the data folder's file, read at each showing of the login dialog.
void UseOneWireKeyReader(const std::string& sysfsRoot = kOneWireSysfsRoot);

}  // namespace orv
